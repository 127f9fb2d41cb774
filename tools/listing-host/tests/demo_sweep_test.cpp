// Every registry listing on a demo installation (company 001, operator 1),
// through the loaded library and the host's own argument lists: the form
// found, its report previewed docked with the company's name, the preview's
// pages written to a PDF, and no message on the way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/bde/collation.h"
#include "platform/reports/preview.h"
#include "platform/reports/tests/page_check.h"
#include "platform/reports/tests/pdf_text.h"
#include "platform/rtl/datetime.h"
#include "platform/vcl/mask_edit.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "roredez/binding/ChamaRoredez.h"
#include "tools/listing-host/host_routines.h"
#include "tools/voz-demo/installer.h"

namespace {

QWidget* FormNova(const std::set<QWidget*>& antes) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->inherits("zz::TListingForm") && !antes.count(w)) return w;
  return nullptr;
}

QPushButton* BotaoComTag(QWidget* form, int tag) {
  for (QPushButton* b : form->findChildren<QPushButton*>())
    if (b->property("Tag").toInt() == tag) return b;
  return nullptr;
}

// The rows of a demo table, its header first.
std::vector<std::vector<std::string>> TabelaDemo(const std::string& tabela) {
  std::ifstream in(std::string(VOZ_SOURCE_DIR) + "/data/demo/Tabelas/" + tabela + ".txt");
  std::vector<std::vector<std::string>> linhas;
  for (std::string l; std::getline(in, l);) {
    if (l.empty()) continue;
    std::vector<std::string>& campos = linhas.emplace_back();
    std::stringstream ss(l);
    for (std::string c; std::getline(ss, c, ';');) campos.push_back(c);
    if (!l.empty() && l.back() == ';') campos.emplace_back();
  }
  return linhas;
}

bool Numero(const std::string& s, double* v) {
  char* fim = nullptr;
  *v = std::strtod(s.c_str(), &fim);
  return !s.empty() && fim == s.c_str() + s.size();
}

// The codes (first field) of the demo rows that come first when sorted by `campo`:
// numbers by value, texts as a Brazilian user sorts them.
std::set<std::string> PrimeirosPor(const std::vector<std::vector<std::string>>& linhas, const std::string& campo) {
  std::set<std::string> codigos;
  if (linhas.size() < 2) return codigos;
  const auto& cab = linhas[0];
  const size_t k = size_t(std::find(cab.begin(), cab.end(), campo) - cab.begin());
  if (k == cab.size()) return codigos;
  auto valor = [k](const std::vector<std::string>& l) { return k < l.size() ? l[k] : std::string(); };
  bool numeros = true;
  double v;
  for (size_t i = 1; i < linhas.size(); ++i) numeros = numeros && Numero(valor(linhas[i]), &v);
  auto compara = [&](const std::string& a, const std::string& b) {
    if (!numeros) return bde::ComparePortuguese(a, b);
    double x, y;
    Numero(a, &x), Numero(b, &y);
    return x < y ? -1 : x > y ? 1 : 0;
  };
  std::string menor = valor(linhas[1]);
  for (size_t i = 2; i < linhas.size(); ++i)
    if (compara(valor(linhas[i]), menor) < 0) menor = valor(linhas[i]);
  for (size_t i = 1; i < linhas.size(); ++i)
    if (compara(valor(linhas[i]), menor) == 0) codigos.insert(linhas[i][0]);
  return codigos;
}

// What reads wrong on the pages (the first few), or "".
std::string Faltas(const reports::Document& doc) {
  const auto faltas = reports::testing::CheckPages(doc);
  std::string texto;
  for (size_t i = 0; i < faltas.size() && i < 8; ++i) texto += faltas[i] + "\n";
  return texto;
}

// A demo installation in `dir`, company 001 and operator 1 open; the library loaded.
void* AbreDemo(const QTemporaryDir& dir, host::Sessao& s) {
  demo::Opcoes o;
  o.pasta = dir.path().toStdString() + "/estacao";
  o.programas = VOZ_BIN_DIR;
  o.dados = std::string(VOZ_SOURCE_DIR) + "/data";
  s.Abre(demo::Instala(o).local, 1, 1);
  return host::CarregaBiblioteca(VOZ_BIN_DIR);
}

// What the user types before "Visualizar": the demo's rows lie in these periods.
const std::map<std::string, std::vector<std::pair<const char*, const char*>>> kDigita = {
    {"fListagem_Descontos", {{"Ed_Ano", "2025"}}},
    {"fListagem_Ufir", {{"Ed_DtIni", "01/01/2000"}, {"Ed_DtFin", "31/12/2000"}}},
    {"fListagem_Upf", {{"Ed_DtIni", "01/01/2025"}, {"Ed_DtFin", "31/12/2025"}}},
    {"fListagem_Rastreamento", {{"Ed_Data1", "01/01/2025"}, {"Ed_Data2", "31/12/2025"}}},
    {"fListagem_Processos", {{"Ed_Data1", "01/01/2025"}, {"Ed_Data2", "31/12/2025"}}},
    {"fListagem_Protocolos", {{"Ed_Data1", "01/01/2025"}, {"Ed_Data2", "31/12/2025"}}}};

bool Contem(const std::vector<std::string>& textos, const std::string& t) {
  return std::find(textos.begin(), textos.end(), t) != textos.end();
}

TEST(ListingHost, EveryRegistryListingPreviewsAndPrintsToPdfOnTheDemo) {
  QTemporaryDir dir;
  host::Sessao s;
  void* lib = AbreDemo(dir, s);
  // The listings of other subjects: companies, operators, access levels,
  // accountants, customers and the charts of accounts.
  const std::set<std::string> outras = {"fListagem_Emp", "fListagem_Opr", "fListagem_Niv", "fListagem_Ctd",
                                        "fListagem_Cli", "fListagem_Pla", "fListagem_PlaG"};
  // The listings that print no company name.
  const std::set<std::string> semEmpresa = {"fListagem_Proc",           "fListagem_Selic",  "fListagem_Beneficios",
                                            "fListagem_Isentas",        "fListagem_Outras", "fListagem_Paises",
                                            "fListagem_Transferencias", "fListagem_ReD",    "fListagem_Fnl"};
  // The hand-written forms leave pictures of their options and preview.
  const std::set<std::string> fotos = {"fListagem_Produtos_CM", "fListagem_Demo",  "fListagem_Processos",
                                       "fListagem_Protocolos",  "fListagem_Selic", "fListagem_Dum"};
  // Listings of one whole registry: the summary counts the demo's rows.
  const std::map<std::string, const char*> registro = {
      {"fListagem_Proc", "001/TbPro"},        {"fListagem_His", "001/TbHis"},
      {"fListagem_Cor", "001/TbCor"},         {"fListagem_Obs", "001/TbObs"},
      {"fListagem_Ban", "001/TbBan"},         {"fListagem_Cen", "001/TbCen"},
      {"fListagem_ReD", "001/TbRed"},         {"fListagem_Cae", "TbCae"},
      {"fListagem_Cnae", "TbCnae"},           {"fListagem_Locais", "TbLocais"},
      {"fListagem_QuebTec", "001/TbQuebTec"}, {"fListagem_Orgaos", "TbOrg"},
      {"fListagem_Naturezas", "TbNat"},       {"fListagem_Cond", "001/TbCond"},
      {"fListagem_Ven", "001/TbVen"},         {"fListagem_Tra", "001/TbTra"},
      {"fListagem_Clas", "001/TbCla"},        {"fListagem_Paises", "TbPai"},
      {"fListagem_Beneficios", "TbBen"},      {"fListagem_Isentas", "TbIse"},
      {"fListagem_Outras", "TbOut"},          {"fListagem_Transferencias", "TbTrans"},
      {"fListagem_SitTrib", "TbSt"},          {"fListagem_Juros", "TbJur"}};
  // The field each order sorts by, where it is not the code ("Códigos") or the name or description
  // ("Alfabética", "Descrição").
  const std::map<std::string, const char*> campoDaOrdem = {{"fListagem_Clas|Números", "num_cla"},
                                                           {"fListagem_Cor|Receita/Despesa", "r_d_cor"},
                                                           {"fListagem_ReD|Débito/Crédito", "d_c_red"},
                                                           {"fListagem_ReD|Entrada/Saída", "e_s_red"},
                                                           {"fListagem_Proc|Produto", "prd_pro"}};
  auto linhasDemo = [](const std::string& tabela) {
    std::ifstream in(std::string(VOZ_SOURCE_DIR) + "/data/demo/Tabelas/" + tabela + ".txt");
    int n = -1;  // the header
    for (std::string l; std::getline(in, l);)
      if (!l.empty()) ++n;
    return n;
  };
  const QString pastaFotos = QDir::currentPath() + "/Testing/Temporary/screenshots";
  QDir().mkpath(pastaFotos);
  int varridas = 0;
  for (const host::Listagem& l : host::Listagens()) {
    if (outras.count(l.exportName)) continue;
    SCOPED_TRACE(l.exportName);
    ++varridas;
    vcl::testing::ScriptedDialogs semDialogos;  // any message fails the listing
    std::set<QWidget*> antes;
    for (QWidget* w : QApplication::topLevelWidgets()) antes.insert(w);
    const int criacoes = host::counters().criacoes;
    ASSERT_TRUE(host::ChamaExport(lib, l.exportName, s));
    const bool criacao =
        l.exportName == std::string("fListagem_Produtos_CM") || l.exportName == std::string("fListagem_Servicos");
    EXPECT_EQ(host::counters().criacoes, criacoes + (criacao ? 1 : 0));
    QWidget* form = FormNova(antes);
    ASSERT_NE(form, nullptr);
    QPushButton* visualizar = BotaoComTag(form, 1);
    ASSERT_NE(visualizar, nullptr);
    if (auto it = kDigita.find(l.exportName); it != kDigita.end())
      for (auto [nome, texto] : it->second) {
        auto* ed = form->findChild<vcl::TMaskEdit*>(nome);
        ASSERT_NE(ed, nullptr) << nome;
        ed->SetText(texto);
      }
    if (fotos.count(l.exportName)) form->grab().save(pastaFotos + "/" + l.exportName + "-opcoes.png");
    visualizar->click();  // a mouse click would activate the form again, and the dates go back
    auto* pv = reports::TFPreview::dockedIn(form->findChild<QWidget*>("Pn_Parent"));
    EXPECT_NE(pv, nullptr);
    if (!pv) {
      form->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      continue;
    }
    if (fotos.count(l.exportName)) form->grab().save(pastaFotos + "/" + l.exportName + "-previa.png");
    const auto textos = pv->document().allTexts();
    EXPECT_GT(pv->document().pages.size(), 0u);
    EXPECT_EQ(Faltas(pv->document()), "");
    EXPECT_EQ(Contem(textos, "Mercado Boa Vista Ltda"), !semEmpresa.count(l.exportName));
    if (auto it = registro.find(l.exportName); it != registro.end()) {
      const int n = linhasDemo(it->second);
      EXPECT_GT(n, 0) << it->second;
      const size_t fim = std::min<size_t>(textos.size(), 3);
      EXPECT_NE(std::find(textos.end() - long(fim), textos.end(), std::to_string(n)), textos.end())
          << it->second << " " << n;
    }
    if (l.exportName == std::string("fListagem_Demo")) {
      // Items indented by level, their links.
      for (const char* t : {"RECEITA BRUTA", "      VENDAS DE MERCADORIAS", "3.1.01"})
        EXPECT_TRUE(Contem(textos, t)) << t;
    }
    if (l.exportName == std::string("fListagem_Produtos_CM")) {
      for (const char* t : {"Listagem de Produtos", "Composição do Produto", "VAREJO", "Número de produtos total"})
        EXPECT_TRUE(Contem(textos, t)) << t;
    }

    // The preview's pages on a printer writing a PDF.
    const std::string pdf = dir.path().toStdString() + "/" + l.exportName + ".pdf";
    pv->choosePrinter = [pdf](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(QString::fromStdString(pdf));
      return true;
    };
    pv->BtPrinterClick();
    const auto lido = reports::testing::ReadPdfText(pdf);
    EXPECT_EQ(lido.pages.size(), pv->document().pages.size());
    if (!textos.empty() && !lido.pages.empty()) {
      EXPECT_NE(lido.pages[0].find(pv->document().texts(0).front()), std::string::npos);
    }
    // Esc goes back to the options; every other order (and model) previews too.
    auto* paginas = form->findChild<QStackedWidget*>("Paginas");
    ASSERT_NE(paginas, nullptr);
    auto volta = [&] {
      QTest::keyClick(form, Qt::Key_Escape);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_EQ(paginas->currentWidget()->objectName().toStdString(), "Pg_Config");
    };
    volta();
    for (const char* grupo : {"Rg_Ordem", "Rg_Tipo"})
      if (QWidget* g = form->findChild<QWidget*>(grupo))
        for (QRadioButton* opcao : g->findChildren<QRadioButton*>()) {
          SCOPED_TRACE(opcao->text().toStdString());
          opcao->click();
          visualizar->click();
          auto* outra = reports::TFPreview::dockedIn(form->findChild<QWidget*>("Pn_Parent"));
          EXPECT_NE(outra, nullptr);
          if (outra) {
            EXPECT_GT(outra->document().pages.size(), 0u);
            EXPECT_EQ(Faltas(outra->document()), "");
          }
          if (auto it = registro.find(l.exportName); outra && it != registro.end()) {
            // The first row of the page is the demo's first row by that order.
            const auto linhas = TabelaDemo(it->second);
            ASSERT_GT(linhas.size(), 1u) << it->second;
            const std::string rotulo = opcao->text().toStdString();
            std::string campo;
            if (auto c = campoDaOrdem.find(std::string(l.exportName) + "|" + rotulo); c != campoDaOrdem.end())
              campo = c->second;
            else if (rotulo.rfind("Códig", 0) == 0)
              campo = linhas[0][0];
            else if (rotulo == "Alfabética" || rotulo == "Descrição")
              for (const std::string& c : linhas[0])
                if (campo.empty() && (c.rfind("nom_", 0) == 0 || c.rfind("des", 0) == 0)) campo = c;
            const std::set<std::string> primeiros = PrimeirosPor(linhas, campo);
            ASSERT_FALSE(primeiros.empty()) << "which field sorts \"" << rotulo << "\"?";
            std::set<std::string> codigos;
            for (size_t i = 1; i < linhas.size(); ++i) codigos.insert(linhas[i][0]);
            const auto textos0 = outra->document().texts(0);
            const auto primeiro = std::find_if(textos0.begin(), textos0.end(),
                                               [&](const std::string& t) { return codigos.count(t) > 0; });
            ASSERT_NE(primeiro, textos0.end());
            EXPECT_TRUE(primeiros.count(*primeiro))
                << campo << ": " << *primeiro << " first, not " << *primeiros.begin();
          }
          volta();
        }
    const int fechamentos = host::counters().fechamento;
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host::counters().fechamento, fechamentos + 1);
    semDialogos.verify();
  }
  EXPECT_EQ(varridas, 43);
}

// Every one of the fifty listings on the demo with the options it opens with
// (the discounts' year typed: its field starts blank): rows printed, and
// pages that read right on paper. The customer cards are checked too.
TEST(ListingHost, EveryListingPrintsRowsThatReadRightWithItsDefaultOptions) {
  QTemporaryDir dir;
  host::Sessao s;
  void* lib = AbreDemo(dir, s);
  // Models worth a look beyond the default one.
  const std::map<std::string, std::vector<const char*>> modelos = {{"fListagem_Cli", {"Ficha"}}};
  // Texts of the demo's rows that each listing shows: the small company's last bracket and its
  // ICMS/ISSQN rate, a customer's note on its card.
  const std::map<std::string, std::vector<const char*>> mostra = {
      {"fListagem_Simples", {"2.520.000,00", "2,50", "60.000,00"}},
      {"fListagem_Cli|Ficha", {"Aceita cheque pré-datado até 30 dias."}}};
  int ano = 0, mes = 0, dia = 0;
  rtl::DecodeDate(rtl::Date(), ano, mes, dia);
  int varridas = 0;
  for (const host::Listagem& l : host::Listagens()) {
    ++varridas;
    // The statements: each of the five kinds the host can choose.
    const bool demo = l.exportName == std::string("fListagem_Demo");
    for (int tipo = 0; tipo < (demo ? 5 : 1); ++tipo) {
      SCOPED_TRACE(std::string(l.exportName) + " " + std::to_string(tipo));
      s.tipoDemonstrativo = tipo;
      vcl::testing::ScriptedDialogs semDialogos;  // "no data" or any other message fails the listing
      std::set<QWidget*> antes;
      for (QWidget* w : QApplication::topLevelWidgets()) antes.insert(w);
      ASSERT_TRUE(host::ChamaExport(lib, l.exportName, s));
      QWidget* form = FormNova(antes);
      ASSERT_NE(form, nullptr);
      QPushButton* visualizar = BotaoComTag(form, 1);
      ASSERT_NE(visualizar, nullptr);
      if (l.exportName == std::string("fListagem_Descontos"))
        form->findChild<vcl::TMaskEdit*>("Ed_Ano")->SetText(std::to_string(ano));
      std::vector<std::string> rodadas{""};
      if (auto it = modelos.find(l.exportName); it != modelos.end())
        rodadas.insert(rodadas.end(), it->second.begin(), it->second.end());
      for (const std::string& modelo : rodadas) {
        SCOPED_TRACE(modelo);
        if (!modelo.empty())
          for (QRadioButton* b : form->findChildren<QRadioButton*>())
            if (b->text().toStdString() == modelo) b->click();
        std::set<QWidget*> antesDaPrevia;
        for (QWidget* w : QApplication::topLevelWidgets()) antesDaPrevia.insert(w);
        visualizar->click();
        reports::TFPreview* pv = reports::TFPreview::dockedIn(form->findChild<QWidget*>("Pn_Parent"));
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* p = qobject_cast<reports::TFPreview*>(w); !pv && p && p->isVisible() && !antesDaPrevia.count(w))
            pv = p;
        ASSERT_NE(pv, nullptr);
        const reports::Document& doc = pv->document();
        int linhas = 0;
        for (const reports::Page& pg : doc.pages)
          for (const reports::BandMark& m : pg.bands) linhas += (m.row || m.groupHeader) && !m.cutAbove;
        EXPECT_GT(linhas, 0);
        EXPECT_EQ(Faltas(doc), "");
        // What the demo fills in for the listings that showed it empty.
        const std::string chave = std::string(l.exportName) + (modelo.empty() ? "" : "|" + modelo);
        if (auto it = mostra.find(chave); it != mostra.end()) {
          for (const char* t : it->second) EXPECT_TRUE(Contem(doc.allTexts(), t)) << t;
        }
        if (chave == "fListagem_ModTrib") {
          // The five settings stand at the right, from 266 mm of the body on.
          int marcadas = 0;
          for (const reports::Page& pg : doc.pages)
            for (const reports::DrawItem& it : pg.items)
              marcadas += it.kind == reports::ItemKind::CheckBox && it.checked && it.x > pg.bodyLeft + 265;
          EXPECT_GT(marcadas, 0);
        }
        if (!pv->parentWidget()) pv->close();
        QTest::keyClick(form, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      }
      form->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      semDialogos.verify();
    }
  }
  s.tipoDemonstrativo = 0;
  EXPECT_EQ(varridas, 50);
}

}  // namespace

namespace {

// The preview of a click on "Visualizar": docked in the form, or a window of
// its own; nullptr when none came.
reports::TFPreview* Visualiza(QWidget* form, QPushButton* visualizar) {
  std::set<QWidget*> antes;
  for (QWidget* w : QApplication::topLevelWidgets()) antes.insert(w);
  visualizar->click();
  reports::TFPreview* pv = reports::TFPreview::dockedIn(form->findChild<QWidget*>("Pn_Parent"));
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<reports::TFPreview*>(w); !pv && p && p->isVisible() && !antes.count(w)) pv = p;
  return pv;
}

// Back to the options: the preview closed, any other window the run opened too.
void Volta(QWidget* form, reports::TFPreview* pv, const std::set<QWidget*>& antes) {
  if (pv && pv->parentWidget())
    QTest::keyClick(form, Qt::Key_Escape);
  else if (pv)
    pv->close();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !antes.count(w) && w != form) w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

// Every listing on the demo with each check box and each choice of its
// option groups in turn, the others as the form opens, and every check box
// ticked at once: under the choices the form opens with and under each
// choice that enables other boxes (a model whose lists of products and
// services open up). The pages read right, at any size, with nothing cut. A
// pick list a box opens is cancelled.
TEST(ListingHost, EveryListingReadsRightWithEachOptionOfItsForm) {
  QTemporaryDir dir;
  host::Sessao s;
  void* lib = AbreDemo(dir, s);
  int ano = 0, mes = 0, dia = 0;
  rtl::DecodeDate(rtl::Date(), ano, mes, dia);
  // A pick list that a box opens (the program's selection library) is answered "cancel".
  roredez::binding::SetLibraryFolder(VOZ_BIN_DIR);
  QTimer cancela;
  QObject::connect(&cancela, &QTimer::timeout, [] {
    if (QWidget* m = QApplication::activeModalWidget()) m->close();
  });
  cancela.start(50);
  // Options that print no graphic report: the chart's text mode goes to the text preview.
  const std::set<std::string> semRelatorio = {"fListagem_Pla|Texto", "fListagem_PlaG|Texto"};
  int rodadas = 0, listagem = 0;
  for (const host::Listagem& l : host::Listagens()) {
    SCOPED_TRACE(l.exportName);
    ++listagem;
    vcl::testing::ScriptedDialogs semDialogos;
    std::set<QWidget*> antes;
    for (QWidget* w : QApplication::topLevelWidgets()) antes.insert(w);
    ASSERT_TRUE(host::ChamaExport(lib, l.exportName, s));
    QWidget* form = FormNova(antes);
    ASSERT_NE(form, nullptr);
    antes.insert(form);
    QPushButton* visualizar = BotaoComTag(form, 1);
    ASSERT_NE(visualizar, nullptr);
    if (auto it = kDigita.find(l.exportName); it != kDigita.end())
      for (auto [nome, texto] : it->second) form->findChild<vcl::TMaskEdit*>(nome)->SetText(texto);
    if (l.exportName == std::string("fListagem_Descontos"))
      form->findChild<vcl::TMaskEdit*>("Ed_Ano")->SetText(std::to_string(ano));
    QWidget* config = form->findChild<QWidget*>("Pg_Config");
    ASSERT_NE(config, nullptr);
    const QList<QCheckBox*> caixas = config->findChildren<QCheckBox*>();
    const QList<QRadioButton*> escolhas = config->findChildren<QRadioButton*>();
    std::vector<QRadioButton*> iniciais;
    for (QRadioButton* r : escolhas)
      if (r->isChecked()) iniciais.push_back(r);
    // `escolha`: the choice it runs under, when not the form's own.
    auto roda = [&](const std::string& opcao, const std::string& escolha = {}) {
      SCOPED_TRACE(opcao);
      ++rodadas;
      reports::TFPreview* pv = Visualiza(form, visualizar);
      if (semRelatorio.count(std::string(l.exportName) + "|" + (escolha.empty() ? opcao : escolha))) {
        EXPECT_EQ(pv, nullptr);
      } else {
        EXPECT_NE(pv, nullptr);
        if (pv) {
          EXPECT_EQ(Faltas(pv->document()), "");
        }
      }
      Volta(form, pv, antes);
    };
    for (QCheckBox* c : caixas) {
      if (!c->isEnabled()) continue;
      c->click();
      roda(c->text().toStdString() + (c->isChecked() ? " ticked" : " cleared"));
      c->click();
    }
    auto habilitadas = [&] {
      std::vector<QCheckBox*> v;
      for (QCheckBox* c : caixas)
        if (c->isEnabled()) v.push_back(c);
      return v;
    };
    auto todasMarcadas = [&](const std::string& sob = {}) {
      std::vector<QCheckBox*> marcadas;
      for (QCheckBox* c : caixas)
        if (c->isEnabled() && !c->isChecked()) {
          c->click();
          marcadas.push_back(c);
        }
      roda("every box ticked" + (sob.empty() ? "" : " under " + sob), sob);
      for (auto c = marcadas.rbegin(); c != marcadas.rend(); ++c) (*c)->click();
    };
    for (QRadioButton* r : escolhas) {
      if (r->isChecked() || !r->isEnabled()) continue;
      r->click();
      roda(r->text().toStdString());
      // A model (any choice but the order's) with its boxes: the lists it may add.
      const bool ordem = r->parentWidget() && r->parentWidget()->objectName() == "Rg_Ordem";
      if (!ordem && !habilitadas().empty()) todasMarcadas(r->text().toStdString());
      for (QRadioButton* i : iniciais) i->click();
    }
    if (!habilitadas().empty()) todasMarcadas();
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    semDialogos.verify();
  }
  EXPECT_EQ(listagem, 50);
  EXPECT_GT(rodadas, 30);
}
