#pragma once
// The table groups the operation modes open after start-up (stock, point of
// sale, registries), under the mode's number, and the back-office set the
// transfer opens under "Vuzavudov". Folders come from VOZ.INI and the session
// object; each group goes through the open-table registry.
#include <string>

namespace recording {

// Folders of the groups (with a trailing separator).
struct PastasGrupos {
  std::string empresa;     // LOCAL Tabelas/<company>
  std::string itens;       // LOCAL Tabelas/<items company>, else the company's
  std::string pdv;         // path_pdv Tabelas/<company>
  std::string registros;   // base Tabelas/<items company or company>; empty when no base
  std::string dicionario;  // LOCAL Tabelas
};
// Base for the registries: LOCAL when it can be written, else path_pdv when
// that can; neither gives an empty `registros`. Without `registros` the
// folders are not probed and it stays empty.
PastasGrupos CalculaPastas(bool registros = true);

bool AbreGrupoEstoque(int modo);
bool AbreGrupoPdv(int modo);
// The same group under another form's name (false when a table did not open).
bool AbreGrupoPdv(const std::string& form);
// Neither folder writable: the message, the end of the program requested, false.
bool AbreGrupoRegistros(int modo);
// TbVenda, TbMPag, TbCan, TbMsp, TbCanD and the receivables and cheques
// (TbLanRecCom/TbChqRecCom when character 61 of cfg_emp is "S").
bool AbreTabelasRetaguarda();

// Name under which the back-office set is registered.
inline constexpr const char* kFormRetaguarda = "Vuzavudov";

}  // namespace recording
