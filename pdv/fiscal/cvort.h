#pragma once
// TCvort: prints a fiscal document (invoice, fatura, duplicata) of a recorded
// order or coupon through the invoice printing library (libzerir.so), loaded
// by absolute path for each print and freed after it. Every refusal is an
// EStandardError with the message the operator sees.
#include <stdexcept>
#include <string>

namespace bde {
class TTable;
}

namespace fiscal {

class EStandardError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum TImpressao {
  tiNotaVenda,
  tiNotaCompra,
  tiNotaSucateamento,
  tiNotaDevolucaoVenda,
  tiNotaDevolucaoCompra,
  tiNotaBalanco,
  tiNotaExpedicao,
  tiFatura,
  tiDuplicata
};
enum TDocumentoOrigem { tdPedido, tdCupomFiscal, tdNotaFiscal };
enum TE_S { tEntrada, tSaida };

class TCvort {
 public:
  TImpressao TipoImpressao() const { return tipo_; }
  void SetTipoImpressao(TImpressao v);
  TDocumentoOrigem DocumentoOrigem() const { return origem_; }
  void SetDocumentoOrigem(TDocumentoOrigem v);
  int NumeroDocumentoOrigem() const { return numeroOrigem_; }
  void SetNumeroDocumentoOrigem(int v);
  const std::string& ArquivoINI() const { return arquivoIni_; }
  void SetArquivoINI(const std::string& v);
  bool ImprimirAgrupados() const { return agrupados_; }
  void SetImprimirAgrupados(bool v);
  bool StatusImpressora = true;
  const std::string& DiretorioEmpresa() const { return dirEmpresa_; }
  void SetDiretorioEmpresa(const std::string& v);
  const std::string& DiretorioEmpresaCentral() const { return dirCentral_; }
  void SetDiretorioEmpresaCentral(const std::string& v);
  const std::string& DiretorioAplicacao() const { return dirAplicacao_; }
  void SetDiretorioAplicacao(const std::string& v);
  int ProximoNumero() const { return proximo_; }
  void SetProximoNumero(int v);
  bde::TTable *TbLan = nullptr, *TbIte = nullptr, *TbCla = nullptr, *TbSt = nullptr, *TbGru = nullptr,
              *TbMteD = nullptr, *TbCliFor = nullptr, *TbCli2 = nullptr, *TbNat = nullptr, *TbCond = nullptr,
              *TbFatC = nullptr, *TbFatD = nullptr, *TbEmp = nullptr, *TbTra = nullptr, *TbVen = nullptr;
  int CodEmp = 0;
  const std::string& TbCabecalhoName() const { return cabecalho_; }
  void SetTbCabecalhoName(const std::string& v);
  const std::string& TbDetalhesName() const { return detalhes_; }
  void SetTbDetalhesName(const std::string& v);
  TE_S E_S = tEntrada;   // not passed to the library
  std::string LocalDLL;  // the library's folder; empty: the program folder

  // Prints the document the properties describe: true when the library
  // reports success. Refusals raise EStandardError.
  bool Imprimir();
  // The library's file: LocalDLL (with or without a final separator), else
  // the program folder, + "libzerir.so".
  std::string ArquivoBiblioteca() const;

 private:
  void VerificaTabelas() const;
  TImpressao tipo_ = tiNotaVenda;
  TDocumentoOrigem origem_ = tdPedido;
  int numeroOrigem_ = 0;
  std::string arquivoIni_;
  bool agrupados_ = false;
  std::string dirEmpresa_, dirCentral_, dirAplicacao_;
  int proximo_ = 1;
  std::string cabecalho_, detalhes_;
};

}  // namespace fiscal
