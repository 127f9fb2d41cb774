// A query's answer packed in memory and, past its limit, in a temporary file:
// every row reads back as it went in, in any order.
#include "platform/bde/packed_rows.h"

#include <gtest/gtest.h>

#include <string>

namespace bde {
namespace {

std::vector<Variant> RowOf(size_t k) {
  std::vector<Variant> r;
  r.emplace_back(static_cast<int64_t>(k) - 50);
  r.emplace_back(k % 3 ? Variant(k * 0.5) : Variant());
  r.emplace_back(std::string(k % 200, char('a' + k % 26)) + "ç");  // lengths vary, one long below
  r.emplace_back(static_cast<int64_t>(k % 2));
  if (k == 150) r[2] = std::string(5000, 'x');  // longer than the spill limit
  return r;
}

TEST(PackedRows, RowsReadBackInAnyOrderFromMemoryAndFromTheFile) {
  for (size_t spill : {size_t(1) << 20, size_t(300)}) {  // all in memory; nearly all in the file
    PackedRows rows(spill);
    rows.clear(4);
    const size_t n = 3000;  // more than one window of the file
    for (size_t k = 0; k < n; ++k) {
      rows.beginRow();
      const auto r = RowOf(k);
      rows.addInteger(std::get<int64_t>(r[0]));
      if (auto* d = std::get_if<double>(&r[1]))
        rows.addFloat(*d);
      else
        rows.addNull();
      rows.addText(std::get<std::string>(r[2]).data(), std::get<std::string>(r[2]).size());
      rows.addInteger(std::get<int64_t>(r[3]));
    }
    ASSERT_EQ(rows.rows(), n);
    const std::vector<uint8_t> widen = {0, 0, 0, 2};  // the last column reads as a boolean
    auto expected = [&](size_t k) {
      auto r = RowOf(k);
      r[3] = std::get<int64_t>(r[3]) != 0;
      return r;
    };
    std::vector<Variant> got;
    for (size_t k = 0; k < n; ++k) {  // forward, the way a listing walks
      rows.read(k, widen, got);
      ASSERT_EQ(got, expected(k)) << spill << " " << k;
    }
    for (size_t k = n; k-- > 0;) {  // backward
      rows.read(k, widen, got);
      ASSERT_EQ(got, expected(k)) << spill << " " << k;
    }
    for (size_t k : {size_t(150), size_t(3), size_t(2999), size_t(64), size_t(63), size_t(151), size_t(0)}) {
      rows.read(k, widen, got);
      ASSERT_EQ(got, expected(k)) << spill << " " << k;
    }
    rows.read(5, {1}, got);  // whole numbers widened to floats
    EXPECT_EQ(got[0], Variant(-45.0));
    rows.clear(1);
    EXPECT_EQ(rows.rows(), 0u);
  }
}

}  // namespace
}  // namespace bde
