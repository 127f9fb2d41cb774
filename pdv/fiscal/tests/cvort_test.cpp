/*
 * Checks TCvort, the invoice printing component. Its setters refuse values that break the ties
 * between print kind, grouped printing and origin document, and Imprimir checks the tables each
 * kind needs before it loads the printing library. Recusa turns a raised EStandardError into its
 * message, so each refusal is compared as text. Cena builds a program folder with a model INI and
 * dictionary tables holding one order, plus a TCvort wired to them. Each case starts from a new
 * Cena, changes one thing and expects one message; Liga links the built library in, and only then
 * can Imprimir print.
 */
#include "pdv/fiscal/cvort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pdv/core/tests/fixture.h"
#include "pdv/core/tests/tabelas_fixture.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using namespace fiscal;
namespace fs = std::filesystem;

// Runs `f` and answers the message of the EStandardError it raised ("" when none).
std::string Recusa(const std::function<void()>& f) {
  // An exception of any other type is not caught here, so gtest reports it as an error rather than
  // a mismatch.
  try {
    f();
  } catch (const EStandardError& e) {
    return e.what();
  }
  return "";
}

TEST(Cvort, SettersKeepTheRulesThatTieThePropertiesTogether) {
  core_test::Instalacao inst;
  TCvort c;
  // A refused setter keeps the earlier value, so ProximoNumero still reads its starting 1 after
  // the refused -1 below.
  EXPECT_EQ(Recusa([&] { c.SetNumeroDocumentoOrigem(-1); }), "Número do documento não pode ser menor que zero!");
  EXPECT_EQ(Recusa([&] { c.SetProximoNumero(-1); }), "Número do próximo documento não pode ser menor que zero!");
  // The name goes into the message as given, leading space included, followed by two spaces.
  EXPECT_EQ(Recusa([&] { c.SetArquivoINI(" nada.ini"); }), "Arquivo :  nada.ini  não encontrado!");
  // A folder that exists is still refused, because the setter checks for a file.
  EXPECT_EQ(Recusa([&] { c.SetArquivoINI(inst.prog()); }), "Arquivo : " + inst.prog() + "  não encontrado!");
  EXPECT_EQ(Recusa([&] { c.SetDiretorioEmpresa(inst.dir.path() + "/nao"); }), "Diretório não encontrado!");
  // A blank folder is accepted without any check, unlike a folder that does not exist.
  EXPECT_EQ(Recusa([&] { c.SetDiretorioEmpresa("  "); }), "");
  EXPECT_EQ(c.ProximoNumero(), 1);

  // Grouped printing, then another kind: refused, the kind kept.
  c.SetImprimirAgrupados(true);
  EXPECT_EQ(Recusa([&] { c.SetTipoImpressao(tiFatura); }), "Impressão Agrupada só é permitido para nota de venda!");
  EXPECT_EQ(c.TipoImpressao(), tiNotaVenda);
  EXPECT_EQ(Recusa([&] { c.SetDocumentoOrigem(tdCupomFiscal); }),
            "Não é permitida impressão agrupada a partir de cupom fiscal!");
  c.SetImprimirAgrupados(false);
  c.SetTipoImpressao(tiNotaCompra);
  EXPECT_EQ(Recusa([&] { c.SetImprimirAgrupados(true); }),
            "Impressão agrupada só é permitida para notas fiscais de vendas!");
  EXPECT_EQ(Recusa([&] { c.SetDocumentoOrigem(tdCupomFiscal); }),
            "Cupom fiscal só pode ser impresso para notas de vendas, fatura ou duplicata!");
  // Duplicata is one of the three kinds a coupon origin allows, so the origin is accepted here; a
  // balance note is then refused.
  c.SetTipoImpressao(tiDuplicata);
  c.SetDocumentoOrigem(tdCupomFiscal);
  EXPECT_EQ(Recusa([&] { c.SetTipoImpressao(tiNotaBalanco); }),
            "Impressão a partir de cupom fiscal só pode ser feita para notas de venda, fatura ou duplicata!");
  c.SetTipoImpressao(tiNotaVenda);
  EXPECT_EQ(Recusa([&] { c.SetImprimirAgrupados(true); }),
            "Impressão agrupada não é permitida a partir de cupom fiscal!");

  // Names are stored with the .db extension: ".dbf" is replaced, a bare name gains it, and a blank
  // name becomes empty.
  c.SetTbCabecalhoName("TbVenPdv.dbf");
  c.SetTbDetalhesName("TbMspPdv");
  EXPECT_EQ(c.TbCabecalhoName(), "TbVenPdv.db");
  EXPECT_EQ(c.TbDetalhesName(), "TbMspPdv.db");
  c.SetTbDetalhesName(" ");
  EXPECT_EQ(c.TbDetalhesName(), "");

  c.LocalDLL = "/opt/zerir";
  EXPECT_EQ(c.ArquivoBiblioteca(), "/opt/zerir/libzerir.so");
  // A trailing blank and slash are dropped before the library name is appended, so both spellings
  // give the same path.
  c.LocalDLL = "/opt/zerir/ ";
  EXPECT_EQ(c.ArquivoBiblioteca(), "/opt/zerir/libzerir.so");
  // An empty LocalDLL falls back to the program folder, which already ends with its separator.
  c.LocalDLL = "";
  EXPECT_EQ(c.ArquivoBiblioteca(), inst.prog() + "libzerir.so");
}

// A recorded order of one item for customer MARIA, and the sale screen's
// component set up for it.
struct Cena {
  Cena() {
    // The model file names the output subfolder "saida", and the printing test reads its result
    // from there.
    inst.escreveProg("NotaFiscal.ini", "[PROPRIEDADES]\r\nNUMERO_MODELO=1\r\n[SIMULACAO]\r\nPastaSaida=saida\r\n");
    pasta = inst.dir.path() + "/t";
    rtl::ForceDirectories(pasta);
    for (const char* e : {"TbVenPDV", "TbMspPDV", "TbLanRecPDV", "TbIte", "TbCli"})
      core_test::CriaDoDicionario(e, pasta, "", false);
    for (auto* t : {&ven, &msp, &lan, &ite, &cli}) t->DatabaseName = pasta;
    ven.TableName = "TbVenPDV";
    msp.TableName = "TbMspPDV";
    lan.TableName = "TbLanRecPDV";
    ite.TableName = "TbIte";
    cli.TableName = "TbCli";
    for (auto* t : {&ven, &msp, &lan, &ite, &cli}) t->Open();
    ven.Append();
    ven.FieldByName("PED_MSA")->SetAsInteger(8);
    ven.FieldByName("CLI_MSA")->SetAsInteger(3);
    // The total 12.5 equals the item's 5 × 2.5, so the header total and the item total both print
    // as 12.50.
    ven.FieldByName("TOT_MSA")->SetAsFloat(12.5);
    ven.Post();
    msp.Append();
    msp.FieldByName("NUM_MSP")->SetAsInteger(1);
    msp.FieldByName("PED_MSP")->SetAsInteger(8);
    msp.FieldByName("COD_MSP")->SetAsString("001");
    msp.FieldByName("QTD_MSP")->SetAsFloat(5);
    msp.FieldByName("VLR_MSP")->SetAsFloat(2.5);
    msp.Post();
    cli.Append();
    cli.FieldByName("COD_CLI")->SetAsInteger(3);
    cli.FieldByName("NOM_CLI")->SetAsString("MARIA");
    cli.Post();
    // The sale screen's instance: every table a sale invoice needs.
    c.SetArquivoINI(inst.prog() + "NotaFiscal.ini");
    c.SetDiretorioEmpresa(pasta);
    c.SetNumeroDocumentoOrigem(8);
    c.SetProximoNumero(41);
    c.SetTbCabecalhoName("TbVenPDV");
    c.SetTbDetalhesName("TbMspPDV");
    c.TbLan = &lan;
    // All seven pointers name one open table, so every "defined" and "open" check passes until a
    // case clears or closes one of them.
    c.TbIte = c.TbCla = c.TbSt = c.TbNat = c.TbCond = c.TbTra = c.TbCli2 = &ite;
    c.TbCliFor = &cli;
  }
  // Without this link the library cannot be found, and Imprimir raises the load error that the
  // last case expects.
  void Liga() const { fs::create_symlink(std::string(VOZ_BIN_DIR) + "/libzerir.so", inst.prog() + "libzerir.so"); }

  core_test::Instalacao inst;
  std::string pasta;
  bde::TTable ven, msp, lan, ite, cli;
  TCvort c;
};

TEST(CvortImprime, ChecksWhatTheKindNeedsBeforeLoadingTheLibrary) {
  struct Caso {
    const char* nome;
    std::function<void(Cena&)> muda;
    std::string motivo;
  };
  const std::vector<Caso> casos = {
      {"no origin", [](Cena& t) { t.c.SetNumeroDocumentoOrigem(0); },
       "Não foi definido o número do documento origem que deve ser impresso!"},
      {"no next number", [](Cena& t) { t.c.SetProximoNumero(0); },
       "Não foi definido o número do próximo documento que deve ser impresso!"},
      {"no model file", [](Cena& t) { t.c.SetArquivoINI(""); }, "Não foi especificado o arquivo de notas fiscais!"},
      {"no tax situations", [](Cena& t) { t.c.TbSt = nullptr; }, " Tabela de Situações Tributárias não foi definida!"},
      {"closed customers", [](Cena& t) { t.cli.Close(); }, " Tabela de Clientes não está aberta!"},
      {"closed fatura header",
       [](Cena& t) {
         // Once TbFatC is set it must be open; pointing it at the closed item table triggers that
         // message.
         t.c.TbFatC = &t.msp;
         t.msp.Close();
       },
       "Tabela de Cabeçalho de Faturas não está aberta!"},
      {"grouped without groups", [](Cena& t) { t.c.SetImprimirAgrupados(true); },
       " Tabela de Grupos não foi definida!"},
      {"purchase without carriers",
       [](Cena& t) {
         t.c.SetTipoImpressao(tiNotaCompra);
         t.c.TbTra = nullptr;
       },
       " Tabela de Transportadores não foi definida!"},
      {"purchase suppliers",
       [](Cena& t) {
         t.c.SetTipoImpressao(tiNotaDevolucaoCompra);
         t.c.TbCliFor = nullptr;
       },
       " Tabela de Fornecedores não foi definida!"},
      {"return customers",
       [](Cena& t) {
         t.c.SetTipoImpressao(tiNotaDevolucaoVenda);
         t.c.TbCliFor = nullptr;
       },
       " Tabela de Cliente não foi definida!"},
      {"fatura without entries",
       [](Cena& t) {
         t.c.SetTipoImpressao(tiFatura);
         t.c.SetProximoNumero(0);  // passes for a fatura
         t.c.TbLan = nullptr;
       },
       " Tabela de Lançamentos do Financeiro não foi definida!"},
      {"library missing", [](Cena&) {}, "Erro na carga da DLL ZERIR.DLL"},
  };
  // Each case gets its own Cena, so one case's change never carries into the next.
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cena cena;
    k.muda(cena);
    EXPECT_EQ(Recusa([&] { cena.c.Imprimir(); }), k.motivo);
  }
  // A balance invoice needs nothing and prints nothing.
  Cena cena;
  cena.c.SetTipoImpressao(tiNotaBalanco);
  EXPECT_FALSE(cena.c.Imprimir());
}

TEST(CvortImprime, PrintsThroughTheLibraryAndReportsAMissingFunction) {
  Cena cena;
  auto& c = cena.c;
  auto& inst = cena.inst;
  cena.Liga();
  // The scripted dialogs catch the library's message boxes; the first print expects none.
  vcl::testing::ScriptedDialogs dlg;
  ASSERT_TRUE(c.Imprimir());
  // The output file name joins the next number 41 and the origin order 8.
  const std::string texto = inst.leProg("saida/NF-41-8.txt");
  for (const char* parte : {"NOTA FISCAL DE VENDA", "Número: 41", "Pedido de origem: 8", "Cliente: 3 MARIA", "001",
                            "qtd 5.000", "total 12.50", "Total: 12.50"})
    EXPECT_NE(texto.find(parte), std::string::npos) << parte << "\n" << texto;
  // The library's own failure: its reason shown, false.
  inst.escreveProg("NotaFiscal.ini", "[PROPRIEDADES]\r\nNUMERO_MODELO=1\r\n[SIMULACAO]\r\nFalha=1\r\n");
  dlg.expect("Impressão da nota fiscal recusada: falha simulada.", vcl::ModalResult::OK);
  c.SetProximoNumero(42);
  // The library's own refusal is shown as a dialog, and Imprimir returns false instead of
  // throwing; no file is written for number 42.
  EXPECT_FALSE(c.Imprimir());
  EXPECT_FALSE(rtl::FileExists(inst.prog() + "saida/NF-42-8.txt"));
  // Any library without the function.
  fs::remove(inst.prog() + "libzerir.so");
  // This library loads but lacks the entry point. The message names the function the print kind
  // needs: ImprimeNF for a note, ImprimeDuplicata for a duplicata.
  fs::copy_file(std::string(VOZ_BIN_DIR) + "/libvozrtl.so", inst.prog() + "libzerir.so");
  EXPECT_EQ(Recusa([&] { c.Imprimir(); }), "Erro na carga do método ImprimeNF da DLL ZERIR.DLL");
  c.SetTipoImpressao(tiDuplicata);
  EXPECT_EQ(Recusa([&] { c.Imprimir(); }), "Erro na carga do método ImprimeDuplicata da DLL ZERIR.DLL");
}

}  // namespace
