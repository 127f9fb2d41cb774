#pragma once
// Orphan records by the master/detail rules of OCHECK.INI.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace paradox {
class Table;
class Record;
}  // namespace paradox

namespace tabmend {

class TZelIniFile;

// A detail record that is an orphan and was not deleted.
struct TPendingOrphan {
  std::string table;  // resolved path of the table, upper case
  std::vector<std::string> keyValues;
  uint32_t generation = 1;
};

class TPendingOrphans {
 public:
  void ClearAll() { items_.clear(); }
  bool Contains(const std::string& table, const std::vector<std::string>& key) const;
  void AddRecord(const std::string& table, const std::vector<std::string>& key);
  size_t size() const { return items_.size(); }
  uint32_t generation = 1;

 private:
  std::vector<TPendingOrphan> items_;
};

struct OrphanResult {
  int found = 0;
  int removed = 0;
  std::string copiedTo;  // the table the removed orphans were copied to
};

// Runs the rules of `section` for the detail table `section` + ".DB" in `folder`.
// ask(question) answers Yes (true) or No; progress(percent) may throw to stop;
// orphans are copied to the table archiveTable() names (asked only then) before they are deleted.
OrphanResult DetectOrphans(const std::string& folder, const std::string& section, const TZelIniFile& rules,
                           TPendingOrphans& pending, const std::function<bool(const std::string&)>& ask,
                           const std::function<void(int)>& progress, const std::function<std::string()>& archiveTable);

}  // namespace tabmend
