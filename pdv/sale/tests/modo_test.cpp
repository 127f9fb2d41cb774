// The operation-mode dialog: which changes are allowed, what an applied
// change swaps and saves, and the buttons and keys.
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

#include "pdv/core/UniF6.h"
#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/tests/venda_fixture.h"
#include "platform/ini/inifile.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "platform/vcl/testing/window_system.h"

namespace {

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

// Fixture for the mode dialog TForF6; every hook appends a tag to chamadas, so one string
// comparison checks which side effects ran and in what order.
class Modo : public venda_test::Venda {
 protected:
  void SetUp() override {
    Venda::SetUp();
    Prepara("modo=venda\r\n");
    // Global hook, unlike the amb members handed to the dialog; it logs "carrega;" and reports
    // success.
    core::Ganchos.CarregaECF = [this] {
      chamadas += "carrega;";
      return true;
    };
    amb.AbreGrupos = [this](int m) { chamadas += "grupos " + std::to_string(m) + ";"; };
    amb.LiberaECF = [this] { chamadas += "libera;"; };
    amb.AdaptaTela = [this] { chamadas += "tela;"; };
  }
  void TearDown() override {
    // Reset first so the dialog is gone before the base fixture tears down the state it was built
    // on.
    f.reset();
    Venda::TearDown();
  }
  // Each call replaces any earlier dialog and makes the new one active, so key clicks and focus
  // checks reach it.
  core::TForF6& Abre() {
    f = std::make_unique<core::TForF6>(w(), amb);
    f->show();
    QApplication::setActiveWindow(f.get());
    return *f;
  }
  // The mode saved under [funcionamento] in VOZ.INI in the program folder, or "" when absent.
  std::string ModoIni() { return ini::TIniFile(inst->prog() + "VOZ.INI").ReadString("funcionamento", "modo", ""); }

  core::AmbienteModo amb;
  std::unique_ptr<core::TForF6> f;
  std::string chamadas;
};

TEST_F(Modo, EachChangeIsAllowedOrRefusedWithItsMessage) {
  const std::string kFechado = "Caixa deve estar fechado", kFechada = "Caixa deve estar fechada";
  const std::string kLocal =
      "Modo LOCAL de gravação dos dados só permite modo de venda\r\ncom a Impressora Fiscal ativa";
  struct Alvo {
    const char* botao;
    int modo;
    const char* ini;
  };
  const Alvo alvos[] = {
      {"rbVendaDireta", 2, "venda"}, {"rbPedido", 3, "pedido"}, {"rbConsulta", 1, "consulta"}, {"rbCaixa", 4, "caixa"}};
  // Two till states, two recording modes and two printer states for each of the four targets: 32
  // runs.
  for (int caixa = 0; caixa < 2; ++caixa)
    for (int local = 0; local < 2; ++local)
      for (int ativa = 0; ativa < 2; ++ativa)
        for (const Alvo& a : alvos) {
          SCOPED_TRACE(std::string(a.botao) + (caixa ? " till open" : " till closed") + (local ? " LOCAL" : "") +
                       (ativa ? " printer active" : ""));
          // Starts from pedido, or from venda when the target is pedido, so every click is a real
          // change.
          w().Modo = a.modo == core::modoPedido ? core::modoVenda : core::modoPedido;
          w().CaixaAberto = caixa;
          w().GravacaoLocal = local;
          w().Ecf.Ativa = ativa;
          // Saved first so a refused change can be shown to leave VOZ.INI as it was.
          core::GravaPdvIni(core::GrupoPdvIni::Modo, w());
          const std::string antes = ModoIni();
          std::string mensagem;
          // LOCAL recording refuses direct sale without an active printer; without LOCAL an open
          // till refuses every target, and the caixa target gets the feminine wording. For example
          // caixa=1, local=0 gives kFechado for rbVendaDireta.
          if (local && a.modo == 2 && !ativa) mensagem = kLocal;
          if (!local && caixa) mensagem = a.modo == 4 ? kFechada : kFechado;
          chamadas.clear();
          Abre();
          ScriptedDialogs dlg;
          if (!mensagem.empty()) dlg.expect(mensagem, ModalResult::OK);
          f->findChild<QRadioButton*>(a.botao)->click();
          EXPECT_TRUE(f->btAplicar->isEnabled());
          f->btAplicar->click();
          if (mensagem.empty()) {
            EXPECT_EQ(w().Modo, a.modo);
            EXPECT_EQ(ModoIni(), a.ini);
            // Consulta (1) frees the printer and the other modes load it; then the groups open for
            // the new mode and the screen adapts, e.g. "carrega;grupos 3;tela;" for pedido.
            EXPECT_EQ(chamadas, std::string(a.modo == 1 ? "libera;" : "carrega;") + "grupos " + std::to_string(a.modo) +
                                    ";tela;");
            EXPECT_FALSE(f->btAplicar->isEnabled());
            EXPECT_FALSE(f->btCancelar->isEnabled());
            EXPECT_TRUE(f->ModoAplicado());
          } else {
            // Refused: nothing changes and another mode may be chosen.
            EXPECT_EQ(w().Modo, a.modo == 3 ? 2 : 3);
            EXPECT_EQ(ModoIni(), antes);
            EXPECT_EQ(chamadas, "");
            EXPECT_TRUE(f->btAplicar->isEnabled());
            EXPECT_TRUE(f->isVisible());
            EXPECT_FALSE(f->ModoAplicado());
          }
        }
}

TEST_F(Modo, OkAppliesAChoiceAndWithoutOneSavesNothing) {
  w().CaixaAberto = false;
  w().Modo = core::modoVenda;
  core::GravaPdvIni(core::GrupoPdvIni::Modo, w());
  const std::string antes = inst->leProg("VOZ.INI");
  Abre();
  // The saved mode preselects its radio button, which also takes the focus.
  EXPECT_TRUE(f->rbVendaDireta->isChecked());
  EXPECT_EQ(QApplication::focusWidget(), f->rbVendaDireta);
  // OK with no new choice closes the dialog without applying or writing anything.
  f->btOk->click();
  EXPECT_FALSE(f->isVisible());
  EXPECT_FALSE(f->ModoAplicado());
  EXPECT_EQ(inst->leProg("VOZ.INI"), antes);
  EXPECT_EQ(chamadas, "");
  // Keys: Enter on a choice goes to "Aplicar", Enter there applies, Enter on OK closes.
  Abre();
  f->rbPedido->click();
  QTest::keyClick(f->rbPedido, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), f->btAplicar);
  QTest::keyClick(f->btAplicar, Qt::Key_Return);
  EXPECT_EQ(w().Modo, core::modoPedido);
  EXPECT_EQ(QApplication::focusWidget(), f->btOk);
  QTest::keyClick(f->btOk, Qt::Key_Return);
  EXPECT_FALSE(f->isVisible());
  EXPECT_TRUE(f->ModoAplicado());
  EXPECT_EQ(ModoIni(), "pedido");
  // OK refused: the dialog stays; Esc leaves.
  w().CaixaAberto = true;
  Abre();
  f->rbCaixa->click();
  // With the till open, the caixa change is refused on OK just as it is on Aplicar.
  ScriptedDialogs dlg;
  dlg.expect("Caixa deve estar fechada", ModalResult::OK);
  f->btOk->click();
  EXPECT_TRUE(f->isVisible());
  EXPECT_TRUE(f->btAplicar->isEnabled() && f->btCancelar->isEnabled());
  // Esc closes without applying, and the mode stays pedido from the earlier apply.
  QTest::keyClick(f->rbCaixa, Qt::Key_Escape);
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(w().Modo, core::modoPedido);
}

// A table error while the groups are swapped ends the program.
// Mapped again by the window system, the dialog keeps the operator's choice
// and its buttons; before and after a change is applied.
TEST_F(Modo, TheChoiceSurvivesTheWindowBeingMappedAgain) {
  w().CaixaAberto = false;
  core::TForF6& d = Abre();
  d.rbPedido->click();
  // Hides and shows the native window again; the checked radio button and the enabled Aplicar must
  // come through.
  vcl::testing::UnmapAndMapAgain(d);
  EXPECT_TRUE(d.rbPedido->isChecked());
  EXPECT_TRUE(d.btAplicar->isEnabled());
  d.btAplicar->click();
  EXPECT_EQ(w().Modo, core::modoPedido);
  // After an apply, Aplicar and Cancelar stay disabled across a second remap.
  vcl::testing::UnmapAndMapAgain(d);
  EXPECT_FALSE(d.btAplicar->isEnabled());
  EXPECT_FALSE(d.btCancelar->isEnabled());
}

TEST_F(Modo, AnErrorWhileSwappingTheGroupsEndsTheProgram) {
  w().CaixaAberto = false;
  // AbreGrupos throws as if a table failed to open; the shown message ends with the exception's
  // text.
  amb.AbreGrupos = [](int) { throw std::runtime_error("TbSit"); };
  Abre();
  f->rbPedido->click();
  ScriptedDialogs dlg;
  dlg.expect("Erro na abertura das tabelas\r\nNão será possível prosseguir!\r\nTbSit", ModalResult::OK);
  f->btAplicar->click();
  // The end is only requested as a flag, so the test goes on running; the flag is cleared so it
  // does not carry into later tests.
  EXPECT_TRUE(core::FimSolicitado());
  EXPECT_FALSE(f->ModoAplicado());
  core::LimpaFimSolicitado();
}

}  // namespace
