// The text-mode print component byte for byte: control tables, code words,
// the automatic header and page breaks, its files, the ways to the printer,
// the port status, the ".art" cipher and the preview window.
#include <gtest/gtest.h>

#include <nettle/blowfish.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include <csignal>
#include <fstream>
#include <sstream>

#include "platform/rtl/datetime.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "zuduzaver/PFPrev.h"
#include "zuduzaver/PrintFast.h"
#include "zuduzaver/art_cipher.h"

namespace {

using zz::TPrintFast;

// Reads the file in binary mode, so CR LF pairs, form feeds, escape bytes and NULs come back
// exactly as written; a file that cannot be opened reads as an empty string.
std::string Le(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Splits only on CR LF, so a lone LF or a form feed stays inside its line. A trailing CR LF adds
// no empty last line: "a\r\nb" gives {"a","b"}, and "a\r\n" gives {"a"}. A form feed that follows
// a line end therefore starts the next piece.
std::vector<std::string> Linhas(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = s.find("\r\n", i);
    if (j == std::string::npos) j = s.size();
    out.push_back(s.substr(i, j - i));
    // Steps past the two separator bytes. When no separator is left, j is the size, so i passes
    // the end and the loop stops.
    i = j + 2;
  }
  return out;
}

// Each test gets its own temporary folder and a fixed clock. The printing hooks and any preview
// windows are global, so TearDown puts them back; otherwise one test's stubs and windows would
// show up in the next.
class PrintFastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the clock fixed, the header's date and time and the save mode's generated file names
    // are the same on every run, so the expected strings can be written out in full.
    rtl::SetClock([] { return rtl::EncodeDate(2026, 12, 14) + rtl::EncodeTime(4, 5, 6, 0); });
    saida = dir.path().toStdString() + "/saida.prn";
  }
  void TearDown() override {
    rtl::ResetClock();
    // An empty function object hands each hook back to its built-in behaviour.
    zz::SetLeitorStatusPorta({});
    zz::SetEnviadorFila({});
    zz::SetEscolhaArquivo({});
    zz::SetFilaPadrao({});
    // Preview windows outlive the TPrintFast that opened them, so each one left open is deleted
    // here.
    for (zz::TPFPreview* p : zz::Previews()) delete p;
  }
  // Direct mode to a file: the printer stream is the file.
  void ParaArquivo(TPrintFast& pf) {
    // Port and address are both set to the same path, so the printed bytes land in a file the test
    // can read back.
    pf.PrinterPort = saida;
    pf.PrinterAdr = saida;
  }
  // The folder and everything in it is removed when the fixture is destroyed, so each output file
  // lasts for one test only.
  QTemporaryDir dir;
  std::string saida;
};

// Turns the hex text of the table into raw bytes; an empty entry is compared against an empty
// control.
std::string H(const char* hex) { return QByteArray::fromHex(hex).toStdString(); }

// For every model, ControlesDe must build the twelve slots listed. The Epson model appears twice,
// and the two rows differ only in their last two slots, which swap with the line-spacing argument.
TEST_F(PrintFastTest, ControlTablesOfTheModels) {
  struct Caso {
    zz::TPrinterName m;
    const char* pulo;
    // pcompr175 tcompr175 pcompr20 tcompr20 pelite12 telite12 pnegrito tnegrito pexpand texpand p8 t8, in hex
    std::array<const char*, 12> hex;
  } casos[] = {
      {zz::pfPadraoIBM,
       "1/6",
       {"0f", "12", "1e35", "1e30", "1e32", "1e30", "1b45", "1b46", "1b5701", "1b5700", "1b30", "1b32"}},
      {zz::pfEpson9pinos,
       "1/6",
       {"0f", "12", "1b4d0f", "1b5012", "1b4d12", "1b5012", "1b45", "1b46", "1b5701", "1b5700", "1b30", "1b32"}},
      {zz::pfEpson9pinos,
       "1/8",
       {"0f", "12", "1b4d0f", "1b5012", "1b4d12", "1b5012", "1b45", "1b46", "1b5701", "1b5700", "1b32", "1b30"}},
      {zz::pfDeskjet500,
       "1/8",
       {"1b287331362e363748", "1b2873313048", "1b287331362e363748", "1b2873313048", "1b2873313248", "1b2873313048",
        "1b28733342", "1b28732d3342", "1b28733342", "1b28732d3342", "1b28733150", "1b28733050"}},
      {zz::pfXeroxDC220230,
       "1/6",
       {"1b266b3253", "1b266b3053", "1b266b3253", "1b266b3053", "1b266b3453", "1b266b3053", "1b45", "1b46", "1b5701",
        "1b5700", "1b30", "1b32"}},
      {zz::pfLaserJet5L,
       "1/6",
       {"1b266b3253", "00", "1b266b3253", "00", "1b266b3253", "00", "1b45", "1b46", "1b5701", "1b5700", "1b30",
        "1b32"}},
      {zz::pfDeskJet590,
       "1/6",
       {"1b28731448", "1b28730a48", "1b28731448", "1b28730a48", "1b28731448", "1b28730a48", "1b45", "1b46", "1b5701",
        "1b5700", "1b30", "1b32"}},
      {zz::pfAmelia250,
       "1/6",
       {"1b5b051477", "1b5b010a77", "1b5b051477", "1b5b010a77", "1b5b051477", "1b5b010a77", "1b45", "1b46", "1b5701",
        "1b5700", "1b30", "1b32"}},
      {zz::pfRima,
       "1/6",
       {"0f", "12", "1e35", "1e30", "1e32", "1e30", "1b67", "1b68", "1b5701", "1b5700", "1b30", "1b32"}},
      {zz::pfLazerJet1200,
       "1/6",
       {"1b2873313748", "1b2873313048", "1b2873323048", "1b2873313048", "1b2873313248", "1b2873313048", "1b28733342",
        "1b28733042", "", "", "1b30", "1b32"}},
      {zz::pfLexmark1106,
       "1/6",
       {"1b2873313748", "1b2873313048", "1b2873323048", "1b2873313048", "1b2873313248", "1b2873313048", "1b45", "1b46",
        "", "", "1b30", "1b32"}},
      {zz::pfOlivia,
       "1/6",
       {"1e351b4d", "1b40", "1e35", "1b40", "1e351b4d", "1b40", "1b45", "1b46", "1b5701", "1b5700", "1b30", "1b32"}},
      {zz::pfXerox3006,
       "1/6",
       {"", "1b2873313048", "1b2873323048", "1b2873313048", "1b2873313048", "1b2873313048", "1b45", "1b46", "1b5701",
        "1b5700", "1b30", "1b32"}},
      {zz::pfNenhuma, "1/6", {"", "", "", "", "", "", "", "", "", "", "1b30", "1b32"}},
  };
  for (const Caso& c : casos) {
    // The trace names both the model number and the spacing, because one model has two rows.
    SCOPED_TRACE(std::to_string(c.m) + " " + c.pulo);
    const zz::TControles t = zz::ControlesDe(c.m, c.pulo);
    // The pointer array keeps the slots in the same order as the hex list, so the index printed
    // with a failure names the slot.
    const std::string* got[] = {&t.pcompr175, &t.tcompr175, &t.pcompr20, &t.tcompr20, &t.pelite12, &t.telite12,
                                &t.pnegrito,  &t.tnegrito,  &t.pexpand,  &t.texpand,  &t.p8linpol, &t.t8linpol};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(*got[k], H(c.hex[size_t(k)])) << k;
    // The eject and page-length controls are the same for every model in the table, so they are
    // checked outside it.
    EXPECT_EQ(t.Ejetar, "\x0C");
    EXPECT_EQ(t.plinpage,
              "\x1B"
              "C");
  }
}

// A single document feeds two outputs. The printer stream gets raw bytes with the accents removed.
// The coded copy gets the same text, but each control that matches a slot becomes an "@name" line.
TEST_F(PrintFastTest, StreamPlainAndCodedCopiesOfADocument) {
  TPrintFast pf;
  ParaArquivo(pf);
  pf.PrinterName = zz::pfPadraoIBM;
  ASSERT_TRUE(pf.AbreImpressao());
  const std::string codigos = zz::ArquivoCodigos();
  // rfind starting at position 0 can only match at the first character, so this checks that the
  // coded copy's path begins with the private folder.
  EXPECT_EQ(codigos.rfind(zz::PastaPrivada(), 0), 0u);
  pf.EnviaControle(zz::Controles().pnegrito);
  // Column 2 from column 0 gives two blanks, and "Ação" reaches both outputs as "Acao".
  pf.Imprime("", "Ação", 2, false);
  // A control passed as Imprime's first argument goes into both outputs as raw bytes: the coded
  // copy keeps the escape before the "X" and does not turn it into a code word.
  pf.Imprime(
      "\x1B"
      "E",
      "X", 3, true);                           // left of the column reached: no blanks
  pf.EnviaControle(zz::Controles().telite12);  // RS "0" is tcompr20's too, which comes first
  pf.EnviaControle(
      "\x1B"
      "Z");  // no slot: no code word
  // The eject reaches the printer as a form feed and the coded copy as "@Ejetar".
  pf.EjetaPagina();
  pf.FechaImpressao();
  pf.FechaImpressao();  // the second does nothing
  EXPECT_EQ(Le(saida),
            "\x1B"
            "E  Acao\x1B"
            "EX\r\n\x1E"
            "0\x1B"
            "Z\x0C");
  // In the coded copy, a text line ends with CR LF just as on the printer, and every code word
  // sits on its own line.
  EXPECT_EQ(Le(codigos),
            "@pnegrito\r\n  Acao\x1B"
            "EX\r\n@tcompr20\r\n@Ejetar\r\n@Fim\r\n@Fim\r\n");

  // pfNenhuma: an empty string is the first slot's.
  TPrintFast nada;
  ParaArquivo(nada);
  ASSERT_TRUE(nada.AbreImpressao());
  nada.EnviaControle("");
  nada.FechaImpressao();
  EXPECT_EQ(Linhas(Le(zz::ArquivoCodigos())).front(), "@pcompr175");
  // A closed document writes nothing and says so.
  vcl::testing::ScriptedDialogs dlg;
  dlg.expect("Porta de impressão está fechada!", vcl::ModalResult::OK);
  nada.Imprime("", "x", 0, true);
}

// The two strings line up character by character. Each accented letter becomes its base letter, º
// and ª become o and a, & becomes e, and the six marks § ´ ` ^ ~ ' become blanks; è and È pass
// through unchanged. The source is UTF-8, so its byte count differs from the result's.
TEST_F(PrintFastTest, ConvertsTheLettersPrintersLack) {
  TPrintFast pf;
  const std::string de = "áÁãÃâÂäÄàÀéÉêÊëËíÍîÎïÏóÓõÕôÔöÖúÚûÛüÜçÇºª&§´`^~'èÈ";
  const std::string para = "aAaAaAaAaAeEeEeEiIiIiIoOoOoOoOuUuUuUcCoae      èÈ";
  std::string r;
  pf.ConverteCaracteres(de, r);
  EXPECT_EQ(r, para);
  EXPECT_EQ(pf.CaracterEspecial, "N");
  // With "S" the ampersand is kept. With "N", the default, and with "X" it becomes e.
  pf.CaracterEspecial = "S";
  pf.ConverteCaracteres("P&D", r);
  EXPECT_EQ(r, "P&D");
  pf.CaracterEspecial = "X";
  pf.ConverteCaracteres("P&D", r);
  EXPECT_EQ(r, "PeD");
}

// The header takes four lines and then the body starts. FirstPage sets the first page number,
// which is printed with four digits, zero-padded.
TEST_F(PrintFastTest, AutomaticHeaderAndFiftyFourBodyLinesAPage) {
  TPrintFast pf;
  ParaArquivo(pf);
  pf.PageHeader = true;
  pf.HeaderData.Title1 = "PLANO DE CONTAS";
  pf.HeaderData.Left2 = "Empresa";
  pf.HeaderData.Right2 = "Folha";
  pf.HeaderData.FirstPage = 7;
  ASSERT_TRUE(pf.AbreImpressao());
  pf.Imprime("", "linha 1", 0, true);
  // LinhaAtual, PaginaAtual and ColunaAtual are static, so the position is shared state read
  // through the class rather than through pf.
  EXPECT_EQ(TPrintFast::LinhaAtual(), 8);  // the header leaves 7, the line makes 8
  for (int k = 2; k <= 54; ++k) pf.Imprime("", "linha " + std::to_string(k), 0, true);
  EXPECT_EQ(TPrintFast::PaginaAtual(), 8);  // the 54th line end ejected and began page 8
  pf.FechaImpressao();
  const auto l = Linhas(Le(saida));
  // Title at 80 div 2 - 15 div 2 = 33, "Pagina:" at 68, the number at 76.
  const std::string l1 =
      "14/12/26   04:05:06" + std::string(14, ' ') + "PLANO DE CONTAS" + std::string(20, ' ') + "Pagina: 0007";
  ASSERT_EQ(l1.size(), 80u);
  EXPECT_EQ(l[0], l1);
  EXPECT_EQ(l[1], "Empresa                                                                    Folha");
  // The third header line holds a single blank, not nothing.
  EXPECT_EQ(l[2], " ");
  EXPECT_EQ(l[3], std::string(80, '-'));
  EXPECT_EQ(l[4], "linha 1");
  EXPECT_EQ(l[57], "linha 54");
  EXPECT_EQ(l[58], "\x0C" + l1.substr(0, 76) + "0008");
}

// A text that runs past the next text's column pushes that one along; the
// columns after it stay where they were asked for.
TEST_F(PrintFastTest, ATextRunningPastAColumnLeavesTheLaterColumnsInPlace) {
  TPrintFast pf;
  ParaArquivo(pf);
  ASSERT_TRUE(pf.AbreImpressao());
  pf.Imprime("", std::string(30, 'A'), 0, false);
  pf.Imprime("", "B", 20, false);
  EXPECT_EQ(TPrintFast::ColunaAtual(), 31);
  pf.Imprime("", "C", 40, true);
  pf.Imprime("", "D", 5, false);
  pf.Imprime("", "E", 2, false);
  pf.Imprime("", "F", 10, true);
  pf.FechaImpressao();
  const auto l = Linhas(Le(saida));
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l[0], std::string(30, 'A') + "B" + std::string(9, ' ') + "C");
  EXPECT_EQ(l[1], "     DE   F");
}

// Long titles are cut where they would reach the next item: every header
// line fits the page's width and still ends with the page number and Right2.
TEST_F(PrintFastTest, LongHeaderTitlesAreCutToThePageWidth) {
  const std::string longo = "RELACAO DE CLIENTES COM ENDERECO COMPLETO E TELEFONES DE CONTATO DA LOJA";
  struct Caso {
    int largura;
    std::string titulo1, esquerda2, titulo2, direita2;
  };
  // The cases cover a long first title, a long second title, everything long on a 40-column page,
  // and a doubled title on a 132-column page.
  for (const Caso& c : {Caso{80, longo, "Empresa", "", "Folha"}, Caso{80, "CURTO", "Empresa", longo, "Folha"},
                        Caso{40, longo, longo, longo, "Folha"}, Caso{132, longo + " " + longo, "E", longo, "F"}}) {
    SCOPED_TRACE(c.largura);
    TPrintFast pf;
    ParaArquivo(pf);
    pf.PageHeader = true;
    pf.PageWidth = c.largura;
    pf.HeaderData.Title1 = c.titulo1;
    pf.HeaderData.Left2 = c.esquerda2;
    pf.HeaderData.Title2 = c.titulo2;
    pf.HeaderData.Right2 = c.direita2;
    ASSERT_TRUE(pf.AbreImpressao());
    pf.Imprime("", "corpo", 0, true);
    pf.FechaImpressao();
    const auto l = Linhas(Le(saida));
    ASSERT_GE(l.size(), 5u);
    // The first four entries are the header lines; each must fit the chosen width.
    for (size_t i = 0; i < 4; ++i) EXPECT_LE(int(l[i].size()), c.largura) << l[i];
    EXPECT_TRUE(l[0].ends_with(" Pagina: 0001")) << l[0];
    EXPECT_TRUE(l[0].starts_with("14/12/26   04:05:06 ")) << l[0];
    // Right2 must stay at the end of the second line, with a blank before it, however long the
    // left part and the title are.
    EXPECT_TRUE(l[1].ends_with(" " + c.direita2)) << l[1];
    EXPECT_EQ(l[4], "corpo");
  }
}

TEST_F(PrintFastTest, ColumnHeadingsAndAShortPage) {
  for (bool ponto : {false, true}) {
    TPrintFast pf;
    ParaArquivo(pf);
    pf.PageHeader = true;
    pf.PageWidth = 40;
    // ColHeader1 is a ';'-separated list of "text,column" items. "Nome, curto,10" shows that a
    // heading's text may hold a comma: only the number after the last comma is the column, so the
    // heading starts at 10 after "Codigo" and 4 blanks.
    pf.HeaderData.ColHeader1 = std::string("Código,0;Nome, curto,10") + (ponto ? ";" : "");
    ASSERT_TRUE(pf.AbreImpressao());
    pf.Imprime("", "x", 0, true);
    pf.FechaImpressao();
    const auto l = Linhas(Le(saida));
    if (!ponto) {
      EXPECT_EQ(l[3], "Codigo    Nome, curto");
      EXPECT_EQ(l[4], std::string(40, '-'));
    } else {
      // The open line takes the rule.
      EXPECT_EQ(l[3], "Codigo    Nome, curto" + std::string(40, '-'));
    }
  }
  // A page shorter than its header: each page holds the header and one line.
  TPrintFast pf;
  ParaArquivo(pf);
  pf.PageHeader = true;
  // With three lines a page, the header alone fills the page, so each body line gets a page of its
  // own: four header lines and one body line. The form feeds count 3, and the body lines fall at
  // entries 4 and 9, five apart.
  pf.QtLines = 3;
  ASSERT_TRUE(pf.AbreImpressao());
  for (int k = 1; k <= 3; ++k) pf.Imprime("", "corpo " + std::to_string(k), 0, true);
  pf.FechaImpressao();
  const std::string s = Le(saida);
  EXPECT_EQ(std::count(s.begin(), s.end(), '\x0C'), 3);
  const auto l = Linhas(s);
  EXPECT_EQ(l[4], "corpo 1");
  EXPECT_EQ(l[9], "corpo 2");
}

TEST_F(PrintFastTest, FilesArePrivateUniqueAndOnlyOwnAreDeleted) {
  // The file has this component's file-name prefix but was made elsewhere. It must survive the
  // documents' cleanup.
  const std::string alheio = QDir::tempPath().toStdString() + "/PF1234.txt";
  std::ofstream(alheio) << "de outro programa";
  std::string codigos1, salvo;
  {
    TPrintFast a, b;
    ParaArquivo(a);
    ASSERT_TRUE(a.AbreImpressao());
    codigos1 = zz::ArquivoCodigos();
    a.FechaImpressao();
    ParaArquivo(b);
    ASSERT_TRUE(b.AbreImpressao());
    // Two documents opened one after the other must not share a coded-copy name.
    EXPECT_NE(zz::ArquivoCodigos(), codigos1);
    b.FechaImpressao();
    struct stat st {};
    ASSERT_EQ(::stat(zz::PastaPrivada().c_str(), &st), 0);
    // Only the owner may read, write or enter the private folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Save mode: names from the day, the month and the time.
    TPrintFast s;
    s.SalvaEmArquivo = true;
    s.HeaderData.Title1 = "Plano";
    // The hook stands in for the file chooser. Its first argument is the suggested name, taken
    // from Title1, and an empty answer counts as a cancel.
    zz::SetEscolhaArquivo([&](const std::string& nome, const std::string&) {
      EXPECT_EQ(nome, "Plano");
      return std::string();  // cancelled
    });
    ASSERT_TRUE(s.AbreImpressao());
    salvo = zz::ArquivoCodigos();
    // The generated name begins with PF followed by the fixed clock's day, month and time digits.
    EXPECT_EQ(QFileInfo(QString::fromStdString(salvo)).fileName().left(12).toStdString(), "PF1412040506");
    s.Imprime("", "x", 0, true);
    vcl::testing::ScriptedDialogs dlg;  // a cancelled save says nothing
    s.FechaImpressao();
    // A cancelled save turns save mode off.
    EXPECT_FALSE(s.SalvaEmArquivo);
  }
  // By now all three documents have been destroyed. Each one's own files are gone, and the foreign
  // file is untouched.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(codigos1)));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(salvo)));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(alheio)));
  std::remove(alheio.c_str());
}

TEST_F(PrintFastTest, SpoolAndQueueReachThePrinterBeforeTheCloseReturns) {
  // The spool folder has a blank, a semicolon and an accent in its name and is never created here,
  // so the open must make it. The file and printer names also carry "$(x)" and ";" and must be
  // used as they stand.
  const std::string pasta = dir.path().toStdString() + "/com espaço; e ponto";
  TPrintFast pf;
  pf.ImprimeEmArquivo = true;
  pf.ArquivoImpressao = pasta + "/spool $(x).txt";
  pf.PrinterPort = "LPT1";
  pf.PrinterAdr = dir.path().toStdString() + "/impressora;1.prn";
  ASSERT_TRUE(pf.AbreImpressao());
  pf.Imprime("", "spool", 0, true);
  pf.FechaImpressao();
  // The spool file's contents are already at the printer address when FechaImpressao returns.
  EXPECT_EQ(Le(pf.PrinterAdr), "spool\r\n");

  std::vector<std::pair<std::string, std::string>> enviados;
  // The hook reads the file while it is being sent, so the check sees the contents at that moment
  // and does not depend on the file still existing afterwards.
  zz::SetEnviadorFila([&](const std::string& fila, const std::string& arq) {
    enviados.emplace_back(fila, Le(arq));
    return true;
  });
  zz::SetFilaPadrao([] { return std::string("laser"); });
  TPrintFast q;
  // With no port set, the document goes to the queue named by the default-queue hook.
  q.PrinterPort = "";
  ASSERT_TRUE(q.AbreImpressao());
  q.Imprime("", "fila", 0, true);
  q.FechaImpressao();
  ASSERT_EQ(enviados.size(), 1u);
  EXPECT_EQ(enviados[0], (std::pair<std::string, std::string>{"laser", "fila\r\n"}));
}

TEST_F(PrintFastTest, PortStatusFromTheProvider) {
  int pedida = -1;
  std::optional<uint8_t> resposta;
  // The stub records which port number was asked for and answers with the status the current case
  // sets. An empty optional means no status could be read.
  zz::SetLeitorStatusPorta([&](int porta) {
    pedida = porta;
    return resposta;
  });
  TPrintFast pf;
  // "lpt3" is accepted in lower case and asked for as number 2.
  pf.PrinterPort = "lpt3";
  struct Caso {
    std::optional<uint8_t> status;
    vcl::ModalResult resposta;
    int esperado;
  } casos[] = {{0x90, vcl::ModalResult::OK, 0},
               {0x10, vcl::ModalResult::OK, 3},
               {0x80, vcl::ModalResult::OK, 3},
               {std::nullopt, vcl::ModalResult::Yes, 0},
               {std::nullopt, vcl::ModalResult::Cancel, 3}};
  for (const Caso& c : casos) {
    resposta = c.status;
    vcl::testing::ScriptedDialogs dlg;
    if (!c.status) dlg.expect(c.resposta);
    EXPECT_EQ(pf.EstadoPorta(), c.esperado);
    EXPECT_EQ(pedida, 2);
  }
  // A busy printer keeps the document closed.
  resposta = 0x10;
  // With the check on, a status of 0x10 makes AbreImpressao fail before anything is opened.
  pf.CheckPrinterStatus = true;
  pf.PrinterAdr = saida;
  EXPECT_FALSE(pf.AbreImpressao());
  EXPECT_FALSE(pf.PortaAberta());
}

// ---- the cipher ----

std::string Decifra(const std::string& key, const std::string& c) {
  // Builds an independent CBC decryption with ciphertext stealing in the CS3 layout, using
  // nettle's Blowfish, to check CifraCbcCs3 by round trip.
  blowfish_ctx ctx;
  blowfish_set_key(&ctx, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
  // n is the block count rounded up and d is how many bytes the last block holds. For 12 bytes, n
  // = 2 and d = 4; for 16 bytes, n = 2 and d = 8.
  const size_t B = 8, n = (c.size() + B - 1) / B, d = c.size() - (n - 1) * B;
  auto dec = [&](const uint8_t* in, uint8_t* out) { blowfish_decrypt(&ctx, B, out, in); };
  const auto* in = reinterpret_cast<const uint8_t*>(c.data());
  std::string blocos(n * B, '\0');  // C1..Cn in CBC order
  auto* b = reinterpret_cast<uint8_t*>(blocos.data());
  if (n > 1) {
    std::memcpy(b, in, (n - 2) * B);
    uint8_t z[8];
    // CS3 puts the last whole cipher block first and the cut-down one after it. Deciphering that
    // whole block gives z, whose bytes past d are exactly the tail that enciphering dropped from
    // the block before. For 12 bytes, z's last 4 bytes complete the 4 stored ones.
    dec(in + (n - 2) * B, z);  // Cn
    std::memcpy(b + (n - 1) * B, in + (n - 2) * B, B);
    std::memcpy(b + (n - 2) * B, in + (n - 1) * B, d);
    std::memcpy(b + (n - 2) * B + d, z + d, B - d);
  } else {
    std::memcpy(b, in, B);
  }
  std::string p(n * B, '\0');
  // The chain starts from a zero block, so the round trip holds only if CifraCbcCs3 also starts
  // from a zero IV.
  uint8_t prev[8] = {};
  for (size_t k = 0; k < n; ++k) {
    uint8_t x[8];
    dec(b + k * B, x);
    for (size_t i = 0; i < B; ++i) p[k * B + i] = static_cast<char>(x[i] ^ prev[i]);
    std::memcpy(prev, b + k * B, B);
  }
  // Cutting the plain text back to the cipher text's length drops the padding the last block was
  // deciphered with.
  p.resize(c.size());
  return p;
}

TEST(ArtCipher, KnownAnswersRoundTripsAndBase64Lines) {
  EXPECT_EQ(QByteArray::fromStdString(zz::CifraCbcCs3(std::string(8, '\0'), std::string(8, '\0'))).toHex().toUpper(),
            "4EF997456198DD78");
  EXPECT_EQ(
      QByteArray::fromStdString(zz::CifraCbcCs3(std::string(8, '\xFF'), std::string(8, '\xFF'))).toHex().toUpper(),
      "51866FD5B85ECB8A");
  const std::string key = zz::kChaveRelatorio;
  EXPECT_EQ(key.size(), 20u);
  // The lengths cover one whole block, short tails of 4, 7 and 1 bytes, two whole blocks, and a
  // longer run.
  for (size_t n : {8u, 12u, 15u, 16u, 17u, 100u}) {
    std::string p;
    // Letters cycle from a to z, so neighbouring blocks differ and a block swap would show.
    for (size_t i = 0; i < n; ++i) p += static_cast<char>('a' + i % 26);
    const std::string c = zz::CifraCbcCs3(key, p);
    // Stealing adds no padding: the cipher text is exactly as long as the plain text.
    EXPECT_EQ(c.size(), n);
    EXPECT_EQ(Decifra(key, c), p) << n;
    if (n == 16) {
      // CBC of two whole blocks, the two swapped.
      const std::string a = zz::CifraCbcCs3(key, p.substr(0, 8));
      // With two whole blocks, CS3 still swaps them, so the second half equals the first block
      // enciphered alone from the zero IV.
      EXPECT_EQ(c.substr(8), a);
    }
  }
  const std::string art = zz::TextoArt(std::string(200, '@'));
  const auto linhas = Linhas(art);
  ASSERT_EQ(linhas.size(), 4u);  // 200 bytes: 268 characters
  // TextoArt wraps its base64 output at 76 characters. 200 bytes give 67 groups of 4, which is 268
  // characters: three full lines (228) and 40 left over. The length of the last line is not
  // checked.
  for (size_t i = 0; i + 1 < linhas.size(); ++i) EXPECT_EQ(linhas[i].size(), 76u);
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(linhas[0] + linhas[1] + linhas[2] + linhas[3])).size(),
            200);
}

// ---- the preview ----

TEST_F(PrintFastTest, PreviewPagesZoomsPrintsAndSaves) {
  TPrintFast pf;
  pf.Preview = true;
  pf.PrinterName = zz::pfXeroxDC220230;
  pf.PrinterPort = saida;
  pf.PrinterAdr = saida;
  pf.NomeRelatorio = "Plano";
  ASSERT_TRUE(pf.AbreImpressao());
  pf.EnviaControle(zz::Controles().pcompr175);  // ESC "&k2S"
  // The default setting converts the ampersand, so the window's first line reads "PeD".
  pf.Imprime("", "P&D", 0, true);
  for (int k = 2; k <= 150; ++k) pf.Imprime("", "linha " + std::to_string(k), 0, true);
  // The prefix carries a NUL byte; the reprint below checks that it survives intact.
  pf.Imprime(std::string("\x1B"
                         "W") +
                 '\0',
             "fim", 0, false);
  pf.FechaImpressao();
  ASSERT_EQ(zz::Previews().size(), 1u);
  zz::TPFPreview* v = zz::Previews()[0];
  EXPECT_TRUE(v->isVisible());
  EXPECT_EQ(v->windowTitle().toStdString(), "Visualização");
  EXPECT_EQ(v->RichEdit1->document()->findBlockByNumber(0).text().toStdString(), "PeD");

  // 151 lines: next 0 -> 67 -> 134 -> stays...
  v->BtNextClick();
  EXPECT_EQ(v->Linha(), 67);
  v->BtNextClick();
  EXPECT_EQ(v->Linha(), 134);
  v->BtNextClick();
  EXPECT_EQ(v->Linha(), 134);
  v->VaiParaLinha(100);
  v->BtPriorClick();
  EXPECT_EQ(v->Linha(), 33);
  v->VaiParaLinha(60);
  v->BtPriorClick();
  EXPECT_EQ(v->Linha(), 0);
  v->BtLastClick();
  EXPECT_EQ(v->Linha(), 151 - 67);
  // Zoom steps up at each activation, 125% at most.
  v->FormActivate();
  EXPECT_EQ(v->Lb_Zoon->text().toStdString(), "Zoom 100%");
  v->FormActivate();
  v->FormActivate();
  EXPECT_EQ(v->Lb_Zoon->text().toStdString(), "Zoom 125%");
  v->BtZoomClick(2);
  EXPECT_EQ(v->Lb_Zoon->text().toStdString(), "Zoom 100%");

  // The print: control strings intact, the text converted as the settings say.
  const std::string impressa = dir.path().toStdString() + "/reimpressa.prn";
  // PrintFast1 is the window's own print component; pointing it at a new file sends the reprint
  // there and leaves the first output alone.
  v->PrintFast1.PrinterPort = v->PrintFast1.PrinterAdr = impressa;
  {
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect("Confirma a impressão?", vcl::ModalResult::Yes);
    v->BtPrinterClick();
  }
  const std::string p = Le(impressa);
  // The 11 bytes are the five control bytes sent raw, "PeD", CR LF and the start of the next line.
  EXPECT_EQ(p.substr(0, 11), "\x1B&k2SPeD\r\nl");
  EXPECT_NE(p.find(std::string("\x1B"
                               "W") +
                   '\0' + "fim"),
            std::string::npos);

  // Saves: ".ART" in any case enciphers this window's coded copy, even after the print.
  const std::string coded = v->ArquivoCodigos;
  const std::string esperado = zz::TextoArt(Le(coded));
  EXPECT_NE(Le(coded).find("@pcompr175"), std::string::npos);
  // Either case of ".art" gets the enciphered coded copy. Other names get plain text with LF line
  // ends, and a name without an extension gets ".txt" added.
  for (const char* nome : {"a.ART", "b.art", "c.txt", "d"}) {
    std::string escolhido = dir.path().toStdString() + "/" + nome;
    zz::SetEscolhaArquivo([&](const std::string&, const std::string&) { return escolhido; });
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect("Arquivo salvo com sucesso!", vcl::ModalResult::OK);
    v->BtFileClick();
    const std::string gravado = Le(escolhido + (std::string(nome) == "d" ? ".txt" : ""));
    if (QString(nome).endsWith(".art", Qt::CaseInsensitive))
      EXPECT_EQ(gravado, esperado) << nome;
    else
      EXPECT_EQ(gravado.substr(0, 12), "PeD\nlinha 2\n") << nome;
  }
}

TEST_F(PrintFastTest, TwoPreviewsKeepTheirOwnFilesAndEscClosesOnlyThePreview) {
  // The TPrintFast is destroyed when the lambda returns; its preview window stays open and keeps
  // its coded copy.
  auto abre = [&](const char* nome) {
    TPrintFast pf;
    pf.Preview = true;
    pf.NomeRelatorio = nome;
    ParaArquivo(pf);
    EXPECT_TRUE(pf.AbreImpressao());
    pf.Imprime("", nome, 0, true);
    pf.FechaImpressao();
  };
  abre("A");
  abre("B");
  ASSERT_EQ(zz::Previews().size(), 2u);
  zz::TPFPreview* a = zz::Previews()[0];
  zz::TPFPreview* b = zz::Previews()[1];
  EXPECT_NE(a->ArquivoCodigos, b->ArquivoCodigos);
  const std::string bCodigos = b->ArquivoCodigos;
  // close() only schedules the window's deletion; the deferred-delete events are run by hand so
  // its cleanup happens before the check.
  a->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Closing A must not remove B's coded copy.
  EXPECT_TRUE(QFile::exists(QString::fromStdString(bCodigos)));
  // Esc in another window does nothing to the preview; Esc in one of its controls closes it.
  QLineEdit outra;
  outra.show();
  QTest::keyClick(&outra, Qt::Key_Escape);
  ASSERT_EQ(zz::Previews().size(), 1u);
  // An Esc on a button inside the preview closes the window, and its coded copy goes with it.
  QTest::keyClick(b->BtNext, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(zz::Previews().empty());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(bCodigos)));
  // A new preview of the same name closes the old one.
  abre("C");
  abre("C");
  // There were no previews before this, so a count of one means the second "C" replaced the first.
  EXPECT_EQ(zz::Previews().size(), 1u);
}

}  // namespace

namespace {

// A file that takes its first bytes and fails when they reach the disk, as a
// full disk or a lost share does: a name that leads to /dev/full.
std::string ArquivoSemEspaco(const QTemporaryDir& dir, const char* nome) {
  // QFile::link makes a symbolic link on this platform. Opening it succeeds, and writes to
  // /dev/full fail for lack of space, so the failure only shows when bytes are written.
  const std::string caminho = dir.path().toStdString() + "/" + nome;
  EXPECT_TRUE(QFile::link("/dev/full", QString::fromStdString(caminho)));
  return caminho;
}

TEST_F(PrintFastTest, ASaveThatCannotBeWrittenIsNotReportedAsSaved) {
  struct Caso {
    const char* nome;
    bool janela;  // the preview window's save, else the save mode's
  } casos[] = {{"cheio.txt", false}, {"cheio.art", false}, {"janela.txt", true}, {"janela.art", true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string escolhido = ArquivoSemEspaco(dir, c.nome);
    zz::SetEscolhaArquivo([&](const std::string&, const std::string&) { return escolhido; });
    TPrintFast pf;
    ParaArquivo(pf);
    // In save mode the failure comes during FechaImpressao. In the preview case the close opens
    // the window, and the save button then triggers it.
    pf.SalvaEmArquivo = !c.janela;
    pf.Preview = c.janela;
    pf.NomeRelatorio = c.nome;
    ASSERT_TRUE(pf.AbreImpressao());
    pf.EnviaControle(zz::Controles().pnegrito);
    pf.Imprime("", "uma linha", 0, true);
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect("Não foi possível salvar arquivo!", vcl::ModalResult::OK);
    pf.FechaImpressao();
    if (c.janela) {
      ASSERT_EQ(zz::Previews().size(), 1u);
      zz::Previews()[0]->BtFileClick();
    }
    dlg.verify();
    // Exactly one dialog may appear, and it must be an error, so no success message can slip
    // through beside it.
    ASSERT_EQ(dlg.calls().size(), 1u);
    EXPECT_EQ(dlg.calls()[0].type, vcl::DlgType::Error);
    // Deleting the windows on each pass makes Previews()[0] in the next case that case's own
    // window.
    for (zz::TPFPreview* p : zz::Previews()) delete p;
  }
}

// Descriptors of this process open on `alvo`.
int AbertosEm(const std::string& alvo) {
  int n = 0;
  // Each entry in /proc/self/fd is a link to the file its descriptor has open. The link shows the
  // real path, so a descriptor opened through the /dev/full link counts under "/dev/full".
  for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::NoDotAndDotDot))
    if (fd.symLinkTarget().toStdString() == alvo) ++n;
  return n;
}

// A reprint the printer stops: its document does not stay open holding the
// printer, and the next reprint goes whole.
TEST_F(PrintFastTest, AFailedReprintClosesItsDocument) {
  TPrintFast pf;
  ParaArquivo(pf);
  pf.Preview = true;
  pf.NomeRelatorio = "Plano";
  ASSERT_TRUE(pf.AbreImpressao());
  pf.Imprime("", "primeira", 0, true);
  pf.Imprime("", "segunda", 0, false);
  pf.FechaImpressao();
  ASSERT_EQ(zz::Previews().size(), 1u);
  zz::TPFPreview* v = zz::Previews()[0];
  int aposImprimir = 0;
  // The after-print callback must run only after a reprint that completes: not at all when it
  // fails, once when it succeeds.
  v->PrintFast1.DadoAposImprimir = 1;
  v->PrintFast1.AposImprimir = [&](int, int&, QWidget*) { ++aposImprimir; };
  const std::string cheia = ArquivoSemEspaco(dir, "impressora.prn");
  v->PrintFast1.PrinterPort = v->PrintFast1.PrinterAdr = cheia;
  {
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect("Confirma a impressão?", vcl::ModalResult::Yes);
    // The write to /dev/full fails, and BtPrinterClick lets the error out as a runtime_error.
    EXPECT_THROW(v->BtPrinterClick(), std::runtime_error);
  }
  EXPECT_FALSE(pf.PortaAberta());
  // No descriptor on the full device may remain after the failed reprint.
  EXPECT_EQ(AbertosEm("/dev/full"), 0);
  EXPECT_EQ(aposImprimir, 0);

  const std::string outra = dir.path().toStdString() + "/outra.prn";
  v->PrintFast1.PrinterPort = v->PrintFast1.PrinterAdr = outra;
  {
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect("Confirma a impressão?", vcl::ModalResult::Yes);
    v->BtPrinterClick();
  }
  // The second reprint carries nothing left over from the failed one, and the last line, printed
  // without a line end, has no CR LF.
  EXPECT_EQ(Le(outra), "primeira\r\nsegunda");
  EXPECT_FALSE(pf.PortaAberta());
  EXPECT_EQ(aposImprimir, 1);
}

// The coded copy's closing words refused by the disk: the close says so and
// lets go of its files, and throws nothing, for its callers close from a
// destructor.
TEST_F(PrintFastTest, ACloseTheDiskRefusesIsToldAndLetsGoOfItsFiles) {
  TPrintFast pf;
  ParaArquivo(pf);
  ASSERT_TRUE(pf.AbreImpressao());
  pf.Imprime("", "uma linha", 0, true);
  const std::string codigos = zz::ArquivoCodigos();
  // No file may grow any more: the next bytes of the coded copy are refused.
  rlimit antes{};
  // Exceeding RLIMIT_FSIZE sends SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with an error instead.
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
  const auto sinal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit cheio = antes;
  // The limit is the coded copy's size on disk right now, so no byte can be added to it.
  cheio.rlim_cur = rlim_t(QFileInfo(QString::fromStdString(codigos)).size());
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cheio), 0);
  vcl::testing::ScriptedDialogs dlg;
  dlg.expect("Erro ao imprimir! Erro de entrada/saída em " + codigos, vcl::ModalResult::OK);
  EXPECT_NO_THROW(pf.FechaImpressao());
  ::setrlimit(RLIMIT_FSIZE, &antes);
  std::signal(SIGXFSZ, sinal);
  dlg.verify();
  EXPECT_FALSE(pf.PortaAberta());
  // After the failed close, no descriptor of this process is still open on the coded copy.
  EXPECT_EQ(AbertosEm(codigos), 0);
}

TEST_F(PrintFastTest, OnlyAPreviewedDocumentIsKeptAndTheWindowTakesIt) {
  struct Caso {
    const char* modo;
    bool preview;
    size_t aberto;  // pieces the library holds while the document is open
  } casos[] = {{"direto", false, 0}, {"preview", true, 1 + 3 * 200}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.modo);
    TPrintFast pf;
    ParaArquivo(pf);
    pf.Preview = c.preview;
    ASSERT_TRUE(pf.AbreImpressao());
    pf.EnviaControle(zz::Controles().pnegrito);
    for (int k = 0; k < 200; ++k) {
      pf.Imprime("", "conta " + std::to_string(k), 0, false);
      pf.Imprime("", "descricao", 20, true);
    }
    EXPECT_EQ(TPrintFast::TrechosGuardados(), c.aberto);
    pf.FechaImpressao();
    // The library holds nothing after the close, and the preview window holds the same number of
    // pieces, so they pass to the window rather than being dropped.
    EXPECT_EQ(TPrintFast::TrechosGuardados(), 0u);
    ASSERT_EQ(zz::Previews().size(), c.preview ? 1u : 0u);
    if (c.preview) {
      EXPECT_EQ(zz::Previews()[0]->RichEdit2.size(), c.aberto);
    }
    for (zz::TPFPreview* p : zz::Previews()) delete p;
  }
}

}  // namespace
