/*
 * Lists UFIR values by date over a chosen period through TListagemPeriodo, filtering and ordering
 * on DAT_UFI.
 */
#include "zuduzaver/forms/UniCfUfir.h"

namespace zz {

TForCfUfir* ForCfUfir = nullptr;

namespace {
// Date and value pairs print in three side-by-side columns 49.36 wide; each pair's cells take 48
// of it.
const TDescricaoListagem kUfir{
    .classe = "TForCfUfir",
    .curto = "Ufir",
    .caption = "Listagem de Ufir´s",
    .titulo = "Tabela de Ufir",
    .documento = "Report_Ufir",
    .consulta = "QueryUfir",
    .banco = TBanco::Tabelas,
    .sql = {"SELECT *", "FROM TBUFIR"},
    .mensagemErro = "Não foi possível abrir consulta de UFIR: ",
    .botaoImprime = "&Imprimir",
    .botoes = {"BtVisualizar", "BtImprimir", "BtSair"},
    .colunas = {{{0, 22, "", "DAT_UFI", false, "dd/mm/yyyy"}, {22, 26, "", "VAL_UFI", true, "#,0.0000"}}},
    .colunasRelatorio = 3,
    .larguraColuna = 49.36,
};
const TPeriodo kPeriodo{"Período", "DAT_UFI", "ORDER BY DAT_UFI"};
}  // namespace

TForCfUfir::TForCfUfir() : TListagemPeriodo(kUfir, kPeriodo) {}

}  // namespace zz
