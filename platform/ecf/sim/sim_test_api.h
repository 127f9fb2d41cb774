#pragma once
// Test access to the simulated printers: read the state, the call journal
// and the paper roll; inject faults; set the clock; preload rates.
// Printer names (one simulated printer per maker library):
//   "ECFDLL32" NCR, "MP20FI32" Bematech, "SERSWEDA" Sweda, "DLL32PHI" and
//   "DLL32EMU" Schalter, "ECF32M" Elgin, "Y8000" Yanco (Y8000WIN),
//   "ECFCOM32" Corisco, "DLLLOG32" Urano, "FS345_32" Sigtron,
//   "ZAPIF" Zanthus, "ECF4000" Itautec.
// Files live in the fiscal work folder (sim_files.h): VOZ_ECF_DIR.
#include <string>
#include <vector>

#include "platform/ecf/sim/sim_files.h"
#include "platform/ecf/sim/sim_state.h"
#include "platform/ecf/sim/simulator.h"

namespace ecfsim::test {

// Points this process (and the programs it starts) at a fiscal work folder.
void UseFolder(const std::string& folder);
// Forgets the printer: state, journal and roll are deleted.
void Reset(const std::string& printer);

State ReadState(const std::string& printer);
// The day as the printer sees it now (by its clock).
Simulator::Day DayNow(const std::string& printer);
std::vector<JournalEntry> ReadJournal(const std::string& printer);
void ClearJournal(const std::string& printer);
std::string ReadRoll(const std::string& printer);  // UTF-8

// Changes the stored state (creating the printer when needed).
void Edit(const std::string& printer, void (*change)(State&));
template <typename F>
void Modify(const std::string& printer, F&& change) {
  Simulator sim(printer);
  change(sim.state());
  sim.Commit();
}

void SetClock(const std::string& printer, const std::string& yyyy_mm_dd_hh_mm_ss);
void SetPaper(const std::string& printer, Paper paper);
void SetOffline(const std::string& printer, bool offline);
void SetCoverOpen(const std::string& printer, bool open);
void SetDrawerOpen(const std::string& printer, bool open);
// The next `count` operations are refused with `kind`.
void FailNext(const std::string& printer, int count, Err kind);
// The next `count` item sales are refused (ItemRefused unless told).
void RefuseItems(const std::string& printer, int count, Err kind = Err::ItemRefused);
// The next `count` calls get no answer at all.
void NoAnswer(const std::string& printer, int count);
// The next `count` operations that are not readings are carried out, and
// their answer is lost on the way back (the caller sees no answer).
void LoseAnswers(const std::string& printer, int count);
// The next `count` reply files (mp20fi.ret, status.ret, Y8000.STS) are
// written garbled.
void CorruptReplies(const std::string& printer, int count);
// The calls through the printer's gate (readings too) counted while a call
// is aimed at, and the `n`-th of them (as that count goes) struck by
// `strike` (Strike::None and a far `n`: only counted; 0: neither).
long CallCount(const std::string& printer);
void StrikeAtCall(const std::string& printer, long n, Strike strike);
// Every answer waits this long.
void SetDelay(const std::string& printer, int ms);
void PreloadRates(const std::string& printer, const std::vector<Rate>& rates);
void SetIdentity(const std::string& printer, const std::string& serial, const std::string& number);

}  // namespace ecfsim::test
