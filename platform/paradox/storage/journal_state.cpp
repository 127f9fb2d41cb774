/*
 * Builds and reads the state slot that sits just before the journal in the lock file. EncodeState
 * writes the magic, salt, end and boot hash, then a salt-keyed checksum of those 32 bytes. ViewOf
 * marks a journal live from its head, and applied only when magic, salt, checksum and this boot
 * all match.
 */
#include "platform/paradox/storage/journal_state.h"

#include "platform/paradox/storage/journal_format.h"

namespace paradox::journal {

bool LocalFolder(Env& env, const std::string& dir) { return env.localFolder(dir); }

uint64_t BootHash(Env& env) {
  const std::string id = env.bootId();
  if (id.empty()) return 0;
  const uint64_t h = Checksum(0x626f6f74, id);
  // Zero means an unknown boot, so a real hash of zero is stored as 1.
  return h ? h : 1;
}

std::string EncodeState(uint64_t salt, uint64_t end, uint64_t boot) {
  std::string s(kStateMagic, 8);
  Put64(s, salt);
  Put64(s, end);
  Put64(s, boot);
  Put64(s, Checksum(salt, s));
  return s;
}

LogView ViewOf(Env& env, const unsigned char* p, size_t n) {
  LogView v;
  constexpr size_t head = kJournalOffset - kStateOffset;
  if (n < kViewBytes || !IsJournalMagic(p + head)) return v;
  v.live = true;
  v.salt = Get64(p + head + 8);
  if (std::memcmp(p, kStateMagic, 8) != 0 || Get64(p + 8) != v.salt) return v;
  if (Checksum(v.salt, std::string_view(reinterpret_cast<const char*>(p), 32)) != Get64(p + 32)) return v;
  const uint64_t boot = BootHash(env);
  // A slot from an earlier boot proves nothing after a restart, so the log stays unapplied.
  if (boot == 0 || Get64(p + 24) != boot) return v;
  v.applied = true;
  v.end = Get64(p + 16);
  return v;
}

LogView ViewLog(Env& env, TableLockFile& locks) {
  unsigned char buf[kViewBytes];
  return ViewOf(env, buf, locks.readBytes(kStateOffset, buf, sizeof buf));
}

}  // namespace paradox::journal
