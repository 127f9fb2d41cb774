#pragma once
// The library's process-wide state and the helpers every operation uses.
// What only one family keeps lives in its folder (families/<family>/).
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "prymex/makers.h"
#include "prymex/messages.h"
#include "prymex/models.h"
#include "prymex/text.h"

namespace prymex {

struct Driver;

constexpr int kBuf = 1008;
constexpr char ESC = 27;

// A file of the work folder that cannot be written or read where the
// operation needs it; the export turns it into the last error.
class EFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
constexpr int16_t kFileError = 32763;

struct RateEntry {
  char kind = ' ';
  std::string digits;
};

struct State {
  int model = -1;
  void* handle = nullptr;
  int16_t lastError = 0;
  std::string lastReply;
  std::string lastItemRate;
  uint8_t port = 1;
  uint8_t dst = 0, managerial = 0, truncMode = 0;
  std::vector<std::string> promo;
  RateEntry rates[21];
  uint8_t rateCount = 0;
  std::string payNames[16];  // 1-15
  std::string cnfNames[11];  // 0-10
  std::vector<std::string> linkedLines;
  char errorText[kBuf] = {};
};

State& St();
// The library's state and every family's back to their start, as when the library is loaded.
void ReiniciaEstado();

inline bool HasModel() { return St().model >= 0; }
inline const std::string ModelName() { return HasModel() ? kModels[St().model].name : std::string(); }
// The selected model has this variant flag (models.def).
inline bool Has(Variant v) { return HasModel() && (kModels[St().model].variant & v) != 0; }

inline void SetError(int r) { St().lastError = static_cast<int16_t>(r); }

// Message boxes (text in UTF-8).
void ShowError(const std::string& utf8);
void ShowInfo(const std::string& utf8);
// "<prefix>. Impressora não suportada ou não inicializada."
void NoModel(const std::string& prefixUtf8);

// Calls a maker function after checking it was resolved; a missing one sets
// the "function not available" error and gives no value.
template <class R, class... P, class... A>
std::optional<R> Call(R (*f)(P...), A&&... a) {
  if (!f) {
    SetError(kFunctionMissing);
    return std::nullopt;
  }
  return f(std::forward<A>(a)...);
}
template <class... P, class... A>
bool CallV(void (*f)(P...), A&&... a) {
  if (!f) {
    SetError(kFunctionMissing);
    return false;
  }
  f(std::forward<A>(a)...);
  return true;
}
// Call whose result becomes the last error code.
template <class R, class... P, class... A>
std::optional<R> CallE(R (*f)(P...), A&&... a) {
  auto r = Call(f, std::forward<A>(a)...);
  if (r) SetError(static_cast<int>(*r));
  return r;
}

// Short text argument for Schalter and Urano functions.
struct SText {
  std::string b;
  explicit SText(std::string_view s) : b(ShortText(s)) {}
  operator const unsigned char*() const { return reinterpret_cast<const unsigned char*>(b.data()); }
};

// Data text entering a frame of the selected family: control characters
// removed and the family's delimiters replaced by a blank.
std::string San(std::string_view text);
std::string SanFor(const Driver& family, std::string_view text);

// Work-folder files.
std::string WorkPath(const std::string& name);
void WriteFile(const std::string& name, const std::string& contents);  // rewrites
void AppendLine(const std::string& name, const std::string& line);
// First line (up to 1007 characters); nullopt when the file cannot be read.
std::optional<std::string> FirstLine(const std::string& name);
bool CopyFile(const std::string& from, const std::string& to);

// The command program's wait: the long one for readings and reductions.
std::chrono::milliseconds CommandLimit(bool reading);

// Shared operation pieces.
int posicaoAliquota(const std::string& aliquota, int ocorrencia);
std::string lerTributosTexto();
void avaliarTributosImpl();
// Fills the rate table from a reading in the selected family's format.
void ParseTributos(const std::string& text);
void atualizaTipoCNFImpl();
void atualizaCondicaoPagamentoImpl();
void insereDescontoImpl(double valor);
void fechaCupomFiscalImpl();
void imprimeTextoNaoFiscalImpl(const std::string& texto);
std::string obtemNumeroCupomImpl();
std::string leVariavelImpl(const std::string& nome);

}  // namespace prymex
