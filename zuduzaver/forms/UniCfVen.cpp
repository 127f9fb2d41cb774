/*
 * Lists salespeople with their supplier's name and the commission history account's name, joined
 * from TBFOR and TBHIS, ordered by name or code with a count at the end.
 */
#include "zuduzaver/forms/UniCfVen.h"

#include "zuduzaver/UniDeclara.h"

namespace zz {

TForCFVen* ForCFVen = nullptr;

namespace {
const TDescricaoListagem kCFVen{
    .classe = "TForCFVen",
    .curto = "Ven",
    .caption = "Listagem de Vendedores",
    .titulo = "Listagem de Vendedores",
    .documento = "ListVend",
    .consulta = "QVend",
    .banco = TBanco::Nenhum,
    .sql = {"SELECT VEND.*, FORN.NOM_FOR, HIS.NOM_HIS", "FROM (\"{NomeBanco}\\TBVEN\" VEND LEFT JOIN",
            "      \"{NomeBanco}\\TBFOR\" FORN ON VEND.FOR_VEN = FORN.COD_FOR) LEFT JOIN",
            "      \"{NomeBanco}\\TBHIS\" HIS  ON VEND.CON_VEN = HIS.COD_HIS"},
    .ordens = {{"Alfabética", "Order By VEND.NOM_VEN"}, {"Códigos", "Order By VEND.COD_VEN"}},
    .variante = TOpenVariant::MessageThenOwnLog,
    .mensagemErro = "Não foi possível realizar consulta.",
    .pastaErros = TBanco::NomeBanco,
    .vazio = TVazio::Aviso,
    .mensagemVazio = "Nenhum registro foi avaliado nestas condições para a impressão!",
    .fechaVazio = false,
    .soltura = TSoltura::Depois,
    .colunas = {{{0, 14, "Código", "COD_VEN", true},
                 {16, 50, "Nome", "NOM_VEN"},
                 {68, 18, "% comissão", "PER_VEN", true, "#,0.00;-#,0.00"},
                 {88, 12, "Fornecedor", "FOR_VEN", true},
                 {102, 40, "", "NOM_FOR"},
                 {144, 12, "Conta histórico para comissões", "CON_VEN", true},
                 {158, 39, "", "NOM_HIS"}}},
    .total = "Número total de vendedores",
};
}  // namespace

TForCFVen::TForCFVen() : TListagemDescrita(kCFVen) {}

}  // namespace zz
