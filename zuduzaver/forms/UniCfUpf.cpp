/*
 * Lists UPF values by date over a chosen period, filtering and ordering on DAT_UPF.
 */
#include "zuduzaver/forms/UniCfUpf.h"

namespace zz {

TForCfUpf* ForCfUpf = nullptr;

namespace {
// Four side-by-side columns 49.33 wide, each a 48-wide date and value pair; the date has no
// display format.
const TDescricaoListagem kUpf{
    .classe = "TForCfUpf",
    .curto = "Upf",
    .caption = "Listagem de UPF´s",
    .titulo = "Tabela de Upf",
    .documento = "Report_Upf",
    .consulta = "QueryUpf",
    .banco = TBanco::Tabelas,
    .sql = {"SELECT *", "FROM TBUPF"},
    .mensagemErro = "Não foi possível abrir consulta de UPF: ",
    .botaoImprime = "&Imprimir",
    .botoes = {"BtVisualizar", "BtImprimir", "BtSair"},
    .colunas = {{{0, 22, "", "DAT_UPF", false, nullptr}, {22, 26, "", "VAL_UPF", true, "###,##0.00"}}},
    .colunasRelatorio = 4,
    .larguraColuna = 49.33,
};
const TPeriodo kPeriodo{"Período:", "DAT_UPF", "ORDER BY DAT_UPF"};
}  // namespace

TForCfUpf::TForCfUpf() : TListagemPeriodo(kUpf, kPeriodo) {}

}  // namespace zz
