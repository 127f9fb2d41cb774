/*
 * Describes the standard procedures listing as data handed to TListagemDescrita: a query joining
 * each procedure to its product, three orderings by code, description or product name, and three
 * printed columns ending with a count.
 */
#include "zuduzaver/forms/UniCfProc.h"

#include "zuduzaver/UniDeclara.h"

namespace zz {

TForCfProc* ForCfProc = nullptr;

namespace {
// Only items of type "1" join, and the join is a left join, so a procedure whose product is
// missing or of another type still prints, its product column empty.
const TDescricaoListagem kCfProc{
    .classe = "TForCfProc",
    .curto = "Proc",
    .caption = "Listagem de Procedimentos Padrões",
    .titulo = "Listagem de Procedimentos Padrões",
    .documento = "Procedimentos",
    .consulta = "QProc",
    .banco = TBanco::Nenhum,
    .sql = {"SELECT PROCEDIMENTOS.*, PRODUTO.NOM_ITE ", "FROM \"{NomeBanco}\\TBPRO.DB\" PROCEDIMENTOS LEFT JOIN",
            "     \"{DiretorioDados}\\TBITE.DB\" PRODUTO ON ( PROCEDIMENTOS.PRD_PRO = PRODUTO.CDR_ITE",
            "AND PRODUTO.TIP_ITE = \"1\" )"},
    .ordens = {{"Código", "ORDER BY PROCEDIMENTOS.COD_PRO"},
               {"Descrição", "ORDER BY PROCEDIMENTOS.NOM_PRO"},
               {"Produto", "ORDER BY PRODUTO.NOM_ITE"}},
    .mensagemErro = "Não foi possível abrir consulta de dados!",
    .empresa = false,
    .soltura = TSoltura::Antes,
    .colunas = {{{0, 20, "Código", "COD_PRO", true},
                 {24, 90, "Descrição", "NOM_PRO"},
                 {117, 80, "Produto", "NOM_ITE"}}},
    .total = "Número total de Procedimentos",
};
}  // namespace

TForCfProc::TForCfProc() : TListagemDescrita(kCfProc) {}

}  // namespace zz
