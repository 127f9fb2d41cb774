#pragma once
// The direct Bematech path (VOZ.INI Termica "SIM"): the coupons and reports
// through the maker's own library, which VOZ imports; the fiscal library
// stays bound for what both paths share.
#include <string>

#include "pdv/fiscal/ecf_comum.h"

namespace fiscal {

// The direct library's last return in a box (its message, when the code has
// one); True when it is not success (1).
bool VerificaRetornoBematech();
int UltimoRetornoBematech();
void DefineRetornoBematech(int codigo);

class TImpressoraBematech : public TImpressoraComum {
 public:
  void DefineConsumidorECF(const venda::ConsumidorECF& consumidor) override { Consumidor = consumidor; }
  bool AbreCupomECF() override;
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
  int ReducaoZPendente() override;
  // The customer's document goes on the opening, each line's discount with
  // its item, the subtotal's adjustment with the total.
  bool DocumentoNaAbertura() const override { return true; }
  bool DescontoComItem() const override { return true; }
  bool AjusteComTotal() const override { return true; }
  std::string NumeroSerieECF() override;
  void FechaPortaECF() override;

 protected:
  bool IdentificaECF() override;
  bool Falhou() override;
  bool ProgramaHorarioVeraoECF() override;
  bool IniciaDiaECF() override;
  bool AliquotasECF(std::vector<TAliquota>& presentes, bool& semTipo) override;
  bool ProgramaAliquotaECF(const TAliquota& aliquota) override;
  bool LeituraXECF() override;
  bool ReducaoZECF() override;
  void LeituraXSerialECF(double& total) override { LeRetornoBematech(total); }

 private:
  // The open coupon cancelled, or else the last one, naming its customer.
  bool CancelaDireto();
  void LeRetornoBematech(double& total);
  // The customer of the coupons opened from now on, and the document the
  // last coupon opened with (sent again by the cancel).
  venda::ConsumidorECF Consumidor;
  std::string DocumentoCupom;
  // The direct library totals with the subtotal discount or surcharge in one
  // call.
  double descontoDireto_ = 0, acrescimoDireto_ = 0;
};

}  // namespace fiscal
