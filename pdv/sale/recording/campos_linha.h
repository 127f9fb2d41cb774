#pragma once
// The fields a recording writes on every line of a sale, each looked up by
// name once: the key is the address of the name's literal, so a name given
// from two places is at worst looked up twice.
#include <unordered_map>

#include "platform/bde/dataset.h"

namespace recording {

class CamposLinha {
 public:
  explicit CamposLinha(bde::TDataSet& tabela) : tabela_(tabela) {}

  bde::TDataSet& Tabela() const { return tabela_; }

  // EFieldNotFound as FieldByName when the table has no such field.
  bde::TField* operator()(const char* nome) {
    auto it = campos_.find(nome);
    if (it == campos_.end()) it = campos_.emplace(nome, tabela_.FieldByName(nome)).first;
    return it->second;
  }

 private:
  bde::TDataSet& tabela_;
  std::unordered_map<const char*, bde::TField*> campos_;
};

}  // namespace recording
