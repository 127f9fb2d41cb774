// Printer refusals as the caller sees them: the code and the text of the last
// error per family, the library's own refusals, and the model checks.
#include <climits>

#include "prymex/core.h"
#include "prymex/families/bematech/bematech.h"
#include "prymex/tests/sim_fixture.h"

using namespace prymextest;
using ecfsim::Err;

namespace {

// CodeAndText compares c.code with INT_MIN and, on a match, requires only a nonzero last error
// code instead of an exact value.
constexpr int kAnyCode = INT_MIN;  // the family has no fixed code for it
// A code the family's documents leave out: the common text, the code beside it for the caller.
constexpr const char* kNaoDocumentado = "Erro não documentado";
// The text UnknownRate expects from ErrorText() after an item names a rate code missing from the
// loaded table, for every model in kRates.
const char kRate[] = "Caracter inválido ou não encontrado na tabela de Tributações Reservada";

// How CodeAndText provokes the failure: Refuse injects one refusal of the row's Err kind, PaperOut
// sets the simulated paper to out, and NoAnswer makes the simulated printer silent for one
// exchange.
enum class Fault { Refuse, PaperOut, NoAnswer };

// One row per model and fault: the model name given to Start, the simulated printer behind it, the
// fault, the refusal kind (used only by Fault::Refuse, Err::None otherwise), and the expected last
// error code and text.
struct ErrorCase {
  const char* model;
  const char* printer;
  Fault fault;
  Err kind;
  int code;
  const char* text;
};

// Rows for a family with no code of its own for a fault pair kAnyCode with kNaoDocumentado. The
// SWEDA NoAnswer row expects 2 and an empty text, as the empty reply does in the SWEDA exchange
// test.
const ErrorCase kErrors[] = {
    {"NCR_II", "ECFDLL32", Fault::Refuse, Err::ZPending, 92, "Necessita Redução Z"},
    {"NCR_II", "ECFDLL32", Fault::Refuse, Err::ZAlreadyDone, 57, "Não é permitido o Reinicio do Dia após Redução Z"},
    {"NCR_II", "ECFDLL32", Fault::Refuse, Err::DocumentOpen, 89,
     "Função não permitida durante operação Fiscal ou Não Fiscal"},
    {"NCR_II", "ECFDLL32", Fault::PaperOut, Err::None, 34, "Fim do Papel"},
    {"NCR_II", "ECFDLL32", Fault::NoAnswer, Err::None, -1, "Impressora não responde"},
    {"BEMATECH_II", "MP20FI32", Fault::Refuse, Err::ZPending, kAnyCode, kNaoDocumentado},
    {"BEMATECH_II", "MP20FI32", Fault::PaperOut, Err::None, kAnyCode, kNaoDocumentado},
    {"BEMATECH_II", "MP20FI32", Fault::NoAnswer, Err::None, kAnyCode, kNaoDocumentado},
    {"SWEDA", "SERSWEDA", Fault::Refuse, Err::ZPending, 2, "Necessita Redução Z"},
    {"SWEDA", "SERSWEDA", Fault::PaperOut, Err::None, 1, "Erro na impressora. Verifique status"},
    {"SWEDA", "SERSWEDA", Fault::NoAnswer, Err::None, 2, ""},
    {"SCHALTER_3.0", "DLL32PHI", Fault::Refuse, Err::ZPending, 113, "Necessita Redução Z"},
    {"SCHALTER_3.0", "DLL32PHI", Fault::PaperOut, Err::None, 81, "Fim do Papel"},
    {"SCHALTER_3.0", "DLL32PHI", Fault::NoAnswer, Err::None, 4, "Impressora não responde"},
    {"ELGIN", "ECF32M", Fault::Refuse, Err::ZPending, kAnyCode, kNaoDocumentado},
    {"ELGIN", "ECF32M", Fault::NoAnswer, Err::None, kAnyCode, kNaoDocumentado},
    {"ZANTHUS_IZ-10", "ZAPIF", Fault::Refuse, Err::ZPending, 16, "Necessita Redução Z"},
    {"ZANTHUS_IZ-10", "ZAPIF", Fault::PaperOut, Err::None, 11, "Fim do Papel"},
    {"ZANTHUS_IZ-10", "ZAPIF", Fault::NoAnswer, Err::None, 12, "Impressora não responde"},
    {"URANO", "DLLLOG32", Fault::Refuse, Err::ZAlreadyDone, 205, "Dia fechado"},
    {"URANO", "DLLLOG32", Fault::PaperOut, Err::None, 111, "Sem papel"},
    {"URANO", "DLLLOG32", Fault::NoAnswer, Err::None, 8, "Impressora fora de linha, desligada ou desconectada."},
    {"CORISCO", "ECFCOM32", Fault::Refuse, Err::ZPending, kAnyCode, kNaoDocumentado},
    {"ITAUTEC", "ECF4000", Fault::Refuse, Err::ZPending, kAnyCode, kNaoDocumentado},
};

// gtest finds this overload by argument-dependent lookup and uses it to name a failing row by its
// model and the Err name of its kind.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.model << " " << ecfsim::ErrName(c.kind); }

// Joins SimFixture's simulated printer and exports with one ErrorCase parameter per test instance.
class Errors : public SimFixture, public ::testing::WithParamInterface<ErrorCase> {};

// The fault is armed for the next exchange only, then opening a coupon must fail with the row's
// code and text.
TEST_P(Errors, CodeAndText) {
  const ErrorCase& c = GetParam();
  Start(c.model, c.printer);
  switch (c.fault) {
    case Fault::Refuse:
      // A count of 1 means only the coupon opening below meets the refusal.
      ecfsim::test::FailNext(c.printer, 1, c.kind);
      break;
    case Fault::PaperOut:
      ecfsim::test::SetPaper(c.printer, ecfsim::Paper::Out);
      break;
    case Fault::NoAnswer:
      ecfsim::test::NoAnswer(c.printer, 1);
      break;
  }
  // Opening a coupon is the one operation driven for every family; its failure sets the code and
  // text checked below.
  abreCupomFiscal();
  if (c.code == kAnyCode)
    EXPECT_NE(codigoUltimoErro(), 0);
  else
    EXPECT_EQ(codigoUltimoErro(), c.code);
  EXPECT_EQ(ErrorText(), c.text);
  // Whatever the fault, the failed opening must leave the simulated printer with no document open.
  EXPECT_EQ(ecfsim::test::ReadState(c.printer).doc, ecfsim::Doc::None);
}

// Instantiates one test per kErrors row under the Families prefix.
INSTANTIATE_TEST_SUITE_P(Families, Errors, ::testing::ValuesIn(kErrors));

// The printer's own states, not injected refusals: each family answers the code its documents
// give for the state, so the caller reads the documented text.
TEST_F(SimFixture, StatesAnswerTheFamilysDocumentedCodes) {
  // Each state is reached by ordinary calls, with nothing injected: opening a coupon twice,
  // closing a coupon that was never totalled, cancelling with no sale, or opening after a Z
  // reduction.
  enum class State { CouponOpen, NotTotalled, CancelNotAllowed, AfterZ };
  // A family with no row for a state is not checked in it, for example ZANTHUS_IZ-10 for
  // NotTotalled. Every row gives an exact code.
  struct Case {
    const char* model;
    const char* printer;
    State state;
    int code;
    const char* text;
  } cases[] = {
      {"NCR_II", "ECFDLL32", State::CouponOpen, 89, "Função não permitida durante operação Fiscal ou Não Fiscal"},
      {"NCR_II", "ECFDLL32", State::NotTotalled, 79, "Função não permitida sem totalização"},
      {"NCR_II", "ECFDLL32", State::CancelNotAllowed, 68, "Cancelamento sem venda ou não permitido nesta condição"},
      {"NCR_II", "ECFDLL32", State::AfterZ, 57, "Não é permitido o Reinicio do Dia após Redução Z"},
      {"SCHALTER_3.0", "DLL32PHI", State::CouponOpen, 65, "Função não permitida durante operação Fiscal ou Não Fiscal"},
      {"SCHALTER_3.0", "DLL32PHI", State::NotTotalled, 104, "Função não permitida sem totalização"},
      {"SCHALTER_3.0", "DLL32PHI", State::CancelNotAllowed, 91,
       "Cancelamento sem venda ou não permitido nesta condição"},
      {"ZANTHUS_IZ-10", "ZAPIF", State::CouponOpen, 1, "Função não permitida no presente estado do Módulo Fiscal"},
      {"ZANTHUS_IZ-10", "ZAPIF", State::CancelNotAllowed, 25, "Cancelamento sem venda ou não permitido nesta condição"},
      {"ZANTHUS_IZ-10", "ZAPIF", State::AfterZ, 1, "Função não permitida no presente estado do Módulo Fiscal"},
      {"URANO", "DLLLOG32", State::NotTotalled, 84, "Pagamento incompleto"},
      {"URANO", "DLLLOG32", State::CancelNotAllowed, 34, "Cancelamento invalido"},
      {"URANO", "DLLLOG32", State::AfterZ, 205, "Dia fechado"},
  };
  for (const Case& c : cases) {
    // All rows run in one test body, so the trace tags a failure with the model and the state's
    // enum index, for example "NCR_II 3" for AfterZ.
    SCOPED_TRACE(std::string(c.model) + " " + std::to_string(static_cast<int>(c.state)));
    Start(c.model, c.printer);
    // Rate 'T' at 1700 is preloaded and read back, so the item "T1700" in NotTotalled is accepted
    // and only the missing totalling can be refused.
    ecfsim::test::PreloadRates(c.printer, {{'T', 1700}});
    avaliarTributos();
    switch (c.state) {
      case State::CouponOpen:
        abreCupomFiscal();
        // The second opening meets the coupon the first one left open; its refusal is what the row
        // checks.
        abreCupomFiscal();
        break;
      case State::NotTotalled:
        abreCupomFiscal();
        insereItemVenda("1", "ARROZ", "T1700", "UN", 1, 1, 10.00, 0);
        // The coupon is closed without totalizaCupomFiscal, so closing is the refused step.
        fechaCupomFiscal();
        break;
      case State::CancelNotAllowed:
        // Cancels coupon 0 with no sale made.
        cancelaCupomFiscal(0);
        break;
      case State::AfterZ:
        reducaoZ();
        // ASSERT ends the test if the Z reduction itself fails, because the opening after it would
        // then be checked against the wrong state.
        ASSERT_EQ(codigoUltimoErro(), 0) << ErrorText();
        abreCupomFiscal();
        break;
    }
    EXPECT_EQ(codigoUltimoErro(), c.code) << ErrorText();
    EXPECT_EQ(ErrorText(), c.text);
  }
}

// function is the maker function an item would be sent through; code is the family's last error
// for the unknown rate.
struct RateCase {
  const char* model;
  const char* printer;
  const char* function;
  int code;
};
// The three families share the text kRate but differ in code; NCR_II's function is checked by its
// decorated name.
const RateCase kRates[] = {
    {"NCR_II", "ECFDLL32", "_IF_SendCmd@12", 48},
    {"BEMATECH_II", "MP20FI32", "FormataTX", 32766},
    {"SWEDA", "SERSWEDA", "EnviaComando", 32766},
};
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.model; }

class UnknownRate : public SimFixture, public ::testing::WithParamInterface<RateCase> {};

// An item whose rate the table lacks is refused before anything is sent.
TEST_P(UnknownRate, RefusedWithoutSending) {
  const RateCase& c = GetParam();
  Start(c.model, c.printer);
  // Only T1700 is registered and read; the item below asks for T1800, which the table lacks.
  cadastraTributo("T1700");
  avaliarTributos();
  abreCupomFiscal();
  // The coupon must open, so the code checked after the item comes from the item alone.
  ASSERT_EQ(codigoUltimoErro(), 0) << ErrorText();
  // Clearing the journal drops the opening's traffic, so Sent sees only what the item insertion
  // sent.
  ecfsim::test::ClearJournal(c.printer);
  insereItemVenda("1", "ITEM", "T1800", "UN", 1, 1, 1, 0);
  EXPECT_EQ(codigoUltimoErro(), c.code);
  EXPECT_EQ(ErrorText(), kRate);
  EXPECT_TRUE(Sent(c.function).empty());
}

INSTANTIATE_TEST_SUITE_P(Families, UnknownRate, ::testing::ValuesIn(kRates));

// Tests of refusals the library makes itself, not ones from the printer.
class Library : public SimFixture {};

TEST_F(Library, MissingMakerFunctionIsReportedNotCalled) {
  Start("BEMATECH_II", "MP20FI32");
  // A null FormataTX after Start stands for a maker library without that function; the call must
  // report kFunctionMissing and its text.
  prymex::bematech::Fn().FormataTX = nullptr;
  abreCupomFiscal();
  EXPECT_EQ(codigoUltimoErro(), prymex::kFunctionMissing);
  EXPECT_EQ(ErrorText(), "Função não disponível na DLL");
}

TEST_F(Library, OperationsWithoutModelShowTheirMessageAndKeepTheCode) {
  Start("NCR_II", "ECFDLL32");
  // The injected refusal sets 92 first, so the test can show that the refusals made without a
  // model leave that code untouched.
  ecfsim::test::FailNext(printer_, 1, Err::ZPending);
  abreCupomFiscal();
  ASSERT_EQ(codigoUltimoErro(), 92);
  // An unknown name leaves no model selected, even after a good one.
  EXPECT_EQ(inicializaImpressora("ZANTHUS_IZ_10"), -1);
  // With no model, each call below shows a message box, which the fixture collects in boxes_, and
  // does not change the code.
  abreCupomFiscal();
  insereItemVenda("1", "X", "F", "UN", 1, 1, 1, 0);
  EXPECT_STREQ(obtemNumeroCupom(), "");
  horarioDeVerao(1);
  // The value 2 is refused for not being 0 or 1, as its message shows, not for the missing model.
  truncarArredondar(2);
  // One box per call in call order, starting with the failed initialisation.
  const std::vector<std::string> want = {
      "Impressora não suportada.",
      "Erro ao abrir cupom. Impressora não suportada ou não inicializada.",
      "Erro ao inserir item. Impressora não suportada ou não inicializada.",
      "Erro ao obter o numero do cupom. Impressora não suportada ou não inicializada.",
      "Horario de verão. Impressora não suportada ou não inicializada.",
      "Truncamento/Arredondamento. Valor informado deve ser 0 ou 1.",
  };
  EXPECT_EQ(boxes_, want);
  EXPECT_EQ(codigoUltimoErro(), 92);
}

// Model names match regardless of case: "bematech_ii" selects BEMATECH_II and resolves FormataTX.
TEST_F(Library, ModelNamesAndMakerLibraries) {
  EXPECT_EQ(inicializaImpressora("bematech_ii"), 0);
  EXPECT_NE(prymex::bematech::Fn().FormataTX, nullptr);
  EXPECT_EQ(inicializaImpressora("YANCO"), 0);
  EXPECT_EQ(prymex::St().handle, nullptr);  // the previous maker library was let go
  finalizaImpressora();
  // A second finalizaImpressora on a finished library shows no box; afterwards no model is
  // selected.
  finalizaImpressora();
  EXPECT_FALSE(prymex::HasModel());
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(Library, NameSlotsOutsideTheTablesAreRefused) {
  // Before any Start, names are stored without a model. The payment slots accept 1 to 15 and the
  // CNF slots 0 to 10: 16 and 0 are refused for payment, 11 for CNF.
  configuraCondicaoPagamento(16, "X");
  EXPECT_EQ(codigoUltimoErro(), prymex::kInvalidArgument);
  configuraCondicaoPagamento(15, "QUINZE");
  configuraTipoCNF(0, "ZERO");
  configuraTipoCNF(10, "DEZ");
  EXPECT_EQ(prymex::St().payNames[15], "QUINZE");
  EXPECT_EQ(prymex::St().cnfNames[0], "ZERO");
  configuraTipoCNF(11, "X");
  configuraCondicaoPagamento(0, "X");
  // Only the code after payment slot 0 is checked; the CNF slot 11 refusal comes before it.
  EXPECT_EQ(codigoUltimoErro(), prymex::kInvalidArgument);
  Start("NCR_II", "ECFDLL32");
  // With a model selected, slot 16 is refused with a message box naming the payment type.
  defineCondicaoPagamento(16, 1.0);
  EXPECT_EQ(boxes_.back(), "Erro ao definir condição de pagamento. Valor informado em tipo de pagamento é inválido");
}

}  // namespace
