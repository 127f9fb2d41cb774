/*
 * Lists the tax situations from TBST, ordered by code or name, in three columns ending with a
 * count; the form adds nothing to its description.
 */
#include "zuduzaver/forms/UniCfSit.h"

#include "zuduzaver/UniDeclara.h"

namespace zz {

TForCFSit* ForCFSit = nullptr;

namespace {
const TDescricaoListagem kCFSit{
    .classe = "TForCFSit",
    .curto = "Sit",
    .caption = "Listagem de Situações Tributárias",
    .titulo = "Listagem de Situações Tributárias",
    .documento = "ListSit",
    .consulta = "QSt",
    .banco = TBanco::Tabelas,
    .sql = {"SELECT * FROM TBST"},
    .ordens = {{"Códigos", "ORDER BY COD_ST"}, {"Alfabética", "ORDER BY NOM_ST"}},
    .variante = TOpenVariant::Unguarded,
    .vazio = TVazio::Nenhum,
    .ativacaoCompleta = false,
    .soltura = TSoltura::Depois,
    .colunas = {{{0, 15, "Código", "COD_ST"}, {17, 18, "Legenda", "LG_ST"}, {37, 160, "Descrição", "NOM_ST"}}},
    .total = "Número total de situações tributárias",
};
}  // namespace

TForCFSit::TForCFSit() : TListagemDescrita(kCFSit) {}

}  // namespace zz
