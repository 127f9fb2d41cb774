/*
 * Defines the session values, which stay empty or zero until the login and the tables module set
 * them.
 */
#include "pdv/core/sessao.h"

namespace core {

TOperadorLogado OperadorLogado;
int EmpresaAtual = 0;
int EmpresaCentral = 0;
std::string DiretorioEmpresa;
std::string DiretorioCentral;
std::string CaminhoBase;
bool TravamentoAtivo = false;

}  // namespace core

namespace core {
std::string DiretorioDados;
}  // namespace core
