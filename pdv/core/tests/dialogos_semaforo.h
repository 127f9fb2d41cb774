#pragma once
// A dialog service that notes, with each dialog's first line, who holds a
// semaphore while the dialog is on screen (the operator's code; 0 when free),
// and answers from a list (then OK).
#include <string>
#include <utility>
#include <vector>

#include "pdv/core/semaforo.h"
#include "platform/rtl/files.h"
#include "platform/vcl/dialogs.h"

namespace core_test {

class DialogosComSemaforo : public vcl::DialogService {
 public:
  explicit DialogosComSemaforo(std::string nome, std::vector<vcl::ModalResult> respostas = {})
      : nome_(std::move(nome)), respostas_(std::move(respostas)), anterior_(vcl::setDialogs(this)) {}
  ~DialogosComSemaforo() override { vcl::setDialogs(anterior_); }
  vcl::ModalResult show(const vcl::DialogCall& c) override {
    rtl::SharedFile f;
    off_t posicao = -1;
    const int dono = rtl::SharedFile::TryOpen(core::ArquivoSemaforo(core::EmpresaDonaTabela(nome_)), rtl::Access::Read,
                                              rtl::ShareMode::DenyNone, f)
                         ? core::ProcuraSemaforo(f, nome_, posicao)
                         : -1;
    vistos.push_back(c.text.substr(0, c.text.find('\r')) + " " + std::to_string(dono));
    if (respostas_.empty()) return vcl::ModalResult::OK;
    const vcl::ModalResult r = respostas_.front();
    respostas_.erase(respostas_.begin());
    return r;
  }
  std::vector<std::string> vistos;

 private:
  std::string nome_;
  std::vector<vcl::ModalResult> respostas_;
  vcl::DialogService* anterior_;
};

}  // namespace core_test
