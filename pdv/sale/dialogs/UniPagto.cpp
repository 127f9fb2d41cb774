/*
 * Runs the payment dialog of a sale: a grid with one row per installment and one column per means
 * of payment, a stack of pages under it for taking an amount or editing an installment's data, and
 * the totals' panels and buttons below. Executa calls FormActivate to build the rows, then runs
 * the dialog until it is accepted or rejected. Enter or a double click on a cell opens the page
 * for that column, and every page works on linhaAberta_. Each amount taken creates objects owned
 * by the sale's lists, keeps their addresses per cell in linhas_, records the amount with Recebe
 * and redraws with Recalcula. Every key and focus-in of every child goes through eventFilter, and
 * Tecla routes keys by the widget's object name. OK on the grid closes the plan with FechaPlano,
 * writes the payment into the sale and accepts.
 */
#include "pdv/sale/dialogs/UniPagto.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "pdv/core/selecao.h"
#include "pdv/core/tavro_calls.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/Arredondamento.h"
#include "pdv/sale/recording/razao_venda.h"
#include "pdv/sale/screen/localiza.h"
#include "pdv/sale/screen/mensagens.h"
#include "pdv/sale/screen/operacoes.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatfloat.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"

namespace venda {

namespace {

using rtl::Currency;

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
// Two decimals with thousands grouping and a leading minus for negatives, the format of the panels
// and of the means columns.
std::string Valor(Currency v) { return rtl::FormatCurr("#,0.00;-#,0.00", v); }

// The index of a means in the row's receipts, from its grid column.
int Meio(int coluna) { return coluna - TForPagto::cDinheiro; }

// Indexed by Meio(coluna), so the order must follow the grid's columns from Dinheiro to Cartão;
// used only in the question asked before a cell is cleared.
const char* const kNomesMeios[] = {"dinheiro", "PIX", "cheque", "convenio", "cartão"};

// The four financial-code look-ups of page "Gets".
struct CodigoFinanceiro {
  // A member pointer read as Tabelas().*tabela, so one descriptor serves each of the four code
  // edits whatever table it names.
  bde::TTable* TabelasVenda::*tabela;
  // Field names used both for the table's index and for Locate; codigo is read as an integer and
  // nome as text.
  const char* codigo;
  const char* nome;
  // Captions of the pick list shown when a typed code or name is not found.
  const char* titulo;
  const char* tituloNome;
};

// The object name matters: Tecla routes Enter, Esc and arrow keys by the upper-cased name, so a
// renamed edit loses its key handling.
QLineEdit* Edit(QWidget* pai, const char* nome) {
  auto* e = new QLineEdit(pai);
  e->setObjectName(nome);
  return e;
}

QPushButton* Botao(QWidget* pai, const char* nome, const char* texto) {
  auto* b = new QPushButton(QString::fromUtf8(texto), pai);
  b->setObjectName(nome);
  // Without auto-default, Enter on the dialog does not press a button by itself; eventFilter
  // routes Enter, and Tecla eats it on a focused button before clicking it by hand.
  b->setAutoDefault(false);
  return b;
}

QComboBox* Combo(QWidget* pai, const char* nome, std::initializer_list<const char*> itens) {
  auto* c = new QComboBox(pai);
  c->setObjectName(nome);
  for (const char* i : itens) c->addItem(QString::fromUtf8(i));
  return c;
}

void PoeLinha(QFormLayout* f, const char* rotulo, QWidget* w) { f->addRow(QString::fromUtf8(rotulo), w); }

}  // namespace

// Pages are added in the order the builders run: the blank page first, then cash, PIX, cheque,
// voucher, card and Gets. That order must match the p* page indexes and the array in btDadosClick.
TForPagto::TForPagto(core::TWinPdv& w, QWidget* parent) : QDialog(parent), w_(w) {
  setObjectName("ForPagto");
  setWindowTitle("Pagamento");
  auto* raiz = new QVBoxLayout(this);
  // The grid stays in sight over the pages, so an amount taken on a page
  // shows on its row at once.
  raiz->addWidget(ConstroiGrade());
  ntPagamentos = new QStackedWidget(this);
  ntPagamentos->setObjectName("ntPagamentos");
  raiz->addWidget(ntPagamentos);
  // 0: nothing under the grid.
  auto* inicial = new QWidget(this);
  inicial->setObjectName("Inicial");
  ntPagamentos->addWidget(inicial);
  // A double click works as Enter on the grid, opening the page for the current cell.
  connect(sgParcelas, &QTableWidget::cellDoubleClicked, this, [this] { sgParcelasDblClick(); });

  ConstroiDinheiro();
  ConstroiPIX();
  ConstroiCheque();
  ConstroiConvenio();
  ConstroiCartao();
  ConstroiGets();
  connect(ntPagamentos, &QStackedWidget::currentChanged, this, [this](int p) {
    // Each visit of the cheque page starts without a bank.
    if (p == pCheque) BancoCheque = 0;
  });

  raiz->addLayout(ConstroiPaineis());
  raiz->addLayout(ConstroiBotoes());
  AjustaLarguras();

  // Only descendants that exist at this point get the filter; a widget created later would miss
  // the key routing and the focus-in handling.
  for (QWidget* c : findChildren<QWidget*>()) c->installEventFilter(this);
}

// ---- layout: one builder per page and row of the form --------------------

// A page of the stack under the grid, its fields one to a row.
QFormLayout* TForPagto::NovaPagina(const char* nome) {
  // Edits are created on the dialog and reparented into this page when added to its form layout;
  // ProximoCampo relies on that through isAncestorOf.
  auto* p = new QWidget(this);
  p->setObjectName(nome);
  auto* f = new QFormLayout(p);
  ntPagamentos->addWidget(p);
  return f;
}

QWidget* TForPagto::ConstroiGrade() {
  // Nine columns addressed by the c* constants; cDinheiro to cCartao must stay contiguous, since
  // Meio subtracts cDinheiro to index the receipts.
  sgParcelas = new QTableWidget(0, 9, this);
  sgParcelas->setObjectName("sgParcelas");
  sgParcelas->setHorizontalHeaderLabels({"Parcela", "Vencimento", "Valor", "Dinheiro", "PIX", "Cheque", "Convenio",
                                         QString::fromUtf8("Cartão"), "Baixado"});
  sgParcelas->verticalHeader()->hide();
  // Cells are never edited in place: AtualizaLinha and Recalcula write them, and pages take the
  // input.
  sgParcelas->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgParcelas->setSelectionMode(QAbstractItemView::SingleSelection);
  sgParcelas->setSelectionBehavior(QAbstractItemView::SelectItems);
  // Tab leaves the grid for the buttons; the arrows walk the cells.
  sgParcelas->setTabKeyNavigation(false);
  // No horizontal scroll: AjustaLarguras widens the grid to fit all of its columns instead.
  sgParcelas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return sgParcelas;
}

// 1: cash.
void TForPagto::ConstroiDinheiro() {
  auto* f = NovaPagina("Dinheiro");
  edValorRecDinh = Edit(this, "edValorRecDinh");
  edTroco = Edit(this, "edTroco");
  // Filled only by code, with the change after a cash or PIX receipt or after a discount.
  edTroco->setReadOnly(true);
  PoeLinha(f, "Valor Recebido:", edValorRecDinh);
  PoeLinha(f, "Troco:", edTroco);
}

// 2: PIX.
void TForPagto::ConstroiPIX() {
  auto* f = NovaPagina("PIX");
  edValorRecPIX = Edit(this, "edValorRecPIX");
  PoeLinha(f, "Valor Recebido:", edValorRecPIX);
  // Typing a new amount clears the change shown, so the field never shows the change of an earlier
  // amount.
  for (QLineEdit* e : {edValorRecDinh, edValorRecPIX})
    connect(e, &QLineEdit::textEdited, this, [this] {
      if (!edTroco->text().isEmpty()) edTroco->clear();
    });
}

// 3: cheque.
void TForPagto::ConstroiCheque() {
  auto* f = NovaPagina("Cheque");
  edValorRecCheque = Edit(this, "edValorRecCheque");
  edCnpjCpf = Edit(this, "edCnpjCpf");
  edCnpjCpf->setMaxLength(18);
  edBanco = Edit(this, "edBanco");
  edNumeroChq = Edit(this, "edNumeroChq");
  edVencChq = Edit(this, "edVencChq");
  // With this mask, text() still holds the slashes when nothing is typed, which is why
  // RecebeCheque looks for digits in displayText.
  edVencChq->setInputMask("99/99/9999;_");
  cbImprimecheque = Botao(this, "cbImprimecheque", "Imprimir Cheque");
  cbImprimecheque->setEnabled(false);
  PoeLinha(f, "Valor Recebido:", edValorRecCheque);
  PoeLinha(f, "CNPJ/CPF Emitente:", edCnpjCpf);
  PoeLinha(f, "Banco:", edBanco);
  PoeLinha(f, "Número do Cheque:", edNumeroChq);
  PoeLinha(f, "Vencimento:", edVencChq);
  f->addRow(cbImprimecheque);
  // Clicking takes the cheque as Enter in the due date does, then goes back to the amount for the
  // next cheque.
  connect(cbImprimecheque, &QPushButton::clicked, this, [this] {
    RecebeCheque();
    Foca(edValorRecCheque);
  });
}

// 4: agreement vouchers.
void TForPagto::ConstroiConvenio() {
  auto* f = NovaPagina("Convenio");
  Cb_Convenio = Combo(this, "Cb_Convenio", {"Vale Alimentação", "Vale Refeição", "Vale Presente", "Vale Combustível"});
  edValorRecConvenio = Edit(this, "edValorRecConvenio");
  edCodigoConvenio = Edit(this, "edCodigoConvenio");
  edCodigoConveniado = Edit(this, "edCodigoConveniado");
  f->addRow(Cb_Convenio);
  PoeLinha(f, "Valor Recebido:", edValorRecConvenio);
  PoeLinha(f, "Código Convênio:", edCodigoConvenio);
  PoeLinha(f, "Código Conveniado:", edCodigoConveniado);
}

// 5: card.
void TForPagto::ConstroiCartao() {
  auto* f = NovaPagina("Cartao");
  Rg_MeioPagCartao = new QGroupBox(QString::fromUtf8("Forma de Pagamento"), this);
  Rg_MeioPagCartao->setObjectName("Rg_MeioPagCartao");
  auto* lr = new QHBoxLayout(Rg_MeioPagCartao);
  rbDebito = new QRadioButton(QString::fromUtf8("Débito"), Rg_MeioPagCartao);
  rbCredito = new QRadioButton(QString::fromUtf8("Crédito"), Rg_MeioPagCartao);
  // RecebeCartao writes Forma 2 when Crédito is checked and 3 otherwise, so the default is the
  // debit form.
  rbDebito->setChecked(true);
  lr->addWidget(rbDebito);
  lr->addWidget(rbCredito);
  edValorRecCCredito = Edit(this, "edValorRecCCredito");
  Cb_BandeiraCart = Combo(this, "Cb_BandeiraCart",
                          {"01 - Visa", "02 - Mastercard", "03 - American Express", "04 - Sorocred", "05 - Diners Club",
                           "06 - Elo", "07 - Hipercard", "08 - Aura", "09 - Cabal", "99 - Outros"});
  Ed_CNPJInstPag = Edit(this, "Ed_CNPJInstPag");
  // An untouched field still returns the mask's punctuation, hence the digit test in RecebeCartao.
  Ed_CNPJInstPag->setInputMask("99.999.999/9999-99;_");
  Ed_CodAutorizacao = Edit(this, "Ed_CodAutorizacao");
  Ed_CodAutorizacao->setMaxLength(20);
  // The card's code, number and expiry are never typed here.
  edCodCartaoCredito = Edit(this, "edCodCartaoCredito");
  edNumeroCartao = Edit(this, "edNumeroCartao");
  meVencCartao = Edit(this, "meVencCartao");
  // Hidden, they are skipped by ProximoCampo and Foca, so RecebeCartao reads them as left,
  // normally empty.
  for (QLineEdit* e : {edCodCartaoCredito, edNumeroCartao, meVencCartao}) e->hide();
  f->addRow(Rg_MeioPagCartao);
  PoeLinha(f, "Valor Recebido:", edValorRecCCredito);
  f->addRow(Cb_BandeiraCart);
  PoeLinha(f, "CNPJ Operadora", Ed_CNPJInstPag);
  PoeLinha(f, "N° Aut. Operação", Ed_CodAutorizacao);
}

// 6: the installment's financial data.
void TForPagto::ConstroiGets() {
  auto* f = NovaPagina("Gets");
  lbParcela = new QLabel(this);
  lbParcela->setObjectName("lbParcela");
  meVencimento = Edit(this, "meVencimento");
  // A text TextoParaData turns negative is refused on Enter, on OK and again for every row in
  // FechaPlano.
  meVencimento->setInputMask("99/99/9999;_");
  edValorParcela = Edit(this, "edValorParcela");
  edValorDesconto = Edit(this, "edValorDesconto");
  edValorAcrescimo = Edit(this, "edValorAcrescimo");
  // Index 0 stands for "N" and 1 for "S", both in MostraDadosParcela and in TomaDadosParcela; cbDC
  // maps 0 to "D" and 1 to "C" the same way.
  cbBaixa = Combo(this, "cbBaixa", {"Não", "Sim"});
  cbDC = Combo(this, "cbDC", {"Débito", "Crédito"});
  edContaHistorico = Edit(this, "edContaHistorico");
  edHistorico = Edit(this, "edHistorico");
  edHistorico->setMaxLength(50);
  edContaBancaria = Edit(this, "edContaBancaria");
  edDuplicata = Edit(this, "edDuplicata");
  edDuplicata->setMaxLength(20);
  edCentroCusto = Edit(this, "edCentroCusto");
  edPrevisao = Edit(this, "edPrevisao");
  // One character, copied into the installment's Situacao.
  edPrevisao->setMaxLength(1);
  edReceita = Edit(this, "edReceita");
  f->addRow(lbParcela);
  PoeLinha(f, "Vencimento :", meVencimento);
  PoeLinha(f, "Valor :", edValorParcela);
  PoeLinha(f, "Desconto :", edValorDesconto);
  PoeLinha(f, "Acréscimo :", edValorAcrescimo);
  PoeLinha(f, "Baixa :", cbBaixa);
  PoeLinha(f, "D/C :", cbDC);
  PoeLinha(f, "Histórico Padrão :", edContaHistorico);
  PoeLinha(f, "Histórico Variável :", edHistorico);
  PoeLinha(f, "Conta Bancária :", edContaBancaria);
  PoeLinha(f, "Duplicata :", edDuplicata);
  PoeLinha(f, "Centro de Custo :", edCentroCusto);
  PoeLinha(f, "Previsão :", edPrevisao);
  PoeLinha(f, "Receita/Despesa :", edReceita);
}

// The totals' panels under the pages.
QHBoxLayout* TForPagto::ConstroiPaineis() {
  auto* paineis = new QHBoxLayout;
  // Each call adds a caption label and a value label, and returns the value label, which Recalcula
  // and AtualizaPaineis rewrite.
  auto painel = [&](const char* nome, const char* rotulo) {
    paineis->addWidget(new QLabel(QString::fromUtf8(rotulo), this));
    auto* l = new QLabel("0,00", this);
    l->setObjectName(nome);
    paineis->addWidget(l);
    return l;
  };
  pnTotal = painel("pnTotal", "Total :");
  pnRecebido = painel("pnRecebido", "Recebido :");
  pnTroco = painel("pnTroco", "Troco :");
  return paineis;
}

QHBoxLayout* TForPagto::ConstroiBotoes() {
  auto* rodape = new QHBoxLayout;
  btOk = Botao(this, "btOk", "OK");
  btDados = Botao(this, "btDados", "Dados");
  btCancelar = Botao(this, "btCancelar", "Cancelar");
  for (QPushButton* b : {btOk, btDados, btCancelar}) {
    // The button Enter would press is plain to see, whatever the style.
    b->setStyleSheet("QPushButton:focus { border: 2px solid palette(highlight); padding: 4px 12px; }");
    rodape->addWidget(b);
  }
  connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
  connect(btDados, &QPushButton::clicked, this, [this] { btDadosClick(); });
  connect(btCancelar, &QPushButton::clicked, this, [this] { btCancelarClick(); });
  return rodape;
}

TForPagto::~TForPagto() = default;

// Returns true only when the dialog was accepted and nothing marked it cancelled; ativado_ is
// cleared after exec so the next run rebuilds the rows from scratch.
bool TForPagto::Executa() {
  if (!FormActivate()) return false;
  const int r = exec();
  ativado_ = false;
  return r == QDialog::Accepted && w_.CodigoDialogo != core::dlgCancelado;
}

bool TForPagto::FormActivate() {
  // Guard against a second activation while the dialog is up, which would rebuild the rows and
  // drop every receipt taken.
  if (ativado_) return true;
  bde::TTable* cond = Tabelas().TbCond;
  if (!cond) {
    vcl::ShowMessage(kTabelasIndisponiveis);
    return false;
  }
  // MontaParcelas fills w_.Parcelas from the payment condition; failure leaves the dialog unshown
  // and Executa returns false.
  if (!MontaParcelas(w_, *cond)) return false;
  ativado_ = true;
  // One LinhaPlano per installment, each starting with no object addresses.
  linhas_.assign(w_.Parcelas->size(), LinhaPlano{});
  IniciaRecebimentos(TotalDaVenda(), linhas_.size());
  // Rows exist before AtualizaLinha runs, since it creates each cell's item on first use.
  sgParcelas->setRowCount(static_cast<int>(linhas_.size()));
  for (int r = 0; r < sgParcelas->rowCount(); ++r) AtualizaLinha(r);
  BancoCheque = 0;
  Recalcula();
  // What the cashier already typed on the sale screen is cash on the first row.
  if (RecebidoNaTela > Currency() && !linhas_.empty()) TomaAVista(0, cDinheiro, RecebidoNaTela, 0);
  // Widths depend on the cell texts, so this runs after the rows are filled.
  AjustaLarguras();
  MostraPagina(pInicial);
  sgParcelas->setCurrentCell(0, 0);
  Foca(sgParcelas);
  return true;
}

void TForPagto::AjustaLarguras() {
  // Each column as wide as its title and its contents, at least as the
  // form proportions it; the grid as wide as its columns.
  const int larguras[] = {7, 10, 8, 10, 7, 8, 8, 7, 7};
  const QFontMetrics titulo = sgParcelas->horizontalHeader()->fontMetrics();
  const QFontMetrics texto = sgParcelas->fontMetrics();
  int soma = 0;
  for (int c = 0; c < sgParcelas->columnCount(); ++c) {
    int l = std::max(larguras[c] * 10, titulo.horizontalAdvance(sgParcelas->horizontalHeaderItem(c)->text()) + 24);
    for (int r = 0; r < sgParcelas->rowCount(); ++r)
      if (const QTableWidgetItem* i = sgParcelas->item(r, c)) l = std::max(l, texto.horizontalAdvance(i->text()) + 16);
    sgParcelas->setColumnWidth(c, l);
    soma += l;
  }
  // The grid shows between 3 and 6 rows: 2 installments still get the height of 3, and 10 scroll
  // vertically within 6.
  const int linhas = std::clamp(sgParcelas->rowCount(), 3, 6);
  const int altura = sgParcelas->horizontalHeader()->sizeHint().height() +
                     linhas * sgParcelas->verticalHeader()->defaultSectionSize() + 2 * sgParcelas->frameWidth();
  // The vertical scroll bar's width is always added, so a scrolling grid does not clip its last
  // column.
  sgParcelas->setFixedWidth(soma + 2 * sgParcelas->frameWidth() + sgParcelas->verticalScrollBar()->sizeHint().width());
  sgParcelas->setFixedHeight(altura);
  // Limits from an earlier setFixedSize are lifted and the layout is activated so sizeHint is
  // measured anew for the resized grid.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  layout()->activate();
  setFixedSize(sizeHint());
}

void TForPagto::done(int r) {
  // The close box and Esc of the window cancel as Cancelar does.
  if (r == QDialog::Rejected) w_.CodigoDialogo = core::dlgCancelado;
  QDialog::done(r);
}

int TForPagto::Linha() const {
  // A page works on the row it was opened for: the grid stays in sight above
  // it, and a cell clicked there meanwhile is not the row the page shows.
  if (ntPagamentos->currentIndex() != pInicial) return linhaAberta_;
  // With no current cell (row -1), row 0 is used.
  return std::max(0, sgParcelas->currentRow());
}

Currency TForPagto::Recebido(int linha, int coluna) const {
  // Columns outside the means of payment, and rows outside the plan, count as nothing received.
  if (linha < 0 || linha >= static_cast<int>(linhas_.size()) || coluna < cDinheiro || coluna > cCartao)
    return Currency();
  return Recebimentos[linha][Meio(coluna)];
}

// The sale's total to the cent, before the dialog's discount and surcharge.
Currency TForPagto::TotalDaVenda() const { return recording::ValorEmCentavos(w_.Venda.Total); }

// Order matters: the balance is brought up to date before the total and the received and change
// panels are drawn, and the Baixado column then follows from Fecha.
void TForPagto::Recalcula() {
  AtualizaSaldo();
  pnTotal->setText(Q(Valor(TotalPagar)));
  AtualizaPaineis();
  // Column "Baixado" says what the close would settle of each row as things
  // stand: a row paid in part is not shown settled.
  const recording::FechamentoPlano f = Fecha(*w_.Parcelas);
  for (size_t r = 0; r < f.Quitado.size(); ++r) {
    const Currency valor = recording::TArredondamento::Arredonda(2, (*w_.Parcelas)[r]->Valor);
    // For an installment of 100.00: nothing settled gives "N", 40.00 gives "Parcial", 100.00 or
    // more gives "S".
    const char* baixa = f.Quitado[r] <= Currency() ? "N" : f.Quitado[r] < valor ? "Parcial" : "S";
    // Rows without an item yet are skipped.
    if (QTableWidgetItem* i = sgParcelas->item(static_cast<int>(r), cBaixado)) i->setText(baixa);
  }
}

// Creates missing items; Baixado is set to "N" only when absent, so the value Recalcula just wrote
// (RegistraRecebimento calls it first) is not overwritten.
void TForPagto::AtualizaLinha(int r) {
  const core::TParcelas& p = *(*w_.Parcelas)[r];
  auto cel = [&](int c, const std::string& t) {
    QTableWidgetItem* i = sgParcelas->item(r, c);
    if (!i) sgParcelas->setItem(r, c, i = new QTableWidgetItem);
    i->setText(Q(t));
  };
  cel(cParcela, p.Parcela);
  cel(cVencimento, p.Vencimento);
  // The Valor column uses its own format, with grouping but no negative section.
  cel(cValor, rtl::FormatCurr("##,###,##0.00", p.Valor));
  for (int c = cDinheiro; c <= cCartao; ++c) cel(c, Valor(Recebido(r, c)));
  if (!sgParcelas->item(r, cBaixado)) cel(cBaixado, "N");
}

void TForPagto::AtualizaPaineis() {
  pnRecebido->setText(Q(Valor(ValorRecebido)));
  pnTroco->setText(Q(Valor(Troco())));
}

void TForPagto::Foca(QWidget* w) {
  // A disabled or hidden widget keeps the focus where it was; edValorParcela, for example, is
  // disabled once anything was received on its row.
  if (w->isEnabled() && w->isVisibleTo(this)) w->setFocus();
}

void TForPagto::MostraPagina(int pagina) { ntPagamentos->setCurrentIndex(pagina); }

void TForPagto::VoltaGrade() {
  MostraPagina(pInicial);
  Foca(sgParcelas);
}

Currency TForPagto::ValorDoCampo(QLineEdit* campo, bool& valido) const {
  const std::string texto = rtl::Trim(S(campo->text()));
  // An empty field counts as valid; callers read a valid zero as nothing typed and go back to the
  // grid.
  valido = texto.empty() || core::TextoEhValor(texto);
  // Money is kept in cents: a value typed with more places is rounded here,
  // once, so every total, change and installment is made of what is kept.
  return valido ? core::TextoParaValor(texto, 2) : Currency();
}

// With no rows nothing opens. The opened row is recorded before the page changes, so Linha() keeps
// pointing at it while the page is up.
void TForPagto::sgParcelasDblClick() {
  const int r = sgParcelas->currentRow();
  if (r < 0 || r >= static_cast<int>(linhas_.size())) return;
  const int c = sgParcelas->currentColumn();
  linhaAberta_ = r;
  // What the sale still lacks, whichever row takes it.
  Recalcula();
  // A means page is refused once nothing is left to receive; the other columns still open the
  // installment's data.
  if (ValorAReceber <= Currency() && c >= cDinheiro && c <= cCartao) {
    vcl::ShowMessage("Valor informado já atingiu o valor total do pedido!");
    return;
  }
  switch (c) {
    case cDinheiro:
      edValorRecDinh->clear();
      edTroco->clear();
      MostraPagina(pDinheiro);
      Foca(edValorRecDinh);
      break;
    case cPIX:
      edValorRecPIX->clear();
      MostraPagina(pPIX);
      Foca(edValorRecPIX);
      break;
    case cCheque:
      edValorRecCheque->clear();
      MostraPagina(pCheque);
      Foca(edValorRecCheque);
      break;
    case cConvenio:
      edValorRecConvenio->clear();
      MostraPagina(pConvenio);
      Foca(edValorRecConvenio);
      break;
    case cCartao:
      edValorRecCCredito->clear();
      MostraPagina(pCartao);
      Foca(edValorRecCCredito);
      break;
    // Parcela, Vencimento, Valor and Baixado all open the Gets page.
    default:
      MostraDadosParcela();
      MostraPagina(pGets);
      Foca(meVencimento);
      break;
  }
}

// The objects are owned by the sale's lists; each cell keeps only their addresses (the cheque or
// card first, then the means) so LimpaValorRecebido can remove exactly what the cell added.
void TForPagto::RegistraRecebimento(int linha, int coluna, Currency valor, const void* objeto, const void* meio) {
  std::vector<const void*>& objetos = linhas_[linha].objetos[Meio(coluna)];
  if (objeto) objetos.push_back(objeto);
  objetos.push_back(meio);
  // The means index is cast to MeioRecebido, so that enum must follow the grid's column order.
  Recebe(linha, static_cast<recording::MeioRecebido>(Meio(coluna)), valor);
  Recalcula();
  AtualizaLinha(linha);
}

// A valid zero or empty field goes back to the grid without taking anything. On an invalid value
// the message is shown here; when ConfereValor refuses, it has already shown its own. When the
// amount is taken, the page stays open with the field cleared.
void TForPagto::RecebeAVista(QLineEdit* campo, int coluna, uint8_t forma) {
  bool valido;
  const Currency valor = ValorDoCampo(campo, valido);
  if (valido && valor == Currency()) {
    VoltaGrade();
    return;
  }
  if (!valido || !ConfereValor(campo, coluna, valor)) {
    if (!valido) {
      vcl::ShowMessage("Valor informado inválido");
      Foca(campo);
    }
    return;
  }
  TomaAVista(Linha(), coluna, valor, forma);
  campo->clear();
}

// Used by the cash and PIX pages and by FormActivate; each caller passes its own Forma. The change
// is shown only after the receipt counts in the balance.
void TForPagto::TomaAVista(int linha, int coluna, Currency valor, uint8_t forma) {
  auto meio = core::CriaMeioPagamentoTEF();
  meio->Valor = valor;
  meio->Forma = forma;
  meio->Bandeira = 9;
  const void* m = meio.get();
  w_.MeiosPagamento->push_back(std::move(meio));
  RegistraRecebimento(linha, coluna, valor, nullptr, m);
  if (Troco() > Currency())
    edTroco->setText(Q(Valor(Troco())));
  else
    edTroco->clear();
}

void TForPagto::RecebeDinheiro() { RecebeAVista(edValorRecDinh, cDinheiro, 0); }
void TForPagto::RecebePIX() { RecebeAVista(edValorRecPIX, cPIX, 12); }

bool TForPagto::ValidaValorRecebido(QLineEdit* campo) {
  bool valido;
  const Currency valor = ValorDoCampo(campo, valido);
  if (!valido) {
    vcl::ShowMessage("Valor informado inválido");
    Foca(campo);
    return false;
  }
  // Any field other than the cheque and voucher amounts is checked as the card column.
  const int coluna = campo == edValorRecCheque ? cCheque : campo == edValorRecConvenio ? cConvenio : cCartao;
  return ConfereValor(campo, coluna, valor);
}

// The plan's answer to an amount for a means, told with the focus kept.
bool TForPagto::ConfereValor(QLineEdit* campo, int coluna, Currency valor) {
  // The balance is brought up to date first, so ConfereRecebimento judges against what is left
  // right now.
  Recalcula();
  switch (ConfereRecebimento(static_cast<recording::MeioRecebido>(Meio(coluna)), valor)) {
    case RecusaValor::Nenhuma:
      return true;
    case RecusaValor::ValorInvalido:
      vcl::ShowMessage("Valor informado inválido");
      break;
    case RecusaValor::AcimaDoQueFalta:
      vcl::ShowMessage("Valor informado maior que valor a receber");
      break;
  }
  Foca(campo);
  return false;
}

// The amount is checked first, so the due date is only looked at for an amount that would be
// taken.
void TForPagto::RecebeCheque() {
  if (!ValidaValorRecebido(edValorRecCheque)) return;
  // An empty due date is a cheque for today; a wrong one is not taken.
  rtl::TDateTime vencimento = rtl::Date();
  std::string data = S(edVencChq->text());
  // Because of the mask, text() is never empty; only digits in the shown text mean a date was
  // typed. A date TextoParaData gives 0 or less for is refused.
  if (rtl::Trim(S(edVencChq->displayText())).find_first_of("0123456789") != std::string::npos) {
    vencimento = core::TextoParaData(data);
    if (vencimento <= 0) {
      vcl::ShowMessage("Vencimento inválido");
      Foca(edVencChq);
      return;
    }
  }
  bool valido;
  // Same text that ValidaValorRecebido just accepted, read again for the amount.
  const Currency valor = ValorDoCampo(edValorRecCheque, valido);
  auto cheque = core::CriaCheque();
  cheque->Valor = valor;
  // At most 18 characters, the edit's own maximum.
  cheque->CnpjCpf = rtl::Copy(S(edCnpjCpf->text()), 1, 18);
  // The bank's code found by edBancoKeyPress, while edBanco shows its name; 0 when none was found.
  cheque->Banco = BancoCheque;
  // A blank or non-numeric number becomes 0.
  cheque->Numero = rtl::StrToIntDef(rtl::Trim(S(edNumeroChq->text())), 0);
  cheque->Vencimento = vencimento;
  auto meio = core::CriaMeioPagamentoTEF();
  meio->Valor = valor;
  meio->Forma = 1;
  meio->Bandeira = 9;
  const void* c = cheque.get();
  const void* m = meio.get();
  w_.Cheques->push_back(std::move(cheque));
  w_.MeiosPagamento->push_back(std::move(meio));
  RegistraRecebimento(Linha(), cCheque, valor, c, m);
  // The page stays open with every field cleared, so several cheques can go on the same cell.
  for (QLineEdit* e : {edValorRecCheque, edCnpjCpf, edBanco, edNumeroChq, edVencChq}) e->clear();
  Foca(edValorRecCheque);
}

void TForPagto::RecebeConvenio() {
  if (!ValidaValorRecebido(edValorRecConvenio)) return;
  bool valido;
  const Currency valor = ValorDoCampo(edValorRecConvenio, valido);
  auto meio = core::CriaMeioPagamentoTEF();
  meio->Valor = valor;
  // The combo's index is added to 5: the first voucher gives 5 and the fourth 8, and no selection
  // counts as the first.
  meio->Forma = static_cast<uint8_t>(5 + std::max(0, Cb_Convenio->currentIndex()));
  meio->Bandeira = 9;
  const void* m = meio.get();
  w_.MeiosPagamento->push_back(std::move(meio));
  RegistraRecebimento(Linha(), cConvenio, valor, nullptr, m);
  for (QLineEdit* e : {edValorRecConvenio, edCodigoConvenio, edCodigoConveniado}) e->clear();
  Foca(edValorRecConvenio);
}

void TForPagto::RecebeCartao() {
  if (!ValidaValorRecebido(edValorRecCCredito)) return;
  bool valido;
  const Currency valor = ValorDoCampo(edValorRecCCredito, valido);
  auto cartao = core::CriaCartao();
  cartao->Valor = valor;
  cartao->CodigoCartao = rtl::Copy(S(edCodCartaoCredito->text()), 1, 18);
  cartao->NumeroCartao = rtl::Copy(S(edNumeroCartao->text()), 1, 50);
  // A negative parse of the hidden expiry field comes out as 0.
  cartao->Validade = std::max(0.0, core::TextoParaData(S(meVencCartao->text())));
  auto meio = core::CriaMeioPagamentoTEF();
  meio->Valor = valor;
  meio->Forma = rbCredito->isChecked() ? 2 : 3;
  meio->Bandeira = static_cast<uint8_t>(std::max(0, Cb_BandeiraCart->currentIndex()));
  meio->CodigoAutorizacao = rtl::Copy(rtl::Trim(S(Ed_CodAutorizacao->text())), 1, 50);
  // The operator's CNPJ without the mask's punctuation when nothing was typed.
  std::string cnpj = rtl::Trim(S(Ed_CNPJInstPag->text()));
  // An untouched mask leaves only punctuation, which is dropped so no CNPJ is written.
  if (cnpj.find_first_of("0123456789") == std::string::npos) cnpj.clear();
  meio->CnpjInstituicao = rtl::Copy(cnpj, 1, 20);
  const void* c = cartao.get();
  const void* m = meio.get();
  w_.Cartoes->push_back(std::move(cartao));
  w_.MeiosPagamento->push_back(std::move(meio));
  RegistraRecebimento(Linha(), cCartao, valor, c, m);
  for (QLineEdit* e :
       {edValorRecCCredito, edCodCartaoCredito, edNumeroCartao, meVencCartao, Ed_CNPJInstPag, Ed_CodAutorizacao})
    e->clear();
  Foca(edValorRecCCredito);
}

// Works on the grid's current cell, not on Linha(), since it is reached by Delete in the grid. It
// needs a means column with a positive receipt and a Yes.
void TForPagto::LimpaValorRecebido() {
  const int r = sgParcelas->currentRow();
  const int c = sgParcelas->currentColumn();
  if (r < 0 || r >= static_cast<int>(linhas_.size()) || c < cDinheiro || c > cCartao) return;
  std::vector<const void*>& objetos = linhas_[r].objetos[Meio(c)];
  if (Recebimentos[r][Meio(c)] <= Currency()) return;
  if (vcl::MessageDlg(std::string("Confirma limpar o valor recebido de ") + kNomesMeios[Meio(c)] + " até o momento ?",
                      vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo) != vcl::ModalResult::Yes)
    return;
  // Only what this cell put in the sale's lists goes.
  auto tira = [&](auto& lista) {
    // Removes from the list each element whose address this cell recorded; objects added by other
    // cells stay.
    std::erase_if(lista,
                  [&](const auto& o) { return std::find(objetos.begin(), objetos.end(), o.get()) != objetos.end(); });
  };
  tira(*w_.Cheques);
  tira(*w_.Cartoes);
  tira(*w_.MeiosPagamento);
  objetos.clear();
  // The amount is cleared only after the objects are gone, then the balance and the row are
  // redrawn.
  Limpa(r, static_cast<recording::MeioRecebido>(Meio(c)));
  Recalcula();
  AtualizaLinha(r);
}

void TForPagto::MostraDadosParcela() {
  // Called before the page is shown, so Linha() here is the grid's current row, the one just
  // stored in linhaAberta_.
  const int r = Linha();
  if (r >= static_cast<int>(linhas_.size())) return;
  const core::TParcelas& p = *(*w_.Parcelas)[r];
  lbParcela->setText(Q("Parcela " + p.Parcela));
  meVencimento->setText(Q(p.Vencimento));
  edValorParcela->setText(Q(rtl::FormatCurr("##,###,##0.00", p.Valor)));
  // Kept as the last value taken for the installment; AlteraValorParcela and focus-in update it.
  ValorParcelaAnterior = p.Valor;
  cbBaixa->setCurrentIndex(p.Baixa == "S" ? 1 : 0);
  cbDC->setCurrentIndex(p.DebitoCredito == "C" ? 1 : 0);
  // A code below 1 shows as empty.
  auto codigo = [](int v) { return v < 1 ? QString() : QString::number(v); };
  edContaHistorico->setText(codigo(p.Conta));
  edReceita->setText(codigo(p.Reduzido));
  edContaBancaria->setText(codigo(p.ContaBancaria));
  edHistorico->setText(Q(p.Historico));
  edDuplicata->setText(Q(p.Duplicata));
  edCentroCusto->setText(Q(p.CentroCusto));
  edPrevisao->setText(Q(p.Situacao));
  // The sale's discount and surcharge as they stand, not what was last typed.
  edValorDesconto->setText(Q(Valor(Desconto)));
  edValorAcrescimo->setText(Q(Valor(Acrescimo)));
  // An installment's value is changed only while nothing was received on it.
  Currency recebido;
  for (int m = cDinheiro; m <= cCartao; ++m) recebido += Recebido(r, m);
  edValorParcela->setEnabled(recebido == Currency());
}

bool TForPagto::GravaDadosParcela() {
  Currency valor;
  // Everything is checked before anything is written, so a refusal leaves the installment
  // unchanged.
  if (!ConfereDadosParcela(valor)) return false;
  TomaDadosParcela(valor);
  return true;
}

bool TForPagto::ConfereDadosParcela(Currency& valor) {
  // With no row there is nothing to check, and the data count as good.
  if (Linha() >= static_cast<int>(linhas_.size())) return true;
  // A due date the receivables cannot hold is refused here, not at the recording.
  if (core::TextoParaData(S(meVencimento->text())) < 0) {
    vcl::ShowMessage("Vencimento inválido");
    Foca(meVencimento);
    return false;
  }
  bool valido;
  valor = ValorDoCampo(edValorParcela, valido);
  // The value is checked only while it can be edited; a disabled field is ignored here and by
  // TomaDadosParcela.
  if (edValorParcela->isEnabled() && (!valido || valor <= Currency())) {
    vcl::ShowMessage("Valor informado inválido");
    Foca(edValorParcela);
    return false;
  }
  return true;
}

void TForPagto::TomaDadosParcela(Currency valor) {
  const int r = Linha();
  if (r >= static_cast<int>(linhas_.size())) return;
  core::TParcelas& p = *(*w_.Parcelas)[r];
  // The date is stored as typed, up to 12 characters. The financial codes are not written here:
  // LocalizaCodigo puts them into the installment on Enter in their field.
  p.Vencimento = rtl::Copy(S(meVencimento->text()), 1, 12);
  if (edValorParcela->isEnabled()) p.Valor = valor;
  p.Baixa = cbBaixa->currentIndex() == 0 ? "N" : "S";
  p.DebitoCredito = cbDC->currentIndex() == 0 ? "D" : "C";
  p.Historico = rtl::Copy(S(edHistorico->text()), 1, 50);
  p.Duplicata = rtl::Copy(S(edDuplicata->text()), 1, 20);
  p.Situacao = rtl::Copy(S(edPrevisao->text()), 1, 1);
  // The row is redrawn before Recalcula, so the Baixado column reflects the new value.
  AtualizaLinha(r);
  Recalcula();
}

// Only checks the typed value and moves on; the installment is changed later by TomaDadosParcela.
void TForPagto::AlteraValorParcela() {
  bool valido;
  const Currency v = ValorDoCampo(edValorParcela, valido);
  if (!valido || v <= Currency()) {
    vcl::ShowMessage("Valor inválido");
    Foca(edValorParcela);
    return;
  }
  // The installment takes it when its data are saved; the amount to pay is
  // what the sale charges, so an edit abandoned with Cancelar moves nothing.
  ValorParcelaAnterior = v;
  ProximoCampo(edValorParcela);
}

void TForPagto::AplicaDesconto() {
  if (TomaDesconto()) ProximoCampo(edValorDesconto);
}

// The discount may go above the sale by no more than the surcharge: with a total of 100.00 and a
// surcharge of 10.00, 110.00 passes and 110.01 is refused. demais is set only in that case.
bool TForPagto::ConfereDesconto(Currency acrescimo, Currency& novo, bool* demais) {
  bool valido;
  novo = ValorDoCampo(edValorDesconto, valido);
  if (!valido || novo < Currency()) {
    vcl::ShowMessage("Valor informado inválido");
    Foca(edValorDesconto);
    return false;
  }
  if (novo - acrescimo > TotalDaVenda()) {
    if (demais) *demais = true;
    vcl::ShowMessage("Valor do desconto não pode ser maior que o valor total do pedido!");
    Foca(edValorDesconto);
    return false;
  }
  return true;
}

bool TForPagto::TomaDesconto() {
  Currency novo;
  bool demais = false;
  // An invalid text keeps the discount in force; only a discount too large resets it to zero.
  if (!ConfereDesconto(Acrescimo, novo, &demais)) {
    // A discount above the sale typed with Enter drops the one in force.
    if (demais) {
      Desconto = Currency();
      Recalcula();
    }
    return false;
  }
  // The change follows from the balance after every edit.
  Desconto = novo;
  Recalcula();
  if (Troco() > Currency())
    edTroco->setText(Q(Valor(Troco())));
  else
    edTroco->clear();
  return true;
}

void TForPagto::AplicaAcrescimo() {
  if (TomaAcrescimo(Desconto)) ProximoCampo(edValorAcrescimo);
}

// The amount to pay, the total less the discount plus the surcharge, must pass CabeEmDinheiro.
bool TForPagto::ConfereAcrescimo(Currency desconto, Currency& v) {
  bool valido;
  v = ValorDoCampo(edValorAcrescimo, valido);
  const Currency total = TotalDaVenda();
  if (!valido || v < Currency() || !CabeEmDinheiro([&] { return total - desconto + v; })) {
    vcl::ShowMessage("Valor informado inválido");
    Foca(edValorAcrescimo);
    return false;
  }
  // A surcharge taken back must not leave the discount above what the sale
  // charges: the amount to pay never falls below nothing.
  if (desconto - v > total) {
    vcl::ShowMessage("Valor do desconto não pode ser maior que o valor total do pedido!");
    Foca(edValorAcrescimo);
    return false;
  }
  return true;
}

// The caller gives the discount to check against; Enter passes the one in force.
bool TForPagto::TomaAcrescimo(Currency desconto) {
  Currency v;
  if (!ConfereAcrescimo(desconto, v)) return false;
  Acrescimo = v;
  Recalcula();
  return true;
}

// On a match, TbBan is positioned on the bank: its name goes to the field and its code to
// BancoCheque. On a miss both are cleared. Either way the focus moves on.
void TForPagto::edBancoKeyPress() {
  if (LocalizaBanco(rtl::Trim(S(edBanco->text())))) {
    bde::TTable& t = *Tabelas().TbBan;
    edBanco->setText(Q(t.FieldByName("nom_ban")->AsString()));
    BancoCheque = static_cast<int>(t.FieldByName("cod_ban")->AsInteger());
  } else {
    edBanco->clear();
    BancoCheque = 0;
  }
  ProximoCampo(edBanco);
}

namespace {

// The two arrays are matched by position, so their orders must agree; any other field gets
// nullptr.
const CodigoFinanceiro* CodigoDoCampo(const TForPagto& f, const QLineEdit* campo) {
  static const CodigoFinanceiro tabela[] = {
      {&TabelasVenda::TbHis, "cod_his", "nom_his", "Seleção de Histórico Padrão", "Descrição"},
      {&TabelasVenda::TbRed, "cod_red", "nom_red", "Seleção de Receitas/Despesas", "Descrição"},
      {&TabelasVenda::TbBan, "cod_ban", "nom_ban", "Seleção de Contas Bancárias", "Nome"},
      {&TabelasVenda::TbCen, "cod_cen", "nom_cen", "Seleção de Centros de Custo", "Descrição"},
  };
  const QLineEdit* campos[] = {f.edContaHistorico, f.edReceita, f.edContaBancaria, f.edCentroCusto};
  for (int i = 0; i < 4; ++i)
    if (campos[i] == campo) return &tabela[i];
  return nullptr;
}

}  // namespace

// On entry, the name shown is replaced by the stored code and selected, so typing replaces it and
// Enter looks up by code. With no stored code, the text stays as it was.
void TForPagto::EntraCodigo(QLineEdit* campo) {
  const int r = Linha();
  if (r >= static_cast<int>(linhas_.size())) return;
  const core::TParcelas& p = *(*w_.Parcelas)[r];
  QString codigo;
  if (campo == edContaHistorico && p.Conta > 0) codigo = QString::number(p.Conta);
  if (campo == edReceita && p.Reduzido > 0) codigo = QString::number(p.Reduzido);
  if (campo == edContaBancaria && p.ContaBancaria > 0) codigo = QString::number(p.ContaBancaria);
  if (campo == edCentroCusto && !p.CentroCusto.empty()) codigo = Q(p.CentroCusto);
  if (!codigo.isEmpty()) campo->setText(codigo);
  campo->selectAll();
}

// Text that EString accepts is looked up by name, anything else by code; a miss opens a pick list.
// Empty text, no table or no choice clears the field and stores 0. The index set on the table
// stays set after the call.
void TForPagto::LocalizaCodigo(QLineEdit* campo) {
  const CodigoFinanceiro* c = CodigoDoCampo(*this, campo);
  const int r = Linha();
  if (!c || r >= static_cast<int>(linhas_.size())) return;
  core::TParcelas& p = *(*w_.Parcelas)[r];
  auto guarda = [&](int64_t codigo) {
    if (campo == edContaHistorico) p.Conta = static_cast<int>(codigo);
    if (campo == edReceita) p.Reduzido = static_cast<int>(codigo);
    if (campo == edContaBancaria) p.ContaBancaria = static_cast<int>(codigo);
    // The cost center is kept as the code's text, up to 11 characters, and as empty for 0.
    if (campo == edCentroCusto) p.CentroCusto = codigo > 0 ? rtl::Copy(std::to_string(codigo), 1, 11) : "";
  };
  const std::string texto = rtl::Trim(S(campo->text()));
  bde::TTable* t = Tabelas().*(c->tabela);
  bool achou = false;
  if (!texto.empty() && t) {
    if (core::EString(texto)) {
      t->SetIndexFieldNames(c->nome);
      achou = t->Locate(c->nome, bde::Variant(texto));
    } else {
      t->SetIndexFieldNames(c->codigo);
      // A non-numeric text looks up code 0.
      achou = t->Locate(c->codigo, bde::Variant(static_cast<int64_t>(rtl::StrToIntDef(texto, 0))));
    }
    if (!achou) {
      const std::string escolhido =
          core::EscolheUmaLinha(c->titulo, *t, {c->codigo, c->nome}, {"Código", c->tituloNome});
      achou = !escolhido.empty() &&
              t->Locate(c->codigo, bde::Variant(static_cast<int64_t>(rtl::StrToIntDef(escolhido, 0))));
    }
  }
  if (achou) {
    campo->setText(Q(t->FieldByName(c->nome)->AsString()));
    guarda(t->FieldByName(c->codigo)->AsInteger());
  } else {
    campo->clear();
    guarda(0);
  }
  ProximoCampo(campo);
}

void TForPagto::btDadosClick() {
  // Indexed by page, in the order pages were added: the grid for the blank page, then each page's
  // first field.
  QWidget* primeiro[] = {sgParcelas,         edValorRecDinh,     edValorRecPIX, edValorRecCheque,
                         edValorRecConvenio, edValorRecCCredito, meVencimento};
  Foca(primeiro[ntPagamentos->currentIndex()]);
}

// On a page, OK takes what is typed and goes back to the grid; on the grid, it closes the plan.
void TForPagto::btOkClick() {
  switch (ntPagamentos->currentIndex()) {
    case pDinheiro:
    case pPIX: {
      const bool dinheiro = ntPagamentos->currentIndex() == pDinheiro;
      const Currency antes = ValorRecebido;
      const bool vazio = (dinheiro ? edValorRecDinh : edValorRecPIX)->text().trimmed().isEmpty();
      if (dinheiro)
        RecebeDinheiro();
      else
        RecebePIX();
      // An empty field just goes back. A refused amount leaves ValorRecebido unchanged, so the
      // page stays with the field focused.
      if (!vazio && ValorRecebido == antes) return;  // refused: the field keeps the focus
      VoltaGrade();
      return;
    }
    case pCheque:
    case pConvenio:
    case pCartao: {
      QLineEdit* campo = ntPagamentos->currentIndex() == pCheque     ? edValorRecCheque
                         : ntPagamentos->currentIndex() == pConvenio ? edValorRecConvenio
                                                                     : edValorRecCCredito;
      // An empty amount takes nothing and goes back; otherwise an amount refused on check keeps
      // the page open.
      if (!campo->text().trimmed().isEmpty()) {
        const Currency antes = ValorRecebido;
        if (campo == edValorRecCheque)
          RecebeCheque();
        else if (campo == edValorRecConvenio)
          RecebeConvenio();
        else
          RecebeCartao();
        if (ValorRecebido == antes) return;
      }
      VoltaGrade();
      return;
    }
    case pGets: {
      // OK takes the amounts as typed, as Enter in their fields does. The
      // surcharge meets the discount that stands after it: the one typed
      // with it when that is lower and will be taken, else the one in force.
      // Every field is checked before any is taken: a refused page takes nothing.
      bool valido;
      const Currency digitado = ValorDoCampo(edValorDesconto, valido);
      // With 50.00 in force, a typed 30.00 is the one the surcharge meets and 80.00 leaves 50.00;
      // an invalid or negative text also leaves 50.00.
      const Currency fica = valido && digitado >= Currency() ? std::min(digitado, Desconto) : Desconto;
      Currency acrescimo, desconto, valor;
      // Surcharge first, then the discount against the new surcharge, then the installment's data;
      // nothing is assigned until all three pass.
      if (!ConfereAcrescimo(fica, acrescimo) || !ConfereDesconto(acrescimo, desconto) || !ConfereDadosParcela(valor))
        return;
      Acrescimo = acrescimo;
      Desconto = desconto;
      TomaDadosParcela(valor);
      VoltaGrade();
      return;
    }
    default:
      break;
  }

  // Reached only on the blank page; accept goes through done with Accepted, which does not mark a
  // cancel.
  if (FechaPlano()) accept();
}

bool TForPagto::FechaPlano() {
  const auto& plano = *w_.Parcelas;
  // Every row's due date is checked first; the first bad one is selected in the grid.
  for (size_t i = 0; i < linhas_.size(); ++i)
    if (core::TextoParaData(plano[i]->Vencimento) < 0) {
      vcl::ShowMessage("Vencimento inválido");
      sgParcelas->setCurrentCell(static_cast<int>(i), cVencimento);
      Foca(sgParcelas);
      return false;
    }
  Recalcula();
  // Fecha's verdict decides: above what is owed, or no financial data, refuses; not closing asks
  // and then still needs Gravavel; closing goes on.
  recording::FechamentoPlano r = Fecha(plano);
  auto semDados = [&] {
    vcl::MessageDlg("Dados financeiros não foram informados.", vcl::DlgType::Confirmation, vcl::DlgButtons::OK);
  };
  switch (r.situacao) {
    case recording::FechamentoPlano::AcimaDoDevido:
      // PIX, cheques, vouchers or cards above what the sale charges: no change for them.
      vcl::ShowMessage("Valor informado maior que valor a receber");
      return false;
    case recording::FechamentoPlano::SemDados:
      semDados();
      return false;
    case recording::FechamentoPlano::NaoFecha:
      if (vcl::MessageDlg("Valor das parcelas não fecha com o valor Total?\r\nContinuar assim mesmo?",
                          vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo) != vcl::ModalResult::Yes)
        return false;
      if (!r.Gravavel()) {
        semDados();
        return false;
      }
      break;
    case recording::FechamentoPlano::Fecha:
      break;
  }

  // Checked only when something stays open and the sale has a client code of 1 or more. With a
  // limit of 1000.00 and 800.00 used, 200.00 is free, so 250.00 left open is refused; a limit of
  // zero skips the check.
  if (r.EmAberto > Currency() && w_.Venda.Cliente >= 1) {
    if (bde::TTable* cli = Tabelas().TbCli) {
      cli->SetIndexFieldNames("COD_CLI");
      // Refreshed so the used credit is read from the table as it stands now.
      cli->Refresh();
      if (cli->Locate("COD_CLI", bde::Variant(static_cast<int64_t>(w_.Venda.Cliente)))) {
        const Currency limite = Currency::FromDouble(cli->FieldByName("lcm_cli")->AsFloat());
        const Currency disponivel = limite - Currency::FromDouble(cli->FieldByName("lcu_cli")->AsFloat());
        if (limite > Currency() && disponivel < r.EmAberto) {
          vcl::MessageDlg(
              "Valor das parcelas não baixadas excede o limite de crédito disponível do cliente.\r\n"
              "Limite de crédito disponível: " +
                  rtl::FormatCurr("#,0.00", disponivel) + "\r\n" +
                  "Valor das parcelas não baixadas: " + rtl::FormatCurr("#,0.00", r.EmAberto),
              vcl::DlgType::Information, vcl::DlgButtons::OK);
          return false;
        }
      }
    }
  }

  // The payment is written into the sale before the plan is replaced by the closed one.
  EscrevePagamento(w_.Venda, r);
  *w_.Parcelas = std::move(r.Plano);
  return true;
}

void TForPagto::btCancelarClick() {
  // On a page, Cancelar only leaves it; typed fields take nothing. Only on the grid does it cancel
  // the dialog.
  if (ntPagamentos->currentIndex() != pInicial) {
    VoltaGrade();
    return;
  }
  w_.CodigoDialogo = core::dlgCancelado;
  reject();
}

// The fields of each page in the order Enter walks them; after the last one
// comes OK.
void TForPagto::ProximoCampo(QWidget* atual) {
  // The walk covers every page's fields at once; only those on the current page that are enabled
  // and shown count. Cash and PIX amounts are not listed, so Enter through them reaches btOk.
  const std::vector<QWidget*> ordem = {edValorRecCheque,   edCnpjCpf,        edBanco,
                                       edNumeroChq,        edVencChq,        Cb_Convenio,
                                       edValorRecConvenio, edCodigoConvenio, edCodigoConveniado,
                                       rbDebito,           rbCredito,        edValorRecCCredito,
                                       Cb_BandeiraCart,    Ed_CNPJInstPag,   Ed_CodAutorizacao,
                                       meVencimento,       edValorParcela,   edValorDesconto,
                                       edValorAcrescimo,   cbBaixa,          cbDC,
                                       edContaHistorico,   edHistorico,      edContaBancaria,
                                       edDuplicata,        edCentroCusto,    edPrevisao,
                                       edReceita};
  auto it = std::find(ordem.begin(), ordem.end(), atual);
  if (it != ordem.end()) {
    QWidget* pagina = ntPagamentos->currentWidget();
    // From edVencChq, each later entry is on another page, so the focus goes to OK.
    for (++it; it != ordem.end(); ++it)
      if (pagina->isAncestorOf(*it) && (*it)->isEnabled() && (*it)->isVisibleTo(this)) {
        (*it)->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(*it)) e->selectAll();
        return;
      }
  }
  Foca(btOk);
}

// From a button, Up goes back to the grid's last row in the current column; elsewhere it takes the
// previous widget in Qt's focus order.
void TForPagto::CampoAnterior(QWidget* atual) {
  if (auto* b = qobject_cast<QPushButton*>(atual)) {
    (void)b;
    if (sgParcelas->rowCount() > 0) sgParcelas->setCurrentCell(sgParcelas->rowCount() - 1, sgParcelas->currentColumn());
    VoltaGrade();
    return;
  }
  focusNextPrevChild(false);
}

// Focus-in only adjusts fields and never eats the event. A key press is eaten when Tecla returns
// true.
bool TForPagto::eventFilter(QObject* alvo, QEvent* e) {
  if (e->type() == QEvent::FocusIn) {
    // The window coming back (a message box closed, another window left) is
    // no entering: the amounts and codes typed stay.
    const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
    // A popup closing, such as a combo's list, is ignored as well.
    if (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason) return false;
    if (alvo == edValorParcela) ValorParcelaAnterior = core::TextoParaValor(S(edValorParcela->text()));
    if (alvo == edBanco && BancoCheque > 0) edBanco->setText(QString::number(BancoCheque));
    if (alvo == edContaHistorico || alvo == edReceita || alvo == edContaBancaria || alvo == edCentroCusto)
      EntraCodigo(static_cast<QLineEdit*>(alvo));
    // These amounts are cleared on each real entry, so an amount is always typed anew.
    if (alvo == edValorRecDinh || alvo == edValorRecPIX || alvo == edValorRecCheque)
      static_cast<QLineEdit*>(alvo)->clear();
    return false;
  }
  if (e->type() != QEvent::KeyPress) return false;
  auto* k = static_cast<QKeyEvent*>(e);
  return Tecla(alvo, k->key());
}

// Keys routed by the control's name, as the form's shared key handlers do.
bool TForPagto::Tecla(QObject* alvo, int tecla) {
  // Names come from the setObjectName calls in the builders; a renamed widget falls through to the
  // default handling below.
  const std::string nome = S(alvo->objectName().toUpper());
  QWidget* w = qobject_cast<QWidget*>(alvo);
  if (!w) return false;
  // Enter is always eaten here, except in a combo with its list open.
  if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
    if (nome == "SGPARCELAS")
      sgParcelasDblClick();
    else if (nome == "EDVALORRECDINH")
      RecebeDinheiro();
    else if (nome == "EDVALORRECPIX")
      RecebePIX();
    else if (nome == "EDVALORRECCHEQUE" || nome == "EDVALORRECCONVENIO" || nome == "EDVALORRECCCREDITO") {
      auto* campo = static_cast<QLineEdit*>(w);
      bool valido;
      const Currency v = ValorDoCampo(campo, valido);
      // A valid zero or empty amount goes back to the grid. Otherwise a valid amount only moves
      // on: the cheque and voucher are taken at their last field, and the card by OK.
      if (valido && v == Currency())
        VoltaGrade();
      else if (ValidaValorRecebido(campo))
        ProximoCampo(campo);
    } else if (nome == "EDVENCCHQ" || nome == "CBIMPRIMECHEQUE")
      RecebeCheque();
    else if (nome == "EDCODIGOCONVENIADO")
      RecebeConvenio();
    else if (nome == "MEVENCCARTAO")
      RecebeCartao();
    else if (nome == "EDVALORPARCELA")
      AlteraValorParcela();
    else if (nome == "MEVENCIMENTO") {
      // The same date check as ConfereDadosParcela, made before leaving the field.
      if (core::TextoParaData(S(meVencimento->text())) < 0) {
        vcl::ShowMessage("Vencimento inválido");
        Foca(meVencimento);
      } else {
        ProximoCampo(meVencimento);
      }
    } else if (nome == "EDVALORDESCONTO")
      AplicaDesconto();
    else if (nome == "EDVALORACRESCIMO")
      AplicaAcrescimo();
    else if (nome == "EDBANCO")
      edBancoKeyPress();
    else if (nome == "EDCONTAHISTORICO" || nome == "EDRECEITA" || nome == "EDCONTABANCARIA" || nome == "EDCENTROCUSTO")
      LocalizaCodigo(static_cast<QLineEdit*>(w));
    else if (nome == "BTOK")
      btOkClick();
    else if (nome == "BTCANCELAR")
      btCancelarClick();
    else if (nome == "BTDADOS")
      btDadosClick();
    else if (auto* c = qobject_cast<QComboBox*>(w); c && c->view()->isVisible())
      return false;
    else
      ProximoCampo(w);
    return true;
  }
  if (tecla == Qt::Key_Escape) {
    // Esc in the bank field is eaten, so it neither leaves the page nor cancels.
    if (nome == "EDBANCO") return true;
    if (auto* c = qobject_cast<QComboBox*>(w); c && c->view()->isVisible()) return false;
    // On the grid, or with no page open, Esc cancels the whole dialog; on a page it only goes back
    // to the grid.
    if (nome == "SGPARCELAS" || ntPagamentos->currentIndex() == pInicial)
      btCancelarClick();
    else
      VoltaGrade();
    return true;
  }
  if (nome == "SGPARCELAS") {
    // Down past the last row goes to OK; Delete clears the current cell's receipt.
    if (tecla == Qt::Key_Down && sgParcelas->currentRow() == sgParcelas->rowCount() - 1) {
      Foca(btOk);
      return true;
    }
    if (tecla == Qt::Key_Delete) {
      LimpaValorRecebido();
      return true;
    }
    return false;
  }
  if (tecla == Qt::Key_Up) {
    // Up is eaten in the first field of the cheque, voucher, card and Gets pages, so it cannot
    // leave the page.
    if (nome == "EDVALORRECCHEQUE" || nome == "EDVALORRECCONVENIO" || nome == "EDVALORRECCCREDITO" ||
        nome == "MEVENCIMENTO")
      return true;
    if (auto* c = qobject_cast<QComboBox*>(w); c && c->view()->isVisible()) return false;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QPushButton*>(w)) {
      CampoAnterior(w);
      return true;
    }
  }
  return false;
}

}  // namespace venda
