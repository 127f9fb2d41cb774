#pragma once
// A dialog service for tests that answers Yes (or OK) to every dialog and
// keeps the texts: for steps whose questions depend on the data (prices,
// lists, a fault that may or may not show) more than on the test.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/vcl/dialogs.h"

namespace venda_test {

class SempreSim : public vcl::DialogService {
 public:
  SempreSim() : anterior_(vcl::setDialogs(this)) {}
  ~SempreSim() override { vcl::setDialogs(anterior_); }
  vcl::ModalResult show(const vcl::DialogCall& c) override {
    textos.push_back(c.text);
    return vcl::offers(c.buttons, vcl::ModalResult::Yes) ? vcl::ModalResult::Yes : vcl::ModalResult::OK;
  }
  // A text shown starting with `inicio`.
  bool Disse(const std::string& inicio) const {
    return std::any_of(textos.begin(), textos.end(), [&](const std::string& t) { return t.rfind(inicio, 0) == 0; });
  }
  std::vector<std::string> textos;

 private:
  vcl::DialogService* anterior_;
};

}  // namespace venda_test
