// Access rights by level, the supervisor override and the record signatures.
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "interfaces/tavro.h"
#include "pdv/core/Unidireito.h"
#include "pdv/core/eventos.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/inicio.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tests/tabelas_fixture.h"
#include "platform/bde/table.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/tests/child_process.h"
#include "platform/vcl/key_filter.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "platform/vcl/testing/window_system.h"

namespace {

using namespace core;
using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;
using Linhas = std::vector<std::vector<std::string>>;

// Tail shared by the reload questions of VerificaAssinatura; the expected texts below put it right
// after the holder's name.
const char kRecarrega[] =
    "\r\nPara recarregar o registro escolha \"Sim\".\r\nPara cancelar a operação escolha \"Cancelar\".";

// Builds TbOpr with three operators at levels 0, 1 and 2, TbNiv rights for CAD_ITE, TbMod with two
// modules and a TbIte of four signed rows, then logs in as CAIXA.
class Direito : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string tabelas = inst.dados() + "Tabelas";
    tavro::SetSaltFolder(tabelas);
    // Creates the table from the dictionary in the folder, fills it with "field=value" rows and
    // opens it on the given TTable, so every table the code under test reads is already open.
    auto cria = [&](bde::TTable& t, const char* estrutura, const std::string& pasta, const Linhas& linhas) {
      rtl::ForceDirectories(pasta);
      core_test::CriaDoDicionario(estrutura, pasta, "", false);
      inst.Linhas(pasta + "/" + estrutura + ".db", linhas);
      t.DatabaseName = pasta;
      t.TableName = estrutura;
      t.Open();
    };
    // Passwords are stored as tavro::Converte of the plain text, the same form Loga puts in
    // OperadorLogado, so a typed password and a row can match.
    cria(padroes.TbOpr, "TbOpr", tabelas,
         {{"cod_opr=1", "nom_opr=ADMIN", "sen_opr=" + tavro::Converte("1234", 8), "niv_opr=0"},
          {"cod_opr=2", "nom_opr=GERENTE", "sen_opr=" + tavro::Converte("2222", 8), "niv_opr=1"},
          {"cod_opr=3", "nom_opr=CAIXA", "sen_opr=" + tavro::Converte("3333", 8), "niv_opr=2"}});
    // Level 1 holds every CAD_ITE operation (SSSS) and level 2 only the first (SNNN); level 0 has
    // no row at all.
    cria(padroes.TbNiv, "TbNiv", tabelas,
         {{"cod_niv=1", "mod_niv=CAD_ITE", "ace_niv=SSSS"}, {"cod_niv=2", "mod_niv=CAD_ITE", "ace_niv=SNNN"}});
    // OUTRO is a known module with no TbNiv row, so a level above 0 gets the override dialog for
    // it.
    cria(padroes.TbMod, "TbMod", tabelas, {{"cod_mod=CAD_ITE", "des_mod=PRODUTOS"}, {"cod_mod=OUTRO"}});
    // ass_opr holds the signing operator: 0 none, 3 the logged CAIXA, 2 GERENTE and 99 a code no
    // TbOpr row has.
    cria(produtos, "TbIte", tabelas + "/001",
         {{"cdi_ite=001.000100001", "nom_ite=A", "ass_opr=0"},
          {"cdi_ite=001.000100002", "nom_ite=B", "ass_opr=3"},
          {"cdi_ite=001.000100003", "nom_ite=C", "ass_opr=2"},
          {"cdi_ite=001.000100004", "nom_ite=D", "ass_opr=99"}});
    // Every test starts as CAIXA, code 3 at level 2, the level that lacks operation 2 of CAD_ITE.
    Loga("CAIXA", "3333", 3, 2);
  }
  // Removes any key hook a test installed, so it cannot fire in the next test.
  void TearDown() override { vcl::KeyFilter::remove(); }
  void Loga(const std::string& nome, const std::string& senha, int codigo, int nivel) {
    OperadorLogado = {nome, tavro::Converte(senha, 8), codigo, nivel};
  }
  // The override dialog is driven by `acao` when VerificaAcesso opens it.
  void Dialogo(std::function<void(TForDireito&)> acao) {
    abriu = 0;
    // Replaces the modal run: counts each opening in abriu, shows the dialog so key clicks reach
    // it, lets acao drive it and hides it on return.
    Ganchos.ExecutaModal = [this, acao](QDialog& d) {
      ++abriu;
      // A reference dynamic_cast throws if any other dialog is run modally, which fails the test.
      auto& f = dynamic_cast<TForDireito&>(d);
      f.show();
      acao(f);
      f.hide();
    };
  }
  // Picks the operator by its text in the combo, then types the password and Return as an operator
  // would; an unknown name gives index -1 and clears the choice.
  static void Digita(TForDireito& f, const std::string& nome, const std::string& senha) {
    f.Ed_Nome->setCurrentIndex(f.Ed_Nome->findText(QString::fromStdString(nome)));
    QTest::keyClicks(f.Ed_senha, QString::fromStdString(senha));
    QTest::keyClick(f.Ed_senha, Qt::Key_Return);
  }
  void Produto(int n) {
    // Refresh first, so values written by the signing calls or by another process are read again
    // before Locate.
    produtos.Refresh();
    // Only n from 1 to 9 yields one of the codes built in SetUp.
    ASSERT_TRUE(produtos.Locate("cdi_ite", bde::Variant("001.00010000" + std::to_string(n))));
  }
  std::string LogEventos() {
    // Read whole and in binary, so the size marks where the entries of a later call begin.
    std::ifstream in(rtl::ResolvePath(NomeLogEventos()), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  core_test::InstalacaoTabelas inst;
  TTabPadroes padroes;
  bde::TTable produtos;
  int abriu = 0;
};

TEST_F(Direito, LevelsModulesAndTheOverride) {
  // Level 2 has operation 1 and not 2; the dialog is not shown for a right held.
  Dialogo([](TForDireito& f) { f.BtSen2->click(); });
  // With SNNN, operation 1 is held and no dialog opens.
  EXPECT_TRUE(VerificaAcesso(1, "CAD_ITE"));
  EXPECT_EQ(abriu, 0);
  // Refused: the dialog opens once and clicking BtSen2 closes it without a grant.
  EXPECT_FALSE(VerificaAcesso(2, "CAD_ITE"));
  EXPECT_EQ(abriu, 1);
  // A module without a TbNiv row for the level asks too.
  EXPECT_FALSE(VerificaAcesso(1, "OUTRO"));
  EXPECT_EQ(abriu, 2);
  {
    // A module TbMod does not hold is refused at level 0 too, with no dialog.
    Loga("ADMIN", "1234", 1, 0);
    ScriptedDialogs dlg;
    // The refusal of an unknown module is one error box with OK only.
    dlg.expect("Módulo não disponível.\r\nAcesso negado.", vcl::DlgType::Error, vcl::DlgButtons::OK, ModalResult::OK);
    EXPECT_FALSE(VerificaAcesso(1, "NENHUM"));
    // Level 0 passes any operation of a module TbMod holds, even 9, without reading TbNiv.
    EXPECT_TRUE(VerificaAcesso(9, "OUTRO"));  // level 0 reads no TbNiv
    EXPECT_EQ(abriu, 2);
  }
}

TEST_F(Direito, TheOverrideDialog) {
  struct Caso {
    std::vector<std::pair<std::string, std::string>> tentativas;  // name, password
    std::vector<std::string> mensagens;
    bool liberado;
  };
  // Each case gives the name and password pairs typed in order, the message boxes expected along
  // the way and whether access is granted; an empty list presses Esc.
  const std::vector<Caso> casos = {
      {{{"ADMIN", "1234"}}, {}, true},
      {{{"GERENTE", "2222"}}, {}, true},  // level 1 holds SSSS
      {{{"GERENTE", "1234"}, {"GERENTE", "2222"}}, {"Senha Inválida!"}, true},
      {{{"CAIXA", "3333"}}, {"Acesso não permitido para este nível de senha!"}, false},
      {{}, {}, false},  // Esc
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tentativas.empty() ? "Esc" : c.tentativas[0].first);
    ScriptedDialogs dlg;
    for (const auto& m : c.mensagens) dlg.expect(m, ModalResult::OK);
    bool marcado = false;
    // A hook installed before VerificaAcesso; the dispatch after the call must still reach it,
    // showing the dialog left the caller's hook in force.
    vcl::KeyFilter::install([&](QObject*, QKeyEvent*) { return marcado = true, false; });
    std::string senhaAposErro = "?";
    Dialogo([&](TForDireito& f) {
      EXPECT_EQ(f.windowTitle().toStdString(), "Liberação de Acesso");
      EXPECT_EQ(f.Ed_Nome->count(), 3);
      for (const auto& [nome, senha] : c.tentativas) {
        Digita(f, nome, senha);
        // A grant closes the dialog, so later pairs are not typed.
        if (!f.isVisible()) break;
        // Read after each refused try; the invalid password case expects the field emptied for the
        // next attempt.
        senhaAposErro = f.Ed_senha->text().toStdString();
      }
      if (f.isVisible()) QTest::keyClick(f.Ed_senha, Qt::Key_Escape);
      EXPECT_FALSE(f.isVisible());
    });
    // Log size before the call: a grant must add a "liberada por" entry past this point, a refusal
    // nothing.
    const size_t antes = LogEventos().size();
    EXPECT_EQ(VerificaAcesso(2, "CAD_ITE"), c.liberado);
    if (c.mensagens.size() && c.mensagens[0] == "Senha Inválida!") {
      EXPECT_EQ(senhaAposErro, "");
    }
    // The caller's key hook is in force again.
    QWidget w;
    QKeyEvent k(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    vcl::KeyFilter::dispatch(&w, &k);
    EXPECT_TRUE(marcado);
    const std::string log = LogEventos();
    if (c.liberado) {
      // The entry names the operator who granted (the last one typed) and the logged CAIXA.
      EXPECT_NE(log.find("liberada por " + c.tentativas.back().first + " para CAIXA", antes), std::string::npos) << log;
    } else {
      EXPECT_EQ(log.size(), antes);
    }
  }
}

// Mapped again by the window system, the dialog keeps the chosen name and
// the typed password, and Enter still grants.
TEST_F(Direito, TheDialogMappedAgainKeepsWhatWasTyped) {
  Dialogo([](TForDireito& f) {
    f.Ed_Nome->setCurrentIndex(f.Ed_Nome->findText("GERENTE"));
    QTest::keyClicks(f.Ed_senha, "2222");
    // The window is hidden and shown again by the window system mid-entry; the typed state must
    // survive it.
    vcl::testing::UnmapAndMapAgain(f);
    EXPECT_EQ(f.Ed_Nome->currentText().toStdString(), "GERENTE");
    EXPECT_EQ(f.Ed_senha->text().toStdString(), "2222");
    QTest::keyClick(f.Ed_senha, Qt::Key_Return);
  });
  EXPECT_TRUE(VerificaAcesso(2, "CAD_ITE"));
}

TEST_F(Direito, SignatureQuestionsByModeAndHolder) {
  struct Caso {
    int produto, modo;
    std::vector<std::pair<std::string, ModalResult>> perguntas;
    int resultado;
  };
  const std::string atualiza =
      "ERRO DE ATUALIZAÇÃO\r\nNão foi possível completar esta alteração.\r\nRegistro já modificado ";
  const std::string exclusao = "ERRO DE EXCLUSÃO\r\nNão foi possível completar a exclusão.\r\nRegistro já modificado ";
  const std::string modificando = "ERRO DE EXCLUSÃO\r\nRegistro está sendo modificado ";
  const std::string gerente = "pelo usuário GERENTE", outro = "por outro usuário.";
  const std::vector<Caso> casos = {
      // none (1) and own (2) go on in every mode but 3, which wants the own.
      {1, 0, {}, 0},
      {2, 0, {}, 0},
      {1, 1, {}, 0},
      {2, 1, {}, 0},
      {1, 2, {}, 0},
      {2, 2, {}, 0},
      {1, 3, {}, 2},
      {2, 3, {}, 0},
      {3, 3, {}, 2},
      {4, 3, {}, 2},
      {3, 0, {{atualiza + gerente + kRecarrega, ModalResult::Yes}}, 1},
      {3, 0, {{atualiza + gerente + kRecarrega, ModalResult::Cancel}}, 2},
      {4, 0, {{atualiza + outro + kRecarrega, ModalResult::Yes}}, 1},
      {3, 2, {{exclusao + gerente + kRecarrega, ModalResult::Yes}}, 1},
      {4, 2, {{exclusao + outro + kRecarrega, ModalResult::Cancel}}, 2},
      {3, 1, {{modificando + gerente + "\r\nDeseja exclui-lo mesmo assim?", ModalResult::Yes}}, 0},
      {4,
       1,
       {{modificando + outro + "\r\nDeseja exclui-lo mesmo assim?", ModalResult::No},
        {modificando + outro + kRecarrega, ModalResult::Yes}},
       1},
      {3,
       1,
       {{modificando + gerente + "\r\nDeseja exclui-lo mesmo assim?", ModalResult::No},
        {modificando + gerente + kRecarrega, ModalResult::Cancel}},
       2},
  };
  // The operator table comes back to its index and row.
  padroes.TbOpr.SetIndexFieldNames("nom_opr;sen_opr");
  // TbOpr is parked on CAIXA's row under an index of its own; each case checks VerificaAssinatura
  // leaves both as found.
  ASSERT_TRUE(padroes.TbOpr.Locate("cod_opr", bde::Variant(int64_t{3})));
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.produto) + "/" + std::to_string(c.modo));
    Produto(c.produto);
    ScriptedDialogs dlg;
    for (size_t i = 0; i < c.perguntas.size(); ++i) {
      // Mode 1 asks Yes/No first, then Yes/Cancel.
      const bool simNao = c.modo == 1 && i == 0;
      dlg.expect(c.perguntas[i].first, vcl::DlgType::Warning,
                 simNao ? vcl::DlgButtons::YesNo : vcl::DlgButtons::YesCancel, c.perguntas[i].second);
    }
    // Results seen: 0 goes on, 1 means reload chosen, 2 means cancelled, or refused in mode 3 when
    // the row is not signed by the logged operator.
    EXPECT_EQ(VerificaAssinatura(produtos, c.modo), c.resultado);
    EXPECT_EQ(padroes.TbOpr.IndexFieldNames(), "nom_opr;sen_opr");
    EXPECT_EQ(padroes.TbOpr.FieldByName("cod_opr")->AsInteger(), 3);
  }
}

TEST_F(Direito, ClearingAndSigningARow) {
  Produto(3);
  // Row 3 is signed by GERENTE, so signing is refused with DeOutro and the re-read still shows 2.
  EXPECT_EQ(AssinaRegistro(produtos), TAssinatura::DeOutro);  // GERENTE holds it
  Produto(3);
  EXPECT_EQ(produtos.FieldByName("ass_opr")->AsInteger(), 2);
  // Clearing first lets the next AssinaRegistro write CAIXA's code 3.
  EXPECT_TRUE(LimpaAssinatura(produtos));
  EXPECT_EQ(AssinaRegistro(produtos), TAssinatura::Assinado);
  Produto(3);
  EXPECT_EQ(produtos.FieldByName("ass_opr")->AsInteger(), 3);

  // Another station writes its code after this one read the row: the signing
  // edit re-reads it and leaves it alone.
  Produto(1);
  const std::string pasta = produtos.DatabaseName;
  // Writes ass_opr of row n from a child process, so the change reaches this process only through
  // the shared table files, not its own cursor; the test expects 0 back.
  auto escreve = [&](int n, int valor) {
    return rtl_test::RunInChild([&] {
      bde::TTable t;
      t.DatabaseName = pasta;
      t.TableName = "TbIte";
      t.Open();
      if (!t.Locate("cdi_ite", bde::Variant("001.00010000" + std::to_string(n)))) return false;
      t.Edit();
      t.FieldByName("ass_opr")->SetAsInteger(valor);
      t.Post();
      return true;
    });
  };
  ASSERT_EQ(escreve(1, 2), 0);
  // Row 1 was read here with ass_opr 0; the signing edit reads GERENTE's 2 written meanwhile and
  // reports DeOutro.
  EXPECT_EQ(AssinaRegistro(produtos), TAssinatura::DeOutro);
  EXPECT_EQ(produtos.FieldByName("ass_opr")->AsInteger(), 2);

  // A row another process holds in edit: false, nothing shown.
  rtl_test::HeldByChild outro([&] {
    // Static, so the table and its edit on row 2 outlive the lambda while the child keeps holding
    // them.
    static bde::TTable t;
    t.DatabaseName = pasta;
    t.TableName = "TbIte";
    t.Open();
    if (!t.Locate("cdi_ite", bde::Variant(std::string("001.000100002")))) return false;
    t.Edit();
    return true;
  });
  // Go on only once the child reports the edit on row 2 is held.
  ASSERT_TRUE(outro.ready());
  Produto(2);
  ScriptedDialogs dlg;
  // The empty ScriptedDialogs expects no box: both calls fail quietly on the held row and the
  // table is left browsing rather than in edit.
  EXPECT_FALSE(LimpaAssinatura(produtos));
  EXPECT_EQ(AssinaRegistro(produtos), TAssinatura::Falhou);
  EXPECT_EQ(produtos.State(), bde::TDataSetState::dsBrowse);
}

}  // namespace
