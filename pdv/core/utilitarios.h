#pragma once
// Small routines of the core services: paths, texts, number formats, version.
#include <string>

#include "platform/rtl/paths.h"

namespace core {

using rtl::IncluiBarra;
// Same rule as IncluiBarra.
inline std::string IncluiBarraFinal(const std::string& caminho) { return rtl::IncluiBarra(caminho); }

// The path up to, not including, its second separator, then a separator; a
// path with fewer than two separators is returned whole with one added.
std::string RaizCaminho(const std::string& caminho);
// The program folder + "Temp/", created with its parents when missing.
std::string DiretorioTemp();
// The characters 0 to 9 of the text, in order (at most 255 characters read).
std::string SomenteDigitos(const std::string& texto);
// "&" and the accented Latin-1 vowels and cedillas replaced by plain letters.
std::string RetiraAcentos(const std::string& texto);
// "0.00;-0.00", "#,0.000;-#,0.000"...
std::string MontaFormatoDecimal(bool milhar, int casas);

// major + "." + minor + release, each written as characters 3 and 4 of the
// number plus 100 ("5.1.12" -> "5.12", "10.0.0" -> "0.00").
std::string VersaoArquivoDe(int major, int minor, int release);
// The program's version text.
std::string VersaoArquivo();

}  // namespace core
