#pragma once
// ZERIR (libzerir.so): prints an invoice, a fatura or a duplicata of a
// recorded order. C exports taking the two parameter records below, read
// during the call only; no exception crosses them. Texts are UTF-8, folders
// native paths; tables are the dataset layer's objects, open, and the
// library may move their cursors but leaves none in edit.
#include <cstdint>

namespace bde {
class TTable;
}

namespace zerir {

// Document origin: 0 order, 1 fiscal coupon, 2 invoice.
// Document kind: 0 sale invoice .. 6 dispatch invoice, 7 fatura, 8 duplicata.

struct TParametrosGerais {
  uint8_t DocumentoOrigem = 0;
  int32_t NumeroDocumentoOrigem = 0;
  int32_t ProximoNumero = 0;
  const char* ArquivoINI = "";        // the invoice model file
  const char* DiretorioEmpresa = "";  // where the header and detail tables are
  const char* DiretorioEmpresaCentral = "";
  const char* DiretorioAplicacao = "";
  bde::TTable* TbLan = nullptr;  // receivables
  bde::TTable* TbCliFor = nullptr;
  bde::TTable* TbCli2 = nullptr;
  bde::TTable* TbFatC = nullptr;
  bde::TTable* TbFatD = nullptr;
  bde::TTable* TbEmp = nullptr;  // invoices only
  int32_t CodEmp = 0;            // invoices only
  bool StatusImpressora = true;  // invoices only
};

struct TParametrosNF {
  uint8_t TipoImpressao = 0;
  bool ImprimirAgrupados = false;
  bde::TTable* TbIte = nullptr;
  bde::TTable* TbCla = nullptr;
  bde::TTable* TbSt = nullptr;
  bde::TTable* TbGru = nullptr;
  bde::TTable* TbMteD = nullptr;
  bde::TTable* TbNat = nullptr;
  bde::TTable* TbCond = nullptr;
  bde::TTable* TbTra = nullptr;
  bde::TTable* TbVen = nullptr;
  const char* TbCabecalhoName = "";  // file names in DiretorioEmpresa
  const char* TbDetalhesName = "";
  const TParametrosGerais* Gerais = nullptr;
};

}  // namespace zerir

extern "C" {
typedef bool (*TImprimeNF)(const zerir::TParametrosNF* parametros);
typedef bool (*TImprimeFatura)(const zerir::TParametrosGerais* parametros);
bool ImprimeNF(const zerir::TParametrosNF* parametros);
bool ImprimeFatura(const zerir::TParametrosGerais* parametros);
bool ImprimeDuplicata(const zerir::TParametrosGerais* parametros);
}
