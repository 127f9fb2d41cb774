// TrataErro: the system's message and the error's own text, in one error box.
#include <exception>

#include "interfaces/tavro.h"
#include "platform/vcl/dialogs.h"

namespace tavro {

void TrataErro(const std::string& mensagem, const std::exception& erro) {
  const std::string detalhe = erro.what();
  const std::string texto = detalhe.empty() ? mensagem : mensagem + "\r\n" + detalhe;
  vcl::MessageDlg(texto, vcl::DlgType::Error, vcl::DlgButtons::OK);
}

void TrataErro(const std::string& mensagem) {
  try {
    if (std::exception_ptr caught = std::current_exception()) std::rethrow_exception(caught);
  } catch (const std::exception& e) {
    TrataErro(mensagem, e);
    return;
  } catch (...) {
  }
  vcl::MessageDlg(mensagem, vcl::DlgType::Error, vcl::DlgButtons::OK);
}

}  // namespace tavro
