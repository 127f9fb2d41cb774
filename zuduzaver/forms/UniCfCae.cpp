/*
 * Describes a code-and-name listing of Tbcae through TabelaDeCodigos, read from the
 * TBanco::Tabelas database; the constructor passes it to TListagemDescrita.
 */
#include "zuduzaver/forms/UniCfCae.h"

#include "zuduzaver/UniDeclara.h"

namespace zz {

TForCfCae* ForCfCae = nullptr;

namespace {
// The code column spans 0 to 20 and the description 24 to 197; a fixed message covers a failed
// open, and the footer setting is Todas.
const TDescricaoListagem kCfCae = TabelaDeCodigos({
    .classe = "TForCfCae",
    .curto = "Cae",
    .caption = "Listagem do C.A.E.",
    .titulo = "Listagem do C.A.E.",
    .documento = "CAE",
    .consulta = "QueryCae",
    .banco = TBanco::Tabelas,
    .sql = {"Select * from Tbcae"},
    .ordens = {{"Código", "Order by Cod_Cae"}, {"Alfabética", "Order by Nom_Cae"}},
    .mensagemErro = "Não foi possível abri consulta de C.A.E.!",
    .colunas = {{{0, 20, "Código", "Cod_Cae", true}, {24, 173, "Descrição", "Nom_Cae"}}},
    .rodape = TRodape::Todas,
});
}  // namespace

TForCfCae::TForCfCae() : TListagemDescrita(kCfCae) {}

}  // namespace zz
