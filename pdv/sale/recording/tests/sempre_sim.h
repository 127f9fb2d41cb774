#pragma once
// A dialog service for tests that answers Yes (or OK) to every dialog and
// keeps the texts: for steps whose questions depend on the data (prices,
// lists, a fault that may or may not show) more than on the test.
#include <string>
#include <vector>

#include "platform/vcl/dialogs.h"

namespace venda_test {

class SempreSim : public vcl::DialogService {
 public:
  SempreSim();
  ~SempreSim() override;
  vcl::ModalResult show(const vcl::DialogCall& c) override;
  // A text shown starting with `inicio`.
  bool Disse(const std::string& inicio) const;
  std::vector<std::string> textos;

 private:
  vcl::DialogService* anterior_;
};

}  // namespace venda_test
