/*
 * Lists revenue and expense records from TBRED with four orderings: code, name, entry/exit and
 * debit/credit. The description sets everything, with a null titulo, and the class adds nothing to
 * the base.
 */
#include "zuduzaver/forms/UniCfReD.h"

#include "zuduzaver/UniDeclara.h"

namespace zz {

TForCfRed* ForCfRed = nullptr;

namespace {
// The columns print the code, name, the two type flags as stored, and the suggested value with
// thousands separators and two decimals.
const TDescricaoListagem kCfRed{
    .classe = "TForCfRed",
    .curto = "Red",
    .caption = "Listagem de Receitas e Despesas",
    .titulo = nullptr,
    .documento = "Red",
    .consulta = "QueryRed",
    .sql = {"SELECT *", "FROM TBRED"},
    .ordens = {{"Códigos", "ORDER BY COD_RED"},
               {"Alfabética", "ORDER BY NOM_RED"},
               {"Entrada/Saída", "ORDER BY E_S_RED"},
               {"Débito/Crédito", "ORDER BY D_C_RED"}},
    .mensagemErro = "Não foi possível fazer consulta de dados!",
    .mensagemVazio = "Não foram encontrados dados para o relatório!",
    .antes = TAntesConsulta::AposLinhas,
    .ampulheta = false,
    .empresa = false,
    .botaoImprime = "&Imprimir",
    .botoes = {"Bt_Visualizar", "Bt_Imprimir", "Bt_Sair"},
    .soltura = TSoltura::Antes,
    .colunas = {{{0, 14, "Código", "COD_RED", true},
                 {16, 80, "Nome", "NOM_RED"},
                 {98, 28, "Débito/Crédito", "D_C_RED"},
                 {128, 28, "Entrada/Saída", "E_S_RED"},
                 {158, 39, "Valor Sugestão", "VAL_RED", true, "###,##0.00"}}},
};
}  // namespace

TForCfRed::TForCfRed() : TListagemDescrita(kCfRed) {}

}  // namespace zz
