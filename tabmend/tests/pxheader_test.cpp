// The header as this library reads it: tables of fixtures, the end offset
// rule, byte-identical write-back, and writes that touch only their parts.
#include <cstring>
#include <functional>

#include "platform/paradox/format/header.h"
#include "tabmend/pxheader.h"
#include "tabmend/tests/fixture.h"

using namespace tabmend_test;
using tabmend::EInvalidHeader;
using tabmend::HeaderPart;
using tabmend::T_PxHeader;

namespace {

// Fixture for the header tests: builds a real table file to read and helpers to damage its bytes.
class PxHeaderTest : public TabmendTest {
 protected:
  // Builds TbCli.db with the fixture's two fields and 5 records and returns its raw bytes, the
  // valid input every case starts from.
  std::vector<uint8_t> Table() {
    MakeClientes("TbCli.db", 5);
    return FileBytes(tab("TbCli.db"));
  }
  // Writes v little-endian: 0x1234 at off puts 0x34 at off and 0x12 at off + 1.
  static void Put16(std::vector<uint8_t>& b, size_t off, uint16_t v) {
    b[off] = uint8_t(v);
    b[off + 1] = uint8_t(v >> 8);
  }
};

}  // namespace

TEST_F(PxHeaderTest, FixturesValidAndInvalid) {
  const std::vector<uint8_t> good = Table();
  T_PxHeader h = T_PxHeader::FromBytes(good);
  EXPECT_EQ(h.VersionCode(), 70);
  EXPECT_EQ(h.FieldCount(), 2);
  EXPECT_EQ(h.fieldNames, (std::vector<std::string>{"Cod", "Nome"}));
  EXPECT_EQ(h.RecordCount(), 5);
  // Reading from the file path must give the same end offset as reading the bytes of that file.
  EXPECT_EQ(T_PxHeader(tab("TbCli.db")).EndOffset(), h.EndOffset());

  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    bool valid;
  } cases[] = {
      {"field count 0", [](auto& b) { Put16(b, 0x21, 0); }, false},
      {"field count 256", [](auto& b) { Put16(b, 0x21, 256); }, false},
      {"end offset one off", [](auto& b) { Put16(b, 0x51, uint16_t(b[0x51] + (b[0x52] << 8) + 1)); }, false},
      {"field-number limit", [](auto& b) { Put16(b, 0x58 + 0x0C, 2); }, false},
      {"version 13, end offset 88",
       [](auto& b) {
         // With the version byte at 13, only an end offset of 88 is accepted. The next case keeps
         // the fixture's own end offset and must be rejected.
         b[0x39] = 13;
         Put16(b, 0x51, 88);
       },
       true},
      {"version 13, other end offset", [](auto& b) { b[0x39] = 13; }, false},
      {"truncated", [](auto& b) { b.resize(120); }, false},
      {"name without zero",
       [&](auto& b) {
         // 0x58 + 0x20 + 4 + 4 + 8 + 261 = 397. The 2 in both products is the fixture's field
         // count, as the ten-field test below uses 20 and 40 there.
         size_t at = 0x58 + 0x20 + 2 * 2 + 4 + 2 * 4 + 261;  // first field name
         std::fill(b.begin() + long(at), b.begin() + long(at) + 300, 'x');
       },
       false},
  };
  // Each case damages a fresh copy of the good bytes, so no damage carries over into the next
  // case.
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    c.damage(b);
    if (c.valid) {
      EXPECT_NO_THROW(T_PxHeader::FromBytes(b)) << c.what;
      EXPECT_EQ(T_PxHeader::FromBytes(b).VersionCode(), 65535) << c.what;
    } else {
      EXPECT_THROW(T_PxHeader::FromBytes(b), EInvalidHeader) << c.what;
    }
  }
}

TEST_F(PxHeaderTest, AuxiliaryPasswordArea) {
  // size for a = 1, n = 10
  std::vector<uint8_t> h(2048, 0);
  h[0x39] = 12, h[0x21] = 10, h[0x3D] = 1;
  h[0x58 + 0x0C] = 20;
  size_t pos = 0x58 + 0x20 + 20 + 4 + 40 + 261;
  for (int i = 0; i < 10; ++i) h[pos++] = 'a' + i, h[pos++] = 0;
  // The 266 bytes skipped are what AuxAreaSize must report.
  pos += 266;  // the auxiliary-password area
  // The field-number position is stored relative to 0x58, not as a file offset.
  Put16(h, 0x58 + 0x0E, uint16_t(pos - 0x58));
  // Ten 2-byte entries holding 1..10, so the last parsed field number is 10.
  for (int i = 0; i < 10; ++i) h[pos] = uint8_t(i + 1), pos += 2;
  Put16(h, 0x58 + 0x16, uint16_t(pos - 0x58));
  // Copies 6 bytes: "ascii" and its terminating zero.
  std::memcpy(&h[pos], "ascii", 6);
  pos += 6;
  // The end offset is the first byte past the sort-order string.
  Put16(h, 0x51, uint16_t(pos));
  T_PxHeader aux = T_PxHeader::FromBytes(h);
  EXPECT_EQ(aux.AuxAreaSize(), 266);
  EXPECT_TRUE(aux.HasAuxPasswords());
  EXPECT_EQ(aux.sortOrder, "ascii");
  EXPECT_EQ(aux.fieldNumbers.back(), 10);
}

TEST_F(PxHeaderTest, WritingAllPartsIsByteIdenticalAndPartsTouchOnlyThemselves) {
  std::vector<uint8_t> good = Table();
  T_PxHeader h(tab("TbCli.db"));
  h.Write(tab("TbCli.db"),
          {HeaderPart::Header, HeaderPart::Extension, HeaderPart::FieldInfo, HeaderPart::TableName,
           HeaderPart::FieldNames, HeaderPart::AuxArea, HeaderPart::FieldNumbers, HeaderPart::SortOrder});
  // Writing every part back from an unchanged header must reproduce the original file exactly.
  EXPECT_EQ(FileBytes(tab("TbCli.db")), good);

  // {Header} writes bytes 0..87 only; {FieldNumbers} the array and the limit only.
  std::vector<uint8_t> scribbled = good;
  // Overwrites the first 0x800 bytes with a pattern, so the test can see which bytes the next
  // write puts back.
  for (size_t i = 0; i < 0x800; ++i) scribbled[i] = uint8_t(i * 7);
  Patch(tab("TbCli.db"), 0, scribbled);
  h.Write(tab("TbCli.db"), {HeaderPart::Header});
  auto after = FileBytes(tab("TbCli.db"));
  for (size_t i = 0; i < 0x800; ++i) EXPECT_EQ(after[i], i < 88 ? good[i] : scribbled[i]) << i;

  Patch(tab("TbCli.db"), 0, scribbled);
  h.Write(tab("TbCli.db"), {HeaderPart::FieldNumbers});
  after = FileBytes(tab("TbCli.db"));
  // Reads the relative field-number offset from the good bytes. With two fields, the array spans 4
  // bytes from numbersAt.
  const size_t numbersAt = 0x58 + (good[0x58 + 0x0E] | (good[0x58 + 0x0F] << 8));
  for (size_t i = 0; i < 0x800; ++i) {
    bool written = (i >= numbersAt && i < numbersAt + 4) || i == 0x58 + 0x0C || i == 0x58 + 0x0D;
    EXPECT_EQ(after[i], written ? good[i] : scribbled[i]) << i;
  }
}
