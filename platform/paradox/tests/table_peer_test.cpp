// Our files read by pxlib (a second reader) and pxlib's files read by us; the header
// reading rules of the table utility accepted by every data and index file we write;
// secondary indexes and the .PX following every change.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/paradox/format/csv.h"
#include "platform/paradox/format/header.h"
#include "platform/paradox/format/table_impl.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/tests/table_fixture.h"

using namespace paradox;
using paradox_test::TableTest;

namespace {

std::string RunCommand(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return "popen failed";
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = ::pclose(p);
  if (rc != 0) out += "\n<exit " + std::to_string(rc) + ">";
  return out;
}

std::string Csv(Table& t) {
  std::ostringstream o;
  WriteCsv(t, o);
  return o.str();
}

// Line by line, so a difference shows the one row that differs.
void ExpectSameLines(const std::string& ours, const std::string& peer) {
  std::istringstream a(ours), b(peer);
  std::string la, lb;
  int line = 0;
  while (true) {
    bool ga = bool(std::getline(a, la)), gb = bool(std::getline(b, lb));
    ++line;
    if (!ga && !gb) break;
    ASSERT_EQ(ga, gb) << "line count differs at " << line << ": " << (ga ? la : lb);
    ASSERT_EQ(la, lb) << "line " << line;
  }
}

TableDef Products() {
  TableDef d;
  d.fields = {
      {"Codigo", FieldType::Alpha, 13},  {"Descricao", FieldType::Alpha, 40}, {"Preco", FieldType::Money, 8},
      {"Estoque", FieldType::Number, 8}, {"Grupo", FieldType::Short, 2},      {"Cadastro", FieldType::Date, 4},
      {"Ativo", FieldType::Logical, 1},  {"Hora", FieldType::Time, 4},        {"Alterado", FieldType::Timestamp, 8},
      {"Seq", FieldType::Long, 4},       {"Obs", FieldType::Memo, 20},        {"Valor", FieldType::BCD, 3}};
  d.keyFields = 1;
  d.blockSize = 2048;
  return d;
}

void FillProduct(Record& r, int i) {
  char code[16];
  std::snprintf(code, sizeof code, "789%010d", (i * 7919) % 1000003);
  r.setString(0, code);
  r.setString(1, i % 3 == 0 ? "Pão de queijo, \"mineiro\"" : "Item nº " + std::to_string(i));
  r.setDouble(2, i * 0.01 + 1.005);
  r.setDouble(3, i % 5 == 0 ? -0.0 : -i / 8.0);
  r.setInt(4, i % 7);
  r.setDate(5, DaysFromCivil(2023, 1, 1) + i);
  r.setBool(6, i % 2 == 1);
  r.setTime(7, (i * 1237) % 86400000);
  r.setTimestamp(8, (double(DaysFromCivil(2024, 6, 1) + i) * 86400 + i) * 1000 + 999);
  r.setInt(9, -i);
  if (i % 4 == 0) r.setString(10, i % 8 == 0 ? "curto" : std::string(300, 'm') + "\r\nfim, ok");
  if (i % 6 != 0) r.setBcd(11, std::to_string(i) + ".125");
}

}  // namespace

TEST_F(TableTest, PxlibReadsOurTablesWithTheSameValues) {
  // Debian's pxlib 0.6.8 aborts (stack smashing in PX_open_blob_file) on any .MB, its own
  // included, so the peer compares a table whose memo field is left blank: no .MB then.
  // In Windows-1252 and in a DOS code page (pxlib converts by the header's code page).
  for (uint16_t cp : {1252, 850}) {
    std::string p = path("PRODUTOS" + std::to_string(cp) + ".DB");
    TableDef d = Products();
    d.codePage = cp;
    Table::Create(p, d);
    auto t = Table::Open(p);
    std::vector<int> order(400);
    for (int i = 0; i < 400; ++i) order[size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    for (int i : order) {
      Record r = t->newRecord();
      FillProduct(r, i);
      r.clear(10);
      t->insert(r);
    }
    for (uint32_t k = 0; k < 400; k += 9) t->remove(t->readRow(0, k - k / 9));
    std::string ours = Csv(*t);
    EXPECT_EQ(ours.substr(0, ours.find('\n')), "#records=355 fields=12 keyfields=1");
    EXPECT_NE(ours.find("Pão de queijo"), std::string::npos);
    ExpectSameLines(ours, RunCommand(std::string(PXPEER_PATH) + " --csv " + p + " 2>&1"));
  }
}

// Every row removed, the blocks go to the free list, linked through the word that links the
// chain; rows written again take those blocks back, and what links them is the chain alone:
// pxlib follows it to the same rows, keyed and appended, from a table emptied row by row.
TEST_F(TableTest, BlocksTakenBackFromTheFreeListLinkOnlyTheChain) {
  struct Case {
    int keys, before, after;
  };
  for (const Case& c : {Case{1, 120, 12}, Case{0, 120, 12}, Case{1, 200, 70}, Case{0, 60, 1}}) {
    SCOPED_TRACE(std::to_string(c.keys) + " " + std::to_string(c.before) + " " + std::to_string(c.after));
    const std::string p = path("FREED" + std::to_string(c.keys) + std::to_string(c.before) + ".DB");
    TableDef d = Products();
    d.keyFields = c.keys;
    Table::Create(p, d);
    auto t = Table::Open(p);
    auto put = [&](int from, int n) {
      for (int i = from; i < from + n; ++i) {
        Record r = t->newRecord();
        FillProduct(r, i);
        r.clear(10);
        t->insert(r);
      }
    };
    put(0, c.before);
    while (t->recordCount() > 0) t->remove(t->readRow(0, t->recordCount() - 1));
    put(1000, c.after);
    const std::string ours = Csv(*t);
    EXPECT_EQ(ours.substr(0, ours.find('\n')),
              "#records=" + std::to_string(c.after) + " fields=12 keyfields=" + std::to_string(c.keys));
    // A chain that loops back keeps pxlib reading for ever: stopped, it fails here.
    ExpectSameLines(ours, RunCommand("timeout 60 " + std::string(PXPEER_PATH) + " --csv " + p + " 2>&1"));
  }
}

TEST_F(TableTest, CsvFormatsEachTypeAsSpecified) {
  std::string p = path("FMT.DB");
  Table::Create(p, Products());
  auto t = Table::Open(p);
  Record r = t->newRecord();
  FillProduct(r, 8);
  r.setDouble(3, -0.0);
  t->insert(r);
  Record b = t->newRecord();
  b.setString(0, "0");
  t->insert(b);
  EXPECT_EQ(Csv(*t),
            "#records=2 fields=12 keyfields=1\n"
            "0,,,,,,,,,,,\n"
            "7890000063352,Item nº 8,1.085,0,1,2023-01-09,0,00:00:09,2024-06-09 00:00:08,-8,curto,8.125\n");
}

TEST_F(TableTest, WeReadUnkeyedTablesPxlibWrote) {
  std::string p = path("PEER.DB");
  ASSERT_EQ(RunCommand(std::string(PXPEER_PATH) + " --create " + p), "");
  auto t = Table::Open(p, OpenMode::ReadOnly);
  ASSERT_EQ(t->recordCount(), 300u);
  for (uint32_t r : {0u, 1u, 150u, 299u}) {
    Record rec = t->readRow(0, r);
    EXPECT_EQ(rec.getString(0), "item " + std::to_string(r) + (r % 2 ? " ação" : ""));
    EXPECT_EQ(rec.getInt(1), int64_t(r) * 7 - 100);
    if (r % 10 == 0)
      EXPECT_TRUE(rec.isNull(2));
    else
      EXPECT_DOUBLE_EQ(rec.getDouble(2), r * 1.25);
    EXPECT_EQ(rec.getDate(3), int32_t(738000 + r));
    EXPECT_EQ(rec.getBool(4), r % 2 == 1);
  }
  ExpectSameLines(Csv(*t), RunCommand(std::string(PXPEER_PATH) + " --csv " + p));
}

TEST_F(TableTest, WeReadMemosPxlibWroteInSharedAndSingleBlobBlocks) {
  // (pxlib 0.6.8 itself aborts reading any .MB back, its own included, so the check is ours)
  std::string p = path("MEMO.DB");
  ASSERT_EQ(RunCommand(std::string(PXPEER_PATH) + " --create-memo " + p), "");
  auto t = Table::Open(p, OpenMode::ReadOnly);
  ASSERT_EQ(t->recordCount(), 5u);
  const int sizes[] = {0, 5, 299, 1500, 6000};
  for (uint32_t r = 0; r < 5; ++r) {
    Record rec = t->readRow(0, r);
    EXPECT_EQ(rec.getString(0), "linha " + std::to_string(r));
    EXPECT_EQ(rec.getString(1), std::string(size_t(sizes[r]), char('a' + r))) << "row " << r;
  }
}

TEST_F(TableTest, EveryFileWePassesTheHeaderReadingRules) {
  std::string p = path("Regras.db");
  Table::Create(p, Products());
  auto t = Table::Open(p, OpenMode::Exclusive);
  for (int i = 0; i < 200; ++i) {
    Record r = t->newRecord();
    FillProduct(r, i);
    t->insert(r);
  }
  IndexDef single;
  single.fields = {1};
  t->addIndex(single);
  IndexDef composite;
  composite.name = "PorGrupo";
  composite.fields = {4, 1};
  t->addIndex(composite);
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    std::string name = entry.path().filename().string();
    std::string ext = name.substr(name.rfind('.') + 1);
    for (auto& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (ext != "DB" && ext[0] != 'X') continue;  // the files the utility reads this way
    auto bytes = fileBytes(entry.path().string());
    EXPECT_EQ(CheckHeaderReadingRules(bytes), "") << name;
    EXPECT_EQ(codec::Le16(&bytes[2]), 0x800) << name;  // restorable from a backup copy
    EXPECT_EQ(bytes[0x39], 0x0C) << name;
    ++checked;
  }
  EXPECT_EQ(checked, 3);  // .db, .X02, .XG0
  // and the rules do catch a damaged description
  auto bytes = fileBytes(p);
  bytes[0x51] ^= 1;
  EXPECT_NE(CheckHeaderReadingRules(bytes), "");
  bytes = fileBytes(p);
  codec::SetLe16(&bytes[0x21], 0);
  EXPECT_NE(CheckHeaderReadingRules(bytes), "");
  // the language driver written: Windows-1252, binary order
  TableHeader h = TableHeader::Parse(fileBytes(p));
  EXPECT_EQ(h.codePage, 1252);
  EXPECT_EQ(h.sortOrder, kSortOrderAnsiBinary);
  EXPECT_EQ(h.sortOrderName, "DBWINUS0");
}

TEST_F(TableTest, SecondaryIndexesAndPrimaryIndexFollowEveryChange) {
  std::string p = path("IDX.DB");
  Table::Create(p, Products());
  auto t = Table::Open(p, OpenMode::Exclusive);
  IndexDef byName;
  byName.fields = {1};
  t->addIndex(byName);
  std::mt19937 rng(5);
  std::vector<Record> live;
  for (int i = 0; i < 600; ++i) {
    Record r = t->newRecord();
    FillProduct(r, i);
    r.setString(1, "nome " + std::to_string(rng() % 1000));
    t->insert(r);
  }
  IndexDef byGroup;
  byGroup.name = "Grupo";
  byGroup.fields = {4, 1};
  t->addIndex(byGroup);  // built over existing rows
  for (int round = 0; round < 300; ++round) {
    uint32_t n = t->recordCount();
    Record r = t->readRow(0, rng() % n);
    if (round % 3 == 0) {
      t->remove(r);
    } else {
      Record c = r;
      c.setString(1, "mudado " + std::to_string(rng() % 1000));
      if (round % 3 == 2) c.setString(0, "999" + std::to_string(round));  // key change
      t->update(r, c);
    }
  }
  t.reset();
  t = Table::Open(p);
  ASSERT_EQ(t->orderCount(), 3);
  {
    auto other = Table::Open(p);
    EXPECT_THROW(t->addIndex(byName), ETableLocked);  // not while another has the table open
  }
  const uint32_t n = t->recordCount();
  EXPECT_EQ(n, 500u);
  for (int o = 1; o < 3; ++o) {
    std::vector<std::string> want, got;
    for (uint32_t k = 0; k < n; ++k) {
      Record r = t->readRow(0, k);
      std::string key;
      for (int f : t->order(o).fields)
        key += std::string(reinterpret_cast<const char*>(r.fieldData(f)), size_t(t->field(f).storedBytes()));
      want.push_back(key + r.keyBytes());
      Record s = t->readRow(o, k);
      std::string sk;
      for (int f : t->order(o).fields)
        sk += std::string(reinterpret_cast<const char*>(s.fieldData(f)), size_t(t->field(f).storedBytes()));
      got.push_back(sk + s.keyBytes());
    }
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << "order " << o;
    // each entry's hint names the data block that holds its record now, after splits and merges
    auto& impl = t->impl();
    BlockFile& x = *impl.secs[size_t(o - 1)].x;
    int stale = 0;
    for (uint32_t k = 0; k < n; ++k) {
      const uint8_t* e = x.recordAt(x.posOfRow(k));
      const uint16_t hint = uint16_t(codec::GetShort(e + x.recordSize() - 2));
      const int64_t row = t->rowOf(0, t->readRow(o, k));
      ASSERT_GE(row, 0);
      if (hint != impl.db->blockAt(impl.db->posOfRow(uint32_t(row)).chainIdx)) ++stale;
    }
    EXPECT_EQ(stale, 0) << "order " << o;
  }
  // seek by the secondary order, and the row of a record in it
  Record probe = t->readRow(1, 250);
  Record key = t->newRecord();
  key.setString(1, probe.getString(1));
  int64_t at = t->seek(1, key, 1, SeekMode::Exact);
  ASSERT_GE(at, 0);
  EXPECT_EQ(t->readRow(1, uint32_t(at)).getString(1), probe.getString(1));
  EXPECT_EQ(t->rowOf(1, probe), 250);
  // the .PX on disk matches the chain
  EXPECT_EQ(t->impl().px->verify(*t->impl().db, 1), "");
  // an index that disagrees with the data (here: a record count) is not trusted at open
  {
    auto px = fileBytes(path("IDX.PX"));
    const uint16_t hs = codec::Le16(&px[2]);
    const size_t entry = hs + 6 + 13 + 2;  // first level-1 entry: key (13), block, count
    px[entry + 1] ^= 0x01;
    std::ofstream o(path("IDX.PX"), std::ios::binary);
    o.write(reinterpret_cast<const char*>(px.data()), long(px.size()));
  }
  t.reset();
  t = Table::Open(p, OpenMode::Exclusive);
  EXPECT_EQ(t->recordCount(), n);
  std::vector<Record> all;
  t->readRows(0, 0, n, all);
  for (size_t k = 1; k < all.size(); ++k) EXPECT_LT(all[k - 1].keyBytes(), all[k].keyBytes());
  auto problems = t->verify();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].code, 15);
  t->dropIndex("Grupo");
  EXPECT_EQ(t->orderCount(), 2);
  EXPECT_FALSE(std::filesystem::exists(path("IDX.XG0")));
}

TEST_F(TableTest, VerifyFindsDamageInTheTableAndItsIndexes) {
  std::string p = path("VER.DB");
  Table::Create(p, Products());
  auto t = Table::Open(p, OpenMode::Exclusive);
  for (int i = 0; i < 300; ++i) {
    Record r = t->newRecord();
    FillProduct(r, i);
    t->insert(r);
  }
  IndexDef byName;
  byName.fields = {1};
  t->addIndex(byName);
  EXPECT_TRUE(t->verify().empty());
  t.reset();
  // swap the first two records of the first block: keys out of order
  auto bytes = fileBytes(p);
  uint16_t hs = codec::Le16(&bytes[2]), rs = codec::Le16(&bytes[0]);
  size_t first = hs + 6;
  std::vector<uint8_t> tmp(bytes.begin() + long(first), bytes.begin() + long(first + rs));
  std::copy(bytes.begin() + long(first + rs), bytes.begin() + long(first + 2 * rs), bytes.begin() + long(first));
  std::copy(tmp.begin(), tmp.end(), bytes.begin() + long(first + rs));
  {
    std::ofstream o(p, std::ios::binary | std::ios::in | std::ios::out);
    o.write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  }
  t = Table::Open(p);
  std::vector<int> codes;
  for (auto& pr : t->verify()) codes.push_back(pr.code);
  EXPECT_NE(std::find(codes.begin(), codes.end(), 31), codes.end());
  // a cancelled check stops with its own error
  EXPECT_THROW(t->verify([](uint64_t, uint64_t) { return false; }), EParadox);
}

// Unique, descending and case-insensitive secondary indexes: each kept in its own order through
// inserts, updates and deletes, read back by pxlib in that order, and a unique one refuses a
// repeated value with nothing written.
TEST_F(TableTest, UniqueDescendingAndCaseInsensitiveIndexesKeepTheirOrder) {
  struct Case {
    IndexDef def;
    std::string ext;
    uint8_t flags;  // byte 0x55 of the .Xnn
  };
  auto def = [](std::string name, std::vector<int> fields, bool unique, bool desc, bool ci) {
    IndexDef d;
    d.name = std::move(name);
    d.fields = std::move(fields);
    d.unique = unique;
    d.descending = desc;
    d.caseInsensitive = ci;
    return d;
  };
  const std::vector<Case> cases = {
      {def("", {1}, false, true, false), ".X02", 0x11},
      {def("NomeSemCaixa", {1}, false, false, true), ".XG0", 0x21},
      {def("SeqUnica", {9}, true, false, false), ".XG1", 0x41},
      {def("NomeGrupo", {1, 4}, true, true, true), ".XG2", 0x71},
  };
  std::string p = path("ORD.DB");
  Table::Create(p, Products());
  auto t = Table::Open(p, OpenMode::Exclusive);
  std::mt19937 rng(11);
  auto name = [&](int i) {
    static const char* const words[] = {"pao", "Pao", "PAO", "bolo", "Bolo", "cafe", "CAFE", "leite"};
    return std::string(words[rng() % 8]) + " " + std::to_string(i % 40);
  };
  for (int i = 0; i < 300; ++i) {
    Record r = t->newRecord();
    FillProduct(r, i);
    r.setString(1, name(i) + "#" + std::to_string(i));  // unique with any group
    r.setInt(4, i % 3);
    t->insert(r);
  }
  for (auto& c : cases) t->addIndex(c.def);
  ASSERT_EQ(t->orderCount(), 5);
  for (auto& c : cases) {
    auto x = fileBytes(path("ORD" + c.ext));
    ASSERT_GT(x.size(), 0x56u) << c.ext;
    EXPECT_EQ(x[0x55], c.flags) << c.ext;
  }
  for (int round = 0; round < 200; ++round) {
    uint32_t n = t->recordCount();
    Record r = t->readRow(0, rng() % n);
    if (round % 4 == 0) {
      t->remove(r);
    } else {
      Record u = r;
      u.setString(1, name(round) + "@" + std::to_string(round));
      u.setInt(9, 100000 + round);
      if (round % 4 == 3) u.setString(0, "999" + std::to_string(round));  // key change
      t->update(r, u);
    }
  }
  t.reset();
  t = Table::Open(p, OpenMode::Exclusive);
  EXPECT_TRUE(t->verify().empty());
  const uint32_t n = t->recordCount();
  auto folded = [](std::string s) {  // ASCII is enough: accented letters are checked by seek below
    for (auto& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return s;
  };
  for (size_t o = 1; o <= cases.size(); ++o) {
    const IndexDef& d = t->order(int(o));
    EXPECT_EQ(d.unique, cases[o - 1].def.unique);
    EXPECT_EQ(d.descending, cases[o - 1].def.descending);
    EXPECT_EQ(d.caseInsensitive, cases[o - 1].def.caseInsensitive);
    // Each row compared with the next by the index's own rule, written here from its definition.
    auto keyOf = [&](const Record& r) {
      std::vector<std::string> k;
      for (int f : d.fields) {
        std::string v(reinterpret_cast<const char*>(r.fieldData(f)), size_t(t->field(f).storedBytes()));
        k.push_back(d.caseInsensitive && t->field(f).type == FieldType::Alpha ? folded(v) : v);
      }
      return k;
    };
    std::vector<Record> rows;
    t->readRows(int(o), 0, n, rows);
    ASSERT_EQ(rows.size(), n);
    for (uint32_t k = 1; k < n; ++k) {
      auto a = keyOf(rows[k - 1]), b = keyOf(rows[k]);
      if (d.descending) std::swap(a, b);
      ASSERT_TRUE(a < b || (a == b && !d.unique && rows[k - 1].keyBytes() < rows[k].keyBytes()))
          << "order " << o << " row " << k;
    }
    // pxlib reads the index file in the same order
    std::string peer = RunCommand(std::string(PXPEER_PATH) + " --csv " + path("ORD" + cases[o - 1].ext));
    std::istringstream lines(peer);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("#records=" + std::to_string(n) + " ", 0), 0u) << peer.substr(0, 200);
    for (uint32_t k = 0; k < n && std::getline(lines, line); ++k) {
      std::string first = rows[k].getString(d.fields[0]);
      if (t->field(d.fields[0]).type != FieldType::Alpha) first = std::to_string(rows[k].getInt(d.fields[0]));
      ASSERT_EQ(line.rfind(first + ",", 0), 0u) << "order " << o << " row " << k << ": " << line;
    }
  }
  // seek through the case-insensitive order, accents included
  Record r = t->readRow(0, 0);
  Record u = r;
  u.setString(1, "Ação Única");
  t->update(r, u);
  Record key = t->newRecord();
  key.setString(1, "AÇÃO ÚNICA");
  int64_t at = t->seek(2, key, 1, SeekMode::Exact);
  ASSERT_GE(at, 0);
  EXPECT_EQ(t->readRow(2, uint32_t(at)).getString(1), "Ação Única");
  EXPECT_LT(t->seek(1, key, 1, SeekMode::Exact), 0) << "the case-sensitive order tells them apart";

  // a repeated value in a unique index: refused, nothing written
  auto family = [&] {
    std::vector<std::vector<uint8_t>> all;
    for (const char* e : {".DB", ".PX", ".X02", ".XG0", ".XG1", ".XG2", ".YG1"})
      all.push_back(fileBytes(path("ORD") + e));
    return all;
  };
  const auto before = family();
  Record a = t->readRow(0, 1), b = t->readRow(0, 2);
  Record dup = t->newRecord();
  FillProduct(dup, 5000);
  dup.setString(1, "outro nome");
  dup.setInt(9, a.getInt(9));
  EXPECT_THROW(t->insert(dup), EKeyViolation);
  Record moved = b;
  moved.setInt(9, a.getInt(9));
  EXPECT_THROW(t->update(b, moved), EKeyViolation);
  Record sameNameOtherCase = b;  // NomeGrupo: name and group, case-insensitive
  sameNameOtherCase.setString(1, folded(a.getString(1)));
  sameNameOtherCase.setInt(4, a.getInt(4));
  EXPECT_THROW(t->update(b, sameNameOtherCase), EKeyViolation);
  EXPECT_TRUE(family() == before) << "nothing written";
  EXPECT_EQ(t->recordCount(), n);
  Record own = b;  // a record keeps its own value
  own.setTime(7, 1234);
  EXPECT_NO_THROW(t->update(b, own));
  // and a unique index over values already repeated is not created
  IndexDef grupo = def("GrupoUnico", {4}, true, false, false);
  EXPECT_THROW(t->addIndex(grupo), EKeyViolation);
  EXPECT_FALSE(std::filesystem::exists(path("ORD.XG3")));
  EXPECT_EQ(t->orderCount(), 5);
  EXPECT_TRUE(t->verify().empty());
  // a case-insensitive index needs a name of its own
  EXPECT_THROW(t->addIndex(def("", {1}, false, false, true)), EParadox);
}
