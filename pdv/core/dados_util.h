#pragma once
// Data-access utilities: the company and operator repositioning, the backup
// marker, the SQL error log, the operator's icon.
#include <string>

namespace bde {
class TQuery;
}

namespace core {

// Reopens TbEmp and stands it on the company of DiretorioEmpresa's last three
// characters (0, and no look-up, when there is no company folder yet).
bool ReposicionaEmpresa();
// TbOpr on the logged operator; "Operador não encontrado : " + name when absent.
bool ReposicionaOperador();
// A backup runs (Trava.bkp in CaminhoBase's Tabelas or the company folder):
// the warning and true.
bool TestaBackup();
// Rewrites DiretorioEmpresa/ErrosSQL.txt with the failed query's report.
void GravaErroSQL(const bde::TQuery& consulta, const std::string& form);
// The operator's picture for a key of the icon settings named by tem_opr
// (program folder), under Bitmaps/; empty when none.
std::string IconeOperador(const std::string& chave);

}  // namespace core
