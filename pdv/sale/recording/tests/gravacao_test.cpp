// Recording a sale: the rows of each table, the document question and its
// undo, the second step, LOCAL mode, and a recording that fails or dies at
// any of its writes.
#include "pdv/sale/recording/gravacao.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "pdv/core/programa.h"
#include "pdv/core/tavro_calls.h"
#include "pdv/sale/recording/impostos.h"
#include "pdv/sale/recording/itens_venda.h"
#include "pdv/sale/recording/lancamentos.h"
#include "pdv/sale/recording/reservas.h"
#include "pdv/sale/recording/tests/gravacao_fixture.h"
#include "pdv/sale/recording/transferencia.h"
#include "platform/bde/dataset.h"
#include "platform/bde/field.h"
#include "platform/bde/session.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/fault_sweep.h"
#include "platform/paradox/tests/kill_sweep.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace gravacao_test {
namespace {

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

const char* const kPronto = "Pronto para imprimir a Nota Fiscal?";

std::string S(bde::TDataSet& t, const char* f) { return t.FieldByName(f)->AsString(); }
double F(bde::TDataSet& t, const char* f) { return t.FieldByName(f)->AsFloat(); }
int64_t I(bde::TDataSet& t, const char* f) { return t.FieldByName(f)->AsInteger(); }
std::string D(bde::TDataSet& t, const char* f) {
  return rtl::FormatDateTime("dd/mm/yyyy", t.FieldByName(f)->AsDateTime());
}

TEST_F(Gravacao, SaleWithItsDocumentRecordsEveryRowAndWritesOffTheStock) {
  ImpressaoDupla impressao;
  {
    ScriptedDialogs dlg;
    dlg.expect(kPronto, vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo, ModalResult::Yes);
    ASSERT_TRUE(recording::GravaVendaPedido(t, w, ctx, impressao));
  }
  EXPECT_EQ(impressao.chamadas, 1);
  EXPECT_EQ(w.Venda.Pedido, 1);

  // Header: the order number from PEN_EMP, recorded ("L"), the sale's values.
  TbVen.Refresh();
  ASSERT_EQ(TbVen.RecordCount(), 1);
  TbVen.First();
  EXPECT_EQ(I(TbVen, "PED_MSA"), 1);
  EXPECT_EQ(S(TbVen, "STA_MSA"), "L");
  EXPECT_EQ(I(TbVen, "CLI_MSA"), 7);
  EXPECT_EQ(I(TbVen, "CON_MSA"), 3);
  EXPECT_EQ(F(TbVen, "TOT_MSA"), 98);
  EXPECT_EQ(S(TbVen, "NAT_MSA"), "5.405");
  EXPECT_EQ(I(TbVen, "NOP_MSA"), 4);
  EXPECT_EQ(I(TbVen, "FLG_MSA"), 1);
  EXPECT_EQ(D(TbVen, "DAT_MSA"), "10/03/2025");

  // Items: the cancelled line left out; taxes by kind; CFOP per item.
  struct Item {
    const char* cod;
    double qtd, vlr, des, icm, bic, vic, iss, vis, vpis, vcof, vbcstret;
    const char* sit;
    const char* nat;
    const char* baixa;  // the service has no stock row: nothing written off
  } esperados[] = {
      {"001", 3, 10, 0, 18, 24, 4.32, 0, 0, 0.40, 1.82, 0, "020", "5.102", "S"},
      {"002", 1, 20, 10, 0, 18, 0, 0, 0, 0, 0, 1.5, "060", "5.405", "S"},
      {"003", 1, 50, 0, 0, 0, 0, 5, 2.5, 0, 0, 0, "000", "5.933", "N"},
  };
  TbMsp.Refresh();
  TbMsp.SetIndexFieldNames("NUM_MSP");
  ASSERT_EQ(TbMsp.RecordCount(), 3);
  TbMsp.First();
  int num = 1;
  for (const Item& e : esperados) {
    SCOPED_TRACE(e.cod);
    EXPECT_EQ(I(TbMsp, "NUM_MSP"), num++);
    EXPECT_EQ(I(TbMsp, "PED_MSP"), 1);
    EXPECT_EQ(S(TbMsp, "COD_MSP"), e.cod);
    EXPECT_DOUBLE_EQ(F(TbMsp, "QTD_MSP"), e.qtd);
    EXPECT_DOUBLE_EQ(F(TbMsp, "VLR_MSP"), e.vlr);
    EXPECT_DOUBLE_EQ(F(TbMsp, "DES_MSP"), e.des);
    EXPECT_DOUBLE_EQ(F(TbMsp, "ICM_MSP"), e.icm);
    EXPECT_DOUBLE_EQ(F(TbMsp, "BIC_MSP"), e.bic);
    EXPECT_DOUBLE_EQ(F(TbMsp, "VIC_MSP"), e.vic);
    EXPECT_DOUBLE_EQ(F(TbMsp, "ISS_MSP"), e.iss);
    EXPECT_DOUBLE_EQ(F(TbMsp, "VIS_MSP"), e.vis);
    EXPECT_DOUBLE_EQ(F(TbMsp, "VPIS_MSP"), e.vpis);
    EXPECT_DOUBLE_EQ(F(TbMsp, "VCOF_MSP"), e.vcof);
    EXPECT_DOUBLE_EQ(F(TbMsp, "VBCSTRET_MSP"), e.vbcstret);
    EXPECT_EQ(S(TbMsp, "SIT_MSP"), e.sit);
    EXPECT_EQ(S(TbMsp, "NAT_MSP"), e.nat);
    EXPECT_EQ(S(TbMsp, "BAI_MSP"), e.baixa);
    EXPECT_EQ(S(TbMsp, "RSV_MSP"), "N");
    TbMsp.Next();
  }

  // Receivables: 30/60/90 from the sale day, the last one takes the cents.
  struct Parcela {
    const char* vencimento;
    double valor;
  } parcelas[] = {{"09/04/2025", 32.66}, {"09/05/2025", 32.66}, {"08/06/2025", 32.68}};
  TbLan.Refresh();
  TbLan.SetIndexFieldNames("NUM_LAN");
  ASSERT_EQ(TbLan.RecordCount(), 3);
  TbLan.First();
  for (const Parcela& p : parcelas) {
    EXPECT_EQ(D(TbLan, "VEN_LAN"), p.vencimento);
    EXPECT_DOUBLE_EQ(F(TbLan, "VAL_LAN"), p.valor);
    EXPECT_EQ(I(TbLan, "PED_LAN"), 1);
    EXPECT_EQ(I(TbLan, "CCF_LAN"), 7);
    EXPECT_EQ(S(TbLan, "D_C_LAN"), "D");
    EXPECT_EQ(S(TbLan, "BAI_LAN"), "N");
    EXPECT_EQ(I(TbLan, "ASS_OPR"), recording::kCreditoCobrado);
    TbLan.Next();
  }

  // Credit charged once with the whole sale; stock: the first line's own
  // reservation of 2 released, nothing more.
  const Estado e = Le();
  EXPECT_DOUBLE_EQ(e.lcu_cli, 100 + totalVenda);
  EXPECT_DOUBLE_EQ(e.sfi1, 7);
  EXPECT_DOUBLE_EQ(e.sre1, 0);
  EXPECT_DOUBLE_EQ(e.sfi2, 4);
  EXPECT_EQ(e.pen_emp, 1);
}

TEST_F(Gravacao, DeclinedOrFailedDocumentLeavesNoRowAndTheCreditAsItWas) {
  struct Caso {
    const char* nome;
    ModalResult resposta;
    bool recusa;  // the printing component refuses with an exception
  } casos[] = {{"answered No", ModalResult::No, false},
               {"double fails", ModalResult::Yes, false},
               {"component refuses", ModalResult::Yes, true}};
  const Estado antes = Le();
  int64_t pen = antes.pen_emp;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ImpressaoDupla dupla;
    dupla.resposta = false;
    dupla.recusa = c.recusa ? "Arquivo : NotaFiscal.ini  não encontrado!" : "";
    ScriptedDialogs dlg;
    dlg.expect(kPronto, c.resposta);
    if (c.recusa) dlg.expect(dupla.recusa, ModalResult::OK);
    recording::ImpressaoDocumento& impressao = dupla;
    EXPECT_FALSE(recording::GravaVendaPedido(t, w, ctx, impressao));
    dlg.verify();
    Estado depois = Le();
    // The number drawn is spent; nothing else stays.
    EXPECT_EQ(depois.pen_emp, ++pen);
    depois.pen_emp = antes.pen_emp;
    EXPECT_EQ(depois, antes);
    EXPECT_EQ(w.Venda.Aberta, 1);
  }
  // Closing again records the sale under the next number.
  ImpressaoDupla dupla;
  ScriptedDialogs dlg;
  dlg.expect(kPronto, ModalResult::Yes);
  EXPECT_TRUE(recording::GravaVendaPedido(t, w, ctx, dupla));
  EXPECT_EQ(w.Venda.Pedido, 4);
  EXPECT_EQ(Le().cabecalhos, 1);
  EXPECT_DOUBLE_EQ(Le().lcu_cli, 100 + totalVenda);
}

// A card received at the sale keeps in the receivables' NCC_LAN what the
// cash book keeps of it (NCC_LCP): its last four digits, "0" for a text that
// is not a number.
TEST_F(Gravacao, TheReceivablesKeepTheCardNumberAsTheCashBookDoes) {
  const char* numeros[] = {"4111111111111111", "1234-5678", "sem número", "987"};
  w.Parcelas->at(0)->Baixa = "S";
  for (const char* numero : numeros) {
    auto cartao = core::CriaCartao();
    cartao->Valor = rtl::Currency::FromInt(5);
    cartao->CodigoCartao = "12";
    cartao->NumeroCartao = numero;
    cartao->Validade = rtl::EncodeDate(2027, 12, 1);
    w.Cartoes->push_back(std::move(cartao));
  }
  w.Venda.RecebidoCartao = rtl::Currency::FromDouble(20);
  recording::TGravacaoVenda gravacao(t, w, ctx);
  {
    ScriptedDialogs dlg;
    ASSERT_TRUE(gravacao.GravaPrimeiraEtapa(recording::kStatusGravando));
  }
  std::vector<std::string> cartoes;
  TbLan.Refresh();
  TbLan.SetIndexFieldNames("NUM_LAN");
  for (TbLan.First(); !TbLan.Eof(); TbLan.Next())
    if (S(TbLan, "D_C_LAN") == "D" && S(TbLan, "BAI_LAN") == "S") cartoes.push_back(S(TbLan, "NCC_LAN"));
  EXPECT_EQ(cartoes, (std::vector<std::string>{"1111", "0", "0", "987"}));
}

TEST_F(Gravacao, AmountsPaidAtTheSaleArePairsWrittenOnceAndGoAwayWithTheOrder) {
  // Two installments settled at the sale, one to be received later; 20,00
  // in cash (25,00 handed over, 5,00 change) and one cheque of 30,00 were
  // received.
  w.Parcelas->at(0)->Baixa = "S";
  w.Parcelas->at(1)->Baixa = "S";
  w.Venda.RecebidoDinheiro = rtl::Currency::FromDouble(25);
  w.Venda.Troco = rtl::Currency::FromDouble(5);
  auto cheque = core::CriaCheque();
  cheque->Valor = rtl::Currency::FromDouble(30);
  cheque->Banco = 41;
  cheque->Numero = 123456;
  cheque->Vencimento = rtl::EncodeDate(2025, 4, 10);
  w.Cheques->push_back(std::move(cheque));

  recording::TGravacaoVenda gravacao(t, w, ctx);
  {
    ScriptedDialogs dlg;
    ASSERT_TRUE(gravacao.GravaPrimeiraEtapa(recording::kStatusGravando));
  }
  struct Linha {
    double valor;
    const char *dc, *sit, *bai, *venc;
  } esperadas[] = {{30, "D", "N", "S", "10/04/2025"},
                   {30, "C", "A", "S", "10/04/2025"},
                   {20, "D", "N", "S", "09/04/2025"},
                   {20, "C", "A", "S", "09/04/2025"},
                   {32.68, "D", "N", "N", "08/06/2025"}};
  TbLan.Refresh();
  TbLan.SetIndexFieldNames("NUM_LAN");
  ASSERT_EQ(TbLan.RecordCount(), 5);
  TbLan.First();
  for (const Linha& l : esperadas) {
    EXPECT_DOUBLE_EQ(F(TbLan, "VAL_LAN"), l.valor);
    EXPECT_EQ(S(TbLan, "D_C_LAN"), l.dc);
    EXPECT_EQ(S(TbLan, "SIT_LAN"), l.sit);
    EXPECT_EQ(S(TbLan, "BAI_LAN"), l.bai);
    EXPECT_EQ(D(TbLan, "VEN_LAN"), l.venc);
    TbLan.Next();
  }
  TbChq.Refresh();
  ASSERT_EQ(TbChq.RecordCount(), 1);
  TbChq.First();
  EXPECT_EQ(I(TbChq, "NUM_CHQ"), 123456);
  EXPECT_EQ(I(TbChq, "CCF_CHQ"), 7);
  EXPECT_DOUBLE_EQ(F(TbChq, "VAL_CHQ"), 30);
  // Only the installment received later charged the credit.
  EXPECT_DOUBLE_EQ(Le().lcu_cli, 132.68);
  EXPECT_DOUBLE_EQ(recording::ValorRecebidoPedido(t, w, rtl::EncodeDate(2025, 3, 10)), 50);

  ASSERT_TRUE(gravacao.RemovePedido());
  const Estado e = Le();
  EXPECT_EQ(e.cabecalhos + e.itens + e.lancamentos + e.cheques, 0);
  EXPECT_DOUBLE_EQ(e.lcu_cli, 100);
}

TEST_F(Gravacao, OrderIsRecordedWithoutQuestionOrReceivables) {
  PreparaVenda(core::modoPedido);
  ImpressaoDupla impressao;
  {
    ScriptedDialogs dlg;  // no dialog at all
    ASSERT_TRUE(recording::GravaVendaPedido(t, w, ctx, impressao));
  }
  EXPECT_EQ(impressao.chamadas, 0);
  const Estado e = Le();
  EXPECT_EQ(e.cabecalhos, 1);
  EXPECT_EQ(e.status, "L");
  EXPECT_EQ(e.itens, 3);
  EXPECT_EQ(e.lancamentos, 0);
  EXPECT_DOUBLE_EQ(e.lcu_cli, 100);
  // The write-off runs for orders too, and sets the flags it wrote.
  EXPECT_DOUBLE_EQ(e.sfi1, 7);
  TbMsp.Refresh();
  TbMsp.First();
  EXPECT_EQ(S(TbMsp, "BAI_MSP"), "S");
  EXPECT_EQ(S(TbMsp, "RSV_MSP"), "N");
}

// A line as large as money holds: its share of the sale is no larger, and
// the sale is recorded. A tax base that money cannot hold (a substitution
// index above 100 %) refuses the recording with the reason, and nothing of
// the sale is written.
TEST_F(Gravacao, ALineAsLargeAsMoneyHoldsIsRecordedOrRefusedWhole) {
  PreparaVenda(core::modoPedido);
  TbTmp.First();  // 3 x 001, tax model 1
  TbTmp.Edit();
  TbTmp.FieldByName("VUN_TMP")->SetAsFloat(3e14);
  TbTmp.FieldByName("VTO_TMP")->SetAsFloat(9e14);
  TbTmp.Post();
  auto indice = [&](double ind) {
    ASSERT_TRUE(TbMted.Locate("COD_MTE", bde::Variant(int64_t{1})));
    TbMted.Edit();
    TbMted.FieldByName("IND_MTE")->SetAsFloat(ind);
    TbMted.Post();
  };
  ImpressaoDupla impressao;
  const Estado antes = Le();
  indice(150);
  {
    ScriptedDialogs dlg;
    dlg.expect("Não foi possível gravar registro!\r\nValor monetário fora do limite", vcl::DlgType::Error,
               vcl::DlgButtons::OK, ModalResult::OK);
    EXPECT_FALSE(recording::GravaVendaPedido(t, w, ctx, impressao));
  }
  EXPECT_EQ(Le(), antes);
  TbTmp.First();
  EXPECT_TRUE(TbTmp.FieldByName("BST_TMP")->IsNull());

  indice(100);
  {
    ScriptedDialogs dlg;  // no dialog at all
    ASSERT_TRUE(recording::GravaVendaPedido(t, w, ctx, impressao));
  }
  EXPECT_EQ(Le().itens, 3);
  TbMsp.Refresh();
  ASSERT_TRUE(TbMsp.Locate("COD_MSP", bde::Variant(std::string("001"))));
  EXPECT_DOUBLE_EQ(F(TbMsp, "PRO_MSP"), 100);  // 9e14 of 9e14 + 68, to four places
  EXPECT_DOUBLE_EQ(F(TbMsp, "BIC_MSP"), 7.2e14);
  ASSERT_TRUE(TbMsp.Locate("COD_MSP", bde::Variant(std::string("003"))));
  EXPECT_DOUBLE_EQ(F(TbMsp, "PRO_MSP"), 0);  // 50 of 9e14 + 68
}

// The sale's discount and surcharge shared over its lines in proportion to
// their values: each item row's discount holds its own and its part of the
// sale's, the header names the surcharge, the rows and the surcharge add up
// to TOT_MSA, and the taxes (a taxed line on a reduced base, an exempt line,
// a service) and the gift-list bonus are on what each line charges.
TEST_F(Gravacao, TheSalesDiscountAndSurchargeAreSharedOverItsLines) {
  using rtl::Currency;
  auto C = [](double v) { return Currency::FromDouble(v); };
  struct Caso {
    const char* nome;
    double desconto, acrescimo;
    // Per line (taxed 001, exempt 002, service 003): the sale's discount it
    // takes, and what it charges.
    double descontos[3], valores[3];
  } casos[] = {
      {"no discount nor surcharge", 0, 0, {0, 0, 0}, {30, 18, 50}},
      {"a discount", 10, 0, {3.06, 1.84, 5.10}, {26.94, 16.16, 44.90}},
      {"a surcharge", 0, 5, {0, 0, 0}, {31.53, 18.92, 52.55}},
      {"both", 10, 5, {3.06, 1.84, 5.10}, {28.47, 17.08, 47.45}},
      // Allowed against the surcharge: the goods given whole, the rest of
      // the surcharge (3,00) on the lines and in VOD_MSA.
      {"a discount above the goods", 100, 5, {30, 18, 50}, {0.92, 0.55, 1.53}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TearDown();
    SetUp();
    // The live line of item 002 on an exempt model; lines 001 and 003 gifts
    // of couple 1.
    CriaListasPresentes(1);
    core_test::AcrescentaLinhas(TbMted, {{"cod_mte=4", "uf_mte=RS", "sit_mte=040", "icm_mte=18", "iic_mte=S"}});
    for (TbTmp.First(); !TbTmp.Eof(); TbTmp.Next()) {
      if (TbTmp.FieldByName("STA_TMP")->AsInteger() != 5) continue;
      TbTmp.Edit();
      if (S(TbTmp, "ITE_TMP") == "002") TbTmp.FieldByName("MTE_TMP")->SetAsInteger(4);
      TbTmp.FieldByName("NOI_TMP")->SetAsInteger(S(TbTmp, "ITE_TMP") == "002" ? 0 : 1);
      TbTmp.Post();
    }
    w.Venda.Desconto = c.desconto;
    w.Venda.Acrescimo = c.acrescimo;
    w.Venda.Total = totalVenda - c.desconto + c.acrescimo;
    ImpressaoDupla impressao;
    {
      ScriptedDialogs dlg;
      dlg.expect(kPronto, vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo, ModalResult::Yes);
      ASSERT_TRUE(recording::GravaVendaPedido(t, w, ctx, impressao));
    }
    TbVen.Refresh();
    TbVen.First();
    const Currency excesso = std::max(Currency(), C(c.desconto) - C(totalVenda));
    EXPECT_EQ(C(F(TbVen, "VOD_MSA")), C(c.acrescimo) - excesso);
    EXPECT_EQ(C(F(TbVen, "DES_MSA")), C(c.desconto) - excesso);
    Currency linhas;
    TbMsp.Refresh();
    ASSERT_EQ(TbMsp.RecordCount(), 3);
    int i = 0;
    for (TbMsp.First(); !TbMsp.Eof(); TbMsp.Next(), ++i) {
      SCOPED_TRACE(S(TbMsp, "COD_MSP"));
      const double bruto = F(TbMsp, "QTD_MSP") * F(TbMsp, "VLR_MSP");
      const Currency desconto = C(bruto * F(TbMsp, "DES_MSP") / 100).Round(2);
      const double proprio = i == 1 ? 2 : 0;  // the item's own discount, typed at entry
      EXPECT_EQ(desconto, C(proprio + c.descontos[i]));
      linhas += C(bruto).Round(2) - desconto;
      const Currency valor = C(c.valores[i]);
      switch (i) {
        case 0:  // ICMS on the base reduced by 20 %
          EXPECT_EQ(C(F(TbMsp, "BIC_MSP")), valor - recording::Percentual(valor, C(20)));
          break;
        case 1:
          EXPECT_EQ(C(F(TbMsp, "IIC_MSP")), valor);
          EXPECT_EQ(C(F(TbMsp, "BIC_MSP")), Currency());
          break;
        default:
          EXPECT_EQ(C(F(TbMsp, "VIS_MSP")), recording::Percentual(valor, C(5)));
      }
    }
    EXPECT_EQ(linhas + C(F(TbVen, "VOD_MSA")), C(F(TbVen, "TOT_MSA")));
    // The bonus, 5 % of what the gift lines charge.
    ASSERT_TRUE(recording::GravaPresentesVenda(presentes, rtl::EncodeDate(2025, 3, 10), C(c.desconto), C(c.acrescimo)));
    TbNoivos.Refresh();
    TbNoivos.First();
    EXPECT_EQ(C(F(TbNoivos, "BTO_NOI")), ((C(c.valores[0]) + C(c.valores[2])) * 5 / 100).Round(2));
  }
}

// In mode "caixa" the cash handed over, net of the change, goes to the cash
// book with the write-off, and PIX in a row of its own kind (12), never in the
// drawer's; a sale of mode "venda" writes none.
TEST_F(Gravacao, CashModeWritesTheCashBookRowWithTheWriteOff) {
  for (core::TModoOperacao modo : {core::modoCaixa, core::modoVenda}) {
    SCOPED_TRACE(modo);
    PreparaVenda(modo);
    w.Venda.RecebidoDinheiro = rtl::Currency::FromDouble(100);
    w.Venda.Troco = rtl::Currency::FromDouble(2);
    if (modo == core::modoCaixa) {
      // PIX 60, cash 40 handed over for the 38 left: 2 of change.
      w.Venda.RecebidoPIX = rtl::Currency::FromDouble(60);
      w.Venda.RecebidoDinheiro = rtl::Currency::FromDouble(40);
    }
    const int antes = TbLcp.RecordCount();
    ImpressaoDupla impressao;
    {
      ScriptedDialogs dlg;
      dlg.expect(kPronto, vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo, ModalResult::Yes);
      ASSERT_TRUE(recording::GravaVendaPedido(t, w, ctx, impressao));
    }
    TbLcp.Refresh();
    if (modo == core::modoVenda) {
      EXPECT_EQ(TbLcp.RecordCount(), antes);
      continue;
    }
    ASSERT_EQ(TbLcp.RecordCount(), antes + 2);
    TbLcp.Last();
    TbLcp.Prior();
    EXPECT_EQ(I(TbLcp, "FPG_LCP"), 1);
    EXPECT_EQ(F(TbLcp, "VLR_LCP"), 38);
    EXPECT_EQ(I(TbLcp, "TIP_LCP"), 9);
    EXPECT_EQ(S(TbLcp, "D_C_LCP"), "C");
    TbLcp.Next();
    EXPECT_EQ(I(TbLcp, "FPG_LCP"), 12);
    EXPECT_EQ(F(TbLcp, "VLR_LCP"), 60);
    EXPECT_EQ(I(TbLcp, "TIP_LCP"), 9);
    EXPECT_EQ(S(TbLcp, "D_C_LCP"), "C");
  }
}

TEST_F(Gravacao, LocalTablesRecordWithoutStockOrCredit) {
  w.GravacaoLocal = true;
  ImpressaoDupla impressao;
  {
    ScriptedDialogs dlg;
    dlg.expect(kPronto, ModalResult::Yes);
    ASSERT_TRUE(recording::GravaVendaPedido(t, w, ctx, impressao));
  }
  const Estado e = Le();
  EXPECT_EQ(e.status, "L");
  EXPECT_DOUBLE_EQ(e.lcu_cli, 100);
  EXPECT_DOUBLE_EQ(e.sfi1, 10);
  EXPECT_DOUBLE_EQ(e.sre1, 2);
  TbVen.First();
  EXPECT_EQ(I(TbVen, "FLG_MSA"), 2);
  TbMsp.Refresh();
  for (TbMsp.First(); !TbMsp.Eof(); TbMsp.Next()) {
    EXPECT_EQ(S(TbMsp, "BAI_MSP"), "N");
    EXPECT_EQ(S(TbMsp, "RSV_MSP"), "L");
  }
  TbLan.Refresh();
  for (TbLan.First(); !TbLan.Eof(); TbLan.Next()) EXPECT_EQ(I(TbLan, "ASS_OPR"), 0);
}

TEST_F(Gravacao, AnInterruptedRecordingIsUndoneBeforeTheNextOne) {
  const Estado antes = Le();
  auto cheque = core::CriaCheque();
  cheque->Valor = rtl::Currency::FromDouble(30);
  cheque->Numero = 77;
  w.Cheques->push_back(std::move(cheque));
  {
    recording::TGravacaoVenda gravacao(t, w, ctx);
    ScriptedDialogs dlg;
    ASSERT_TRUE(gravacao.GravaPrimeiraEtapa(recording::kStatusGravando));
  }
  // The program ended here: the first step stands, marked as unfinished.
  Estado meio = Le();
  EXPECT_EQ(meio.status, "G");
  EXPECT_EQ(meio.itens, 3);
  EXPECT_EQ(meio.cheques, 1);
  EXPECT_DOUBLE_EQ(meio.lcu_cli, 100 + totalVenda);
  EXPECT_EQ(recording::DesfazGravacoesInterrompidas(t, w, ctx), 1);
  Estado depois = Le();
  depois.pen_emp = antes.pen_emp;
  EXPECT_EQ(depois, antes);
  EXPECT_EQ(recording::DesfazGravacoesInterrompidas(t, w, ctx), 0);
}

// Station A (terminal 001) in a child process records its first step and
// stops there, as while its document question is on screen; `fim` then says
// what it does. The parent is station B (terminal 002) on the same folder.
enum class FimA { Conclui, Morre };
struct EstacaoA {
  pid_t pid = -1;
  int paraA = -1, deA = -1;
};

EstacaoA IniciaEstacaoA(Gravacao& g, FimA fim) {
  int ida[2], volta[2];
  EXPECT_EQ(pipe(ida), 0);
  EXPECT_EQ(pipe(volta), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ida[1]);
    close(volta[0]);
    int rc = 1;
    try {
      g.Abre();
      auto cheque = core::CriaCheque();
      cheque->Valor = rtl::Currency::FromDouble(30);
      cheque->Numero = 77;
      g.w.Cheques->push_back(std::move(cheque));
      SempreSim dlg;
      recording::TGravacaoVenda gravacao(g.t, g.w, g.ctx);
      const bool primeira = gravacao.GravaPrimeiraEtapa(recording::kStatusGravando);
      char c = primeira ? 'G' : 'X';
      if (write(volta[1], &c, 1) != 1 || read(ida[0], &c, 1) != 1) _exit(2);
      if (fim == FimA::Morre) _exit(3);
      rc = primeira && gravacao.ConfirmaPedido() ? 0 : 1;
    } catch (...) {
    }
    _exit(rc);
  }
  close(ida[0]);
  close(volta[1]);
  char c = 0;
  EXPECT_EQ(read(volta[0], &c, 1), 1);
  EXPECT_EQ(c, 'G');
  return {pid, ida[1], volta[0]};
}

int TerminaEstacaoA(EstacaoA& a) {
  char c = 'C';
  EXPECT_EQ(write(a.paraA, &c, 1), 1);
  int status = 0;
  waitpid(a.pid, &status, 0);
  close(a.paraA);
  close(a.deA);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A whole sale recorded by this process as terminal `codigo`.
bool GravaComoTerminal(Gravacao& g, const char* codigo) {
  g.terminal = codigo;
  g.Abre();
  g.PreparaVenda(core::modoVenda);
  ImpressaoDupla impressao;
  SempreSim dlg;
  return recording::GravaVendaPedido(g.t, g.w, g.ctx, impressao);
}

// Headers by status, as "L,L" in order number order.
std::string Situacoes(bde::TTable& ven) {
  std::string r;
  ven.Refresh();
  for (ven.First(); !ven.Eof(); ven.Next()) r += (r.empty() ? "" : ",") + S(ven, "STA_MSA");
  return r;
}

// The company's next number is already taken by an order waiting here (one
// of the LOCAL tables), so the sale goes under the number after it. Its
// recording interrupted, the clean-up takes its cheque along with it: away
// with the order, or released with the order completed (a coupon is out).
TEST_F(Gravacao, AnInterruptedRecordingUnderAReplacedNumberTakesItsChequeAlong) {
  for (const int cupom : {0, 321}) {
    SCOPED_TRACE(cupom);
    TearDown();
    SetUp();
    const int64_t ocupado = Le().pen_emp + 1;
    TbVen.Append();
    TbVen.FieldByName("PED_MSA")->SetAsInteger(ocupado);
    TbVen.FieldByName("STA_MSA")->SetAsString("L");
    TbVen.FieldByName("FLG_MSA")->SetAsInteger(2);
    TbVen.Post();
    auto cheque = core::CriaCheque();
    cheque->Valor = rtl::Currency::FromDouble(30);
    cheque->Numero = 77;
    w.Cheques->push_back(std::move(cheque));
    w.Ecf.EmUso = cupom != 0;
    {
      recording::TGravacaoVenda gravacao(t, w, ctx);
      ScriptedDialogs dlg;
      ASSERT_TRUE(gravacao.GravaPrimeiraEtapa(recording::kStatusGravando, cupom));
    }
    ASSERT_EQ(w.Venda.Pedido, ocupado + 1);
    // The program ended here; at the restart its clean-up runs.
    EXPECT_EQ(recording::DesfazGravacoesInterrompidas(t, w, ctx), 1);
    TbChq.Refresh();
    EXPECT_EQ(TbChq.RecordCount(), cupom ? 1 : 0);
    for (TbChq.First(); !TbChq.Eof(); TbChq.Next()) EXPECT_EQ(S(TbChq, "SIT_CHQ"), "") << "left unfinished";
    EXPECT_EQ(Situacoes(TbVen), cupom ? "L,L" : "L");
  }
}

TEST_F(Gravacao, AnotherStationsRecordingInFlightIsLeftWhole) {
  CriaTerminal("002");
  Fecha();
  EstacaoA a = IniciaEstacaoA(*this, FimA::Conclui);
  // Station B records a whole sale while A's order is "G".
  ASSERT_TRUE(GravaComoTerminal(*this, "002"));
  EXPECT_EQ(w.Venda.Pedido, 2);
  EXPECT_EQ(Situacoes(TbVen), "G,L");
  EXPECT_EQ(TerminaEstacaoA(a), 0);

  // Both sales whole, once: headers, items, receivables, stock, credit.
  const Estado e = Le();
  EXPECT_EQ(Situacoes(TbVen), "L,L");
  EXPECT_EQ(e.itens, 6);
  EXPECT_EQ(e.lancamentos, 6);
  EXPECT_EQ(e.cheques, 1);
  TbChq.First();
  EXPECT_EQ(S(TbChq, "SIT_CHQ") + S(TbChq, "HIS_CHQ"), "") << "the recording's mark stays on A's cheque";
  EXPECT_EQ(e.pen_emp, 2);
  EXPECT_DOUBLE_EQ(e.lcu_cli, 100 + 2 * totalVenda);
  EXPECT_DOUBLE_EQ(e.sfi1, 4);
  EXPECT_DOUBLE_EQ(e.sre1, 0);
  EXPECT_DOUBLE_EQ(e.sfi2, 3);
  for (TbVen.First(); !TbVen.Eof(); TbVen.Next()) EXPECT_EQ(I(TbVen, "NRM_MSA"), 0);
}

TEST_F(Gravacao, TheRecordingOfAStationThatStoppedIsTakenBackByAnother) {
  CriaTerminal("002");
  Fecha();
  EstacaoA a = IniciaEstacaoA(*this, FimA::Morre);
  EXPECT_EQ(TerminaEstacaoA(a), 3);
  // A's process is gone, and with it the hold on its terminal's table.
  ASSERT_TRUE(GravaComoTerminal(*this, "002"));
  const Estado e = Le();
  EXPECT_EQ(Situacoes(TbVen), "L");
  EXPECT_EQ(e.itens, 3);
  EXPECT_EQ(e.lancamentos, 3);
  EXPECT_EQ(e.cheques, 0) << "A's cheque went with its order";
  EXPECT_DOUBLE_EQ(e.lcu_cli, 100 + totalVenda);
  TbVen.First();
  EXPECT_EQ(I(TbVen, "PED_MSA"), 2);
}

// The back office beside the fixture's tables (in the company's folder), and
// the transfer's view of both.
struct Retaguarda {
  static void Cria(Gravacao& g) {
    for (const char* e : {"TbVenda", "TbMsp", "TbCan", "TbCanD", "TbLanRec", "TbChqRec"})
      core_test::CriaDoDicionario(e, g.empresa, "", false);
  }
  explicit Retaguarda(Gravacao& g) {
    bde::TTable* tabelas[] = {&venda, &msp, &can, &canD, &lanRec, &chqRec};
    const char* nomes[] = {"TbVenda", "TbMsp", "TbCan", "TbCanD", "TbLanRec", "TbChqRec"};
    for (int i = 0; i < 6; ++i) {
      tabelas[i]->DatabaseName = g.empresa;
      tabelas[i]->TableName = nomes[i];
      tabelas[i]->Open();
    }
    t = {};
    t.TbVenPdv = &g.TbVen;
    t.TbMspPdv = &g.TbMsp;
    t.TbLanRecPdv = &g.TbLan;
    t.TbChqRecPdv = &g.TbChq;
    t.TbVenda = &venda;
    t.TbMsp = &msp;
    t.TbCan = &can;
    t.TbCanD = &canD;
    t.TbLanRec = &lanRec;
    t.TbChqRec = &chqRec;
    t.TbCli = &g.TbCli;
    t.TbEmp = &g.TbEmp;
    t.empresa = 1;
  }
  // Rows of a back-office table.
  static int Conta(bde::TTable& tb) {
    tb.Refresh();
    return tb.RecordCount();
  }
  bool Transfere() {
    core::TWinPdv w;
    w.Modo = core::modoPedido;
    SempreSim dlg;
    const bool ok = recording::TransfereRetaguarda(w, t);
    if (!dlg.textos.empty()) ADD_FAILURE() << "the transfer said: " << dlg.textos[0];
    return ok;
  }
  bde::TTable venda, msp, can, canD, lanRec, chqRec;
  recording::TabelasVenda t;
};

TEST_F(Gravacao, ATransferLeavesTheChequeOfAnUnfinishedRecordingAndMovesItOnceFinished) {
  Retaguarda::Cria(*this);
  CriaTerminal("002");
  Fecha();
  // Station A (terminal 001) has recorded its first step, with a cheque, and
  // waits; this process transfers as terminal 002.
  EstacaoA a = IniciaEstacaoA(*this, FimA::Conclui);
  terminal = "002";
  Abre();
  {
    Retaguarda r(*this);
    EXPECT_TRUE(r.Transfere());
    EXPECT_EQ(Situacoes(TbVen), "G");
    EXPECT_EQ(Le().cheques, 1) << "the unfinished recording's cheque stays with it";
    EXPECT_EQ(Retaguarda::Conta(r.chqRec), 0);
    EXPECT_EQ(Retaguarda::Conta(r.venda), 0);
  }
  Fecha();
  EXPECT_EQ(TerminaEstacaoA(a), 0);
  Abre();
  Retaguarda r(*this);
  for (int vez = 1; vez <= 2; ++vez) {
    SCOPED_TRACE(vez);
    EXPECT_TRUE(r.Transfere());
    // The order, its items, receivables and cheque moved once.
    EXPECT_EQ(Retaguarda::Conta(r.venda), 1);
    EXPECT_EQ(Retaguarda::Conta(r.msp), 3);
    EXPECT_EQ(Retaguarda::Conta(r.lanRec), 3);
    ASSERT_EQ(Retaguarda::Conta(r.chqRec), 1);
    r.chqRec.First();
    EXPECT_EQ(I(r.chqRec, "NUM_CHQ"), 77);
    const Estado e = Le();
    EXPECT_EQ(e.cabecalhos + e.itens + e.lancamentos + e.cheques, 0) << e;
    EXPECT_DOUBLE_EQ(e.lcu_cli, 100 + totalVenda) << "the credit charged once";
  }
}

// One station records sales while another transfers, on one folder: neither
// fails on the other's locks, and every sale is in the back office once, with
// its stock written off and its credit charged once.
TEST_F(Gravacao, OneStationRecordsWhileAnotherTransfersAndNothingIsLostOrDoubled) {
  constexpr int kVendas = 20;
  Retaguarda::Cria(*this);
  for (auto [item, sfi] : {std::pair{"001", 100}, {"002", 100}}) {
    ASSERT_TRUE(TbSit.Locate("ITE_SIT", bde::Variant(std::string(item))));
    TbSit.Edit();
    TbSit.FieldByName("SFI_SIT")->SetAsInteger(sfi);
    TbSit.Post();
  }
  TbCli.Locate("COD_CLI", bde::Variant(int64_t{7}));
  TbCli.Edit();
  TbCli.FieldByName("LCM_CLI")->SetAsInteger(100000);
  TbCli.Post();
  CriaTerminal("002");
  Fecha();
  core::Ganchos.Espera = [](int ms) { usleep(ms * 1000); };
  auto processo = [&](const char* estacao, const std::function<int()>& corpo) {
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(120);  // a deadlock fails the test instead of holding it
      int rc = 99;
      try {
        terminal = estacao;
        Abre();
        rc = corpo();
      } catch (...) {
      }
      _exit(rc);
    }
    return pid;
  };
  const pid_t grava = processo("001", [&] {
    for (int i = 0; i < kVendas; ++i) {
      PreparaVenda(core::modoVenda);
      ImpressaoDupla impressao;
      SempreSim dlg;
      if (!recording::GravaVendaPedido(t, w, ctx, impressao)) return 10 + i;
    }
    return 0;
  });
  const pid_t transfere = processo("002", [&] {
    Retaguarda r(*this);
    int falhas = 0;
    for (int i = 0; i < 2 * kVendas; ++i) falhas += r.Transfere() ? 0 : 1;
    return falhas;
  });
  for (auto [pid, quem] : {std::pair{grava, "recording"}, {transfere, "transfer"}}) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << quem << ": " << (WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
  }
  core::Ganchos.Espera = nullptr;
  Abre();
  Retaguarda r(*this);
  EXPECT_TRUE(r.Transfere());
  std::vector<int64_t> pedidos;
  for (r.venda.First(); !r.venda.Eof(); r.venda.Next()) pedidos.push_back(I(r.venda, "PED_MSA"));
  std::vector<int64_t> esperados;
  for (int i = 1; i <= kVendas; ++i) esperados.push_back(i);
  EXPECT_EQ(pedidos, esperados);
  EXPECT_EQ(Retaguarda::Conta(r.msp), 3 * kVendas);
  EXPECT_EQ(Retaguarda::Conta(r.lanRec), 3 * kVendas);
  const Estado e = Le();
  EXPECT_EQ(e.cabecalhos + e.itens + e.lancamentos, 0) << e;
  EXPECT_DOUBLE_EQ(e.lcu_cli, 100 + kVendas * totalVenda);
  EXPECT_DOUBLE_EQ(e.sfi1, 100 - 3 * kVendas);
  EXPECT_DOUBLE_EQ(e.sfi2, 100 - kVendas);
  EXPECT_DOUBLE_EQ(e.sre1, 0);
}

TEST_F(Gravacao, AnInterruptedOrderWithItsDocumentIsCompletedOnlyByItsOwnTerminal) {
  struct Caso {
    const char* nome;
    const char* dono;      // terminal that wrote the "G" order
    const char* marca;     // field of the produced document, or null
    const char* situacao;  // of the order afterwards ("" removed)
    bool baixado;          // its stock written off
    int anotado = 0;       // the coupon the terminal's note names
  } casos[] = {
      {"own, no document", "001", nullptr, "", false},
      {"own, coupon printed", "001", "CPF_MSA", "L", true},
      {"own, invoice printed", "001", "NNF_MSA", "L", true},
      {"own, invoice not printed", "001", "NNF_MSA", "", false},
      {"stopped terminal, no document", "007", nullptr, "", false},
      {"stopped terminal, coupon printed", "007", "CPF_MSA", "G", false},
      {"running terminal, no document", "002", nullptr, "G", false},
      {"own, NFC-e issued", "001", "Emitida", "L", true},
      {"own, NFC-e reserved only", "001", "Aguardando Resposta", "", false},
      {"stopped terminal, NFC-e issued", "007", "Emitida", "G", false},
      // Paid on the printer, its close still owed: the settlement finishes it.
      {"own, coupon the note names", "001", "CPF_MSA", "G", false, 55},
      {"own, another coupon noted", "001", "CPF_MSA", "L", true, 56},
  };
  CriaTerminal("002");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TearDown();
    SetUp();
    // Terminal 002 runs: its table is held exclusively (here, by this process).
    bde::TTable outro;
    outro.DatabaseName = pdv;
    outro.TableName = "TbTmp002";
    outro.Exclusive = true;
    if (std::string(c.dono) == "002") {
      CriaTerminal("002");
      outro.Open();
    }
    const Estado antes = Le();
    w.Terminal = c.dono;
    {
      recording::TGravacaoVenda gravacao(t, w, ctx);
      ScriptedDialogs dlg;
      ASSERT_TRUE(gravacao.GravaPrimeiraEtapa(recording::kStatusGravando));
    }
    const bool nfce = c.marca && std::string(c.marca).find('_') == std::string::npos;
    if (nfce) {
      TbNFCE.Append();
      for (auto [campo, valor] : {std::pair<const char*, int64_t>{"COD_NFCE", 1},
                                  {"NUM_NFCE", 12},
                                  {"PED_NFCE", w.Venda.Pedido},
                                  {"COS_NFCE", 1}})
        TbNFCE.FieldByName(campo)->SetAsInteger(valor);
      TbNFCE.FieldByName("STA_NFCE")->SetAsString(c.marca);
      TbNFCE.Post();
    } else if (c.marca) {
      TbVen.First();
      TbVen.Edit();
      TbVen.FieldByName(c.marca)->SetAsInteger(55);
      TbVen.Post();
      TbEmp.Refresh();
      TbEmp.First();
      TbEmp.Edit();
      TbEmp.FieldByName("NM1_EMP")->SetAsInteger(55);  // the last invoice number taken
      TbEmp.Post();
    }
    w.Terminal = "001";
    {
      ScriptedDialogs dlg;
      if (nfce && c.baixado)
        dlg.expect("Pedido " + std::to_string(w.Venda.Pedido) + " completado: a NFC-e 12 já havia sido emitida.",
                   ModalResult::OK);
      // Whether its own terminal's invoice came out, the operator says.
      if (c.marca && std::string(c.marca) == "NNF_MSA" && std::string(c.dono) == "001")
        dlg.expect("A nota fiscal 55 do pedido " + std::to_string(w.Venda.Pedido) + " foi impressa?",
                   *c.situacao ? ModalResult::Yes : ModalResult::No);
      recording::ContextoGravacao nota = ctx;
      nota.cupomAnotado = c.anotado;
      recording::DesfazGravacoesInterrompidas(t, w, nota);
    }
    const Estado e = Le();
    EXPECT_EQ(Situacoes(TbVen), c.situacao);
    if (c.marca && std::string(c.marca) == "NNF_MSA") {
      TbEmp.Refresh();
      TbEmp.First();
      // An invoice that did not come out gives its number back.
      EXPECT_EQ(TbEmp.FieldByName("NM1_EMP")->AsInteger(), *c.situacao ? 55 : 54);
    }
    EXPECT_EQ(e.itens, *c.situacao ? 3 : 0);
    EXPECT_DOUBLE_EQ(e.lcu_cli, *c.situacao ? 100 + totalVenda : antes.lcu_cli);
    EXPECT_DOUBLE_EQ(e.sfi1, c.baixado ? 7 : 10);
    EXPECT_DOUBLE_EQ(e.sfi2, c.baixado ? 4 : 5);
  }
}

// A "G" order whose coupon has a "C" header of the same printer and station
// (a recovery redid a recording its station was told had failed, and the
// abandoned sale's coupon was cancelled on the printer) is undone by the
// clean-up, never completed; another station's header with the same numbers
// says nothing of it.
TEST_F(Gravacao, AnInterruptedOrderOnACancelledCouponIsUndone) {
  for (const char* estacao : {"1", "2"}) {
    SCOPED_TRACE(estacao);
    TearDown();
    SetUp();
    const Estado antes = Le();
    w.Terminal = "001";
    w.Ecf.EmUso = true;
    w.Ecf.NumeroSerie = "BE01";
    {
      recording::TGravacaoVenda gravacao(t, w, ctx);
      ScriptedDialogs dlg;
      ASSERT_TRUE(gravacao.GravaPrimeiraEtapa(recording::kStatusGravando, 55));
    }
    TbVen.Append();
    for (auto [campo, valor] : {std::pair<const char*, std::string>{"PED_MSA", "900"},
                                {"STA_MSA", "C"},
                                {"CPF_MSA", "55"},
                                {"NSF_MSA", "BE01"},
                                {"NRM_MSA", estacao}})
      TbVen.FieldByName(campo)->SetAsString(valor);
    TbVen.Post();
    {
      ScriptedDialogs dlg;
      recording::DesfazGravacoesInterrompidas(t, w, ctx);
    }
    const bool desfeito = std::string(estacao) == "1";
    EXPECT_EQ(Situacoes(TbVen), desfeito ? "C" : "L,C");
    const Estado e = Le();
    EXPECT_EQ(e.itens, desfeito ? 0 : 3);
    EXPECT_DOUBLE_EQ(e.lcu_cli, desfeito ? antes.lcu_cli : 100 + totalVenda);
    EXPECT_DOUBLE_EQ(e.sfi1, desfeito ? 10 : 7);
  }
}

// With a fiscal coupon: paid first, recorded "G" with its number, closed, then
// "L"; a refused payment records nothing.
TEST_F(Gravacao, CouponIsPaidBeforeAndClosedBetweenTheSteps) {
  w.Terminal = "003";
  w.Ecf.EmUso = true;
  w.Ecf.Ativa = true;
  const Estado antes = Le();
  ImpressaoDupla impressao;
  std::vector<std::string> passos;
  bool paga = false;
  recording::CupomVenda cupom;
  cupom.numero = 123;
  cupom.paga = [&] {
    passos.push_back("paga");
    return paga;
  };
  cupom.fecha = [&] {
    // Between the steps: the order is "G" and carries the coupon's number.
    TbVen.Refresh();
    TbVen.First();
    passos.push_back("fecha " + S(TbVen, "STA_MSA") + " " + S(TbVen, "CPF_MSA"));
  };
  {
    ScriptedDialogs dlg;  // no document question
    EXPECT_FALSE(recording::GravaVendaPedido(t, w, ctx, impressao, &cupom));
    EXPECT_EQ(Le(), antes);
    paga = true;
    ASSERT_TRUE(recording::GravaVendaPedido(t, w, ctx, impressao, &cupom));
  }
  EXPECT_EQ(passos, (std::vector<std::string>{"paga", "paga", "fecha G 123"}));
  EXPECT_EQ(impressao.chamadas, 0);
  const Estado e = Le();
  EXPECT_EQ(e.cabecalhos, 1);
  EXPECT_EQ(e.status, "L");
  EXPECT_DOUBLE_EQ(e.sfi1, 7);  // the stock written off
  TbVen.First();
  EXPECT_EQ(I(TbVen, "CPF_MSA"), 123);
  // The coupon's order keeps its station: its settlement finds it by it.
  EXPECT_EQ(I(TbVen, "NRM_MSA"), 3);
}

TEST_F(Gravacao, ARowAnotherStationHoldsForAMomentIsWaitedFor) {
  // Another station (a transfer drawing an order number) holds the company's
  // row for a moment.
  Fecha();
  int sinal[2];
  ASSERT_EQ(pipe(sinal), 0);
  const std::string pastaPadrao = padrao;
  const pid_t outra = fork();
  if (outra == 0) {
    close(sinal[0]);
    bde::TTable emp;
    emp.DatabaseName = pastaPadrao;
    emp.TableName = "TbEmp";
    emp.Open();
    emp.Locate("COD_EMP", bde::Variant(int64_t{1}));
    emp.Edit();
    char c = 'T';
    if (write(sinal[1], &c, 1) != 1) _exit(2);
    usleep(700 * 1000);
    _exit(0);  // the lock goes with the process
  }
  close(sinal[1]);
  char c = 0;
  ASSERT_EQ(read(sinal[0], &c, 1), 1);
  close(sinal[0]);
  Abre();
  const double antes = Le().lcu_cli;
  core::Ganchos.Espera = [](int ms) { usleep(ms * 1000); };
  std::vector<std::string> status;
  ctx.status = [&](const std::string& texto) { status.push_back(texto); };
  bool gravou = false;
  {
    ImpressaoDupla impressao;
    SempreSim dlg;
    gravou = recording::GravaVendaPedido(t, w, ctx, impressao);
    EXPECT_TRUE(dlg.textos.size() == 1u) << "only the document question, no error";
  }
  core::Ganchos.Espera = nullptr;
  int st = 0;
  waitpid(outra, &st, 0);
  EXPECT_TRUE(gravou);
  EXPECT_NE(std::find(status.begin(), status.end(), "Aguardando registro em uso por outra estação..."), status.end());
  const Estado e = Le();
  EXPECT_EQ(e.status, "L");
  EXPECT_EQ(e.cabecalhos, 1);
  EXPECT_EQ(e.itens, 3);
  EXPECT_DOUBLE_EQ(e.lcu_cli, antes + totalVenda);
}

TEST_F(Gravacao, TheWriteOffTakesTheReservationOffTheLine) {
  ASSERT_TRUE(Grava());
  EXPECT_DOUBLE_EQ(Le().sre1, 0);
  // The rows stay until the next sale starts; none still holds a reservation
  // to be given back then.
  TbTmp.Refresh();
  ASSERT_EQ(TbTmp.RecordCount(), 4);
  for (TbTmp.First(); !TbTmp.Eof(); TbTmp.Next()) EXPECT_DOUBLE_EQ(F(TbTmp, venda::kCampoReserva), 0);
}

// A company that does not control its stock writes nothing off, and the rows say so.
TEST_F(Gravacao, WithoutStockControlNoRowSaysWrittenOff) {
  TbEmp.Refresh();
  TbEmp.First();
  std::string cfg = TbEmp.FieldByName("CFG_EMP")->AsString();
  cfg[14] = 'N';
  TbEmp.Edit();
  TbEmp.FieldByName("CFG_EMP")->SetAsString(cfg);
  TbEmp.Post();
  const Estado antes = Le();
  ASSERT_TRUE(Grava());
  const Estado e = Le();
  EXPECT_DOUBLE_EQ(e.sfi1, antes.sfi1);
  EXPECT_DOUBLE_EQ(e.sfi2, antes.sfi2);
  TbMsp.Refresh();
  ASSERT_EQ(TbMsp.RecordCount(), 3);
  for (TbMsp.First(); !TbMsp.Eof(); TbMsp.Next()) {
    EXPECT_EQ(S(TbMsp, "BAI_MSP"), "N") << S(TbMsp, "COD_MSP");
    EXPECT_EQ(S(TbMsp, "RSV_MSP"), "N");
  }
}

TEST_F(Gravacao, NoOrderNumberNoRecording) {
  ctx.empresa = 9;  // no such company row
  const Estado antes = Le();
  ImpressaoDupla impressao;
  ScriptedDialogs dlg;
  dlg.expect(
      vcl::testing::ScriptedDialogs::Expectation{std::nullopt, vcl::DlgType::Error, std::nullopt, ModalResult::OK});
  EXPECT_FALSE(recording::GravaVendaPedido(t, w, ctx, impressao));
  EXPECT_EQ(Le(), antes);
  EXPECT_EQ(impressao.chamadas, 0);
}

// What the tables hold once the first step, or both, are recorded.
Estado PrimeiraEtapa(const Estado& antes, double totalVenda) {
  Estado e = antes;
  e.cabecalhos = 1;
  e.status = "G";
  e.itens = 3;
  e.lancamentos = 3;
  e.pen_emp = 1;
  e.lcu_cli = 100 + totalVenda;
  return e;
}
Estado Completa(const Estado& antes, double totalVenda) {
  Estado e = PrimeiraEtapa(antes, totalVenda);
  e.status = "L";
  e.sfi1 = 7;
  e.sre1 = 0;
  e.sfi2 = 4;
  return e;
}

// The installation's files as the disk holds them, the tables closed.
std::map<std::string, std::string> Disco(Gravacao& g) {
  g.Fecha();
  std::map<std::string, std::string> disco = fault_sweep::ReadTree(g.inst->dados());
  disco.merge(fault_sweep::ReadTree(g.inst->pdv()));
  return disco;
}
// The installation's files loaded on the trial's file layer, the sale ready to be recorded there.
void VendaNaCopia(Gravacao& g, paradox::FaultEnv& e, const std::map<std::string, std::string>& disco) {
  fault_sweep::Load(e, disco);
  bde::Session().SetEnv(&e);
  g.PreparaVenda(core::modoVenda);
  g.Abre();
}

// A fault at any write of the recording, on the in-memory file layer: a write error once or from
// there on, a full disk, or a power loss. A recording that fails tells the operator and leaves no
// row and the sale open; one that returns stands whole (its stock may wait). A lasting error or a
// power loss may leave the first step alone: the next recording takes it back.
TEST_F(Gravacao, AWriteFaultAtAnyWriteLeavesNoRowAndTheSaleOpen) {
  using fault_sweep::Fault;
  const Estado antes = Le(), primeira = PrimeiraEtapa(antes, totalVenda), completa = Completa(antes, totalVenda);
  const std::map<std::string, std::string> disco = Disco(*this);
  std::optional<ImpressaoDupla> impressao;
  std::optional<SempreSim> dlg;
  bool gravou = false;
  // The tables go with the process; the session lets go of the trial's file layer.
  auto encerra = [&] {
    Fecha();
    bde::Session().SetEnv(nullptr);
  };
  int falhas = 0, soPrimeira = 0;
  fault_sweep::Run({
      .prepare =
          [&](paradox::FaultEnv& e) {
            VendaNaCopia(*this, e, disco);
            impressao.emplace();
            dlg.emplace();
          },
      .body = [&](paradox::FaultEnv&) { gravou = recording::GravaVendaPedido(t, w, ctx, *impressao); },
      .processDies = encerra,
      .check =
          [&](paradox::FaultEnv& e, const fault_sweep::Trial& trial) {
            // What the files hold, as the next opener sees it.
            Fecha();
            bde::Session().SetEnv(&e);
            Abre();
            const Estado agora = Le();
            if (trial.at == 1 && trial.fault == Fault::TransientWrite) {
              EXPECT_FALSE(gravou) << "the first write is the first step's";
            }
            // A first step that stands alone: the next recording finds it unfinished and takes it back.
            auto tomaDeVolta = [&] {
              ++soPrimeira;
              EXPECT_EQ(recording::DesfazGravacoesInterrompidas(t, w, ctx), 1);
              Estado desfeito = Le();
              desfeito.pen_emp = antes.pen_emp;
              EXPECT_EQ(desfeito, antes);
            };
            if (trial.fault == Fault::PowerLoss) {
              if (agora == primeira) {
                tomaDeVolta();
              } else {
                EXPECT_TRUE(agora == antes || agora == completa) << "half-recorded: " << agora;
                EXPECT_TRUE(agora == completa || !trial.completed()) << agora;
              }
            } else if (gravou) {
              // A fault the engine could do without, or one in the second step: the sale stands
              // whole (its stock may wait).
              EXPECT_EQ(impressao->chamadas, 1);
              EXPECT_EQ(agora.status, "L") << agora;
              EXPECT_EQ(agora.itens, 3) << agora;
              EXPECT_EQ(agora.lancamentos, 3) << agora;
              EXPECT_DOUBLE_EQ(agora.lcu_cli, 100 + totalVenda);
            } else {
              ++falhas;
              // The operator was told, and nothing of the sale is left.
              EXPECT_TRUE(std::any_of(dlg->textos.begin(), dlg->textos.end(), [](const std::string& t) {
                return t.rfind("Não foi possível gravar registro!", 0) == 0;
              }));
              EXPECT_EQ(w.Venda.Aberta, 1);
              if (agora == primeira && trial.fault != Fault::TransientWrite) {
                // The error lasted past the first step's commit point, into its undo.
                tomaDeVolta();
              } else {
                Estado semNumero = agora;
                semNumero.pen_emp = antes.pen_emp;
                EXPECT_EQ(semNumero, antes);
              }
            }
            dlg.reset();
            impressao.reset();
            encerra();
          },
      // Counted as the crash switch counts them: writes, truncations, removals and renames.
      .everyChange = true,
      .maxWrites = 3000,
  });
  // Faults past the first step's commit point are finished from its log: only those before fail.
  EXPECT_GT(falhas, 0);
  EXPECT_GT(soPrimeira, 0);
  encerra();  // also when a check stopped the sweep
  Abre();
}

// A disk that goes bad at any sync of a recording on a fiscal coupon (the sync fails, and so does
// every later write and sync): a commit that can be neither confirmed nor taken back may stand. The
// sale is then never called not recorded: the program ends and its next start completes the "G"
// order on the coupon or, finding none, cancels the coupon. One called not recorded leaves nothing
// on the coupon the cashier then cancels; one recorded has its coupon closed.
TEST_F(Gravacao, ADiskGoneBadAtAnySyncNeverCallsNotRecordedASaleThatStands) {
  using fault_sweep::Fault;
  const Estado antes = Le(), primeira = PrimeiraEtapa(antes, totalVenda), completa = Completa(antes, totalVenda);
  const std::map<std::string, std::string> disco = Disco(*this);
  std::optional<ImpressaoDupla> impressao;
  std::optional<SempreSim> dlg;
  bool gravou = false, fechado = false;
  recording::CupomVenda cupom;
  cupom.numero = 123;
  cupom.paga = [] { return true; };
  cupom.fecha = [&] { fechado = true; };
  auto encerra = [&] {
    Fecha();
    bde::Session().SetEnv(nullptr);
    core::LimpaFimSolicitado();
  };
  int incertas = 0, naoGravadas = 0, gravadas = 0;
  fault_sweep::Run({
      .prepare =
          [&](paradox::FaultEnv& e) {
            VendaNaCopia(*this, e, disco);
            w.Ecf.EmUso = w.Ecf.Ativa = true;
            impressao.emplace();
            dlg.emplace();
            fechado = false;
          },
      .body = [&](paradox::FaultEnv&) { gravou = recording::GravaVendaPedido(t, w, ctx, *impressao, &cupom); },
      .processDies = encerra,
      .check =
          [&](paradox::FaultEnv& e, const fault_sweep::Trial&) {
            const bool incerta = core::FimSolicitado();
            // The next start opens the tables, which settles what the engine left.
            Fecha();
            bde::Session().SetEnv(&e);
            Abre();
            Estado agora = Le();
            agora.pen_emp = antes.pen_emp;  // a number drawn and given back
            Estado vazia = antes, so1 = primeira, tudo = completa;
            for (Estado* x : {&vazia, &so1, &tudo}) x->pen_emp = antes.pen_emp;
            const bool disseNaoGravado = dlg->Disse("Não foi possível gravar registro!");
            if (incerta) {
              ++incertas;
              EXPECT_TRUE(dlg->Disse(recording::kGravacaoIncerta));
              EXPECT_FALSE(disseNaoGravado);
              // Whatever stands, the next start settles: a "G" order on the coupon, or none.
              EXPECT_TRUE(agora == vazia || agora == so1 || agora == tudo) << agora;
              EXPECT_TRUE(gravou || !fechado);
            } else if (gravou) {
              ++gravadas;
              EXPECT_TRUE(fechado);
              EXPECT_TRUE(agora == so1 || agora == tudo) << agora;
            } else {
              ++naoGravadas;
              // The cashier is told, abandons the sale and the coupon is cancelled: nothing of it stands.
              EXPECT_TRUE(disseNaoGravado);
              EXPECT_FALSE(fechado);
              EXPECT_EQ(agora, vazia) << "a sale called not recorded stands on a cancelled coupon";
            }
            if (agora.cabecalhos == 1) {
              TbVen.First();
              EXPECT_EQ(I(TbVen, "CPF_MSA"), 123) << agora;
            }
            dlg.reset();
            impressao.reset();
            encerra();
          },
      .faults = {Fault::SyncThenAll},
      .everyChange = true,
      .maxWrites = 3000,
  });
  EXPECT_GT(incertas, 0);
  EXPECT_GT(naoGravadas, 0);
  EXPECT_GT(gravadas, 0);
  encerra();
  Abre();
}

// Killed at every third write (each in the long run).
TEST_F(Gravacao, ARecordingKilledAtSampledWritesLeavesAllOfAStepOrNothing) {
  const Estado antes = Le(), primeira = PrimeiraEtapa(antes, totalVenda), completa = Completa(antes, totalVenda);
  Fecha();

  int nada = 0, meio = 0, tudo = 0;
  const long n = kill_sweep::Run({
      .prepare =
          [&] {
            // A fresh copy of the tables before each try.
            TearDown();
            SetUp();
            Fecha();
          },
      .op = [&] { AbreEGrava(); },
      .check =
          [&](long, bool) {
            Abre();
            const Estado e = Le();
            if (e == antes) {
              ++nada;
            } else if (e == primeira) {
              ++meio;
              // The next recording finds it unfinished and takes it back.
              EXPECT_EQ(recording::DesfazGravacoesInterrompidas(t, w, ctx), 1);
              Estado desfeito = Le();
              desfeito.pen_emp = antes.pen_emp;
              EXPECT_EQ(desfeito, antes);
            } else if (e == completa) {
              ++tudo;
            } else {
              ADD_FAILURE() << "half-recorded: " << e;
            }
            Fecha();
          },
      .maxWrites = 3000,
      .every = 3,
  });
  EXPECT_GT(n, 0) << "the recording never completed";
  EXPECT_GT(nada, 0);
  EXPECT_GT(meio, 0);
  EXPECT_GT(tudo, 0);
  Abre();
}

TEST_F(Gravacao, CreditIsChargedOnlyWithALimitOutsideLocalMode) {
  struct Caso {
    const char* nome;
    int cliente;
    int local;
    bool cobrado;
  } casos[] = {{"client with a limit", 7, 0, true},
               {"client without a limit", 2, 0, false},
               {"no client", 0, 0, false},
               {"unknown client", 99, 0, false},
               {"LOCAL tables", 7, 1, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    w.Venda.Cliente = c.cliente;
    w.GravacaoLocal = c.local;
    const double antes = Le().lcu_cli;
    EXPECT_EQ(recording::AtualizaLimiteCliente(t, w, 10), c.cobrado);
    EXPECT_DOUBLE_EQ(Le().lcu_cli, antes + (c.cobrado ? 10 : 0));
  }
}

TEST_F(Gravacao, ReceivedTodayCountsSettledDebitsOfTheOrder) {
  w.Venda.Pedido = 5;
  const rtl::TDateTime hoje = rtl::EncodeDate(2025, 3, 10);
  struct Linha {
    int ped;
    const char *bai, *dc;
    rtl::TDateTime dat;
    double val;
  } linhas[] = {{5, "S", "D", hoje, 10.005}, {5, "S", "D", hoje, 5.5},    {5, "S", "C", hoje, 99},
                {5, "N", "D", hoje, 99},     {5, "S", "D", hoje - 1, 99}, {6, "S", "D", hoje, 99}};
  int num = 1;
  for (const Linha& l : linhas) {
    TbLan.Append();
    TbLan.FieldByName("NUM_LAN")->SetAsInteger(num++);
    TbLan.FieldByName("PED_LAN")->SetAsInteger(l.ped);
    TbLan.FieldByName("BAI_LAN")->SetAsString(l.bai);
    TbLan.FieldByName("D_C_LAN")->SetAsString(l.dc);
    TbLan.FieldByName("DAT_LAN")->SetAsDateTime(l.dat);
    TbLan.FieldByName("VAL_LAN")->SetAsFloat(l.val);
    TbLan.Post();
  }
  // 10,005 counts as 10,01.
  EXPECT_DOUBLE_EQ(recording::ValorRecebidoPedido(t, w, hoje), 15.51);
}

}  // namespace
}  // namespace gravacao_test

namespace gravacao_test {
namespace {

// The invoice came out but the second step cannot be written: the sale stays
// open and the operator and the event log are told which invoice it was.
class ImpressaoQuePerdeOPedido : public recording::ImpressaoDocumento {
 public:
  bool ImprimeNotaFiscal(core::TWinPdv& w, recording::TabelasVenda& t) override {
    t.TbVenPdv->Refresh();
    if (t.TbVenPdv->Locate("PED_MSA", bde::Variant(int64_t{w.Venda.Pedido}))) t.TbVenPdv->Delete();
    w.Venda.Documento = 77;
    return true;
  }
};

TEST_F(Gravacao, APrintedInvoiceWhoseSaleCannotBeRecordedIsNamed) {
  ImpressaoQuePerdeOPedido impressao;
  SempreSim dlg;
  EXPECT_FALSE(recording::GravaVendaPedido(t, w, ctx, impressao));
  ASSERT_FALSE(dlg.textos.empty());
  const std::string texto =
      "A nota fiscal 77 do pedido " + std::to_string(w.Venda.Pedido) + " foi impressa, mas a venda não foi gravada.";
  EXPECT_EQ(dlg.textos.back(), texto);
  EXPECT_NE(inst->leProg("Temp/VOZ-eventos.log").find(texto), std::string::npos);
}

}  // namespace
}  // namespace gravacao_test
