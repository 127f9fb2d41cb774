#pragma once
// A small in-memory dataset for the dataset tests.
#include <string>
#include <vector>

#include "platform/bde/client_dataset.h"

namespace bde::testing {

struct Item {
  int code;
  std::string name;
  std::string type;
  double price;
};

// Fields COD_ITE (integer), NOM_ITE (A20), TIP_ITE (A1), PRE_ITE (money), DAT_ITE (date).
inline void FillItems(TClientDataSet& ds, const std::vector<Item>& items) {
  ds.FieldDefs.Clear();
  ds.FieldDefs.Add("COD_ITE", TFieldType::ftInteger);
  ds.FieldDefs.Add("NOM_ITE", TFieldType::ftString, 20);
  ds.FieldDefs.Add("TIP_ITE", TFieldType::ftString, 1);
  ds.FieldDefs.Add("PRE_ITE", TFieldType::ftCurrency);
  ds.FieldDefs.Add("DAT_ITE", TFieldType::ftDate);
  ds.CreateDataSet();
  for (const auto& it : items) {
    ds.Append();
    ds.FieldByName("cod_ite")->SetAsInteger(it.code);
    ds.FieldByName("nom_ite")->SetAsString(it.name);
    ds.FieldByName("tip_ite")->SetAsString(it.type);
    ds.FieldByName("pre_ite")->SetAsFloat(it.price);
    ds.Post();
  }
  ds.First();
}

inline std::vector<Item> DefaultItems() {
  return {{3, "Parafuso", "1", 0.5},
          {1, "Arruela", "1", 0.1},
          {2, "Instalação", "2", 50},
          {5, "Porca", "1", 0.25},
          {4, "Água", "3", 2}};
}

// Codes in the current order, walking First..Eof.
inline std::vector<int> Codes(TDataSet& ds) {
  std::vector<int> out;
  for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(static_cast<int>(ds.FieldByName("COD_ITE")->AsInteger()));
  return out;
}

}  // namespace bde::testing
