#include "pdv/core/estrutura.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

#include "pdv/core/dicionario.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tests/tabelas_fixture.h"
#include "platform/bde/table.h"
#include "platform/paradox/storage/lockfile.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/tests/child_process.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "tabmend/checktable.h"

namespace {

using namespace core;
using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

// The messages shown, each answered No where it may be, else OK.
struct Respostas : vcl::DialogService {
  std::vector<std::string> textos;
  ModalResult show(const vcl::DialogCall& c) override {
    textos.push_back(c.text);
    return vcl::offers(c.buttons, ModalResult::No) ? ModalResult::No : ModalResult::OK;
  }
};

class Estruturas : public ::testing::Test {
 protected:
  void SetUp() override {
    core_test::CriaDoDicionario("TbVerEstru", tabelas, "", false);
    modulo.TbStr.DatabaseName = tabelas;
    modulo.TbStr.Open();
    modulo.TbVerEstru.DatabaseName = tabelas;
    modulo.TbVerEstru.Open();
    VersaoDicionario = 3;
  }
  int Versao(const std::string& pasta, const std::string& nome) {
    bde::TTable& t = modulo.TbVerEstru;
    t.Refresh();
    if (!t.Locate("tab_est", bde::Variant(ChaveVerEstru(pasta, nome)))) return -1;
    return static_cast<int>(t.FieldByName("ver_est")->AsInteger());
  }
  void Registra(const std::string& pasta, const std::string& nome, int versao) {
    inst.Linhas(tabelas + "/TbVerEstru.db",
                {{"tab_est=" + ChaveVerEstru(pasta, nome), "ver_est=" + std::to_string(versao)}});
  }
  // Another station at work on `nome`: it holds the file's row in edit mode.
  std::unique_ptr<rtl_test::HeldByChild> OutraEstacaoTrabalhando(const std::string& pasta, const std::string& nome) {
    const std::string chave = ChaveVerEstru(pasta, nome), tabelasPasta = tabelas;
    return std::make_unique<rtl_test::HeldByChild>([=] {
      static bde::TTable t;
      t.DatabaseName = tabelasPasta;
      t.TableName = "TbVerEstru.db";
      t.Open();
      if (!t.Locate("tab_est", bde::Variant(chave))) return false;
      t.Edit();
      return true;
    });
  }
  // Another station brings the row of `nome` to `versao`.
  void Grava(const std::string& pasta, const std::string& nome, int versao) {
    bde::TTable t;
    t.DatabaseName = tabelas;
    t.TableName = "TbVerEstru.db";
    t.Open();
    ASSERT_TRUE(t.Locate("tab_est", bde::Variant(ChaveVerEstru(pasta, nome))));
    t.Edit();
    t.FieldByName("ver_est")->SetAsInteger(versao);
    t.Post();
  }
  // The start's check of TbCxp with verification on, in a process of its own with the library
  // started there: 0 when `aceita` holds for its answer and the messages shown.
  int VerificaTbCxpNaPartida(const std::function<bool(bool, const std::vector<std::string>&)>& aceita) {
    return rtl_test::RunInChild([&] {
      if (!tabmend::StartLibrary(inst.dados() + "VOZ.INI", inst.dados() + "Temp/tabmend")) return false;
      Respostas r;
      vcl::setDialogs(&r);
      ModoVerificacao = 1;
      const bool ok = VerificaEstruturaTabela("TbCxp", "TbCxp", empresa, inst.dados());
      vcl::setDialogs(nullptr);
      const bool aceito = aceita(ok, r.textos);
      if (!aceito)
        for (const std::string& t : r.textos) std::fprintf(stderr, "shown: %s\n", t.c_str());
      return aceito;
    });
  }

  core_test::InstalacaoTabelas inst;
  std::string tabelas = inst.dados() + "Tabelas";
  std::string empresa = inst.dados() + "Tabelas/001";
  TTabPadroes modulo;
};

TEST_F(Estruturas, ANewCompanyFolderGetsItsTablesCreatedAndRecorded) {
  ScriptedDialogs dlg;
  ASSERT_TRUE(VerificaEstruturaTabela("TbTmp005", "TbTmpPDV", empresa, inst.dados()));
  EXPECT_TRUE(rtl::FileExists(empresa + "/TbTmp005.db"));
  EXPECT_EQ(inst.pdox.criadas, std::vector<std::string>{"TbTmpPDV|" + empresa + "|TbTmp005"});
  EXPECT_EQ(Versao(empresa, "TbTmp005"), 3);
  EXPECT_EQ(ChaveVerEstru(empresa, "TbTmp005"), rtl::UpperCase(empresa) + "/TBTMP005.DB");
  // Recorded at the version: untouched next time.
  ASSERT_TRUE(VerificaEstruturaTabela("TbTmp005", "TbTmpPDV", empresa, inst.dados()));
  EXPECT_EQ(inst.pdox.criadas.size(), 1u);
  EXPECT_TRUE(inst.pdox.reestruturadas.empty());
}

TEST_F(Estruturas, AFileWithoutRowOrWithAnOlderRowIsRestructuredOnce) {
  core_test::CriaDoDicionario("TbLcp", empresa, "", false);
  core_test::CriaDoDicionario("TbCxp", empresa, "", false);
  Registra(empresa, "TbCxp", 2);
  ScriptedDialogs dlg;
  ASSERT_TRUE(VerificaEstruturaTabela("TbLcp", "TbLcp", empresa, inst.dados()));
  ASSERT_TRUE(VerificaEstruturaTabela("TbCxp", "TbCxp", empresa, inst.dados()));
  ASSERT_TRUE(VerificaEstruturaTabela("TbCxp", "TbCxp", empresa, inst.dados()));
  EXPECT_EQ(inst.pdox.reestruturadas,
            (std::vector<std::string>{"TbLcp|" + empresa + "|TbLcp", "TbCxp|" + empresa + "|TbCxp"}));
  EXPECT_EQ(Versao(empresa, "TbLcp"), 3);
  EXPECT_EQ(Versao(empresa, "TbCxp"), 3);
  EXPECT_TRUE(inst.pdox.criadas.empty());
}

TEST_F(Estruturas, FailuresShowTheirMessagesAndLeaveTheVersionAlone) {
  core_test::CriaDoDicionario("TbCxp", empresa, "", false);
  Registra(empresa, "TbCxp", 1);
  inst.pdox.criaFalha = true;
  inst.pdox.reestruturaFalha = true;
  ScriptedDialogs dlg;
  dlg.expect("Erro de criação deMovimento de Caixa\r\nCaminho: " + empresa +
                 "\r\nVerifique se o caminho é valido e se há espaço suficiente em disco.\r\n"
                 "A aplicação será terminada",
             vcl::DlgType::Error, vcl::DlgButtons::OK, ModalResult::OK);
  dlg.expect("Não foi possível fazer mudança de estrutura de Aberturas e Fechamentos de Caixa\r\nCaminho: " + empresa +
                 "\r\nVerifique se o caminho é válido e se há espaço suficiente em disco.\r\n"
                 "A aplicação será terminada.",
             vcl::DlgType::Error, vcl::DlgButtons::OK, ModalResult::OK);
  EXPECT_FALSE(VerificaEstruturaTabela("TbLcp", "TbLcp", empresa, inst.dados()));
  EXPECT_FALSE(VerificaEstruturaTabela("TbCxp", "TbCxp", empresa, inst.dados()));
  EXPECT_EQ(Versao(empresa, "TbCxp"), 1);
  EXPECT_LT(Versao(empresa, "TbLcp"), 3);
}

// A creation that raises, or a row that cannot be written after the file was made or changed: the
// error reaches the caller, which shows it and ends the program. While its message is up another
// station starting must find the row free, not "being verified by another operator".
TEST_F(Estruturas, AnErrorLeavesTheRowFreeBeforeTheCallerShowsIt) {
  struct Caso {
    const char* nome;
    bool arquivo;           // the file is there at the start
    const char* criaLanca;  // creating raises this
    bool gravacaoFalha;     // the row's write fails after the work succeeded
  } casos[] = {
      {"TbLcp", false, "Disco cheio", false},
      {"TbCxp", false, "", true},
      {"TbCit", true, "", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    if (c.arquivo) core_test::CriaDoDicionario(c.nome, empresa, "", false);
    Registra(empresa, c.nome, 1);
    inst.pdox.criaLanca = c.criaLanca;
    inst.pdox.aoTerminar = [&] {
      if (c.gravacaoFalha) paradox::crashtest::failAtOwnWrite(1);
    };
    const std::string chave = ChaveVerEstru(empresa, c.nome), pasta = tabelas;
    // The caller's error message: another station tries the row while it is up.
    struct Mensagem : vcl::DialogService {
      std::function<int()> outraEstacao;
      int livre = -1;
      ModalResult show(const vcl::DialogCall&) override {
        livre = outraEstacao();
        return ModalResult::OK;
      }
    } mensagem;
    mensagem.outraEstacao = [&] {
      return rtl_test::RunInChild([&] {
        paradox::SetLockWait(std::chrono::milliseconds(50));
        bde::TTable t;
        t.DatabaseName = pasta;
        t.TableName = "TbVerEstru.db";
        t.Open();
        if (!t.Locate("tab_est", bde::Variant(chave))) return false;
        t.Edit();
        t.Cancel();
        return true;
      });
    };
    vcl::setDialogs(&mensagem);
    try {
      VerificaEstruturaTabela(c.nome, c.nome, empresa, inst.dados());
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      vcl::MessageDlg(e.what(), vcl::DlgType::Error, vcl::DlgButtons::OK);
    }
    vcl::setDialogs(nullptr);
    paradox::crashtest::failAtOwnWrite(0);
    EXPECT_EQ(mensagem.livre, 0);
    EXPECT_EQ(Versao(empresa, c.nome), 1);
  }
}

TEST_F(Estruturas, ARowHeldByAnotherStationAsksAndReadsAgain) {
  core_test::CriaDoDicionario("TbCxp", empresa, "", false);
  Registra(empresa, "TbCxp", 2);
  auto outra = OutraEstacaoTrabalhando(empresa, "TbCxp");
  ASSERT_TRUE(outra->ready());
  const std::string pergunta =
      "Tabela TbCxp está sendo verificada por outro operador.\r\n"
      "Deseja tentar novamente ou cancelar a execução do sistema?";
  {
    ScriptedDialogs dlg;
    dlg.expect(pergunta, vcl::DlgType::Confirmation, vcl::DlgButtons::YesCancel, ModalResult::Cancel);
    EXPECT_FALSE(VerificaEstruturaTabela("TbCxp", "TbCxp", empresa, inst.dados()));
  }
  // The other station finishes (version 3) and lets go; Yes finds the row current.
  outra.reset();
  Grava(empresa, "TbCxp", 3);
  ScriptedDialogs dlg;
  EXPECT_TRUE(VerificaEstruturaTabela("TbCxp", "TbCxp", empresa, inst.dados()));
  EXPECT_TRUE(inst.pdox.reestruturadas.empty());
}

// The other station finishes while the question is open, creating the file when it was missing:
// Yes finds the row current and the file there, and goes on without work of its own (the other
// station may have the table open by then).
TEST_F(Estruturas, YesAfterAnotherStationFinishedGoesOnWithoutWork) {
  for (const bool arquivoNoInicio : {true, false}) {
    SCOPED_TRACE(arquivoNoInicio ? "file present at the start" : "file missing at the start");
    const std::string nome = arquivoNoInicio ? "TbCxp" : "TbLcp";
    if (arquivoNoInicio) core_test::CriaDoDicionario(nome, empresa, "", false);
    Registra(empresa, nome, arquivoNoInicio ? 2 : 0);
    auto outra = OutraEstacaoTrabalhando(empresa, nome);
    ASSERT_TRUE(outra->ready());
    struct Termina : vcl::DialogService {
      std::function<void()> outraTermina;
      std::vector<std::string> textos;
      ModalResult show(const vcl::DialogCall& c) override {
        textos.push_back(c.text);
        if (outraTermina) outraTermina();
        outraTermina = nullptr;
        return ModalResult::Yes;
      }
    } respostas;
    respostas.outraTermina = [&] {
      outra.reset();
      if (!arquivoNoInicio) core_test::CriaDoDicionario(nome, empresa, "", false);
      Grava(empresa, nome, 3);
    };
    vcl::setDialogs(&respostas);
    const bool ok = VerificaEstruturaTabela(nome, nome, empresa, inst.dados());
    vcl::setDialogs(nullptr);
    EXPECT_TRUE(ok);
    EXPECT_EQ(respostas.textos, std::vector<std::string>{"Tabela " + nome +
                                                         " está sendo verificada por outro operador.\r\n"
                                                         "Deseja tentar novamente ou cancelar a execução do sistema?"});
    EXPECT_TRUE(inst.pdox.reestruturadas.empty());
    EXPECT_TRUE(inst.pdox.criadas.empty());
    EXPECT_EQ(Versao(empresa, nome), 3);
  }
}

TEST_F(Estruturas, VerificationModeAsksTheVerificationLibraryFirst) {
  ModoVerificacao = 1;
  ScriptedDialogs dlg;
  // A missing file: the library answers true and the table is created.
  EXPECT_TRUE(VerificaEstruturaTabela("TbLcp", "TbLcp", empresa, inst.dados()));
  EXPECT_EQ(inst.pdox.criadas.size(), 1u);
  // An existing one: the stand-in library refuses loudly and the error reaches the caller.
  EXPECT_THROW(VerificaEstruturaTabela("TbLcp", "TbLcp", empresa, inst.dados()), std::exception);
  ModoVerificacao = 0;
}

// A table the verification cannot mend (its header damaged, no copy to
// restore it from): the library answers false, and the start says so and
// stops before the structure is touched. In a process of its own, the
// library started there.
TEST_F(Estruturas, ATableTheVerificationCannotMendStopsWithItsMessage) {
  core_test::CriaDoDicionario("TbCxp", empresa, "", false);
  {
    std::fstream f(empresa + "/TbCxp.db", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(0x21);
    f.write("\0\0", 2);  // the header's field count
  }
  const std::string mensagem = "Não foi possível verificar a tabela " + empresa +
                               "/TbCxp.\r\nVeja o registro da verificação em " + inst.dados() +
                               ".\r\nNão será possível prosseguir!";
  EXPECT_EQ(VerificaTbCxpNaPartida([&](bool ok, const std::vector<std::string>& textos) {
              return !ok && !textos.empty() && textos.back() == mensagem && inst.pdox.reestruturadas.empty();
            }),
            0);
}

// Rows deleted (sales sent to the back office) leave free blocks, which only a pack reclaims; while
// another station has the table open the pack cannot run, yet the table is sound and the start
// goes on without a message.
TEST_F(Estruturas, FreeBlocksOfATableAnotherStationHasOpenDoNotStopTheStart) {
  core_test::CriaDoDicionario("TbCxp", empresa, "", false);
  Registra(empresa, "TbCxp", 3);
  std::vector<std::vector<std::string>> linhas;
  for (int i = 1; i <= 400; ++i) linhas.push_back({"nop_cxp=" + std::to_string(i), "maq_cxp=ECF 1"});
  inst.Linhas(empresa + "/TbCxp.db", linhas);
  {
    bde::TTable t;
    t.TableName = empresa + "/TbCxp.db";
    t.Open();
    for (int i = 0; i < 300; ++i) t.Delete();
  }
  const std::string pasta = empresa;
  rtl_test::HeldByChild outra([&] {
    static bde::TTable t;
    t.DatabaseName = pasta;
    t.TableName = "TbCxp.db";
    t.Open();
    return true;
  });
  ASSERT_TRUE(outra.ready());
  EXPECT_EQ(
      VerificaTbCxpNaPartida([](bool ok, const std::vector<std::string>& textos) { return ok && textos.empty(); }), 0);
  std::ifstream registro(inst.dados() + "VOIntDb.Log", std::ios::binary);
  const std::string texto((std::istreambuf_iterator<char>(registro)), std::istreambuf_iterator<char>());
  EXPECT_NE(texto.find("Blocos livres na tabela"), std::string::npos) << texto;
  EXPECT_NE(texto.find("Tabela em uso por outro usu"), std::string::npos) << texto;
}

TEST_F(Estruturas, TwinsUseTheBaseStructureAndTheXFile) {
  ScriptedDialogs dlg;
  ASSERT_TRUE(VerificaEstruturaTabela("TbVenda_X", "TbVenda_X", empresa, inst.dados()));
  EXPECT_EQ(inst.pdox.criadas, std::vector<std::string>{"TbVenda|" + empresa + "|TbVenda"});
  EXPECT_TRUE(rtl::FileExists(empresa + "/TbVenda_X.db"));
  EXPECT_EQ(Versao(empresa, "TbVenda_X"), 3);
  EXPECT_EQ(TituloTabela("TbVenda_x"), TituloTabela("TbVenda") + " excluidos");
}

}  // namespace
