#pragma once
// A benchmark's engine table of `rows` generated rows, made once: an existing
// file is kept (VOZ_BENCH_DIR reuses the files between runs).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/paradox/format/table.h"
#include "platform/paradox/format/utility.h"

namespace voz_bench {

// Replaces the rows of an open table by `rows` generated ones, in one bulk load.
inline void CarregaLinhas(paradox::Table& t, uint32_t rows,
                          const std::function<void(paradox::Record&, uint32_t)>& fill) {
  std::vector<paradox::Record> recs;
  recs.reserve(rows);
  for (uint32_t i = 0; i < rows; ++i) {
    recs.push_back(t.newRecord());
    fill(recs.back(), i);
  }
  paradox::ReplaceRows(t, std::move(recs));
}

inline void CriaTabela(const std::string& path, std::vector<paradox::FieldDef> fields, uint32_t rows,
                       const std::function<void(paradox::Record&, uint32_t)>& fill,
                       const std::vector<int>& indices = {}) {
  if (paradox::Table::Exists(path)) return;
  paradox::TableDef def;
  def.fields = std::move(fields);
  def.keyFields = 1;
  paradox::Table::Create(path, def);
  auto t = paradox::Table::Open(path, paradox::OpenMode::Exclusive);
  CarregaLinhas(*t, rows, fill);
  for (int f : indices) {
    paradox::IndexDef idx;
    idx.fields = {f};
    t->addIndex(idx);
  }
}

}  // namespace voz_bench
