#pragma once
// The fiscal printer as the sale screen sees it. The screen calls these at the
// points of the sale where the printer takes part; until the fiscal binding is
// wired in, the stand-in without a printer answers.
#include <memory>
#include <string>

namespace venda {

struct ItemFiscal {
  std::string Codigo, Nome, Tributacao, Unidade;
  double Quantidade = 0, Unitario = 0, Total = 0, Desconto = 0;
};

class ImpressoraFiscal {
 public:
  virtual ~ImpressoraFiscal() = default;
  // The fiscal printer library is loaded.
  virtual bool Carregada() const = 0;
  virtual bool InicializaECF(bool inicioDia) = 0;
  virtual bool AbreCupomECF() = 0;
  virtual bool VendeItemECF(const ItemFiscal& item) = 0;
  // Cancels the open coupon of an abandoned sale (reports its own failure).
  virtual void CancelaCupomECF(double valor) { (void)valor; }
  // The current coupon's number; 0 on error.
  virtual int NumeroCupomECF() { return 0; }
  // Offers the Z report (asks its own confirmation).
  virtual void EmiteReducaoZ() = 0;
};

// No printer: nothing loaded, every call refused.
class SemImpressora : public ImpressoraFiscal {
 public:
  bool Carregada() const override { return false; }
  bool InicializaECF(bool) override { return false; }
  bool AbreCupomECF() override { return false; }
  bool VendeItemECF(const ItemFiscal&) override { return false; }
  void EmiteReducaoZ() override {}
};

// The printer in force; SemImpressora unless a binding or a test set one.
ImpressoraFiscal& Fiscal();
void DefineFiscal(ImpressoraFiscal* impressora);  // nullptr: back to no printer

}  // namespace venda
