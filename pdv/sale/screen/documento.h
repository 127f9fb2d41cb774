#pragma once
// The document of a sale recorded without the fiscal printer: the NFC-e
// through the NFE library when the company issues them (character 96 of
// cfg_emp "S") and the library is in the program folder, otherwise the
// printed invoice. Numbers are taken in short transactions before the
// printing and given back when it fails; nothing is held while it prints.
#include <functional>
#include <string>

#include "pdv/core/winpdv.h"
#include "pdv/fiscal/cvort.h"
#include "pdv/sale/recording/gravacao_tabelas.h"
#include "pdv/sale/recording/impressao_documento.h"

namespace venda {

// The NFC-e of the recorded order `w.Venda.Pedido` for the consumer's
// document `consumidor`: a number reserved, the library called, the number
// given back when the library does not produce the document. True when it
// did.
bool GeraNFCe(recording::TabelasVenda& t, core::TWinPdv& w, const std::string& consumidor);

// The consumer's CPF or CNPJ from the library; empty on any failure (the
// loader's own messages and a missing function's are shown).
std::string IncluiCPFNFe(bde::TTable* tbEmp, const core::TWinPdv& w);

// The printed invoice of the recorded order through `cvort`: the model file
// of the sale's condition, a number of its series taken (and marked on the
// pending header) in a short transaction, the component run with nothing
// held, the number given back when it fails while it is still the last one
// taken. The component's refusals raise EStandardError after the give-back.
bool ImprimeNotaVenda(recording::TabelasVenda& t, core::TWinPdv& w, fiscal::TCvort& cvort);

// The program's printing of the sale's document. `preparaCvort` sets the
// sale screen's tables on the invoice component.
class TImpressaoNotaFiscal : public recording::ImpressaoDocumento {
 public:
  explicit TImpressaoNotaFiscal(std::string consumidor, std::function<void(fiscal::TCvort&)> preparaCvort = nullptr)
      : consumidor_(std::move(consumidor)), preparaCvort_(std::move(preparaCvort)) {}
  bool ImprimeNotaFiscal(core::TWinPdv& w, recording::TabelasVenda& t) override;
  bool EmitiuNFCe() const override { return nfce_; }

 private:
  std::string consumidor_;
  std::function<void(fiscal::TCvort&)> preparaCvort_;
  bool nfce_ = false;
};

}  // namespace venda
