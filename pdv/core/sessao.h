#pragma once
// Values of the logged session shared by the core services: the operator and
// the company chosen at the login, and the folders they lead to.
#include <string>

namespace core {

struct TOperadorLogado {
  std::string Nome;
  std::string Senha;  // as stored (the hash)
  int Codigo = 0;
  int Nivel = 0;
};
extern TOperadorLogado OperadorLogado;

extern int EmpresaAtual;              // cod_emp of the logged company, 0 when none
extern int EmpresaCentral;            // cen_emp, or the company itself
extern std::string DiretorioEmpresa;  // data folder + "Tabelas/EEE", no trailing separator
extern std::string DiretorioCentral;

// The base path: the folder that holds Tabelas; ends with a separator; empty
// when the start-up check failed.
extern std::string CaminhoBase;

// The locking switch (program INI CONFIG/TRAVAMENTO = "ATIVO").
extern bool TravamentoAtivo;

}  // namespace core

namespace core {
// The folder whose Tabelas holds the standard tables in use: VOZ.INI LOCAL, or
// path_pdv when LOCAL cannot be written (LOCAL mode). Ends with a separator;
// empty until the standard tables module chose it.
extern std::string DiretorioDados;
}  // namespace core
