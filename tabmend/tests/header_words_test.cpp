// CheckTable on a table whose header words were damaged one at a time: the repair reads the
// rows where the file shows them and corrects the words from the file, or answers not sound and
// leaves the table as it found it. Never a sound answer with rows missing.
#include <filesystem>
#include <map>

#include "platform/paradox/format/header.h"
#include "platform/vcl/dialogs.h"
#include "tabmend/tests/fixture.h"

namespace fs = std::filesystem;
using namespace tabmend_test;

namespace {

// Declines every question (the backup header among them) and acknowledges every message.
class Declines : public vcl::DialogService {
 public:
  Declines() : previous_(vcl::setDialogs(this)) {}
  ~Declines() override { vcl::setDialogs(previous_); }
  vcl::ModalResult show(const vcl::DialogCall& call) override {
    texts.push_back(call.text);
    return vcl::offers(call.buttons, vcl::ModalResult::No) ? vcl::ModalResult::No : vcl::ModalResult::OK;
  }
  std::vector<std::string> texts;

 private:
  vcl::DialogService* previous_;
};

// The files of a table's family by name, with their bytes.
using Family = std::map<std::string, std::vector<uint8_t>>;

class HeaderWordsTest : public TabmendTest {
 protected:
  static constexpr int kRows = 600;

  void SetUp() override {
    TabmendTest::SetUp();
    MakeOriginal();
    want_ = Rows("TbOrig.db");
    original_ = FamilyOf("TbOrig");
  }

  // Keyed on Cod, a secondary index on Nome; rows of 100 bytes, so 2 KiB blocks hold about 20
  // and the table spans some thirty blocks.
  void MakeOriginal() {
    paradox::TableDef d;
    d.fields = {{"Cod", FieldType::Long, 4}, {"Nome", FieldType::Alpha, 30}, {"Obs", FieldType::Alpha, 66}};
    d.keyFields = 1;
    d.blockSize = 2048;
    paradox::Table::Create(tab("TbOrig.db"), d);
    auto t = paradox::Table::Open(tab("TbOrig.db"), paradox::OpenMode::Exclusive);
    paradox::IndexDef byName;
    byName.fields = {1};
    t->addIndex(byName);
    for (int i = 1; i <= kRows; ++i) {
      paradox::Record r = t->newRecord();
      r.setInt(0, i * 7 % 1009);
      r.setString(1, "Cliente " + std::to_string(1000 + kRows - i));
      r.setString(2, "Obs " + std::to_string(i));
      t->insert(r);
    }
  }

  Family FamilyOf(const std::string& base) {
    Family f;
    for (auto& e : fs::directory_iterator(dir_ + "/Tabelas")) {
      const std::string n = e.path().filename().string();
      if (n.rfind(base + ".", 0) == 0 && n != base + ".vozlock")
        f[n.substr(base.size())] = FileBytes(e.path().string());
    }
    return f;
  }
  // A fresh copy of the original under `base`.
  void Copy(const std::string& base) {
    for (auto& e : fs::directory_iterator(dir_ + "/Tabelas"))
      if (e.path().filename().string().rfind(base + ".", 0) == 0 && e.path().filename().string() != base + ".vozlock")
        fs::remove(e.path());
    for (auto& [ext, bytes] : original_) {
      std::ofstream out(tab(base + ext), std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
  }
  // The check's answer: true sound, false not sound or stopped.
  bool Run(const std::string& base) {
    Declines answers;
    try {
      return check(base);
    } catch (const tabmend::EAbort&) {
      return false;
    }
  }
  // Every row of the original, read with the original's fields; "" when so, else what differs.
  std::string HoldsEveryRow(const std::string& base) {
    try {
      const paradox::TableHeader now = paradox::ReadTableHeader(*paradox::Env::Default(), tab(base + ".db"));
      const paradox::TableHeader was = paradox::ReadTableHeader(*paradox::Env::Default(), tab("TbOrig.db"));
      if (now.fields.size() != was.fields.size() || now.keyFields != was.keyFields) return "another structure";
      for (size_t i = 0; i < now.fields.size(); ++i)
        if (now.fields[i].type != was.fields[i].type || now.fields[i].size != was.fields[i].size)
          return "another field " + std::to_string(i);
      const auto rows = Rows(base + ".db");
      if (rows != want_) return std::to_string(rows.size()) + " rows";
      if (!Sound(base + ".db")) return "verification still finds damage";
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  // After one damage: a sound answer with every row, or not sound with the table untouched.
  void Expect(const std::string& base, const std::string& what) {
    fs::remove(logPath());
    const Family damaged = FamilyOf(base);
    const bool sound = Run(base);
    if (sound) {
      EXPECT_EQ(HoldsEveryRow(base), "") << what << " answered sound";
    } else {
      const Family after = FamilyOf(base);
      std::string changed;
      for (auto& [ext, bytes] : after)
        if (!damaged.count(ext) || damaged.at(ext) != bytes) changed += ext + " ";
      for (auto& [ext, bytes] : damaged)
        if (!after.count(ext)) changed += "-" + ext + " ";
      EXPECT_EQ(changed, "") << what << " answered not sound but changed the table\n" << log();
    }
  }

  std::vector<std::string> want_;
  Family original_;
};

struct WordCase {
  const char* what;
  size_t offset;
  std::vector<uint8_t> bytes;
  const char* backupLine;  // the log line of the backup, when one is expected
};

}  // namespace

// Damages that used to make the repair keep a fraction of the rows, or log the damaged count:
// each must end with every row kept, the words corrected and the backup's rows counted.
TEST_F(HeaderWordsTest, LayoutWordsAreCorrectedFromTheFile) {
  const WordCase cases[] = {
      {"used blocks 2", 0x0C, {2, 0}, "BACKUP.DB: 600 registros guardados"},
      {"used blocks 10", 0x0C, {10, 0}, "BACKUP.DB: 600 registros guardados"},
      {"header size 0x1800", 0x03, {0x18}, "BACKUP.DB: 600 registros guardados"},
      {"header size 0x2800", 0x03, {0x28}, "BACKUP.DB: 600 registros guardados"},
      {"header size 0x4800", 0x03, {0x48}, "BACKUP.DB: 600 registros guardados"},
      {"header size 0x8800", 0x03, {0x88}, "BACKUP.DB: 600 registros guardados"},
      {"record count 5", 0x06, {5, 0, 0, 0}, "BACKUP.DB: 600 registros guardados"},
      {"first block 0", 0x0E, {0, 0}, nullptr},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.what);
    Copy("TbW");
    fs::remove(logPath());
    Patch(tab("TbW.db"), c.offset, c.bytes);
    EXPECT_TRUE(Run("TbW"));
    EXPECT_EQ(HoldsEveryRow("TbW"), "");
    const auto h = paradox::ReadTableHeader(*paradox::Env::Default(), tab("TbW.db"));
    EXPECT_EQ(h.headerSize, 0x800);
    EXPECT_EQ(h.numRecords(), uint32_t(kRows));
    if (c.backupLine) {
      EXPECT_NE(log().find(c.backupLine), std::string::npos) << log();
    }
  }
}

// A keyed table whose header lost its key gets the key count back from its primary index and
// takes writes again; without an index to show it, the check says not sound and why, and
// changes nothing.
TEST_F(HeaderWordsTest, LostKeyIsRestoredFromThePrimaryIndexOrNotSound) {
  const WordCase lost[] = {
      {"key count 0", 0x23, {0, 0}, nullptr},
      {"unkeyed file type", 0x04, {2}, nullptr},
  };
  for (const WordCase& c : lost) {
    SCOPED_TRACE(c.what);
    Copy("TbK");
    Patch(tab("TbK.db"), c.offset, c.bytes);
    EXPECT_TRUE(Run("TbK"));
    EXPECT_EQ(HoldsEveryRow("TbK"), "");
    auto t = paradox::Table::Open(tab("TbK.db"), paradox::OpenMode::Exclusive);
    paradox::Record r = t->newRecord();
    r.setInt(0, 5000);
    r.setString(1, "Novo");
    EXPECT_NO_THROW(t->insert(r));
    t.reset();
    EXPECT_TRUE(Run("TbK"));  // and a second check finds it sound
  }
  for (const WordCase& c : lost) {
    SCOPED_TRACE(std::string(c.what) + ", empty primary index");
    Copy("TbK");
    Patch(tab("TbK.db"), c.offset, c.bytes);
    { std::ofstream(tab("TbK.PX"), std::ios::binary | std::ios::trunc); }
    fs::remove(logPath());
    const Family damaged = FamilyOf("TbK");
    EXPECT_FALSE(Run("TbK"));
    EXPECT_TRUE(FamilyOf("TbK") == damaged);
    const std::string l = log();
    EXPECT_NE(l.find("Tabela não pode ser reparada: Chave primária perdida: "), std::string::npos) << l;
    EXPECT_EQ(l.find("Erros corrigidos"), std::string::npos) << l;
  }
}

// Every word of the header and every byte of the field descriptors, a few values each.
TEST_F(HeaderWordsTest, EveryDamagedHeaderWordKeepsEveryRowOrSaysNotSound) {
  const std::vector<uint8_t>& db = original_.at(".db");
  const size_t headerSize = paradox::codec::Le16(&db[paradox::hdr::HeaderSize]);
  const size_t described = paradox::codec::Le16(&db[paradox::hdr::RealHeaderSize]);
  for (size_t off = 0; off < headerSize; off += 2) {
    const uint16_t v = paradox::codec::Le16(&db[off]);
    // the description a few ways; the unused rest of the header one way
    std::vector<uint16_t> values = {uint16_t(v ^ 0xFFFF)};
    if (off < described) values = {uint16_t(v == 0 ? 0x0101 : 0), uint16_t(v ^ 0x1000), uint16_t(v + 1)};
    for (uint16_t d : values) {
      Copy("TbS");
      Patch(tab("TbS.db"), off, {uint8_t(d), uint8_t(d >> 8)});
      char what[48];
      std::snprintf(what, sizeof what, "word 0x%03zX = 0x%04X", off, d);
      Expect("TbS", what);
    }
  }
  // field descriptors: type and size of each field
  const size_t fieldInfo = paradox::hdr::kExtensionAt + paradox::hdr::kExtensionSize;
  const int fields = int16_t(paradox::codec::Le16(&db[paradox::hdr::NumFields]));
  for (size_t off = fieldInfo; off < fieldInfo + size_t(fields) * 2; ++off)
    for (uint8_t d : {uint8_t(db[off] ^ 0xFF), uint8_t(0), uint8_t(db[off] + 1), uint8_t(db[off] - 1)}) {
      Copy("TbS");
      Patch(tab("TbS.db"), off, {d});
      Expect("TbS", "field byte " + std::to_string(off) + " = " + std::to_string(d));
    }
}
