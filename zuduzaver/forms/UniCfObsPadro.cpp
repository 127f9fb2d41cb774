/*
 * Lists standard observations with two detail rows per record: code and description first, then
 * the observation text across the page. The descriptor's SQL stops at SELECT *, so MontaFiltro
 * must supply the FROM clause. That clause names the host's observation table.
 */
#include "zuduzaver/forms/UniCfObsPadro.h"

#include "platform/bde/table.h"
#include "zuduzaver/UniDeclara.h"

namespace zz {

TForCfObsPadro* ForCfObsPadro = nullptr;

namespace {
const TDescricaoListagem kCfObsPadro{
    .classe = "TForCfObsPadro",
    .curto = "Obs",
    .caption = "Listagem de Observações Padronizadas",
    .titulo = "Listagem de Observações Padronizadas",
    .documento = "Report_Obs",
    .consulta = "QueryObs",
    .sql = {"SELECT *"},
    .ordens = {{"Códigos", "ORDER BY COD_OBS"}, {"Alfabética", "ORDER BY DESC_OBS"}},
    .ordemInicial = 1,
    .mensagemErro = "Não foi possível fazer consulta de dados!",
    .ampulheta = false,
    .visualizando = false,
    .botaoImprime = "&Imprimir",
    .botoes = {"BtCfCon1", "BtCfCon2", "BtCfCon3"},
    .soltura = TSoltura::Antes,
    .colunas = {{{0, 14, "Código", "COD_OBS", true}, {16, 150, "Descrição", "DESC_OBS"}},
                {{16, 181, "Observação", "OBS_OBS"}}},
};
}  // namespace

TForCfObsPadro::TForCfObsPadro() : TListagemDescrita(kCfObsPadro) {}

// The host's observation table, by its own table name.
void TForCfObsPadro::MontaFiltro(bde::TQuery& q) {
  auto* tabela = dynamic_cast<bde::TTable*>(Pool().TabObservacoes);
  // The name is read from the host's TTable on each run; a dataset of any other kind leaves the
  // quoted name empty.
  q.SQL.Add("FROM \"" + (tabela ? tabela->TableName : std::string()) + "\" ");
}

}  // namespace zz
