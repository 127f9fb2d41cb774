#pragma once
// What a host hands the listing library: its datasets, data sources, session,
// texts and routines, with the C++ types both sides are built with. Host and
// library are built together (same compiler, libstdc++, Qt and dataset layer);
// the exports are extern "C" only for their plain names.
//
// Calls come from the thread that owns the QApplication. An error inside an
// export reaches the host as a C++ exception (the exports do not catch).
#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "platform/rtl/stringlist.h"

class QListWidget;

namespace bde {
class TDataSet;
class TQuery;
class TSession;
class TField;
}  // namespace bde

namespace zz {

class TTabela;
class TPrintFast;  // text-mode print component (PrintFast.h)
using TabelaList = std::vector<TTabela*>;

// A host data source: the dataset a report pipeline reads.
struct TDataSource {
  bde::TDataSet* DataSet = nullptr;
};

// Host routines. A slot no export has set is never called.
using TFuncAtivacao = intptr_t (*)();
using TProcAtivacao = void (*)(intptr_t value);
using TProcIconeForm = void (*)(const std::string& formName, std::string& fileName);
using TProcTrataErro = void (*)(const std::string& msg, const std::exception& e);
using TProcGravaErroSQL = void (*)(bde::TQuery& query, const std::string& formName);
using TProcAntesConsulta = void (*)();
using TProcPrimeiraLetraMaiuscula = void (*)(std::string& result, const std::string& text);
using TProcTestaData = bool (*)(const std::string& text);
using TProcAbreTabelasForm = void (*)(const std::string& formName, TabelaList& list);
using TProcLiberaListaTabelas = void (*)(TabelaList& list);
using TProcFechaTabelasForm = void (*)(const std::string& formName);
using TProcFechamento = void (*)();
using TProcRoredez = void (*)(const std::string& caption, bde::TDataSet* dataSet,
                              const std::vector<std::string>& fieldNames, const std::vector<std::string>& titles,
                              bool variasLinhas, rtl::TStringList& list, bde::TField* keyField);
using TFuncProdutosServicos = bool (*)(const std::string& text);
using TFuncNivelConta = uint8_t (*)(const std::string& code);
using TFuncTestaConta = bool (*)(const std::string& code);
using TProcFormataTexto = void (*)(std::string& result, const std::string& text, int width, const std::string& fill,
                                   const std::string& side);
using TProcFormataConta = void (*)(const std::string& code, int level, int zero, std::string& result);
using TProcFormataReduzido = void (*)(int value, std::string& result);
using TProcPartesConta = void (*)(const std::string& code, std::array<std::string, 30>& parts, int& count);
using TProcPreencheSituacoes = void (*)(void* unused1, QListWidget* list, void* unused2, int kind);
using TFuncFormatoDecimal = std::string (*)(uint8_t milhar, uint8_t casas);
using TProcCriacaoForm = void (*)();
using TProcPreparaImpressora = void (*)(TPrintFast*& pf);

// The standard argument list (19), in order: what the exports of the standard
// registries take. Dataset and session arguments are the host's variables.
#define ZZ_STANDARD_ARGS                                                                                      \
  bde::TDataSet *const *OperadorAtual, bde::TDataSet *const *EmpresaAtual, bde::TSession *const *SessaoAtual, \
      const std::string &CodigoModulo, zz::TProcAtivacao ProcAtivacao, zz::TProcIconeForm ProcIconeForm,      \
      const std::string &NomeBanco, zz::TProcTrataErro ProcTrataErro, zz::TProcGravaErroSQL ProcGravaErroSQL, \
      zz::TProcAntesConsulta ProcAntesConsulta, zz::TProcPrimeiraLetraMaiuscula ProcPrimeiraLetraMaiuscula,   \
      const std::string &DiretorioBase, zz::TProcTestaData ProcTestaData, const std::string &DiretorioDados,  \
      zz::TProcAbreTabelasForm ProcAbreTabelasForm, zz::TProcFechaTabelasForm ProcFechaTabelasForm,           \
      zz::TProcLiberaListaTabelas ProcLiberaListaTabelas, zz::TFuncAtivacao FuncAtivacao,                     \
      zz::TProcFechamento ProcFechamento

// Pointer type of a standard export, for dlsym.
using TStandardExport = void (*)(ZZ_STANDARD_ARGS);

}  // namespace zz
