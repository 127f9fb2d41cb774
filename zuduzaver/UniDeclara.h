#pragma once
// The argument pool: one library-wide slot per kind of export argument. An
// export overwrites only the slots its argument list names; the others keep
// what an earlier export stored (nil, empty, 0 until then). The pool holds the
// host's objects without owning them.
#include <cstdint>
#include <string>

#include "zuduzaver/host_api.h"

namespace zz {

// A data source the host passes by value (the GIA and country lists).
struct FonteValor {
  TDataSource* fonte = nullptr;
  operator TDataSource*() const { return fonte; }
  bool operator==(const FonteValor&) const = default;
};

struct TPool {
  // ---- the 19 standard slots ----
  bde::TDataSet* OperadorAtual = nullptr;
  bde::TDataSet* EmpresaAtual = nullptr;
  bde::TSession* SessaoAtual = nullptr;
  std::string CodigoModulo;
  TProcAtivacao ProcAtivacao = nullptr;
  TProcIconeForm ProcIconeForm = nullptr;
  std::string NomeBanco;
  TProcTrataErro ProcTrataErro = nullptr;
  TProcGravaErroSQL ProcGravaErroSQL = nullptr;
  TProcAntesConsulta ProcAntesConsulta = nullptr;
  TProcPrimeiraLetraMaiuscula ProcPrimeiraLetraMaiuscula = nullptr;
  std::string DiretorioBase;
  TProcTestaData ProcTestaData = nullptr;
  std::string DiretorioDados;
  TProcAbreTabelasForm ProcAbreTabelasForm = nullptr;
  TProcFechaTabelasForm ProcFechaTabelasForm = nullptr;
  TProcLiberaListaTabelas ProcLiberaListaTabelas = nullptr;
  TFuncAtivacao FuncAtivacao = nullptr;
  TProcFechamento ProcFechamento = nullptr;

  // ---- extra slots ----
  TProcRoredez ProcRoredez = nullptr;
  bde::TDataSet* TabPlano = nullptr;
  bde::TDataSet* TabPlanoGerencial = nullptr;
  bde::TDataSet* TabTitulos = nullptr;
  bde::TDataSet* TabSituacoes = nullptr;
  bde::TDataSet* TabClientes = nullptr;
  bde::TDataSet* TabVendedores = nullptr;
  bde::TDataSet* TabEstoques = nullptr;
  bde::TDataSet* TabProdutos = nullptr;
  bde::TDataSet* TabServicos = nullptr;
  bde::TDataSet* TabDreM = nullptr;
  bde::TDataSet* TabDreD = nullptr;
  bde::TDataSet* TabDelpaM = nullptr;
  bde::TDataSet* TabDelpaD = nullptr;
  bde::TDataSet* TabDoarM = nullptr;
  bde::TDataSet* TabDoarD = nullptr;
  bde::TDataSet* TabDmplM = nullptr;
  bde::TDataSet* TabDmplD = nullptr;
  bde::TDataSet* TabDvccM = nullptr;
  bde::TDataSet* TabDvccD = nullptr;
  bde::TDataSet* TabRecolhimentos = nullptr;
  bde::TDataSet* TabOrgaos = nullptr;
  bde::TDataSet* TabGrupos = nullptr;
  bde::TDataSet* TabClassificacoes = nullptr;
  bde::TDataSet* TabModelosTributarios = nullptr;
  bde::TDataSet* TabModelosDetalhe = nullptr;
  bde::TDataSet* TabTransportadores = nullptr;
  bde::TDataSet* TabMarcas = nullptr;
  bde::TDataSet* TabModelos = nullptr;
  bde::TDataSet* TabObservacoes = nullptr;
  TDataSource* FonteRecolhimentos = nullptr;
  TDataSource* FonteModelosDetalhe = nullptr;
  TDataSource* FonteLotes = nullptr;
  FonteValor FonteBeneficios, FonteIsentas, FonteOutras, FontePaises, FonteTransferencias;
  std::string ParametroProdutos1, ParametroProdutos2;
  TFuncProdutosServicos FuncProdutosServicos = nullptr;
  TProcFormataTexto ProcFormataTexto = nullptr;
  TProcFormataConta ProcFormataConta = nullptr;
  TFuncNivelConta FuncNivelConta = nullptr;
  TProcFormataReduzido ProcFormataReduzido = nullptr;
  TProcPartesConta ProcPartesConta = nullptr;
  TFuncTestaConta FuncTestaConta = nullptr;
  TProcPreencheSituacoes ProcPreencheSituacoes = nullptr;
  TFuncFormatoDecimal FuncFormatoDecimal = nullptr;
  TProcCriacaoForm ProcCriacaoForm = nullptr;
  TProcPreparaImpressora ProcPreparaImpressora = nullptr;
  uint8_t MostraVinculoMatriz = 0;
  int32_t NumeroArquivoPlano = 0;
  uint8_t ExibeSaldos = 0;
  uint8_t CasasValores = 0;
  uint8_t CasasQuantidades = 0;
  uint8_t TipoDemonstrativo = 0;
  std::string NomeEmpresaTexto;  // no export sets it
  // Dataset arguments that are accepted and read by nothing.
  bde::TDataSet* NaoUsado1 = nullptr;
  bde::TDataSet* NaoUsado2 = nullptr;

  bool operator==(const TPool&) const = default;
};

TPool& Pool();

// The database name of a host dataset (a table's or query's folder); "" for
// none or another kind of dataset.
std::string DatabaseNameOf(bde::TDataSet* ds);

// A field of a host dataset's current row as text ("" when there is none).
std::string CampoDoHost(bde::TDataSet* ds, const char* campo);

// One table request of a form: the host dataset, its table and database names.
class TTabela {
 public:
  TTabela(bde::TDataSet* tabela, std::string nome, std::string banco)
      : Tabela(tabela), NomeTabela(std::move(nome)), NomeBanco(std::move(banco)) {}
  bde::TDataSet* Tabela;
  std::string NomeTabela;
  std::string NomeBanco;
};

// A text split into two lines of limited width.
class TEmpresa {
 public:
  std::string Texto, Linha1, Linha2;
  void DivideEmLinhas(const std::string& text, int width);
};

// The front of `text` that fits `width` characters, cut at a blank where possible.
std::string QuebraTexto(const std::string& text, int width);

}  // namespace zz
