/*
 * Reads the semicolon-separated demo text files into field names and rows of strings. Divide
 * splits one line and handles quoting. LeArquivo drops carriage returns, skips blank lines, takes
 * the first non-blank line as the field names and requires every later line to have as many
 * values. LeArquivoDe reads a file into memory and hands it to LeArquivo, with the path as the
 * name used in errors.
 */
#include "tools/voz-demo/demo_text.h"

#include <fstream>
#include <sstream>

namespace demo {

namespace {

// A quote opens a quoted value only at the start of a value, and a doubled quote inside stands for
// one quote. So `a;"b;c";"x""y"` gives a, b;c and x"y, and a trailing ';' adds an empty last
// value.
std::vector<std::string> Divide(const std::string& linha, const std::string& onde) {
  std::vector<std::string> out;
  std::string cur;
  bool aspas = false;
  for (size_t i = 0; i < linha.size(); ++i) {
    const char c = linha[i];
    if (aspas) {
      if (c == '"' && i + 1 < linha.size() && linha[i + 1] == '"') {
        cur += '"';
        ++i;
      } else if (c == '"') {
        aspas = false;
      } else {
        cur += c;
      }
    } else if (c == '"' && cur.empty()) {
      aspas = true;
    } else if (c == ';') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // A line that ends inside a quoted value is rejected, with its location taken from `onde`.
  if (aspas) throw EDemoText(onde + ": aspas sem fim");
  out.push_back(cur);
  return out;
}

}  // namespace

Arquivo LeArquivo(const std::string& texto, const std::string& nome) {
  Arquivo a;
  std::istringstream in(texto);
  std::string linha;
  int n = 0;
  while (std::getline(in, linha)) {
    // Blank lines are still counted, so the line number in an error matches the line in the file.
    ++n;
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    if (linha.empty()) continue;
    const std::string onde = nome + ":" + std::to_string(n);
    auto v = Divide(linha, onde);
    if (a.campos.empty()) {
      a.campos = v;
      continue;
    }
    // A row with too few or too many values is rejected instead of being padded or cut.
    if (v.size() != a.campos.size())
      throw EDemoText(onde + ": " + std::to_string(v.size()) + " valores para " + std::to_string(a.campos.size()) +
                      " campos");
    a.linhas.push_back(std::move(v));
  }
  if (a.campos.empty()) throw EDemoText(nome + ": arquivo vazio");
  return a;
}

Arquivo LeArquivoDe(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f) throw EDemoText("não foi possível ler " + caminho);
  std::ostringstream s;
  s << f.rdbuf();
  return LeArquivo(s.str(), caminho);
}

}  // namespace demo
