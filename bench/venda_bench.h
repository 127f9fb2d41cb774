#pragma once
// The sale the recording benchmarks close: lines of two goods at 10 + i
// each, every line with its taxes to compute.
#include <functional>

#include "platform/bde/field.h"
#include "platform/bde/table.h"

namespace voz_bench {

// Empties `tmp` and writes `itens` live lines; `mais` sets further fields of
// line i before it is posted. The sale's total.
inline double LinhasDeVenda(bde::TTable& tmp, int itens, const std::function<void(bde::TTable&, int)>& mais = {}) {
  tmp.EmptyTable();
  double total = 0;
  for (int i = 0; i < itens; ++i) {
    tmp.Append();
    tmp.FieldByName("STA_TMP")->SetAsInteger(5);
    tmp.FieldByName("ITE_TMP")->SetAsString(i % 2 ? "002" : "001");
    tmp.FieldByName("VUN_TMP")->SetAsFloat(10 + i);
    tmp.FieldByName("QTD_TMP")->SetAsFloat(1);
    tmp.FieldByName("VDE_TMP")->SetAsFloat(0);
    tmp.FieldByName("VTO_TMP")->SetAsFloat(10 + i);
    tmp.FieldByName("MTE_TMP")->SetAsInteger(1);
    if (mais) mais(tmp, i);
    tmp.Post();
    total += 10 + i;
  }
  return total;
}

}  // namespace voz_bench
