#pragma once
// The demo data files (data/README.md): UTF-8, ';' separated, the first line
// names the fields; a value with ';' or '"' stands in double quotes with inner
// quotes doubled; an empty value is a blank field.
#include <stdexcept>
#include <string>
#include <vector>

namespace demo {

class EDemoText : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Arquivo {
  std::vector<std::string> campos;
  std::vector<std::vector<std::string>> linhas;  // each as long as campos
};

// Throws EDemoText naming the line of a malformed row.
Arquivo LeArquivo(const std::string& texto, const std::string& nome);
Arquivo LeArquivoDe(const std::string& caminho);

}  // namespace demo
