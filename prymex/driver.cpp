#include "prymex/driver.h"

#include <ctime>
#include <iterator>

namespace prymex {

namespace {
// No model selected (or a name of no family): every operation absent.
const Driver kNoDriver{};

const Driver* const kDrivers[] = {&kNoDriver,       &kDriverNcr,   &kDriverBematech, &kDriverSweda,
                                  &kDriverSchalter, &kDriverElgin, &kDriverYanco,    &kDriverCorisco,
                                  &kDriverUrano,    &kDriverSigtron, &kDriverZanthus, &kDriverItautec};
static_assert(std::size(kDrivers) == static_cast<size_t>(Family::Itautec) + 1, "one table per family, in order");
}  // namespace

const Driver& DriverOf(Family f) { return *kDrivers[static_cast<size_t>(f)]; }

std::string FirstPromo() { return St().promo.empty() ? std::string() : San(St().promo[0]); }

std::string PayName(int i) { return i >= 1 && i <= 15 ? San(St().payNames[i]) : std::string(); }

int OrdinalOfKind(int pos) {
  const auto& s = St();
  int n = 0;
  for (int p = 1; p <= pos; ++p)
    if (s.rates[p].kind == s.rates[pos].kind) ++n;
  return n;
}

bool Whole(double q) { return Scaled(q, 3) % 1000 == 0; }

long long Numero(const std::string& t) {
  long long n = 0;
  if (!ToInt(t, n)) throw std::invalid_argument("numero");
  return n;
}

std::string Hoje(const char* formato) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char b[16];
  strftime(b, sizeof b, formato, &t);
  return b;
}

}  // namespace prymex
