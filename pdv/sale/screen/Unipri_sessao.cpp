// The session rules the sale screen applies at each activation: the printer's
// day, the check for a VOZ day left open, the restore of an interrupted sale
// and the LOCAL-mode restriction.
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include <cmath>

#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/dialogs/UniF9.h"
#include "pdv/sale/recording/gravacao.h"
#include "pdv/sale/recording/recebimento_pedido.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/fiscal.h"
#include "pdv/sale/screen/formato.h"
#include "pdv/sale/screen/operacoes.h"
#include "pdv/sale/screen/pagamento_salvo.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"

namespace venda {

namespace {

// The number of a closing written by a run that stopped before VOZ.INI: the
// operator's latest row closes the VOZ day under a number above the kept
// period. 0 when there is none.
int FechamentoSemVozIni(bde::TTable& cxp, const core::TWinPdv& w) {
  int64_t ultimo = -1;
  std::string flag;
  rtl::TDateTime dia = rtl::kNoDate;
  cxp.SetIndexFieldNames("ope_cxp;flg_cxp;dta_cxp");
  for (cxp.FindNearest({bde::Variant(int64_t{w.Operador})});
       !cxp.Eof() && cxp.FieldByName("ope_cxp")->AsInteger() == w.Operador; cxp.Next()) {
    const int64_t nop = cxp.FieldByName("nop_cxp")->AsInteger();
    if (nop <= ultimo) continue;
    ultimo = nop;
    flag = cxp.FieldByName("flg_cxp")->AsString();
    dia = cxp.FieldByName("dta_cxp")->IsNull() ? rtl::kNoDate : cxp.FieldByName("dta_cxp")->AsDateTime();
  }
  if (flag == "F" && dia != rtl::kNoDate && std::floor(dia) == std::floor(w.DataPdv) && ultimo > w.NumeroCaixa)
    return static_cast<int>(ultimo);
  return 0;
}

}  // namespace

void TForPri::AtivaECF() {
  core::TWinPdv& w = W();
  // Without the library bound the start would only say what is said below.
  if (diaFiscal_.Inicia()) {
    w.Ecf.EmUso = true;
    w.Ecf.Ativa = true;
    AcertaCupomAnotado();
    diaFiscal_.OfereceReducaoDevida();
  } else {
    w.Ecf.NumeroImpressora = 0;
    w.Ecf.NumeroSerie.clear();
    vcl::ShowMessage("ECF não ativa!");
  }
}

bool TForPri::VerificaMudancaDia() {
  core::TWinPdv& w = W();
  if (w.DataHoje == w.DataPdv) {
    // The till closed today by a run that stopped before VOZ.INI is closed:
    // it is never closed a second time, nor sold on under its period.
    bde::TTable* cxp = Tabelas().TbCxp;
    if (w.CaixaAberto && cxp && cxp->Active()) {
      cxp->Refresh();
      if (const int periodo = FechamentoSemVozIni(*cxp, w)) {
        w.CaixaAberto = false;
        w.NumeroCaixa = periodo;
        GravaChavesCaixa(w);
      }
    }
    return true;
  }
  if (w.GravacaoLocal) {
    if (w.Ecf.EmUso) {
      // Never when the printer says it owes none.
      if (Fiscal().Carregada() && Fiscal().ReducaoZPendente() != 0) Fiscal().EmiteReducaoZ();
      w.Ecf.Encerrada = true;
      w.Ecf.Ativa = true;
    }
    return true;
  }
  if (!w.CaixaAberto) {
    // A till closed at F9 left the printer's day open: its Z is offered
    // now, or when the printer starts (at the till's opening).
    if (w.DataPdv > 0 && std::floor(w.DataPdv) < std::floor(w.DataHoje)) diaFiscal_.AnotaReducaoDevida(w.DataPdv);
    w.DataPdv = w.DataHoje;
    GravaChavesCaixa(w);
    if (w.Ecf.EmUso) diaFiscal_.OfereceReducaoDevida();
    return true;
  }
  if (w.Modo == core::modoConsulta || w.Modo == core::modoPedido) return true;

  bool fechado = false;
  int periodo = w.NumeroCaixa;
  if (bde::TTable* cxp = Tabelas().TbCxp) {
    cxp->Refresh();
    cxp->SetIndexFieldNames("ope_cxp;flg_cxp;dta_cxp");
    cxp->FindNearest({bde::Variant(int64_t{w.Operador}), bde::Variant(std::string("F"))});
    while (!cxp->Eof() && cxp->FieldByName("ope_cxp")->AsInteger() == w.Operador &&
           cxp->FieldByName("flg_cxp")->AsString() == "F") {
      if (!cxp->FieldByName("dta_cxp")->IsNull() && cxp->FieldByName("dta_cxp")->AsDateTime() > w.DataPdv) {
        fechado = true;
        break;
      }
      cxp->Next();
    }
    if (const int escrito = fechado ? 0 : FechamentoSemVozIni(*cxp, w)) {
      fechado = true;
      periodo = escrito;
    }
  }
  if (fechado) {
    w.DataPdv = w.DataHoje;
    w.CaixaAberto = false;
    w.NumeroCaixa = periodo;
    GravaChavesCaixa(w);
    return true;
  }
  vcl::ShowMessage("Foi detectado que o fechamento do dia anterior não foi feito.\r\nExecutar fechamento");
  if (!AbreFechaCaixa(core::dlgFechamentoForcado)) return false;
  const rtl::TDateTime diaFechado = w.DataPdv;
  w.DataPdv = w.DataHoje;
  GravaChavesCaixa(w);
  if (w.Ecf.EmUso) {
    if (Fiscal().Carregada()) diaFiscal_.OfereceReducao(diaFechado);
    w.Ecf.Encerrada = true;
    w.Ecf.Ativa = true;
  }
  return true;
}

namespace {

// The saved sale's recording committed before the program ended: its order
// is recorded, or interrupted with a document the clean-up completes.
bool VendaSalvaGravada(ini::TIniFile& ini, bde::TTable* ven) {
  const int pedido = ini.ReadInteger("salvo", "gravado", 0);
  if (pedido <= 0 || !ven || !ven->Active()) return false;
  ven->Refresh();
  if (!ven->Locate("PED_MSA", bde::Variant(int64_t{pedido}))) return false;
  // The same sale: the header carries the saved client, seller and condition.
  for (auto [campo, chave] : {std::pair{"CLI_MSA", "cliente"}, {"VEN_MSA", "vendedor"}, {"CON_MSA", "condicao"}})
    if (ven->FieldByName(campo)->AsInteger() != ini.ReadInteger("salvo", chave, 0)) return false;
  const std::string status = ven->FieldByName("STA_MSA")->AsString();
  if (status == recording::kStatusLancado) return true;
  return status == recording::kStatusGravando &&
         recording::DestinoGravacaoInterrompida(*ven, true) == recording::DestinoInterrompido::Conclui;
}

}  // namespace

bool HaVendaSalva(const ini::TIniFile& voz) { return voz.ReadInteger("salvo", "venda", 0) == 1; }

void MarcaPedidoDaVendaSalva(int pedido) {
  ini::TIniFile ini(core::ArquivoVozIni());
  if (pedido > 0 ? !HaVendaSalva(ini) : ini.ReadInteger("salvo", "gravado", 0) == 0) return;
  ini.WriteInteger("salvo", "gravado", pedido);
}

bool TForPri::RecuperaVendaSalva() {
  core::TWinPdv& w = W();
  const std::string arquivo = core::ArquivoVozIni();
  if (!rtl::FileExists(arquivo)) {
    vcl::ShowMessage("Arquivo VOZ.INI, não encontrado");
    return false;
  }
  // The orders this terminal's recalls held before the start are let go,
  // but the one of the recalled sale restored now.
  struct Solta {
    TForPri& tela;
    int manter = 0;
    ~Solta() {
      recording::TabelasVenda tabelas = TabelasFechamento();
      recording::SoltaPedidos(tabelas, recording::NumeroTerminal(tela.W().Terminal), manter);
    }
  } solta{*this};
  bde::TTable* tmp = Tabelas().TbTmpPdv;
  if (!tmp || !tmp->Active() || tmp->IsEmpty()) return true;
  ini::TIniFile ini(arquivo);
  if (!HaVendaSalva(ini)) return true;
  if (cupom_.VendaConcluida() || VendaSalvaGravada(ini, Tabelas().TbVenPdv)) {
    // Recorded (or abandoned under its coupon) before the program ended:
    // let go, so it is never recorded twice, nor its note taken for the
    // next saved sale's.
    core::GravaPdvIni(core::GrupoPdvIni::VendaConcluida, w);
    AnotaPedidoImpresso(false);
    EsquecePagamentoVenda();
    return true;
  }

  // GravacaoLocal stays as start-up found the shared folder: the saved value
  // says where the tables were then, not where they can be written now.
  w.NumeroCaixa = rtl::StrToIntDef(ini.ReadString("gerais", "numero_caixa", ""), 0);
  w.Venda.Vendedor = ini.ReadInteger("salvo", "vendedor", 0);
  w.Venda.Cliente = ini.ReadInteger("salvo", "cliente", 0);
  w.Venda.Condicao = ini.ReadInteger("salvo", "condicao", 0);
  w.Venda.Pedido = ini.ReadInteger("salvo", "pedido", 0);
  if (EhPedidoRecuperado() && PedidoJaRecebido()) {
    // A recalled order whose writes stood before the stop: the sale is over.
    w.Venda.Pedido = 0;
    core::GravaPdvIni(core::GrupoPdvIni::VendaConcluida, w);
    AnotaPedidoImpresso(false);
    EsquecePagamentoVenda();
    return true;
  }
  // Its coupon or document out, a recalled order is never printed again.
  PagamentoTomado = false;
  PedidoImpresso = EhPedidoRecuperado() && (ini.ReadInteger("salvo", "impresso", 0) == 1 || cupom_.Fechou());
  if (EhPedidoRecuperado()) {
    // Held again for this terminal; printed, its hold stays marked so. One
    // another till took back while this one was down is dropped here.
    recording::TabelasVenda tabelas = TabelasFechamento();
    const int terminal = recording::NumeroTerminal(w.Terminal);
    const std::string recusa = PedidoImpresso
                                   ? recording::LiberaDocumentoPedido(tabelas, w.Venda.Pedido, terminal, w.NumeroCaixa)
                                   : recording::RetemPedido(tabelas, w.Venda.Pedido, terminal, w.NumeroCaixa);
    if (!recusa.empty() && !PedidoImpresso) {
      vcl::MessageDlg("A venda interrompida não foi recuperada.\r\n" + recusa, vcl::DlgType::Information,
                      vcl::DlgButtons::OK);
      w.Venda.Pedido = 0;
      core::GravaPdvIni(core::GrupoPdvIni::VendaConcluida, w);
      return true;
    }
    solta.manter = w.Venda.Pedido;
  }
  w.Venda.Total = 0;
  w.Venda.ItensCancelados = 0;
  w.Venda.Aberta = true;
  caixaDaVendaSalva_ = !w.CaixaAberto;
  w.CaixaAberto = true;
  CodigoVendedor = w.Venda.Vendedor;
  CodigoCliente = w.Venda.Cliente;
  CodigoCondicao = w.Venda.Condicao;
  CarregaCondicaoVenda();

  bde::TTable* ite = Tabelas().TbIte;
  tmp->First();
  while (!tmp->Eof()) {
    const int status = static_cast<int>(tmp->FieldByName("STA_TMP")->AsInteger());
    const double total = tmp->FieldByName("VTO_TMP")->AsFloat();
    // Every row that stands is a line of the list, but one without an item (a
    // sale's start confirmed again, status 1), which the sale never showed.
    if (status != 6 && !rtl::Trim(tmp->FieldByName("ITE_TMP")->AsString()).empty()) {
      std::string nome;
      if (ite && ite->Locate("CDI_ITE", bde::Variant(tmp->FieldByName("ITE_TMP")->AsString())))
        nome = ite->FieldByName("NOM_ITE")->AsString();
      const auto valor = [&](const char* campo) { return tmp->FieldByName(campo)->AsFloat(); };
      AdicionaLinha(nome, valor("VUN_TMP"), valor("VDE_TMP"), valor("QTD_TMP"), total,
                    tmp->FieldByName("SEQ_TMP")->AsInteger(), tmp->RecNo(), tmp->FieldByName("ENT_TMP")->AsString(),
                    NomesDoCasal(static_cast<int>(tmp->FieldByName("NOI_TMP")->AsInteger())));
    } else if (status == 6) {
      w.Venda.ItensCancelados = SomaValores(w.Venda.ItensCancelados, total);
    }
    tmp->Next();
  }
  // The total of every row that stands, as the close will count it.
  w.Venda.Total = TotalVenda();
  std::string cliente = "Cliente : ", vendedor = "Vendedor : ";
  const TabelasVenda& tb = Tabelas();
  if (w.Venda.Cliente >= 1 && tb.TbCli && tb.TbCli->Locate("COD_CLI", bde::Variant(int64_t{w.Venda.Cliente}))) {
    cliente += tb.TbCli->FieldByName("NOM_CLI")->AsString();
  }
  if (w.Venda.Vendedor >= 1 && tb.TbVen && tb.TbVen->Locate("COD_VEN", bde::Variant(int64_t{w.Venda.Vendedor}))) {
    vendedor += tb.TbVen->FieldByName("NOM_VEN")->AsString();
  }
  slCliente->setText(QString::fromStdString(cliente));
  LMDSimpleLabel12->setText(QString::fromStdString(vendedor));
  tmp->Last();
  AjustaTelaModo();
  // The header of an open sale stays closed, also after a restore.
  for (QLineEdit* e : {Ed_Vend, Ed_Cond, Ed_Cli}) e->setEnabled(false);
  ReiniciaTela();
  // Printed, it is received for what its document charged, as kept then.
  if (PedidoImpresso) PagamentoTomado = RestauraPagamentoVenda(w);
  Ed_Total->setText(QString::fromStdString(FormataTotal(w.Venda.Total)));
  if (!PedidoImpresso) CupomDaVendaRestaurada();
  return true;
}

void TForPri::DevolveCaixaDaVendaSalva() {
  // The till the restored sale opened in memory closes with it: a closed
  // till (a forced closing among them) is not offered a second closing.
  if (!caixaDaVendaSalva_) return;
  caixaDaVendaSalva_ = false;
  W().CaixaAberto = false;
}

void TForPri::VerificaModoLocal() {
  core::TWinPdv& w = W();
  if (w.GravacaoLocal && w.Modo == core::modoVenda && !w.Ecf.Ativa) {
    vcl::ShowMessage(
        "ECF não está ativa.\r\nModo de gravação LOCAL, \r\nexige que o modo de uso VENDA seja com "
        "ECF\r\nMudando para modo de uso PEDIDO.");
    w.Modo = core::modoPedido;
    LbModo->setText("Pedido");
  }
}

bool TForPri::LocalizaPadrao(const std::string& qual, int codigo) {
  const TabelasVenda& tb = Tabelas();
  bde::TTable* t = qual == "cliente" ? tb.TbCli : qual == "condicao" ? tb.TbCond : tb.TbVen;
  const char* chave = qual == "cliente" ? "COD_CLI" : qual == "condicao" ? "COD_CON" : "COD_VEN";
  const char* nome = qual == "cliente" ? "NOM_CLI" : qual == "condicao" ? "NOM_CON" : "NOM_VEN";
  QLineEdit* e = qual == "cliente" ? Ed_Cli : qual == "condicao" ? Ed_Cond : Ed_Vend;
  if (!t || !t->Locate(chave, bde::Variant(int64_t{codigo}))) return false;
  e->setText(QString::fromStdString(t->FieldByName(nome)->AsString()));
  return true;
}

}  // namespace venda
