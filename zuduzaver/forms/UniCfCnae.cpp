/*
 * Describes the C.N.A.E. code listing as one TDescricaoListagem built through TabelaDeCodigos,
 * reading Tbcnae in two columns ordered by code or by name. The form's constructor hands that
 * description to its TListagemDescrita base.
 */
#include "zuduzaver/forms/UniCfCnae.h"

#include "zuduzaver/UniDeclara.h"

namespace zz {

TForCfCnae* ForCfCnae = nullptr;

namespace {
const TDescricaoListagem kCfCnae = TabelaDeCodigos({
    .classe = "TForCfCnae",
    .curto = "Cnae",
    .caption = "Listagem do C.N.A.E.",
    .titulo = "Listagem de C.N.A.E.",
    .documento = "CNAE",
    .consulta = "QueryCnae",
    .banco = TBanco::Tabelas,
    .sql = {"Select * from Tbcnae"},
    .ordens = {{"Código", "Order by Cod_Cna"}, {"Alfabética", "Order by Nom_Cna"}},
    .mensagemErro = "Não foi possível abri consulta de C.N.A.E.!",
    .colunas = {{{0, 24, "Código", "Cod_Cna", true}, {28, 169, "Descrição", "Nom_Cna"}}},
    .rodape = TRodape::MenosUltima,
});
}  // namespace

TForCfCnae::TForCfCnae() : TListagemDescrita(kCfCnae) {}

}  // namespace zz
