#pragma once
// A back-office host's side of the listing library: its routines (error
// report, SQL error log, initial capitals, date check, table registry), the
// company and operator it has open, and the loading of libzuduzaver.so by
// absolute path from the program folder.
#include <memory>
#include <string>

#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "zuduzaver/host_api.h"

namespace host {

// Where ErrosSQL.txt goes (the host's program folder by default).
void SetErrorLogFolder(const std::string& folder);
std::string ErrorLogPath();

// ---- the routines a host hands over ----
intptr_t FuncAtivacao();
void ProcAtivacao(intptr_t value);
void ProcIconeForm(const std::string& formName, std::string& fileName);
// An error box with the message and the error's own text.
void ProcTrataErro(const std::string& msg, const std::exception& e);
// ErrosSQL.txt, rewritten per call: the query's component name, then its SQL text.
void ProcGravaErroSQL(bde::TQuery& query, const std::string& formName);
void ProcAntesConsulta();
void ProcPrimeiraLetraMaiuscula(std::string& result, const std::string& text);
bool ProcTestaData(const std::string& text);
void ProcAbreTabelasForm(const std::string& formName, zz::TabelaList& list);
void ProcFechaTabelasForm(const std::string& formName);
void ProcLiberaListaTabelas(zz::TabelaList& list);
void ProcFechamento();

// What the routines saw (the host's own counters, for its log and tests).
struct Counters {
  int antesConsulta = 0, trataErro = 0, gravaErroSQL = 0, fechamento = 0, ativacao = 0;
  std::string lastError, lastErrorWhat;
};
Counters& counters();

// The host's open company and operator: TbEmp and TbOpr of a Tabelas folder
// positioned on the given codes.
struct Sessao {
  bde::TTable empresa, operador;
  bde::TSession* sessao = &bde::Session();
  std::string diretorioBase;   // with its trailing separator
  std::string diretorioDados;  // without
  std::string codigoModulo = "AZ";
  // Throws bde::EDatabaseError when a table cannot be opened or a code is absent.
  void Abre(const std::string& base, int codEmpresa, int codOperador);
};

// Calls a standard export with the session's objects and the routines above.
void ChamaExportPadrao(zz::TStandardExport fn, Sessao& s);

// dlopen of <folder>/libzuduzaver.so; throws std::runtime_error with dlerror().
void* CarregaBiblioteca(const std::string& programFolder);
zz::TStandardExport ExportPadrao(void* lib, const std::string& name);  // nullptr when absent

}  // namespace host
