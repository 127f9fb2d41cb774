// The sale screen as the core services see it: the appearance of VOZ.INI,
// the mode's layout after each read, status and NFC-e progress texts.
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "pdv/core/controles_tela.h"
#include "pdv/core/parametros.h"
#include "pdv/core/status.h"
#include "pdv/core/tela_venda.h"
#include "pdv/core/tests/fixture.h"
#include "pdv/core/tests/rajada_status.h"
#include "pdv/core/winpdv.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/application.h"

namespace {

using namespace core;

// A sale screen with the controls the core services touch.
struct Tela {
  Tela(bool comControles = true) {
    tela.setObjectName("ForPri");
    tela.resize(400, 300);
    ControlesTelaVenda c;
    c.Tela = &tela;
    c.AjustaTelaModo = [this] {
      ++ajustes;
      modoNoAjuste = lbModo->text().toStdString();
    };
    lbModo = new QLabel("?", &tela);
    if (comControles) {
      auto* raiz = new QVBoxLayout(&tela);
      lista = new QTreeWidget(&tela);
      lista->setHeaderLabels({"a", "b", "c", "d", "e", "f"});
      rotulo = new QLabel("Vendedor", &tela);
      painel = new QLabel("texto de projeto", &tela);
      linha = new QLineEdit(&tela);
      barra = new QStatusBar(&tela);
      for (QWidget* w : std::initializer_list<QWidget*>{lista, rotulo, lbModo, painel, linha, barra})
        raiz->addWidget(w);
      c.ListaItens = lista;
      c.PainelInferior = painel;
      c.LinhaMensagem = linha;
      c.Barra = barra;
      c.Layout = raiz;
    } else {
      lbModo->hide();
    }
    c.LbModo = lbModo;
    registrada = RegistraTelaVenda(c);
    tela.show();
  }
  QWidget tela;
  QTreeWidget* lista = nullptr;
  QLabel *rotulo = nullptr, *painel = nullptr, *lbModo = nullptr;
  QLineEdit* linha = nullptr;
  QStatusBar* barra = nullptr;
  TTelaVenda* registrada;
  int ajustes = 0;
  std::string modoNoAjuste;
};

class Aparencia : public ::testing::Test {
 protected:
  void SetUp() override {
    WinPdv = &w;
    rtl::ForceDirectories(inst.prog());
  }
  void TearDown() override { WinPdv = nullptr; }
  // VOZ.INI with these lines after the folders, then read.
  void Le(const std::string& linhas) {
    inst.escreveProg("VOZ.INI", "[BD]\r\nLOCAL=" + inst.prog() + "\r\n" + linhas);
    ASSERT_TRUE(LePdvIni(w));
  }
  core_test::Instalacao inst;
  TWinPdv w;
};

QColor CorDoTexto(QWidget* w, QPalette::ColorRole papel) { return w->palette().color(papel); }

bool Perto(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 48;
}

TEST_F(Aparencia, EachReadAppliesTheDefaultsThenTheModesLayout) {
  Tela t;
  const struct {
    const char* modo;
    const char* caption;
  } modos[] = {{"consulta", "Consulta Produtos"}, {"venda", "Venda"}, {"pedido", "Pedido"}, {"caixa", "Caixa"}};
  int leituras = 0;
  for (const auto& m : modos) {
    Le(std::string("[funcionamento]\r\nmodo=") + m.modo + "\r\n");
    EXPECT_EQ(t.ajustes, ++leituras);
    EXPECT_EQ(t.modoNoAjuste, m.caption);  // the appearance ran first
  }
  QTreeWidgetItem* cab = t.lista->headerItem();
  const char* colunas[] = {"Nro", "Produto", "Unitário", "Desconto", "Quantidade", "Total"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(cab->text(i).toStdString(), colunas[i]);
    EXPECT_EQ(cab->textAlignment(i), i == 1 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter));
  }
  EXPECT_EQ(t.lista->font().family(), "MS Sans Serif");
  EXPECT_TRUE(t.lista->font().bold());
  EXPECT_EQ(CorDoTexto(t.lista, QPalette::Text), QColor(Qt::white));
  EXPECT_EQ(CorDoTexto(t.rotulo, QPalette::WindowText), QColor(Qt::white));
  EXPECT_EQ(CorDoTexto(t.lbModo, QPalette::WindowText), QColor(Qt::white));
  EXPECT_TRUE(t.registrada->Relogio->isVisible());
  EXPECT_EQ(CorDoTexto(t.registrada->Relogio, QPalette::WindowText), QColor(Qt::white));
  EXPECT_TRUE(t.registrada->ImagemProduto->isVisible());
  EXPECT_TRUE(t.registrada->Propaganda->Linhas().isEmpty());
  EXPECT_EQ(t.painel->text(), "");  // the design-time text is gone
  EXPECT_EQ(t.registrada->Fundo->Atual(), TFundoTela::Tipo::Solido);
  EXPECT_EQ(t.tela.grab().toImage().pixelColor(1, 1), QColor(Qt::black));
}

TEST_F(Aparencia, SwitchesColoursAndTheAdvertisementLine) {
  Tela t;
  Le("[aparencia]\r\ncor_letra=LtGray\r\nrelogio=nao\r\nimagem_produtos=NAO\r\npropaganda=Ofertas da Semana\r\n"
     "tipo_fundo=nenhum\r\n");
  EXPECT_EQ(CorDoTexto(t.rotulo, QPalette::WindowText), QColor(192, 192, 192));
  EXPECT_FALSE(t.registrada->Relogio->isVisible());
  EXPECT_FALSE(t.registrada->ImagemProduto->isVisible());
  EXPECT_EQ(t.registrada->Propaganda->Linhas(), QStringList{"Ofertas da Semana"});
  EXPECT_EQ(t.painel->text(), "Ofertas da Semana");
  EXPECT_EQ(CorDoTexto(t.painel, QPalette::WindowText), QColor(192, 192, 192));  // readable over the background
  EXPECT_EQ(t.registrada->Fundo->Atual(), TFundoTela::Tipo::Nenhum);
  // A second read replaces the line; "none" gives the palette's own colour.
  Le("[aparencia]\r\ncor_letra=none\r\npropaganda=\r\n");
  EXPECT_TRUE(t.registrada->Propaganda->Linhas().isEmpty());
  EXPECT_EQ(CorDoTexto(t.rotulo, QPalette::WindowText), QApplication::palette().color(QPalette::WindowText));
  // The gift list's eight columns keep their captions.
  const QStringList oito{"Nro", "Produto", "Unitário", "Desc", "Ent", "Noivos", "Quant", "Total"};
  t.lista->setHeaderLabels(oito);
  Le("");
  for (int i = 0; i < 8; ++i) EXPECT_EQ(t.lista->headerItem()->text(i), oito[i]);
}

TEST_F(Aparencia, BackgroundsPaintGradientsAndPictures) {
  QImage verde(10, 10, QImage::Format_RGB32);
  verde.fill(Qt::green);
  ASSERT_TRUE(verde.save(QString::fromStdString(inst.prog() + "Fundo.bmp"), "BMP"));
  const QColor red(Qt::red), blue(Qt::blue), green(Qt::green);
  struct Ponto {
    int x, y;  // in a 400 x 300 screen
    QColor cor;
    bool igual;
  };
  const struct {
    const char* ini;
    std::vector<Ponto> pontos;
  } casos[] = {
      {"tipo_fundo=solido\r\n[solido]\r\ncor_solido=navy", {{200, 150, QColor(0, 0, 128), true}}},
      {"tipo_fundo=degrade\r\n[degrade]\r\ncor_inicio=red\r\ncor_fim=blue\r\nestilo=horizontal",
       {{1, 150, red, true}, {398, 150, blue, true}, {200, 1, red, false}}},
      {"tipo_fundo=degrade\r\n[degrade]\r\ncor_inicio=red\r\ncor_fim=blue\r\nestilo=vertical",
       {{200, 1, red, true}, {200, 298, blue, true}}},
      {"tipo_fundo=degrade\r\n[degrade]\r\ncor_inicio=red\r\ncor_fim=blue\r\nestilo=quadrado",
       {{1, 150, red, true}, {200, 1, red, true}, {200, 150, blue, true}}},
      {"tipo_fundo=degrade\r\n[degrade]\r\ncor_inicio=red\r\ncor_fim=blue\r\nestilo=elipse",
       {{1, 1, red, true}, {200, 150, blue, true}}},
      {"tipo_fundo=degrade\r\n[degrade]\r\ncor_inicio=red\r\ncor_fim=blue\r\nestilo=superior esquerdo",
       {{1, 1, red, true}, {398, 298, blue, true}}},
      {"tipo_fundo=degrade\r\n[degrade]\r\ncor_inicio=red\r\ncor_fim=blue\r\nestilo=superior direito",
       {{398, 1, red, true}, {1, 298, blue, true}}},
      {"tipo_fundo=degrade\r\n[degrade]\r\ncor_inicio=red\r\ncor_fim=blue\r\nestilo=inferior esquerdo",
       {{1, 298, red, true}, {398, 1, blue, true}}},
      {"tipo_fundo=degrade\r\n[degrade]\r\ncor_inicio=red\r\ncor_fim=blue\r\nestilo=inferior direito",
       {{398, 298, red, true}, {1, 1, blue, true}}},
      // The picture's name in other letter case finds the file.
      {"tipo_fundo=imagem\r\n[imagem]\r\nimagem=PROG_FUNDO\r\nestilo=tile",
       {{1, 1, green, true}, {395, 295, green, true}}},
      {"tipo_fundo=imagem\r\n[imagem]\r\nimagem=PROG_FUNDO\r\nestilo=ampliado",
       {{1, 1, green, true}, {395, 295, green, true}}},
      {"tipo_fundo=imagem\r\n[imagem]\r\nimagem=PROG_FUNDO\r\nestilo=centralizado",
       {{200, 150, green, true}, {1, 1, green, false}}},
      {"tipo_fundo=imagem\r\n[imagem]\r\nimagem=PROG_FUNDO\r\nestilo=nenhum",
       {{1, 1, green, true}, {200, 150, green, false}}},
  };
  Tela t(false);
  for (const auto& c : casos) {
    std::string ini = c.ini;
    const size_t p = ini.find("PROG_FUNDO");
    if (p != std::string::npos) ini.replace(p, 10, inst.prog() + "FUNDO.BMP");
    SCOPED_TRACE(ini);
    Le("[aparencia]\r\n" + ini + "\r\n");
    const QImage img = t.tela.grab().toImage();
    for (const Ponto& pt : c.pontos)
      EXPECT_EQ(Perto(img.pixelColor(pt.x, pt.y), pt.cor), pt.igual)
          << pt.x << "," << pt.y << " " << img.pixelColor(pt.x, pt.y).name().toStdString();
  }
}

TEST_F(Aparencia, TheLogoLetsTheColourOfItsBottomLeftPixelThroughWhenTransparent) {
  QImage logo(8, 8, QImage::Format_RGB32);
  logo.fill(Qt::magenta);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) logo.setPixelColor(x, y, Qt::darkGreen);
  ASSERT_TRUE(logo.save(QString::fromStdString(inst.prog() + "logo.bmp"), "BMP"));
  Tela t;
  const std::string arquivo = "[logotipo]\r\nlogotipo=" + inst.prog() + "logo.bmp\r\n";
  for (const bool transparente : {true, false}) {
    SCOPED_TRACE(transparente);
    Le(arquivo + "logo_transp=" + (transparente ? "sim" : "nao") + "\r\n");
    for (QLabel* l : {t.registrada->Logotipo, t.registrada->ImagemProduto}) {
      const QImage mostrada = l->pixmap().toImage();
      ASSERT_EQ(mostrada.size(), QSize(8, 8));
      EXPECT_EQ(mostrada.pixelColor(0, 7).alpha(), transparente ? 0 : 255);
      EXPECT_EQ(mostrada.pixelColor(0, 0).alpha(), 255);
    }
  }
  // A missing file is forgotten: no picture.
  Le("[logotipo]\r\nlogotipo=" + inst.prog() + "nao_existe.bmp\r\n");
  EXPECT_TRUE(t.registrada->Logotipo->pixmap().isNull());
  EXPECT_TRUE(t.registrada->ImagemProduto->pixmap().isNull());
}

TEST_F(Aparencia, StatusAndNFCeProgressTextsReachTheScreenAtOnce) {
  {
    // No screen: nothing happens.
    MostraMensagemNFe(L"nada");
    MostraStatus("nada");
  }
  Tela t;
  bool pendente = false;
  QTimer::singleShot(0, [&] { pendente = true; });
  MostraMensagemNFe(L"Transmitindo NFC-e nº 15 à SEFAZ");
  EXPECT_EQ(t.linha->text().toStdString(), "Transmitindo NFC-e nº 15 à SEFAZ");
  EXPECT_TRUE(pendente);
  // The screen keeps its bar out of sight; a status text brings it into view.
  t.barra->hide();
  MostraStatus("Abrindo Clientes");
  EXPECT_EQ(t.registrada->Painel2->text().toStdString(), "Abrindo Clientes");
  EXPECT_EQ(t.registrada->Painel1->text().toStdString(), "");
  EXPECT_TRUE(t.barra->isVisible());
  MostraStatus("");
  EXPECT_EQ(t.registrada->Painel2->text().toStdString(), "");
  EXPECT_FALSE(t.barra->isVisible());
}

TEST_F(Aparencia, WorkThatShowsATextPerRowPaintsTheBarAFewTimesASecond) {
  Tela t;
  t.barra->hide();
  vcl::ProcessMessages();  // the window on the screen, as the sale screen is
  // The first text of the work shows at once.
  EXPECT_GT(core_test::RajadaDeStatus(*t.registrada->Painel2, 1).pinturas, 0);
  EXPECT_TRUE(t.barra->isVisible());
  // A paint or two per interval the run lasted, not one per row.
  const core_test::Rajada r = core_test::RajadaDeStatus(*t.registrada->Painel2, 300);
  EXPECT_LE(r.pinturas, 2 * (2 + r.intervalos)) << r.intervalos;
  // What the work said last is the panel's text, though not painted yet.
  EXPECT_EQ(t.registrada->Painel2->text().toStdString(), "Repassando Pedido 1 Item 300");
  EXPECT_EQ(UltimoStatus(), "Repassando Pedido 1 Item 300");
  // Its end hides the bar at once, and the next work shows its first text at once.
  MostraStatus("");
  EXPECT_FALSE(t.barra->isVisible());
  EXPECT_GT(core_test::RajadaDeStatus(*t.registrada->Painel2, 1).pinturas, 0);
  MostraStatus("");
}

// The opening of a set of tables shows and clears a text per table: as one run
// of work it paints the bar a few times a second, not twice a table, and leaves
// the line empty; a run long enough to show a text hides the bar when it ends.
TEST_F(Aparencia, ARunOfWorkThatClearsTheLineAtEachStepPaintsItAFewTimesASecond) {
  Tela t;
  t.barra->hide();
  vcl::ProcessMessages();
  const core_test::Rajada r = core_test::RajadaDeTrabalho(*t.registrada->Painel2, 300);
  EXPECT_LE(r.pinturas, 2 * (1 + r.intervalos)) << r.intervalos;
  EXPECT_EQ(t.registrada->Painel2->text().toStdString(), "");
  EXPECT_FALSE(t.barra->isVisible());
  const core_test::Rajada longa = core_test::PinturasDurante(*t.registrada->Painel2, [] {
    TTrabalhoStatus trabalho;
    std::this_thread::sleep_for(kIntervaloStatus);
    MostraStatus("Repassando Pedido 1");
  });
  EXPECT_GT(longa.pinturas, 0);
  EXPECT_FALSE(t.barra->isVisible());
  EXPECT_EQ(UltimoStatus(), "");
}

// Each step's text of a run of work that is never painted leaves the bar out
// of sight: showing it lays the screen out again, only to hide it at the next
// step. It comes into view with the texts that are painted.
TEST_F(Aparencia, ARunOfWorkBringsTheBarIntoViewOnlyWithTheTextsItPaints) {
  Tela t;
  t.barra->hide();
  vcl::ProcessMessages();
  core_test::ContaEventos mostras(QEvent::Show);
  t.barra->installEventFilter(&mostras);
  const core_test::Rajada r = core_test::RajadaDeTrabalho(*t.registrada->Painel2, 300);
  t.barra->removeEventFilter(&mostras);
  EXPECT_LE(mostras.vezes, 1 + r.intervalos) << r.intervalos;
  EXPECT_FALSE(t.barra->isVisible());
  EXPECT_EQ(t.registrada->Painel2->text().toStdString(), "");
  EXPECT_EQ(UltimoStatus(), "");
}

TEST_F(Aparencia, TheScrollingTextMovesOnlyWhenItDoesNotFit) {
  QLabel rotulo;
  rotulo.resize(600, 20);
  rotulo.show();
  TTextoRolante rolante(&rotulo);
  rolante.Adiciona("Curto");
  rolante.Passo();
  EXPECT_EQ(rotulo.text(), "Curto");
  rolante.Limpa();
  const std::string longo(300, 'x');
  rolante.Adiciona("A" + longo);
  rolante.Passo();
  EXPECT_EQ(rotulo.text().left(3).toStdString(), "xxx");
  rolante.Limpa();
  EXPECT_EQ(rotulo.text(), "");
}

}  // namespace
