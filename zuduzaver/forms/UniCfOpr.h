/*
 * Declares the operator listing; its overrides supply the database, query, ordering, opening
 * variant and error text, and ResetBotoesAntes returns true.
 */
#pragma once
#include "zuduzaver/listing_form.h"

namespace zz {

class TForCfOpr : public TListingForm {
  Q_OBJECT
 public:
  TForCfOpr();

 protected:
  std::string QueryDatabaseName() override;
  void MontaSQL(bde::TQuery& q) override;
  std::string LinhaOrdem(int index) override;
  TOpenVariant Variante() const override;
  std::string MensagemErro() const override;
  bool ResetBotoesAntes() const override { return true; }

 private:
  void MontaRelatorio();
};

extern TForCfOpr* ForCfOpr;

}  // namespace zz
