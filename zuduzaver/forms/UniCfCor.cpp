/*
 * Describes the budget-account listing of revenues and expenses from TBCOR as data for
 * TListagemDescrita. Each account prints one line of code, name and kind, ordered by code, by name
 * or by the R_D_COR kind.
 */
#include "zuduzaver/forms/UniCfCor.h"

#include "zuduzaver/UniDeclara.h"

namespace zz {

TForCfCor* ForCfCor = nullptr;

namespace {
// Unlike the neighbouring listings it sets no .banco and lists its three buttons by name.
const TDescricaoListagem kCfCor{
    .classe = "TForCfCor",
    .curto = "Cor",
    .caption = "Listagem de Contas Orçamentárias",
    .titulo = "Listagem de Receitas e Despesas",
    .documento = "Cor",
    .consulta = "QueryCor",
    .sql = {"SELECT *", "FROM TBCOR"},
    .ordens = {{"Códigos", "ORDER BY COD_Cor"},
               {"Alfabética", "ORDER BY NOM_Cor"},
               {"Receita/Despesa", "ORDER BY R_D_Cor"}},
    .mensagemErro = "Não foi possível fazer consulta de dados!",
    .antes = TAntesConsulta::AposLinhas,
    .ampulheta = false,
    .botaoImprime = "&Imprimir",
    .botoes = {"Bt_Visualizar", "Bt_Imprimir", "Bt_Sair"},
    .soltura = TSoltura::Antes,
    .colunas = {{{0, 14, "Código", "COD_COR", true},
                 {16, 100, "Nome", "NOM_COR"},
                 {118, 40, "Receita/Despesa", "R_D_COR"}}},
};
}  // namespace

TForCfCor::TForCfCor() : TListagemDescrita(kCfCor) {}

}  // namespace zz
