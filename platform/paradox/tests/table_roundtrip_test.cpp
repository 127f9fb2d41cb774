// Every field type written, reopened and read back; blanks stay blank.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <set>

#include "platform/paradox/format/header.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/transaction.h"
#include "platform/paradox/tests/table_fixture.h"

using namespace paradox;
using paradox_test::TableTest;

namespace {

// Builds a definition with one field of every type, at positions 0 to 15 that the tests below
// address by number. Field 13 is the auto-increment, which Fill never sets. With keyFields 0 the
// rows stay in insert order, so the round-trip test can read row i-1 as the i-th insert.
TableDef AllTypes(int keyFields) {
  TableDef d;
  d.fields = {
      {"Codigo", FieldType::Long, 4},      {"Nome", FieldType::Alpha, 20},   {"Data", FieldType::Date, 4},
      {"Qtd", FieldType::Short, 2},        {"Preco", FieldType::Money, 8},   {"Peso", FieldType::Number, 8},
      {"Ativo", FieldType::Logical, 1},    {"Obs", FieldType::Memo, 10},     {"Bin", FieldType::Blob, 10},
      {"Fmt", FieldType::FmtMemo, 10},     {"Foto", FieldType::Graphic, 10}, {"Hora", FieldType::Time, 4},
      {"Quando", FieldType::Timestamp, 8}, {"Seq", FieldType::AutoInc, 4},   {"Valor", FieldType::BCD, 2},
      {"Raw", FieldType::Bytes, 6},
  };
  d.keyFields = keyFields;
  return d;
}

// Sets every field but 13 from i. Odd and even i differ in the name, the logical and the memo,
// whose even values run past 5000 bytes so both short and long memos are written.
void Fill(Record& r, int i) {
  r.setInt(0, i);
  r.setString(1, i % 2 ? "Açúcar – 1kg" : "Café");
  r.setDate(2, DaysFromCivil(2024, 2, 29) + i);
  r.setInt(3, -i);
  r.setDouble(4, 12.34 * i);
  r.setDouble(5, -0.5 * i);
  r.setBool(6, i % 2 == 0);
  r.setString(7, i % 2 ? "curto" : std::string(5000 + i, 'x') + "ção");
  // The length is passed because the bytes start with a NUL; built from the literal alone, the
  // string would be empty.
  r.setBytes(8, std::string("\x00\x01\x02\xff", 4));
  r.setString(9, "{\\rtf1 formatado}" + std::string(30, 'f'));
  r.setBytes(10, std::string(3000, '\x7f'));
  // 13 hours, 5 minutes and 7 seconds in milliseconds (46,800,000 + 300,000 + 7,000 = 47,107,000),
  // read back as "13:05:07".
  r.setTime(11, 13 * 3600000 + 5 * 60000 + 7000);
  // One hour past the start of that day, in milliseconds, so the text read back ends in
  // "01:00:00".
  r.setTimestamp(12, (double(DaysFromCivil(2025, 1, 31)) * 86400 + 3600) * 1000);
  r.setBcd(14, "-1234.56");
  r.setBytes(15, "ab\x01");
}

}  // namespace

// Three full rows and one blank row go through a close and a reopen. Each value is compared with
// what Fill sets, and the blank must stay blank.
TEST_F(TableTest, EveryFieldTypeRoundTripsThroughTheFile) {
  std::string p = path("TODOS.DB");
  Table::Create(p, AllTypes(0));
  {
    auto t = Table::Open(p);
    for (int i = 1; i <= 3; ++i) {
      Record r = t->newRecord();
      Fill(r, i);
      t->insert(r);
    }
    Record blank = t->newRecord();
    t->insert(blank);  // only the auto-increment gets a value
  }
  auto t = Table::Open(p);
  // Three filled rows plus the blank one.
  ASSERT_EQ(t->recordCount(), 4u);
  for (int i = 1; i <= 3; ++i) {
    Record r = t->readRow(0, uint32_t(i - 1));
    Record want = t->newRecord();
    Fill(want, i);
    EXPECT_EQ(r.getInt(0), i);
    EXPECT_EQ(r.getString(1), want.getString(1));
    EXPECT_EQ(r.getDate(2), want.getDate(2));
    EXPECT_EQ(r.getInt(3), -i);
    EXPECT_DOUBLE_EQ(r.getDouble(4), 12.34 * i);
    EXPECT_DOUBLE_EQ(r.getDouble(5), -0.5 * i);
    EXPECT_EQ(r.getBool(6), i % 2 == 0);
    EXPECT_EQ(r.getString(7), want.getString(7));
    EXPECT_EQ(r.getBytes(8), std::string("\x00\x01\x02\xff", 4));
    EXPECT_EQ(r.getString(9), want.getString(9));
    EXPECT_EQ(r.getBytes(10), std::string(3000, '\x7f'));
    EXPECT_EQ(r.getString(11), "13:05:07");
    EXPECT_EQ(r.getString(12), "2025-01-31 01:00:00");
    EXPECT_EQ(r.getInt(13), i);  // auto-increment
    EXPECT_EQ(r.getBcd(14), "-1234.56");
    // The std::string length of 6 keeps the three trailing NULs that a plain literal would drop.
    EXPECT_EQ(r.getBytes(15), std::string("ab\x01\0\0\0", 6));
  }
  Record b = t->readRow(0, 3);
  EXPECT_EQ(b.getInt(13), 4);
  // Every field but the auto-increment must read back null.
  for (int f = 0; f < b.fieldCount(); ++f)
    if (f != 13) {
      EXPECT_TRUE(b.isNull(f)) << b.schema().fields[size_t(f)].name;
    }
  // The header's counter matches the last number handed out, 4, so the next insert would get 5.
  EXPECT_EQ(HeaderOf(*t).u32(hdr::AutoInc), 4u);
}

// Each refused setter must throw and leave its field null, as the isNull checks after the throws
// require.
TEST_F(TableTest, BadValuesAreRefusedWithoutChangingTheRecord) {
  std::string p = path("t.db");
  Table::Create(p, AllTypes(1));
  auto t = Table::Open(p);
  Record r = t->newRecord();
  EXPECT_THROW(r.setString(1, std::string(21, 'a')), EParadox);  // too long
  EXPECT_THROW(r.setString(1, "漢字"), EParadox);                // not in 1252
  EXPECT_THROW(r.setInt(3, 40000), EParadox);                    // short range
  // Milliseconds in a day.
  const double kDay = 86400000.0;
  EXPECT_THROW(r.setTimestamp(12, double(DaysFromCivil(10000, 1, 1)) * kDay), EParadox);  // year 10000
  EXPECT_TRUE(r.isNull(1));
  EXPECT_TRUE(r.isNull(3));
  EXPECT_TRUE(r.isNull(12));
  r.setTimestamp(12, double(DaysFromCivil(10000, 1, 1)) * kDay - 1000);  // the last second of 9999
  EXPECT_FALSE(r.isNull(12));
  r.setString(1, std::string(20, 'a'));  // exactly the size fits
  EXPECT_EQ(r.getString(1), std::string(20, 'a'));
}

// Keys i*3-2000 for i from 0 to 1499, so -2000 to 2497 in steps of 3. They are shuffled with a
// fixed seed so the same splits happen on every run.
TEST_F(TableTest, KeyedRandomInsertsComeBackInKeyOrderAcrossBlockSplits) {
  std::string p = path("KEYED.DB");
  TableDef d;
  d.fields = {{"Cod", FieldType::Long, 4}, {"Nome", FieldType::Alpha, 60}};
  d.keyFields = 1;
  d.blockSize = 2048;  // 30 records a block: many splits
  Table::Create(p, d);
  std::vector<int> keys(1500);
  for (int i = 0; i < 1500; ++i) keys[size_t(i)] = i * 3 - 2000;
  std::shuffle(keys.begin(), keys.end(), std::mt19937(3));
  auto t = Table::Open(p);
  for (int k : keys) {
    Record r = t->newRecord();
    r.setInt(0, k);
    r.setString(1, "n" + std::to_string(k));
    t->insert(r);
  }
  Record dup = t->newRecord();
  // A key already inserted.
  dup.setInt(0, keys[7]);
  EXPECT_THROW(t->insert(dup), EKeyViolation);
  t.reset();
  t = Table::Open(p);
  ASSERT_EQ(t->recordCount(), 1500u);
  std::vector<Record> rows;
  t->readRows(0, 0, 1500, rows);
  for (size_t i = 0; i < rows.size(); ++i) {
    // Rows come back in ascending key order, so row i has key i*3-2000; for example, row 0 has
    // -2000.
    EXPECT_EQ(rows[i].getInt(0), int64_t(i) * 3 - 2000);
    EXPECT_EQ(rows[i].getString(1), "n" + std::to_string(int64_t(i) * 3 - 2000));
  }
  // deletes empty and merge blocks; order and count hold
  for (size_t i = 0; i < rows.size(); i += 2) t->remove(rows[i]);
  t.reset();
  t = Table::Open(p);
  ASSERT_EQ(t->recordCount(), 750u);
  // Removing every even position leaves the odd ones: row i was position 2i+1, with key
  // (2i+1)*3-2000, so row 0 has -1997.
  for (uint32_t i = 0; i < 750; ++i) EXPECT_EQ(t->readRow(0, i).getInt(0), int64_t(2 * i + 1) * 3 - 2000);
}

TEST_F(TableTest, RowsDeletedOneByOneLeaveTheFilesAnotherReaderExpects) {
  // Deletes that shift the rest of a block, empty it or merge it with the next one, standalone
  // and in one transaction with inserts between them (a transfer's pattern): another reader
  // sees exactly the rows left, in both orders, and the indexes check.
  struct Case {
    const char* name;
    // Each case decides which keys are deleted and whether the deletes share one transaction with
    // the log inserts.
    std::function<bool(int)> deleted;  // by key
    bool inTransaction;
  };
  const std::vector<Case> cases = {
      {"all from the front", [](int) { return true; }, true},
      {"all from the front, standalone", [](int) { return true; }, false},
      {"first two blocks", [](int k) { return k < 60; }, true},
      {"every third", [](int k) { return k % 3 == 0; }, true},
      {"the middle", [](int k) { return k >= 20 && k < 80; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's place in the vector gives each case its own file names.
    const std::string p = path(std::string("DEL") + std::to_string(&c - cases.data()) + ".DB");
    TableDef d;
    d.fields = {{"Cod", FieldType::Long, 4}, {"Nome", FieldType::Alpha, 60}};
    d.keyFields = 1;
    d.blockSize = 2048;  // 30 records a block
    Table::Create(p, d);
    auto t = Table::Open(p);
    IndexDef byName;
    byName.fields = {1};
    t->addIndex(byName);
    for (int k = 0; k < 100; ++k) {
      Record r = t->newRecord();
      r.setInt(0, k);
      char nome[8];
      // Names are 1000-k, so name order runs against key order: k=0 gives "n1000" and k=99 gives
      // "n0901". Six bytes with the terminator fit in nome.
      std::snprintf(nome, sizeof nome, "n%04d", 1000 - k);
      r.setString(1, nome);
      t->insert(r);
    }
    auto log = path(std::string("LOG") + std::to_string(&c - cases.data()) + ".DB");
    TableDef ld;
    ld.fields = {{"Cod", FieldType::Long, 4}};
    ld.keyFields = 1;
    Table::Create(log, ld);
    auto other = Table::Open(log);
    // The transaction is begun only for cases that ask for one; otherwise every remove and insert
    // stands alone.
    Transaction tx;
    if (c.inTransaction) {
      tx.begin();
      t->join(tx);
      other->join(tx);
    }
    std::vector<int> left;
    for (int k = 0; k < 100; ++k) {
      if (!c.deleted(k)) {
        left.push_back(k);
        continue;
      }
      Record key = t->newRecord();
      key.setInt(0, k);
      // rowOf gives the key's current position in order 0, which moves as earlier rows go. The row
      // read there is the one removed.
      t->remove(t->readRow(0, t->rowOf(0, key)));
      // Each deleted key goes into the log table, so the log ends with as many rows as were
      // deleted, as checked at the end.
      Record moved = other->newRecord();
      moved.setInt(0, k);
      other->insert(moved);
    }
    if (c.inTransaction) tx.commit();
    t.reset();
    other.reset();
    // Both tables are closed before the read-only reader opens, so it sees only what reached the
    // files.
    auto reader = Table::Open(p, OpenMode::ReadOnly);
    ASSERT_EQ(reader->recordCount(), left.size());
    for (size_t i = 0; i < left.size(); ++i) EXPECT_EQ(reader->readRow(0, uint32_t(i)).getInt(0), left[i]);
    // The name index runs the other way.
    for (size_t i = 0; i < left.size(); ++i)
      EXPECT_EQ(reader->readRow(1, uint32_t(i)).getInt(0), left[left.size() - 1 - i]);
    // Any problem verify finds fails the case, with the file it names.
    for (const auto& problem : reader->verify()) ADD_FAILURE() << problem.file << ": " << problem.text;
    EXPECT_EQ(Table::Open(log, OpenMode::ReadOnly)->recordCount(), 100 - left.size());
  }
}

TEST_F(TableTest, BatchesReadIntoTheSameVectorAreEachTheirOwnRows) {
  std::string p = path("BATCH.DB");
  TableDef d;
  d.fields = {{"Cod", FieldType::Long, 4}, {"Nome", FieldType::Alpha, 30}, {"Obs", FieldType::Memo, 10}};
  d.keyFields = 1;
  d.blockSize = 2048;  // many blocks, so batches start and end inside them
  Table::Create(p, d);
  auto t = Table::Open(p);
  for (int i = 0; i < 700; ++i) {
    Record r = t->newRecord();
    // 3 and 700 share no factor, so i*3%700 gives each key from 0 to 699 exactly once; for
    // example, i=234 gives 2.
    r.setInt(0, i * 3 % 700);
    r.setString(1, "nome " + std::to_string(699 - i));
    // Rows with i%3 == 0 get a 200-byte memo, and the others get an empty one.
    r.setString(2, i % 3 ? "" : std::string(200, char('a' + i % 26)));  // some memos live in the .MB
    t->insert(r);
  }
  IndexDef byName;
  byName.fields = {1};
  t->addIndex(byName);
  // A vector holding another table's records, then the same vector batch after batch.
  std::vector<Record> rows(5, Record(Schema::Make({{"X", FieldType::Short, 2}}, 0)));
  for (int order : {0, 1}) {
    // The batches start at the front, inside blocks, 10 rows before the end (690) and at the end
    // (700), where they are empty.
    for (uint32_t from : {0u, 95u, 330u, 690u, 700u}) {
      t->readRows(order, from, 97, rows);
      // The batch size is min(97, 700-from): 10 rows from 690, none from 700.
      ASSERT_EQ(rows.size(), std::min<size_t>(97, 700 - from)) << order << " " << from;
      for (size_t i = 0; i < rows.size(); ++i) {
        const Record one = t->readRow(order, from + uint32_t(i));
        // Each batched row must match a single readRow in bytes, record number and memo text.
        ASSERT_EQ(rows[i].data(), one.data()) << order << " " << from + i;
        ASSERT_EQ(rows[i].recNo(), one.recNo());
        ASSERT_EQ(rows[i].getString(2), one.getString(2));
      }
      std::vector<uint8_t> bytes(3, 0xEE);  // appended after what is there
      ASSERT_EQ(t->readRowBytes(order, from, 97, bytes), rows.size());
      // The bytes are appended after the three already there, one recordSize per row.
      ASSERT_EQ(bytes.size(), 3 + rows.size() * size_t(t->schema()->recordSize));
      for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_TRUE(std::equal(rows[i].data().begin(), rows[i].data().end(),
                               bytes.begin() + 3 + std::ptrdiff_t(i * rows[i].data().size())));
      if (!rows.empty()) rows[0].setString(2, "mudado");  // a change in the vector is gone at the next read
    }
  }
  // The last batch, from 700, was empty, so rows[0] was changed in an earlier pass; this read must
  // replace that change with the stored memo.
  t->readRows(0, 0, 3, rows);
  EXPECT_EQ(rows[0].getString(2), t->readRow(0, 0).getString(2));
}

// Text read into a reused buffer is the text getString returns, whatever the buffer held.
TEST(RecordText, ReadIntoABufferGivesTheSameTextAsGetString) {
  // The same checks run under both code pages.
  for (uint16_t cp : {1252, 850}) {
    Record r(Schema::Make({{"Nome", FieldType::Alpha, 20}, {"Preco", FieldType::Money, 8}}, 0, cp));
    r.setDouble(1, 12.5);
    // The buffer starts longer than any text, so getString must replace its contents, not write
    // over the front.
    std::string buf(40, '#');
    for (std::string text :
         {"", "Café", "abcdefgh", "Produto 12345678", "abcdefghij0123456789", "ação e pão", "12345678901234567é"}) {
      r.setString(0, text);
      r.getString(0, buf);
      EXPECT_EQ(buf, text) << cp;
      EXPECT_EQ(buf, r.getString(0)) << cp;
      // The money field is also read as text into the same buffer.
      r.getString(1, buf);
      EXPECT_EQ(buf, "12.5");
    }
    // A cleared field reads as the empty string.
    r.clear(0);
    r.getString(0, buf);
    EXPECT_EQ(buf, "");
  }
}

TEST_F(TableTest, UpdateWithKeyChangeMovesTheRecordAndSeekFindsIt) {
  std::string p = path("MOVE.DB");
  TableDef d;
  d.fields = {{"Nome", FieldType::Alpha, 10}, {"Num", FieldType::Short, 2}, {"Obs", FieldType::Alpha, 5}};
  // The key is two fields, Nome then Num. The eight rows sort as ana 1, ana 2, bia 1, bia 2, caio
  // 1, caio 2, davi 1, davi 2, at positions 0 to 7.
  d.keyFields = 2;
  Table::Create(p, d);
  auto t = Table::Open(p);
  for (const char* n : {"ana", "bia", "caio", "davi"})
    for (int k = 1; k <= 2; ++k) {
      Record r = t->newRecord();
      r.setString(0, n);
      r.setInt(1, k);
      t->insert(r);
    }
  Record key = t->newRecord();
  key.setString(0, "bi");
  // "bi" matches no whole name, so the exact seek returns -1, while the prefix and nearest seeks
  // land on bia 1 at 2.
  EXPECT_EQ(t->seek(0, key, 1, SeekMode::Exact), -1);
  EXPECT_EQ(t->seek(0, key, 1, SeekMode::Prefix), 2);
  EXPECT_EQ(t->seek(0, key, 1, SeekMode::Nearest), 2);
  key.setString(0, "bia");
  EXPECT_EQ(t->seek(0, key, 1, SeekMode::After), 4);  // past both "bia" rows
  key.setString(0, "caio");
  key.setInt(1, 2);
  // A two-field seek on caio 2 finds position 5.
  EXPECT_EQ(t->seek(0, key, 2, SeekMode::Exact), 5);
  key.setString(0, "zz");
  // A key past every row gives the record count, 8.
  EXPECT_EQ(t->seek(0, key, 1, SeekMode::Nearest), 8);

  // Renamed to "eva", ana 1 moves to the end at 7, and ana 2 becomes row 0.
  Record old = t->readRow(0, 0);  // ana 1
  Record moved = old;
  moved.setString(0, "eva");
  moved.setString(2, "x");
  t->update(old, moved);
  EXPECT_EQ(t->readRow(0, 7).getString(0), "eva");
  EXPECT_EQ(t->readRow(0, 0).getInt(1), 2);
  // the stale copy no longer matches
  EXPECT_THROW(t->update(old, moved), EParadox);
  // Changing the eva row to bia 1 clashes with the row already holding that key.
  Record clash = t->readRow(0, 7);
  Record c2 = clash;
  c2.setString(0, "bia");
  c2.setInt(1, 1);
  EXPECT_THROW(t->update(clash, c2), EKeyViolation);
  // Neither failed update changed the count.
  EXPECT_EQ(t->recordCount(), 8u);
}

TEST_F(TableTest, UnkeyedTableKeepsInsertOrderAndDeletesCloseGaps) {
  std::string p = path("LOG.DB");
  TableDef d;
  d.fields = {{"Linha", FieldType::Alpha, 40}};
  d.blockSize = 2048;
  Table::Create(p, d);
  auto t = Table::Open(p);
  for (int i = 0; i < 200; ++i) {
    Record r = t->newRecord();
    r.setString(0, "linha " + std::to_string(i));
    // In an unkeyed table insert returns the new row's position, which is its insert number.
    EXPECT_EQ(t->insert(r), uint32_t(i));
  }
  // Removing row 10 shifts the later rows down by one, so row 10 now holds "linha 11".
  t->remove(t->readRow(0, 10));
  Record r = t->readRow(0, 10);
  EXPECT_EQ(r.getString(0), "linha 11");
  Record r2 = r;
  r2.setString(0, "trocada");
  t->update(r, r2);
  t.reset();
  t = Table::Open(p);
  EXPECT_EQ(t->recordCount(), 199u);
  EXPECT_EQ(t->readRow(0, 10).getString(0), "trocada");
  // 199 rows are left; the last, at 198, is "linha 199".
  EXPECT_EQ(t->readRow(0, 198).getString(0), "linha 199");
}

TEST_F(TableTest, TablesOfOtherCodePagesAreWrittenInTheirOwnCodePage) {
  std::string p = path("DOS.DB");
  TableDef d;
  d.fields = {{"Nome", FieldType::Alpha, 10}, {"Qtd", FieldType::Short, 2}};
  d.keyFields = 1;
  d.codePage = 850;
  Table::Create(p, d);
  {
    auto t = Table::Open(p);
    // A table in code page 850 opens for writing.
    EXPECT_FALSE(t->readOnly());
    for (const char* nome : {"ação", "pão", "maçã"}) {
      Record r = t->newRecord();
      r.setString(0, nome);
      r.setInt(1, 1);
      t->insert(r);
    }
    Record euro = t->newRecord();
    EXPECT_THROW(euro.setString(0, "€"), EParadox);  // not in code page 850
    Record r = t->readRow(0, 0);
    Record u = r;
    u.setInt(1, 7);
    t->update(r, u);
  }
  auto bytes = fileBytes(p);
  TableHeader h = TableHeader::Parse(bytes);
  EXPECT_EQ(h.codePage, 850);
  EXPECT_EQ(h.sortOrderName, "ascii");
  EXPECT_EQ(CheckHeaderReadingRules(bytes), "");
  // The header size is the little-endian 16 bits at offset 2; the first record starts 6 bytes past
  // it, after the block's own header.
  const uint16_t hs = codec::Le16(&bytes[2]);
  const uint8_t cp850[] = {'a', 0x87, 0xC6, 'o'};  // "ação" in code page 850, the first key
  EXPECT_TRUE(std::equal(std::begin(cp850), std::end(cp850), bytes.begin() + hs + 6));
  auto t = Table::Open(p);
  EXPECT_EQ(t->readRow(0, 0).getString(0), "ação");
  EXPECT_EQ(t->readRow(0, 0).getInt(1), 7);
  Record key = t->newRecord();
  key.setString(0, "pão");
  // In code page 850 bytes the keys sort as ação, maçã, pão, so pão is at 2.
  EXPECT_EQ(t->seek(0, key, 1, SeekMode::Exact), 2);
  EXPECT_TRUE(t->verify().empty());
  IndexDef ci;
  ci.name = "SemCaixa";
  ci.fields = {0};
  ci.caseInsensitive = true;
  EXPECT_THROW(t->addIndex(ci), EParadox);  // case folding follows Windows-1252 only
  t.reset();
  // a code page nothing here converts is refused, and a keyed table whose order is not by byte
  // value is read only
  d.codePage = 65001;
  EXPECT_THROW(Table::Create(path("UTF.DB"), d), EParadox);
  // The last "ascii" in the file, the sort order name, is replaced by "intl" and a NUL, five bytes
  // over five. The file is then written back whole.
  const size_t name = std::string(bytes.begin(), bytes.end()).rfind("ascii");
  ASSERT_NE(name, std::string::npos);
  std::copy_n("intl\0", 5, bytes.begin() + long(name));
  {
    std::ofstream o(p, std::ios::binary);
    o.write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  }
  EXPECT_TRUE(Table::Open(p)->readOnly());
}

TEST_F(TableTest, BadHeadersAndEncryptedTablesAreRefusedWithTypedErrors) {
  std::string p = path("CRIPTO.DB");
  TableDef d;
  d.fields = {{"Nome", FieldType::Alpha, 10}};
  Table::Create(p, d);
  auto good = fileBytes(p);
  auto write = [&](std::vector<uint8_t> b) {
    std::ofstream o(p, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(b.data()), long(b.size()));
  };
  auto b = good;
  codec::SetLe32(&b[hdr::Encryption2], 0x12345678);  // version 4+ keeps the real code here
  write(b);
  EXPECT_THROW(Table::Open(p), EEncryptedTable);
  b = good;
  codec::SetLe16(&b[hdr::NumFields], 0);
  write(b);
  EXPECT_THROW(Table::Open(p), EInvalidHeader);
  b = good;
  b.resize(100);
  write(b);
  EXPECT_THROW(Table::Open(p), EInvalidHeader);
  b = good;
  codec::SetLe16(&b[hdr::KeyFields], 2);  // more key fields than fields
  write(b);
  EXPECT_THROW(Table::Open(p), EInvalidHeader);
  b = good;
  const size_t nameAt = 0x78 + 2 + 4 + 4;  // after one field's type, the pointers and one field number
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(&b[nameAt])), "CRIPTO.DB");
  // 261 bytes of 'A' with no terminator; the open still reads a name of exactly 261 'A's.
  std::fill(b.begin() + nameAt, b.begin() + nameAt + 261, uint8_t('A'));  // no terminator
  write(b);
  EXPECT_EQ(HeaderOf(*Table::Open(p)).tableName, std::string(261, 'A'));
}

TEST_F(TableTest, ValFileAndItsStampAreLeftAsTheyAre) {
  std::string p = path("VAL.DB");
  TableDef d;
  d.fields = {{"Cod", FieldType::Long, 4}};
  d.keyFields = 1;
  Table::Create(p, d);
  // The VAL file's first byte is set equal to the table's stamp byte before any write.
  const uint8_t stamp = fileBytes(p)[hdr::ChangeStamp];
  const std::vector<uint8_t> val = {stamp, 0x0C, 0, 1, 2, 3};
  {
    std::ofstream o(path("VAL.VAL"), std::ios::binary);
    o.write(reinterpret_cast<const char*>(val.data()), long(val.size()));
  }
  {
    auto t = Table::Open(p);
    for (int i = 0; i < 50; ++i) {
      Record r = t->newRecord();
      r.setInt(0, i);
      t->insert(r);
    }
    t->remove(t->readRow(0, 3));
  }
  EXPECT_EQ(fileBytes(p)[hdr::ChangeStamp], stamp);  // changes only with the structure
  EXPECT_EQ(fileBytes(path("VAL.VAL")), val);
}

TEST_F(TableTest, WideTableWithHeaderOverOneUnitReopensWithItsIndex) {
  std::string p = path("WIDE.DB");
  TableDef d;
  d.fields.push_back({"Codigo", FieldType::Long, 4});
  // 149 Shorts with long names after the key make the header grow past the size checked below.
  for (int i = 1; i < 150; ++i) d.fields.push_back({"Campo_numero_" + std::to_string(i), FieldType::Short, 2});
  d.keyFields = 1;
  Table::Create(p, d);
  {
    auto t = Table::Open(p, OpenMode::Exclusive);
    IndexDef x;
    x.fields = {149};
    t->addIndex(x);
  }
  // Byte 3 is the high byte of the little-endian header size read at offset 2.
  ASSERT_GT(fileBytes(p)[3], 0x08);  // the header takes more than 0x800 bytes
  auto t = Table::Open(p);
  for (int i = 3; i >= 1; --i) {
    Record r = t->newRecord();
    r.setInt(0, i);
    // Keys 3, 2 and 1 get 7, 8 and 9 in field 149, so the secondary order starts with 7 while the
    // primary order starts with key 1.
    r.setInt(149, 10 - i);
    t->insert(r);
  }
  t = Table::Open(p);
  ASSERT_EQ(t->schema()->fields.size(), 150u);
  EXPECT_EQ(t->readRow(0, 0).getInt(0), 1);
  EXPECT_EQ(t->readRow(1, 0).getInt(149), 7);
}

// A memo length damaged in the record is caught against the blob block before anything is
// allocated: never gigabytes, never another memo's bytes; verify reports the row.
TEST_F(TableTest, DamagedMemoLengthsAreRefusedAndReported) {
  std::string p = path("MEMOS.DB");
  TableDef d;
  d.fields = {{"Cod", FieldType::Long, 4}, {"Obs", FieldType::Memo, 10}};
  Table::Create(p, d);
  // Memos of 101, 300 and 6000 bytes for rows 0, 1 and 2.
  const std::string shared(101, 'a'), other(300, 'b'), single(6000, 'c');
  {
    auto t = Table::Open(p, OpenMode::Exclusive);  // the rows reach the table file when it closes
    int cod = 0;
    for (const std::string* v : {&shared, &other, &single}) {
      Record r = t->newRecord();
      r.setInt(0, ++cod);
      r.setString(1, *v);
      t->insert(r);
    }
  }
  const auto good = fileBytes(p);
  const TableHeader h = HeaderOf(*Table::Open(p, OpenMode::Exclusive));
  const size_t recordSize = h.recordSize, first = size_t(h.headerSize) + 6;  // after the block's own header
  const size_t lengthAt = 4 + size_t(h.fields[1].size) - 10 + 4;             // Cod, the leader, the blob's place
  struct Case {
    int row;
    uint32_t length;
  } cases[] = {{0, 1601}, {0, 0xF0000000u}, {2, 0xF0000000u}, {2, 6001}};
  for (const auto& c : cases) {
    auto b = good;
    uint8_t* lenAt = &b[first + size_t(c.row) * recordSize + lengthAt];
    // The undamaged lengths are checked first, so the offset math is known to point at the memo
    // length.
    ASSERT_EQ(codec::Le32(lenAt), uint32_t(c.row == 0 ? 101 : 6000));
    codec::SetLe32(lenAt, c.length);
    {
      std::ofstream o(p, std::ios::binary | std::ios::trunc);
      o.write(reinterpret_cast<const char*>(b.data()), long(b.size()));
    }
    auto t = Table::Open(p);
    EXPECT_THROW(t->readRow(0, uint32_t(c.row)).getString(1), EParadox) << c.row << " " << c.length;
    // Row 1, left whole, still reads its 300 bytes after the others are refused.
    EXPECT_EQ(t->readRow(0, 1).getString(1), other);
    EXPECT_FALSE(t->verify().empty()) << c.row << " " << c.length;
  }
}

// A keyed table whose header lost its key (count 0, or the unkeyed file type) is not taken for
// an unkeyed one: verify reports the disagreement with its primary index, and nothing is written.
TEST_F(TableTest, AHeaderThatLostItsKeyIsReportedAndNotWritten) {
  std::string p = path("CHAVE.DB");
  TableDef d;
  d.fields = {{"Cod", FieldType::Long, 4}, {"Nome", FieldType::Alpha, 10}};
  d.keyFields = 1;
  Table::Create(p, d);
  {
    auto t = Table::Open(p, OpenMode::Exclusive);
    for (int i = 1; i <= 3; ++i) {
      Record r = t->newRecord();
      r.setInt(0, i);
      r.setString(1, "n" + std::to_string(i));
      t->insert(r);
    }
  }
  const auto good = fileBytes(p);
  // Damage 0 sets the key count to 0; damage 1 sets the file type byte to 2.
  for (int damage = 0; damage < 2; ++damage) {
    auto b = good;
    if (damage == 0)
      codec::SetLe16(&b[hdr::KeyFields], 0);
    else
      b[hdr::FileTypeOff] = 2;
    {
      std::ofstream o(p, std::ios::binary | std::ios::trunc);
      o.write(reinterpret_cast<const char*>(b.data()), long(b.size()));
    }
    auto t = Table::Open(p);
    EXPECT_FALSE(t->verify().empty()) << damage;
    Record r = t->newRecord();
    r.setInt(0, 1);  // a duplicate of the first key
    EXPECT_THROW(t->insert(r), EParadox) << damage;
    // The refused insert left the three rows as they were.
    EXPECT_EQ(t->recordCount(), 3u);
  }
}
