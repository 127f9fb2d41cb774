// What the window shows for each progress buffer, and the version rule.
#include <cstring>
#include <fstream>

#include "tabmend/callbacks.h"
#include "tabmend/tests/fixture.h"

using namespace tabmend_test;

namespace {

// Builds a 268-byte buffer: the percent as a little-endian int16 at 0, a kind byte at 263 and a
// word at 266. With msg, it also holds a NUL-padded text at 2 and a record count at 130.
std::vector<uint8_t> Buffer(int16_t percent, uint8_t kind = 0, uint16_t word = 0, const char* msg = nullptr,
                            int32_t records = 0) {
  std::vector<uint8_t> b(268, 0);
  b[0] = uint8_t(percent), b[1] = uint8_t(uint16_t(percent) >> 8);
  b[263] = kind;
  b[266] = uint8_t(word), b[267] = uint8_t(word >> 8);
  if (msg) {
    std::memset(&b[2], 0, 128);
    std::memcpy(&b[2], msg, std::strlen(msg));
    for (int i = 0; i < 4; ++i) b[130 + i] = uint8_t(uint32_t(records) >> (8 * i));
  }
  return b;
}

class CallbacksTest : public TabmendTest {};

}  // namespace

// The client data picks the decoding. For "Record 1500" with 3000 records and percent 0, the bar
// shows 1500*100/3000 = 50; with 0 records it shows the number itself, 7. For kind 6 the word's
// high byte 2 is expected as "Índice 3" and 0xFF as "Índice 0".
TEST_F(CallbacksTest, ProgressBuffersAsTheWindowShowsThem) {
  struct Case {
    uint32_t client;
    std::vector<uint8_t> buf;
    int value;
    bool statusSet;
    std::string status;
  } cases[] = {
      {0, Buffer(40, 2), 40, true, "Dados da Tabela"},
      {0, Buffer(40, 6, 0x0200), 40, true, "Índice 3"},
      {0, Buffer(40, 6, 0xFF00), 40, true, "Índice 0"},
      {0, Buffer(40, 9), -1, false, ""},
      {1, Buffer(70), 70, true, ""},
      {2, Buffer(12), 12, false, ""},
      {3, Buffer(30, 0, 0, "Reading records", 100), 30, true, "lendo registros"},
      {3, Buffer(30, 0, 0, "Writing record 5", 100), 30, true, "escrevendo registros"},
      {3, Buffer(30, 0, 0, "Sorting", 100), 30, true, "ordenando registros"},
      {3, Buffer(0, 0, 0, "Record 1500", 3000), 50, true, "concatenando registros"},
      {3, Buffer(0, 0, 0, "Record 7", 0), 7, true, "concatenando registros"},
      {3, Buffer(0, 0, 0, "reading", 10), -1, false, ""},  // case-sensitive
  };
  for (const Case& c : cases) {
    tabmend::ProgressShown s = tabmend::DecodeProgress(c.client, c.buf.data());
    EXPECT_EQ(s.value, c.value) << c.client << " " << c.status;
    EXPECT_EQ(s.statusSet, c.statusSet) << c.status;
    EXPECT_EQ(s.status, c.status);
  }
  // When the text does not end in digits, including an empty text, the result is -1.
  EXPECT_EQ(tabmend::TrailingNumber("abc 1500"), 1500);
  EXPECT_EQ(tabmend::TrailingNumber("abc"), -1);
  EXPECT_EQ(tabmend::TrailingNumber(""), -1);
}

// After RequestStop every callback returns 2, even one given a null buffer. StatusCallback still
// shows TableName followed by Extension.
TEST_F(CallbacksTest, StopFlagIsSeenByTheNextCallback) {
  tabmend::ShowProgressWindow();
  auto b = Buffer(10, 2);
  EXPECT_EQ(tabmend::ProgressCallback(23, 0, b.data()), 0);
  EXPECT_EQ(tabmend::WindowStatusText(), "Dados da Tabela");
  EXPECT_EQ(tabmend::WindowBarValue(), 10);
  tabmend::RequestStop();
  EXPECT_EQ(tabmend::ProgressCallback(23, 0, b.data()), 2);
  EXPECT_EQ(tabmend::ProgressCallback(23, 0, nullptr), 2);
  tabmend::TCallbackRecord r;
  r.TableName = "TbCli";
  r.Extension = ".DB";
  EXPECT_EQ(tabmend::StatusCallback(23, 2, &r), 2);
  EXPECT_EQ(tabmend::WindowFileText(), "TbCli.DB");
  tabmend::HideProgressWindow();
  tabmend::FreeProgressWindow();
}

// Without an equals pair, 5.0 against 5.2 fails. A line under [EQUALS] accepts it whether written
// as 5.2.0=5.0.0 or BDE520=BDE500, yet 5.1 against 5.2 still fails with HOST.INI.
TEST_F(CallbacksTest, VersionPairs) {
  std::ofstream(dir_ + "/HOST.INI") << "[EQUALS]\n5.2.0=5.0.0\n";
  std::ofstream(dir_ + "/HOST2.INI") << "[EQUALS]\nBDE520=BDE500\n";
  struct Case {
    tutil::Version tu, db;
    const char* ini;
    bool ok;
  } cases[] = {
      {{5, 0, 0, 0}, {5, 1, 1, 0}, "NADA.INI", true},  {{5, 0, 0, 0}, {5, 0, 1, 0}, "NADA.INI", true},
      {{5, 2, 0, 6}, {5, 2, 0, 9}, "NADA.INI", true},  // builds are ignored
      {{5, 0, 0, 0}, {5, 2, 0, 0}, "NADA.INI", false}, {{5, 0, 0, 0}, {5, 2, 0, 0}, "HOST.INI", true},
      {{5, 0, 0, 0}, {5, 2, 0, 0}, "HOST2.INI", true}, {{5, 1, 0, 0}, {5, 2, 0, 0}, "HOST.INI", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tabmend::CheckBDEVersion(c.tu, c.db, dir_ + "/" + c.ini), c.ok)
        << c.tu.major << c.tu.minor << c.tu.release << " " << c.db.major << c.db.minor << c.db.release << " " << c.ini;
}
