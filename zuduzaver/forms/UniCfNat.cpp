/*
 * Lists operation natures from TBNAT in the tables database through a fixed descriptor. All
 * columns are selected, but only code and name are printed. The user orders the list
 * alphabetically or by code.
 */
#include "zuduzaver/forms/UniCfNat.h"

#include "zuduzaver/UniDeclara.h"

namespace zz {

TForCfNat* ForCfNat = nullptr;

namespace {
const TDescricaoListagem kCfNat{
    .classe = "TForCfNat",
    .curto = "Nat",
    .caption = "Listagem de Naturezas de Operações",
    .titulo = "Listagem de Natureza de Operação",
    .documento = "Report_Nat",
    .consulta = "QueryNat",
    .banco = TBanco::Tabelas,
    .sql = {"SELECT *", "FROM TBNAT"},
    .ordens = {{"Alfabética", "ORDER BY NOM_NAT"}, {"Códigos", "ORDER BY COD_NAT"}},
    .variante = TOpenVariant::Unguarded,
    .botaoImprime = "&Imprimir",
    .colunas = {{{0, 20, "Código", "COD_NAT", true}, {24, 120, "Nome", "NOM_NAT"}}},
};
}  // namespace

TForCfNat::TForCfNat() : TListagemDescrita(kCfNat) {}

}  // namespace zz
