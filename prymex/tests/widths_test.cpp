// Fixed-width fields of the makers' commands: a longer text is cut to the
// field (a text padded behind keeps its first characters, a code zero-filled
// in front its last ones) and the printer takes the command; a longer number
// is refused, never cut.
#include <functional>

#include "prymex/families/schalter/schalter.h"
#include "prymex/families/sweda/sweda.h"
#include "prymex/tests/sim_fixture.h"

using namespace prymextest;

namespace {

class Larguras : public SimFixture {
 public:
  // Every argument the printer received since the journal was cleared.
  std::string Recebido() {
    std::string r;
    for (const auto& e : ecfsim::test::ReadJournal(printer_))
      for (const auto& a : e.args) r += a + "\n";
    return r;
  }
  // A coupon open with items 1 and 2 taken; the journal cleared after them.
  void DoisItens(const char* modelo, const char* impressora) {
    Start(modelo, impressora);
    ecfsim::test::PreloadRates(printer_, {{'T', 1700}});
    avaliarTributos();
    abreCupomFiscal();
    insereItemVenda("1", "ARROZ", "T1700", "UN", 1, 1, 2.50, 0);
    insereItemVenda("2", "FEIJAO", "T1700", "UN", 1, 1, 4.00, 0);
    ASSERT_EQ(codigoUltimoErro(), 0) << ErrorText();
    ecfsim::test::ClearJournal(printer_);
  }
  // The library's invalid-value refusal, with nothing sent to the printer.
  void RecusadoSemEnvio() {
    EXPECT_EQ(codigoUltimoErro(), prymex::kInvalidArgument) << ErrorText();
    EXPECT_EQ(ErrorText(), "Valor informado inválido");
    EXPECT_TRUE(Calls().empty()) << testing::PrintToString(Calls());
  }
  void Coupon(const char* codigo, const char* nome) {
    abreCupomFiscal();
    insereItemVenda(codigo, nome, "T1700", "UN", 1, 1, 2.50, 0);
  }
};

const std::string kNome45 = "ARROZ BRANCO TIPO 1 LONGO FINO PACOTE DE CINC";  // 45 characters
const std::string kLinha57 = "OBRIGADO PELA PREFERENCIA VOLTE SEMPRE AO NOSSO MERCADO A";
const std::string kNome20 = "RECEBIMENTO DE CONTA";

TEST_F(Larguras, LongerTextsAreCutToTheirFieldsAndAccepted) {
  struct Caso {
    const char *modelo, *impressora, *campo;
    std::function<void(Larguras&)> envia;
    std::string enviado, inteiro;  // what the field holds, and what it must not
  };
  const Caso casos[] = {
      {"YANCO", "Y8000", "14 description", [](Larguras& t) { t.Coupon("123", kNome45.c_str()); }, kNome45.substr(0, 30),
       kNome45.substr(0, 31)},
      {"YANCO", "Y8000", "35 description",
       [](Larguras& t) {
         t.Coupon("123", "ARROZ");
         cancelaDeterminadoItem("1", "123", kNome45.c_str(), "T1700", 1, 2.50);
       },
       kNome45.substr(0, 22), kNome45.substr(0, 23)},
      {"ZANTHUS_IZ-10", "ZAPIF", "12 code", [](Larguras& t) { t.Coupon("001.000100001", "ARROZ"); }, "1.000100001",
       "001.000100001"},
      {"ZANTHUS_IZ-10", "ZAPIF", "19 code",
       [](Larguras& t) {
         t.Coupon("001.000100001", "ARROZ");
         cancelaDeterminadoItem("1", "001.000100001", "ARROZ", "T1700", 1, 2.50);
       },
       "1.000100001", "001.000100001"},
      {"BEMATECH_II", "MP20FI32", "34 promotional line",
       [](Larguras& t) {
         informePublicitario("Volte sempre");
         t.Coupon("123", "ARROZ");
         totalizaCupomFiscal(2.50);
         defineCondicaoPagamento(1, 2.50);
         fechaCupomFiscal();
       },
       "Volte se", "Volte sem"},
      {"SWEDA", "SERSWEDA", "12 promotional segment",
       [](Larguras& t) {
         informePublicitario(kLinha57.c_str());
         t.Coupon("123", "ARROZ");
         totalizaCupomFiscal(2.50);
         defineCondicaoPagamento(1, 2.50);
         fechaCupomFiscal();
       },
       kLinha57.substr(0, 40), kLinha57.substr(0, 41)},
      {"SWEDA", "SERSWEDA", "38 names",
       [](Larguras&) {
         configuraTipoCNF(1, kNome20.c_str());
         atualizaTipoCNF();
       },
       kNome20.substr(0, 15), kNome20.substr(0, 16)},
      {"YANCO", "Y8000", "10 names",
       [](Larguras&) {
         configuraTipoCNF(1, kNome20.c_str());
         atualizaTipoCNF();
       },
       kNome20.substr(0, 15), kNome20.substr(0, 16)},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.modelo) + " " + c.campo);
    Start(c.modelo, c.impressora);
    ecfsim::test::PreloadRates(printer_, {{'T', 1700}});
    avaliarTributos();
    ecfsim::test::ClearJournal(printer_);
    c.envia(*this);
    // The cut command reached the printer and was taken.
    const std::string recebido = Recebido();
    EXPECT_NE(recebido.find(c.enviado), std::string::npos) << recebido;
    EXPECT_EQ(recebido.find(c.inteiro), std::string::npos) << recebido;
    EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    boxes_.clear();
  }
}

}  // namespace

namespace {

// A number wider than its zero-filled field would shift the fields after it (or be read as
// another value): the item, discount or payment is refused before anything is sent.
TEST_F(Larguras, NumbersWiderThanTheirFieldAreRefusedUnsent) {
  enum Op { Item, Discount, Surcharge, Payment };
  struct Caso {
    const char *modelo, *impressora;
    Op op;
    double q, v, d;  // the item; v alone for the others
    bool cabe;
  };
  const Caso casos[] = {
      // Quantity in thousandths in 7, price in thousandths in 9, discount in cents in 12.
      {"SWEDA", "SERSWEDA", Item, 10000, 1.00, 0, false},
      {"SWEDA", "SERSWEDA", Item, 1, 1000000.00, 0, false},
      {"SWEDA", "SERSWEDA", Item, 1, 1.00, 1e10, false},
      {"SWEDA", "SERSWEDA", Item, 9999.999, 1.00, 0, true},
      {"SWEDA", "SERSWEDA", Discount, 0, 1e10, 0, false},
      {"SWEDA", "SERSWEDA", Surcharge, 0, 1e10, 0, false},
      {"SWEDA", "SERSWEDA", Payment, 0, 1e10, 0, false},
      // Price and quantity in thousandths in 9 and 7, discount in thousandths in 12, values in 13.
      {"YANCO", "Y8000", Item, 10000, 1.00, 0, false},
      {"YANCO", "Y8000", Item, 1, 1000000.00, 0, false},
      {"YANCO", "Y8000", Item, 1, 1.00, 1e9, false},
      {"YANCO", "Y8000", Item, 9999.999, 1.00, 0, true},
      {"YANCO", "Y8000", Discount, 0, 1e10, 0, false},
      {"YANCO", "Y8000", Payment, 0, 1e10, 0, false},
      // Whole units in 3.
      {"SCHALTER_3.0", "DLL32PHI", Item, 1000, 1.00, 0, false},
      {"SCHALTER_3.0", "DLL32PHI", Item, 999.5, 1.00, 0, true},
      {"SCHALTER_3.0", "DLL32PHI", Discount, 0, 1e8, 0, false},
      {"SCHALTER_3.0", "DLL32PHI", Payment, 0, 1e8, 0, false},
      // Quantity in thousandths in 6, price in cents in 11.
      {"ELGIN", "ECF32M", Item, 1000, 1.00, 0, false},
      {"ELGIN", "ECF32M", Item, 1, 1e9, 0, false},
      {"ELGIN", "ECF32M", Item, 999.999, 1.00, 0, true},
      {"ELGIN", "ECF32M", Payment, 0, 1e13, 0, false},
      // Whole units in 4, thousandths in 7 (seven whole digits would read as thousandths), price in 8.
      {"BEMATECH_II", "MP20FI32", Item, 10000, 1.00, 0, false},
      {"BEMATECH_II", "MP20FI32", Item, 1234567, 1.00, 0, false},
      {"BEMATECH_II", "MP20FI32", Item, 1, 1000000.00, 0, false},
      {"BEMATECH_II", "MP20FI32", Item, 9999, 1.00, 0, true},
      {"BEMATECH_II", "MP20FI32", Payment, 0, 1e12, 0, false},
      // Quantity "000,000" in 7 characters, or whole units in 7.
      {"URANO", "DLLLOG32", Item, 1000.5, 1.00, 0, false},
      {"URANO", "DLLLOG32", Item, 10000000, 1.00, 0, false},
      {"URANO", "DLLLOG32", Item, 999.999, 1.00, 0, true},
      {"URANO", "DLLLOG32", Item, 1000, 1.00, 0, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.modelo << " op " << c.op << " " << c.q << " " << c.v << " " << c.d);
    Start(c.modelo, c.impressora);
    ecfsim::test::PreloadRates(printer_, {{'T', 1700}});
    avaliarTributos();
    abreCupomFiscal();
    ASSERT_EQ(codigoUltimoErro(), 0) << ErrorText();
    if (c.op != Item) insereItemVenda("1", "ARROZ", "T1700", "UN", 1, 1, 2.50, 0);
    const size_t antes = ecfsim::test::ReadState(printer_).coupon.items.size();
    ecfsim::test::ClearJournal(printer_);
    if (c.op == Item) insereItemVenda("1", "ARROZ", "T1700", "UN", 1, c.q, c.v, c.d);
    if (c.op == Discount) insereDesconto(c.v);
    if (c.op == Surcharge) insereAcrescimo(c.v);
    if (c.op == Payment) defineCondicaoPagamento(1, c.v);
    if (c.cabe) {
      EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
      EXPECT_EQ(ecfsim::test::ReadState(printer_).coupon.items.size(), antes + 1);
      continue;
    }
    RecusadoSemEnvio();
    EXPECT_EQ(ecfsim::test::ReadState(printer_).coupon.items.size(), antes);
  }
}

// An item number cut to the printer's digits (1234 to 234) would cancel another item: a number
// the family's field cannot hold is refused unsent; leading zeros beyond it are only dropped.
TEST_F(Larguras, CancelledItemNumberIsNeverCut) {
  struct Caso {
    const char *modelo, *impressora, *numero;
    bool cabe;
  };
  const Caso casos[] = {
      {"SWEDA", "SERSWEDA", "1234", false},
      {"SWEDA", "SERSWEDA", "0002", true},
      {"YANCO", "Y8000", "1002", false},
      {"YANCO", "Y8000", "0002", true},
      {"ELGIN", "ECF32M", "1002", false},
      {"URANO", "DLLLOG32", "1002", false},
      {"ZANTHUS_IZ-10", "ZAPIF", "1002", false},
      {"BEMATECH_II", "MP20FI32", "10002", false},
      {"SCHALTER_3.0", "DLL32PHI", "10002", false},
      {"BEMATECH_II", "MP20FI32", "00002", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.modelo) + " " + c.numero);
    ASSERT_NO_FATAL_FAILURE(DoisItens(c.modelo, c.impressora));
    cancelaDeterminadoItem(c.numero, "2", "FEIJAO", "T1700", 1, 4.00);
    const auto itens = ecfsim::test::ReadState(printer_).coupon.items;
    ASSERT_EQ(itens.size(), 2u);
    if (c.cabe) {
      EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
      EXPECT_FALSE(itens[0].cancelled);
      EXPECT_TRUE(itens[1].cancelled);
      continue;
    }
    EXPECT_EQ(codigoUltimoErro(), prymex::kInvalidArgument) << ErrorText();
    EXPECT_TRUE(Calls().empty()) << testing::PrintToString(Calls());
    EXPECT_FALSE(itens[0].cancelled);
    EXPECT_FALSE(itens[1].cancelled);
  }
}

}  // namespace

namespace {

// The amount of a cheque or a voucher, and the bank before a cheque's amount, in their zero-filled
// fields: a wider number is refused before any of the command's frames is sent.
TEST_F(Larguras, ChequeAndVoucherNumbersWiderThanTheirFieldAreRefusedUnsent) {
  struct Caso {
    const char *modelo, *impressora;
    bool cheque;  // otherwise a voucher
    uint16_t banco;
    double valor;
    bool cabe;
  };
  const Caso casos[] = {
      // Bank in 3, amount in cents in 12 (the voucher's too).
      {"SWEDA", "SERSWEDA", true, 1, 1e10, false},
      {"SWEDA", "SERSWEDA", true, 1000, 10.00, false},
      {"SWEDA", "SERSWEDA", true, 341, 9999999999.99, true},
      {"SWEDA", "SERSWEDA", false, 0, 1e10, false},
      {"SWEDA", "SERSWEDA", false, 0, 12.50, true},
      // Bank in 3, amount in cents in 11; the voucher's in thousandths in 13.
      {"YANCO", "Y8000", true, 1, 1e9, false},
      {"YANCO", "Y8000", true, 1000, 10.00, false},
      {"YANCO", "Y8000", true, 341, 12.50, true},
      {"YANCO", "Y8000", false, 0, 1e10, false},
      {"YANCO", "Y8000", false, 0, 12.50, true},
      // Bank in 3, amounts in cents in 14.
      {"BEMATECH_II", "MP20FI32", true, 1, 1e12, false},
      {"BEMATECH_II", "MP20FI32", true, 1000, 10.00, false},
      {"BEMATECH_II", "MP20FI32", true, 341, 12.50, true},
      {"BEMATECH_II", "MP20FI32", false, 0, 1e12, false},
      {"BEMATECH_II", "MP20FI32", false, 0, 12.50, true},
      // The voucher's payment in cents in 10.
      {"SCHALTER_3.0", "DLL32PHI", false, 0, 1e8, false},
      {"SCHALTER_3.0", "DLL32PHI", false, 0, 12.50, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.modelo << (c.cheque ? " cheque " : " voucher ") << c.banco << " " << c.valor);
    Start(c.modelo, c.impressora);
    ecfsim::test::ClearJournal(printer_);
    if (c.cheque)
      imprimeCheque(c.banco, c.valor, "FULANO", "CIDADE", "25122003");
    else
      emiteCNF("01", 1, c.valor);
    if (c.cabe) {
      EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
      EXPECT_FALSE(Calls().empty());
      continue;
    }
    RecusadoSemEnvio();
  }
}

// The voucher's register and payment method in their two digits (Schalter: the register as the
// maker's int): "123" cut to "23" would open another register, so a register or method the field
// cannot hold is refused before the voucher opens; leading zeros beyond it are only dropped.
TEST_F(Larguras, VoucherRegisterWiderThanItsFieldIsRefusedUnsent) {
  struct Caso {
    const char *modelo, *impressora, *registro;
    uint8_t tipo;
    const char* enviado;  // the argument that names the register, when it fits
  };
  const Caso casos[] = {
      {"SWEDA", "SERSWEDA", "123", 1, nullptr},
      {"SWEDA", "SERSWEDA", "0123", 1, nullptr},
      {"SWEDA", "SERSWEDA", "01", 100, nullptr},
      {"SWEDA", "SERSWEDA", "007", 1, "\x1B.1907}"},
      {"YANCO", "Y8000", "123", 1, nullptr},
      {"YANCO", "Y8000", "01", 100, nullptr},
      {"YANCO", "Y8000", "007", 1, "07010000000012500"},
      {"SCHALTER_3.0", "DLL32PHI", "4294967297", 1, nullptr},
      {"SCHALTER_3.0", "DLL32PHI", "7", 1, "7"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.modelo << " " << c.registro << " " << int{c.tipo});
    Start(c.modelo, c.impressora);
    ecfsim::test::ClearJournal(printer_);
    emiteCNF(c.registro, c.tipo, 12.50);
    if (c.enviado) {
      EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
      const std::string recebido = "\n" + Recebido();
      EXPECT_NE(recebido.find("\n" + std::string(c.enviado) + "\n"), std::string::npos) << recebido;
      continue;
    }
    RecusadoSemEnvio();
  }
}

}  // namespace

namespace {

// SCHALTER_3.0 names the last item by the count of items it sold: a count of 10002 cut to its
// four digits would cancel item 2. Such a count is refused unsent; one that fits names the item.
TEST_F(Larguras, LastItemCountIsNeverCut) {
  struct Caso {
    int32_t contados;
    bool cabe;
  };
  for (const Caso c : {Caso{10002, false}, Caso{2, true}}) {
    SCOPED_TRACE(c.contados);
    ASSERT_NO_FATAL_FAILURE(DoisItens("SCHALTER_3.0", "DLL32PHI"));
    prymex::schalter::Est().itens = c.contados;  // as many items as the coupon would have sold
    cancelaItemVenda(4.00);
    const auto itens = ecfsim::test::ReadState(printer_).coupon.items;
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_FALSE(itens[0].cancelled);
    if (c.cabe) {
      EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
      EXPECT_TRUE(itens[1].cancelled);
      continue;
    }
    EXPECT_EQ(codigoUltimoErro(), prymex::kInvalidArgument) << ErrorText();
    EXPECT_TRUE(Calls().empty()) << testing::PrintToString(Calls());
    EXPECT_FALSE(itens[1].cancelled);
  }
}

}  // namespace

namespace {

// Sweda's linked voucher names its payment condition in two digits after the coupon: a condition
// of 100 or more would widen the frame (and on SWEDA_IE shift the field after it), so it is refused
// before the voucher opens.
TEST_F(Larguras, LinkedVoucherConditionWiderThanItsFieldIsRefusedUnsent) {
  struct Caso {
    const char* modelo;
    uint8_t condicao;
    const char* depois;  // what follows the coupon number in the opening frame, when it fits
  };
  const Caso casos[] = {
      {"SWEDA", 100, nullptr}, {"SWEDA", 255, nullptr}, {"SWEDA_IE", 100, nullptr},
      {"SWEDA", 1, "01}"},     {"SWEDA", 15, "15}"},    {"SWEDA_IE", 1, "0100}"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.modelo << " " << int{c.condicao});
    Start(c.modelo, "SERSWEDA");
    SellOne(2.50);
    addLinhaCNFVinculado("CARTAO 1234");
    emiteCNFVinculado(c.condicao);
    if (c.depois) {
      EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
      const auto enviado = Sent("EnviaComando");
      ASSERT_FALSE(enviado.empty());
      EXPECT_EQ(enviado.front(), Esc("^.1900" + prymex::sweda::Est().cupom + c.depois));
      continue;
    }
    RecusadoSemEnvio();
  }
}

// SCHALTER_3.0 takes the reduction range as the maker's ints: 4294967297 cast to int is 1 and would
// read another range than asked. A number beyond int is refused before the reading is asked for.
TEST_F(Larguras, ReductionRangeBeyondTheMakersIntIsRefusedUnsent) {
  struct Caso {
    bool impressa;  // leituraImpressaMemoriaFiscal, otherwise leituraMemoriaFiscal
    const char *inicio, *fim;
    bool cabe;
  };
  const Caso casos[] = {
      {false, "4294967297", "4294967297", false}, {true, "1", "4294967297", false}, {true, "-4294967295", "1", false},
      {false, "1", "2147483648", false},          {false, "1", "1", true},          {true, "1", "1", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << (c.impressa ? "impressa " : "memoria ") << c.inicio << " " << c.fim);
    Start("SCHALTER_3.0", "DLL32PHI");
    SellOne(2.50);
    reducaoZ();
    ASSERT_EQ(codigoUltimoErro(), 0) << ErrorText();
    ecfsim::test::ClearJournal(printer_);
    if (c.impressa)
      leituraImpressaMemoriaFiscal(c.inicio, c.fim);
    else
      leituraMemoriaFiscal(c.inicio, c.fim);
    if (c.cabe) {
      EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
      const auto chamadas = Calls();
      ASSERT_EQ(chamadas.size(), 1u);
      EXPECT_EQ(chamadas[0], std::string("ecfLeitMemFisc(") + (c.impressa ? "2" : "4") + "|||1|1|memory.fis)");
      continue;
    }
    RecusadoSemEnvio();
  }
}

// Yanco's cheque lays bank, date and amount out by position in one frame: a date that does not
// give its six digits "ddmmyy" would move the amount, so it is refused before anything is sent.
TEST_F(Larguras, YancoChequeDateOutOfShapeIsRefusedUnsent) {
  struct Caso {
    const char* data;
    bool cabe;
  };
  const Caso casos[] = {
      {"25122003", true},    {"2512", false}, {"2512200", false},  {"251203", false},
      {"25/12/2003", false}, {"", false},     {"2512x003", false}, {"251220031", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.data);
    Start("YANCO", "Y8000");
    ecfsim::test::ClearJournal(printer_);
    imprimeCheque(341, 12.50, "FULANO", "CIDADE", c.data);
    if (c.cabe) {
      EXPECT_EQ(codigoUltimoErro(), 0) << ErrorText();
      // Bank 341, date 251203, amount 12,50 in cents in 11.
      EXPECT_NE(Recebido().find("\n33\n34125120300000001250\n"), std::string::npos) << Recebido();
      continue;
    }
    RecusadoSemEnvio();
  }
}

// Sweda and Yanco lay the printed reading's reduction range out by position, four digits each: a
// wider number moved the end (and Yanco's flag after it), so another range was read. Leading
// zeros beyond the field only drop.
TEST_F(Larguras, PrintedReadingRangeWiderThanItsFieldIsRefusedUnsent) {
  struct Caso {
    const char *modelo, *dll, *inicio, *fim;
    const char* quadro;  // what the range goes out as, when it fits
  };
  const Caso casos[] = {
      {"SWEDA", "SERSWEDA", "12345", "12346", nullptr}, {"SWEDA", "SERSWEDA", "1", "10000", nullptr},
      {"YANCO", "Y8000", "10000", "10001", nullptr},    {"YANCO", "Y8000", "2", "99999", nullptr},
      {"SWEDA", "SERSWEDA", "1", "00002", "00010002"},  {"YANCO", "Y8000", "0001", "9999", "00019999"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.modelo << " " << c.inicio << " " << c.fim);
    Start(c.modelo, c.dll);
    ecfsim::test::ClearJournal(printer_);
    leituraImpressaMemoriaFiscal(c.inicio, c.fim);
    if (!c.quadro) {
      RecusadoSemEnvio();
      continue;
    }
    if (std::string(c.modelo) == "SWEDA") {
      const auto enviado = Sent("EnviaComando");
      ASSERT_EQ(enviado.size(), 1u);
      EXPECT_EQ(enviado.front(), Esc(std::string("^.15") + c.quadro + "}"));
    } else {
      EXPECT_NE(Recebido().find(std::string("\n28\n000000000000") + c.quadro + "1\n"), std::string::npos) << Recebido();
    }
  }
}

}  // namespace
