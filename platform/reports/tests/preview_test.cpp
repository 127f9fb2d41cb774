// The previewer: its decisions headless, then the docked widget driven by
// clicks and keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/reports/archive.h"
#include "platform/reports/errors.h"
#include "platform/reports/layout.h"
#include "platform/reports/long_wait.h"
#include "platform/reports/preview.h"
#include "platform/reports/tests/pdf_text.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/testing/screenshot.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace reports {
namespace {

using Action = PreviewState::Action;

TEST(PreviewState, NavigationStaysWithinThePages) {
  PreviewState s(3);
  struct Step {
    bool (PreviewState::*move)();
    bool changed;
    int page;
  };
  const Step steps[] = {{&PreviewState::prior, false, 0}, {&PreviewState::next, true, 1},
                        {&PreviewState::last, true, 2},   {&PreviewState::next, false, 2},
                        {&PreviewState::prior, true, 1},  {&PreviewState::first, true, 0}};
  for (const Step& st : steps) {
    EXPECT_EQ((s.*st.move)(), st.changed);
    EXPECT_EQ(s.page(), st.page);
  }
  PreviewState empty(0);
  EXPECT_FALSE(empty.last());
  EXPECT_EQ(empty.page(), 0);
}

TEST(PreviewState, ZoomCyclesFrom100Through25_50_75) {
  PreviewState s(1);
  std::vector<int> seen{s.zoom()};
  for (int i = 0; i < 5; ++i) {
    s.zoomClick();
    seen.push_back(s.zoom());
  }
  EXPECT_EQ(seen, (std::vector<int>{100, 25, 50, 75, 100, 25}));
}

TEST(PreviewState, KeysComparedWithTheWholeModifierState) {
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    bool consumed;
    Action action;
  };
  const Case cases[] = {
      {Qt::Key_Escape, Qt::NoModifier, true, Action::Close},
      {Qt::Key_PageDown, Qt::NoModifier, true, Action::Next},
      {Qt::Key_PageDown, Qt::ControlModifier, true, Action::Last},
      {Qt::Key_PageDown, Qt::ShiftModifier, true, Action::None},
      {Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier, true, Action::None},
      {Qt::Key_PageUp, Qt::NoModifier, true, Action::Prior},
      {Qt::Key_PageUp, Qt::ControlModifier, true, Action::First},
      {Qt::Key_PageUp, Qt::AltModifier, true, Action::None},
      {Qt::Key_PageDown, Qt::KeypadModifier, true, Action::Next},
      {Qt::Key_End, Qt::NoModifier, true, Action::Last},
      {Qt::Key_End, Qt::ControlModifier, true, Action::Last},
      {Qt::Key_End, Qt::KeypadModifier, true, Action::Last},
      {Qt::Key_Home, Qt::NoModifier, true, Action::First},
      {Qt::Key_Home, Qt::ControlModifier, true, Action::First},
      {Qt::Key_End, Qt::ShiftModifier, false, Action::None},
      {Qt::Key_Home, Qt::AltModifier, false, Action::None},
      {Qt::Key_Return, Qt::NoModifier, false, Action::None},
  };
  for (const Case& c : cases) {
    auto r = PreviewState::keyAction(c.key, c.mods);
    EXPECT_EQ(r.consumed, c.consumed) << c.key << " " << int(c.mods);
    EXPECT_EQ(r.action, c.action) << c.key << " " << int(c.mods);
  }
}

TEST(PreviewState, OneCloseIsAllowedPerActivation) {
  PreviewState s(1);
  EXPECT_TRUE(s.closeQuery());
  EXPECT_FALSE(s.closeQuery());
  s.activate();
  EXPECT_TRUE(s.closeQuery());
}

Document Pages(int n) {
  Document d;
  d.name = "Report";
  for (int i = 0; i < n; ++i) {
    Page p;
    DrawItem t;
    t.x = 10;
    t.y = 10;
    t.w = 100;
    t.h = 5;
    t.text = "página " + std::to_string(i + 1);
    p.items.push_back(t);
    d.pages.push_back(p);
  }
  return d;
}

// A listing form stand-in: a window with its dock panel.
struct Form {
  Form() {
    window.resize(800, 600);
    auto* lay = new QVBoxLayout(&window);
    panel = new QWidget(&window);
    panel->setObjectName("Pn_Parent");
    panel->setFocusPolicy(Qt::StrongFocus);
    lay->addWidget(panel);
    window.show();
  }
  QWidget window;
  QWidget* panel;
};

void Settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

QToolButton* Button(TFPreview* p, const char* name) {
  auto* b = p->findChild<QToolButton*>(name);
  EXPECT_NE(b, nullptr) << name;
  return b;
}

TEST(Previewer, DocksIntoItsPanelAndPagesByButtonsAndKeys) {
  Form form;
  QPointer<TFPreview> p = new TFPreview(Pages(4), form.panel);
  vcl::testing::ScreenshotOnFailure shot(&form.window, "preview");
  EXPECT_EQ(TFPreview::dockedIn(form.panel), p.data());
  EXPECT_EQ(p->parentWidget(), form.panel);
  Settle();
  EXPECT_EQ(p->geometry().size(), form.panel->size());  // fills the panel

  QTest::mouseClick(Button(p, "BtNext"), Qt::LeftButton);
  EXPECT_EQ(p->state().page(), 1);
  QTest::mouseClick(Button(p, "BtLast"), Qt::LeftButton);
  EXPECT_EQ(p->state().page(), 3);
  QTest::mouseClick(Button(p, "BtPrior"), Qt::LeftButton);
  EXPECT_EQ(p->state().page(), 2);
  QTest::mouseClick(Button(p, "BtFirst"), Qt::LeftButton);
  EXPECT_EQ(p->state().page(), 0);

  // Keys reach the previewer from the page view inside the scroll area too.
  QWidget* view = p->findChild<QWidget*>("PPreview");
  ASSERT_NE(view, nullptr);
  QTest::keyClick(view, Qt::Key_PageDown);
  EXPECT_EQ(p->state().page(), 1);
  QTest::keyClick(view, Qt::Key_PageDown, Qt::ShiftModifier);
  EXPECT_EQ(p->state().page(), 1);
  QTest::keyClick(p, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(p->state().page(), 3);
  QTest::keyClick(p, Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(p->state().page(), 0);
  // End and Home from the page view, not taken by its scroll area.
  QTest::keyClick(view, Qt::Key_End);
  EXPECT_EQ(p->state().page(), 3);
  QTest::keyClick(view, Qt::Key_Home);
  EXPECT_EQ(p->state().page(), 0);
  EXPECT_EQ(vcl::cursorDepth(), 0);  // the hourglass went after each move
}

// The toolbar's pictures are read once: a second preview opens with the same ones.
TEST(Previewer, ASecondPreviewTakesTheToolbarPicturesTheFirstRead) {
  Form form;
  auto* a = new TFPreview(Pages(1), form.panel);
  auto* b = new TFPreview(Pages(1));
  for (const char* name : {"BtFirst", "BtPrior", "BtNext", "BtLast", "BtZoom", "BtPrinter", "ToolButton2", "BtExit"}) {
    ASSERT_FALSE(Button(a, name)->icon().isNull()) << name;
    EXPECT_EQ(Button(a, name)->icon().cacheKey(), Button(b, name)->icon().cacheKey()) << name;
  }
  delete b;
  delete a;
}

TEST(Previewer, ZoomChangesThePaintedSize) {
  Form form;
  auto* p = new TFPreview(Pages(1), form.panel);
  QSize full = p->renderCurrentPage().size();
  QTest::mouseClick(Button(p, "BtZoom"), Qt::LeftButton);
  EXPECT_EQ(p->state().zoom(), 25);
  QSize quarter = p->renderCurrentPage().size();
  EXPECT_NEAR(double(quarter.width() - 16) / (full.width() - 16), 0.25, 0.01);
  for (int z : {50, 75, 100}) {
    QTest::mouseClick(Button(p, "BtZoom"), Qt::LeftButton);
    EXPECT_EQ(p->state().zoom(), z);
  }
  EXPECT_EQ(p->renderCurrentPage().size(), full);
  delete p;
}

TEST(Previewer, EscClosesOnlyItsOwnPreviewAndGivesTheFocusToItsPanel) {
  Form a, b;
  QPointer<TFPreview> pa = new TFPreview(Pages(2), a.panel);
  QPointer<TFPreview> pb = new TFPreview(Pages(2), b.panel);
  QApplication::setActiveWindow(&b.window);
  QTest::keyClick(pb, Qt::Key_Escape);
  Settle();
  EXPECT_TRUE(pb.isNull());
  EXPECT_FALSE(pa.isNull());
  EXPECT_EQ(TFPreview::dockedIn(b.panel), nullptr);
  EXPECT_EQ(TFPreview::dockedIn(a.panel), pa.data());
  EXPECT_EQ(QApplication::focusWidget(), b.panel);
  // The form's own Esc closes what its panel holds.
  TFPreview::dockedIn(a.panel)->close();
  Settle();
  EXPECT_TRUE(pa.isNull());
}

TEST(Previewer, ASecondCloseIsRefusedUntilReactivated) {
  Form form;
  QPointer<TFPreview> p = new TFPreview(Pages(1), form.panel);
  EXPECT_TRUE(p->state().closeQuery());  // someone already spent the one close
  EXPECT_FALSE(p->close());
  Settle();
  ASSERT_FALSE(p.isNull());
  p->state().activate();
  EXPECT_TRUE(p->close());
  Settle();
  EXPECT_TRUE(p.isNull());
}

// A home folder of the test's own, with its documents folder.
struct UserHome {
  QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
  std::string dir = ::testing::TempDir() + "casa", documents = dir + "/Documents";
  UserHome() {
    QDir().mkpath(QString::fromStdString(documents));
    qputenv("HOME", QByteArray::fromStdString(dir));
    qunsetenv("XDG_CONFIG_HOME");
  }
  ~UserHome() {
    qputenv("HOME", home);
    if (!config.isEmpty()) qputenv("XDG_CONFIG_HOME", config);
    QDir(QString::fromStdString(dir)).removeRecursively();
  }
};

TEST(Previewer, SalvarWritesPdfWhenTheNameEndsInPdfAndAnArchiveOtherwise) {
  struct Case {
    const char* name;
    const char* begins;
  };
  const Case cases[] = {{"r.pdf", "%PDF"}, {"R.PDF", "%PDF"}, {"r.raf", "VOZRAF"}, {"relatorio", "VOZRAF"}};
  for (const Case& c : cases) {
    Form form;
    QPointer<TFPreview> p = new TFPreview(Pages(3), form.panel);
    const std::string path = ::testing::TempDir() + c.name;
    p->askLocation = [&](const std::string&) { return path; };
    {
      vcl::testing::ScriptedDialogs dlg;
      dlg.expect("Relatório salvo em " + path, vcl::ModalResult::OK);
      QTest::mouseClick(Button(p, "ToolButton2"), Qt::LeftButton);
      Settle();
    }
    EXPECT_TRUE(p.isNull()) << c.name;
    std::ifstream f(path, std::ios::binary);
    std::string head(std::strlen(c.begins), '\0');
    f.read(head.data(), std::streamsize(head.size()));
    EXPECT_EQ(head, c.begins) << c.name;
    if (head == "%PDF") {
      EXPECT_EQ(testing::ReadPdfText(path).pages.size(), 3u) << c.name;
    }
    std::remove(path.c_str());
  }
}

// A report of `rows` numbered rows, "Página n de m" on every page, and a
// count of its layouts.
struct Longa : PageSource {
  MemorySource src{{"NOME"}};
  Report r;
  ReportPages laid{r};
  int layouts = 0;
  explicit Longa(int rows) {
    for (int i = 0; i < rows; ++i) src.addRow({"linha " + std::to_string(i + 1)});
    r.source = &src;
    r.printDate = 46000;
    r.pageHeader.height = 10;
    r.pageHeader.add<SysVar>(Box{0, 0, 60, 5}, SysVarKind::PageNofM);
    r.detail.height = 5;
    r.detail.add<DBText>(Box{0, 0, 80, 5}, "NOME");
  }
  std::string name() const override { return laid.name(); }
  int pages(const std::function<bool(Page&)>& page) override {
    ++layouts;
    return laid.pages(page);
  }
  int pagesAsTheyGo(const std::function<bool(Page&)>& page) override {
    ++layouts;
    return laid.pagesAsTheyGo(page);
  }
};

// A page of the whole layout as the preview shows it before the count is
// known: "?" where the count prints.
Page BeforeTheCount(Page pg, int count) {
  for (DrawItem& it : pg.items)
    if (const size_t at = it.text.find(" de " + std::to_string(count)); at != std::string::npos)
      it.text = it.text.substr(0, at) + " de ?";
  return pg;
}

QString PageLabel(TFPreview* p) { return p->findChild<QLabel*>("Lb_Pagina")->text(); }

TEST(Previewer, ShowsTheFirstPageAtOnceAndTheCountOnceTheRestIsLaidOutBetweenEvents) {
  auto longa = std::make_unique<Longa>(20 * 53);
  Longa& l = *longa;
  const Document whole = LayoutReport(l.r);
  const int n = int(whole.pages.size());
  ASSERT_GT(n, 10);
  Form form;
  QPointer<TFPreview> p = new TFPreview(std::move(longa), form.panel);
  // Only the first page is laid out: it shows, "?" where the count goes.
  EXPECT_EQ(p->state().pageCount(), 1);
  EXPECT_FALSE(p->allLaidOut());
  ASSERT_NE(p->shownPage(), nullptr);
  EXPECT_TRUE(*p->shownPage() == BeforeTheCount(whole.pages[0], n));
  EXPECT_EQ(PageLabel(p), "  Página 1 de 1 (paginando...)  Zoom 100%");
  // The rest comes a slice at a time while the screen waits for events.
  for (int turns = 0; turns < 10 * n && !p->allLaidOut(); ++turns) QCoreApplication::processEvents();
  ASSERT_TRUE(p->allLaidOut());
  EXPECT_EQ(p->state().pageCount(), n);
  EXPECT_EQ(PageLabel(p), QStringLiteral("  Página 1 de %1  Zoom 100%").arg(n));
  EXPECT_TRUE(*p->shownPage() == whole.pages[0]);
  EXPECT_EQ(p->document(), whole);
  EXPECT_EQ(l.layouts, 1);
  delete p;
}

// No file of this process may grow while it lives (its writes fail).
struct NoFileGrows {
  rlimit old{};
  void (*oldSignal)(int) = nullptr;
  NoFileGrows() {
    ::getrlimit(RLIMIT_FSIZE, &old);
    oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = old;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~NoFileGrows() {
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
  }
};

// The first page shows before any page is written to the disk; the page
// laid out last is shown from memory, and goes to the disk when the next
// one comes.
TEST(PageWindow, ShowsTheFirstPageBeforeAnyIsWritten) {
  const Document d = Pages(3);
  DocumentPages src(&d);
  NoFileGrows full;
  PageWindow w(src);
  ASSERT_EQ(w.count(), 1);
  ASSERT_NE(w.page(0), nullptr);
  EXPECT_TRUE(*w.page(0) == d.pages[0]);
  EXPECT_THROW(w.layOut(1), EReportError);
}

TEST(Previewer, HoldsOnlyAWindowOfPagesWhilePagingThroughALongReport) {
  auto longa = std::make_unique<Longa>(150 * 53);
  Longa& l = *longa;
  const Document whole = LayoutReport(l.r);
  const int n = int(whole.pages.size());
  ASSERT_GT(n, 3 * PageWindow::kSize);
  Form form;
  QPointer<TFPreview> p = new TFPreview(std::move(longa), form.panel);
  EXPECT_EQ(l.layouts, 1);
  auto showing = [&](int k) {
    EXPECT_EQ(p->state().page(), k);
    EXPECT_LE(p->heldPages(), PageWindow::kSize) << k;
    const Page* shown = p->shownPage();
    ASSERT_NE(shown, nullptr) << k;
    // The last page goes when the count is known.
    const bool counted = p->allLaidOut() || k == n - 1;
    EXPECT_TRUE(*shown == (counted ? whole.pages[size_t(k)] : BeforeTheCount(whole.pages[size_t(k)], n))) << k;
  };
  showing(0);
  // Each page down lays out as far as the page it shows.
  for (int k = 1; k < n; ++k) {
    QTest::keyClick(p, Qt::Key_PageDown);
    EXPECT_GE(p->state().pageCount(), k + 1);
    showing(k);
  }
  // The last page lays out the end: the count shows on every page.
  QTest::keyClick(p, Qt::Key_PageDown, Qt::ControlModifier);
  ASSERT_TRUE(p->allLaidOut());
  ASSERT_EQ(p->state().pageCount(), n);
  showing(n - 1);
  // Laid out once: every later page comes from the disk.
  EXPECT_EQ(l.layouts, 1) << n;
  for (int k = n - 2; k >= n - 40; --k) {
    QTest::keyClick(p, Qt::Key_PageUp);
    showing(k);
  }
  QTest::keyClick(p, Qt::Key_PageUp, Qt::ControlModifier);
  showing(0);
  QTest::keyClick(p, Qt::Key_PageDown, Qt::ControlModifier);
  showing(n - 1);
  EXPECT_EQ(p->document(), whole);
  // Printing and saving take the same pages, without a layout.
  const std::string pdf = ::testing::TempDir() + "longa.pdf";
  p->savePdf(pdf);
  EXPECT_EQ(testing::ReadPdfText(pdf).pages.size(), size_t(n));
  std::remove(pdf.c_str());
  EXPECT_EQ(l.layouts, 1);
  delete p;
}

TEST(LongWait, ShowsAfterItsDelayHowFarItIs) {
  const WaitState w("Imprimindo", 2000);
  EXPECT_FALSE(w.shows(0));
  EXPECT_FALSE(w.shows(1999));
  EXPECT_TRUE(w.shows(2000));
  struct Case {
    int page, total;
    const char* text;
    int maximum;
  } cases[] = {{3, 10, "Imprimindo: página 3 de 10", 10}, {37, 0, "Imprimindo: página 37", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(w.text(c.page, c.total), c.text);
    EXPECT_EQ(w.maximum(c.total), c.maximum);
  }
}

// The wait's box shown at once, and the user's Esc pressed in it as soon as
// it shows; what it said is kept.
struct EscNaEspera {
  int64_t antes = LongWait::showAfterMs();
  QTimer esc;
  QString disse;
  EscNaEspera() {
    LongWait::showAfterMs() = 0;
    QObject::connect(&esc, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QProgressDialog*>(w); box && box->objectName() == "Espera" && box->isVisible()) {
          disse = box->labelText();
          QTest::keyClick(box, Qt::Key_Escape);
        }
    });
    esc.start(0);
  }
  ~EscNaEspera() { LongWait::showAfterMs() = antes; }
};

std::string Conteudo(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// "Última", "Imprimir" and "Salvar" of a long report say how far they are
// and stop at Esc: the preview stays on its page, the pages laid out so far
// are kept, and a file under the chosen name is left as it was.
TEST(Previewer, EscStopsTheLastPageAPrintAndASaveLeavingThePreviewAndTheFileAsTheyWere) {
  enum class Acao { Ultima, Imprime, Salva };
  struct Case {
    const char* name;
    Acao acao;
    const char* arquivo;  // the file the action writes, there before with other bytes
    bool paginada;        // every page laid out before: it stops while writing
  } cases[] = {{"last page", Acao::Ultima, nullptr, false},
               {"print while laying out", Acao::Imprime, "impresso.pdf", false},
               {"print to a PDF file while printing", Acao::Imprime, "impresso.pdf", true},
               {"save while laying out", Acao::Salva, "salvo.pdf", false},
               {"save as PDF while writing", Acao::Salva, "salvo.pdf", true},
               {"save as archive while writing", Acao::Salva, "salvo.raf", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto longa = std::make_unique<Longa>(300 * 53);
    Form form;
    QPointer<TFPreview> p = new TFPreview(std::move(longa), form.panel);
    const std::string path = ::testing::TempDir() + (c.arquivo ? c.arquivo : "");
    if (c.arquivo) std::ofstream(path, std::ios::binary) << "antigo";
    p->askLocation = [&](const std::string&) { return path; };
    p->choosePrinter = [&](QPrinter& pr) {
      pr.setOutputFormat(QPrinter::PdfFormat);
      pr.setOutputFileName(QString::fromStdString(path));
      return true;
    };
    if (c.paginada) {
      ASSERT_TRUE(p->layOutWhole());
    }
    const int paginas = p->state().pageCount();
    const bool todas = p->allLaidOut();
    {
      vcl::testing::ScriptedDialogs semMensagem;
      EscNaEspera esc;
      const char* botao = c.acao == Acao::Ultima ? "BtLast" : c.acao == Acao::Imprime ? "BtPrinter" : "ToolButton2";
      QTest::mouseClick(Button(p, botao), Qt::LeftButton);
      EXPECT_TRUE(esc.disse.contains(QStringLiteral("página"))) << esc.disse.toStdString();
      semMensagem.verify();
    }
    ASSERT_FALSE(p.isNull());
    EXPECT_EQ(p->state().page(), 0);
    EXPECT_EQ(p->allLaidOut(), todas);
    EXPECT_GE(p->state().pageCount(), paginas);
    EXPECT_EQ(vcl::cursorDepth(), 0);
    if (c.arquivo) {
      EXPECT_EQ(Conteudo(path), "antigo");
      EXPECT_FALSE(QFile::exists(QString::fromStdString(path) + ".parcial"));
      std::remove(path.c_str());
    }
    // Not stopped, it goes to the end.
    QTest::mouseClick(Button(p, "BtLast"), Qt::LeftButton);
    EXPECT_TRUE(p->allLaidOut());
    EXPECT_EQ(p->state().page(), p->state().pageCount() - 1);
    delete p;
  }
}

TEST(Previewer, SaveArchiveRefusesABlankPlaceAndSavesUnderTheProposedNameOnCancel) {
  Form form;
  QPointer<TFPreview> p = new TFPreview(Pages(3), form.panel);
  {
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect("Informe o Local para salvar o relatório!", vcl::ModalResult::OK);
    p->askLocation = [](const std::string&) { return std::string("   "); };
    QTest::mouseClick(Button(p, "ToolButton2"), Qt::LeftButton);
    Settle();
    ASSERT_FALSE(p.isNull());  // the preview stays
  }
  // The user's documents folder, never the program's (which may be read-only).
  UserHome home;
  std::string proposed = p->proposedArchiveName();
  EXPECT_EQ(proposed, home.documents + "/Report.raf");
  Document shown = p->document();
  // A place that cannot be written: the preview says why and stays.
  const std::string semPasta = ::testing::TempDir() + "nao-existe/r.raf";
  p->askLocation = [&](const std::string&) { return semPasta; };
  {
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect("Não foi possível gravar o relatório em " + semPasta, vcl::ModalResult::OK);
    QTest::mouseClick(Button(p, "ToolButton2"), Qt::LeftButton);
    Settle();
    ASSERT_FALSE(p.isNull());
  }
  p->askLocation = [](const std::string& proposedName) { return proposedName; };  // a cancel
  {
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect("Relatório salvo em " + proposed, vcl::ModalResult::OK);
    QTest::mouseClick(Button(p, "ToolButton2"), Qt::LeftButton);
    Settle();
  }
  EXPECT_TRUE(p.isNull());  // saving closes the preview
  EXPECT_EQ(ReadArchive(proposed), shown);

  // The archive shows again in a new previewer.
  QPointer<TFPreview> again = TFPreview::openArchive(proposed, form.panel);
  again->BtLastClick();  // its pages come as a report's do: the last one gives the count
  EXPECT_EQ(again->state().pageCount(), 3);
  EXPECT_EQ(again->document(), shown);
  delete again;
  std::remove(proposed.c_str());

  std::string bad = ::testing::TempDir() + "bad.raf";
  std::ofstream(bad) << "not a report";
  EXPECT_THROW(TFPreview::openArchive(bad, form.panel), EArchiveError);
  EXPECT_EQ(TFPreview::dockedIn(form.panel), nullptr);
  std::remove(bad.c_str());
}

TEST(Previewer, PrintsThroughTheChosenPrinterAndSavesPdf) {
  Form form;
  auto* p = new TFPreview(Pages(3), form.panel);
  std::string printed = ::testing::TempDir() + "printed.pdf";
  bool cancel = true;
  p->choosePrinter = [&](QPrinter& pr) {
    pr.setOutputFormat(QPrinter::PdfFormat);
    pr.setOutputFileName(QString::fromStdString(printed));
    return !cancel;
  };
  QTest::mouseClick(Button(p, "BtPrinter"), Qt::LeftButton);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(printed)));  // cancelled
  cancel = false;
  QTest::mouseClick(Button(p, "BtPrinter"), Qt::LeftButton);
  auto text = testing::ReadPdfText(printed);
  ASSERT_EQ(text.pages.size(), 3u);
  EXPECT_NE(text.pages[2].find("página 3"), std::string::npos);

  std::string pdf = ::testing::TempDir() + "saved.pdf";
  p->savePdf(pdf);
  EXPECT_EQ(testing::ReadPdfText(pdf).pages.size(), 3u);
  std::remove(printed.c_str());
  std::remove(pdf.c_str());
  delete p;
}

// A report not laid out before its print dialog (the listing form's
// "Imprimir"): the range as offered prints every page, past 9 999 too, and a
// range can name any page of it.
TEST(Previewer, APrintOfAllPagesPrintsThemAllAndARangeMayNameAnyPage) {
  constexpr int kPaginas = 10003;
  MemorySource src({"N"});
  for (int i = 1; i <= kPaginas; ++i) src.addRow({i});
  Report r;
  r.source = &src;
  r.detail.height = 280;  // a page a row
  r.detail.add<DBText>(Box{0, 0, 40, 5}, "N");
  struct Caso {
    int from, to;  // 0: as offered
    int first, count;
  } casos[] = {{0, 0, 1, kPaginas}, {10000, 10002, 10000, 3}, {10002, 20000, 10002, 2}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
    ReportPages pages(r);
    const std::string pdf = ::testing::TempDir() + "todas.pdf";
    std::remove(pdf.c_str());
    ASSERT_TRUE(PrintWithDialog(pages, 0, nullptr, [&](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(QString::fromStdString(pdf));
      if (c.from) p.setFromTo(c.from, c.to);
      return true;
    }));
    const auto lido = testing::ReadPdfText(pdf);
    ASSERT_EQ(lido.pages.size(), size_t(c.count));
    EXPECT_NE(lido.pages.front().find(std::to_string(c.first)), std::string::npos);
    EXPECT_NE(lido.pages.back().find(std::to_string(c.first + c.count - 1)), std::string::npos);
    std::remove(pdf.c_str());
  }
}

TEST(Previewer, WithoutAPanelItIsABorderlessWindowOfItsOwn) {
  QPointer<TFPreview> p = new TFPreview(Pages(1));
  EXPECT_TRUE(p->isWindow());
  EXPECT_TRUE(p->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(p->windowTitle(), QString("Visualizar"));
  // Within its screen, and its toolbar fits a screen 1024 wide.
  Settle();
  const QRect tela = p->screen()->availableGeometry();
  EXPECT_TRUE(tela.contains(p->frameGeometry())) << p->frameGeometry().width() << "x" << p->frameGeometry().height();
  EXPECT_LE(p->minimumSizeHint().width(), 1024);
  QTest::mouseClick(Button(p, "BtExit"), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(p.isNull());
}

}  // namespace
}  // namespace reports
