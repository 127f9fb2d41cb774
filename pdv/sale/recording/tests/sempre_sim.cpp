/*
 * Installs itself as the dialog service for its lifetime and restores the previous one when
 * destroyed. It answers Yes where a dialog offers it and OK otherwise, and keeps every text so
 * Disse can check prefixes.
 */
#include "pdv/sale/recording/tests/sempre_sim.h"

#include <algorithm>

namespace venda_test {

SempreSim::SempreSim() : anterior_(vcl::setDialogs(this)) {}

SempreSim::~SempreSim() { vcl::setDialogs(anterior_); }

vcl::ModalResult SempreSim::show(const vcl::DialogCall& c) {
  textos.push_back(c.text);
  return vcl::offers(c.buttons, vcl::ModalResult::Yes) ? vcl::ModalResult::Yes : vcl::ModalResult::OK;
}

bool SempreSim::Disse(const std::string& inicio) const {
  return std::any_of(textos.begin(), textos.end(), [&](const std::string& t) { return t.rfind(inicio, 0) == 0; });
}

}  // namespace venda_test
