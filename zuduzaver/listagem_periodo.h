#pragma once
// A listing over a date range typed in two masked edits: both dates are
// required, bound to the query's BETWEEN, and written under the title.
// Activation puts a month back to today into the fields left empty.
#include "zuduzaver/listagem_descrita.h"

class QWidget;

namespace vcl {
class TMaskEdit;
}

namespace zz {

// A date edit with the platform's mask "!99/99/9999;1;_": empty, it reads
// "  /  /    ".
vcl::TMaskEdit* CriaEditData(const char* nome, QWidget* pai);

struct TPeriodo {
  const char* rotulo;  // the label before the first date
  const char* campo;   // the date field of the BETWEEN
  const char* ordem;   // the ORDER BY line
};

class TListagemPeriodo : public TListagemDescrita {
 public:
  TListagemPeriodo(const TDescricaoListagem& d, const TPeriodo& p);
  vcl::TMaskEdit* Ed_DtIni;
  vcl::TMaskEdit* Ed_DtFin;

 protected:
  bool PodeExecutar() override;
  void MontaFiltro(bde::TQuery& q) override;
  void PreparaImpressao() override;
  void AposAtivacao() override;

 private:
  const TPeriodo& p_;
};

}  // namespace zz
