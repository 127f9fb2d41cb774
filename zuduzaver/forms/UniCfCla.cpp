/*
 * Describes a two-column listing of TbCla that reads a TTabPadroes table instead of SQL text, with
 * a count total and a message for the empty case; the constructor passes it to TListagemDescrita.
 */
#include "zuduzaver/forms/UniCfCla.h"
#include "zuduzaver/UniTabPadroes.h"

namespace zz {

TForCfCla* ForCfCla = nullptr;

namespace {
// Unlike the SQL-based descriptions, the orders give bare field names with no ORDER BY. The table
// is named both as a TTabPadroes member and as a TPool member.
const TDescricaoListagem kCfCla{
    .classe = "TForCfCla",
    .curto = "Cla",
    .caption = "Listagem de Classificações Fiscais",
    .titulo = "Listagem de Classificações Fiscais",
    .documento = "ClaFiscal",
    .consulta = "QueryCla",
    .ordens = {{"Códigos", "cod_cla"}, {"Números", "num_cla"}},
    .vazio = TVazio::Aviso,
    .mensagemVazio = "Não há classificações fiscais cadastrados para a impressão!",
    .botaoImprime = "&Imprimir",
    .soltura = TSoltura::Depois,
    .colunas = {{{0, 20, "Código", "COD_CLA", true}, {24, 60, "Número", "NUM_CLA"}}},
    .total = "Número de classificações fiscais",
    .tabela = &TTabPadroes::TbCla,
    .nomeTabela = "TbCla",
    .bancoTabela = TBanco::DiretorioDados,
    .tabelaHost = &TPool::TabClassificacoes,
    .colunasRelatorio = 2,
};
}  // namespace

TForCfCla::TForCfCla() : TListagemDescrita(kCfCla) {}

}  // namespace zz
