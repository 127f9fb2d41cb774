// The help, the consumer document and the authorisation dialogs.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <memory>

#include "interfaces/tavro.h"
#include "pdv/core/inicio.h"
#include "pdv/core/nfe.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/dialogs/UniAutoriza.h"
#include "pdv/sale/dialogs/UniCPF_CNPJ.h"
#include "pdv/sale/dialogs/UniF1.h"
#include "pdv/sale/dialogs/UniF9.h"
#include "pdv/sale/tests/venda_fixture.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/mask_edit.h"
#include "platform/vcl/password_edit.h"
#include "platform/vcl/radio_group_tavro.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "platform/vcl/testing/window_system.h"

namespace {

namespace fs = std::filesystem;
using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

// Fixture for the help, document and authorisation dialogs; company "001" is the one the NFC-e
// simulator names in its message.
class Dialogos : public venda_test::Venda {
 protected:
  void SetUp() override {
    Venda::SetUp();
    CriaOperadores();
    Prepara("modo=venda\r\n");
    SessaoDaEmpresa();
    w().Empresa = "001";
    w().Terminal = "003";
  }
  void TearDown() override {
    // The NFC-e library is freed, so a handle left loaded by one test does not reach the next,
    // whose checks expect no handle.
    core::LiberaNFE();
    Venda::TearDown();
  }
  // A missing log reads as empty text, so "no log written" and "empty log" compare alike.
  std::string LogNfe() {
    const std::string nome = inst->prog() + "Temp/nfe.log";
    return rtl::FileExists(nome) ? inst->leProg("Temp/nfe.log") : std::string();
  }
  std::string LogEventos() {
    const std::string nome = inst->prog() + "Temp/VOZ-eventos.log";
    return rtl::FileExists(nome) ? inst->leProg("Temp/VOZ-eventos.log") : std::string();
  }
};

TEST_F(Dialogos, TheHelpListsTheKeysAndEnterOrEscClosesIt) {
  // Each key runs on a fresh dialog.
  for (Qt::Key tecla : {Qt::Key_Return, Qt::Key_Escape}) {
    venda::TForF1 f;
    f.show();
    QApplication::setActiveWindow(&f);
    std::vector<std::string> visiveis;
    // Only visible labels count, so hidden labels are left out of the expected list.
    for (QLabel* l : f.Rotulos)
      if (l->isVisible()) visiveis.push_back(l->text().toStdString());
    EXPECT_EQ(visiveis,
              (std::vector<std::string>{
                  "F1 - Ajuda", "F2 - Cancela Item", "F3 - Configurações TEF PayGo",
                  "F4 - Inserir Quantidade/Desconto/Valor", "F5 - Suprimento / Sangria / Pagamentos",
                  "F6 - Modo de Operação", "F7 - Ajustes Impressora", "F8 - Ajustes Gerais",
                  "F9 - Abertura / Fechamento de Caixa", "F11 - Configurações NFC-e", "F12 - Cadastro de Produtos"}));
    f.LMDBTF1->setFocus();
    QTest::keyClick(f.LMDBTF1, tecla);
    EXPECT_FALSE(f.isVisible());
  }
}

TEST_F(Dialogos, TheConsumerDocumentAsTypedOrNone) {
  struct Caso {
    const char* nome;
    int tipo;            // 0 CPF, 1 CNPJ
    const char* teclas;  // typed in the field
    bool ok;             // OK, else Cancel
    std::string texto;
  };
  // The CPF is masked as "123456789-09" and the CNPJ with dots, slash and dash; partial typing
  // keeps the mask's blanks, an untouched field gives "", and Cancel gives "" even after typing.
  const Caso casos[] = {
      {"CPF", 0, "12345678909", true, "123456789-09"},
      {"CNPJ", 1, "12345678000195", true, "12.345.678/0001-95"},
      {"partly typed", 0, "1234", true, "1234     -  "},
      {"untouched CPF", 0, "", true, ""},
      {"untouched CNPJ", 1, "", true, ""},
      {"cancelled", 0, "12345678909", false, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    venda::TForCPF_CNPJ f;
    f.show();
    QApplication::setActiveWindow(&f);
    // It opens in the field: what is typed at once is the document.
    EXPECT_EQ(QApplication::focusWidget(), f.Ed_CPF_CNPJ);
    if (c.tipo == 1) {
      // Typed CPF digits go when the kind changes.
      QTest::keyClicks(QApplication::focusWidget(), "999");
      f.Rg_CPF_CNPJ->Botao(1)->click();
      EXPECT_EQ(f.Ed_CPF_CNPJ->Text(), venda::kCNPJVazio);
      EXPECT_EQ(f.Gb_Campo->title().toStdString(), "CNPJ");
      // Enter moves from the kind to the field.
      f.Rg_CPF_CNPJ->setFocus();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      EXPECT_EQ(QApplication::focusWidget(), f.Ed_CPF_CNPJ);
    }
    // Enter moves from the field to "Ok".
    QTest::keyClicks(QApplication::focusWidget(), c.teclas);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.btOk);
    (c.ok ? f.btOk : f.btCancelar)->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.Texto(), c.texto);
  }
}

TEST_F(Dialogos, TheConsumerDocumentReachesTheSale) {
  Linhas(TbCli, {{"cod_cli=9", "nom_cli=SEM DOCUMENTO", "uf_cli=RS"}});
  // Every modal opened by the sale is taken as the document dialog, and a CPF is typed into it.
  core::Ganchos.ExecutaModal = [](QDialog& d) {
    auto& f = dynamic_cast<venda::TForCPF_CNPJ&>(d);
    f.show();
    f.Ed_CPF_CNPJ->setFocus();
    QTest::keyClicks(f.Ed_CPF_CNPJ, "12345678909");
    f.btOk->click();
  };
  ScriptedDialogs dlg;
  // Customer 9 has no document: the operator agrees to type one, and the library's report message
  // follows.
  dlg.expect("O Cliente não possui CPF e/ou CNPJ cadastrado. \r\nDeseja incluir estes dados manualmente e continuar?",
             ModalResult::Yes);
  // The NFC-e library is asked first; it is not in the program folder.
  dlg.expect("Relatório não disponível!", ModalResult::OK);
  DigitaCabecalho("5", "1", "9");
  EXPECT_EQ(w().Venda.Aberta, 1);
  // The sale opens and keeps the document in the form the dialog gave it.
  EXPECT_EQ(form->DocumentoConsumidor, "123456789-09");
}

// Each purpose with each kind of answer: the message, the modal result, the
// library left loaded or not, the library's log and the event log.
// The window system unmapping the dialog and mapping it again (minimised,
// another desktop) is no new opening: the operator who authorises stays, and
// the authorisation is his.
TEST_F(Dialogos, TheAuthorisingOperatorSurvivesTheWindowBeingMappedAgain) {
  venda::TForAutoriza f(w());
  f.show();
  QApplication::setActiveWindow(&f);
  f.Ed_Operador->setText("GERENTE");
  vcl::testing::UnmapAndMapAgain(f);
  EXPECT_EQ(f.Ed_Operador->text().toStdString(), "GERENTE");
  // Password "999" is GERENTE's, and the event log names him as the authoriser and CAIXA as the
  // operator.
  QTest::keyClicks(f.Ed_Senha, "999");
  ScriptedDialogs dlg;
  QTest::keyClick(f.Ed_Senha, Qt::Key_Return);
  EXPECT_EQ(f.Resultado(), ModalResult::Yes);
  EXPECT_NE(LogEventos().find("Ajustes Gerais - autorizado por GERENTE - operador CAIXA"), std::string::npos)
      << LogEventos();
}

// The date shown is today's in the short date format, whole in its field.
TEST_F(Dialogos, TheAuthorisationShowsTodayAsAShortDate) {
  w().DataHoje = rtl::EncodeDate(2026, 3, 5);
  venda::TForAutoriza f(w());
  f.show();
  // The field equals the session day converted with DateToStr, and the fixed text sets the short
  // format to a two-digit day, month and year.
  EXPECT_EQ(f.Ed_Data->Text(), rtl::DateToStr(w().DataHoje));
  EXPECT_EQ(f.Ed_Data->Text(), "05/03/26");
}

TEST_F(Dialogos, TheAuthorisationByPurposeAndOutcome) {
  enum Situacao { Valido, SenhaErrada, Backup, SemBiblioteca, SemFuncao, ComFuncao };
  // Indexed by purpose: purpose 0 calls no library function, so the library cases are skipped for
  // it.
  const char* funcoes[] = {"", "fRepoNFCE", "fTEFAdministrativo"};
  const char* eventos[] = {"Ajustes Gerais", "Configurações NFC-e", "Configurações TEF"};
  for (int finalidade = 0; finalidade < 3; ++finalidade)
    for (Situacao s : {Valido, SenhaErrada, Backup, SemBiblioteca, SemFuncao, ComFuncao}) {
      SCOPED_TRACE("purpose " + std::to_string(finalidade) + " case " + std::to_string(s));
      if (finalidade == 0 && (s == SemBiblioteca || s == SemFuncao || s == ComFuncao)) continue;
      // Each case starts with no library loaded or present, no logs and no backup lock.
      core::LiberaNFE();
      fs::remove(inst->prog() + "libnfe.so");
      fs::remove(inst->prog() + "Temp/nfe.log");
      fs::remove(inst->prog() + "Temp/VOZ-eventos.log");
      fs::remove(inst->dados() + "Tabelas/Trava.bkp");
      if (s == Backup) inst->dir.write("dados/Tabelas/Trava.bkp", "");
      // A real library without the function, copied as libnfe.so, so loading succeeds but the
      // function is not found.
      if (s == SemFuncao) fs::copy_file(std::string(VOZ_BIN_DIR) + "/libvozrtl.so", inst->prog() + "libnfe.so");
      if (s == ComFuncao || (s == Valido && finalidade > 0))
        fs::create_symlink(std::string(VOZ_BIN_DIR) + "/libnfe.so", inst->prog() + "libnfe.so");
      venda::TForAutoriza f(w());
      f.Finalidade = finalidade;
      f.show();
      QApplication::setActiveWindow(&f);
      EXPECT_EQ(f.Ed_Operador->text().toStdString(), "CAIXA");
      EXPECT_EQ(QApplication::focusWidget(), f.Ed_Senha);
      QTest::keyClicks(f.Ed_Senha, s == SenhaErrada ? "321" : "123");
      ScriptedDialogs dlg;
      // Only a valid password with the library present, or with no library needed, authorises.
      const bool autoriza = s == Valido || s == ComFuncao;
      if (s == SenhaErrada)
        dlg.expect("Operador não encontrado!", vcl::DlgType::Information, vcl::DlgButtons::OK, ModalResult::OK);
      if (s == Backup) dlg.expect("Backup está sendo processado. Acesso não disponível!", ModalResult::OK);
      if (s == SemBiblioteca)
        dlg.expect("Relatório não disponível!", vcl::DlgType::Information, vcl::DlgButtons::OK, ModalResult::OK);
      if (s == SemFuncao)
        dlg.expect(std::string("Erro na carga da função ") + funcoes[finalidade], vcl::DlgType::Information,
                   vcl::DlgButtons::OK, ModalResult::OK);
      if (autoriza && finalidade == 1)
        dlg.expect("Simulador de NFC-e: aqui seria feita a configuração da NFC-e da empresa 001.", ModalResult::OK);
      if (autoriza && finalidade == 2)
        dlg.expect("Simulador de NFC-e: aqui seriam feitas as operações administrativas do TEF.", ModalResult::OK);
      QTest::keyClick(f.Ed_Senha, Qt::Key_Return);  // Enter in the password clicks OK
      // A refusal leaves the dialog open with no result.
      EXPECT_EQ(f.Resultado(), autoriza ? ModalResult::Yes : ModalResult::None);
      EXPECT_EQ(f.isVisible(), !autoriza);
      // A missing function leaves the library loaded; a done call frees it.
      EXPECT_EQ(core::HandleNFE != nullptr, s == SemFuncao);
      const std::string nfe = LogNfe();
      if (autoriza && finalidade > 0) {
        EXPECT_NE(nfe.find(funcoes[finalidade]), std::string::npos) << nfe;
        // A done call writes exactly one log line, naming the function.
        EXPECT_EQ(std::count(nfe.begin(), nfe.end(), '\n'), 1) << nfe;
      } else {
        EXPECT_EQ(nfe, "");
      }
      const std::string ev = LogEventos();
      if (autoriza)
        EXPECT_NE(ev.find(std::string(eventos[finalidade]) + " - autorizado por CAIXA - operador CAIXA"),
                  std::string::npos)
            << ev;
      else
        EXPECT_EQ(ev, "");
      if (s == SemFuncao) {
        // The next try does not load it again.
        void* carregada = core::HandleNFE;
        // A second load finds the handle already there and reuses it.
        ASSERT_TRUE(core::CarregaNFE());
        EXPECT_EQ(core::HandleNFE, carregada);
      }
      // Esc leaves without authorisation.
      if (f.isVisible()) {
        QTest::keyClick(f.Ed_Senha, Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(f.Resultado(), ModalResult::None);
      }
    }
}

}  // namespace
