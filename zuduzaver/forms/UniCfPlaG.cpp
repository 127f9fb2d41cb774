/*
 * Managerial chart form. It reuses TPlanoBase's graphic run and layout on the pool's managerial
 * plan table, shows pages as N of M, and deletes the temporary file when destroyed. Its analytic
 * test differs from the fiscal form's: an account is analytic when the last part of its code is a
 * positive number.
 */
#include "zuduzaver/forms/UniCfPlaG.h"

#include <array>

#include "platform/bde/table.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/strings.h"
#include "zuduzaver/UniDeclara.h"
#include "zuduzaver/UniTabPadroes.h"

namespace zz {

TForCfPlaG* ForCfPlaG = nullptr;

TForCfPlaG::TForCfPlaG() : TPlanoBase("TForCfPlaG", "Listagem do Plano de Contas Gerencial", "") {
  setObjectName("ForCfPlaG");
  Report.documentName = "PlanoGer";
  MontaRelatorio("Listagem do Plano de Contas Gerencial");
  // Switches the header's page-number variable to the N-of-M kind.
  for (auto& e : Report.pageHeader.items)
    if (auto* v = dynamic_cast<reports::SysVar*>(e.get()); v && v->var == reports::SysVarKind::PageNoDesc)
      v->var = reports::SysVarKind::PageNofM;
  RegistraTabelas();
}

// The temporary file goes with the form.
TForCfPlaG::~TForCfPlaG() { ApagaArquivo(); }

bde::TDataSet* TForCfPlaG::Tabela() const { return Pool().TabPlanoGerencial; }

// Opens the company pipeline when its table is closed but has a database name, then indexes and
// refreshes the plan table.
void TForCfPlaG::PreparaTabela(bde::TDataSet& t) {
  if (TTabPadroes* tp = TabPadroes())
    if (!tp->TbEmp.Active() && !tp->TbEmp.DatabaseName.empty()) tp->PipeEmp.open();
  if (auto* tt = dynamic_cast<bde::TTable*>(&t)) tt->SetIndexFieldNames("cde_pla");
  t.Refresh();
}

// Same mapping as the fiscal form: option 1 sorts by reduced code and option 2 by description.
void TForCfPlaG::Ordena(std::vector<TConta>& contas, int ordem) {
  if (ordem == 1) OrdenaAnaliticasG(contas, 2);
  if (ordem == 2) OrdenaAnaliticasG(contas, 1);
}

void OrdenaAnaliticasG(std::vector<TConta>& contas, int modo) {
  auto analitica = [](const TConta& c) {
    std::array<std::string, 30> partes;
    int n = 0;
    if (TProcPartesConta f = Pool().ProcPartesConta) f(c.Estrutural, partes, n);
    int v = 0;
    // Example: parts 1, 2, 5 make an analytic account, and parts 1, 2, 0 do not. With no hook
    // there are no parts, so nothing is analytic and nothing moves.
    return n > 0 && n <= 30 && rtl::TryStrToInt(rtl::Trim(partes[size_t(n - 1)]), v) && v > 0;
  };
  std::vector<bool> analiticas(contas.size());
  for (size_t i = 0; i < contas.size(); ++i) analiticas[i] = analitica(contas[i]);
  // Descriptions compare by byte value here, with case and accents included, unlike the fiscal
  // form's collation.
  if (modo == 1)
    OrdenaNoPai(contas, analiticas, [](const TConta& a, const TConta& b) { return a.Descricao < b.Descricao; });
  else if (modo == 2)
    OrdenaNoPai(contas, analiticas,
                [](const TConta& a, const TConta& b) { return a.CodigoReduzido < b.CodigoReduzido; });
}

}  // namespace zz
