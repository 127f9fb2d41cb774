#pragma once
// The maker's utility library tavro, as VOZ calls it (libtavro.so, built from
// platform/outside/tavro). Texts are UTF-8.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/rtl/currency.h"

namespace tavro {

// The salt cannot be read or created, or its file is damaged.
class ETavro : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- Passwords -------------------------------------------------------------
// Converte gives the stored form of a password (the operator table's sen_opr):
// PBKDF2-HMAC-SHA256 of the UTF-8 text with the installation's salt and
// kConverteIterations rounds, written as kConverteLength lower-case hex digits.
// One way: the stored form is never the password and cannot be turned back.
// The callers' mode argument (always 8) does not change the result. The whole
// text is the stored form: compare it whole, never a prefix.
inline constexpr unsigned kConverteIterations = 600000;
inline constexpr int kConverteLength = 64;  // sen_opr must be an alpha field this wide or wider

// The installation's salt lives in the folder of the shared standard tables
// (data folder + "Tabelas"), so every station and the demo tool hash alike.
// The file holds 16 random bytes as 32 hex digits on one line; it is created
// on first use when missing (two stations creating it at once agree on one).
inline constexpr const char* kSaltFileName = "Senhas.sal";
void SetSaltFolder(const std::string& nativeFolder);
std::string SaltFolder();
// The salt's bytes; creates the file when missing. Throws ETavro.
std::string LoadOrCreateSalt(const std::string& nativeFolder);

// The hash itself, for any salt and round count (hex text of 32 bytes).
std::string DerivePassword(std::string_view password, std::string_view salt, unsigned iterations);

// Throws ETavro when no salt folder is set or its salt cannot be had.
std::string Converte(const std::string& senha, int modo);

// ---- Errors ------------------------------------------------------------------
// Shows the system's message and the error's text (error box, OK) and returns.
void TrataErro(const std::string& mensagem, const std::exception& erro);
// The same inside a catch block, for whatever was caught.
void TrataErro(const std::string& mensagem);

// ---- Waits ---------------------------------------------------------------------
// Returns after `ms` milliseconds. Meanwhile windows repaint and timers run,
// but user input is kept out (see vcl::ProcessMessages), so a key cannot
// re-enter the command that waits.
void Delay(int ms);

// The clock Delay measures and sleeps with; tests install one that sleeps in
// no time, so 50 tries of 1000 ms run at once.
class DelayClock {
 public:
  virtual ~DelayClock() = default;
  virtual int64_t NowUs() = 0;  // microseconds, monotonic
  virtual void SleepUs(int64_t us) = 0;
};
// Returns the clock it replaces; nullptr puts the real one back.
DelayClock* SetDelayClock(DelayClock* clock);

// ---- Texts and numbers -------------------------------------------------------
// True when the text is not a whole number (blanks around, an optional sign,
// digits only): callers then search by name, else by the number.
bool EString(const std::string& texto);

// The key to accept in a numeric edit holding `texto` with `casas` decimal
// places, or 0 to refuse it. Digits pass unless the decimals are full; "," and
// "." give the decimal comma once (never with 0 places); control keys pass.
char Numerico(const std::string& texto, char tecla, int casas);

// The amount of a text in the program's settings (decimal comma), exact to
// four decimals; `padrao` when the text is not a number.
rtl::Currency StrToFloatDef(const std::string& texto, double padrao);

// Capital initials: every word's first letter in upper case, the rest in lower
// case, the joining words "de", "da", "do", "das", "dos", "e", "em" in lower
// case unless they open the text.
std::string PrimeiraLetraMaiuscula(const std::string& texto);

// True when the text is a valid date in the program's settings ("dd/mm/yyyy",
// "dd/mm/yy").
bool TestaData(const std::string& texto);

// Every occurrence of `de` replaced by `para`.
std::string Subst(const std::string& texto, const std::string& de, const std::string& para);

// The text brought to `largura` characters: filled with the first character of
// `preenche` on the right ("L"), on the left ("R") or on both sides ("C"); a
// longer text keeps its first `largura` characters.
std::string AlignText(const std::string& texto, int largura, const std::string& preenche,
                      const std::string& alinhamento);

}  // namespace tavro
