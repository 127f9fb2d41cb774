// The account plan listings through the host's callers: branches of the
// chosen accounts, the orderings, the temporary file, the page texts, the
// text run on the character printer, and the managerial chart.
#include <gtest/gtest.h>

#include <functional>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>

#include <fstream>

#include "platform/reports/preview.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "tools/listing-host/testing/fixture.h"
#include "zuduzaver/PFPrev.h"
#include "zuduzaver/UniDeclara.h"
#include "zuduzaver/UniTabPadroes.h"
#include "zuduzaver/exports.h"
#include "zuduzaver/forms/UniCfPlaG.h"

namespace {

using zz::testing::EmOrdem;
using L = zz::testing::Instalacao::Linha;

// Reads the whole file as raw bytes.
std::string Le(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Splits on CRLF; a trailing CRLF adds no empty line: "a\r\nb" and "a\r\nb\r\n" both give {"a",
// "b"}, an empty string gives nothing, and a lone '\n' stays inside its line.
std::vector<std::string> Linhas(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    size_t j = s.find("\r\n", i);
    if (j == std::string::npos) j = s.size();
    out.push_back(s.substr(i, j - i));
    i = j + 2;
  }
  return out;
}

std::vector<std::string> g_escolhas;
// Installed as ProcRoredez: checks that the chooser shows the codigo field first and keys on
// cde_pla, then appends every code in g_escolhas to the chosen list.
void Escolhe(const std::string&, bde::TDataSet*, const std::vector<std::string>& campos,
             const std::vector<std::string>&, bool, rtl::TStringList& list, bde::TField* key) {
  EXPECT_EQ(campos.front(), "codigo");
  EXPECT_EQ(key->FieldName(), "cde_pla");
  for (const std::string& k : g_escolhas) list.Add(k);
}

class PlaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inst.Popula();
    // The same six accounts go to both charts of company 001: 1 over 1.01 and 1.02, and 1.01 over
    // three level-3 accounts whose reduced codes (7, 3, 0) run against their structural order.
    inst.Cria("001", {"TbPla", "TbPlaG"});
    for (const char* t : {"TbPla", "TbPlaG"})
      inst.InsereVarias(
          t,
          std::vector<L>{
              {{"cde_pla", "1"}, {"cdr_pla", "1"}, {"nom_pla", "ATIVO"}, {"cvm_pla", "M1"}},
              {{"cde_pla", "1.01"}, {"cdr_pla", "2"}, {"nom_pla", "CIRCULANTE"}, {"cvm_pla", "M2"}},
              {{"cde_pla", "1.01.001"}, {"cdr_pla", "7"}, {"nom_pla", "CAIXA"}, {"cvm_pla", "M3"}},
              {{"cde_pla", "1.01.002"}, {"cdr_pla", "3"}, {"nom_pla", "BANCOS"}, {"cvm_pla", "M4"}},
              {{"cde_pla", "1.01.003"}, {"cdr_pla", "0"}, {"nom_pla", "AÇÕES & OUTROS"}, {"cvm_pla", "M5"}},
              {{"cde_pla", "1.02"}, {"cdr_pla", "5"}, {"nom_pla", "PERMANENTE"}, {"cvm_pla", "M6"}},
          },
          "001");
    inst.AbreHost();
    host::counters() = {};
    g_escolhas.clear();
    // A queue sender that accepts every send, so text runs finish without a real queue.
    zz::SetEnviadorFila([](const std::string&, const std::string&) { return true; });
  }
  void TearDown() override {
    // Text-mode runs leave preview windows behind; they are deleted before the forms are freed.
    for (zz::TPFPreview* p : zz::Previews()) delete p;
    zz::LiberaForms();
    zz::LiberaTabPadroes();
    zz::Pool() = zz::TPool{};
    zz::SetEnviadorFila({});
    zz::SetPrinterChooser({});
  }
  zz::TForCfPla* Abre() {
    host::ChamaListagemPla(fListagem_Pla, inst.host);
    // The chooser is set after the host has opened the form.
    zz::Pool().ProcRoredez = Escolhe;
    return zz::ForCfPla;
  }
  static std::vector<std::string> Descricoes(const reports::Document& d) {
    std::vector<std::string> out;
    for (const std::string& t : d.allTexts())
      if (t.find_first_of("ABCP") != std::string::npos && t != "Estrutural") out.push_back(t);
    return out;
  }
  zz::testing::Instalacao inst;
  // Any dialog not scripted fails the test instead of waiting.
  vcl::testing::ScriptedDialogs dlg_;
};

TEST_F(PlaTest, AChosenAccountBringsItsBranchInGraphicModeAndItselfInText) {
  zz::TForCfPla* f = Abre();
  ASSERT_TRUE(f);
  g_escolhas = {"1.01.001"};
  f->Cb_Contas->setChecked(true);
  f->BtClick(1);
  ASSERT_EQ(host::counters().trataErro, 0) << host::counters().lastErrorWhat;
  auto t = f->LastDocument().allTexts();
  // The chosen account comes with its parents; descriptions are indented five spaces per level
  // below the first.
  EXPECT_TRUE(EmOrdem(t, {"1", "ATIVO", "1.01", "     CIRCULANTE", "1.01.001", "7", "          CAIXA"}));
  EXPECT_EQ(std::count(t.begin(), t.end(), "1.02"), 0);
  EXPECT_EQ(std::count(t.begin(), t.end(), "1.01.002"), 0);
  // Three accounts listed: 1, 1.01 and 1.01.001.
  EXPECT_TRUE(EmOrdem(t, {"Conta(s) Listada(s)", "3"}));
  f->FormKeyDown(Qt::Key_Escape);
  // Delivers the deferred deletion of the preview closed by Esc before the next run.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // A second choice adds to the first.
  f->Cb_Contas->setChecked(false);
  g_escolhas = {"1.02"};
  f->Cb_Contas->setChecked(true);
  f->BtClick(1);
  t = f->LastDocument().allTexts();
  EXPECT_TRUE(EmOrdem(t, {"1.01.001", "1.02", "Conta(s) Listada(s)", "4"}));

  // The text run prints exactly the chosen accounts.
  f->Rg_Modo->SetItemIndex(1);
  f->BtClick(2);
  const auto l = Linhas(Le(host::TextPrinterFile()));
  ASSERT_GE(l.size(), 7u);
  // l[5] is the first account after five header lines: structural code in the first ten columns,
  // description from column 43, and only chosen accounts are printed, never their parents.
  EXPECT_EQ(l[5].substr(0, 10), "1.01.001  ");
  EXPECT_EQ(l[5].substr(43, 7), "  CAIXA");
  EXPECT_EQ(l[6].substr(0, 4), "1.02");
  EXPECT_EQ(l.size(), 7u);  // five header lines, two accounts
}

TEST_F(PlaTest, TheTemporaryFileAndItsDelimiters) {
  std::vector<zz::TConta> contas = {{7, "7", "1.01.001",
                                     "CAIXA\xC2\xBF"
                                     "X",
                                     "M\r\n3"},
                                    {0, "", "1", "ÁGUA", ""}};
  // Each account is written as its reduced code, structural code, description and matriz, joined
  // by the same byte and ended by CRLF; CR and LF inside a field become spaces, a two-byte
  // sequence in the description becomes one space, and accented letters become one byte each.
  EXPECT_EQ(zz::TPlanoBase::TextoPlano(contas),
            "7\xBF"
            "1.01.001\xBF"
            "CAIXA X\xBF"
            "M  3\r\n\xBF"
            "1\xBF"
            "\xC1GUA\xBF\r\n");
  zz::TForCfPla* f = Abre();
  ASSERT_TRUE(f);
  f->BtClick(1);
  // The run writes the plan to this file in the data folder and keeps its path on the form.
  const std::string arquivo = inst.host.diretorioDados + "/PLANO001.TXT";
  EXPECT_EQ(f->ArquivoPlano, arquivo);
  const auto l = Linhas(Le(arquivo));
  EXPECT_EQ(l[0],
            "1\xBF"
            "1\xBF"
            "ATIVO\xBF"
            "M1");
  // The fifth account: its reduced code 0 is written as an empty field.
  EXPECT_EQ(l[4],
            "\xBF"
            "1.01.003\xBF"
            "A\xC7\xD5"
            "ES & OUTROS\xBF"
            "M5");
  // A file that cannot be deleted stops the run with its message.
  f->FormKeyDown(Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QFile::remove(QString::fromStdString(arquivo));
  // A folder at the file's path cannot be deleted as a file, so the run must stop with the
  // message.
  QDir().mkpath(QString::fromStdString(arquivo + "/ocupado"));
  {
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect("Não foi possível apagar o último arquivo temporário de listagem de plano de contas!",
               vcl::ModalResult::OK);
    f->BtClick(1);
  }
  QDir(QString::fromStdString(arquivo)).removeRecursively();
  f->BtClick(1);
  // Closing the form deletes its temporary file.
  f->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(arquivo)));
}

// Stations share the data folder: a run writes and deletes only the file of
// its own station number, whatever the number's size.
TEST_F(PlaTest, EachStationHasItsOwnTemporaryFile) {
  struct Caso {
    int estacao;
    const char* proprio;
    const char* alheio;  // another station's file, in use
  };
  // Each station's own file sits beside another whose name differs only by the leading digits; the
  // number is padded to three digits and never cut, so 7 writes PLANO007 and 1007 writes
  // PLANO1007.
  for (const Caso& c : {Caso{1007, "PLANO1007.TXT", "PLANO007.TXT"}, Caso{7, "PLANO007.TXT", "PLANO1007.TXT"},
                        Caso{2500, "PLANO2500.TXT", "PLANO500.TXT"}}) {
    SCOPED_TRACE(c.estacao);
    const std::string proprio = inst.host.diretorioDados + "/" + c.proprio;
    const std::string alheio = inst.host.diretorioDados + "/" + c.alheio;
    std::ofstream(alheio, std::ios::binary) << "outra estacao";
    inst.host.numeroArquivoPlano = c.estacao;
    zz::TForCfPla* f = Abre();
    ASSERT_TRUE(f);
    f->BtClick(1);
    EXPECT_EQ(host::counters().trataErro, 0) << host::counters().lastErrorWhat;
    EXPECT_EQ(f->ArquivoPlano, proprio);
    const auto l = Linhas(Le(proprio));
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.front(),
              "1\xBF"
              "1\xBF"
              "ATIVO\xBF"
              "M1");
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(proprio)));
    // The other station's file keeps its content after this station's run and close.
    EXPECT_EQ(Le(alheio), "outra estacao");
    QFile::remove(QString::fromStdString(alheio));
  }
}

// Pages the listing does not have print nothing: the operator is told.
TEST_F(PlaTest, PrintingPagesTheListingDoesNotHaveIsAFailure) {
  zz::TForCfPla* f = Abre();
  ASSERT_TRUE(f);
  const std::string pdf = inst.host.diretorioDados + "/plano.pdf";
  zz::SetPrinterChooser([pdf](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(pdf));
    // Pages 5 to 6 of a listing that has one page: the run must fail with this message, count one
    // error and leave no PDF.
    p.setFromTo(5, 6);
    return true;
  });
  {
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect(
        "Erro no processamento da listagem do plano de contas.\r\n"
        "Não foi possível iniciar a impressão do relatório: nenhuma página de 5 a 6 (o relatório tem 1)",
        vcl::ModalResult::OK);
    f->BtClick(2);
  }
  EXPECT_EQ(host::counters().trataErro, 1);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf)));
}

// Both charts order the analytic accounts within their own parent: the tree
// stays a tree, "1.10" is a sibling of "1.1" (not its child), and ten or more
// unpadded siblings keep their branches under them.
TEST_F(PlaTest, OrderingsWithinTheParentKeepTheTree) {
  ASSERT_TRUE(Abre());  // the host's routines: levels 1 and 2 are synthetic in the fiscal chart
  using C = zz::TConta;
  // Chart "1", "1.1" .. "1.12" (level 2), each with two level-3 accounts; descriptions and
  // reduced codes run against the structural order.
  auto carta = [] {
    // 37 accounts: the root and twelve level-2 accounts, each with two level-3 ones; for k = 1 the
    // level-2 description is "GL", and "1.1.2" (reduced 98, "FL1") comes before "1.1.1" (reduced
    // 97, "FL2").
    std::vector<C> v{{1000, "", "1", "RAIZ", ""}};
    for (int k = 1; k <= 12; ++k) {
      const std::string e = "1." + std::to_string(k);
      const char letra = char('A' + 12 - k);
      v.push_back({500 - k, "", e, std::string("G") + letra, ""});
      v.push_back({100 - 2 * k, "", e + ".2", std::string("F") + letra + "1", ""});
      v.push_back({100 - 2 * k - 1, "", e + ".1", std::string("F") + letra + "2", ""});
    }
    return v;
  };
  // Every account right after its parent's branch began, never inside another branch.
  auto arvore = [](const std::vector<C>& v) {
    // Keeps a stack of open branches, popping until the top is a prefix of the account plus ".";
    // the account's parent must then be the top, otherwise the first misplaced account is
    // returned. "1.10" after "1.1" pops "1.1" and finds its parent "1".
    std::vector<std::string> pilha;
    for (const C& c : v) {
      while (!pilha.empty() && c.Estrutural.rfind(pilha.back() + ".", 0) != 0) pilha.pop_back();
      const size_t corte = c.Estrutural.rfind('.');
      const std::string pai = corte == std::string::npos ? "" : c.Estrutural.substr(0, corte);
      if ((pilha.empty() ? "" : pilha.back()) != pai) return c.Estrutural + " outside " + pai;
      pilha.push_back(c.Estrutural);
    }
    return std::string();
  };
  auto ordem = [](const std::vector<C>& v) {
    std::string s;
    for (const C& c : v) s += c.Estrutural + " ";
    return s;
  };
  struct Caso {
    const char* nome;
    std::function<void(std::vector<C>&)> ordena;
    const char* primeiros;  // the first accounts after the ordering
  } casos[] = {
      // Fiscal chart: levels 1 and 2 synthetic stay put; level 3 ordered under each parent.
      {"fiscal by description", [](std::vector<C>& v) { zz::OrdenaAnaliticas(v, 1); }, "1 1.1 1.1.2 1.1.1 1.2 1.2.2 "},
      {"fiscal by reduced code", [](std::vector<C>& v) { zz::OrdenaAnaliticas(v, 2); }, "1 1.1 1.1.1 1.1.2 1.2 1.2.1 "},
      // Managerial chart: every last part above 0, so all accounts move, each with its branch.
      {"managerial by description", [](std::vector<C>& v) { zz::OrdenaAnaliticasG(v, 1); },
       "1 1.12 1.12.2 1.12.1 1.11 1.11.2 "},
      {"managerial by reduced code", [](std::vector<C>& v) { zz::OrdenaAnaliticasG(v, 2); },
       "1 1.12 1.12.1 1.12.2 1.11 1.11.1 "},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    std::vector<C> v = carta();
    c.ordena(v);
    ASSERT_EQ(v.size(), 37u);
    EXPECT_EQ(arvore(v), "") << ordem(v);
    EXPECT_EQ(ordem(v).rfind(c.primeiros, 0), 0u) << ordem(v);
  }
  // Ties keep the order they came in; the whole account moves with its fields.
  std::vector<C> v = {{1, "", "1", "ATIVO", ""},
                      {2, "", "1.01", "CIRCULANTE", ""},
                      {7, "", "1.01.001", "CAIXA", "M3"},
                      {3, "", "1.01.002", "BANCOS", "M4"},
                      {4, "", "1.01.003", "BANCOS", "M5"}};
  // The two BANCOS keep their order (M4, M5) and both move before CAIXA (M3), each with its own
  // matriz.
  zz::OrdenaAnaliticas(v, 1);
  EXPECT_EQ(v[2].Matriz + v[3].Matriz + v[4].Matriz, "M4M5M3");
}

// Unpadded codes stand in the chart's table in text order ("2.10" before
// "2.2"): the synthetic accounts keep that order in each of the three
// orders; only the analytic ones move within their parent.
TEST_F(PlaTest, EveryOrderKeepsTheSyntheticAccountsInTheChartsOrder) {
  // Two groups of code "2" whose unpadded codes make 2.10 stand between 2.1 and 2.2.
  inst.InsereVarias("TbPla",
                    std::vector<L>{{{"cde_pla", "2"}, {"cdr_pla", "40"}, {"nom_pla", "GRUPO RAIZ"}},
                                   {{"cde_pla", "2.1"}, {"cdr_pla", "43"}, {"nom_pla", "GRUPO UM"}},
                                   {{"cde_pla", "2.1.1"}, {"cdr_pla", "49"}, {"nom_pla", "GRUPO UM Z"}},
                                   {{"cde_pla", "2.1.2"}, {"cdr_pla", "48"}, {"nom_pla", "GRUPO UM Y"}},
                                   {{"cde_pla", "2.10"}, {"cdr_pla", "41"}, {"nom_pla", "GRUPO DEZ"}},
                                   {{"cde_pla", "2.10.1"}, {"cdr_pla", "47"}, {"nom_pla", "GRUPO DEZ X"}},
                                   {{"cde_pla", "2.2"}, {"cdr_pla", "42"}, {"nom_pla", "GRUPO DOIS"}},
                                   {{"cde_pla", "2.2.1"}, {"cdr_pla", "46"}, {"nom_pla", "GRUPO DOIS W"}}},
                    "001");
  zz::TForCfPla* f = Abre();
  ASSERT_TRUE(f);
  auto sinteticas = [&] {
    std::vector<std::string> out;
    for (const std::string& t : f->LastDocument().allTexts())
      if (t.find("GRUPO") != std::string::npos) out.push_back(rtl::Trim(t));
    return out;
  };
  std::vector<std::vector<std::string>> ordens;
  for (int ordem = 0; ordem < 3; ++ordem) {
    f->Rg_Ordem->SetItemIndex(ordem);
    f->BtClick(1);
    ASSERT_EQ(host::counters().trataErro, 0) << host::counters().lastErrorWhat;
    std::vector<std::string> s;
    for (const std::string& t : sinteticas())
      if (t == "GRUPO RAIZ" || t == "GRUPO UM" || t == "GRUPO DEZ" || t == "GRUPO DOIS") s.push_back(t);
    ordens.push_back(s);
    f->FormKeyDown(Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // "Código Estrutural" shows the table's own order.
  ASSERT_EQ(ordens[0].size(), 4u);
  EXPECT_EQ(ordens[1], ordens[0]);
  EXPECT_EQ(ordens[2], ordens[0]);
}

TEST_F(PlaTest, PageTextsFolhaAndPagina) {
  // Enough accounts for two pages.
  std::vector<L> mais;
  // 80 more accounts, 2.01.110 to 2.01.189, so the listing needs at least two pages.
  for (int k = 10; k < 90; ++k)
    mais.push_back(
        {{"cde_pla", "2.01." + std::to_string(100 + k)}, {"cdr_pla", std::to_string(k)}, {"nom_pla", "CONTA"}});
  inst.InsereVarias("TbPla", mais, "001");
  zz::TForCfPla* f = Abre();
  ASSERT_TRUE(f);
  // The first page number; the second page must then carry 6, and the texts are compared verbatim,
  // spaces included.
  f->Ed_Pag->setText("5");
  for (int tipo : {0, 1}) {
    f->Rg_Tipo->SetItemIndex(tipo);
    f->BtClick(1);
    const reports::Document& d = f->LastDocument();
    ASSERT_GE(d.pages.size(), 2u);
    auto p0 = d.texts(0), p1 = d.texts(1);
    if (tipo == 0) {
      EXPECT_TRUE(EmOrdem(p0, {"Folha:  5"}));
      EXPECT_TRUE(EmOrdem(p1, {"Folha:  6"}));
    } else {
      EXPECT_TRUE(EmOrdem(p0, {"Página: 5"}));
      EXPECT_TRUE(EmOrdem(p1, {"Página:  6"}));
    }
    f->FormKeyDown(Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // An empty starting page makes the first page 1.
  f->Ed_Pag->clear();
  f->Rg_Tipo->SetItemIndex(0);
  f->BtClick(1);
  EXPECT_TRUE(EmOrdem(f->LastDocument().texts(0), {"Folha:  1"}));
  f->FormKeyDown(Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // The text run: the 160-column header, 54 accounts a page, a form feed.
  f->Rg_Modo->SetItemIndex(1);
  f->Ed_Pag->setText("");
  zz::Pool().NomeEmpresaTexto = "MERCADO BOA VISTA LTDA";
  f->BtClick(2);
  const auto l = Linhas(Le(host::TextPrinterFile()));
  ASSERT_GT(l.size(), 70u);
  EXPECT_EQ(l[0].substr(0, 6),
            "\x1B"
            "M\x0F"
            "CON");  // 20 characters an inch first
  // The first three bytes of the first line precede the header; from there the header line is 160
  // columns wide.
  const std::string linha1 = l[0].substr(3);
  EXPECT_EQ(linha1.size(), 160u);
  EXPECT_EQ(linha1.substr(0, 38), "CONTABILIDADE                        |");
  EXPECT_EQ(linha1.substr(138), "    Data..: " + f->Ed_Data->text().toStdString());
  // The page number takes the last ten columns, zero-padded to three digits, starting at 000 when
  // no page is given.
  EXPECT_EQ(l[1].substr(150), "       000");
  EXPECT_EQ(l[1].substr(138, 12), "     FOLHA: ");
  EXPECT_EQ(l[2], std::string(160, '-'));
  EXPECT_EQ(l[3].substr(0, 52), "ESTRUTURAL" + std::string(23, ' ') + "REDUZIDO  DESCRICAO");
  EXPECT_EQ(l[5 + 54].substr(0, 1), "\x0C");  // after 54 accounts
  EXPECT_EQ(l[5 + 54].substr(1), linha1);
  EXPECT_EQ(l[5 + 55].substr(150), "       001");
  // Accents go: "AÇÕES & OUTROS" -> "ACOES E OUTROS", its empty reduced code blank.
  bool achou = false;
  for (const std::string& s : l)
    if (s.find("ACOES E OUTROS") != std::string::npos) achou = s.substr(33, 8) == std::string(8, ' ');
  EXPECT_TRUE(achou);
}

TEST_F(PlaTest, RemovesAccentsAsTheTextListingWrites) {
  // Mapped letters lose their accents and become upper case, º and ª become o and a, & becomes E,
  // each of §´`^~' becomes a space, ø, ° and • become o, and è is left as it is.
  EXPECT_EQ(zz::RemoveAcentos("áÁãÃâÂäÄàÀéÉêÊëËíÍîÎïÏóÓõÕôÔöÖúÚûÛüÜçÇºª&§´`^~'øè°•"),
            "AAAAAAAAAAEEEEEEIIIIIIOOOOOOOOUUUUUUCCoaE      oèoo");
}

TEST_F(PlaTest, TextPreviewAndTheMatrizColumn) {
  zz::TForCfPla* f = Abre();
  ASSERT_TRUE(f);
  // The matriz option is shown while the host shows the link to the head office.
  EXPECT_TRUE(f->Gb_Imprimir->isVisibleTo(f));
  f->Cb_Matriz->setChecked(true);
  f->BtClick(1);
  EXPECT_TRUE(EmOrdem(f->LastDocument().allTexts(), {"Vínculo na Matriz", "M1"}));
  f->FormKeyDown(Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  f->Rg_Modo->SetItemIndex(1);
  // In text mode previewing opens a text preview window, one here, whose text holds the fiscal
  // title.
  f->BtClick(1);
  ASSERT_EQ(zz::Previews().size(), 1u);
  EXPECT_NE(zz::Previews()[0]->RichEdit1->toPlainText().indexOf("LISTAGEM DO PLANO DE CONTAS FISCAL"), -1);
  zz::LiberaForms();

  // Without the link to the head office the column never prints.
  inst.host.mostraVinculoMatriz = false;
  // The host's flag is read when the form opens, so the form is opened again after the change.
  f = Abre();
  EXPECT_FALSE(f->Gb_Imprimir->isVisibleTo(f));
  f->Cb_Matriz->setChecked(true);
  f->BtClick(1);
  EXPECT_FALSE(EmOrdem(f->LastDocument().allTexts(), {"Vínculo na Matriz"}));
}

TEST_F(PlaTest, ManagerialChartPagesNofMAndItsFileGoesWithTheForm) {
  host::ChamaListagemPlaG(fListagem_PlaG, inst.host);
  zz::TForCfPlaG* g = zz::ForCfPlaG;
  ASSERT_TRUE(g);
  EXPECT_EQ(g->windowTitle().toStdString(), "Listagem do Plano de Contas Gerencial");
  // Ordered by reduced code: BANCOS (3) before CAIXA (7), both indented as level-3 accounts.
  g->Rg_Ordem->SetItemIndex(2);
  g->BtClick(1);
  const auto t = g->LastDocument().allTexts();
  EXPECT_TRUE(
      EmOrdem(t, {"Página 1 de 1", "Listagem do Plano de Contas Gerencial", "          BANCOS", "          CAIXA"}));
  const std::string arquivo = g->ArquivoPlano;
  EXPECT_TRUE(QFile::exists(QString::fromStdString(arquivo)));
  // Freeing the managerial form deletes its temporary file.
  zz::LiberaForms();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(arquivo)));
}

}  // namespace
