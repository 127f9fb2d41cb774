// Non-fiscal and linked vouchers, free text, the drawer and cheques, frame by
// frame on the simulated printers.
#include "prymex/tests/sim_fixture.h"

using namespace prymextest;

namespace {

class Vouchers : public SimFixture {
 protected:
  // A fiscal coupon open with one item of 2.50.
  void AbreCupomComItem() {
    ecfsim::test::PreloadRates(printer_, {{'T', 1700}});
    avaliarTributos();
    abreCupomFiscal();
    insereItemVenda("1", "ARROZ", "T1700", "UN", 1, 1, 2.50, 0);
    ASSERT_EQ(codigoUltimoErro(), 0) << ErrorText();
  }

  // After a voucher of 12.50: registered and closed when taken (code 0), nothing registered
  // otherwise; a coupon that was open is neither paid nor closed by it.
  void ConfereVoucher(int codigo, bool cupomAberto) {
    const auto s = ecfsim::test::ReadState(printer_);
    int64_t registrado = 0;
    for (const auto& [nome, centavos] : s.today.non_fiscal) registrado += centavos;
    EXPECT_EQ(registrado, codigo == 0 ? 1250 : 0);
    if (codigo == 0) {
      EXPECT_EQ(s.doc, ecfsim::Doc::None);
    }
    if (!cupomAberto) return;
    EXPECT_EQ(s.doc, ecfsim::Doc::Coupon);
    EXPECT_EQ(s.coupon.items.size(), 1u);
    EXPECT_TRUE(s.coupon.payments.empty());
    EXPECT_EQ(s.phase, ecfsim::Phase::Selling);
  }
};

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
  // Lines are used once: the next voucher is back to the default line. Each voucher follows a
  // coupon of its own, the one the printer links it to.
  SellOne(12.5);
  addLinhaCNFVinculado("CARTAO 1234");
  addLinhaCNFVinculado("APROVADO");
  emiteCNFVinculado(1);
  EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
  const std::vector<std::string> linhas = {"04X0", "08CARTAO 1234", "08APROVADO", "08DINHEIRO", "190"};
  EXPECT_EQ(Sent("_IF_SendCmd@12"), linhas);
  SellOne(12.5);
  emiteCNFVinculado(1);
  EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
  EXPECT_EQ(Sent("_IF_SendCmd@12"), want);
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
      ASSERT_NO_FATAL_FAILURE(AbreCupomComItem());
    }
    ecfsim::test::ClearJournal(printer_);
    emiteCNF(c.registro, c.tipo, c.valor);
    EXPECT_EQ(codigoUltimoErro(), c.codigo) << ErrorText();
    std::vector<std::string> chamadas;
    for (const auto& e : ecfsim::test::ReadJournal(printer_)) chamadas.push_back(e.function);
    EXPECT_EQ(chamadas, c.chamadas);
    ConfereVoucher(c.codigo, c.cupomAberto);
  }
}

// The command of each call in the journal: Sweda's frame code, NCR's command code, Zanthus's
// function number, Yanco's command code.
std::vector<std::string> Comandos(const std::string& printer) {
  std::vector<std::string> out;
  for (const auto& e : ecfsim::test::ReadJournal(printer)) {
    const std::string a = e.args.empty() ? std::string() : e.args[0];
    if (e.function == "EnviaComando")
      out.push_back(a.substr(2, 2));
    else if (e.function == "_IF_SendCmd@12")
      out.push_back(a.substr(0, 2));
    else if (e.function == "ZAPIF")
      out.push_back(a);
    else if (e.function == "Y8000WIN")
      out.push_back(e.args.size() > 1 ? e.args[1] : std::string());
    else
      out.push_back(e.function);
  }
  return out;
}

// Sweda's texts of the refusals the vouchers meet.
const char* const kSwedaAberto = "Função não permitida durante operação Fiscal ou Não Fiscal";
const char* const kSwedaPapel = "Erro na impressora. Verifique status";

// Sweda's, NCR's and Zanthus's non-fiscal voucher: opening, the register's amount, (Zanthus: the
// total,) payment, end. A step the printer refuses stops the rest, and its error is the answer:
// the steps after it would close the voucher reporting success for an amount never registered,
// or, with a fiscal coupon open, pay (and on NCR and Zanthus close) the customer's coupon.
TEST_F(Vouchers, VoucherStopsAtTheStepThePrinterRefuses) {
  enum Antes { Nada, CupomAberto, SemPapel };
  struct Caso {
    const char *modelo, *impressora, *nome;
    Antes antes;
    uint8_t tipo;  // payment method
    double valor;
    std::vector<std::string> comandos;
    int codigo;         // the printer's code for the refused step
    const char* texto;  // Sweda: the printer's text of that step
  };
  const char* const campo = "A função recebeu valores inválidos para os campos requeridos";
  const char* const semForma = "payment method the printer lacks";
  const Caso casos[] = {
      {"SWEDA", "SERSWEDA", "taken", Nada, 1, 12.50, {"19", "07", "10", "12"}, 0, "Sem erro"},
      {"SWEDA", "SERSWEDA", "zero amount", Nada, 1, 0, {"19", "07"}, 2, "Total da operação igual a zero"},
      {"SWEDA", "SERSWEDA", semForma, Nada, 16, 12.50, {"19", "07", "10"}, 2, campo},
      {"SWEDA", "SERSWEDA", "coupon open", CupomAberto, 1, 12.50, {"19"}, 2, kSwedaAberto},
      {"SWEDA", "SERSWEDA", "paper out", SemPapel, 1, 12.50, {"19"}, 1, kSwedaPapel},
      {"NCR_II", "ECFDLL32", "taken", Nada, 1, 12.50, {"04", "08", "25", "19"}, 0, nullptr},
      {"NCR_II", "ECFDLL32", "zero amount", Nada, 1, 0, {"04", "08"}, 72, nullptr},
      {"NCR_II", "ECFDLL32", semForma, Nada, 16, 12.50, {"04", "08", "25"}, 36, nullptr},
      {"NCR_II", "ECFDLL32", "coupon open", CupomAberto, 1, 12.50, {"04"}, 89, nullptr},
      {"NCR_II", "ECFDLL32", "paper out", SemPapel, 1, 12.50, {"04"}, 34, nullptr},
      {"ZANTHUS_IZ-10", "ZAPIF", "taken", Nada, 1, 12.50, {"4", "26", "17", "24", "21"}, 0, nullptr},
      {"ZANTHUS_IZ-10", "ZAPIF", "zero amount", Nada, 1, 0, {"4", "26"}, 2, nullptr},
      {"ZANTHUS_IZ-10", "ZAPIF", semForma, Nada, 16, 12.50, {"4", "26", "17", "24"}, 2, nullptr},
      {"ZANTHUS_IZ-10", "ZAPIF", "coupon open", CupomAberto, 1, 12.50, {"4"}, 1, nullptr},
      {"ZANTHUS_IZ-10", "ZAPIF", "paper out", SemPapel, 1, 12.50, {"4"}, 11, nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.modelo << " " << c.nome);
    Start(c.modelo, c.impressora);
    if (c.antes == CupomAberto) {
      ASSERT_NO_FATAL_FAILURE(AbreCupomComItem());
    }
    ecfsim::test::ClearJournal(printer_);
    if (c.antes == SemPapel) ecfsim::test::FailNext(printer_, 1, ecfsim::Err::NoPaper);
    emiteCNF("01", c.tipo, c.valor);
    EXPECT_EQ(codigoUltimoErro(), c.codigo) << ErrorText();
    if (c.texto) {
      EXPECT_EQ(ErrorText(), c.texto);
    }
    EXPECT_EQ(Comandos(printer_), c.comandos);
    ConfereVoucher(c.codigo, c.antes == CupomAberto);
  }
}

// The linked voucher: opening, its lines, end (NCR: the payment's name as a last line; Zanthus:
// after the width query, between line feeds). A refused opening stops the rest and its error is
// the answer: the lines would print loose or be refused, and the end would put its own answer in
// the opening's place; on NCR, Zanthus and Yanco it closed the customer's coupon, paid but still
// open, and answered "no error".
TEST_F(Vouchers, LinkedVoucherStopsAtARefusedOpening) {
  enum Antes { CupomFechado, Nada, CupomPago, SemPapel };
  struct Caso {
    const char *modelo, *impressora, *nome;
    Antes antes;
    std::vector<std::string> comandos;
    int codigo;         // the printer's code for the refused step
    const char* texto;  // Sweda: the printer's text of that step
  };
  const char* const swedaEstado = "Função não permitida no presente estado do Módulo Fiscal";
  const std::vector<std::string> zanthus = {"55", "4", "6", "8", "8", "8", "6", "21"};
  const Caso casos[] = {
      {"SWEDA", "SERSWEDA", "after a coupon", CupomFechado, {"19", "08", "08", "12"}, 0, "Sem erro"},
      {"SWEDA", "SERSWEDA", "no coupon before", Nada, {"19"}, 2, swedaEstado},
      {"SWEDA", "SERSWEDA", "coupon paid, not closed", CupomPago, {"19"}, 2, kSwedaAberto},
      {"SWEDA", "SERSWEDA", "paper out", SemPapel, {"19"}, 1, kSwedaPapel},
      {"NCR_II", "ECFDLL32", "after a coupon", CupomFechado, {"04", "08", "08", "08", "19"}, 0, nullptr},
      {"NCR_II", "ECFDLL32", "no coupon before", Nada, {"04"}, 89, nullptr},
      {"NCR_II", "ECFDLL32", "coupon paid, not closed", CupomPago, {"04"}, 89, nullptr},
      {"NCR_II", "ECFDLL32", "paper out", SemPapel, {"04"}, 34, nullptr},
      {"ZANTHUS_IZ-10", "ZAPIF", "after a coupon", CupomFechado, zanthus, 0, nullptr},
      {"ZANTHUS_IZ-10", "ZAPIF", "no coupon before", Nada, {"55", "4"}, 1, nullptr},
      {"ZANTHUS_IZ-10", "ZAPIF", "coupon paid, not closed", CupomPago, {"55", "4"}, 1, nullptr},
      {"ZANTHUS_IZ-10", "ZAPIF", "paper out", SemPapel, {"55", "4"}, 11, nullptr},
      {"YANCO", "Y8000", "after a coupon", CupomFechado, {"13", "2B", "16"}, 0, nullptr},
      {"YANCO", "Y8000", "no coupon before", Nada, {"13"}, 54, nullptr},  // its 53, read as 54
      {"YANCO", "Y8000", "coupon paid, not closed", CupomPago, {"13"}, 43, nullptr},
      {"YANCO", "Y8000", "paper out", SemPapel, {"13"}, 10, nullptr},
  };
  // Two lines of Sweda's 40 columns; Yanco sends only the lines after the first.
  const std::string cartao = "CARTAO 1234" + std::string(29, '.'), linha = "APROVADO" + std::string(32, '.');
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.modelo << " " << c.nome);
    Start(c.modelo, c.impressora);
    if (c.antes == CupomFechado || c.antes == SemPapel) {
      ASSERT_NO_FATAL_FAILURE(SellOne(2.50));
    }
    if (c.antes == CupomPago) {
      ASSERT_NO_FATAL_FAILURE(AbreCupomComItem());
      totalizaCupomFiscal(2.50);
      defineCondicaoPagamento(1, 2.50);
      ASSERT_EQ(codigoUltimoErro(), 0) << ErrorText();
    }
    if (c.antes == SemPapel) ecfsim::test::SetPaper(printer_, ecfsim::Paper::Out);
    ecfsim::test::ClearJournal(printer_);
    const std::string antes = ecfsim::test::ReadRoll(printer_);
    addLinhaCNFVinculado(cartao.c_str());
    addLinhaCNFVinculado(linha.c_str());
    emiteCNFVinculado(1);
    EXPECT_EQ(codigoUltimoErro(), c.codigo) << ErrorText();
    if (c.texto) {
      EXPECT_EQ(ErrorText(), c.texto);
    }
    EXPECT_EQ(Comandos(printer_), c.comandos);
    // The line is printed only inside the voucher.
    const std::string impresso = ecfsim::test::ReadRoll(printer_).substr(antes.size());
    EXPECT_EQ(impresso.find(linha) != std::string::npos, c.codigo == 0) << impresso;
    const auto s = ecfsim::test::ReadState(printer_);
    if (c.antes != CupomPago) {
      EXPECT_EQ(s.doc, ecfsim::Doc::None);
      continue;
    }
    // The customer's coupon stays open, as the sale left it.
    EXPECT_EQ(s.doc, ecfsim::Doc::Coupon);
    EXPECT_EQ(s.coupon.items.size(), 1u);
    EXPECT_EQ(s.coupon.payments.size(), 1u);
  }
}

}  // namespace
