/*
 * Builds a TabelasVenda from the data modules as they stand at the call. The company module
 * supplies most tables by name, plus the central folder and the substitution lookup, and the
 * standard-tables module supplies TbMted, TbEmp and TbSt. When a module is absent, its fields stay
 * at their defaults.
 */
#include "pdv/sale/recording/tabelas_venda.h"

#include "pdv/core/dados_util.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"

namespace recording {

TabelasVenda TabelasDosModulos() {
  TabelasVenda t;
  if (core::TTabEmpresa* e = core::TabEmpresa) {
    // Each pair ties a field of the set, by pointer to member, to the name asked of the company
    // module.
    for (auto [campo, nome] : std::initializer_list<std::pair<bde::TTable * TabelasVenda::*, const char*>>{
             {&TabelasVenda::TbVen, "TbVen"},
             {&TabelasVenda::TbCli, "TbCli"},
             {&TabelasVenda::TbCond, "TbCond"},
             {&TabelasVenda::TbBan, "TbBan"},
             {&TabelasVenda::TbIte, "TbIte"},
             {&TabelasVenda::TbSit, "TbSit"},
             {&TabelasVenda::TbTmpPdv, "TbTmpPdv"},
             {&TabelasVenda::TbCxp, "TbCxp"},
             {&TabelasVenda::TbVenPdv, "TbVenPdv"},
             {&TabelasVenda::TbNoivos, "TbNoivos"},
             {&TabelasVenda::TbHis, "TbHis"},
             {&TabelasVenda::TbRed, "TbRed"},
             {&TabelasVenda::TbCen, "TbCen"},
             {&TabelasVenda::TbLnv, "TbLnv"},
             {&TabelasVenda::TbLnvD, "TbLnvD"},
             {&TabelasVenda::TbEnt, "TbEnt"},
             {&TabelasVenda::TbEntD, "TbEntD"},
             {&TabelasVenda::TbMspPdv, "TbMspPdv"},
             {&TabelasVenda::TbLanRecPdv, "TbLanRecPdv"},
             {&TabelasVenda::TbChqRecPdv, "TbChqRecPdv"},
             {&TabelasVenda::TbLcp, "TbLcp"},
             {&TabelasVenda::TbNFCE, "TbNFCE"},
             {&TabelasVenda::TbVenda, "TbVenda"},
             {&TabelasVenda::TbMsp, "TbMsp"},
             {&TabelasVenda::TbCan, "TbCan"},
             {&TabelasVenda::TbCanD, "TbCanD"},
             {&TabelasVenda::TbLanRec, "TbLanRec"},
             {&TabelasVenda::TbChqRec, "TbChqRec"},
         })
      t.*campo = e->Tabela(nome);
    t.PastaCentral = e->PastaC;
    // The set's callback takes the quantity second while the module's routine takes it last, so
    // the lambda reorders the arguments and keeps the module pointer for later calls.
    t.BuscaBaseSubstituicao = [e](const std::string& item, double qtd, rtl::Currency& base, rtl::Currency& icms,
                                  rtl::Currency& icmsSubst) {
      e->BuscaBaseSubstituicao(item, base, icms, icmsSubst, qtd);
    };
  }
  if (core::TabPadroes) {
    t.TbMted = &core::TabPadroes->TbMted;
    t.TbEmp = &core::TabPadroes->TbEmp;
    t.TbSt = &core::TabPadroes->TbSt;
  }
  t.ReposicionaEmpresa = [] { return core::ReposicionaEmpresa(); };
  // The company code is taken whether or not the modules exist; the set holds its value at this
  // call.
  t.empresa = core::EmpresaAtual;
  return t;
}

}  // namespace recording
