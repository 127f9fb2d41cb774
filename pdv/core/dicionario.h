#pragma once
// Display names and field descriptions from the data dictionary (TbStr).
#include <string>

namespace bde {
class TTable;
}

namespace core {

// The dictionary's version (ver_str of TbStr's first row), read when it opens.
extern int VersaoDicionario;

// The table's display name: nom_str of its TbStr row with capital initials,
// " excluidos" for a "_X" twin; empty when not found or the dictionary is closed.
std::string TituloTabela(const std::string& tabela);
std::string TituloComponenteTabela(const bde::TTable& tabela);
// Field descriptions through QDesCampo, which nothing opens: empty while closed.
std::string DescricaoCampo(const std::string& tabela, const std::string& campo);
std::string NomeCampo(const std::string& tabela, const std::string& descricao);

}  // namespace core
