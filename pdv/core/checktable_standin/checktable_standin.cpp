// Stand-in of the verification library until the real one lands.
#include <stdexcept>
#include <string>

#include "pdv/core/tabmend_import.h"
#include "platform/rtl/paths.h"

bool CheckTable(const std::string& tablePath, const std::string& /*logFolder*/,
                const std::string& /*prefix*/) {
  if (!rtl::FileExists(rtl::ChangeFileExt(tablePath, ".db"))) return true;
  throw std::runtime_error("Verificação de tabelas não disponível nesta instalação: " + tablePath);
}

bool TabmendInicializa() { return true; }
