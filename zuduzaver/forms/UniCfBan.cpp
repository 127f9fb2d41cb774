/*
 * Defines a listing form entirely through one constant description: all rows of TBBAN, ordered by
 * code or by name, printed in seven columns; the constructor only hands that description to
 * TListagemDescrita.
 */
#include "zuduzaver/forms/UniCfBan.h"

#include "zuduzaver/UniDeclara.h"

namespace zz {

TForCFBan* ForCFBan = nullptr;

namespace {
// Each column starts two units after the previous one ends (0 + 14 → 16, 16 + 16 → 34), so the
// last ends at 150 + 47 = 197.
const TDescricaoListagem kCFBan{
    .classe = "TForCFBan",
    .curto = "Ban",
    .caption = "Listagem de Contas Bancárias",
    .titulo = "Listagem de Contas Bancárias",
    .documento = "Report_Ban",
    .consulta = "QueryBan",
    .sql = {"SELECT *", "FROM TBBAN"},
    .ordens = {{"Códigos", "ORDER BY COD_BAN"}, {"Alfabética", "ORDER BY NOM_BAN"}},
    .variante = TOpenVariant::Unguarded,
    .botaoImprime = "&Imprimir",
    .soltura = TSoltura::Antes,
    .colunas = {{{0, 14, "Código", "COD_BAN", true},
                 {16, 16, "Nº Banco", "NUM_BAN"},
                 {34, 28, "Número da Conta", "CON_BAN"},
                 {64, 18, "Agência", "AGE_BAN"},
                 {84, 12, "Tipo", "TIP_BAN"},
                 {98, 50, "Banco", "NOM_BAN"},
                 {150, 47, "Titular", "TIT_BAN"}}},
};
}  // namespace

TForCFBan::TForCFBan() : TListagemDescrita(kCFBan) {}

}  // namespace zz
