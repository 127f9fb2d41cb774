/*
 * Describes a listing of TBCEN rows with the account name from TBPLA and the history name from
 * TBHIS, in four columns ordered by code or by name; the constructor passes it to
 * TListagemDescrita.
 */
#include "zuduzaver/forms/UniCfCen.h"

#include "zuduzaver/UniDeclara.h"

namespace zz {

TForCfCen* ForCfCen = nullptr;

namespace {
// The LEFT JOINs keep every TBCEN row and leave NOM_PLA or NOM_HIS null when CON_CEN or HIS_CEN
// finds no match; the columns end at 14, 76, 138 and 197.
const TDescricaoListagem kCfCen{
    .classe = "TForCfCen",
    .curto = "Cen",
    .caption = "Listagem de Centros de Custos",
    .titulo = "Listagem de Centro de Custos",
    .documento = "Report_Cen",
    .consulta = "QueryCen",
    .sql = {"SELECT CEN.*, PLA.NOM_PLA, HIS.NOM_HIS",
            "FROM ( TBCEN CEN LEFT JOIN TBPLA PLA ON CEN.CON_CEN = PLA.CDE_PLA )",
            "                 LEFT JOIN TBHIS HIS ON CEN.HIS_CEN = HIS.COD_HIS"},
    .ordens = {{"Códigos", "ORDER BY COD_CEN"}, {"Alfabética", "ORDER BY NOM_CEN"}},
    .ordemInicial = 1,
    .variante = TOpenVariant::Unguarded,
    .botaoImprime = "&Imprimir",
    .soltura = TSoltura::Antes,
    .colunas = {{{0, 14, "Código", "COD_CEN", true},
                 {16, 60, "Descrição", "NOM_CEN"},
                 {78, 60, "Conta Contábil", "NOM_PLA"},
                 {140, 57, "Histórico Padrão", "NOM_HIS"}}},
};
}  // namespace

TForCfCen::TForCfCen() : TListagemDescrita(kCfCen) {}

}  // namespace zz
