/*
 * Maps the selected model to its family's Driver, a table of operations, and holds helpers that
 * the families share. Drv and DriverOf fall back to an empty Driver, so callers test each
 * operation before calling it. ReiniciaEstado resets the shared State and then each distinct
 * family once. The rate table, number and text helpers read and write that same State.
 */
#include "prymex/driver.h"

#include <algorithm>
#include <ctime>

namespace prymex {

namespace {
// No model selected (or a name not in the table): every operation absent.
const Driver kNoDriver{};
}  // namespace

// kModels is indexed only when model is non-negative; otherwise the all-absent driver is returned.
const Driver& Drv() { return HasModel() ? *kModels[St().model].driver : kNoDriver; }

const Driver& DriverOf(const std::string& modelName) {
  // An unknown name gets the empty driver, not an error.
  for (const auto& m : kModels)
    if (modelName == m.name) return *m.driver;
  return kNoDriver;
}

const std::vector<const Driver*>& Families() {
  // Built once on first use; models sharing a family yield one entry, so each family is reset only
  // once.
  static const std::vector<const Driver*> families = [] {
    std::vector<const Driver*> v;
    for (const auto& m : kModels)
      if (std::find(v.begin(), v.end(), m.driver) == v.end()) v.push_back(m.driver);
    return v;
  }();
  return families;
}

void ReiniciaEstado() {
  // Shared state first, then each family drops its resolved functions (resolveFuncoes with null)
  // and resets its own state.
  St() = State{};
  for (const Driver* d : Families()) {
    if (d->resolveFuncoes) d->resolveFuncoes(nullptr);
    if (d->reiniciaEstado) d->reiniciaEstado();
  }
}

std::string FirstPromo() { return St().promo.empty() ? std::string() : San(St().promo[0]); }

std::string PayName(int i) { return i >= 1 && i <= 15 ? San(St().payNames[i]) : std::string(); }

int OrdinalOfKind(int pos) {
  const auto& s = St();
  int n = 0;
  // Counts positions 1 to pos holding the same kind as pos; kinds T, S, T at 1 to 3 give 2 for pos
  // 3.
  for (int p = 1; p <= pos; ++p)
    if (s.rates[p].kind == s.rates[pos].kind) ++n;
  return n;
}

// 2.5 scales to 2500, not whole; 3.0 scales to 3000, which is whole.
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

void Tabela::Poe(char kind, const std::string& digits) {
  auto& s = St();
  // Positions past 16 are ignored; rateCount tracks the last position written.
  if (pos > 16) return;
  s.rates[pos] = {kind, digits};
  s.rateCount = static_cast<uint8_t>(pos);
  ++pos;
}

void ParseLetraEValor(const std::string& t, Tabela& tabela) {
  // Five-character entries, T or S then four digits; "T1800S0500" yields T "1800" and S "0500",
  // and parsing stops at another letter or a short tail.
  for (size_t i = 0; i + 5 <= t.size() && (t[i] == 'T' || t[i] == 'S'); i += 5) tabela.Poe(t[i], t.substr(i + 1, 4));
}

std::string Padded15(const std::string* names, int last) {
  std::string p;
  // Names 1 to last, each sanitised and laid into a 15-character field by campoTexto.
  for (int i = 1; i <= last; ++i) p += campoTexto(San(names[i]), 15, "D");
  return p;
}

std::string NumeroLido(const std::string& t) {
  const std::string n = Trim(t);
  // The untrimmed text is returned when its trimmed form is all digits; otherwise the last error
  // becomes kUnreadableReply and the result is empty.
  if (!n.empty() && n.find_first_not_of("0123456789") == std::string::npos) return t;
  SetError(kUnreadableReply);
  return {};
}

std::string SerieLida(const std::string& t) {
  const std::string n = Trim(t);
  // Every character of the untrimmed reply must be printable ASCII, but the trimmed text is what
  // is returned.
  const bool legivel = !n.empty() && std::all_of(t.begin(), t.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x7F;
  });
  if (legivel) return n;
  SetError(kUnreadableReply);
  return {};
}

void AliquotasExcedidas() { ShowError("Erro ao cadastrar tributo. Número de alíquotas excedido."); }

}  // namespace prymex
