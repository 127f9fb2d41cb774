/*
 * Implements the path, text, format and version helpers declared in utilitarios.h. Each one only
 * computes a text, except DiretorioTemp, which also creates its folder.
 */
#include "pdv/core/utilitarios.h"

#include <cstdio>
#include <utility>

#include "pdv/core/programa.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/version.h"

namespace core {

std::string RaizCaminho(const std::string& caminho) {
  // Counts separators up to the second one; "/srv/sis/x" is cut at index 4 to "/srv" and returned
  // as "/srv/".
  int barras = 0;
  for (size_t i = 0; i < caminho.size(); ++i) {
    if (caminho[i] == '/' && ++barras == 2) return IncluiBarra(caminho.substr(0, i));
  }
  return IncluiBarra(caminho);
}

std::string DiretorioTemp() {
  const std::string pasta = PastaPrograma() + "Temp/";
  // Creates the folder and any missing parents before returning the path.
  rtl::ForceDirectories(pasta);
  return pasta;
}

std::string SomenteDigitos(const std::string& texto) {
  std::string r;
  // Stops after 255 characters, so digits beyond that point are dropped.
  for (size_t i = 0; i < texto.size() && i < 255; ++i)
    if (texto[i] >= '0' && texto[i] <= '9') r += texto[i];
  return r;
}

std::string RetiraAcentos(const std::string& texto) {
  static const std::pair<const char*, char> tabela[] = {
      {"&", 'e'}, {"è", 'e'}, {"é", 'e'}, {"ê", 'e'}, {"À", 'A'}, {"Á", 'A'}, {"Â", 'A'}, {"Ã", 'A'}, {"Ç", 'C'},
      {"È", 'E'}, {"É", 'E'}, {"Ê", 'E'}, {"Ì", 'I'}, {"Í", 'I'}, {"Ò", 'O'}, {"Ó", 'O'}, {"Ô", 'O'}, {"Õ", 'O'},
      {"Ù", 'U'}, {"Ú", 'U'}, {"Û", 'U'}, {"à", 'a'}, {"á", 'a'}, {"â", 'a'}, {"ã", 'a'}, {"ç", 'c'}, {"ì", 'i'},
      {"í", 'i'}, {"ò", 'o'}, {"ó", 'o'}, {"ô", 'o'}, {"õ", 'o'}, {"ù", 'u'}, {"ú", 'u'}, {"û", 'u'}};
  std::string r;
  size_t i = 0;
  while (i < texto.size()) {
    bool trocado = false;
    // Each table entry is compared as a byte sequence at the current position. The first match is
    // consumed whole; if nothing matches, one byte is copied as it is.
    for (const auto& [de, para] : tabela) {
      const std::string_view d(de);
      if (texto.compare(i, d.size(), d) == 0) {
        r += para;
        i += d.size();
        trocado = true;
        break;
      }
    }
    if (!trocado) r += texto[i++];
  }
  return r;
}

std::string MontaFormatoDecimal(bool milhar, int casas) {
  // casas of 0 or less gives "0", with no decimal part.
  std::string p = casas > 0 ? "0." + std::string(static_cast<size_t>(casas), '0') : "0";
  if (milhar) p = "#," + p;
  return p + ";-" + p;
}

namespace {
std::string Digitos34(int n) {
  // For 0 to 899, n + 100 has three digits, so characters 3 and 4 (counting from 1) give only the
  // last digit: 12 -> "112" -> "2".
  const std::string t = std::to_string(n + 100);
  return rtl::Copy(t, 3, 2);
}
}  // namespace

std::string VersaoArquivoDe(int major, int minor, int release) {
  return Digitos34(major) + "." + Digitos34(minor) + Digitos34(release);
}

std::string VersaoArquivo() {
  int major = 0, minor = 0, release = 0;
  // Parts missing from the version text stay 0.
  std::sscanf(rtl::ProgramVersion().c_str(), "%d.%d.%d", &major, &minor, &release);
  return VersaoArquivoDe(major, minor, release);
}

}  // namespace core
