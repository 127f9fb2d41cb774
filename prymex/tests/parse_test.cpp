// Reading parsers, frame builders and the last-error texts, driven through the
// library's state without a printer.
#include <gtest/gtest.h>

#include "platform/rtl/codepage.h"
#include "prymex/core.h"
#include "prymex/driver.h"
#include "prymex/families/bematech/bematech.h"
#include "prymex/families/sweda/sweda.h"
#include "prymex/families/zanthus/zanthus.h"
#include "prymex/prymex.h"

using namespace prymex;

namespace {
// Looks the name up among all of kModels, with the last index passed as the highest position
// searched. localizaNome folds ASCII case only and gives -1 when nothing matches, which Select's
// assertion then catches.
int ModelIndex(const char* name) { return localizaNome(name, ModelNames(), static_cast<int>(kModels.size()) - 1); }

// Renders the rate table for comparison: each position from 0 to 19 whose kind is not blank,
// written as position, kind letter and digits plus a space. For example, position 1 holding 'T'
// and "1700" gives "1T1700 ". Slot 20 is never shown.
std::string Table() {
  const auto& s = St();
  std::string r;
  for (int p = 0; p <= 19; ++p)
    if (s.rates[p].kind != ' ') r += std::to_string(p) + s.rates[p].kind + s.rates[p].digits + " ";
  return r;
}

void Select(const char* model) {
  ReiniciaEstado();
  St().model = ModelIndex(model);
  ASSERT_GE(St().model, 0);
  for (int i = 0; i <= 20; ++i) St().rates[i] = {};
  St().rates[17] = {'F', ""};
  St().rates[18] = {'I', ""};
  St().rates[19] = {'N', ""};
}
}  // namespace

// Each family's own reply layout must land in the same table. The expected tables and counts are
// the contract. A reply that is an error text leaves only the fixed slots and a count of 0.
TEST(Rates, ParsedPerFamily) {
  struct Case {
    const char* model;
    std::string text;
    const char* table;
    int count;
  } cases[] = {
      {"NCR_I", "T1700\\S0500\\T1200", "1T1700 2S0500 3T1200 17F 18I 19N ", 3},
      {"BEMATECH_II", "0000503170012000500", "1S1700 2T1200 3S0500 17F 18I 19N ", 3},
      {"BEMATECH_IIM", "TSTTTTTTTTTTTTTT0217000500", "1T1700 2S0500 17F 18I 19N ", 2},
      {"SWEDA", "T011700S020500", "1T1700 2S0500 17F 18I 19N ", 2},
      {"ZANTHUS_IZ-10", "\\\\IC  001700\\IS 000500\\", "1T1700 2S0500 17F 18I 19N ", 2},
      {"ZANTHUS_IZ-10", "\\T   1700\\S   0500\\\\", "1T1700 2S0500 17F 18I 19N ", 2},
      {"ZANTHUS_IZ-10", "Erro ao acessar impressora", "17F 18I 19N ", 0},
      {"YANCO", "T1700S0500", "1T1700 2S0500 17F 18I 19N ", 2},
      {"ELGIN", "T1700T0000X", "1T1700 2T0000 17F 18I 19N ", 2},
      {"SCHALTER_2.4", "T1700S0500T1200", "0T1700 1S0500 2T1200 17F 18I 19N ", 2},
      {"BEMATECH_II", "Erro ao ler arquivo", "17F 18I 19N ", 0},
  };
  for (const auto& c : cases) {
    Select(c.model);
    ParseTributos(c.text);
    EXPECT_EQ(Table(), c.table) << c.model << " " << c.text;
    EXPECT_EQ(St().rateCount, c.count) << c.model << " " << c.text;
  }
  // For Sweda the two digits after the kind letter are also kept in the family's own state, here
  // as 7 in registro[1] for position 1.
  Select("SWEDA");
  ParseTributos("T071700");
  EXPECT_EQ(sweda::Est().registro[1], 7);
}

// The second argument chooses which occurrence to find: both 0 and 1 name the first one seen here.
// Asking past the last occurrence gives -1, and so does an unknown rate. A kind must match whole,
// so "FF" never finds F.
TEST(Rates, PositionOfTheNthOccurrence) {
  Select("NCR_I");
  ParseTributos("T1700\\S0500\\T1700");
  EXPECT_EQ(posicaoAliquota("T1700", 0), 1);
  EXPECT_EQ(posicaoAliquota("T1700", 2), 3);
  EXPECT_EQ(posicaoAliquota("T1700", 3), -1);
  EXPECT_EQ(posicaoAliquota("F", 1), 17);
  EXPECT_EQ(posicaoAliquota("T1800", 1), -1);
  EXPECT_EQ(posicaoAliquota("FF", 1), -1);
}

// BemaFrame wraps fields in ESC | ... | ESC, and ZParams puts a backslash before and after every
// field. SanFor turns only the chosen family's delimiters into blanks and drops control bytes and
// DEL. Delimiters of other families pass through, as in "A B|C}" for NCR.
TEST(Frames, BuildersAndSanitising) {
  EXPECT_EQ(BemaFrame("14"), "\x1b|14|\x1b");
  EXPECT_EQ(BemaFrame("32", {"d", "000"}), "\x1b|32|d|000|\x1b");
  EXPECT_EQ(ZParams({""}), "\\\\");
  EXPECT_EQ(ZParams({"1", "2e", "N"}), "\\1\\2e\\N\\");
  struct Case {
    const char* model;
    const char* in;
    const char* out;
  } cases[] = {
      {"NCR_I", "A\\B|C}", "A B|C}"}, {"ZANTHUS_2e", "A\\B", "A B"}, {"BEMATECH_I", "A|B\x1b\\", "A B\\"},
      {"SWEDA", "A}B|", "A B|"},      {"YANCO", "A\r\nB\\", "AB\\"}, {"CORISCO", "N\rX\x7f", "NX"},
  };
  for (const auto& c : cases) EXPECT_EQ(SanFor(DriverOf(c.model), c.in), c.out) << c.in;
}

// Texts are stored in Windows-1252 and converted to UTF-8 for comparison. The same code means
// different things per family: 0 is "Sem erro" for Bematech but undocumented for Elgin. A code
// outside a family's table is undocumented rather than looked up by its low byte.
TEST(LastError, TextPerFamily) {
  struct Case {
    const char* model;
    int code;
    const char* text;
  } cases[] = {
      {"BEMATECH_II", 0, "Sem erro"},
      {"BEMATECH_II", 5, "Erro não documentado"},
      {"BEMATECH_II", 32766, "Caracter inválido ou não encontrado na tabela de Tributações Reservada"},
      {"NCR_I", -1, "Impressora não responde"},
      {"NCR_II", 92, "Necessita Redução Z"},
      {"SCHALTER_3.0", 114, "Inicialização incompleta"},
      {"YANCO", 3, "Impressora não responde"},
      {"YANCO", 54, "Função não permitida no presente estado do Módulo Fiscal"},
      {"ZANTHUS_QZ1000", 12, "Impressora não responde"},
      {"URANO", 205, "Dia fechado"},
      {"URANO", 130, "Erro não documentado"},
      // A code past the table's is not its low byte's message.
      {"URANO", 0x100 + 111, "Erro não documentado"},
      {"URANO", 256, "Erro não documentado"},
      {"URANO", -256, "Erro não documentado"},
      {"ELGIN", 0, "Erro não documentado"},
      {"ELGIN", 32765, "Função não disponível na DLL"},
  };
  for (const auto& c : cases) {
    Select(c.model);
    // lastError is an int16_t. Each code in the table, including 32766 and -256, fits that range,
    // so the cast keeps it whole.
    St().lastError = static_cast<int16_t>(c.code);
    EXPECT_EQ(rtl::Cp1252ToUtf8(obtemErro()), c.text) << c.model << " " << c.code;
  }
  // With no model there is no row: any code but 0 is undocumented.
  for (const auto& [code, text] : {std::pair<int16_t, const char*>{0, "Sem erro"}, {115, "Erro não documentado"}}) {
    ReiniciaEstado();
    St().lastError = code;
    EXPECT_EQ(rtl::Cp1252ToUtf8(obtemErro()), text) << code;
  }
  // With a nonzero error, Sweda's text is the printer's last reply as it stands, not a table
  // entry.
  Select("SWEDA");
  St().lastReply = "texto da impressora";
  St().lastError = 2;
  EXPECT_STREQ(obtemErro(), "texto da impressora");
}
