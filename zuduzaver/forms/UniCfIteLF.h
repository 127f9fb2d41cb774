/*
 * Declares the product listing form with its two selection checkboxes and the product and group
 * key lists that its pickers fill and its filter reads.
 */
#pragma once
#include "platform/rtl/stringlist.h"
#include "zuduzaver/listagem_descrita.h"

class QCheckBox;

namespace zz {

class TForCfIteLF : public TListagemDescrita {
 public:
  TForCfIteLF();
  ~TForCfIteLF() override;
  QCheckBox* CB_Produtos;
  QCheckBox* CB_Grupo;
  rtl::TStringList ProdutosSelecionados, GruposSelecionados;  // kept until the form goes

  void CB_ProdutosClick();
  void CB_GrupoClick();

 protected:
  void MontaFiltro(bde::TQuery& q) override;
};

extern TForCfIteLF* ForCfIteLF;

}  // namespace zz
