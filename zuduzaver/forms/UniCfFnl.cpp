/*
 * Describes the financial lots listing wholly by a constant. It has three columns (the lot number
 * and two dates shown as dd/mm/yyyy) and a lot-count total. Its data source is the pool's lots
 * source, read each time the lambda is called.
 */
#include "zuduzaver/forms/UniCfFnl.h"

namespace zz {

TForCfFnl* ForCfFnl = nullptr;

namespace {
const TDescricaoListagem kCfFnl{
    .classe = "TForCfFnl",
    .curto = "Fnl",
    .caption = "Listagem de Lotes",
    .titulo = "Listagem de Lotes Financeiro",
    .documento = "Report_Lotes",
    .consulta = "QueryFnl",
    .vazio = TVazio::Nenhum,
    .antes = TAntesConsulta::Nunca,
    .ativacaoCompleta = false,
    .empresa = false,
    .botaoImprime = "&Imprimir",
    .botoes = {"Bt_Visualizar", "Bt_Imprimir", "Bt_Sair"},
    .soltura = TSoltura::Antes,
    .colunas = {{{0, 30, "Número", "NUM_FNL", true},
                 {40, 40, "Data inicial", "INI_FNL", false, "dd/mm/yyyy"},
                 {90, 40, "Data final", "FIM_FNL", false, "dd/mm/yyyy"}}},
    .total = "Número de lotes:",
    .fonte = [] { return Pool().FonteLotes; },
};
}  // namespace

TForCfFnl::TForCfFnl() : TListagemDescrita(kCfFnl) {}

}  // namespace zz
