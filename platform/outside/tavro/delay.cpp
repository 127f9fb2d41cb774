// Delay: waits with the windows alive but user input kept out.
#include <algorithm>
#include <chrono>
#include <thread>

#include "interfaces/tavro.h"
#include "platform/vcl/application.h"

namespace tavro {
namespace {

class SteadyClock : public DelayClock {
 public:
  int64_t NowUs() override {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
  }
  void SleepUs(int64_t us) override { std::this_thread::sleep_for(std::chrono::microseconds(us)); }
};

SteadyClock g_steady;
DelayClock* g_clock = &g_steady;

// Short naps, so paints and timers keep their pace during a long wait.
constexpr int64_t kSliceUs = 10000;

}  // namespace

DelayClock* SetDelayClock(DelayClock* clock) {
  DelayClock* previous = g_clock == &g_steady ? nullptr : g_clock;
  g_clock = clock ? clock : &g_steady;
  return previous;
}

void Delay(int ms) {
  const int64_t start = g_clock->NowUs();
  const int64_t total = static_cast<int64_t>(ms) * 1000;
  for (;;) {
    vcl::ProcessMessages();
    const int64_t left = total - (g_clock->NowUs() - start);
    if (left <= 0) return;
    g_clock->SleepUs(std::min(left, kSliceUs));
  }
}

}  // namespace tavro
