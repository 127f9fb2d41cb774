/*
 * Lists storage locations (COD_LOC and NOM_LOC from TBLOCAIS in the tables database) by handing
 * one fixed descriptor to TListagemDescrita. The descriptor carries the query, a choice of code or
 * alphabetical order, the captions, both messages, the button names and two columns. The
 * constructor adds nothing of its own.
 */
#include "zuduzaver/forms/UniCfLocais.h"

#include "zuduzaver/UniDeclara.h"

namespace zz {

TForCfLocais* ForCfLocais = nullptr;

namespace {
const TDescricaoListagem kCfLocais{
    .classe = "TForCfLocais",
    .curto = "Locais",
    .caption = "Listagem de locais de armazenagem",
    .titulo = "Listagem de locais de Armazenagem",
    .documento = "Locais",
    .consulta = "QueryLocais",
    .banco = TBanco::Tabelas,
    .sql = {"SELECT COD_LOC, NOM_LOC", "FROM TBLOCAIS"},
    .ordens = {{"Códigos", "ORDER BY COD_LOC"}, {"Alfabética", "ORDER BY NOM_LOC"}},
    .ordemInicial = 1,
    .mensagemErro = "Não foi possível fazer consulta de dados!",
    .mensagemVazio = "Não foram encontrados dados para o relatório!",
    .ampulheta = false,
    .salvaPosicao = false,
    .botaoImprime = "&Imprimir",
    .botoes = {"BtCfCon1", "BtCfCon2", "BtCfCon3"},
    .soltura = TSoltura::Antes,
    .colunas = {{{0, 14, "Código", "COD_LOC", true}, {16, 150, "Nome", "NOM_LOC"}}},
};
}  // namespace

TForCfLocais::TForCfLocais() : TListagemDescrita(kCfLocais) {}

}  // namespace zz
