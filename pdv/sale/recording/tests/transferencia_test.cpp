// The transfer to the back office by cases: orders by flag, cancelled coupons,
// receivables and the client's credit, cheques, headers still being recorded,
// LOCAL mode.
#include "pdv/sale/recording/transferencia.h"

#include <gtest/gtest.h>

#include "pdv/core/parametros.h"
#include "pdv/sale/recording/tests/transferencia_fixture.h"
#include "platform/bde/field.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using transferencia_test::Instalacao;
using transferencia_test::Linha;
using transferencia_test::Tabelas;
using vcl::testing::ScriptedDialogs;

// Each test gets a fresh installation and freshly created tables, seeded with company 1 (order
// counter PEN_EMP 500) and two clients: 7 (limit 1000, used 100) and 8 (limit 0, used 5).
class Transferencia : public ::testing::Test {
 protected:
  void SetUp() override {
    tb.Insere("TbEmp", {{"COD_EMP=1", "PEN_EMP=500"}});
    tb.Insere("TbCli", {{"COD_CLI=7", "LCM_CLI=1000", "LCU_CLI=100"}, {"COD_CLI=8", "LCM_CLI=0", "LCU_CLI=5"}});
    w.Modo = core::modoPedido;  // "pedido": no financial pre-check
    w.DataPdv = 45726;
  }
  // A header with `campos` over the defaults.
  void Pedido(int ped, int flg, const std::string& sta, Linha extra = {}) {
    // The defaults come first and `extra` is appended after them. Insere sets the fields in order
    // within one Append, so an extra "FIELD=value" overrides its default.
    Linha l{"PED_MSA=" + std::to_string(ped),
            "FLG_MSA=" + std::to_string(flg),
            "STA_MSA=" + sta,
            "DAT_MSA=10/03/2025",
            "CLI_MSA=7",
            "TOT_MSA=30",
            "OBS_MSA="};
    l.insert(l.end(), extra.begin(), extra.end());
    tb.Insere("TbVenPdv", {l});
  }
  void Item(int num, int ped, const std::string& cod, Linha extra = {}) {
    // Same layout as Pedido: defaults first, then `extra` overrides them.
    Linha l{"NUM_MSP=" + std::to_string(num), "PED_MSP=" + std::to_string(ped), "COD_MSP=" + cod, "QTD_MSP=1"};
    l.insert(l.end(), extra.begin(), extra.end());
    tb.Insere("TbMspPdv", {l});
  }
  void Receber(int num, int ped, const std::string& valor, Linha extra = {}) {
    // A debit receivable for client 7, not settled, with ASS_OPR 0; `extra` overrides any of
    // these.
    Linha l{"NUM_LAN=" + std::to_string(num),
            "PED_LAN=" + std::to_string(ped),
            "CCF_LAN=7",
            "VAL_LAN=" + valor,
            "D_C_LAN=D",
            "BAI_LAN=N",
            "ASS_OPR=0"};
    l.insert(l.end(), extra.begin(), extra.end());
    tb.Insere("TbLanRecPdv", {l});
  }
  // Reads from the current record, so it relies on the cursor left by the last Acha or Locate.
  std::string F(const std::string& tabela, const char* campo) { return tb[tabela].FieldByName(campo)->AsString(); }
  bool Acha(const std::string& tabela, const char* campo, int64_t v) {
    // Refresh before Locate so rows the transfer wrote are found.
    tb[tabela].Refresh();
    return tb[tabela].Locate(campo, bde::Variant(v));
  }
  // A missing client is reported but does not stop the test; the value is then read from whatever
  // record is current.
  double Usado(int cli) {
    EXPECT_TRUE(Acha("TbCli", "COD_CLI", cli));
    return tb["TbCli"].FieldByName("LCU_CLI")->AsFloat();
  }

  // Declared before tb so the installation's folders exist when tb's initializer runs, following
  // member declaration order.
  Instalacao inst;
  Tabelas tb{inst.pastaPdv(), inst.pastaEmpresa(), inst.pastaPadrao()};
  core::TWinPdv w;
};

TEST_F(Transferencia, OrdersByFlagKeepOrTakeTheirNumberWithItemsAndReceivables) {
  tb.Insere("TbMsp", {{"NUM_MSP=40", "PED_MSP=1"}});  // back office numbers go on from its last row
  Pedido(10, 0, "L");                                 // copied before: only deleted
  Item(1, 10, "LEFTOVER");
  Pedido(11, 1, "L", {"NNF_MSA=0"});
  Item(2, 11, "A", {"BAI_MSP=N", "RSV_MSP=L"});
  Item(3, 11, "B", {"BAI_MSP=S", "RSV_MSP=N"});
  Pedido(12, 2, "L", {"NNF_MSA=77"});
  Item(4, 12, "C", {"BAI_MSP=N", "RSV_MSP=S"});
  Receber(1, 12, "30");
  Pedido(13, 3, "L", {"NNF_MSA=0"});
  Item(5, 13, "D", {"BAI_MSP=N", "RSV_MSP=S"});
  Item(6, 13, "E", {"BAI_MSP=N", "RSV_MSP=N"});

  ScriptedDialogs dlg;
  ASSERT_TRUE(recording::TransfereRetaguarda(w, tb.t));

  // The flag-0 order leaves the point of sale without reaching the back office, and so does its
  // item (checked below).
  EXPECT_FALSE(Acha("TbVenda", "PED_MSA", 10));
  struct {
    int64_t ped;
    const char* cod;
    const char* bai;
    const char* rsv;
  } itens[] = {
      {11, "A", "N", "S"}, {11, "B", "S", "N"}, {501, "C", "S", "N"}, {13, "D", "N", "S"}, {13, "E", "N", "N"}};
  // TbMsp's last NUM_MSP is 40, so the copied items are expected to be numbered 41 to 45 in the
  // order A, B, C, D, E.
  int64_t num = 41;
  for (const auto& c : itens) {
    SCOPED_TRACE(c.cod);
    tb["TbMsp"].Refresh();
    ASSERT_TRUE(tb["TbMsp"].Locate("COD_MSP", bde::Variant(std::string(c.cod))));
    EXPECT_EQ(tb["TbMsp"].FieldByName("NUM_MSP")->AsInteger(), num++);
    EXPECT_EQ(tb["TbMsp"].FieldByName("PED_MSP")->AsInteger(), c.ped);
    EXPECT_EQ(F("TbMsp", "BAI_MSP"), c.bai);
    EXPECT_EQ(F("TbMsp", "RSV_MSP"), c.rsv);
  }
  EXPECT_FALSE(tb["TbMsp"].Locate("COD_MSP", bde::Variant(std::string("LEFTOVER"))));
  for (int64_t ped : {11, 501, 13}) {
    ASSERT_TRUE(Acha("TbVenda", "PED_MSA", ped)) << ped;
    // Every header that reached the back office carries FLG_MSA 0.
    EXPECT_EQ(F("TbVenda", "FLG_MSA"), "0");
    EXPECT_EQ(F("TbVenda", "CLI_MSA"), "7");
  }
  // Checks the record the loop located last, order 13.
  EXPECT_EQ(F("TbVenda", "TOT_MSA"), "30");
  // The renumbered order's receivable follows it.
  ASSERT_TRUE(Acha("TbLanRec", "NUM_LAN", 1));
  EXPECT_EQ(F("TbLanRec", "PED_LAN"), "501");
  EXPECT_EQ(F("TbLanRec", "COR_LAN"), "501");
  EXPECT_EQ(F("TbLanRec", "ORL_LAN"), "CMP");
  ASSERT_TRUE(Acha("TbEmp", "COD_EMP", 1));
  // The counter is stored back advanced to the number it handed out.
  EXPECT_EQ(F("TbEmp", "PEN_EMP"), "501");
  // The point of sale is empty afterwards, including order 10's leftover item.
  for (const char* pdv : {"TbVenPdv", "TbMspPdv", "TbLanRecPdv"}) EXPECT_TRUE(tb.Linhas(pdv).empty()) << pdv;
}

// An order a till's recall holds (NRM_MSA names the terminal, negated once its
// document may be out) waits for its receipt at the point of sale; a free one
// goes.
TEST_F(Transferencia, AnOrderARecallHoldsWaitsForItsReceipt) {
  // Any nonzero NRM_MSA holds the order, whether positive (2) or negated (-3); only 0 lets it go.
  Pedido(20, 1, "L", {"NRM_MSA=2"});
  Item(1, 20, "A");
  Pedido(21, 1, "L", {"NRM_MSA=-3"});
  Item(2, 21, "B");
  Pedido(22, 1, "L", {"NRM_MSA=0"});
  Item(3, 22, "C");
  ScriptedDialogs dlg;
  ASSERT_TRUE(recording::TransfereRetaguarda(w, tb.t));
  for (int64_t ped : {20, 21}) {
    EXPECT_TRUE(Acha("TbVenPdv", "PED_MSA", ped)) << ped;
    EXPECT_FALSE(Acha("TbVenda", "PED_MSA", ped)) << ped;
    EXPECT_TRUE(Acha("TbMspPdv", "PED_MSP", ped)) << ped;
  }
  EXPECT_FALSE(Acha("TbVenPdv", "PED_MSA", 22));
  ASSERT_TRUE(Acha("TbVenda", "PED_MSA", 22));
  // The free order arrives with NRM_MSA 0.
  EXPECT_EQ(F("TbVenda", "NRM_MSA"), "0");
}

TEST_F(Transferencia, CancelledCouponHeaderAndIcmsPerRate) {
  // A cancelled coupon goes to TbCan, not TbVenda, taking its NF from NNF_MSA.
  Pedido(20, 1, "C", {"NNF_MSA=345", "OBS_MSA=", "TOT_MSA=60", "DSA_MSA=10/03/2025", "VFR_MSA=1,5"});
  Item(1, 20, "A", {"ICM_MSP=17", "VIC_MSP=1,7", "BIC_MSP=10", "BIP_MSP=2", "BSU_MSP=3", "ISU_MSP=0,51"});
  Item(2, 20, "B", {"ICM_MSP=7", "VIC_MSP=0,7", "BIC_MSP=10", "IIC_MSP=1", "VIP_MSP=0,5"});
  Item(3, 20, "C", {"ICM_MSP=17", "VIC_MSP=3,4", "BIC_MSP=20", "OIC_MSP=2", "BIP_MSP=1"});
  Pedido(21, 2, "C", {"NNF_MSA=346", "OBS_MSA=  troca  "});  // no items, renumbered

  ScriptedDialogs dlg;
  ASSERT_TRUE(recording::TransfereRetaguarda(w, tb.t));

  ASSERT_TRUE(Acha("TbCan", "PED_CAN", 20));
  EXPECT_EQ(F("TbCan", "NF_CAN"), "345");
  EXPECT_EQ(F("TbCan", "TIP_CAN"), "2");
  // With OBS_MSA empty the motive defaults to "CANCELADO VOZ"; order 21's "  troca  " arrives
  // trimmed.
  EXPECT_EQ(F("TbCan", "MOT_CAN"), "CANCELADO VOZ");
  EXPECT_EQ(F("TbCan", "VAL_CAN"), "60");
  EXPECT_EQ(F("TbCan", "CCF_CAN"), "7");
  // Item values are summed into the header: BIP 2 + 1 = 3 (A and C), VIP 0,5 (B only), BSU 3 and
  // ISU 0,51 (A only).
  EXPECT_EQ(F("TbCan", "BIP_CAN"), "3");
  EXPECT_EQ(F("TbCan", "VIP_CAN"), "0,5");
  EXPECT_EQ(F("TbCan", "BSU_CAN"), "3");
  EXPECT_EQ(F("TbCan", "ISU_CAN"), "0,51");
  EXPECT_EQ(F("TbCan", "VFR_CAN"), "1,5");
  EXPECT_EQ(F("TbCan", "E_S_CAN"), "S");
  // TbCanD holds one row per ICMS rate. Rate 7 holds B alone (VIC 0,7, BIC 10, IIC 1). Rate 17
  // sums A and C: VIC 1,7 + 3,4 = 5,1, BIC 10 + 20 = 30, OIC 0 + 2 = 2. The rows come in key
  // order.
  EXPECT_EQ(tb.Linhas("TbCanD"),
            (std::vector<std::string>{
                "ped_can=20;nnf_can=345;tip_can=2;icm_can=7;vic_can=0,7;bic_can=10;iic_can=1;oic_can=0;",
                "ped_can=20;nnf_can=345;tip_can=2;icm_can=17;vic_can=5,1;bic_can=30;iic_can=0;oic_can=2;"}));
  // The flag-2 coupon 21 is renumbered to 501, like an order.
  ASSERT_TRUE(Acha("TbCan", "PED_CAN", 501));
  EXPECT_EQ(F("TbCan", "MOT_CAN"), "troca");
  // With no items, the summed BIP is 0.
  EXPECT_EQ(F("TbCan", "BIP_CAN"), "0");
  // Cancelled coupons leave nothing in TbVenda or TbMsp, and their items are removed from the
  // point of sale.
  EXPECT_TRUE(tb.Linhas("TbVenda").empty());
  EXPECT_TRUE(tb.Linhas("TbMsp").empty());
  EXPECT_TRUE(tb.Linhas("TbMspPdv").empty());
  EXPECT_TRUE(tb.Linhas("TbVenPdv").empty());
}

TEST_F(Transferencia, ReceivablesChargeTheCreditOnlyWhenDue) {
  // Client 9 has a limit of 50, so only the D_C_LAN marking decides whether its receivable is
  // charged.
  tb.Insere("TbCli", {{"COD_CLI=9", "LCM_CLI=50", "LCU_CLI=0"}});
  // TbLanRec's last NUM_LAN is 70, so copied receivables are numbered from 71.
  tb.Insere("TbLanRec", {{"NUM_LAN=70"}});
  struct Caso {
    const char* nome;
    int cliente;
    Linha extra;
    double usado;  // client's used credit after (100 before the first)
  } casos[] = {{"charged here", 7, {}, 100 + 10},
               {"charged at recording", 7, {"ASS_OPR=65535"}, 110},
               {"settled at the sale", 7, {"BAI_LAN=S"}, 110},
               {"client without limit", 8, {}, 5},
               {"no client", 0, {}, 0},
               {"copied before", 9, {"D_C_LAN=S"}, 0}};
  int num = 1;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Linha l = c.extra;
    l.push_back("CCF_LAN=" + std::to_string(c.cliente));
    // Each case adds one receivable (order 90 + num) and runs its own transfer. The used credit
    // carries over from case to case: 100 + 10 = 110 after the first, and the next two leave it at
    // 110.
    Receber(num, 90 + num, "10", l);  // no header: the receivables pass moves them
    ScriptedDialogs dlg;
    ASSERT_TRUE(recording::TransfereRetaguarda(w, tb.t));
    if (c.cliente) {
      EXPECT_DOUBLE_EQ(Usado(c.cliente), c.usado);
    }
    EXPECT_TRUE(tb.Linhas("TbLanRecPdv").empty());
    const bool copiado = std::string(c.nome) != "copied before";
    // Every case but "copied before" (D_C_LAN=S) reaches TbLanRec; that one is removed from the
    // point of sale without being copied or charged.
    EXPECT_EQ(Acha("TbLanRec", "PED_LAN", 90 + num), copiado);
    if (copiado) {
      // ASS_OPR arrives as 0 even when the receivable came with 65535.
      EXPECT_EQ(F("TbLanRec", "ASS_OPR"), "0");
      EXPECT_EQ(F("TbLanRec", "ORL_LAN"), "CMP");
      EXPECT_EQ(F("TbLanRec", "COR_LAN"), std::to_string(90 + num));
      EXPECT_EQ(F("TbLanRec", "VAL_LAN"), "10");
      EXPECT_EQ(F("TbLanRec", "D_C_LAN"), "D");
    }
    ++num;
  }
  // Numbers went on from the back office's last row, one per copied row.
  tb["TbLanRec"].Last();
  // Five rows were copied after 70: 71 to 75.
  EXPECT_EQ(F("TbLanRec", "NUM_LAN"), "75");
}

TEST_F(Transferencia, ChequesCopiedOnceAndHeldWhileTheirRecordingIsUnfinished) {
  // TbChqRec's last LAN_CHQ is 3, so copied cheques are numbered from 4.
  tb.Insere("TbChqRec", {{"LAN_CHQ=3", "NUM_CHQ=1"}});
  // The first cheque is order 30's, still being recorded; another sale's
  // cheque moves meanwhile.
  tb.Insere("TbChqRecPdv",
            {{"LAN_CHQ=1", "NUM_CHQ=111", "BAN_CHQ=237", "VAL_CHQ=50", "CCF_CHQ=7", "SIT_CHQ=G", "HIS_CHQ=30"},
             {"LAN_CHQ=2", "NUM_CHQ=222", "SIT_CHQ=S"},
             {"LAN_CHQ=5", "NUM_CHQ=555", "VAL_CHQ=10"}});
  // A header with this status holds its items, receivable and marked cheque at the point of sale.
  Pedido(30, 1, recording::kStatusGravacaoPendente);
  Item(1, 30, "A");
  Receber(1, 30, "15");
  {
    ScriptedDialogs dlg;
    ASSERT_TRUE(recording::TransfereRetaguarda(w, tb.t));
  }
  // The order being recorded keeps everything here, cheques included.
  EXPECT_EQ(tb.Linhas("TbVenPdv").size(), 1u);
  EXPECT_EQ(tb.Linhas("TbMspPdv").size(), 1u);
  EXPECT_EQ(tb.Linhas("TbLanRecPdv").size(), 1u);
  // The one left is order 30's cheque. LAN_CHQ 2 (SIT_CHQ S) was removed without a copy, and
  // LAN_CHQ 5 moved.
  EXPECT_EQ(tb.Linhas("TbChqRecPdv").size(), 1u);
  EXPECT_EQ(tb.Linhas("TbChqRec"),
            (std::vector<std::string>{"lan_chq=3;num_chq=1;", "lan_chq=4;num_chq=555;val_chq=10;"}));
  // The held receivable has not been charged yet.
  EXPECT_DOUBLE_EQ(Usado(7), 100);

  // Its recording finished (the header "L", its cheque's mark gone): all of it moves.
  ASSERT_TRUE(Acha("TbVenPdv", "PED_MSA", 30));
  tb["TbVenPdv"].Edit();
  tb["TbVenPdv"].FieldByName("STA_MSA")->SetAsString("L");
  tb["TbVenPdv"].Post();
  ASSERT_TRUE(Acha("TbChqRecPdv", "LAN_CHQ", 1));
  tb["TbChqRecPdv"].Edit();
  // Clearing SIT_CHQ and HIS_CHQ removes the mark that tied the cheque to order 30.
  tb["TbChqRecPdv"].FieldByName("SIT_CHQ")->SetAsString("");
  tb["TbChqRecPdv"].FieldByName("HIS_CHQ")->SetAsString("");
  tb["TbChqRecPdv"].Post();
  {
    ScriptedDialogs dlg;
    ASSERT_TRUE(recording::TransfereRetaguarda(w, tb.t));
  }
  EXPECT_EQ(tb.Linhas("TbChqRec"),
            (std::vector<std::string>{"lan_chq=3;num_chq=1;", "lan_chq=4;num_chq=555;val_chq=10;",
                                      "lan_chq=5;num_chq=111;ban_chq=237;ccf_chq=7;val_chq=50;"}));
  EXPECT_TRUE(tb.Linhas("TbChqRecPdv").empty());
  EXPECT_TRUE(Acha("TbVenda", "PED_MSA", 30));
  // The receivable of 15 is charged once it moves: 100 + 15.
  EXPECT_DOUBLE_EQ(Usado(7), 115);
}

TEST_F(Transferencia, LocalModeRefusesAndMovesNothing) {
  Pedido(40, 2, "L");
  // With local recording the transfer shows the message above, returns false and moves nothing.
  w.GravacaoLocal = true;
  ScriptedDialogs dlg;
  dlg.expect(
      "Processo de transferência dos dados do VOZ para o Vuzavudov\r\n\r\n"
      "O VOZ está trabalhando com as tabelas em modo LOCAL.\r\n"
      "Para transferir os dados para o sistema Vuzavudov é necessário\r\n"
      "que esteja trabalhando em modo normal.\r\nProcesso cancelado!",
      vcl::DlgType::Information, vcl::DlgButtons::OK, vcl::ModalResult::OK);
  EXPECT_FALSE(recording::TransfereRetaguarda(w, tb.t));
  EXPECT_EQ(tb.Linhas("TbVenPdv").size(), 1u);
  EXPECT_TRUE(tb.Linhas("TbVenda").empty());
}

TEST_F(Transferencia, MissingFinancialDataIsWarnedOutsideOrderMode) {
  // In sale mode with these settings, orders without a receivable raise one confirmation. Order 51
  // has none; cancelled coupon 52 is not counted.
  w.Modo = core::modoVenda;
  core::ParamGerais.Tela_financeiro = "nao";
  Pedido(50, 1, "L");
  Receber(1, 50, "30");
  Pedido(51, 1, "L");  // no receivable
  Pedido(52, 1, "C");  // cancelled coupons have none
  ScriptedDialogs dlg;
  dlg.expect("Existem Pedidos sem dados Financeiros.\r\nFaça o tratamento destes pedidos posteriormente!",
             vcl::DlgType::Confirmation, vcl::DlgButtons::OK, vcl::ModalResult::OK);
  EXPECT_TRUE(recording::TransfereRetaguarda(w, tb.t));
  // The warning does not stop the transfer: 50 and 51 reach TbVenda, while 52 goes to TbCan.
  EXPECT_EQ(tb.Linhas("TbVenda").size(), 2u);
}

TEST_F(Transferencia, AFailingOrderStopsThePassAndWaitsWithTheOrdersAfterIt) {
  // The back office already holds PED_MSA 12, so writing order 12 fails.
  tb.Insere("TbVenda", {{"PED_MSA=12", "OBS_MSA=back office's own"}});  // the key is taken
  Pedido(11, 1, "L");
  Item(1, 11, "A");
  Pedido(12, 1, "L");
  Item(2, 12, "B");
  Receber(1, 12, "30");
  Pedido(13, 1, "L");
  Receber(2, 99, "5");  // without order: its pass is skipped too
  tb.Insere("TbChqRecPdv", {{"LAN_CHQ=1", "NUM_CHQ=111"}});
  ScriptedDialogs dlg;
  dlg.expect(
      ScriptedDialogs::Expectation{std::nullopt, vcl::DlgType::Error, vcl::DlgButtons::OK, vcl::ModalResult::OK});
  EXPECT_FALSE(recording::TransfereRetaguarda(w, tb.t));
  ASSERT_EQ(dlg.calls().size(), 1u);
  // Exactly one error dialog, whose text starts with this message.
  EXPECT_EQ(dlg.calls()[0].text.rfind("Não foi possível gravar registro!", 0), 0u);
  // The order before the failing one moved; it and the rest stay, untouched.
  EXPECT_TRUE(Acha("TbVenda", "PED_MSA", 11));
  EXPECT_FALSE(Acha("TbVenPdv", "PED_MSA", 11));
  // Orders 12 and 13 stay at the point of sale.
  EXPECT_EQ(tb.Linhas("TbVenPdv").size(), 2u);
  // Only order 12's item stays; order 11's item moved (checked next).
  EXPECT_EQ(tb.Linhas("TbMspPdv").size(), 1u);
  EXPECT_EQ(tb.Linhas("TbMsp").size(), 1u);
  // Both receivables stay, including the one without an order, because their pass is skipped after
  // the failure.
  EXPECT_EQ(tb.Linhas("TbLanRecPdv").size(), 2u);
  EXPECT_TRUE(tb.Linhas("TbLanRec").empty());
  // The cheque stays too.
  EXPECT_EQ(tb.Linhas("TbChqRecPdv").size(), 1u);
  EXPECT_DOUBLE_EQ(Usado(7), 100);
  ASSERT_TRUE(Acha("TbVenda", "PED_MSA", 12));
  // The back office row that clashed is left as it was.
  EXPECT_EQ(F("TbVenda", "OBS_MSA"), "back office's own");
}

// What a transfer after a sale carries (its order, a receivable left without
// an order, a cheque) commits in one transaction; a receivable that fails
// stops the receivables after it, and the cheques still move.
TEST_F(Transferencia, OneTransactionForAllItMovesAndChequesMoveAfterFailingReceivables) {
  Pedido(21, 1, "L");
  Item(1, 21, "A");
  Receber(1, 21, "30");
  Receber(2, 98, "5");  // without order
  tb.Insere("TbChqRecPdv", {{"LAN_CHQ=1", "NUM_CHQ=111"}});
  // The session's transaction generation is used to count the commits a transfer makes.
  bde::TSession& sessao = tb["TbVenPdv"].Session();
  const uint64_t antes = sessao.TransactionGeneration();
  EXPECT_TRUE(recording::TransfereRetaguarda(w, tb.t));
  // The order, the orphan receivable and the cheque were committed together in one transaction.
  EXPECT_EQ(sessao.TransactionGeneration() - antes, 1u);
  EXPECT_TRUE(tb.Linhas("TbVenPdv").empty());
  EXPECT_TRUE(tb.Linhas("TbLanRecPdv").empty());
  EXPECT_TRUE(tb.Linhas("TbChqRecPdv").empty());
  EXPECT_EQ(tb.Linhas("TbLanRec").size(), 2u);
  EXPECT_EQ(tb.Linhas("TbChqRec").size(), 1u);

  Receber(3, 97, "5");
  tb.Insere("TbChqRecPdv", {{"LAN_CHQ=2", "NUM_CHQ=222"}});
  // With TbLanRec closed the receivables pass fails: one error is shown, the receivable stays, yet
  // the cheques still move.
  tb["TbLanRec"].Close();  // the receivables' table went away: their pass stops
  ScriptedDialogs dlg;
  dlg.expect(
      ScriptedDialogs::Expectation{std::nullopt, vcl::DlgType::Error, vcl::DlgButtons::OK, vcl::ModalResult::OK});
  // The result stays true because no order failed; only the receivables pass did.
  EXPECT_TRUE(recording::TransfereRetaguarda(w, tb.t)) << "no order failed";
  EXPECT_EQ(dlg.calls().size(), 1u);
  EXPECT_EQ(tb.Linhas("TbLanRecPdv").size(), 1u);
  EXPECT_TRUE(tb.Linhas("TbChqRecPdv").empty()) << "the cheque moved all the same";
  EXPECT_EQ(tb.Linhas("TbChqRec").size(), 2u);
}

TEST_F(Transferencia, AnErrorIsShownAndNeverEscapesToTheSale) {
  Pedido(60, 1, "L");
  // Closing TbVenda makes the order pass fail inside the transfer.
  tb["TbVenda"].Close();  // the back office went away under the transfer
  ScriptedDialogs dlg;
  dlg.expect(
      ScriptedDialogs::Expectation{std::nullopt, vcl::DlgType::Error, vcl::DlgButtons::OK, vcl::ModalResult::OK});
  bool ok = true;
  EXPECT_NO_THROW(ok = recording::TransfereRetaguarda(w, tb.t));
  EXPECT_FALSE(ok);
  // After the error no transaction is left open and the order is still at the point of sale.
  EXPECT_FALSE(tb["TbVenPdv"].Session().InTransaction());
  EXPECT_EQ(tb.Linhas("TbVenPdv").size(), 1u);
}

// Written-off items (BAI S) stay written off. Reserved items (RSV S) are written off only when a
// document number exists (5), and stay reserved without one (0). RSV L maps to reserved, N,N stays
// N,N, and empty inputs give empty outputs.
TEST(FlagsEstoque, ByWriteOffReservationAndDocument) {
  struct {
    const char *bai, *rsv;
    int doc;
    const char *baiBo, *rsvBo;
  } casos[] = {{"S", "S", 0, "S", "N"}, {"N", "S", 5, "S", "N"}, {"N", "S", 0, "N", "S"},
               {"N", "L", 5, "N", "S"}, {"N", "N", 5, "N", "N"}, {"", "", 0, "", ""}};
  for (const auto& c : casos) {
    std::string b, r;
    recording::FlagsEstoque(c.bai, c.rsv, c.doc, b, r);
    EXPECT_EQ(b, c.baiBo) << c.bai << c.rsv << c.doc;
    EXPECT_EQ(r, c.rsvBo) << c.bai << c.rsv << c.doc;
  }
}

}  // namespace
