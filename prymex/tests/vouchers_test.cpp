// Non-fiscal and linked vouchers, free text, the drawer and cheques, frame by
// frame on the simulated printers.
#include "prymex/tests/sim_fixture.h"

using namespace prymextest;

namespace {

class Vouchers : public SimFixture {};

TEST_F(Vouchers, SwedaSupplyAndWithdrawal) {
  Start("SWEDA", "SERSWEDA");
  atualizaTipoCNF();
  ecfsim::test::ClearJournal(printer_);
  emiteCNF("1", 1, 12.5);
  EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
  const std::vector<std::string> want = {Esc("^.1901}"), Esc("^.0701000000001250}}"), Esc("^.1001000000001250}}"),
                                         Esc("^.12NN0" + std::string(40, ' ') + "}")};
  EXPECT_EQ(Sent("EnviaComando"), want);
  emiteCNF("2", 1, 3);
  const auto s = ecfsim::test::ReadState(printer_);
  EXPECT_EQ(s.today.non_fiscal.at("SUPRIMENTO"), 1250);
  EXPECT_EQ(s.today.non_fiscal.at("SANGRIA"), 300);
}

TEST_F(Vouchers, NcrLinkedVoucherWithoutLinesPrintsTheDefaultLine) {
  Start("NCR_II", "ECFDLL32");
  SellOne(12.5);
  emiteCNFVinculado(1);
  EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
  const std::vector<std::string> want = {"04X0", "08UTILIZE addLinhaCNFVinculado", "08DINHEIRO", "190"};
  EXPECT_EQ(Sent("_IF_SendCmd@12"), want);
  // Lines are used once: the next voucher is back to the default line.
  addLinhaCNFVinculado("CARTAO 1234");
  addLinhaCNFVinculado("APROVADO");
  emiteCNFVinculado(1);
  emiteCNFVinculado(1);
  const auto sent = Sent("_IF_SendCmd@12");
  ASSERT_EQ(sent.size(), 13u);
  EXPECT_EQ(sent[5], "08CARTAO 1234");
  EXPECT_EQ(sent[6], "08APROVADO");
  EXPECT_EQ(sent[10], "08UTILIZE addLinhaCNFVinculado");
}

TEST_F(Vouchers, BematechLinkedVoucherStepByStep) {
  Start("BEMATECH_II", "MP20FI32");
  SellOne(12.5);
  abreCNFVinculadoB(1);
  linhaCNFVinculadoB("LINHA|UM");
  fechaCNFVinculadoB();
  EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
  const std::vector<std::string> want = {Esc("^|66|DINHEIRO        |^"), Esc("^|67|LINHA UM|^"), Esc("^|21|^")};
  EXPECT_EQ(Sent("FormataTX"), want);
  // Another family: refused with the usual report, nothing sent.
  Start("NCR_II", "ECFDLL32");
  ecfsim::test::ClearJournal(printer_);
  fechaCNFVinculadoB();
  EXPECT_TRUE(Sent("_IF_SendCmd@12").empty());
  EXPECT_EQ(boxes_.back(),
            "Erro ao fechar comprovante não fiscal vinculado. Impressora não suportada ou não inicializada.");
}

TEST_F(Vouchers, ZanthusLinkedLinesCutToThePrinterWidth) {
  Start("ZANTHUS_IZ-10", "ZAPIF");
  SellOne(12.5);
  const std::string a(40, 'A'), b(40, 'B');
  addLinhaCNFVinculado((a + b + "CCCCC").c_str());
  emiteCNFVinculado(1);
  EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
  const std::vector<std::string> want = {"ZAPIF(55|\\\\|150)",
                                         "ZAPIF(4|\\00\\|0)",
                                         "ZAPIF(6|\\1\\|0)",
                                         "ZAPIF(8|\\0\\Forma de pagamento: DINHEIRO\\\\|0)",
                                         "ZAPIF(8|\\0\\" + a + "\\\\|0)",
                                         "ZAPIF(8|\\0\\" + b + "\\\\|0)",
                                         "ZAPIF(8|\\0\\CCCCC\\\\|0)",
                                         "ZAPIF(6|\\1\\|0)",
                                         "ZAPIF(21|\\0" + std::string(10, '\\') + "|0)"};
  std::vector<std::string> calls;
  for (const auto& e : ecfsim::test::ReadJournal(printer_))
    calls.push_back(e.function + "(" + e.args[0] + "|" + e.args[1] + "|" + e.args[2] + ")");
  EXPECT_EQ(calls, want);
}

TEST_F(Vouchers, ChequeWithTheAmountInWords) {
  Start("NCR_I", "ECFDLL32");
  ecfsim::test::ClearJournal(printer_);
  imprimeCheque(1, 1234.56, "FULANO DE TAL", "SAO PAULO", "25122003");
  const std::string words1 =
      "um mil duzentos e trinta e quatro reais e cinq\xFC"
      "enta e seis ";
  ASSERT_EQ(words1.size(), 59u);
  const std::vector<std::string> want = {"2070\\67\\123456\\" + words1 + "\\centavos\\FULANO DE TAL\\251203\\"};
  EXPECT_EQ(Sent("_IF_SendCmd@12"), want);
  Start("BEMATECH_II", "MP20FI32");
  ecfsim::test::ClearJournal(printer_);
  imprimeCheque(1, 1234.56, "FULANO", "SAO PAULO", "25122003");
  const std::vector<std::string> bema = {Esc("^|57|001|00000000123456|FULANO|SAO PAULO|25|dezembro|2003||^")};
  EXPECT_EQ(Sent("FormataTX"), bema);
}

TEST_F(Vouchers, DrawerLineFeedAndText) {
  Start("SWEDA", "SERSWEDA");
  ecfsim::test::ClearJournal(printer_);
  abreGaveta();
  avancaLinha(3);
  imprimeTextoNaoFiscal("OLA}MUNDO");
  const std::vector<std::string> want = {Esc("^.42}"), Esc("^.21}"), Esc("^.0893}"),
                                         Esc("^.080OLA MUNDO" + std::string(31, ' ') + "}")};
  EXPECT_EQ(Sent("EnviaComando"), want);
  EXPECT_TRUE(ecfsim::test::ReadState(printer_).drawer_open);
}

// Schalter's voucher is a non-fiscal coupon of one line: header, opening, the register's line,
// payment, end. A step the printer refuses stops the rest, and its error is the answer: a payment
// and an end sent after a refused line would close the voucher and report success for an amount
// never registered (or, with a fiscal coupon open, pay and close that coupon).
TEST_F(Vouchers, SchalterVoucherStopsAtTheStepThePrinterRefuses) {
  struct Caso {
    const char* nome;
    bool cupomAberto;  // a fiscal coupon with an item is open
    const char* registro;
    uint8_t tipo;  // payment method
    double valor;
    std::vector<std::string> chamadas;
    int codigo;  // the printer's code for the refused step
  };
  const std::vector<std::string> abertura = {"ecfImpCab", "ecfInicCupomNFiscal", "ecfVendaItem"};
  std::vector<std::string> paga = abertura, inteiro = abertura;
  paga.push_back("ecfPagamento");
  inteiro.insert(inteiro.end(), {"ecfPagamento", "ecfFimTrans"});
  const Caso casos[] = {
      {"taken", false, "1", 1, 12.50, inteiro, 0},
      {"register the printer lacks", false, "11", 1, 12.50, abertura, 70},
      {"zero amount", false, "1", 1, 0, abertura, 152},
      {"payment method the printer lacks", false, "1", 16, 12.50, paga, 70},
      {"coupon open", true, "1", 1, 12.50, {"ecfImpCab"}, 65},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Start("SCHALTER_3.0", "DLL32PHI");
    if (c.cupomAberto) {
      ecfsim::test::PreloadRates(printer_, {{'T', 1700}});
      avaliarTributos();
      abreCupomFiscal();
      insereItemVenda("1", "ARROZ", "T1700", "UN", 1, 1, 2.50, 0);
      ASSERT_EQ(codigoUltimoErro(), 0) << ErrorText();
    }
    ecfsim::test::ClearJournal(printer_);
    emiteCNF(c.registro, c.tipo, c.valor);
    EXPECT_EQ(codigoUltimoErro(), c.codigo) << ErrorText();
    std::vector<std::string> chamadas;
    for (const auto& e : ecfsim::test::ReadJournal(printer_)) chamadas.push_back(e.function);
    EXPECT_EQ(chamadas, c.chamadas);
    const auto s = ecfsim::test::ReadState(printer_);
    int64_t registrado = 0;
    for (const auto& [nome, centavos] : s.today.non_fiscal) registrado += centavos;
    EXPECT_EQ(registrado, c.codigo == 0 ? 1250 : 0);
    if (c.codigo == 0) {
      EXPECT_EQ(s.doc, ecfsim::Doc::None);
    }
    if (!c.cupomAberto) continue;
    // The customer's coupon is neither paid nor closed by the voucher.
    EXPECT_EQ(s.doc, ecfsim::Doc::Coupon);
    EXPECT_EQ(s.coupon.items.size(), 1u);
    EXPECT_EQ(s.phase, ecfsim::Phase::Selling);
  }
}

}  // namespace
