#pragma once
// Finding a registry row from what the operator typed: by name or by code,
// then through the pick list. True leaves the table on the row found.
#include <string>

namespace venda {

bool LocalizaVendedor(const std::string& texto, bool permiteSelecao);
bool LocalizaCliente(const std::string& texto, bool permiteSelecao);
bool LocalizaCondicao(const std::string& texto, bool permiteSelecao);
bool LocalizaBanco(const std::string& texto);
// Bar code, reduced code, internal code, exact name, then the pick list.
// `temEstoque` tells whether TbSit has the product's row.
bool LocalizaProduto(const std::string& texto, bool permiteSelecao, bool& temEstoque);

}  // namespace venda
