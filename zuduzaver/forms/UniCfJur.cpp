/*
 * Lists the interest tables entirely through a descriptor passed to TListagemDescrita. It reads
 * the TbJur table of TTabPadroes in the Tabelas database and can order by code or by name. It
 * shows code, description and the fine and interest percentages in "#,0.00", so 1234.5 prints as
 * 1,234.50. It adds no filter or hook of its own.
 */
#include "zuduzaver/forms/UniCfJur.h"
#include "zuduzaver/UniTabPadroes.h"

namespace zz {

TForCfJur* ForCfJur = nullptr;

namespace {
const TDescricaoListagem kCfJur{
    .classe = "TForCfJur",
    .curto = "Jur",
    .caption = "Listagem de Tabelas de Juros",
    .titulo = "Listagem de Tabelas de Juros",
    .documento = "TabJuros",
    .consulta = "QueryJur",
    .ordens = {{"Códigos", "cod_jur"}, {"Alfabética", "nom_jur"}},
    .ordemInicial = 1,
    .vazio = TVazio::Nenhum,
    .botaoImprime = "&Imprimir",
    .soltura = TSoltura::Depois,
    .colunas = {{{0, 14, "Código", "COD_JUR", true},
                 {16, 110, "Descrição", "NOM_JUR"},
                 {128, 30, "% Multa", "MUL_JUR", true, "#,0.00"},
                 {160, 30, "% Juros", "JUR_JUR", true, "#,0.00"}}},
    .tabela = &TTabPadroes::TbJur,
    .nomeTabela = "TbJur",
    .bancoTabela = TBanco::Tabelas,
};
}  // namespace

TForCfJur::TForCfJur() : TListagemDescrita(kCfJur) {}

}  // namespace zz
