#pragma once
// Printing the document of a sale (invoice or NFC-e) after its rows are
// recorded. The program's own implementation says printing is not available
// yet and fails; tests put their double here.
#include "pdv/core/winpdv.h"

namespace recording {

class ImpressaoDocumento {
 public:
  virtual ~ImpressaoDocumento() = default;
  // Prints the document of the recorded sale of `w`; false when it was not
  // printed (the printer showed its own message).
  virtual bool ImprimeNotaFiscal(core::TWinPdv& w) = 0;
};

// The text shown while document printing is not available.
inline constexpr const char* kImpressaoIndisponivel =
    "Impressão de documentos ainda não disponível nesta versão do VOZ.";

class ImpressaoIndisponivel : public ImpressaoDocumento {
 public:
  bool ImprimeNotaFiscal(core::TWinPdv& w) override;
};

// The implementation in force; ImpressaoIndisponivel unless one was set.
ImpressaoDocumento& Impressao();
void DefineImpressao(ImpressaoDocumento* impressao);  // nullptr: the program's own

}  // namespace recording
