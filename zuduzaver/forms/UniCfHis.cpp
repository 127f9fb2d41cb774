/*
 * Describes the standard histories listing in one constant: code and name from TBHIS. Rows are
 * ordered by code or by name, with name (index 1) as the starting choice. It has its own error
 * message, its own buttons, and ampulheta switched off.
 */
#include "zuduzaver/forms/UniCfHis.h"

#include "zuduzaver/UniDeclara.h"

namespace zz {

TForCfHis* ForCfHis = nullptr;

namespace {
const TDescricaoListagem kCfHis{
    .classe = "TForCfHis",
    .curto = "His",
    .caption = "Listagem de Históricos Padrões",
    .titulo = "Listagem de Históricos Padrões",
    .documento = "Report_His",
    .consulta = "QueryHis",
    .sql = {"SELECT COD_HIS, NOM_HIS", "FROM TBHIS "},
    .ordens = {{"Códigos", "ORDER BY COD_HIS"}, {"Alfabética", "ORDER BY NOM_HIS"}},
    .ordemInicial = 1,
    .mensagemErro = "Não foi possível fazer consulta de dados!",
    .ampulheta = false,
    .botaoImprime = "&Imprimir",
    .botoes = {"BtCfCon1", "BtCfCon2", "BtCfCon3"},
    .soltura = TSoltura::Antes,
    .colunas = {{{0, 14, "Código", "COD_HIS", true}, {16, 150, "Nome", "NOM_HIS"}}},
};
}  // namespace

TForCfHis::TForCfHis() : TListagemDescrita(kCfHis) {}

}  // namespace zz
