// The host's way in: libzuduzaver.so loaded by absolute path, exactly the
// fifty exports visible, a listing shown and previewed through an export.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <set>

#include "platform/reports/preview.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "roredez/binding/ChamaRoredez.h"
#include "tools/listing-host/host_routines.h"
#include "tools/listing-host/testing/fixture.h"

namespace {

// The fifty export names the library must resolve with dlsym; the static_asserts in two tests pin
// the length to 50, and host::Listagens() is expected to hold the same count.
const char* const kExports[] = {
    "fListagem_Rastreamento", "fListagem_QuebTec",     "fListagem_Dum",        "fListagem_Locais",
    "fListagem_Proc",         "fListagem_Obs",         "fListagem_Fnl",        "fListagem_ModTrib",
    "fListagem_SitTrib",      "fListagem_Ven",         "fListagem_Tra",        "fListagem_Cond",
    "fListagem_Servicos",     "fListagem_Produtos_CM", "fListagem_Juros",      "fListagem_Transferencias",
    "fListagem_Paises",       "fListagem_Outras",      "fListagem_Isentas",    "fListagem_Beneficios",
    "fListagem_Descontos",    "fListagem_Naturezas",   "fListagem_Upf",        "fListagem_Clas",
    "fListagem_Grupos",       "fListagem_Produtos",    "fListagem_Protocolos", "fListagem_Processos",
    "fListagem_Cnae",         "fListagem_Cae",         "fListagem_Orgaos",     "fListagem_Selic",
    "fListagem_Ufir",         "fListagem_Simples",     "fListagem_Tab",        "fListagem_Cor",
    "fListagem_Demo",         "fListagem_Cen",         "fListagem_Ctd",        "fListagem_Ban",
    "fListagem_For",          "fListagem_Cli",         "fListagem_Lot",        "fListagem_PlaG",
    "fListagem_Pla",          "fListagem_Niv",         "fListagem_Opr",        "fListagem_Emp",
    "fListagem_His",          "fListagem_ReD"};

// The mean grey of a part of the bar as it is drawn.
double Cinza(QScrollBar* barra, QStyle::SubControl parte) {
  // The option is filled from the bar's live range, position and steps so that subControlRect
  // returns the same geometry the style used when it drew the bar.
  QStyleOptionSlider opt;
  opt.initFrom(barra);
  opt.subControls = QStyle::SC_All;
  opt.orientation = barra->orientation();
  opt.minimum = barra->minimum();
  opt.maximum = barra->maximum();
  opt.sliderPosition = barra->sliderPosition();
  opt.sliderValue = barra->value();
  opt.pageStep = barra->pageStep();
  opt.singleStep = barra->singleStep();
  // Each side is pulled in by 2 pixels so borders and edge shading stay out of the mean; a 16×100
  // slider rect is sampled as 12×96.
  const QRect r = barra->style()->subControlRect(QStyle::CC_ScrollBar, &opt, parte, barra).adjusted(2, 2, -2, -2);
  // grab() renders the bar alone, so the pixel coordinates are in the bar's own space, the same
  // space subControlRect uses.
  const QImage img = barra->grab().toImage();
  double soma = 0;
  int n = 0;
  // qGray maps each pixel to a 0–255 grey, and n counts every sampled pixel, so the result is a
  // plain average over the shrunken rect.
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x, ++n) soma += qGray(img.pixel(x, y));
  // A part with no area would leave n at 0; the expectation flags it, and the zero fallback avoids
  // a division by zero.
  EXPECT_GT(n, 0);
  return n ? soma / n : 0;
}

// Scrolling to the middle item leaves both track parts visible above and below the handle, so each
// can be compared with it.
TEST(ListingHost, TheListOfListingsDrawsItsScrollBarHandleDarkerThanItsTrack) {
  QWidget janela;
  QListWidget* lista = host::ListaDeListagens(&janela);
  EXPECT_EQ(lista->count(), 50);
  // Fifty items do not fit in a 300-pixel view, so the vertical bar has to appear.
  lista->setGeometry(0, 0, 300, 300);
  janela.resize(300, 300);
  janela.show();
  lista->scrollToItem(lista->item(25));
  // Showing and scrolling take effect through queued events, so they are processed before the
  // bar's visibility and value are read.
  QCoreApplication::processEvents();
  QScrollBar* barra = lista->verticalScrollBar();
  ASSERT_TRUE(barra->isVisible());
  ASSERT_GT(barra->value(), 0);
  const double alca = Cinza(barra, QStyle::SC_ScrollBarSlider);
  // A lower mean grey means darker, so the handle must be darker than the track on both sides.
  EXPECT_LT(alca, Cinza(barra, QStyle::SC_ScrollBarSubPage));
  EXPECT_LT(alca, Cinza(barra, QStyle::SC_ScrollBarAddPage));
}

// Two listings of one title ("Listagem de Lotes", "Listagem de Produtos")
// read apart in the list; every item opens its own export.
TEST(ListingHost, EveryItemOfTheListReadsApartFromTheOthers) {
  // The list is built without being shown, since only item texts and item data are read.
  QWidget janela;
  QListWidget* lista = host::ListaDeListagens(&janela);
  // Sets drop duplicates, so a set smaller than the item count means two items share a text or an
  // export name.
  std::set<QString> textos, exports;
  for (int i = 0; i < lista->count(); ++i) {
    textos.insert(lista->item(i)->text());
    // Each item keeps the name of its export under Qt::UserRole.
    exports.insert(lista->item(i)->data(Qt::UserRole).toString());
  }
  EXPECT_EQ(textos.size(), size_t(lista->count()));
  EXPECT_EQ(exports.size(), size_t(lista->count()));
  for (const char* t : {"Listagem de Lotes (contábeis)", "Listagem de Lotes (financeiros)",
                        "Listagem de Produtos (completa)", "Listagem de Produtos (resumida)", "Listagem de Clientes"})
    EXPECT_TRUE(textos.count(QString::fromUtf8(t))) << t;
}

// Every name in kExports must resolve in the loaded library, and the three internal symbols below
// must not.
TEST(ListingHost, TheLibraryShowsTheFiftyExportsAndHidesItsOwnRoutines) {
  void* lib = host::CarregaBiblioteca(VOZ_BIN_DIR);
  ASSERT_NE(lib, nullptr);
  static_assert(std::size(kExports) == 50);
  for (const char* e : kExports) EXPECT_NE(dlsym(lib, e), nullptr) << e;
  // Its own routines stay inside.
  for (const char* internal : {"_ZN2zz4PoolEv", "_ZN2zz17PreparaTabPadroesEv",
                               "_ZN2zz11QuebraTextoERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEi"})
    EXPECT_EQ(dlsym(lib, internal), nullptr) << internal;
  // Only an absolute folder is accepted; a relative one raises std::runtime_error instead of
  // returning a handle.
  EXPECT_THROW(host::CarregaBiblioteca("relativo"), std::runtime_error);
}

TEST(ListingHost, AnExportCalledThroughTheLoadedLibraryShowsAndPreviewsItsListing) {
  // The fixture fills the installation and opens the host before the export is called, so the form
  // has rows to show.
  zz::testing::Instalacao inst;
  inst.Popula();
  inst.AbreHost();
  void* lib = host::CarregaBiblioteca(VOZ_BIN_DIR);
  // ExportPadrao looks the export up by name and yields null when it is absent, which the
  // assertion stops on.
  zz::TStandardExport fn = host::ExportPadrao(lib, "fListagem_Ctd");
  ASSERT_NE(fn, nullptr);
  host::ChamaExportPadrao(fn, inst.host);
  QWidget* form = nullptr;
  // Of all top-level widgets, the last visible one with the form's object name is taken, because
  // earlier closed forms may still be alive.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "ForCFCtd" && w->isVisible()) form = w;
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle(), "Listagem de Contadores");
  // On this form, the "visualizar" button has the object name BtCfBan1.
  auto* visualizar = form->findChild<QPushButton*>("BtCfBan1");
  ASSERT_NE(visualizar, nullptr);
  visualizar->click();
  QWidget* panel = form->findChild<QWidget*>("Pn_Parent");
  ASSERT_NE(panel, nullptr);
  // After the click, the preview is expected to sit docked inside the form's Pn_Parent panel
  // rather than in its own window.
  auto* pv = reports::TFPreview::dockedIn(panel);
  ASSERT_NE(pv, nullptr);
  auto texts = pv->document().allTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Mercado Boa Vista Ltda"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Álvaro Dias"), texts.end());
  form->close();
  // Deletions posted while the form closes run here; the host's fechamento counter is then
  // expected to read 1.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(host::counters().fechamento, 1);
}

}  // namespace

#include "tools/voz-demo/installer.h"

namespace {

// The installer needs a folder with no previous installation in it, so it gets an "estacao"
// subfolder of the fresh temporary directory. Programs come from the build's bin folder and demo
// data from the source tree.
demo::Resumo InstalaDemo(const QTemporaryDir& dir) {
  demo::Opcoes o;
  o.pasta = dir.path().toStdString() + "/estacao";
  o.programas = VOZ_BIN_DIR;
  o.dados = std::string(VOZ_SOURCE_DIR) + "/data";
  return demo::Instala(o);
}

// The four listings on a demo installation, through the loaded library.
TEST(ListingHost, TheFourListingsRunOnADemoInstallation) {
  // The temporary directory, and with it the whole demo installation, is removed when the test
  // ends.
  QTemporaryDir dir;
  host::Sessao s;
  // Only the local data folder from the installer's Resumo is used to open the session.
  s.Abre(InstalaDemo(dir).local, 1, 1);
  void* lib = host::CarregaBiblioteca(VOZ_BIN_DIR);
  // Each case names an export, the object name of the form it opens, and the button that runs its
  // preview.
  struct Caso {
    const char* exportName;
    const char* form;
    const char* botao;
  } casos[] = {{"fListagem_Emp", "ForCfEmp", "BtCfEmp1"},
               {"fListagem_Opr", "ForCfOpr", "BtCfOpr1"},
               {"fListagem_Niv", "ForCfNiv", "BtCfNiv1"},
               {"fListagem_Ctd", "ForCFCtd", "BtCfBan1"}};
  for (const Caso& c : casos) {
    // Every failure inside the loop is tagged with the export being tried.
    SCOPED_TRACE(c.exportName);
    host::ChamaExportPadrao(host::ExportPadrao(lib, c.exportName), s);
    QWidget* form = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == c.form && w->isVisible()) form = w;
    ASSERT_NE(form, nullptr);
    form->findChild<QPushButton*>(c.botao)->click();
    // The demo registries have rows: a docked preview with the header.
    auto* pv = reports::TFPreview::dockedIn(form->findChild<QWidget*>("Pn_Parent"));
    ASSERT_NE(pv, nullptr);
    // The first page must contain the window title as its header text.
    auto t = pv->document().texts(0);
    EXPECT_NE(std::find(t.begin(), t.end(), form->windowTitle().toStdString()), t.end());
    // More than twelve texts in all means rows were printed beyond the header.
    EXPECT_GT(pv->document().allTexts().size(), 12u);
    form->close();
    // Each form is closed and deleted before the next case, so the search for the next form cannot
    // find a stale one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace

namespace {

// Unlike the inline loops elsewhere in these tests, this returns the first visible match; it
// yields null when there is none.
QWidget* FormVisivel(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name && w->isVisible()) return w;
  return nullptr;
}

// Counts only exact matches of the whole text, not substrings.
size_t Conta(const std::vector<std::string>& t, const std::string& s) {
  return size_t(std::count(t.begin(), t.end(), s));
}

// The customer listing on the demo shop, with its own argument list: every
// customer (two of one name), the sellers' groups, the purchases beside each
// customer in their own window.
TEST(ListingHost, ListingsWithTheirOwnArgumentListsOpenTheirFormsOnTheDemo) {
  QTemporaryDir dir;
  host::Sessao s;
  s.Abre(InstalaDemo(dir).local, 1, 1);
  void* lib = host::CarregaBiblioteca(VOZ_BIN_DIR);
  struct Caso {
    const char* exportName;
    const char* form;
  } casos[] = {{"fListagem_Rastreamento", "ForCfRastreamento"},
               {"fListagem_Juros", "ForCfJur"},
               {"fListagem_Servicos", "ForCFSer"},
               {"fListagem_For", "ForCFFor"},
               {"fListagem_Orgaos", "ForCfOrg"},
               {"fListagem_Produtos", "ForCfIteLF"},
               {"fListagem_Beneficios", "ForCfBenef"},
               {"fListagem_Isentas", "ForCfIsent"},
               {"fListagem_Outras", "ForCfOut"},
               {"fListagem_Paises", "ForCfPai"},
               {"fListagem_Transferencias", "ForCfTransf"},
               {"fListagem_Fnl", "ForCfFnl"},
               {"fListagem_Clas", "ForCfCla"},
               {"fListagem_Tra", "ForCFTra"},
               {"fListagem_Obs", "ForCfObsPadro"},
               {"fListagem_ModTrib", "ForCfMte"},
               {"fListagem_Tab", "ForCfLisTab"},
               {"fListagem_Produtos_CM", "ForCfItem"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.exportName);
    // Each case gets a fresh ScriptedDialogs that lives only for that iteration.
    vcl::testing::ScriptedDialogs dlg;  // "não pode ser chamada" would fail here
    // ChamaExport resolves and calls the export in one step and reports with a bool whether that
    // succeeded.
    ASSERT_TRUE(host::ChamaExport(lib, c.exportName, s));
    QWidget* form = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == c.form && w->isVisible()) form = w;
    ASSERT_NE(form, nullptr);
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The second argument sets the decimals: 2 gives "#,0.00", and 0 leaves no decimal part at all.
  EXPECT_EQ(host::FuncFormatoDecimal(1, 2), "#,0.00");
  EXPECT_EQ(host::FuncFormatoDecimal(1, 0), "#,0");
}

TEST(ListingHost, TheCustomerListingRunsOnTheDemoShop) {
  static_assert(std::size(kExports) == 50);
  // The host's list of listings must have one entry per export name.
  EXPECT_EQ(host::Listagens().size(), std::size(kExports));
  QTemporaryDir dir;
  host::Sessao s;
  s.Abre(InstalaDemo(dir).local, 1, 1);
  EXPECT_EQ(s.nomeBanco, s.diretorioDados);  // company 001 keeps its own registries
  void* lib = host::CarregaBiblioteca(VOZ_BIN_DIR);
  ASSERT_TRUE(host::ChamaExport(lib, "fListagem_Cli", s));
  QWidget* form = FormVisivel("ForCfCli");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "Listagem de Clientes");
  form->findChild<QPushButton*>("BtCfCli1")->click();
  auto* pv = reports::TFPreview::dockedIn(form->findChild<QWidget*>("Pn_Parent"));
  ASSERT_NE(pv, nullptr);
  auto t = pv->document().allTexts();
  // The demo data has two customers with this name, and both must be listed.
  EXPECT_EQ(Conta(t, "JULIANA COSTA ROCHA"), 2u);
  // The company name, the title, the total label and the count 46 must appear in this order.
  EXPECT_TRUE(zz::testing::EmOrdem(t, {"Mercado Boa Vista Ltda", "Listagem de Clientes", "Total de Clientes:", "46"}));
  // The preview is closed and deleted before the next run, so the next dockedIn call finds the new
  // preview and not this one.
  pv->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // "Clientes por Vendedor": one group per seller.
  for (QRadioButton* b : form->findChild<QWidget*>("Rd_Tipo")->findChildren<QRadioButton*>())
    if (b->text() == "Clientes por Vendedor") b->click();
  form->findChild<QPushButton*>("BtCfCli1")->click();
  pv = reports::TFPreview::dockedIn(form->findChild<QWidget*>("Pn_Parent"));
  ASSERT_NE(pv, nullptr);
  // Five "Vendedor" texts means five seller groups.
  EXPECT_EQ(Conta(pv->document().allTexts(), "Vendedor"), 5u);
  pv->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // "Complemento" with products and services: titles, purchases side by side.
  for (QRadioButton* b : form->findChild<QWidget*>("Rd_Tipo")->findChildren<QRadioButton*>())
    if (b->text() == "Complemento") b->click();
  // With products and services ticked, this mode opens its preview as a separate top-level window,
  // so the window is searched for among top-level widgets instead of with dockedIn.
  form->findChild<QCheckBox*>("CbListaProd")->click();
  form->findChild<QCheckBox*>("CbListaServ")->click();
  form->findChild<QPushButton*>("BtCfCli1")->click();
  reports::TFPreview* janela = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<reports::TFPreview*>(w); p && p->isVisible()) janela = p;
  ASSERT_NE(janela, nullptr);
  auto c = janela->document().allTexts();
  // The counts are lower bounds, so the test does not depend on how many purchases the demo holds.
  EXPECT_GT(Conta(c, "Produto(s) "), 10u);
  EXPECT_GT(Conta(c, "Serviço(s) "), 5u);
  EXPECT_GT(Conta(c, "CLIENTE VIP"), 0u);
  janela->close();
  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

namespace {

// The two charts of accounts on the demo shop: the tree in the previewer, the
// text run on the host's text printer file, the managerial chart's page n of m.
TEST(ListingHost, TheChartsOfAccountsRunOnTheDemoShop) {
  // One installation and one loaded library serve both charts of accounts.
  QTemporaryDir dir;
  host::Sessao s;
  s.Abre(InstalaDemo(dir).local, 1, 1);
  void* lib = host::CarregaBiblioteca(VOZ_BIN_DIR);
  ASSERT_TRUE(host::ChamaExport(lib, "fListagem_Pla", s));
  QWidget* form = FormVisivel("ForCfPla");
  ASSERT_NE(form, nullptr);
  form->findChild<QPushButton*>("BtVisualizar")->click();
  auto* pv = reports::TFPreview::dockedIn(form->findChild<QWidget*>("Pn_Parent"));
  ASSERT_NE(pv, nullptr);
  auto t = pv->document().allTexts();
  // Leading spaces carry the tree depth: level two has five spaces and level three has ten.
  EXPECT_TRUE(
      zz::testing::EmOrdem(t, {"Listagem do Plano de Contas Fiscal", "1", "ATIVO", "1.1", "     ATIVO CIRCULANTE",
                               "1.1.01", "          CAIXA GERAL", "Conta(s) Listada(s)", "25"}));
  pv->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Picking "Texto" in Rg_Modo sends the next print to the host's text printer file instead of the
  // previewer.
  for (QRadioButton* b : form->findChild<QWidget*>("Rg_Modo")->findChildren<QRadioButton*>())
    if (b->text() == "Texto") b->click();
  form->findChild<QPushButton*>("BtImprimir")->click();
  // The whole file is read in binary mode so control bytes come through unchanged.
  std::ifstream in(host::TextPrinterFile(), std::ios::binary);
  const std::string impresso{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(impresso.substr(0, 3),
            "\x1B"
            "M\x0F");  // Epson 9 pins, 20 characters an inch
  // In text mode the title is printed in upper case, unlike the mixed-case title shown in the
  // previewer.
  EXPECT_NE(impresso.find("LISTAGEM DO PLANO DE CONTAS FISCAL"), std::string::npos);
  EXPECT_NE(impresso.find("  ATIVO NAO CIRCULANTE"), std::string::npos);
  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  ASSERT_TRUE(host::ChamaExport(lib, "fListagem_PlaG", s));
  form = FormVisivel("ForCfPlaG");
  ASSERT_NE(form, nullptr);
  form->findChild<QPushButton*>("BtVisualizar")->click();
  pv = reports::TFPreview::dockedIn(form->findChild<QWidget*>("Pn_Parent"));
  ASSERT_NE(pv, nullptr);
  t = pv->document().allTexts();
  // In the managerial chart, the page counter comes before the title.
  EXPECT_TRUE(zz::testing::EmOrdem(t, {"Página 1 de 1", "Listagem do Plano de Contas Gerencial", "RESULTADO DA LOJA"}));
  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

namespace {

// Acts on the next modal window once it shows.
void NoProximoModal(std::function<void(QWidget*)> acao) {
  // A modal window blocks the caller inside its own event loop, so the action cannot run right
  // after the click. Instead, a 5 ms timer polls for the active modal, and its timeouts are served
  // by that loop.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, acao] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    // Stopping the timer on the first visible modal makes the action run only once.
    timer->stop();
    timer->deleteLater();
    w->activateWindow();
    (void)QTest::qWaitForWindowActive(w);
    acao(w);
  });
  timer->start();
}

// Customers chosen in the real pick list with keys: only they are listed.
TEST(ListingHost, CustomersChosenInThePickListAreTheOnesListed) {
  QTemporaryDir dir;
  host::Sessao s;
  s.Abre(InstalaDemo(dir).local, 1, 1);
  // The binding's library folder is set before the export runs, so the pick list can be loaded
  // from the build folder.
  roredez::binding::SetLibraryFolder(VOZ_BIN_DIR);
  void* lib = host::CarregaBiblioteca(VOZ_BIN_DIR);
  ASSERT_TRUE(host::ChamaExport(lib, "fListagem_Cli", s));
  QWidget* form = FormVisivel("ForCfCli");
  ASSERT_NE(form, nullptr);
  // The action is armed before the clicks below; once the pick list is open, the test code cannot
  // go on until it closes.
  NoProximoModal([](QWidget* w) {
    QWidget* grade = w->findChild<QWidget*>("Grade");
    ASSERT_NE(grade, nullptr);
    QTest::keyClick(grade, Qt::Key_Down);  // customer 2
    QTest::keyClick(grade, Qt::Key_Space);
    QTest::keyClick(grade, Qt::Key_Down);  // customer 3
    QTest::keyClick(grade, Qt::Key_Space);
    // Return confirms the two ticked rows and closes the pick list.
    QTest::keyClick(grade, Qt::Key_Return);
  });
  form->findChild<QCheckBox*>("Cb_SelCli")->click();
  form->findChild<QPushButton*>("BtCfCli1")->click();
  auto* pv = reports::TFPreview::dockedIn(form->findChild<QWidget*>("Pn_Parent"));
  ASSERT_NE(pv, nullptr);
  const auto t = pv->document().allTexts();
  // Only the two picked customers count towards the total.
  EXPECT_TRUE(zz::testing::EmOrdem(t, {"Total de Clientes:", "2"}));
  // Neither picked customer has this name, so it must not be listed.
  EXPECT_EQ(std::count(t.begin(), t.end(), "JULIANA COSTA ROCHA"), 0);
  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

namespace {

// The client situations of TbSitua (kind "C") into a check list: the ticks
// of the names still there stay, the rest go with their items.
TEST(ListingHost, TheSituationsRoutineFillsTheClientSituationsKeepingTheirTicks) {
  // The installation starts with no tables, and only TbSitua is created for company 001.
  zz::testing::Instalacao inst(std::vector<std::string>{});
  inst.Cria("001", {"TbSitua"});
  // Two of the three rows are of kind "C"; the "F" row must not reach the list.
  inst.InsereVarias("TbSitua",
                    {{{"tip_situa", "C"}, {"nom_situa", "NORMAL"}},
                     {{"tip_situa", "F"}, {"nom_situa", "ATIVO"}},
                     {{"tip_situa", "C"}, {"nom_situa", "INADIMPLENTE"}}},
                    "001");
  bde::TTable situacoes;
  situacoes.DatabaseName = inst.tabelas + "/001";
  situacoes.TableName = "TbSitua";
  situacoes.Open();
  host::LeSituacoesClientes(situacoes);
  QListWidget lista;
  // The list starts with NORMAL, which is still in the table, and ANTIGA, which is not, and both
  // are ticked.
  for (const char* n : {"NORMAL", "ANTIGA"}) {
    auto* it = new QListWidgetItem(n, &lista);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Checked);
  }
  host::ProcPreencheSituacoes(nullptr, &lista, nullptr, 1);
  // The two items left are NORMAL, kept, and INADIMPLENTE, new, while ANTIGA is removed.
  ASSERT_EQ(lista.count(), 2);
  // PartiallyChecked stands for "missing or duplicated", since a real item here is only ever
  // checked or unchecked.
  auto marca = [&lista](const char* nome) {
    const auto achados = lista.findItems(nome, Qt::MatchExactly);
    return achados.size() == 1 ? achados[0]->checkState() : Qt::PartiallyChecked;
  };
  EXPECT_EQ(marca("NORMAL"), Qt::Checked);
  // An item that was not in the list before comes in unticked.
  EXPECT_EQ(marca("INADIMPLENTE"), Qt::Unchecked);
  host::ProcPreencheSituacoes(nullptr, nullptr, nullptr, 1);  // no list: nothing to do
}

}  // namespace

namespace {

// A box the preview shows after "Salvar" carries the program's title, not
// the name of its file.
TEST(ListingHost, BoxesCarryTheProgramsTitle) {
  // The display name is saved here and put back at the end, so later tests see the original.
  const QString antes = QGuiApplication::applicationDisplayName();
  host::PoeTituloDoPrograma();
  reports::Document doc;
  doc.pages.emplace_back();
  auto* pv = new reports::TFPreview(std::move(doc));
  const std::string path = ::testing::TempDir() + "titulo.raf";
  // The location prompt is replaced so that saving writes straight to a temporary path without
  // showing a dialog.
  pv->askLocation = [&](const std::string&) { return path; };
  vcl::testing::ScriptedDialogs caixas;
  // Exactly one box is scripted, the save confirmation, and it is answered OK.
  caixas.expect("Relatório salvo em " + path, vcl::ModalResult::OK);
  pv->ToolButton2Click();
  ASSERT_EQ(caixas.calls().size(), 1u);
  EXPECT_EQ(caixas.calls()[0].caption, host::kTituloPrograma);
  EXPECT_NE(caixas.calls()[0].caption, QCoreApplication::applicationName().toStdString());
  // The saved file is removed so repeated runs start clean.
  std::remove(path.c_str());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QGuiApplication::setApplicationDisplayName(antes);
}

}  // namespace
