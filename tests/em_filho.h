#pragma once
// A case run in a forked child whose exit says only that case's checks: a loop of cases that fork
// shows the one that failed, not every one after it.
#include <functional>
#include <string>
#include <utility>

namespace voz_teste {

// Runs `corpo` in a forked child and returns its exit code (1 when a check failed in the child, 0
// otherwise, -1 when a signal ended it) and the text it returned. The child starts clean: a
// failure the test recorded before the fork does not make it exit 1. Give the loop's case a
// SCOPED_TRACE: the child's failures and the parent's check of the exit both carry it.
std::pair<int, std::string> EmFilho(const std::function<std::string()>& corpo);

}  // namespace voz_teste
