/*
 * Declares the company listing form, which gives the listing base its own database name, SQL,
 * order lines, open variant and error message.
 */
#pragma once
#include "zuduzaver/listing_form.h"

namespace zz {

class TForCfEmp : public TListingForm {
  Q_OBJECT
 public:
  TForCfEmp();

 protected:
  std::string QueryDatabaseName() override;
  void MontaSQL(bde::TQuery& q) override;
  std::string LinhaOrdem(int index) override;
  TOpenVariant Variante() const override;
  std::string MensagemErro() const override;

 private:
  void MontaRelatorio();
};

extern TForCfEmp* ForCfEmp;

}  // namespace zz
