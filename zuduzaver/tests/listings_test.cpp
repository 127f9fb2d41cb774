// The four listings end to end on a small installation: each order, the
// empty result, a failing query, the report's pages and its PDF, the docked
// preview and Esc.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/reports/archive.h"
#include "platform/reports/layout.h"
#include "platform/reports/preview.h"
#include "platform/reports/tests/pdf_text.h"
#include "platform/reports/tests/report_fixture.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/testing/screenshot.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "tools/listing-host/testing/fixture.h"
#include "zuduzaver/UniDeclara.h"
#include "zuduzaver/UniTabPadroes.h"
#include "zuduzaver/exports.h"
#include "zuduzaver/forms/UniCfCtd.h"
#include "zuduzaver/forms/UniCfEmp.h"
#include "zuduzaver/forms/UniCfNiv.h"
#include "zuduzaver/forms/UniCfOpr.h"
#include "zuduzaver/listing_form.h"

namespace {

using zz::testing::EmOrdem;
using zz::testing::Instalacao;
// The text of the information box an empty listing must show; the scripted dialogs compare it
// verbatim, so any change to the wording breaks the empty-result test.
const char* const kVazio = "Não foram encontrados dados para o relatório !";

// Everything one listing needs in these tests: a short name used in traces, screenshot names and
// PDF file names, the export the host calls, a reader for the global form that export sets, and
// the title each page header must carry.
struct Listagem {
  const char* nome;
  zz::TStandardExport fn;
  // A function pointer rather than the form pointer itself, because each global is read at the
  // moment of the call, after the export has run; a pointer copied during static initialisation
  // would keep whatever the global held then.
  zz::TListingForm* (*form)();
  const char* titulo;
};
// The lambdas capture nothing, so they convert to the plain function pointer, and the cast gives
// all four forms their common base type; the accountants' global is spelled ForCFCtd.
const Listagem kEmp{"Emp", fListagem_Emp, [] { return static_cast<zz::TListingForm*>(zz::ForCfEmp); },
                    "Listagem de Empresas"};
const Listagem kOpr{"Opr", fListagem_Opr, [] { return static_cast<zz::TListingForm*>(zz::ForCfOpr); },
                    "Listagem de Operadores"};
const Listagem kNiv{"Niv", fListagem_Niv, [] { return static_cast<zz::TListingForm*>(zz::ForCfNiv); },
                    "Listagem de Níveis de Acesso"};
const Listagem kCtd{"Ctd", fListagem_Ctd, [] { return static_cast<zz::TListingForm*>(zz::ForCFCtd); },
                    "Listagem de Contadores"};

// Splits a page's text on '\n' with getline; a trailing newline gives no empty last line, and any
// '\r' stays at the end of its line.
std::vector<std::string> Linhas(const std::string& pageText) {
  std::vector<std::string> out;
  std::istringstream in(pageText);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class ListingsTest : public ::testing::Test {
 protected:
  // Tables are filled before the host opens on them, error logs go under the installation's base
  // folder, and the host counters start from zero, so counts such as fechamento == 1 or trataErro
  // == 2 refer only to the running test.
  void SetUp() override {
    inst.Popula();
    inst.AbreHost();
    host::SetErrorLogFolder(inst.base);
    host::counters() = {};
  }
  // Clears the printer chooser so no later test prints into this test's PDF path, and resets the
  // pool, whose ProcAntesConsulta and ProcIconeForm some tests replace.
  void TearDown() override {
    zz::LiberaForms();
    zz::LiberaTabPadroes();
    zz::SetPrinterChooser({});
    zz::Pool() = zz::TPool{};
  }
  // Runs the listing's export through the host and returns the form it left in the global; EXPECT
  // rather than ASSERT because the helper returns a value, so callers assert non-null themselves.
  zz::TListingForm* Abre(const Listagem& l) {
    host::ChamaExportPadrao(l.fn, inst.host);
    zz::TListingForm* f = l.form();
    EXPECT_NE(f, nullptr);
    return f;
  }
  // Every later print click (BtClick(2)) writes a PDF at path instead of reaching a printer; the
  // lambda copies path, so the string may go out of scope.
  void ImprimePdf(const std::string& path) {
    zz::SetPrinterChooser([path](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(QString::fromStdString(path));
      return true;
    });
  }
  static void Processa() { zz::testing::Processa(); }
  Instalacao inst;
};

// One ordering run: the index set on Rg_Ordem and the detail texts that must come out in this
// sequence, on screen and in the PDF.
struct CasoOrdem {
  const Listagem* listagem;
  int ordem;
  std::vector<std::string> linhas;  // detail texts expected in this order
};

// A new listing form opens over the host's window, centred on it, as a
// window with its title bar; a window of the host that is not active is
// still found.
TEST(ListingForm, ANewFormOpensCentredOverTheHostWithItsTitleBar) {
  // Both cases, because the form must find the host's window whether or not it is the active one.
  for (const bool ativa : {true, false}) {
    SCOPED_TRACE(ativa);
    QWidget host;
    host.setWindowTitle("Listagens");
    host.setGeometry(300, 200, 900, 700);
    host.show();
    if (ativa) host.activateWindow();
    QCoreApplication::processEvents();
    QWidget form;
    form.setWindowTitle("Listagem de Contadores");
    form.resize(640, 420);
    zz::PoeSobreHost(&form);
    form.show();
    QCoreApplication::processEvents();
    // Frame centres may differ by up to 2 pixels in total, leaving room for rounding when the two
    // sizes differ by an odd number of pixels.
    EXPECT_LE((form.frameGeometry().center() - host.frameGeometry().center()).manhattanLength(), 2);
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(form.isWindow());
    EXPECT_EQ(form.windowTitle(), "Listagem de Contadores");
  }
}

TEST_F(ListingsTest, EachOrderOnScreenAndInThePdfWithTheCompanyHeader) {
  // For levels the list holds "Vendas" twice, once on each level's page, and Rg_Ordem is only set
  // when the form has one.
  const std::vector<CasoOrdem> casos = {
      {&kEmp, 0, {"ARMAZEM CENTRAL", "BAZAR ÁGUIA", "MERCADO BOA VISTA LTDA"}},
      {&kEmp, 1, {"MERCADO BOA VISTA LTDA", "ARMAZEM CENTRAL", "BAZAR ÁGUIA"}},
      {&kOpr, 0, {"André Lima", "Bruno Alves", "Zélia Souza"}},
      {&kOpr, 1, {"Zélia Souza", "André Lima", "Bruno Alves"}},
      {&kOpr, 2, {"Almoxarifado", "Caixa", "Gerência"}},
      {&kOpr, 3, {"02/11/1975", "15/03/1980", "20/07/1990"}},
      {&kCtd, 0, {"Carla Nunes", "Álvaro Dias", "Beatriz Rocha"}},
      {&kCtd, 1, {"Álvaro Dias", "Beatriz Rocha", "Carla Nunes"}},
      {&kNiv, -1, {"Estoque", "Vendas", "Financeiro", "Vendas"}},
  };
  for (const CasoOrdem& c : casos) {
    SCOPED_TRACE(std::string(c.listagem->nome) + " ordem " + std::to_string(c.ordem));
    zz::TListingForm* f = Abre(*c.listagem);
    ASSERT_TRUE(f);
    // Keeps a screenshot of the form, named after the listing, for an iteration that fails.
    vcl::testing::ScreenshotOnFailure shot(f, c.listagem->nome);
    if (f->Rg_Ordem) f->Rg_Ordem->SetItemIndex(c.ordem);

    f->BtClick(1);  // Visualizar
    Processa();
    // Previewing switches the form to its preview page and maximises it; Esc below must undo both.
    EXPECT_EQ(f->CurrentPage(), "Pg_Visualizacao");
    EXPECT_TRUE(f->isMaximized());
    auto* pv = reports::TFPreview::dockedIn(f->Pn_Parent);
    ASSERT_NE(pv, nullptr);
    const reports::Document& doc = f->LastDocument();
    EXPECT_TRUE(EmOrdem(doc.allTexts(), c.linhas));
    // Every page, not just the first, must carry the company name followed by the listing title.
    for (size_t p = 0; p < doc.pages.size(); ++p) {
      auto t = doc.texts(p);
      EXPECT_TRUE(EmOrdem(t, {"Mercado Boa Vista Ltda", c.listagem->titulo})) << "page " << p;
    }
    // Every busy cursor pushed during the run has been popped again.
    EXPECT_EQ(vcl::cursorDepth(), 0);

    // Esc closes this form's preview and brings back the options.
    f->FormKeyDown(Qt::Key_Escape);
    Processa();
    EXPECT_EQ(reports::TFPreview::dockedIn(f->Pn_Parent), nullptr);
    EXPECT_EQ(f->CurrentPage(), "Pg_Config");
    EXPECT_FALSE(f->isMaximized());

    // The printer (a PDF here) never leaves the options page.
    const std::string pdf = inst.base + c.listagem->nome + std::to_string(c.ordem) + ".pdf";
    ImprimePdf(pdf);
    f->BtClick(2);
    EXPECT_EQ(f->CurrentPage(), "Pg_Config");
    auto text = reports::testing::ReadPdfText(pdf);
    ASSERT_FALSE(text.pages.empty());
    // Lines of all pages are pooled so that rows breaking across a page boundary are still checked
    // for their order.
    std::vector<std::string> todas;
    for (const auto& pg : text.pages)
      for (auto& l : Linhas(pg)) todas.push_back(l);
    EXPECT_TRUE(EmOrdem(Linhas(text.pages[0]), {"Mercado Boa Vista Ltda", c.listagem->titulo}));
    EXPECT_TRUE(EmOrdem(todas, c.linhas));
    // Frees the form, so the next iteration's Abre creates a fresh one with default options.
    zz::LiberaForms();
  }
  // The host's routine before the query ran at least once over all the runs.
  EXPECT_GT(host::counters().antesConsulta, 0);
}

TEST_F(ListingsTest, AccessLevelsOnePagePerLevelWithTheirRightsAndALevelFilterBound) {
  zz::TListingForm* f = Abre(kNiv);
  ASSERT_TRUE(f);
  f->BtClick(1);
  const reports::Document& doc = f->LastDocument();
  // One page per access level: levels 1 and 3 in the installation.
  ASSERT_EQ(doc.pages.size(), 2u);
  // Level 1, module Vendas "SNSN"; module Estoque "sns".
  EXPECT_TRUE(EmOrdem(doc.texts(0),
                      {"NÍVEL", "1", "Estoque", "Sim", "Não", "Sim", "Não", "Vendas", "Sim", "Não", "Sim", "Não"}));
  // The last page also carries the total of rows, 4: two modules on each of the two levels.
  EXPECT_TRUE(EmOrdem(doc.texts(1), {"NÍVEL", "3", "Financeiro", "Não", "Não", "Não", "Não", "Vendas", "Sim", "Sim",
                                     "Sim", "Sim", "Total:", "4"}));
  f->FormKeyDown(Qt::Key_Escape);
  Processa();

  // The level filter; with "3" only level 3's two modules remain, on one page.
  auto* ed = f->findChild<QLineEdit*>("Ed_Nivel");
  ASSERT_NE(ed, nullptr);
  ed->setText("3");
  f->BtClick(1);
  const reports::Document& so3 = f->LastDocument();
  ASSERT_EQ(so3.pages.size(), 1u);
  EXPECT_TRUE(EmOrdem(so3.texts(0), {"NÍVEL", "3", "Financeiro", "Vendas", "Total:", "2"}));
  // PageOf gives a negative value when the text is on no page, so this checks that Estoque
  // vanished entirely.
  EXPECT_FALSE(reports::testing::PageOf(so3, "Estoque") >= 0);
  // The edit takes digits only; the level reaches the query as a number.
  QTest::keyClicks(ed, " OR 1=1");
  EXPECT_EQ(ed->text(), "311");
}

TEST_F(ListingsTest, ManyRowsBreakIntoPagesEachWithItsHeaderAndTheRowsInOrder) {
  // 150 accountants with codes 100 to 249; with the installation's three, the total is 153.
  std::vector<Instalacao::Linha> linhas;
  for (int i = 100; i < 250; ++i)
    linhas.push_back({{"cod_ctd", std::to_string(i)}, {"nom_ctd", "Contador " + std::to_string(i)}});
  inst.InsereVarias("TbCtd", linhas);
  zz::TListingForm* f = Abre(kCtd);
  ASSERT_TRUE(f);
  f->BtClick(1);
  const reports::Document& doc = f->LastDocument();
  ASSERT_GE(doc.pages.size(), 3u);
  std::vector<std::string> codigos;
  for (size_t p = 0; p < doc.pages.size(); ++p) {
    auto t = doc.texts(p);
    EXPECT_TRUE(EmOrdem(t, {"Mercado Boa Vista Ltda", "Listagem de Contadores", "Código", "Nome"})) << p;
    // rfind(…, 0) == 0 is a prefix test: it keeps only the inserted rows' names.
    for (const auto& s : t)
      if (s.rfind("Contador ", 0) == 0) codigos.push_back(s);
  }
  ASSERT_EQ(codigos.size(), 150u);
  // Rows follow code order across page breaks, none dropped or repeated.
  for (int i = 0; i < 150; ++i) EXPECT_EQ(codigos[size_t(i)], "Contador " + std::to_string(100 + i));
  EXPECT_TRUE(EmOrdem(doc.texts(doc.pages.size() - 1), {"Total:", "153"}));
  // The preview pages the same document.
  auto* pv = reports::TFPreview::dockedIn(f->Pn_Parent);
  ASSERT_NE(pv, nullptr);
  // The docked preview pages exactly the document the form kept as its last.
  EXPECT_EQ(pv->document(), doc);
}

// The preview, the saved archive and PDF and the printout take their pages as
// they are laid out; each is the whole layout's, page by page, with every
// text where the whole layout puts it, "Página n de m" included.
TEST_F(ListingsTest, PreviewSavesAndPrintoutGiveTheWholeLayoutsPages) {
  std::vector<Instalacao::Linha> linhas;
  for (int i = 100; i < 250; ++i)
    linhas.push_back({{"cod_ctd", std::to_string(i)}, {"nom_ctd", "Contador " + std::to_string(i)}});
  inst.InsereVarias("TbCtd", linhas);
  struct Caso {
    const Listagem* listagem;
    bool nDeM;  // the header prints "Página n de m"
  };
  for (const Caso& c : {Caso{&kCtd, false}, Caso{&kCtd, true}, Caso{&kEmp, false}, Caso{&kNiv, true}}) {
    SCOPED_TRACE(std::string(c.listagem->nome) + (c.nDeM ? " n de m" : ""));
    zz::TListingForm* f = Abre(*c.listagem);
    ASSERT_TRUE(f);
    // Turns the header's page-number variables into the "n de m" kind before the run, so the
    // layout must know the total page count while it draws each page.
    if (c.nDeM)
      for (auto& e : f->Report.pageHeader.items)
        if (auto* v = dynamic_cast<reports::SysVar*>(e.get()); v && v->var == reports::SysVarKind::PageNoDesc)
          v->var = reports::SysVarKind::PageNofM;
    f->BtClick(1);
    Processa();
    auto* pv = reports::TFPreview::dockedIn(f->Pn_Parent);
    ASSERT_NE(pv, nullptr);
    // The reference layout, computed independently of the preview from the form's report
    // definition.
    const reports::Document whole = reports::LayoutReport(f->Report);
    const size_t n = whole.pages.size();
    ASSERT_GE(n, 1u);
    // The guard includes c.nDeM, so the texts are checked only in those cases; with n = 4, page
    // index 1 must contain "Página 2 de 4".
    for (size_t p = 0; p < n && c.nDeM; ++p) {
      const std::string pagina = "Página " + std::to_string(p + 1) + " de " + std::to_string(n);
      EXPECT_TRUE(reports::testing::Contains(whole.texts(p), pagina)) << p;
    }
    ASSERT_EQ(pv->state().pageCount(), int(n));
    // Walks the preview page by page with its next button, comparing each shown page with the
    // reference one.
    for (size_t p = 0; p < n; ++p) {
      ASSERT_NE(pv->shownPage(), nullptr);
      EXPECT_TRUE(*pv->shownPage() == whole.pages[p]) << "page " << p;
      pv->BtNextClick();
    }
    const std::string base = inst.base + c.listagem->nome + (c.nDeM ? "nm" : "");
    pv->savePdf(base + "-salvo.pdf");
    // Replacing askLocation makes the archive save go straight to base + ".raf" with no file
    // dialog; only its confirmation box is scripted.
    pv->askLocation = [&](const std::string&) { return base + ".raf"; };
    {
      vcl::testing::ScriptedDialogs dlg;
      dlg.expect("Relatório salvo em " + base + ".raf", vcl::ModalResult::OK);
      pv->ToolButton2Click();
      Processa();
    }
    // The archive read back must equal the reference layout as a whole.
    EXPECT_EQ(reports::ReadArchive(base + ".raf"), whole);

    ImprimePdf(base + "-impresso.pdf");
    f->BtClick(2);
    // The saved PDF and the printed one must both have n pages, each with the reference page's
    // texts in order.
    for (const std::string& pdf : {base + "-salvo.pdf", base + "-impresso.pdf"}) {
      auto text = reports::testing::ReadPdfText(pdf);
      ASSERT_EQ(text.pages.size(), n) << pdf;
      for (size_t p = 0; p < n; ++p) EXPECT_TRUE(EmOrdem(Linhas(text.pages[p]), whole.texts(p))) << pdf << " " << p;
    }
    zz::LiberaForms();
  }
}

TEST_F(ListingsTest, AnEmptyResultShowsTheMessageAndStaysOnTheOptions) {
  Instalacao vazia;
  for (const Listagem* l : {&kEmp, &kOpr, &kNiv, &kCtd}) {
    SCOPED_TRACE(l->nome);
    // The queries read the empty installation; the host keeps its company.
    inst.host.empresa.DatabaseName = vazia.tabelas;
    inst.host.operador.DatabaseName = vazia.tabelas;
    inst.host.diretorioBase = vazia.base;
    zz::TListingForm* f = Abre(*l);
    ASSERT_TRUE(f);
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect(kVazio, vcl::ModalResult::OK);
    f->BtClick(1);
    dlg.verify();
    // The message comes as an information box, not an error one.
    EXPECT_EQ(dlg.calls().at(0).type, vcl::DlgType::Information);
    EXPECT_EQ(f->CurrentPage(), "Pg_Config");
    // The query is closed again after finding no rows.
    EXPECT_FALSE(f->Query.Active());
    EXPECT_EQ(reports::TFPreview::dockedIn(f->Pn_Parent), nullptr);
    EXPECT_EQ(vcl::cursorDepth(), 0);
    zz::LiberaForms();
  }
}

TEST_F(ListingsTest, AFailingQueryTakesEachListingsErrorPath) {
  // An empty temporary folder used as the database folder, so no table can be found there.
  QTemporaryDir semTabelas;
  const std::string nada = semTabelas.path().toStdString();
  // The log is removed so the check below sees only this run's entry.
  QFile::remove(QString::fromStdString(host::ErrorLogPath()));

  // Companies (A): the host reports the error, then logs the query in ErrosSQL.txt.
  inst.host.empresa.DatabaseName = nada;
  {
    zz::TListingForm* f = Abre(kEmp);
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect(vcl::ModalResult::OK);
    f->BtClick(1);
    ASSERT_EQ(dlg.calls().size(), 1u);
    EXPECT_EQ(dlg.calls()[0].text.rfind("Erro na consulta aos dados!\r\n", 0), 0u) << dlg.calls()[0].text;
    EXPECT_EQ(host::counters().trataErro, 1);
    EXPECT_EQ(host::counters().gravaErroSQL, 1);
    std::ifstream in(host::ErrorLogPath(), std::ios::binary);
    std::string log((std::istreambuf_iterator<char>(in)), {});
    // The log starts with the query's name and its SQL, lines separated by CRLF.
    EXPECT_EQ(log.rfind("QueryEmp\r\nSELECT *\r\nFROM TBEMP\r\nORDER BY NOM_EMP", 0), 0u) << log;
    EXPECT_EQ(f->CurrentPage(), "Pg_Config");
    EXPECT_EQ(vcl::cursorDepth(), 0);
    zz::LiberaForms();
  }
  // Operators (B): only the report.
  QFile::remove(QString::fromStdString(host::ErrorLogPath()));
  // The counters are cumulative since SetUp: gravaErroSQL was 1 after the companies' run and must
  // still be 1, and no log file may appear for operators.
  inst.host.operador.DatabaseName = nada;
  {
    zz::TListingForm* f = Abre(kOpr);
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect(vcl::ModalResult::OK);
    f->BtClick(2);
    ASSERT_EQ(dlg.calls().size(), 1u);
    EXPECT_EQ(dlg.calls()[0].text.rfind("Não foi possível abrir consulta!\r\n", 0), 0u);
    EXPECT_EQ(host::counters().gravaErroSQL, 1);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(host::ErrorLogPath())));
    EXPECT_EQ(vcl::cursorDepth(), 0);
    zz::LiberaForms();
  }
  // Levels and accountants (C): the application's error box with the error's text.
  inst.host.diretorioBase = nada + "/";
  for (const Listagem* l : {&kNiv, &kCtd}) {
    SCOPED_TRACE(l->nome);
    zz::TListingForm* f = Abre(*l);
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect(vcl::ModalResult::OK);
    // A real mouse click on Bt1, so the path through the button's signal is exercised as well.
    QTest::mouseClick(f->Bt1, Qt::LeftButton);
    ASSERT_EQ(dlg.calls().size(), 1u);
    EXPECT_EQ(dlg.calls()[0].type, vcl::DlgType::Error);
    EXPECT_FALSE(dlg.calls()[0].text.empty());
    EXPECT_EQ(f->CurrentPage(), "Pg_Config");
    EXPECT_EQ(vcl::cursorDepth(), 0);
    zz::LiberaForms();
  }
  // The companies' run gave 1, so operators, levels and accountants together add exactly one more
  // call.
  EXPECT_EQ(host::counters().trataErro, 2);
}

// The host's routine fails in the report's header, while the preview lays
// the pages out: the error is shown and the form is back on its options.
int g_antes = 0;
// The first call, before the query, passes; every later one throws, so the failure comes from the
// header while pages are laid out; g_antes is reset before each listing.
void AntesConsultaQueFalhaNoCabecalho() {
  if (++g_antes > 1) throw std::runtime_error("Falha do programa no cabecalho");
}

TEST_F(ListingsTest, AReportThatFailsWhileLaidOutLeavesTheOptionsShown) {
  for (const Listagem* l : {&kEmp, &kOpr, &kNiv, &kCtd}) {
    SCOPED_TRACE(l->nome);
    zz::TListingForm* f = Abre(*l);
    ASSERT_TRUE(f);
    f->show();
    zz::Pool().ProcAntesConsulta = AntesConsultaQueFalhaNoCabecalho;
    g_antes = 0;
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect("Falha do programa no cabecalho", vcl::ModalResult::OK);
    f->BtClick(1);
    Processa();
    dlg.verify();
    EXPECT_EQ(f->CurrentPage(), "Pg_Config");
    // The failed preview leaves the form neither maximised nor with a preview docked, and no
    // preview panel is registered.
    EXPECT_FALSE(f->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(reports::TFPreview::dockedIn(f->Pn_Parent), nullptr);
    EXPECT_EQ(zz::PainelPreview(), nullptr);
    EXPECT_EQ(vcl::cursorDepth(), 0);
    // The next run, with the host's routine well again, previews.
    zz::Pool().ProcAntesConsulta = [] {};
    f->BtClick(1);
    Processa();
    EXPECT_NE(reports::TFPreview::dockedIn(f->Pn_Parent), nullptr);
    EXPECT_EQ(f->CurrentPage(), "Pg_Visualizacao");
    zz::LiberaForms();
  }
}

TEST_F(ListingsTest, EscClosesOnlyTheFormsOwnPreviewScreenshotsOfOptionsAndPreview) {
  zz::TListingForm* emp = Abre(kEmp);
  zz::TListingForm* ctd = Abre(kCtd);
  ASSERT_TRUE(emp && ctd);
  // A fixed size so the two screenshots are comparable between runs.
  emp->resize(900, 600);
  Processa();
  vcl::testing::saveScreenshotAs(emp, "ForCfEmp-Pg_Config");
  emp->BtClick(1);
  ctd->BtClick(1);
  Processa();
  vcl::testing::saveScreenshotAs(emp, "ForCfEmp-Pg_Visualizacao");
  auto* pvEmp = reports::TFPreview::dockedIn(emp->Pn_Parent);
  auto* pvCtd = reports::TFPreview::dockedIn(ctd->Pn_Parent);
  ASSERT_TRUE(pvEmp && pvCtd);
  EXPECT_EQ(pvEmp->parentWidget(), emp->Pn_Parent);

  // Esc in the accountants' form: its preview goes, the company's stays.
  QPointer<reports::TFPreview> guardaEmp = pvEmp;
  ctd->FormKeyDown(Qt::Key_Escape);
  Processa();
  EXPECT_EQ(reports::TFPreview::dockedIn(ctd->Pn_Parent), nullptr);
  EXPECT_EQ(ctd->CurrentPage(), "Pg_Config");
  EXPECT_TRUE(guardaEmp);
  EXPECT_EQ(emp->CurrentPage(), "Pg_Visualizacao");

  // Esc on the options page closes the form, with ProcFechamento once.
  QPointer<zz::TListingForm> g = ctd;
  // With the preview gone, a second Esc on the options page closes the form itself and clears its
  // global.
  ctd->FormKeyDown(Qt::Key_Escape);
  Processa();
  EXPECT_TRUE(g.isNull());
  EXPECT_EQ(host::counters().fechamento, 1);
  EXPECT_EQ(zz::ForCFCtd, nullptr);
  EXPECT_NE(zz::ForCfEmp, nullptr);
}

}  // namespace

namespace {

// A 40 by 20 PNG of one colour, returned as raw bytes for the company's image field.
std::string Logo(QColor cor) {
  QImage img(40, 20, QImage::Format_RGB32);
  img.fill(cor);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes.toStdString();
}

// Finds the company by cod_emp and stores the bytes in imag_emp; the ASSERT only returns from this
// helper, leaving the caller running.
void PoeLogo(const std::string& tabelas, int empresa, const std::string& bytes) {
  bde::TTable t;
  t.DatabaseName = tabelas;
  t.TableName = "TbEmp";
  t.Open();
  ASSERT_TRUE(t.Locate("cod_emp", bde::Variant(int64_t{empresa})));
  t.Edit();
  t.FieldByName("imag_emp")->SetValue(bde::Variant(bytes));
  t.Post();
}

// Counts image items on the first page only, where the header with the logo is.
size_t Imagens(const reports::Document& d) {
  return size_t(std::count_if(d.pages.at(0).items.begin(), d.pages.at(0).items.end(),
                              [](const reports::DrawItem& i) { return i.kind == reports::ItemKind::Image; }));
}

TEST_F(ListingsTest, TheHeaderShowsTheCurrentCompanysNameAndLogoAlsoFromAnotherFolder) {
  PoeLogo(inst.tabelas, 2, Logo(Qt::red));
  Instalacao outra;
  outra.Popula();
  PoeLogo(outra.tabelas, 1, Logo(Qt::blue));

  struct Caso {
    Instalacao* instalacao;
    int empresa;
    const char* nome;
    size_t imagens;
  } casos[] = {{&inst, 1, "Mercado Boa Vista Ltda", 0},
               {&inst, 2, "Armazem Central", 1},
               {&outra, 1, "Mercado Boa Vista Ltda", 1},
               {&inst, 1, "Mercado Boa Vista Ltda", 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome + std::string(" ") + std::to_string(c.empresa));
    host::Sessao s;
    // Opens a session on an installation's base folder with the company and operator codes.
    s.Abre(c.instalacao->base, c.empresa, 1);
    host::ChamaExportPadrao(fListagem_Ctd, s);
    ASSERT_TRUE(zz::ForCFCtd);
    zz::ForCFCtd->BtClick(1);
    const reports::Document& d = zz::ForCFCtd->LastDocument();
    EXPECT_TRUE(EmOrdem(d.texts(0), {c.nome, "Listagem de Contadores"}));
    EXPECT_EQ(Imagens(d), c.imagens);
    zz::LiberaForms();
  }
}

int g_icones = 0;
std::string g_icone;
// Installed as ProcIconeForm: counts its calls, checks the form asking, and answers with g_icone
// as the icon file.
void IconeDoTeste(const std::string& form, std::string& arquivo) {
  ++g_icones;
  EXPECT_EQ(form, "ForCfOpr");
  arquivo = g_icone;
}

TEST_F(ListingsTest, ActivationAsksForTheIconOnlyWhenTheOperatorWantsIcons) {
  const std::string icone = inst.base + "opr.png";
  QImage(16, 16, QImage::Format_RGB32).save(QString::fromStdString(icone));
  struct Caso {
    int operador;
    std::string resposta;
    int chamadas;
    bool icone;
  } casos[] = {{1, icone, 0, false}, {4, "", 1, false}, {4, icone, 2, true}};
  // Operator 4 is inserted once, before the loop, with cit_opr "S".
  inst.Insere("TbOpr", {{"cod_opr", "4"}, {"nom_opr", "Com Ícones"}, {"cit_opr", "S"}});
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.operador);
    host::Sessao s;
    s.Abre(inst.base, 1, c.operador);
    host::ChamaExportPadrao(fListagem_Opr, s);
    zz::Pool().ProcIconeForm = IconeDoTeste;
    g_icones = 0;
    g_icone = c.resposta;
    // Activations are compared with the count before this call, since the counter runs on over the
    // cases.
    const int ativacoes = host::counters().ativacao;
    zz::ForCfOpr->FormActivate();
    EXPECT_EQ(host::counters().ativacao, ativacoes + 1);
    EXPECT_EQ(g_icones, c.chamadas);
    EXPECT_EQ(!zz::ForCfOpr->windowIcon().isNull(), c.icone);
    zz::LiberaForms();
  }
}

}  // namespace
