#include "tabmend/orphans.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "platform/paradox/format/table.h"
#include "platform/paradox/storage/errors.h"
#include "platform/rtl/format.h"
#include "platform/rtl/paths.h"
#include "tabmend/rbld.h"
#include "tabmend/zelini.h"

namespace tabmend {

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> SplitString(const std::string& text, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(sep, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));  // nothing trimmed
    start = end + 1;
  }
  return out;
}

[[noreturn]] void RaiseInvalidRule(const std::string& section, const std::string& master, const std::string& mfields,
                                   const std::string& dfields) {
  throw std::runtime_error(rtl::Format("Invalid file %s for detail %s: \rMaster=%s\rMaster fields=%s\rDetail fields=%s",
                                       {"OCHECK.INI", section, master, mfields, dfields}));
}

std::string Identity(const std::string& path) { return Upper(LongPathName(rtl::ResolvePath(path))); }

std::vector<std::string> Values(const paradox::Record& r, const std::vector<int>& fields) {
  std::vector<std::string> v;
  for (int f : fields) v.push_back(r.isNull(f) ? std::string() : r.getString(f));
  return v;
}

std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += x + '\x1f';
  return s;
}

struct Rule {
  std::string master, mfields, dfields;
  std::vector<int> masterCols, detailCols;
  std::unique_ptr<paradox::Table> table;
  std::string identity;
  std::vector<int> masterKey;                             // primary key of the master
  std::map<std::string, std::vector<std::string>> keyOf;  // looked-up values -> master primary key
};

}  // namespace

bool TPendingOrphans::Contains(const std::string& table, const std::vector<std::string>& key) const {
  for (const auto& p : items_)
    if (p.table == table && p.keyValues == key && p.generation == generation) return true;
  return false;
}

void TPendingOrphans::AddRecord(const std::string& table, const std::vector<std::string>& key) {
  for (auto& p : items_)
    if (p.table == table && p.keyValues == key) {
      p.generation = generation;
      return;
    }
  items_.push_back({table, key, generation});
}

namespace {

// The rules MASTERn / MFIELDSn / DFIELDSn of the section, up to the first incomplete one.
std::vector<Rule> ReadRules(const TZelIniFile& rules, const std::string& section) {
  std::vector<Rule> out;
  for (int n = 1;; ++n) {
    Rule r;
    r.master = rules.ReadString(section, "MASTER" + std::to_string(n), "");
    r.mfields = rules.ReadString(section, "MFIELDS" + std::to_string(n), "");
    r.dfields = rules.ReadString(section, "DFIELDS" + std::to_string(n), "");
    if (r.master.empty() || r.mfields.empty() || r.dfields.empty()) return out;
    r.master = rtl::ChangeFileExt(r.master, ".DB");
    out.push_back(std::move(r));
  }
}

std::vector<int> PrimaryKey(paradox::Table& t) {
  for (const auto& ix : t.indexes())
    if (ix.primary) return ix.fields;
  return {};
}

// The detail table under check, opened alone.
struct Detail {
  std::unique_ptr<paradox::Table> table;
  std::string id;        // identity of its file, as the pending list names tables
  std::vector<int> key;  // primary key fields
};

// Opens the rule's master (the detail itself when the rule names it) and finds its columns; a
// rule that names a missing table or field is invalid.
void BindRule(Rule& r, const std::string& folder, const std::string& section, Detail& detail) {
  auto invalid = [&] { RaiseInvalidRule(section, r.master, r.mfields, r.dfields); };
  auto mlist = SplitString(r.mfields, ';'), dlist = SplitString(r.dfields, ';');
  if (mlist.empty() || mlist.size() != dlist.size()) invalid();
  if (!rtl::IsPlainFileName(r.master)) invalid();
  const std::string masterPath = AddBackslash(folder) + r.master;
  r.identity = Identity(masterPath);
  if (r.identity == detail.id) {
    r.table = nullptr;  // the detail table itself
  } else {
    try {
      r.table = paradox::Table::Open(masterPath, paradox::OpenMode::ReadOnly);
    } catch (const paradox::EParadox&) {
      invalid();
    }
  }
  paradox::Table& m = r.table ? *r.table : *detail.table;
  for (const auto& f : mlist) {
    int i = m.fieldIndex(f);
    if (i < 0) invalid();
    r.masterCols.push_back(i);
  }
  for (const auto& f : dlist) {
    int i = detail.table->fieldIndex(f);
    if (i < 0) invalid();
    r.detailCols.push_back(i);
  }
  r.masterKey = PrimaryKey(m);
}

// Every master row's looked-up values, with the master's primary key.
void LoadMasterKeys(Rule& r, paradox::Table& detail) {
  r.keyOf.clear();
  paradox::Table& m = r.table ? *r.table : detail;
  const uint32_t n = m.recordCount();
  std::vector<paradox::Record> rows;
  for (uint32_t i = 0; i < n; i += 256) {
    m.readRows(0, i, 256, rows);
    for (const auto& row : rows) r.keyOf[Joined(Values(row, r.masterCols))] = Values(row, r.masterKey);
  }
}

// Whether the row names, by some rule, a master that is missing, pending as an orphan, or (for a
// rule on the detail itself) found orphan in this run.
bool NamesMissingMaster(const paradox::Record& row, const std::vector<Rule>& rules, const Detail& detail,
                        const TPendingOrphans& pending, const std::set<std::string>& orphanKeys) {
  for (const Rule& r : rules) {
    std::vector<std::string> looked = Values(row, r.detailCols);
    bool blank = true;
    for (const auto& v : looked) blank = blank && v.empty();
    if (blank) continue;  // no master named: not an orphan
    auto it = r.keyOf.find(Joined(looked));
    if (it == r.keyOf.end()) return true;
    if (pending.Contains(r.identity, it->second) || (r.identity == detail.id && orphanKeys.count(Joined(it->second))))
      return true;
  }
  return false;
}

// Walks the detail until no new orphan appears, so a record whose master is itself an orphan
// is found whatever the order of the rows. Orphans counted by an earlier check are left out.
std::vector<paradox::Record> FindOrphans(const Detail& detail, const std::vector<Rule>& rules,
                                         const TPendingOrphans& pending, const std::function<void(int)>& progress) {
  std::vector<paradox::Record> orphans;
  std::set<std::string> orphanKeys;  // detail primary keys found orphan in this run
  const uint32_t count = detail.table->recordCount();
  for (bool grew = true; grew;) {
    grew = false;
    std::vector<paradox::Record> rows;
    for (uint32_t i = 0; i < count; i += 256) {
      detail.table->readRows(0, i, 256, rows);
      for (size_t j = 0; j < rows.size(); ++j) {
        progress(count ? int(std::lround((i + j) * 100.0 / count)) : 100);
        const paradox::Record& row = rows[j];
        std::vector<std::string> dkey = Values(row, detail.key);
        if (orphanKeys.count(Joined(dkey))) continue;
        if (!NamesMissingMaster(row, rules, detail, pending, orphanKeys)) continue;
        if (pending.Contains(detail.id, dkey)) continue;  // counted by an earlier check
        orphanKeys.insert(Joined(dkey));
        orphans.push_back(row);
        grew = true;
      }
    }
  }
  return orphans;
}

// A copy of every orphan, blobs included, in a table of the detail's fields.
void CopyOrphans(paradox::Table& detail, const std::vector<paradox::Record>& orphans, const std::string& archiveTable) {
  paradox::TableDef def;
  for (int i = 0; i < detail.fieldCount(); ++i) {
    const auto& f = detail.field(i);
    def.fields.push_back({f.name, f.type, f.size});
  }
  if (paradox::Table::Exists(archiveTable)) paradox::Table::Drop(archiveTable);
  paradox::Table::Create(archiveTable, def);
  auto copy = paradox::Table::Open(archiveTable, paradox::OpenMode::Exclusive);
  for (const auto& o : orphans) {
    paradox::Record c = copy->newRecord();
    for (int i = 0; i < detail.fieldCount(); ++i) {
      const auto& f = detail.field(i);
      if (!f.isBlob()) {
        std::memcpy(c.mutableFieldData(i), o.fieldData(i), size_t(f.storedBytes()));
      } else if (!o.isNull(i)) {
        if (f.type == paradox::FieldType::Memo || f.type == paradox::FieldType::FmtMemo)
          c.setString(i, o.getString(i));
        else
          c.setBytes(i, detail.readBlob(o, i));
      }
    }
    copy->insert(c);
  }
  copy->flush();
}

// Deletes the orphans when the operator agreed; those not deleted stay pending. The count deleted.
int RemoveOrphans(Detail& detail, const std::vector<paradox::Record>& orphans, bool remove, TPendingOrphans& pending) {
  int removed = 0;
  for (const auto& o : orphans) {
    bool deleted = false;
    if (remove) {
      try {
        detail.table->remove(o);
        deleted = true;
        ++removed;
      } catch (const paradox::EParadox&) {
      }
    }
    if (!deleted) pending.AddRecord(detail.id, Values(o, detail.key));
  }
  if (removed) detail.table->flush();
  return removed;
}

}  // namespace

OrphanResult DetectOrphans(const std::string& folder, const std::string& section, const TZelIniFile& rules,
                           TPendingOrphans& pending, const std::function<bool(const std::string&)>& ask,
                           const std::function<void(int)>& progress, const std::function<std::string()>& archiveTable) {
  OrphanResult res;
  if (ReadRules(rules, section).empty()) return res;

  // The detail held alone while its rows are judged against the masters as they are now.
  Detail detail;
  std::vector<Rule> ruleList;
  auto scan = [&]() -> std::vector<paradox::Record> {
    ruleList = ReadRules(rules, section);
    detail.table = paradox::Table::Open(section + ".DB", paradox::OpenMode::Exclusive);
    detail.id = Identity(detail.table->path());
    if (detail.table->recordCount() == 0) return {};
    detail.key = PrimaryKey(*detail.table);
    if (detail.key.empty())
      throw std::runtime_error(rtl::Format("Orphans detection/removal requires primary index (table %s)", {section}));
    for (Rule& r : ruleList) BindRule(r, folder, section, detail);
    for (Rule& r : ruleList) LoadMasterKeys(r, *detail.table);
    return FindOrphans(detail, ruleList, pending, progress);
  };
  std::vector<paradox::Record> orphans = scan();
  res.found = int(orphans.size());
  if (res.found == 0) {
    progress(0);
    return res;
  }
  // No table is held while the operator answers; a Yes judges the rows again once held.
  ruleList.clear();
  detail.table.reset();
  const bool yes =
      ask(rtl::Format("Encontrados registros órfãos na tabela %s. Remover todos os registros órfãos?", {section}));
  if (yes) {
    orphans = scan();
    res.found = int(orphans.size());
    if (res.found) {
      res.copiedTo = archiveTable();
      CopyOrphans(*detail.table, orphans, res.copiedTo);  // before any is deleted
    }
  }
  res.removed = RemoveOrphans(detail, orphans, yes, pending);
  progress(0);
  return res;
}

}  // namespace tabmend
