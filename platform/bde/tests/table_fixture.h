/*
 * Creates Paradox table files with the format layer and then works on them through TTable cursors.
 * A table is created first, and secondary indexes are added only afterwards, on an exclusive open.
 * The customer layout built here is what the table tests fill through AddCustomer and read back
 * with Ints.
 */
#pragma once
// Small Paradox tables for the dataset tests, made through the engine.
#include <string>
#include <vector>

#include "platform/bde/table.h"
#include "platform/paradox/format/table.h"
#include "platform/rtl/tests/child_process.h"
#include "platform/rtl/tests/temp_dir.h"

namespace bde::testing {

using paradox::FieldType;

// Field numbers are zero-based positions in the table's field list, leading field first, so {2, 1}
// is CID_CLI then NOM_CLI; the one-field index on NOM_CLI is given an empty name.
struct Secondary {
  std::vector<int> fields;
  std::string name;  // needed for composite indexes
};

inline void MakeTable(const std::string& path, std::vector<paradox::FieldDef> fields, int keyFields,
                      const std::vector<Secondary>& indexes = {}) {
  paradox::TableDef def;
  def.fields = std::move(fields);
  def.keyFields = keyFields;
  paradox::Table::Create(path, def);
  if (indexes.empty()) return;
  // Index creation needs the file opened in Exclusive mode, so it happens after Create and only
  // when there are indexes to add.
  auto t = paradox::Table::Open(path, paradox::OpenMode::Exclusive);
  for (const auto& s : indexes) {
    paradox::IndexDef d;
    d.name = s.name;
    d.fields = s.fields;
    t->addIndex(d);
  }
}

// TbCli: COD_CLI (I, key), NOM_CLI (A30), CID_CLI (A20), VEN_CLI (I); indexes NOM_CLI and "CidNom" (CID;NOM).
inline std::string MakeCustomers(const std::string& folder, const std::string& file = "TbCli.db") {
  std::string path = folder + "/" + file;
  MakeTable(path,
            {{"COD_CLI", FieldType::Long, 4},
             {"NOM_CLI", FieldType::Alpha, 30},
             {"CID_CLI", FieldType::Alpha, 20},
             {"VEN_CLI", FieldType::Long, 4}},
            1, {{{1}, ""}, {{2, 1}, "CidNom"}});
  return path;
}

inline void AddCustomer(TTable& t, int code, const std::string& name, const std::string& city, int seller = 0) {
  t.Append();
  t.FieldByName("COD_CLI")->SetAsInteger(code);
  t.FieldByName("NOM_CLI")->SetAsString(name);
  t.FieldByName("CID_CLI")->SetAsString(city);
  // A seller of zero means none: VEN_CLI is not written, so the field stays blank.
  if (seller) t.FieldByName("VEN_CLI")->SetAsInteger(seller);
  t.Post();
}

inline std::vector<int> Ints(TDataSet& ds, const char* field) {
  std::vector<int> out;
  // The walk starts at First and ends at Eof, so the cursor is left past the last row, and the
  // active order, filter or range decide which values are collected.
  for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(static_cast<int>(ds.FieldByName(field)->AsInteger()));
  return out;
}

}  // namespace bde::testing
