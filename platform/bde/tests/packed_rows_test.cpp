// A query's answer packed in memory and, past its limit, in a temporary file:
// every row reads back as it went in, in any order.
#include "platform/bde/packed_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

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

// The rows before the one under way go to the file when that one would not
// fit the memory reserved: the memory never doubles past its limit, and
// every row reads back whole. (A thread of its own: no buffer kept by an
// earlier query of the thread stands in for the reserve.)
TEST(PackedRows, TheMemoryStaysWithinItsReserveAsRowsGoToTheFile) {
  std::thread([] {
    PackedRows rows(1000);
    rows.clear(2);
    const size_t reserved = rows.memoryBytes();
    ASSERT_GE(reserved, 1000u);
    const size_t n = 60;  // rows of 104 bytes: one crosses the reserve's end every few rows
    for (size_t k = 0; k < n; ++k) {
      rows.beginRow();
      rows.addInteger(int64_t(k));
      const std::string text(90, char('a' + k % 26));
      rows.addText(text.data(), text.size());
      ASSERT_EQ(rows.memoryBytes(), reserved) << k;
    }
    std::vector<Variant> got;
    for (size_t k = n; k-- > 0;) {
      rows.read(k, {}, got);
      ASSERT_EQ(got, (std::vector<Variant>{int64_t(k), std::string(90, char('a' + k % 26))})) << k;
    }
  }).join();
}

}  // namespace
}  // namespace bde
