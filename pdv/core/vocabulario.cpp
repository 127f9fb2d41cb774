/*
 * Converts VOZ.INI words to values and back, using fixed tables of word and value pairs. Procura
 * looks a word up in a table, ignoring case, and falls back to a given default. Palavra writes the
 * first word in a table that has the value, or a default word if none does. Where two names share
 * one value (ltGray with silver, dkGray with gray), both can be read but only the earlier one is
 * written. Modes and ports follow their own rules rather than tables.
 */
#include "pdv/core/vocabulario.h"

#include <utility>

#include "pdv/core/winpdv.h"
#include "platform/rtl/strings.h"

namespace core {

namespace {

// Both the search word and each table word are lower-cased, so "LtGray" matches "ltGray"; the
// first matching entry wins.
template <class T, size_t N>
T Procura(const std::pair<const char*, T> (&tabela)[N], const std::string& texto, T padrao) {
  const std::string t = rtl::LowerCase(texto);
  for (const auto& [palavra, valor] : tabela)
    if (rtl::LowerCase(palavra) == t) return valor;
  return padrao;
}

// Scans in table order, so among entries with the same value the earlier word is written.
template <class T, size_t N>
std::string Palavra(const std::pair<const char*, T> (&tabela)[N], T valor, const char* padrao) {
  for (const auto& [palavra, v] : tabela)
    if (v == valor) return palavra;
  return padrao;
}

// Puts red in the low byte: Rgb(192,192,192) is 0xC0C0C0 and Rgb(128,0,0) is 0x80.
constexpr TColor Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

// silver and ltGray share a value, as do gray and dkGray; silver and gray come first, so they are
// the words written.
const std::pair<const char*, TColor> kCores[] = {{"black", Rgb(0, 0, 0)},
                                                 {"maroon", Rgb(128, 0, 0)},
                                                 {"green", Rgb(0, 128, 0)},
                                                 {"olive", Rgb(128, 128, 0)},
                                                 {"navy", Rgb(0, 0, 128)},
                                                 {"purple", Rgb(128, 0, 128)},
                                                 {"teal", Rgb(0, 128, 128)},
                                                 {"gray", Rgb(128, 128, 128)},
                                                 {"silver", Rgb(192, 192, 192)},
                                                 {"red", Rgb(255, 0, 0)},
                                                 {"lime", Rgb(0, 255, 0)},
                                                 {"yellow", Rgb(255, 255, 0)},
                                                 {"blue", Rgb(0, 0, 255)},
                                                 {"fuchsia", Rgb(255, 0, 255)},
                                                 {"aqua", Rgb(0, 255, 255)},
                                                 {"ltGray", Rgb(192, 192, 192)},
                                                 {"dkGray", Rgb(128, 128, 128)},
                                                 {"white", Rgb(255, 255, 255)},
                                                 {"none", clNone},
                                                 {"default", clDefault}};

const std::pair<const char*, uint8_t> kTiposFundo[] = {{"nenhum", 0}, {"imagemsolida", 1}, {"solido", 2},
                                                       {"imagem", 3}, {"imagemlist", 4},   {"degrade", 5}};
const std::pair<const char*, uint8_t> kPosicoes[] = {
    {"lado a lado", 3}, {"ampliado", 2}, {"nenhum", 0}, {"centralizado", 1}};
const std::pair<const char*, uint8_t> kDegrades[] = {
    {"horizontal", 0},        {"vertical", 1},         {"quadrado", 2},          {"elipse", 3},
    {"superior esquerdo", 4}, {"superior direito", 5}, {"inferior esquerdo", 6}, {"inferior direito", 7}};
const std::pair<const char*, uint8_t> kPinceis[] = {{"solido", 0},   {"transparente", 1},     {"horizontal", 2},
                                                    {"vertical", 3}, {"diagonalesquerda", 4}, {"diagonaldireita", 5},
                                                    {"cruz", 6},     {"cruzdiagonal", 7}};

}  // namespace

// An unknown word reads as clDefault, and a colour not in the table is written as "default".
TColor TextoParaCor(const std::string& texto) { return Procura(kCores, texto, clDefault); }
std::string CorParaTexto(TColor cor) { return Palavra(kCores, cor, "default"); }

uint8_t TextoParaTipoFundo(const std::string& texto) { return Procura(kTiposFundo, texto, uint8_t{0}); }
// An unknown type is written as "degrade", while an unknown word reads as 0.
std::string TipoFundoParaTexto(uint8_t tipo) { return Palavra(kTiposFundo, tipo, "degrade"); }

uint8_t TextoParaPosicaoImagem(const std::string& texto) { return Procura(kPosicoes, texto, uint8_t{3}); }
std::string PosicaoImagemParaTexto(uint8_t posicao) { return Palavra(kPosicoes, posicao, "lado a lado"); }
// Gives the value's position in the order of kPosicoes: 3 -> 0, 2 -> 1, 0 -> 2, 1 -> 3; any other
// value gives 0.
int PosicaoImagemParaIndice(uint8_t posicao) {
  switch (posicao) {
    case 3:
      return 0;
    case 2:
      return 1;
    case 0:
      return 2;
    case 1:
      return 3;
    default:
      return 0;
  }
}

uint8_t TextoParaEstiloDegrade(const std::string& texto) { return Procura(kDegrades, texto, uint8_t{1}); }
std::string EstiloDegradeParaTexto(uint8_t estilo) { return Palavra(kDegrades, estilo, "vertical"); }
// Styles 0 to 7 are their own index; anything higher gives 0.
int EstiloDegradeParaIndice(uint8_t estilo) { return estilo <= 7 ? estilo : 0; }

// An unknown word reads as 1, "transparente".
uint8_t TextoParaEstiloPincel(const std::string& texto) { return Procura(kPinceis, texto, uint8_t{1}); }
std::string EstiloPincelParaTexto(uint8_t estilo) { return Palavra(kPinceis, estilo, "solido"); }

int NumeroPorta(const std::string& texto) {
  // The fourth character is taken from the text as passed; the length counts
  // after trimming.
  if (rtl::Length(rtl::Trim(texto)) < 4 || texto.size() < 4) return 1;
  // " com2" trims to four characters, but its fourth raw character is 'm', so it gives 1; "com5"
  // is outside 1 to 4 and also gives 1.
  const char c = texto[3];
  return c >= '1' && c <= '4' ? c - '0' : 1;
}

TModoOperacao TextoParaModo(const std::string& texto) {
  const std::string t = rtl::LowerCase(texto);
  if (t == "consulta") return modoConsulta;
  if (t == "venda") return modoVenda;
  if (t == "pedido") return modoPedido;
  // Any other word, including the empty one, means caixa.
  return modoCaixa;
}

std::string ModoParaTexto(int modo) {
  static const char* const nomes[] = {"Consulta", "Venda", "Pedido", "Caixa"};
  // Modes out of range are written as caixa; names are indexed from modoConsulta, so with the
  // header's numbering 3 -> "pedido".
  if (modo < modoConsulta || modo > modoCaixa) modo = modoCaixa;
  return rtl::LowerCase(nomes[modo - modoConsulta]);
}

}  // namespace core
