// The wedding-gift list on the sale screen: the couple and the delivered flag
// of each item, and the check of the item against the couple's list.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "pdv/core/dados_util.h"
#include "pdv/core/registro_tabelas.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tavro_calls.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "platform/bde/query.h"
#include "platform/bde/table.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"

namespace venda {

namespace {

// Trims the text and returns what comes before its first space, or the whole trimmed text when
// there is none; for example "  ANA MARIA " gives "ANA", and blank input gives an empty string.
std::string PrimeiraPalavra(const std::string& s) {
  const std::string t = rtl::Trim(s);
  const size_t espaco = t.find(' ');
  return espaco == std::string::npos ? t : t.substr(0, espaco);
}

}  // namespace

// Creates the couple and delivered-flag edits and puts every item field into one label-over-field
// column beside the list. The form filters both edits' events.
void TForPri::CriaControlesNoivos() {
  Ed_Noivos = new QLineEdit(this);
  Ed_Noivos->setObjectName("Ed_Noivos");
  Ed_Noivos->setFont(Ed_Codigo->font());
  // The delivered flag starts as "N" and holds one character.
  Ed_Entrega = new QLineEdit("N", this);
  Ed_Entrega->setObjectName("Ed_Entrega");
  Ed_Entrega->setAlignment(Qt::AlignRight);
  Ed_Entrega->setMaxLength(1);
  for (QLineEdit* e : {Ed_Noivos, Ed_Entrega}) {
    // Typed text is turned to upper case, and only when it differs, so text that is already upper
    // case keeps its cursor.
    connect(e, &QLineEdit::textEdited, this, [e](const QString& t) {
      if (t != t.toUpper()) e->setText(t.toUpper());
    });
    e->installEventFilter(this);
  }
  // The item fields become one column at the right of the list.
  LbUnit->setText("Preço Unitário");
  LbTot->setText("Total do Item");
  auto* coluna = new QVBoxLayout;
  const std::pair<QString, QLineEdit*> campos[] = {
      {"Código", Ed_Codigo},         {"Preço Unitário", Ed_Unit}, {"Desconto", Ed_Desconto}, {"Noivos", Ed_Noivos},
      {"Entregue(s/n)", Ed_Entrega}, {"Quantidade", Ed_Quant},    {"Total do Item", Ed_Tot}};
  // Labels and fields are taken off itemGrade_ before being added to the column, so no widget sits
  // in both layouts.
  for (QLabel* r : {LbCodigo, LbUnit, LbDesconto, LbQuant, LbTot}) itemGrade_->removeWidget(r);
  for (const auto& [titulo, e] : campos) {
    itemGrade_->removeWidget(e);
    // The five fields already on the grid keep their own labels; only Noivos and Entregue get new
    // ones.
    QLabel* r = e == Ed_Codigo     ? LbCodigo
                : e == Ed_Unit     ? LbUnit
                : e == Ed_Desconto ? LbDesconto
                : e == Ed_Quant    ? LbQuant
                : e == Ed_Tot      ? LbTot
                                   : new QLabel(titulo, this);
    // These names, "LbEd_Noivos" and "LbEd_Entrega", are how MostraControlesNoivos finds the two
    // new labels.
    if (e == Ed_Noivos || e == Ed_Entrega) r->setObjectName("Lb" + e->objectName());
    // Every label the form owns, except LbCodigo itself, takes LbCodigo's font.
    if (r->parent() == this && r != LbCodigo) r->setFont(LbCodigo->font());
    coluna->addWidget(r);
    coluna->addWidget(e);
  }
  coluna->addStretch();
  listaLinha_->addLayout(coluna);
  // Quant is the seventh heading, the part MostraLinhaItem reads as the quantity when
  // ListaPresentes is set.
  LMDListBox1->setHeaderLabels({"Nro", "Produto", "Unitário", "Desc", "Ent", "Noivos", "Quant", "Total"});
  // The Tab order runs code, unit price, discount, couple, delivered, quantity, then amount
  // received.
  setTabOrder(Ed_Codigo, Ed_Unit);
  setTabOrder(Ed_Unit, Ed_Desconto);
  setTabOrder(Ed_Desconto, Ed_Noivos);
  setTabOrder(Ed_Noivos, Ed_Entrega);
  setTabOrder(Ed_Entrega, Ed_Quant);
  setTabOrder(Ed_Quant, Ed_Recebido);
}

// Only tables the company object returns are requested; C-folder tables and TbNFCE in the L
// folder.
void TForPri::AbreTabelasVenda() {
  core::TTabEmpresa* e = core::TabEmpresa;
  if (!e) return;
  // TbEnt and TbEntD live where the company's table set checks them.
  const std::string c = rtl::ExcluiBarra(e->PastaC), l = rtl::ExcluiBarra(e->PastaL);
  core::TListaTabelas pedidos;
  for (const auto& [nome, pasta] : {std::pair<const char*, std::string>{"TbNoivos", c},
                                    {"TbLnv", c},
                                    {"TbLnvD", c},
                                    {"TbEnt", c},
                                    {"TbEntD", c},
                                    {"TbNFCE", l}})
    if (bde::TTable* t = e->Tabela(nome))
      pedidos.push_back(std::make_unique<core::TTabela>(core::TTabela{t, nome, pasta}));
  try {
    core::AbreTabelasForm(objectName().toStdString(), pedidos);
  } catch (const std::exception& erro) {
    core::TrataErro("Erro na abertura das tabelas da lista de presentes", erro);
  }
  // The request list is freed whether the opening succeeded or threw, since the catch does not
  // return.
  core::LiberaListaTabelas(pedidos);
}

void TForPri::MostraControlesNoivos() {
  if (!Ed_Noivos) return;
  const int modo = W().Modo;
  // The couple controls show only in sale and order modes. Labels are null-checked because they
  // are found by name.
  const bool visivel = modo == core::modoVenda || modo == core::modoPedido;
  for (QWidget* c : {static_cast<QWidget*>(Ed_Noivos), static_cast<QWidget*>(Ed_Entrega),
                     static_cast<QWidget*>(findChild<QLabel*>("LbEd_Noivos")),
                     static_cast<QWidget*>(findChild<QLabel*>("LbEd_Entrega"))})
    if (c) c->setVisible(visivel);
}

void TForPri::LimpaNoivos() {
  if (Ed_Noivos) Ed_Noivos->clear();
  if (Ed_Entrega) Ed_Entrega->setText("N");
  // NomesNoivos is left as it is here.
  CodigoNoivos = 0;
}

// Returns "" for a code of 0 or less, a missing or closed table, or no match. Otherwise it joins
// the first word of each name, e.g. "ANA MARIA" and "JOAO PEDRO" give "ANA e JOAO". It moves
// TbNoivos's cursor.
std::string TForPri::NomesDoCasal(int codigo) {
  bde::TTable* t = Tabelas().TbNoivos;
  if (codigo <= 0 || !t || !t->Active() || !t->Locate("COD_NOI", bde::Variant(int64_t{codigo}))) return {};
  return PrimeiraPalavra(t->FieldByName("NOA_NOI")->AsString()) + " e " +
         PrimeiraPalavra(t->FieldByName("NOO_NOI")->AsString());
}

void TForPri::OnKeyPressNoivas(int key) {
  if (key == Qt::Key_Escape) {
    LimpaNoivos();
    return;
  }
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
  const std::string texto = rtl::Trim(Ed_Noivos->text().toStdString());
  // An empty field means no couple: the code and names are cleared and focus moves on.
  if (texto.empty()) {
    NomesNoivos.clear();
    CodigoNoivos = 0;
    Foca(Ed_Entrega);
    return;
  }
  if (!core::TabPadroes || !core::TabPadroes->LocalizaNoivos(texto)) {
    vcl::ShowMessage("Noivos não encontrados");
    return;
  }
  // The code is read from TbNoivos's current row right after the lookup succeeds.
  CodigoNoivos = static_cast<int>(Tabelas().TbNoivos->FieldByName("COD_NOI")->AsInteger());
  NomesNoivos = NomesDoCasal(CodigoNoivos);
  Ed_Noivos->setText(QString::fromStdString(NomesNoivos));
  // Focus moves on only if the list check passes; on refusal the check has already cleared the
  // couple and refocused it.
  if (VerificaListaPresentes(Ed_Noivos)) Foca(Ed_Entrega);
}

// On entry the field shows the couple's number rather than the names. The code drops to 0 if the
// row is gone.
void TForPri::OnEnterNoivas() {
  bde::TTable* t = Tabelas().TbNoivos;
  if (CodigoNoivos > 0 && t) {
    t->SetIndexFieldNames("COD_NOI");
    if (t->Locate("COD_NOI", bde::Variant(int64_t{CodigoNoivos}))) {
      Ed_Noivos->setText(QString::number(CodigoNoivos));
    } else {
      Ed_Noivos->clear();
      CodigoNoivos = 0;
    }
  } else {
    Ed_Noivos->clear();
  }
  Ed_Noivos->selectAll();
}

void TForPri::OnKeyPressEntrega(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) Foca(Ed_Quant);
}

void TForPri::OnExitEntrega() {
  // An emptied flag falls back to "N".
  if (Ed_Entrega->text().isEmpty()) Ed_Entrega->setText("N");
}

void TForPri::Ed_EntregaKeyDown(int key) {
  if (key == Qt::Key_Up) {
    RepeteCodigo = false;
    focusNextPrevChild(false);
    return;
  }
  // Escape abandons the sale. When AbandonaVenda returns true, the screen restarts if the sale is
  // still open and closes if not. The couple is cleared in every Escape case.
  if (key != Qt::Key_Escape) return;
  if (AbandonaVenda()) {
    if (W().Venda.Aberta)
      ReiniciaTela();
    else
      Fecha();
  }
  LimpaNoivos();
}

// With no couple there is nothing to check. A query error is logged and reported but does not
// block the item.
bool TForPri::VerificaListaPresentes(QLineEdit* edit) {
  if (CodigoNoivos <= 0) return true;
  core::TWinPdv& w = W();
  const TabelasVenda& tb = Tabelas();
  // The query is built and prepared once and kept for later calls.
  if (!consultaLista_) {
    consultaLista_ = std::make_unique<bde::TQuery>();
    bde::TQuery& q = *consultaLista_;
    // The item by its internal code, as the lists keep it; both values bound.
    q.SQL.Add("Select num_lnv, qtd_lnv, qtv_lnv");
    q.SQL.Add("from TBLNVD inner join TBLNV on cod_lnc = con_lnv");
    q.SQL.Add("where ite_lnv = :item");
    q.SQL.Add("and noi_lnc = :noivos");
    // The first row of an item listed twice, as the recording reads it.
    q.SQL.Add("order by num_lnv");
    q.Prepare();
  }
  bde::TQuery& q = *consultaLista_;
  q.Close();
  // Set after Close on every call, so the query follows the current PastaCentral.
  q.DatabaseName = rtl::ExcluiBarra(tb.PastaCentral);
  try {
    q.ParamByName("item")->SetAsString(w.Venda.ItemAtual);
    q.ParamByName("noivos")->SetAsInteger(CodigoNoivos);
    q.Open();
  } catch (const std::exception& e) {
    core::GravaErroSQL(q, objectName().toStdString());
    core::TrataErro("Não foi possível consultar dados a lista de presentes!", e);
    return true;
  }
  // The item is not on the couple's list. A line already rung up for the same couple and item, not
  // cancelled (status 6), supplies its SIN_TMP answer without asking again.
  if (q.IsEmpty() && edit == Ed_Noivos) {
    // A line of this couple and item already rung up was asked about then.
    bool jaTem = false;
    if (bde::TTable* tmp = tb.TbTmpPdv)
      for (tmp->First(); !tmp->Eof() && !jaTem; tmp->Next())
        if (tmp->FieldByName("NOI_TMP")->AsInteger() == CodigoNoivos &&
            tmp->FieldByName("ITE_TMP")->AsString() == w.Venda.ItemAtual &&
            tmp->FieldByName("STA_TMP")->AsInteger() != 6) {
          jaTem = true;
          Item.ForaDaLista = tmp->FieldByName("SIN_TMP")->AsString();
        }
    if (!jaTem) {
      if (vcl::MessageDlg("Não foram encontrados presentes relacionados a estes noivos.\r\nDeseja continuar e "
                          "adicionar a lista de presentes este item? ",
                          vcl::DlgType::Information, vcl::DlgButtons::YesNo) == vcl::ModalResult::Yes) {
        Item.ForaDaLista = "S";
      } else {
        Ed_Noivos->clear();
        CodigoNoivos = 0;
        NomesNoivos.clear();
        Item.ForaDaLista.clear();
        Foca(Ed_Noivos);
        return false;
      }
    }
  }
  // Only an item that is on the list has a requested quantity to exceed.
  if (!q.IsEmpty() && edit == Ed_Quant) {
    const double pedida = q.FieldByName("qtd_lnv")->AsFloat();
    const double dada = q.FieldByName("qtv_lnv")->AsFloat();
    // Example: 2 requested, 1 already given and 2 being sold gives 2 < 3, so the operator is
    // asked. "S" marks the list for update, and a No leaves it empty.
    if (pedida < Item.Quantidade + dada)
      Item.AtualizaQuantidade =
          vcl::MessageDlg(
              "A quantidade informada no pedido é maior que o solicitado na lista de presentes\r\n"
              "Deseja atualizar  na lista a quantidade? ",
              vcl::DlgType::Information, vcl::DlgButtons::YesNo) == vcl::ModalResult::Yes
              ? "S"
              : "";
  }
  q.Close();
  return true;
}

}  // namespace venda
