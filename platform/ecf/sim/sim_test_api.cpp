/*
 * Test helpers over a printer's files in the fiscal work folder. Readers either build a Simulator
 * for the printer and copy its state, or read the journal and roll files directly. Every setter
 * goes through Modify, which builds a Simulator, changes its state and commits, so each call is a
 * separate load, change and save.
 */
#include "platform/ecf/sim/sim_test_api.h"

#include <cstdlib>

namespace ecfsim::test {

// Overwrites any earlier value; programs started afterwards inherit it.
void UseFolder(const std::string& folder) { ::setenv("VOZ_ECF_DIR", folder.c_str(), 1); }

void Reset(const std::string& printer) {
  // ".state.tmp" is what atomic state writes leave beside the state file. RemoveFile ignores
  // failures, so a printer with no files resets without error.
  for (const char* suffix : {".state", ".state.tmp", ".journal", ".roll"}) RemoveFile(PrinterFile(printer, suffix));
}

// Returns a copy of the state; nothing is committed.
State ReadState(const std::string& printer) {
  Simulator sim(printer);
  return sim.state();
}

Simulator::Day DayNow(const std::string& printer) { return Simulator(printer).DayNow(); }

std::vector<JournalEntry> ReadJournal(const std::string& printer) { return ecfsim::ReadJournal(printer); }

void ClearJournal(const std::string& printer) { RemoveFile(PrinterFile(printer, ".journal")); }

std::string ReadRoll(const std::string& printer) {
  std::string text;
  // ReadFile's failure is ignored, so a missing roll reads as empty text.
  ReadFile(PrinterFile(printer, ".roll"), &text);
  return text;
}

// A plain function pointer, for callers that do not use the Modify template directly.
void Edit(const std::string& printer, void (*change)(State&)) { Modify(printer, change); }

void SetClock(const std::string& printer, const std::string& when) {
  // The lambda captures by reference, which holds because Modify calls it before returning.
  Modify(printer, [&](State& s) { s.clock = when; });
}
void SetPaper(const std::string& printer, Paper paper) {
  Modify(printer, [&](State& s) { s.faults.paper = paper; });
}
void SetOffline(const std::string& printer, bool offline) {
  Modify(printer, [&](State& s) { s.faults.offline = offline; });
}
void SetCoverOpen(const std::string& printer, bool open) {
  Modify(printer, [&](State& s) { s.faults.cover_open = open; });
}
void SetDrawerOpen(const std::string& printer, bool open) {
  Modify(printer, [&](State& s) { s.drawer_open = open; });
}
void FailNext(const std::string& printer, int count, Err kind) {
  Modify(printer, [&](State& s) {
    s.faults.fail_next = count;
    s.faults.fail_kind = static_cast<int>(kind);
  });
}
void RefuseItems(const std::string& printer, int count, Err kind) {
  Modify(printer, [&](State& s) {
    s.faults.refuse_items = count;
    s.faults.refuse_kind = static_cast<int>(kind);
  });
}
void NoAnswer(const std::string& printer, int count) {
  Modify(printer, [&](State& s) { s.faults.no_answer = count; });
}
// Reads the count through ReadState. StrikeAtCall below does not reset it.
long CallCount(const std::string& printer) { return ReadState(printer).faults.calls; }
void StrikeAtCall(const std::string& printer, long n, Strike strike) {
  Modify(printer, [&](State& s) {
    s.faults.strike_at = n;
    s.faults.strike = strike;
  });
}
void LoseAnswers(const std::string& printer, int count) {
  Modify(printer, [&](State& s) { s.faults.lose_answer = count; });
}
void CorruptReplies(const std::string& printer, int count) {
  Modify(printer, [&](State& s) { s.faults.corrupt_reply = count; });
}
void SetDelay(const std::string& printer, int ms) {
  Modify(printer, [&](State& s) { s.faults.delay_ms = ms; });
}
void PreloadRates(const std::string& printer, const std::vector<Rate>& rates) {
  // Replaces the whole rate table; positions follow the vector's order from 1.
  Modify(printer, [&](State& s) { s.rates = rates; });
}
void SetIdentity(const std::string& printer, const std::string& serial, const std::string& number) {
  Modify(printer, [&](State& s) {
    s.serial = serial;
    s.number = number;
  });
}

}  // namespace ecfsim::test
