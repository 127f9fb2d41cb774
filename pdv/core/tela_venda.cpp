#include "pdv/core/tela_venda.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTreeWidget>

#include "pdv/core/controles_tela.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/parametros.h"
#include "pdv/core/status.h"
#include "pdv/core/vocabulario.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/application.h"

namespace core {

namespace {

QPointer<TTelaVenda> registrada;

// The sale screen keeps its status bar out of sight; a text brings it into
// view until the text is cleared, so progress is seen during long work. The
// bar is painted when it appears or hides, and then a few times a second.
// A run of work's texts that are never painted neither set the panel nor
// bring the bar into view: showing it lays the screen out again, and a short
// run (the transfer after a sale) would show and hide it for nothing.
void StatusNaTela(const std::string& texto) {
  static std::chrono::steady_clock::time_point pintado;
  if (!registrada || !registrada->Painel2) return;
  QStatusBar* barra = registrada->Controles.Barra;
  const bool muda = barra && barra->isHidden() != texto.empty();
  const bool pinta = StatusNaVez(pintado, muda);
  if (!pinta && StatusNuncaVisto(texto)) return;
  registrada->Painel2->setText(QString::fromStdString(texto));
  if (barra) barra->setVisible(!texto.empty());
  if (!pinta) return;
  if (barra) barra->repaint();
  registrada->Painel2->repaint();
}

// No colour, or the system's: the palette's own.
bool CorPropria(TColor c) { return c == clNone || c == clDefault; }

QColor CorQt(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

void CorDoTexto(QWidget* w, TColor cor, QPalette::ColorRole papel) {
  QPalette pal = w->palette();
  pal.setColor(papel, CorPropria(cor) ? QApplication::palette().color(papel) : CorQt(cor));
  w->setPalette(pal);
}

// A picture from the settings; null when the file cannot be read.
QImage Figura(const std::string& arquivo) {
  if (arquivo.empty()) return {};
  try {
    return QImage(QString::fromStdString(rtl::ResolvePath(rtl::NativePath(arquivo))));
  } catch (const std::exception&) {
    return {};
  }
}

// A transparent picture lets through the colour of its bottom-left pixel.
QPixmap Transparente(const QImage& img, bool transparente) {
  QPixmap px = QPixmap::fromImage(img);
  if (transparente && !img.isNull())
    px.setMask(px.createMaskFromColor(img.pixelColor(0, img.height() - 1), Qt::MaskInColor));
  return px;
}

}  // namespace

const char* CaptionModo(int modo) {
  switch (modo) {
    case 1:
      return "Consulta Produtos";
    case 2:
      return "Venda";
    case 3:
      return "Pedido";
    default:
      return "Caixa";
  }
}

TTelaVenda::TTelaVenda(const ControlesTelaVenda& c) : QObject(c.Tela), Controles(c) {
  setObjectName("AparenciaTelaVenda");
  Fundo = new TFundoTela(c.Tela);
  Faixa = new QWidget(c.Tela);
  Faixa->setObjectName("FaixaAparencia");
  Logotipo = new QLabel(Faixa);
  Logotipo->setObjectName("Logotipo");
  ImagemProduto = new QLabel(Faixa);
  ImagemProduto->setObjectName("ImagemProduto");
  Relogio = new TRelogio(Faixa);
  auto* linha = new QHBoxLayout(Faixa);
  linha->setContentsMargins(0, 0, 0, 0);
  linha->addWidget(Logotipo);
  linha->addStretch(1);
  linha->addWidget(ImagemProduto);
  linha->addWidget(Relogio);
  if (c.Layout)
    c.Layout->insertWidget(0, Faixa);
  else
    Faixa->hide();
  Propaganda = c.PainelInferior ? new TTextoRolante(c.PainelInferior) : nullptr;
  Painel1 = Painel2 = nullptr;
  if (c.Barra) {
    Painel1 = new QLabel(c.Barra);
    Painel2 = new QLabel(c.Barra);
    c.Barra->addWidget(Painel1);
    c.Barra->addWidget(Painel2, 1);
  }
  registrada = this;
  Ganchos.MostraStatusTelaVenda = StatusNaTela;
}

TTelaVenda::~TTelaVenda() {
  if (registrada == this) {
    registrada = nullptr;
    if (Ganchos.MostraStatusTelaVenda == StatusNaTela) Ganchos.MostraStatusTelaVenda = nullptr;
  }
}

TTelaVenda* RegistraTelaVenda(const ControlesTelaVenda& c) { return new TTelaVenda(c); }

TTelaVenda* TelaVenda() { return registrada; }

void AplicaAparencia(int modo) {
  if (registrada) AplicaAparencia(*registrada, ParamLocais, modo);
}

void AplicaAparencia(TTelaVenda& t, const recParametrosLocais& p, int modo) {
  const ControlesTelaVenda& c = t.Controles;
  // 1. No background; the scrolling text empty.
  t.Fundo->Nenhum();
  if (t.Propaganda) t.Propaganda->Limpa();
  // 2. The column captions over the item list (the gift list's eight columns
  // carry captions of their own).
  if (QTreeWidget* lista = c.ListaItens) {
    if (lista->columnCount() == 6) {
      lista->setHeaderLabels({"Nro", "Produto", "Unitário", "Desconto", "Quantidade", "Total"});
      for (int i = 0; i < 6; ++i)
        lista->headerItem()->setTextAlignment(i, i == 1 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    }
    // 3. The list's letters; it shows the form's background as the captions do.
    QFont fonte("MS Sans Serif");
    fonte.setBold(true);
    lista->setFont(fonte);
    CorDoTexto(lista, p.cor_letra, QPalette::Text);
    QPalette pal = lista->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    lista->setPalette(pal);
    lista->viewport()->setAutoFillBackground(false);
  }
  if (c.Tela)
    for (QLabel* rotulo : c.Tela->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
      if (rotulo != c.PainelInferior) CorDoTexto(rotulo, p.cor_letra, QPalette::WindowText);
  // The bottom line (scrolling text, then the work in progress) shows over the
  // same background: in the captions' colour too, or it cannot be read.
  if (c.PainelInferior) {
    CorDoTexto(c.PainelInferior, p.cor_letra, QPalette::WindowText);
    CorDoTexto(c.PainelInferior, p.cor_letra, QPalette::Text);
  }
  // 4. The clock, in the captions' colour.
  t.Relogio->setVisible(p.relogio == "sim");
  CorDoTexto(t.Relogio, p.cor_letra, QPalette::WindowText);
  // 5. The product picture shows the logo.
  const QImage logo = Figura(p.logotipo);
  const bool transparente = p.logo_transp == "sim";
  t.ImagemProduto->setVisible(p.imagem_produtos == "sim");
  if (p.imagem_produtos == "sim") {
    if (!logo.isNull())
      t.ImagemProduto->setPixmap(Transparente(logo, transparente));
    else
      t.ImagemProduto->clear();
  }
  // 6. The advertisement line.
  if (t.Propaganda && !p.propaganda.empty()) t.Propaganda->Adiciona(p.propaganda);
  // 7. The logo.
  if (!logo.isNull())
    t.Logotipo->setPixmap(Transparente(logo, transparente));
  else
    t.Logotipo->clear();
  // 8. The background.
  switch (p.tipo_fundo) {
    case 5:
      t.Fundo->Degrade(CorQt(p.cor_inicio), CorQt(p.cor_fim), p.estilo_degrade);
      break;
    case 3:
      t.Fundo->Imagem(Figura(p.imagem), p.estilo_imagem);
      break;
    case 2:
      if (!CorPropria(p.cor_solido)) t.Fundo->Solido(CorQt(p.cor_solido));
      break;
    default:
      break;
  }
  // 9. The mode caption.
  if (c.LbModo) c.LbModo->setText(CaptionModo(modo));
}

void AjustaTelaModo() {
  if (registrada && registrada->Controles.AjustaTelaModo) registrada->Controles.AjustaTelaModo();
}

void LimpaLinhaMensagem() {
  if (registrada && registrada->Controles.LinhaMensagem) registrada->Controles.LinhaMensagem->clear();
}

namespace {
void MostraNaLinha(const QString& texto) {
  if (!registrada || !registrada->Controles.LinhaMensagem) return;
  QLineEdit* linha = registrada->Controles.LinhaMensagem;
  linha->clear();
  linha->setText(texto);
  linha->repaint();
  vcl::ProcessMessages();
}
}  // namespace

void MostraMensagemNFe(const wchar_t* texto) { MostraNaLinha(texto ? QString::fromWCharArray(texto) : QString()); }

void MostraMensagemNFe(const std::string& texto) { MostraNaLinha(QString::fromStdString(texto)); }

}  // namespace core
