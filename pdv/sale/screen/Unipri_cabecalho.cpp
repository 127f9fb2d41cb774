// The sale header (seller, payment condition, client) and the start of a sale.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include "pdv/core/parametros.h"
#include "pdv/core/tavro_calls.h"
#include "pdv/core/utilitarios.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/estados.h"
#include "pdv/sale/screen/fiscal.h"
#include "pdv/sale/screen/localiza.h"
#include "pdv/sale/screen/operacoes.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "platform/bde/table.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"

namespace venda {

namespace {

std::string Texto(const QLineEdit* e) { return e->text().toStdString(); }

std::string Corta(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

}  // namespace

// Returns true only when the lookup found a record. On failure the code is set to 0 and focus
// stays on the editor, so the header stays incomplete. On success the code and name come from the
// table's current record, so the lookup must have positioned `t`. The typed text is replaced by
// the name, and focus moves to `proximo` when one is given.
bool TForPri::ConfirmaCampo(QLineEdit* e, int& codigo, bool achou, bde::TTable* t, const char* campoCodigo,
                            const char* campoNome, QLineEdit* proximo) {
  if (!achou) {
    codigo = 0;
    Foca(e);
    return false;
  }
  codigo = static_cast<int>(t->FieldByName(campoCodigo)->AsInteger());
  e->setText(QString::fromStdString(t->FieldByName(campoNome)->AsString()));
  if (proximo) Foca(proximo);
  return true;
}

bool TForPri::ConfirmaVendedor(bool permiteSelecao, bool avanca) {
  // With `avanca`, confirmation moves focus in the order seller, condition, client, and from the
  // client to the item code (`Ed_Codigo`).
  return ConfirmaCampo(Ed_Vend, CodigoVendedor, LocalizaVendedor(Texto(Ed_Vend), permiteSelecao), Tabelas().TbVen,
                       "COD_VEN", "NOM_VEN", avanca ? Ed_Cond : nullptr);
}

bool TForPri::ConfirmaCondicao(bool permiteSelecao, bool avanca) {
  return ConfirmaCampo(Ed_Cond, CodigoCondicao, LocalizaCondicao(Texto(Ed_Cond), permiteSelecao), Tabelas().TbCond,
                       "COD_CON", "NOM_CON", avanca ? Ed_Cli : nullptr);
}

bool TForPri::ConfirmaCliente(bool permiteSelecao, bool avanca) {
  // Cleared first, so a failed lookup or a new client never keeps the document typed for the
  // previous one.
  DocumentoConsumidor.clear();
  if (!ConfirmaCampo(Ed_Cli, CodigoCliente, LocalizaCliente(Texto(Ed_Cli), permiteSelecao), Tabelas().TbCli, "COD_CLI",
                     "NOM_CLI", nullptr))
    return false;
  bde::TTable& t = *Tabelas().TbCli;
  // The user is asked only when both CPF and CNPJ are empty after keeping digits and trimming.
  // Answering No leaves the document empty.
  if (rtl::Trim(core::SomenteDigitos(t.FieldByName("CPF_CLI")->AsString())).empty() &&
      rtl::Trim(core::SomenteDigitos(t.FieldByName("CGC_CLI")->AsString())).empty() &&
      vcl::MessageDlg("O Cliente não possui CPF e/ou CNPJ cadastrado. \r\nDeseja incluir estes dados manualmente "
                      "e continuar?",
                      vcl::DlgType::Warning, vcl::DlgButtons::YesNo) == vcl::ModalResult::Yes) {
    DocumentoConsumidor = Corta(IncluiCPFNFe(), 20);
    // When `IncluiCPFNFe` gives a blank document, the second dialog is tried. An empty result or
    // one of the two blank patterns compared here counts as no document, and anything else is cut
    // to 20 characters.
    if (rtl::Trim(DocumentoConsumidor).empty()) {
      const std::string doc = AbreDocumentoConsumidor();
      DocumentoConsumidor =
          (doc.empty() || doc == "         -  " || doc == "  .   .   /    -  ") ? std::string() : Corta(doc, 20);
    }
  }
  if (avanca) Foca(Ed_Codigo);
  return true;
}

void TForPri::Ed_VendKeyPress(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    ConfirmaVendedor(true, true);
    // Reset after every confirmation attempt, whether or not the lookup succeeded.
    RepeteCodigo = false;
  }
}

void TForPri::Ed_CondKeyPress(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    ConfirmaCondicao(true, true);
    RepeteCodigo = false;
  }
}

void TForPri::Ed_CliKeyPress(int key) {
  core::TWinPdv& w = W();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // `Historico` is read from whatever record the last condition lookup left current in `TbCond`.
    // It is 0 when the client fails or that table is inactive or empty.
    if (ConfirmaCliente(true, true) && Tabelas().TbCond && Tabelas().TbCond->Active() && !Tabelas().TbCond->IsEmpty())
      w.Venda.Historico = static_cast<int>(Tabelas().TbCond->FieldByName("CFN_CON")->AsInteger());
    else
      w.Venda.Historico = 0;
    if (w.Modo == core::modoVenda || w.Modo == core::modoPedido) {
      IniciaVenda();
      // The totals are zeroed even when `IniciaVenda` refuses the sale.
      for (QLineEdit* e : {Ed_Total, Ed_Recebido, Ed_Troco}) e->setText("0,00");
    }
  } else if (key == Qt::Key_Escape && !w.Venda.Aberta) {
    if (vcl::MessageDlg("Deseja realmente abandonar o VOZ?", vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo) ==
        vcl::ModalResult::Yes)
      Fecha();
  }
}

bool TForPri::CopiaCabecalhoVenda() {
  core::TWinPdv& w = W();
  w.CodigoDialogo = core::dlgCabecalho;
  // Each nonzero screen code is copied into the sale, and any zero marks the header cancelled
  // without stopping the others. Example: seller 3, client 0, condition 2 sets `Vendedor`=3 and
  // `Condicao`=2, leaves `Cliente` as it was, and returns false.
  for (auto [tela, venda] : {std::pair<int, int*>{CodigoVendedor, &w.Venda.Vendedor},
                             {CodigoCliente, &w.Venda.Cliente},
                             {CodigoCondicao, &w.Venda.Condicao}}) {
    if (tela != 0)
      *venda = tela;
    else
      w.CodigoDialogo = core::dlgCancelado;
  }
  const bool ok = w.CodigoDialogo != core::dlgCancelado;
  w.CodigoDialogo = core::dlgNenhum;
  return ok;
}

bool TForPri::IniciaVenda() {
  core::TWinPdv& w = W();
  // A refused permission returns before anything in the sale changes.
  if (!PermiteOperacao(w, 13)) return false;
  // With a sale already open, only the temporary item is written; the header is not copied again.
  if (w.Venda.Aberta) {
    GravaItemTemporario(1);
    return true;
  }
  // With the printer set in use a direct sale goes only on its own coupon:
  // a printer this run has not started (the till closed at the start) is
  // started now; one that does not start refuses the sale.
  if (w.Modo == core::modoVenda && rtl::AnsiLowerCase(core::ParamGerais.usar_ecf) == "sim" && !w.Ecf.EmUso) {
    AtivaECF();
    if (!w.Ecf.EmUso) {
      vcl::MessageDlg(
          "A impressora fiscal não está ativa: a venda não pode ser feita sem o seu cupom fiscal.\r\n"
          "Verifique a impressora e abra o caixa (F9).",
          vcl::DlgType::Information, vcl::DlgButtons::OK);
      return false;
    }
  }
  w.LimpaDadosVenda();
  w.LiberaPagamentos();
  if (!CopiaCabecalhoVenda()) {
    // The message names the first missing field, checked in the order seller, client, condition.
    if (CodigoVendedor == 0) {
      vcl::ShowMessage("Informe o Vendedor!");
      Foca(Ed_Vend);
    } else if (CodigoCliente == 0) {
      vcl::ShowMessage("Informe o Cliente!");
      Foca(Ed_Cli);
    } else {
      vcl::ShowMessage("Informe a Condição de Pagamento!");
      Foca(Ed_Cond);
    }
    return false;
  }
  w.CodigoDialogo = core::dlgNenhum;
  // The rows a sale left behind go first: a sale opened over them would
  // charge them as its own.
  try {
    GravaItemTemporario(0);
  } catch (const std::exception& e) {
    core::TrataErro("Não foi possível devolver ao estoque o saldo reservado pela venda anterior", e);
    Foca(Ed_Cli);
    return false;
  }
  // The header stays locked while the sale is open; `LimpaTelaVenda` enables it again.
  for (QLineEdit* e : {Ed_Vend, Ed_Cond, Ed_Cli}) e->setEnabled(false);
  CarregaCondicaoVenda();
  w.Venda.Aberta = true;
  ReiniciaTela();
  AtualizaTotalItem(false);
  cupom_.Solta();
  // `Ativa` is set only when the coupon opens. If it fails to open, the sale stays open without a
  // coupon, and `GravaVenda` then refuses to record it in sale mode.
  if (w.Ecf.EmUso && w.Modo == core::modoVenda && AbreCupomVenda()) w.Ecf.Ativa = true;
  return true;
}

void TForPri::CarregaCondicaoVenda() {
  core::TWinPdv& w = W();
  const TabelasVenda& tb = Tabelas();
  // When the condition is not found, the sale keeps the values `LimpaDadosVenda` left. VOZ.INI is
  // still written and the list still cleared.
  if (tb.TbCond && tb.TbCond->Locate("COD_CON", bde::Variant(int64_t{w.Venda.Condicao}))) {
    bde::TTable& c = *tb.TbCond;
    w.Venda.ModeloNota = c.FieldByName("MNF_CON")->AsString();
    w.Venda.ColunaPreco = Corta(c.FieldByName("COL_CON")->AsString(), 1);
    // First digit of the CFOP: inside the state, another state, abroad.
    std::string ufCli, ufEmp;
    bool empresa = tb.ReposicionaEmpresa && tb.ReposicionaEmpresa();
    if (empresa && tb.TbEmp) ufEmp = rtl::Trim(tb.TbEmp->FieldByName("UF_EMP")->AsString());
    if (w.Venda.Cliente >= 1 && tb.TbCli && tb.TbCli->Locate("COD_CLI", bde::Variant(int64_t{w.Venda.Cliente})))
      ufCli = rtl::Trim(tb.TbCli->FieldByName("UF_CLI")->AsString());
    // The digit stays "5" unless the client's UF is known and differs from a known company UF.
    // When the company is not repositioned, any known client UF counts as different. Example:
    // client "SP" and company "SP" give 5. Client "SP" and company "RJ" give 6 when SP is in
    // `TabelaEstados`, and 7 otherwise.
    std::string digito = "5";
    if (!ufCli.empty() && !(empresa && (ufEmp.empty() || ufCli == ufEmp))) {
      digito = "7";
      for (const Estado& e : TabelaEstados)
        if (ufCli == e.UF) digito = "6";
    }
    // For example, digit 6 and NAF "102" give "6.102", and the result is cut to 7 characters.
    w.Venda.Cfop = Corta(digito + "." + c.FieldByName("NAF_CON")->AsString(), 7);
    w.Venda.Serie = Corta(c.FieldByName("SRE_CON")->AsString(), 5);
    w.Venda.SubSerie = Corta(c.FieldByName("SSR_CON")->AsString(), 3);
    const std::string ecp = c.FieldByName("ECP_CON")->AsString();
    // A blank `ECP_CON` defaults the document model to "65".
    w.Venda.ModeloDocumento = rtl::Trim(ecp).empty() ? "65" : Corta(ecp, 5);
  }
  // Written after every load, whether or not the condition was found.
  core::GravaPdvIni(core::GrupoPdvIni::CondicaoCarregada, w);
  LMDListBox1->clear();
  PromocaoVisivel(false);
}

}  // namespace venda
