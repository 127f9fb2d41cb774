#pragma once
// The fiscal printer library (libprymex.so) bound at run time, and the printer
// operations of the sale road over it.
#include <string>

#include "pdv/sale/fiscal.h"

namespace fiscal {

// Loads and binds the library when VOZ.INI asks for a fiscal printer. True
// when bound or not wanted; False after a failure, whose message it showed.
bool CarregaECF();
// Finalises the printer and frees the library when it is loaded.
void LiberaECF();
// The library is bound.
bool Ligada();

// The library's last error in a box; True when there was one. A code whose
// text names no cause adds what the printer's status says of it.
bool VerificaErroECF();
// The last refusal shown (of either path) says the printer needs its Z
// reduction first.
bool RecusaPedeReducaoZ();
// The last step that failed was certainly not carried out: refused before
// it was sent, or by the printer for a cause it named.
bool RecusaComCausa();

// The direct library's last return in a box (its message, when the code has
// one); True when it is not success (1).
bool VerificaRetornoBematech();
int UltimoRetornoBematech();
void DefineRetornoBematech(int codigo);

// The item's tax code in the library's form ("17,00" gives "T1700", "FF"
// gives "F"); false for a code the library cannot take.
bool TributacaoBiblioteca(const std::string& codigo, std::string& convertido);

// Rates as the printer keeps them: a kind ('T' ICMS, 'S' ISS) and hundredths.
struct TAliquota {
  char Tipo = 'T';
  int Centesimos = 0;
  bool operator==(const TAliquota&) const = default;
};

class TImpressoraECF : public venda::ImpressoraFiscal {
 public:
  bool Carregada() const override;
  bool InicializaECF(bool configura) override;
  bool AbreCupomECF() override;
  void DefineConsumidorECF(const venda::ConsumidorECF& consumidor) override { Consumidor = consumidor; }
  bool VendeItemECF(const venda::ItemFiscal& item) override;
  bool CancelaItemECF(const std::string& Numero, const std::string& Codigo, const std::string& Descricao,
                      const std::string& Aliquota, int Ocorrencia, double Valor) override;
  bool CancelaCupomECF(double valor) override;
  bool AbortaCupomECF() override;
  bool DescontoSubtotalECF(double valor) override;
  bool AcrescimoSubtotalECF(double valor) override;
  bool TotalizaCupomECF(double total) override;
  bool PagamentoCupomECF(venda::PagamentoECF forma, double valor) override;
  bool FechaCupomECF(bool avisa = true) override;
  int NumeroCupomECF() override;
  venda::EstadoCupomECF EstadoCupom() override;
  bool PedeReducaoZ() override { return RecusaPedeReducaoZ(); }
  bool RecusouPasso() override { return RecusaComCausa(); }
  std::string NumeroSerieECF() override;
  int NumeroImpressoraECF() override;
  bool EmiteLeituraX() override;
  void EmiteReducaoZ() override;
  int ReducaoZPendente() override;
  void LeTotalizadorGeral(double& total, const std::string& movimento) override;
  void FechaPortaECF() override;
  void LiberaECF() override;

  bool ConfiguraCondicoesECF();
  bool ConfiguraTiposCNFECF();
  bool SincronizaAliquotasECF();

  // The direct path's customer, and the document its last coupon opened with
  // (sent again by the cancel).
  venda::ConsumidorECF Consumidor;
  std::string DocumentoCupom;

 private:
  bool CancelaDireto();
  void LeRetornoBematech(double& total);
  // The direct library totals with the subtotal discount or surcharge in one
  // call.
  double descontoDireto_ = 0, acrescimoDireto_ = 0;
};

// The program's printer.
TImpressoraECF& Impressora();

}  // namespace fiscal
