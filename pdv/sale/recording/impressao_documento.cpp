#include "pdv/sale/recording/impressao_documento.h"

#include "platform/vcl/dialogs.h"

namespace recording {

namespace {
ImpressaoDocumento* gImpressao = nullptr;
}

bool ImpressaoIndisponivel::ImprimeNotaFiscal(core::TWinPdv&) {
  vcl::MessageDlg(kImpressaoIndisponivel, vcl::DlgType::Information, vcl::DlgButtons::OK);
  return false;
}

ImpressaoDocumento& Impressao() {
  static ImpressaoIndisponivel indisponivel;
  return gImpressao ? *gImpressao : indisponivel;
}

void DefineImpressao(ImpressaoDocumento* impressao) { gImpressao = impressao; }

}  // namespace recording
