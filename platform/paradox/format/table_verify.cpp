/*
 * Checks an open table under a read guard and returns the problems found instead of throwing on
 * damage; only a cancelled progress callback throws. An unreadable .DB ends the check at once.
 * Otherwise the primary key order, the blob fields, the primary index and each secondary index are
 * checked. A secondary index is checked by rebuilding its entries from the rows and comparing them
 * one by one, then checking uniqueness and the .Ynn.
 */
#include "platform/paradox/format/table.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/paradox/format/format_errors.h"
#include "platform/paradox/format/table_impl.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/journal.h"
#include "platform/paradox/storage/transaction.h"

namespace paradox {

using namespace table_detail;

// ---------------------------------------------------------------- verification

std::vector<Table::Problem> Table::verify(ProgressFn progress) {
  TableImpl& t = *impl_;
  std::vector<Problem> out;
  ReadGuard g(*t.env, *t.locks, t.path);
  try {
    t.db->load(true);
  } catch (const EParadox& e) {
    out.push_back({Problem::kUnreadable, e.what(), t.path});
    // The cached state is marked stale, and only the unreadable file is reported.
    t.stale = true;
    return out;
  }
  const uint32_t n = t.db->count();
  const size_t kl = size_t(t.db->keyLen());
  std::string prev;
  for (uint32_t row = 0; row < n; ++row) {
    if (progress && row % 1000 == 0 && !progress(row, n)) Fail(errc::Cancelled, "Operação cancelada");
    std::string rec(reinterpret_cast<const char*>(t.db->recordAt(t.db->posOfRow(row))), size_t(t.db->recordSize()));
    if (kl) {
      // Comparing the raw key bytes with >= 0 catches both out-of-order and repeated keys.
      // Checking stops at the first one.
      if (row > 0 && std::memcmp(prev.data(), rec.data(), kl) >= 0) {
        out.push_back(
            {Problem::kKeyOrder, "Chaves fora de ordem ou repetidas no registro " + std::to_string(row + 1), t.path});
        break;
      }
      prev = rec;
    }
    for (int i = 0; i < fieldCount(); ++i) {
      const FieldDesc& f = field(i);
      if (!f.isBlob()) continue;
      const uint8_t* fp = reinterpret_cast<const uint8_t*>(rec.data()) + t.schema->offsets[size_t(i)];
      // A blob field is skipped when the 32-bit little-endian value 10 bytes before its end is
      // zero; all others are checked against the .MB.
      if (codec::Le32(fp + f.size - 10) == 0) continue;
      std::string why = t.mb->check(fp, f);
      if (!why.empty()) out.push_back({Problem::kBlob, why, t.mb->path()});
    }
  }
  if (kl) {
    std::string why = t.px->verify(*t.db, keyFieldCount());
    if (!why.empty()) out.push_back({Problem::kPrimaryIndex, why, t.px->path()});
  } else if (t.keylessWithIndex) {
    out.push_back(
        {Problem::kPrimaryIndex, "Cabeçalho sem chave primária, mas a tabela tem índice primário", t.px->path()});
  }
  for (auto& s : t.secs) {
    try {
      s.x->load(true);
    } catch (const EParadox& e) {
      out.push_back({Problem::kSecondaryIndex, e.what(), s.x->path()});
      continue;
    }
    std::vector<std::string> want;
    for (uint32_t row = 0; row < n; ++row)
      want.push_back(t.secondaryRecord(s, t.db->recordAt(t.db->posOfRow(row)), 0).substr(0, size_t(s.keyLen)));
    SortEntries(*s.x, want, size_t(s.keyLen));
    // The index matches only with the same number of entries and each sorted entry equal.
    bool same = s.x->count() == n;
    for (uint32_t row = 0; same && row < n; ++row)
      same = std::memcmp(s.x->recordAt(s.x->posOfRow(row)), want[row].data(), size_t(s.keyLen)) == 0;
    if (!same) out.push_back({Problem::kSecondaryIndex, "Índice secundário difere da tabela", s.x->path()});
    const size_t secLen = size_t(s.keyLen) - kl;
    if (s.def.unique)
      for (size_t i = 1; i < want.size(); ++i)
        if (s.x->compareKeys(reinterpret_cast<const uint8_t*>(want[i - 1].data()),
                             reinterpret_cast<const uint8_t*>(want[i].data()), secLen) == 0) {
          out.push_back({Problem::kSecondaryIndex, "Valores repetidos em índice único", s.x->path()});
          break;
        }
    // Every field of the .Xnn except the trailing hint is passed as key.
    std::string why = s.y->verify(*s.x, int(s.x->header().fields.size()) - 1);
    if (!why.empty()) out.push_back({Problem::kSecondaryIndex, why, s.y->path()});
  }
  t.px->forget();
  return out;
}

}  // namespace paradox
