#pragma once
// Text and number helpers of the library. Every text here is Windows-1252
// bytes (the form the exports receive and the makers expect).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prymex {

// Export argument: the first 255 bytes of a zero-terminated text (null = "").
std::string ArgText(const char* p);

std::string Trim(std::string_view s);
std::string UpperAscii(std::string_view s);
std::string Copy(std::string_view s, size_t pos1, size_t count);  // 1-based

// Position of Nome in Tabela[0..Ultimo] with ASCII letters folded; -1 if absent.
int localizaNome(std::string_view nome, const std::vector<std::string>& tabela, int ultimo);
// First position 0..Ultimo of codigo in linha; -1 if absent.
int posicaoCodigo(int codigo, const int16_t* linha, int ultimo);
// Copies up to 255 characters and a zero into a 1008-byte buffer.
void textoParaBuffer(std::string_view texto, char* buffer1008);
// "D" text+blanks, "E" blanks+text, "*" text+asterisks; a longer text stays whole.
std::string alinhaTexto(std::string_view texto, int largura, std::string_view modo);
// Zeros in front (largura > 0) or behind (largura <= 0) up to |largura|.
std::string completaZeros(std::string_view texto, int largura);

// A fixed-width field of a printer command: alinhaTexto/completaZeros, then
// cut to the width. Padded behind ("D") keeps the first characters; padded or
// zero-filled in front keeps the last ones.
std::string campoTexto(std::string_view texto, int largura, std::string_view modo = "D");
std::string campoZeros(std::string_view texto, int largura);
std::string repeteTexto(std::string_view texto, int vezes);
// True when the trimmed text is a number in the system's format (decimal comma).
bool ehNumero(std::string_view texto);
// ehNumero's value (0 when it is not a number).
double numeroDe(std::string_view texto);
std::string removeAcentos(std::string_view texto);
// Radix 2..36 without leading zeros; throws std::invalid_argument otherwise.
std::string numeroEmBase(uint8_t valor, uint8_t base);
std::string byteEmBits(uint8_t valor);

// Whole number text ("12", " 7 ") to int; false when it is not one.
bool ToInt(std::string_view texto, long long& out);

// Value times 10^decimals as an integer, rounded half away from zero on the
// value's 15 significant decimal digits (0,29 x100 is 29, never 28).
int64_t Scaled(double valor, int decimals);
// Integer picture of "#...#0...0": at least `zeros` digits, zero-filled.
std::string Pic(int64_t n, int zeros);
// A zero-filled number field of exactly `largura` digits. A number that needs more (or a sign)
// would shift the fields after it or be read as another value: std::invalid_argument.
std::string PicCampo(int64_t n, int largura);
// A numbered text (an item number) zero-filled to `largura`; only leading zeros may be dropped,
// since a number cut to its last digits names another item: std::invalid_argument otherwise.
std::string NumeroCampo(std::string_view numero, int largura);
// Decimal picture with the system's separators: integer part zero-filled to
// intZeros, `decimals` decimals after a comma, thousands points when asked.
std::string PicDec(double valor, int intZeros, int decimals, bool thousands = false);
// PicDec in a field of `largura` characters; a longer picture (or a sign) would be read as another
// value: std::invalid_argument.
std::string PicDecCampo(double valor, int intZeros, int decimals, int largura);
// The system's general number format (decimal comma, up to 15 digits).
std::string GeneralNumber(double valor);
// Two-digit index ("00" picture) and plain decimal.
std::string Dig(long long n, int zeros);

// Length-prefixed ("short") text: one length byte then up to 255 characters.
std::string ShortText(std::string_view s);

// Converts the library's own UTF-8 literals to Windows-1252.
std::string Cp(std::string_view utf8);

}  // namespace prymex
