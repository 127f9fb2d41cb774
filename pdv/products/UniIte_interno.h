#pragma once
// What the units of the product form share and nobody else needs.
#include <QLineEdit>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "pdv/products/UniIte.h"
#include "platform/bde/table.h"
#include "platform/rtl/currency.h"

namespace produtos {

struct TForIte::Valores {
  bde::TTable consulta;  // a second cursor on the product file
  // The numbers of the record controls, read once per save.
  rtl::Currency pesoLiq, pesoBru, custo, desc, com, estMin, estMax, vlc, uvc;
  rtl::Currency preco[5];
  // What each field showed when the product was loaded: a field whose value
  // is still that one was not edited and its stored value stays.
  std::map<const QLineEdit*, std::string> exibido;
  // A text field the operator changed (or one never shown).
  bool Mudou(const QLineEdit* e) const {
    const auto it = exibido.find(e);
    return it == exibido.end() || e->text().toStdString() != it->second;
  }
  bool eraKit = false;  // tip_ite of the loaded product was "2"
  // The long description as shown: the memo keeps a CR LF as LF only.
  std::string longaExibida;
  // The codes as shown: one left alone keeps the stored value, be it blank
  // or a CFOP the field's mask cannot hold.
  int mteExibido = 0, mtcExibido = 0, claExibida = 0;
  std::string cfopExibido, cfopNFCeExibido;
  // Read once per save: the number fields and kit quantities the operator
  // edited (every one on include).
  std::set<const QLineEdit*> editados;
  std::vector<bool> quantidadeEditada;
};

// A validity that is no date: the date check itself says nothing.
inline constexpr char kDataInvalida[] = "Data inválida!";

// The value of a CFOP field: characters 3 to 7 without blanks around, and a
// trailing "." removed ("X.102. " is "102", "X.102.1" is "102.1").
std::string ValorCfop(const std::string& texto);

}  // namespace produtos
