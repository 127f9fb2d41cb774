#pragma once
// A back-office host's side of the listing library: its routines (error
// report, SQL error log, initial capitals, date check, table registry), the
// company and operator it has open, and the loading of libzuduzaver.so by
// absolute path from the program folder.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/bde/query.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "zuduzaver/exports.h"
#include "zuduzaver/host_api.h"

class QListWidget;
class QWidget;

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
// The host's selection dialog: the real pick list of libroredez.so.
void ProcRoredez(const std::string& caption, bde::TDataSet* dataSet, const std::vector<std::string>& fieldNames,
                 const std::vector<std::string>& titles, bool variasLinhas, rtl::TStringList& list,
                 bde::TField* keyField);
// Whether the host sells services beside products (the customer listing
// then offers the items each customer acquired). Yes unless a test says no.
bool FuncProdutosServicos(const std::string& text);
void SetProdutosServicos(bool yes);
// The chart of accounts: codes are parts split at dots ("1.1.01"); an
// account of a level above the last (3) is synthetic.
bool FuncTestaConta(const std::string& code);
void ProcPartesConta(const std::string& code, std::array<std::string, 30>& parts, int& count);
uint8_t FuncNivelConta(const std::string& code);
// The statement kind of an acronym ("DRE".."DVCC") or of its number ("0".."4"); -1 for neither.
int TipoDemonstrativo(const std::string& sigla);
void ProcFormataConta(const std::string& code, int level, int zero, std::string& result);
void ProcFormataReduzido(int value, std::string& result);
// Text laid out in `width` characters: "L" left, "C" centred, "R" right.
void ProcFormataTexto(std::string& result, const std::string& text, int width, const std::string& fill,
                      const std::string& side);
// The text printer: an Epson 9-pin model writing to a file of the installation
// (TextPrinterFile()), no port check.
void ProcPreparaImpressora(zz::TPrintFast*& pf);
std::string TextPrinterFile();

// Fills a check list with the client situations last read from TbSitua
// (kind "C"), keeping the ticks of the names still there.
void ProcPreencheSituacoes(void* unused1, QListWidget* list, void* unused2, int kind);
void LeSituacoesClientes(bde::TDataSet& situacoes);

// What the routines saw (the host's own counters, for its log and tests).
struct Counters {
  int antesConsulta = 0, trataErro = 0, gravaErroSQL = 0, fechamento = 0, ativacao = 0, criacoes = 0;
  std::vector<std::string> perguntasProdutos;  // texts FuncProdutosServicos was asked
  std::vector<std::string> tabelasAbertas;     // "TbCli@folder" per registry request, in order
  std::string lastError, lastErrorWhat;
};
Counters& counters();

// The host's open company and operator: TbEmp and TbOpr of a Tabelas folder
// positioned on the given codes; the registry datasets it hands the listings
// (opened by the table registry when a form asks for them).
struct Sessao {
  bde::TTable empresa, operador;
  bde::TTable titulos, situacoes, clientes, vendedores, produtos, servicos;
  // The charts of accounts, with the calculated field "codigo" (the reduced
  // code as printed) that the account pick list shows.
  bde::TTable plano, planoGerencial;
  bde::TTable grupos, orgaos;  // opened by the table registry when a form asks
  // The distinct brands and models of the products.
  bde::TQuery marcas, modelos;
  // Registry tables the host opens itself for a listing (a table that is not
  // there stays closed), and the data sources over them.
  std::map<std::string, std::unique_ptr<bde::TTable>> abertas;
  std::map<std::string, std::unique_ptr<zz::TDataSource>> fontes;
  bde::TTable& Tabela(const std::string& nome, const std::string& pasta);
  zz::TDataSource* Fonte(const std::string& nome, const std::string& pasta);
  bool mostraVinculoMatriz = true;
  int numeroArquivoPlano = 1;
  int tipoDemonstrativo = 0;  // 0 DRE, 1 DELPA, 2 DOAR, 3 DMPL, 4 DVCC
  bde::TSession* sessao = &bde::Session();
  std::string diretorioBase;   // with its trailing separator
  std::string nomeBanco;       // registries: Tabelas/<central company>, without separator
  std::string diretorioDados;  // the company's folder Tabelas/<company>, without
  std::string codigoModulo = "AZ";
  std::string parametroProdutos1 = "ListaProdutosCliente", parametroProdutos2 = "ListaServicosCliente";
  // Throws bde::EDatabaseError when a table cannot be opened or a code is absent.
  void Abre(const std::string& base, int codEmpresa, int codOperador);
};

// The program's title: the caption of its windows and of its message boxes
// (without it they would carry the program file's name).
inline constexpr const char* kTituloPrograma = "Listagens";
void PoeTituloDoPrograma();

// Called once when a form that asks for it is made; the host only counts it.
void ProcCriacaoForm();

// "#,0" with `casas` decimals (the thousands flag is always given).
std::string FuncFormatoDecimal(uint8_t milhar, uint8_t casas);

// Calls an export with an argument list of its own that needs only the
// session's folders, routines and the tables its form asks for; false for
// one this host cannot call yet.
bool ChamaListagemPropria(void* sym, const std::string& name, Sessao& s);

// Calls a standard export with the session's objects and the routines above.
void ChamaExportPadrao(zz::TStandardExport fn, Sessao& s);

// The customer listing's export and its caller. The title row (TbTit of the
// company folder) is opened here, before the call.
using TListagemCli = decltype(fListagem_Cli);
using TExportCli = TListagemCli*;
void ChamaListagemCli(TExportCli fn, Sessao& s);

// The fifty listings of the library, by title, and the argument list each takes.
enum class Argumentos { Padrao, Clientes, Plano, PlanoGerencial, Propria };
struct Listagem {
  const char* exportName;
  const char* titulo;
  Argumentos argumentos;
  // Of two listings of one title, what tells this one apart in the window's list.
  const char* distincao = nullptr;
};
const std::vector<Listagem>& Listagens();
// The window's list of the listings ("Listagem de Lotes (financeiros)"),
// each item holding its export's name.
QListWidget* ListaDeListagens(QWidget* parent);

// The account plan listings and their callers (the host opens its chart in
// the registries folder before the call).
using TListagemPla = decltype(fListagem_Pla);
using TListagemPlaG = decltype(fListagem_PlaG);
void ChamaListagemPla(TListagemPla* fn, Sessao& s);
void ChamaListagemPlaG(TListagemPlaG* fn, Sessao& s);

// Calls the export `name` of the library with the argument list it takes;
// false when the library has no such export. A listing whose own argument
// list this host does not make yet is refused with a message.
bool ChamaExport(void* lib, const std::string& name, Sessao& s);

// dlopen of <folder>/libzuduzaver.so; throws std::runtime_error with dlerror().
void* CarregaBiblioteca(const std::string& programFolder);
zz::TStandardExport ExportPadrao(void* lib, const std::string& name);  // nullptr when absent

}  // namespace host
