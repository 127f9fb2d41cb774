// Item entry: the code typed, the look-up, the values, the stock check, the
// line in the list and the row of the temporary sale table.
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <optional>
#include <stdexcept>

#include "pdv/core/parametros.h"
#include "pdv/core/registros.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/Arredondamento.h"
#include "pdv/sale/recording/reservas.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/campo_venda.h"
#include "pdv/sale/screen/fiscal.h"
#include "pdv/sale/screen/formato.h"
#include "pdv/sale/screen/localiza.h"
#include "pdv/sale/screen/mensagens.h"
#include "pdv/sale/screen/operacoes.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/key_router.h"

namespace venda {

namespace {

// Typed values round as money does: decimal, half away from zero.
double Arredonda(double v, int casas) { return recording::TArredondamento::Arredonda(casas, v); }

const char* const kValorUnitario = "Valor Unitário deve ser maior que 0(Zero)";

// A discount above price times quantity, on the decimals typed: the binary
// product of 4,50 and 0,300 falls short of the 1,35 it stands for. One
// money cannot hold is above any line.
bool DescontoExcede(double desconto, double unitario, double quantidade) {
  bool excede = true;
  CabeEmDinheiro([&] {
    const __int128 d = rtl::Currency::FromDouble(desconto).Scaled();
    const __int128 u = rtl::Currency::FromDouble(unitario).Scaled();
    const __int128 q = rtl::Currency::FromDouble(quantidade).Scaled();
    excede = d * rtl::Currency::kScale > u * q;
  });
  return excede;
}

std::string Maiusculas(const std::string& s) { return rtl::UpperCase(s); }

void SemEstoque(bde::TTable& ite) {
  vcl::ShowMessage("Item (" + Maiusculas(ite.FieldByName("CDB_ITE")->AsString()) + ") \r\n" +
                   Maiusculas(ite.FieldByName("NOM_ITE")->AsString()) + "\r\n não tem dados de estoque.");
}

// The company flag at character n (from 1) of cfg_emp.
bool FlagEmpresa(int n) {
  const TabelasVenda& tb = Tabelas();
  if (!tb.TbEmp) return false;
  const std::string cfg = tb.TbEmp->FieldByName("CFG_EMP")->AsString();
  return static_cast<int>(cfg.size()) >= n && cfg[n - 1] == 'S';
}

}  // namespace

void TForPri::MostraValoresItem() {
  MostraTexto(Ed_Unit, QString::fromStdString(FormataValor(Item.Unitario)));
  MostraTexto(Ed_Quant, QString::fromStdString(FormataValor(Item.Quantidade)));
  MostraTexto(Ed_Desconto, QString::fromStdString(FormataValor(Item.Desconto)));
  MostraTexto(Ed_Tot, QString::fromStdString(FormataValor(Item.Total)));
}

void TForPri::AtualizaTotalItem(bool calcula) {
  if (calcula) {
    Item.Unitario = Arredonda(Item.Unitario, 2);
    Item.Quantidade = Arredonda(Item.Quantidade, 3);
    Item.Desconto = Arredonda(Item.Desconto, 2);
    Item.Total = Item.Quantidade == 0 ? Item.Unitario : Arredonda(Item.Unitario * Item.Quantidade - Item.Desconto, 2);
  } else {
    Item = {};
  }
  MostraValoresItem();
}

bool TForPri::ItemCabeNaVenda(bool comVenda) {
  return CabeEmDinheiro([&] {
    for (double v : {Item.Unitario, Item.Quantidade, Item.Total}) (void)rtl::Currency::FromDouble(v);
    // The sale's total reads every line: only as the item goes in.
    if (comVenda) (void)(rtl::Currency::FromDouble(TotalVenda()) + rtl::Currency::FromDouble(Item.Total));
  });
}

void TForPri::Ed_CodigoKeyPress() {
  const core::TWinPdv& w = W();
  // In mode "caixa" the code field takes an order's number.
  if (w.Modo == core::modoCaixa && !w.Venda.Aberta && LinhasItens() == 0 &&
      !rtl::Trim(Ed_Codigo->text().toStdString()).empty()) {
    RecuperaPedidoCaixa();
    return;
  }
  RepeteCodigo = false;
  if (ListaPresentes) LimpaNoivos();
  TrataCodigoItem();
}

void TForPri::EntraCodigo() {
  core::TWinPdv& w = W();
  if (w.CodigoDialogo == core::dlgNenhum && w.Modo != core::modoConsulta && w.Modo != core::modoCaixa) {
    Ed_Codigo->clear();
    Ed_PainelInferior->clear();
    AtualizaTotalItem(false);
  }
  Ed_Codigo->selectAll();
  if (w.CodigoDialogo == core::dlgValoresItem) w.CodigoDialogo = core::dlgNenhum;
  RepeteCodigo = true;
}

void TForPri::Ed_UnitEnter() {
  core::TWinPdv& w = W();
  if (w.CodigoDialogo == core::dlgValoresItem && RepeteCodigo && !rtl::Trim(Ed_Codigo->text().toStdString()).empty()) {
    // The code is looked up again and its values start afresh. Cleared first,
    // as the look-up ends with the focus here again.
    RepeteCodigo = false;
    w.CodigoDialogo = core::dlgNenhum;
    TrataCodigoItem();
  }
  Ed_Unit->selectAll();
}

void TForPri::TrataCodigoItem() {
  core::TWinPdv& w = W();
  const bool temLinhas = LinhasItens() > 0;
  auto fechamento = [&] {
    Ed_Total->setText(QString::fromStdString(FormataTotal(TotalVenda())));
    Foca(Ed_Recebido);
  };
  if (rtl::Trim(Ed_Codigo->text().toStdString()).empty()) {
    if (w.Modo == core::modoConsulta) {
      LimpaTelaConsulta();
    } else if (temLinhas) {
      fechamento();
    } else if (AbandonaVenda()) {
      if (w.Venda.Aberta)
        ReiniciaTela();
      else if (vcl::MessageDlg("Deseja realmente abandonar o VOZ?", vcl::DlgType::Confirmation,
                               vcl::DlgButtons::YesNo) == vcl::ModalResult::Yes)
        Fecha();
    }
    return;
  }
  if (w.Modo == core::modoCaixa && temLinhas) {
    fechamento();
    return;
  }
  if (!ConfirmaCodigoItem()) return;
  if (w.Modo == core::modoConsulta) {
    ReiniciaTela();
    return;
  }
  if (CamposValorAtivos) {
    w.CodigoDialogo = core::dlgValoresItem;
    for (QLineEdit* e : {Ed_Unit, Ed_Desconto, Ed_Quant})
      if (e->isEnabled()) {
        Foca(e);
        break;
      }
    return;
  }
  // No value field to correct it in: the item is refused.
  auto recusa = [&](const char* texto) {
    vcl::ShowMessage(texto);
    AtualizaTotalItem(false);
    Ed_Codigo->clear();
    Ed_PainelInferior->clear();
    Foca(Ed_Codigo);
  };
  if (Item.Unitario <= 0) return recusa(kValorUnitario);
  Item.Quantidade = 1;
  AtualizaTotalItem(true);
  if (!ItemCabeNaVenda(true)) return recusa(kValorInvalido);
  if (VerificaEstoque())
    AdicionaItem();
  else
    Foca(Ed_Codigo);
}

bool TForPri::ConfirmaCodigoItem() {
  core::TWinPdv& w = W();
  if (w.CodigoDialogo == core::dlgNenhum) return !Ed_Codigo->text().isEmpty() && LocalizaItem();
  if (w.CodigoDialogo == core::dlgValoresItem) ReiniciaTela();
  return true;
}

bool TForPri::LocalizaItem() {
  core::TWinPdv& w = W();
  const std::string texto = Ed_Codigo->text().toStdString();
  bool temEstoque = false;
  bool ok = false;
  if (!LocalizaProduto(texto, true, temEstoque)) {
    vcl::ShowMessage("Item não encontrado : " + texto);
  } else {
    bde::TTable& ite = *Tabelas().TbIte;
    w.Venda.ModeloTributario = static_cast<int>(ite.FieldByName("MTC_ITE")->AsInteger());
    if (!LocalizaTributacaoUF(w.Venda.ModeloTributario)) {
      vcl::ShowMessage("Modelo tributário do item não localizado");
      w.Venda.ModeloTributario = 0;
    } else if (!temEstoque) {
      SemEstoque(ite);
    } else {
      const std::string cdb = rtl::Trim(ite.FieldByName("CDB_ITE")->AsString());
      const std::string cdi = ite.FieldByName("CDI_ITE")->AsString();
      Ed_Codigo->setText(QString::fromStdString(cdb.empty() ? cdi : cdb));
      Item = {};
      Item.Unitario = PrecoItem();
      AtualizaTotalItem(true);
      w.Venda.ItemAtual = cdi.substr(0, 13);
      Ed_PainelInferior->setText(QString::fromStdString(ite.FieldByName("NOM_ITE")->AsString()));
      ok = true;
    }
  }
  if (!ok) Foca(Ed_Codigo);
  return ok;
}

double TForPri::PrecoItem() {
  const std::string col = W().Venda.ColunaPreco;
  const TabelasVenda& tb = Tabelas();
  if (col.size() == 1 && col[0] >= '1' && col[0] <= '5' && tb.TbSit)
    return tb.TbSit->FieldByName(std::string("VL") + col + "_SIT")->AsFloat();
  if (col == "C" && tb.TbIte) return tb.TbIte->FieldByName("CUS_ITE")->AsFloat();
  return 0;
}

bool TForPri::LocalizaTributacaoUF(int modelo) {
  if (modelo < 1) return true;
  core::TWinPdv& w = W();
  const TabelasVenda& tb = Tabelas();
  std::string uf;
  if (w.Modo == core::modoConsulta || w.Venda.Cliente < 1) {
    if (tb.ReposicionaEmpresa && tb.ReposicionaEmpresa() && tb.TbEmp) uf = tb.TbEmp->FieldByName("UF_EMP")->AsString();
  } else if (tb.TbCli && tb.TbCli->Locate("COD_CLI", bde::Variant(int64_t{w.Venda.Cliente}))) {
    uf = tb.TbCli->FieldByName("UF_CLI")->AsString();
  }
  if (!tb.TbMted) return false;
  tb.TbMted->SetIndexFieldNames("COD_MTE;UF_MTE");
  return tb.TbMted->Locate("COD_MTE;UF_MTE", {bde::Variant(int64_t{modelo}), bde::Variant(uf)});
}

bool TForPri::LeValor(QLineEdit* campo, double& valor) {
  const std::string texto = rtl::Trim(campo->text().toStdString());
  if (texto.empty()) {
    valor = 0;
    return true;
  }
  if (!core::TextoEhValor(texto)) return false;
  // Every digit typed, rounded once where the value is kept: through money's
  // four places 1,23449 would become 1,2345 and then 1,235.
  valor = core::TextoParaNumero(texto);
  return true;
}

void TForPri::Ed_UnitKeyPress(QLineEdit* campo) {
  const char* kUnit = kValorUnitario;
  const char* kDesc = "Percentual de desconto inválido";
  const char* kQuant = "Quantidade não deve ser ZERO";
  double v = 0;
  const bool numero = LeValor(campo, v);
  // Checked as it will be kept: a price or quantity that rounds to nothing
  // is nothing.
  if (numero && campo == Ed_Unit) v = Arredonda(v, 2);
  if (numero && campo == Ed_Quant) v = Arredonda(v, 3);
  auto recusa = [&](QLineEdit* e, const char* texto) {
    vcl::ShowMessage(texto);
    MostraValoresItem();
    Foca(e);
  };
  const ValoresItem antes = Item;
  // A number more than money holds is no zero: it is refused as a value
  // money cannot hold is. A word still reads as zero.
  if (!numero && campo != Ed_Desconto && core::TextoParaNumero(rtl::Trim(campo->text().toStdString())) != 0)
    return recusa(campo, kValorInvalido);
  if (campo == Ed_Unit) {
    if (!numero || v <= 0) return recusa(Ed_Unit, kUnit);
    Item.Unitario = v;
  } else if (campo == Ed_Desconto) {
    if (!numero || v < 0 || DescontoExcede(v, Item.Unitario, Item.Quantidade == 0 ? 1 : Item.Quantidade))
      return recusa(Ed_Desconto, kDesc);
    Item.Desconto = v;
  } else {
    if (!numero || v <= 0) return recusa(Ed_Quant, kQuant);
    Item.Quantidade = v;
  }
  AtualizaTotalItem(true);
  if (!ItemCabeNaVenda(campo == Ed_Quant)) {
    Item = antes;
    return recusa(campo, kValorInvalido);
  }
  QLineEdit* aposDesconto = ListaPresentes ? Ed_Noivos : Ed_Quant;
  if (campo == Ed_Unit) {
    Foca(Ed_Desconto->isEnabled() ? Ed_Desconto : aposDesconto);
  } else if (campo == Ed_Desconto) {
    Foca(aposDesconto);
  } else {
    if (DescontoExcede(Item.Desconto, Item.Unitario, Item.Quantidade)) return recusa(Ed_Desconto, kDesc);
    if (ListaPresentes) VerificaListaPresentes(Ed_Quant);
    if (VerificaEstoque()) {
      AdicionaItem();
      CamposValorAtivos = core::ParamGerais.Campos_Valor != "sim";
      for (QLineEdit* e : {Ed_Unit, Ed_Desconto, Ed_Quant}) e->setEnabled(CamposValorAtivos);
      Foca(Ed_Codigo);
    } else {
      Foca(Ed_Quant);
    }
  }
}

bool TForPri::VerificaEstoque() {
  core::TWinPdv& w = W();
  const TabelasVenda& tb = Tabelas();
  Item.Reservado = 0;
  if (tb.ReposicionaEmpresa) tb.ReposicionaEmpresa();
  if (!FlagEmpresa(15)) return true;
  if (Item.Quantidade <= 0) {
    vcl::ShowMessage("Quantidade não deve ser ZERO");
    return false;
  }
  if (w.GravacaoLocal) return true;
  bde::TTable& sit = *tb.TbSit;
  bde::TTable& ite = *tb.TbIte;
  sit.SetIndexFieldNames("ITE_SIT");
  if (!sit.Locate("ITE_SIT", bde::Variant(ite.FieldByName("CDI_ITE")->AsString()))) {
    SemEstoque(ite);
    return false;
  }
  if (ite.FieldByName("TIP_ITE")->AsString() != "1") return true;
  // Under the stock row's lock: the balance, re-read, covers the quantity.
  auto cabe = [&] {
    return Item.Quantidade + sit.FieldByName("SRE_SIT")->AsFloat() <= sit.FieldByName("SFI_SIT")->AsFloat();
  };
  if (!core::AlteraRegistro(sit)) return false;
  if (cabe()) {
    // Nothing to reserve: the lock guarded the check only, and posting the
    // row unchanged would cost a durable write of nothing.
    sit.Cancel();
    return true;
  }
  // No lock while the operator answers: other stations write this stock off
  // meanwhile, and the balance is checked again after the answer.
  sit.Cancel();
  if (!FlagEmpresa(37)) {
    vcl::ShowMessage("Saldo disponível menor que saldo solicitado");
    return false;
  }
  if (vcl::MessageDlg("Saldo disponível é menor que saldo solicitado na venda \r\nDeseja deixar o saldo negativo "
                      "no estoque e continuar?",
                      vcl::DlgType::Warning, vcl::DlgButtons::YesNo) != vcl::ModalResult::Yes)
    return false;
  sit.Refresh();
  if (!sit.Locate("ITE_SIT", bde::Variant(ite.FieldByName("CDI_ITE")->AsString()))) {
    SemEstoque(ite);
    return false;
  }
  // Reserved with the line's row, in its transaction (GravaItemTemporario):
  // a program that ends in between leaves neither.
  Item.Reservado = cabe() ? 0 : Item.Quantidade;
  return true;
}

std::string TForPri::CodigoTributacaoItem() {
  core::TWinPdv& w = W();
  const TabelasVenda& tb = Tabelas();
  std::string uf;
  if (w.Venda.Cliente >= 1 && tb.TbCli && tb.TbCli->Locate("COD_CLI", bde::Variant(int64_t{w.Venda.Cliente})))
    uf = rtl::Trim(tb.TbCli->FieldByName("UF_CLI")->AsString());
  else if (tb.ReposicionaEmpresa && tb.ReposicionaEmpresa() && tb.TbEmp)
    uf = rtl::Trim(tb.TbEmp->FieldByName("UF_EMP")->AsString());
  if (uf.empty()) uf = "RS";
  if (w.Venda.ModeloTributario == 0 || !tb.TbMted) return "NN";
  bde::TTable& m = *tb.TbMted;
  m.SetIndexFieldNames("COD_MTE;UF_MTE");
  if (!m.Locate("COD_MTE;UF_MTE", {bde::Variant(int64_t{w.Venda.ModeloTributario}), bde::Variant(uf)})) return "NN";
  if (tb.TbIte->FieldByName("TIP_ITE")->AsString() == "3") {
    const double iss = m.FieldByName("ISS_MTE")->AsFloat();
    if (iss <= 0) return "SN";
    std::string d;
    for (char c : rtl::FormatFloat("00.00", iss))
      if (c >= '0' && c <= '9') d += c;
    return "S" + d;
  }
  if (m.FieldByName("IIC_MTE")->AsString() == "S") return "II";
  if (m.FieldByName("SUB_MTE")->AsFloat() > 0) return "FF";
  if (m.FieldByName("IST_MTE")->AsString() == "S") return "FF";
  if (m.FieldByName("ICM_MTE")->AsFloat() > 0) return rtl::FormatFloat("00.00", m.FieldByName("ICM_MTE")->AsFloat());
  return "NN";
}

void TForPri::AdicionaItem() {
  core::TWinPdv& w = W();
  const TabelasVenda& tb = Tabelas();
  bde::TTable& ite = *tb.TbIte;
  // An item that is not added reserves nothing: its reservation goes with
  // its row.
  auto devolveReserva = [&] { Item.Reservado = 0; };
  if (w.Ecf.EmUso && w.Ecf.Ativa && w.Modo == core::modoVenda) {
    // Only on the sale's own coupon: a refused opening refuses the item.
    if (!Cupom().Aberto() && !AbreCupomVenda()) return devolveReserva();
    CodigoTributacao = CodigoTributacaoItem().substr(0, 5);
    ItemFiscal f{ite.FieldByName("CDI_ITE")->AsString(),
                 ite.FieldByName("NOM_ITE")->AsString(),
                 CodigoTributacao,
                 ite.FieldByName("UNI_ITE")->AsString(),
                 Item.Quantidade,
                 Item.Unitario,
                 Item.Total,
                 Item.Desconto};
    if (!Cupom().VendeItem(f, Item.NumeroCupom)) return devolveReserva();
  } else {
    CodigoTributacao.clear();
    Item.NumeroCupom = 0;
  }
  const std::string nome = ite.FieldByName("NOM_ITE")->AsString();
  // A row that fails after the printer took the item takes it off the coupon.
  auto retiraDoCupom = [&] {
    if (Item.NumeroCupom > 0)
      Fiscal().CancelaItemECF(std::to_string(Item.NumeroCupom), ite.FieldByName("CDI_ITE")->AsString(), nome,
                              CodigoTributacao, 1, Item.Total);
  };
  bool gravou = false;
  const std::optional<uint64_t> marca = MarcaTotalVenda();
  try {
    gravou = GravaItemTemporario(5);
  } catch (...) {
    retiraDoCupom();
    devolveReserva();
    throw;
  }
  if (!gravou) {
    retiraDoCupom();
    return devolveReserva();
  }
  SomaLinhaTotalVenda(marca, Item.Total);
  bde::TTable& tmp = *tb.TbTmpPdv;
  // The line's number is its row's position: cancelled rows stay, so a
  // number is never shown twice.
  AdicionaLinha(nome, Item.Unitario, Item.Desconto, Item.Quantidade, Item.Total,
                tmp.FieldByName("SEQ_TMP")->AsInteger(), tmp.RecNo(),
                CodigoNoivos > 0 && Ed_Entrega ? Ed_Entrega->text().toStdString() : std::string(),
                CodigoNoivos > 0 ? NomesNoivos : std::string());
  if (Item.Desconto > 0) w.Venda.DescontoItens += Item.Desconto;
  AtualizaTotalItem(false);
  ReiniciaTela();
  Ed_PainelInferior->clear();
  Ed_Codigo->clear();
}

bool TForPri::GravaItemTemporario(int status) {
  core::TWinPdv& w = W();
  bde::TTable* t = Tabelas().TbTmpPdv;
  if (!t) return false;
  if (status == 0) {
    // Rows a sale left behind (the program ended in the middle of it) give
    // back what they still reserve before they go; a recorded or abandoned
    // sale's rows hold 0 by now.
    if (Tabelas().TbSit && !t->IsEmpty() && !EstornaReservasVenda(*t, *Tabelas().TbSit))
      vcl::ShowMessage(
          "Parte do saldo reservado pela venda não foi devolvida ao estoque:\r\n"
          "item sem dados de estoque.");
    if (t->Exclusive) {
      t->EmptyTable();
    } else {
      t->First();
      while (!t->IsEmpty()) t->Delete();
    }
    t->FlushBuffers();
    return true;
  }
  if (status == 6) {
    // A cancelled line keeps its row, so the line numbers stay.
    if (t->IsEmpty() || !core::AlteraRegistro(*t)) return false;
    t->FieldByName("STA_TMP")->SetAsInteger(6);
    t->Post();
    t->FlushBuffers();
    return true;
  }
  if (rtl::Trim(w.Venda.ItemAtual).empty()) return false;
  // The line's reservation and its row are written together.
  bde::TTable* sit = status == 5 && Item.Reservado > 0 ? Tabelas().TbSit : nullptr;
  bde::TSession& sessao = bde::Session();
  if (sit) sessao.StartTransaction();
  auto desfaz = [&] {
    if (t->State() != bde::TDataSetState::dsBrowse) t->Cancel();
    if (sit && sit->State() != bde::TDataSetState::dsBrowse) sit->Cancel();
    if (sit && sessao.InTransaction()) sessao.Rollback();
  };
  if (!core::IncluiRegistro(*t)) {
    desfaz();
    return false;
  }
  t->FieldByName("FLG_TMP")->SetAsInteger(w.Modo == core::modoCaixa ? 1 : 0);
  t->FieldByName("STA_TMP")->SetAsInteger(status);
  if (status == 5) {
    t->FieldByName("ITE_TMP")->SetAsString(w.Venda.ItemAtual);
    t->FieldByName("VUN_TMP")->SetAsFloat(Item.Unitario);
    t->FieldByName("VDE_TMP")->SetAsFloat(Item.Desconto);
    t->FieldByName("VTO_TMP")->SetAsFloat(Item.Total);
    t->FieldByName("QTD_TMP")->SetAsFloat(Item.Quantidade);
    t->FieldByName("MTE_TMP")->SetAsInteger(w.Venda.ModeloTributario);
    t->FieldByName("TTR_TMP")->SetAsString(CodigoTributacao);
    if (CodigoNoivos > 0) {
      t->FieldByName("NOI_TMP")->SetAsInteger(CodigoNoivos);
      t->FieldByName("ENT_TMP")->SetAsString(Ed_Entrega ? Ed_Entrega->text().toStdString() : "N");
    }
    // The gift-list answers belong to this item's own row.
    t->FieldByName("SIN_TMP")->SetAsString(Item.ForaDaLista);
    t->FieldByName("ATQ_TMP")->SetAsString(Item.AtualizaQuantidade);
    if (bde::TField* r = t->FindField(kCampoReserva)) r->SetAsFloat(Item.Reservado);
    t->FieldByName("NIC_TMP")->SetAsInteger(Item.NumeroCupom);
  }
  try {
    t->Post();
    if (sit) {
      if (!ReservaEstoque(*sit, w.Venda.ItemAtual, Item.Reservado))
        throw std::runtime_error("Item sem dados de estoque");
      sessao.Commit();
    }
  } catch (...) {
    desfaz();
    throw;
  }
  t->FlushBuffers();
  if (sit) sit->FlushBuffers();
  return true;
}

namespace {

// Focus that moves inside the screen; not the window losing or regaining
// the focus to a dialog or a message box.
bool FocoInterno(QEvent* ev) {
  const Qt::FocusReason r = static_cast<QFocusEvent*>(ev)->reason();
  return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

// A focus change the operator made, not one of the program or of the window
// coming back.
bool PeloOperador(QEvent* ev) {
  const Qt::FocusReason r = static_cast<QFocusEvent*>(ev)->reason();
  return r == Qt::MouseFocusReason || r == Qt::TabFocusReason || r == Qt::BacktabFocusReason ||
         r == Qt::ShortcutFocusReason;
}

}  // namespace

bool TForPri::eventFilter(QObject* obj, QEvent* ev) {
  if (!core::WinPdv) return QWidget::eventFilter(obj, ev);
  core::TWinPdv& w = W();
  if (ev->type() == QEvent::FocusIn) {
    // Entered, the edit shows its chosen code; what the operator types
    // replaces what is shown. The window coming back (a dialog closed) keeps
    // the name on screen.
    for (auto [edit, codigo] :
         {std::pair{Ed_Vend, CodigoVendedor}, std::pair{Ed_Cond, CodigoCondicao}, std::pair{Ed_Cli, CodigoCliente}})
      if (obj == edit && codigo > 0) {
        if (FocoInterno(ev)) edit->setText(QString::number(codigo));
        edit->selectAll();
      }
    // The program's own moves to the code field went through Foca; here only
    // the operator's (Tab, a click).
    if (obj == Ed_Codigo && PeloOperador(ev)) EntraCodigo();
    if (obj == LMDListBox1 && FocoInterno(ev) && !listaPreparada_) LMDListBox1Enter();
    if (obj == Ed_Recebido) Ed_RecebidoEnter();
    // The window coming back keeps the couple typed.
    if (obj == Ed_Noivos && FocoInterno(ev)) OnEnterNoivas();
    // A value field entered with no item being edited gives the focus back;
    // deferred, as moving the focus inside a focus change is not safe.
    const bool semItem = w.CodigoDialogo == core::dlgNenhum;
    if ((obj == Ed_Unit && semItem) ||
        ((obj == Ed_Quant || obj == Ed_Desconto) && (semItem || w.Modo == core::modoConsulta)))
      QTimer::singleShot(0, this, [this, obj] {
        if (obj == Ed_Unit)
          Foca(Ed_Codigo);
        else
          ReiniciaTela();
      });
    else if (obj == Ed_Unit && RepeteCodigo)
      QTimer::singleShot(0, this, [this] {
        if (Ed_Unit->hasFocus()) Ed_UnitEnter();
      });
    else if (obj == Ed_Unit || obj == Ed_Quant || obj == Ed_Desconto)
      static_cast<QLineEdit*>(obj)->selectAll();
    if (obj == Ed_Desconto && !semItem) RepeteCodigo = true;
    return false;
  }
  if (ev->type() == QEvent::FocusOut) {
    if (obj == LMDListBox1 && FocoInterno(ev)) LMDListBox1Exit();
    if (obj == Ed_Entrega) OnExitEntrega();
    return false;
  }
  if (ev->type() != QEvent::KeyPress) return false;
  return teclas_->Trata(obj, static_cast<QKeyEvent*>(ev));
}

void TForPri::LigaTeclas() {
  teclas_ = new vcl::KeyRouter(this, vcl::KeyRouter::Gancho::PelaForma);
  vcl::KeyRouter& t = *teclas_;
  const int enter = Qt::Key_Return;  // either Enter key
  auto anterior = [this] { focusNextPrevChild(false); };
  // Seller: Enter confirms it; Esc goes nowhere.
  t.Caso("Ed_Vend", enter, [this, enter] {
    Ed_VendKeyPress(enter);
    return true;
  });
  t.Caso("Ed_Vend", Qt::Key_Escape, [] { return true; });
  // Condition and customer: Up goes back; Enter confirms, Esc leaves the field.
  for (auto [nome, tecla] :
       {std::pair{"Ed_Cond", &TForPri::Ed_CondKeyPress}, std::pair{"Ed_Cli", &TForPri::Ed_CliKeyPress}}) {
    t.Caso(nome, Qt::Key_Up, [anterior] {
      anterior();
      return true;
    });
    for (const int key : {enter, int(Qt::Key_Escape)})
      t.Caso(nome, key, [this, tecla, key] {
        (this->*tecla)(key);
        return true;
      });
  }
  // Code: Up stays; Enter takes the code; other keys are the screen's function keys, the code's own.
  t.Caso("Ed_Codigo", Qt::Key_Up, [] { return true; });
  t.Caso("Ed_Codigo", enter, [this] {
    Ed_CodigoKeyPress();
    return true;
  });
  t.Campo("Ed_Codigo", [this](QKeyEvent* k) { return TrataTeclaFuncao(k->key(), true) == 0; });
  // Price, discount and quantity: Up goes back to a new code; Enter takes the value.
  for (QLineEdit* campo : {Ed_Unit, Ed_Desconto, Ed_Quant}) {
    const std::string nome = campo->objectName().toStdString();
    t.Caso(nome, Qt::Key_Up, [this, anterior] {
      RepeteCodigo = false;
      anterior();
      return true;
    });
    t.Caso(nome, enter, [this, campo] {
      Ed_UnitKeyPress(campo);
      return true;
    });
    t.Campo(nome, [this](QKeyEvent* k) { return TrataTeclaFuncao(k->key(), false) == 0; });
  }
  // The gift list's couple: Up back (an empty field lets the couple go); Enter and Esc its own.
  t.Caso("Ed_Noivos", Qt::Key_Up, [this, anterior] {
    RepeteCodigo = false;
    anterior();
    if (Ed_Noivos->text().isEmpty()) LimpaNoivos();
    return true;
  });
  t.Caso("Ed_Noivos", enter, [this, enter] {
    OnKeyPressNoivas(enter);
    return true;
  });
  t.Caso("Ed_Noivos", Qt::Key_Escape, [this] {
    TrataTeclaFuncao(Qt::Key_Escape, false);
    OnKeyPressNoivas(Qt::Key_Escape);
    return true;
  });
  t.Campo("Ed_Noivos", [this](QKeyEvent* k) { return TrataTeclaFuncao(k->key(), false) == 0; });
  // Delivered: Up and Esc its own; only S, N, Backspace and Enter reach the edit.
  for (const int key : {int(Qt::Key_Up), int(Qt::Key_Escape)})
    t.Caso("Ed_Entrega", key, [this, key] {
      Ed_EntregaKeyDown(key);
      return true;
    });
  t.Campo("Ed_Entrega", [this](QKeyEvent* k) {
    const int key = k->key();
    OnKeyPressEntrega(key);
    const QString texto = k->text().toUpper();
    return !(key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Backspace || texto == "S" ||
             texto == "N" || texto.isEmpty());
  });
  // The item list: Delete and F4 are the screen's (F4 as from the code); Enter and Esc its own.
  for (const int key : {int(Qt::Key_Delete), int(Qt::Key_F4)})
    t.Caso("LMDListBox1", key, [this, key] { return TrataTeclaFuncao(key, key == Qt::Key_F4) == 0; });
  for (const int key : {enter, int(Qt::Key_Escape)})
    t.Caso("LMDListBox1", key, [this, key] {
      LMDListBox1KeyPress(key);
      return true;
    });
  // The amount received: Up and Enter its own; other keys reach the edit.
  t.Caso("Ed_Recebido", Qt::Key_Up, [this] {
    Ed_RecebidoKeyDown(Qt::Key_Up);
    return true;
  });
  t.Caso("Ed_Recebido", enter, [this, enter] {
    Ed_RecebidoKeyPress(enter);
    return true;
  });
}

}  // namespace venda
