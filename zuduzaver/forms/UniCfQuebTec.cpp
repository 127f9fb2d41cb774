/*
 * Lists the technical-loss tables from TBQUEBTEC with each one's product name, in landscape,
 * ordered by code or description. Everything comes from the description except the logo, which the
 * constructor points at the parameters' table when one exists.
 */
#include "zuduzaver/forms/UniCfQuebTec.h"

#include "zuduzaver/UniDeclara.h"
#include "zuduzaver/UniTabPadroes.h"

namespace zz {

TForCfQuebTec* ForCfQuebTec = nullptr;

namespace {
// The left join on CDI_ITE keeps loss tables without a matching item, printing an empty product.
const TDescricaoListagem kCfQuebTec{
    .classe = "TForCfQuebTec",
    .curto = "QuebTec",
    .caption = "Listagem de tabelas de quebra técnica",
    .titulo = "Listagem de tabelas de quebra técnica",
    .documento = "QuebTec",
    .consulta = "QQuebTec",
    .sql = {"SELECT COD_QBT, DES_QBT, PER_QBT, INT_QBT, NOM_ITE", "FROM TBQUEBTEC QUEBRA LEFT JOIN TBITE ITE ",
            "     ON QUEBRA.ITE_QBT = ITE.CDI_ITE "},
    .ordens = {{"Códigos", "ORDER BY COD_QBT"}, {"Descrição", "ORDER BY DES_QBT"}},
    .ordemInicial = 1,
    .mensagemErro = "Não foi possível fazer consulta de dados!",
    .mensagemVazio = "Não foram encontrados dados para o relatório!",
    .ampulheta = false,
    .botaoImprime = "&Imprimir",
    .botoes = {"BtCfCon1", "BtCfCon2", "BtCfCon3"},
    .soltura = TSoltura::Antes,
    .paisagem = true,
    .margemInferior = 7,
    .colunas = {{{0, 14, "Código", "COD_QBT", true},
                 {16, 100, "Descrição", "DES_QBT"},
                 {118, 22, "% quebra", "PER_QBT", true},
                 {142, 16, "Dias", "INT_QBT", true},
                 {160, 124, "Produto", "NOM_ITE"}}},
};
}  // namespace

// Without TabPadroes the logo keeps whatever source the base gave it.
TForCfQuebTec::TForCfQuebTec() : TListagemDescrita(kCfQuebTec) {
  // This report takes its logo from the parameters' table.
  if (TTabPadroes* tp = TabPadroes()) ppLogo->source = &tp->PipePr;
}

}  // namespace zz
