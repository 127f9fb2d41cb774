#pragma once
// What every maker's stand-in does around one call: open the printer,
// answer, commit, write the journal, and never let an exception out.
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/ecf/sim/sim_files.h"
#include "platform/ecf/sim/sim_text.h"
#include "platform/ecf/sim/simulator.h"

namespace ecfmaker {

using ecfsim::Err;
using ecfsim::Simulator;

// Runs `body`; any exception becomes `failure` (no exception crosses the C
// boundary).
template <typename R, typename F>
R Guard(R failure, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

// Commits the state and records the call. Failures to write the journal are
// not the caller's business; the state write is (it throws).
inline void Finish(Simulator& sim, const std::string& function, const std::vector<std::string>& args,
                   const std::string& result) {
  sim.Commit();
  ecfsim::Journal(sim.printer(), function, args, result);
}

inline std::string Str(long long v) { return std::to_string(v); }

// One call of a function-per-operation maker: the faults a test set first,
// then `body`; the maker's code for the result is returned and journaled.
template <typename F>
int Op(const char* printer, const char* function, const std::vector<std::string>& args, int (*code)(Err), bool prints,
       F&& body) noexcept {
  return Guard(code(Err::NoAnswer), [&] {
    Simulator sim(printer);
    Err e = sim.Gate(prints);
    if (e == Err::None) e = body(sim);
    if (sim.AnswerLost()) e = Err::NoAnswer;
    int c = code(e);
    Finish(sim, function, args, Str(c));
    return c;
  });
}

// An entry of a stand-in's table of commands: the code, whether it is a reading (answered even
// with a document open) and the handler that runs it.
template <typename Code, typename Handler>
struct CommandEntry {
  Code code;
  bool reads;
  Handler run;
};

// The entry of `code` in a stand-in's table of commands; null for a code it does not know.
template <typename Entry, size_t N, typename Code>
const Entry* FindCommand(const Entry (&table)[N], const Code& code) {
  for (const Entry& e : table)
    if (e.code == code) return &e;
  return nullptr;
}

// A query's answer, garbled when a test asked for it.
inline std::string Garbled(Simulator& sim, const std::string& answer) {
  return sim.TakeCorruptReply() ? std::string("\x01?#") : answer;
}

inline std::string Short(const unsigned char* p) { return ecfsim::FromShort(p); }
inline std::string Text(const char* p) { return ecfsim::FromC(p); }

}  // namespace ecfmaker
