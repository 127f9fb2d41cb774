#include "tabmend/orphans.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "platform/paradox/errors.h"
#include "platform/paradox/table.h"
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
  std::vector<int> masterKey;                        // primary key of the master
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

OrphanResult DetectOrphans(const std::string& folder, const std::string& section, const TZelIniFile& rules,
                           TPendingOrphans& pending, const std::function<bool(const std::string&)>& ask,
                           const std::function<void(int)>& progress, const std::string& archiveTable) {
  OrphanResult res;
  std::vector<Rule> ruleList;
  for (int n = 1;; ++n) {
    Rule r;
    r.master = rules.ReadString(section, "MASTER" + std::to_string(n), "");
    r.mfields = rules.ReadString(section, "MFIELDS" + std::to_string(n), "");
    r.dfields = rules.ReadString(section, "DFIELDS" + std::to_string(n), "");
    if (r.master.empty() || r.mfields.empty() || r.dfields.empty()) break;
    r.master = rtl::ChangeFileExt(r.master, ".DB");
    ruleList.push_back(std::move(r));
  }
  if (ruleList.empty()) return res;

  const std::string detailPath = section + ".DB";
  std::unique_ptr<paradox::Table> detail = paradox::Table::Open(detailPath, paradox::OpenMode::Exclusive);
  const std::string detailId = Identity(detail->path());
  if (detail->recordCount() == 0) {
    progress(0);
    return res;
  }
  std::vector<int> key;
  for (const auto& ix : detail->indexes())
    if (ix.primary) {
      key = ix.fields;
      break;
    }
  if (key.empty()) throw std::runtime_error(rtl::Format("Orphans detection/removal requires primary index (table %s)", {section}));

  for (Rule& r : ruleList) {
    auto mlist = SplitString(r.mfields, ';'), dlist = SplitString(r.dfields, ';');
    if (mlist.empty() || mlist.size() != dlist.size()) RaiseInvalidRule(section, r.master, r.mfields, r.dfields);
    if (!rtl::IsPlainFileName(r.master)) RaiseInvalidRule(section, r.master, r.mfields, r.dfields);
    const std::string masterPath = AddBackslash(folder) + r.master;
    r.identity = Identity(masterPath);
    if (r.identity == detailId) {
      r.table = nullptr;  // the detail table itself
    } else {
      try {
        r.table = paradox::Table::Open(masterPath, paradox::OpenMode::ReadOnly);
      } catch (const paradox::EParadox&) {
        RaiseInvalidRule(section, r.master, r.mfields, r.dfields);
      }
    }
    paradox::Table& m = r.table ? *r.table : *detail;
    for (const auto& f : mlist) {
      int i = m.fieldIndex(f);
      if (i < 0) RaiseInvalidRule(section, r.master, r.mfields, r.dfields);
      r.masterCols.push_back(i);
    }
    for (const auto& f : dlist) {
      int i = detail->fieldIndex(f);
      if (i < 0) RaiseInvalidRule(section, r.master, r.mfields, r.dfields);
      r.detailCols.push_back(i);
    }
    for (const auto& ix : m.indexes())
      if (ix.primary) r.masterKey = ix.fields;
  }

  // Count first: walk until no new orphan appears, so a record whose master is
  // itself an orphan is found whatever the order of the rows.
  auto loadMasters = [&](Rule& r) {
    r.keyOf.clear();
    paradox::Table& m = r.table ? *r.table : *detail;
    const uint32_t n = m.recordCount();
    std::vector<paradox::Record> rows;
    for (uint32_t i = 0; i < n; i += 256) {
      m.readRows(0, i, 256, rows);
      for (const auto& row : rows) r.keyOf[Joined(Values(row, r.masterCols))] = Values(row, r.masterKey);
    }
  };
  for (Rule& r : ruleList) loadMasters(r);

  std::vector<paradox::Record> orphans;
  std::set<std::string> orphanKeys;  // detail primary keys found orphan in this run
  const uint32_t count = detail->recordCount();
  for (bool grew = true; grew;) {
    grew = false;
    std::vector<paradox::Record> rows;
    for (uint32_t i = 0; i < count; i += 256) {
      detail->readRows(0, i, 256, rows);
      for (size_t j = 0; j < rows.size(); ++j) {
        progress(count ? int(std::lround((i + j) * 100.0 / count)) : 100);
        const paradox::Record& row = rows[j];
        std::vector<std::string> dkey = Values(row, key);
        if (orphanKeys.count(Joined(dkey))) continue;
        bool orphan = false;
        for (const Rule& r : ruleList) {
          std::vector<std::string> looked = Values(row, r.detailCols);
          bool blank = true;
          for (const auto& v : looked) blank = blank && v.empty();
          if (blank) continue;  // no master named: not an orphan
          auto it = r.keyOf.find(Joined(looked));
          if (it == r.keyOf.end()) {
            orphan = true;
          } else {
            const std::string& mid = r.identity;
            if (pending.Contains(mid, it->second) || (mid == detailId && orphanKeys.count(Joined(it->second))))
              orphan = true;
          }
          if (orphan) break;
        }
        if (!orphan) continue;
        if (pending.Contains(detailId, dkey)) continue;  // counted by an earlier check
        orphanKeys.insert(Joined(dkey));
        orphans.push_back(row);
        grew = true;
      }
    }
  }
  res.found = int(orphans.size());
  if (res.found == 0) {
    progress(0);
    return res;
  }
  const bool yes = ask(rtl::Format("Encontrados registros órfãos na tabela %s. Remover todos os registros órfãos?", {section}));
  if (yes) {
    // A copy of every orphan before any is deleted.
    paradox::TableDef def;
    for (int i = 0; i < detail->fieldCount(); ++i) {
      const auto& f = detail->field(i);
      def.fields.push_back({f.name, f.type, f.size});
    }
    if (paradox::Table::Exists(archiveTable)) paradox::Table::Drop(archiveTable);
    paradox::Table::Create(archiveTable, def);
    {
      auto copy = paradox::Table::Open(archiveTable, paradox::OpenMode::Exclusive);
      for (const auto& o : orphans) {
        paradox::Record c = copy->newRecord();
        for (int i = 0; i < detail->fieldCount(); ++i) {
          const auto& f = detail->field(i);
          if (!f.isBlob()) {
            std::memcpy(c.mutableFieldData(i), o.fieldData(i), size_t(f.storedBytes()));
          } else if (!o.isNull(i)) {
            if (f.type == paradox::FieldType::Memo || f.type == paradox::FieldType::FmtMemo)
              c.setString(i, o.getString(i));
            else
              c.setBytes(i, detail->readBlob(o, i));
          }
        }
        copy->insert(c);
      }
      copy->flush();
    }
    res.copiedTo = archiveTable;
  }
  for (const auto& o : orphans) {
    bool deleted = false;
    if (yes) {
      try {
        detail->remove(o);
        deleted = true;
        ++res.removed;
      } catch (const paradox::EParadox&) {
      }
    }
    if (!deleted) pending.AddRecord(detailId, Values(o, key));
  }
  if (res.removed) detail->flush();
  progress(0);
  return res;
}

}  // namespace tabmend
