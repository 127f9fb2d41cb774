/*
 * Lists carriers in two printed lines per record, ordered by name or code with a count at the end.
 * No SQL is given; the description instead names TbTra in the parameters' table and the pool's
 * carrier table.
 */
#include "zuduzaver/forms/UniCfTra.h"
#include "zuduzaver/UniTabPadroes.h"

namespace zz {

TForCFTra* ForCFTra = nullptr;

namespace {
const TDescricaoListagem kCFTra{
    .classe = "TForCFTra",
    .curto = "Tra",
    .caption = "Listagem de Transportadores",
    .titulo = "Listagem de Transportadores",
    .documento = "ListTransp",
    .consulta = "QueryTra",
    .ordens = {{"Alfabética", "nom_tra"}, {"Códigos", "cod_tra"}},
    .vazio = TVazio::Aviso,
    .mensagemVazio = "Nenhum transportador cadastrado para a impressão!",
    .soltura = TSoltura::Depois,
    .colunas = {{{0, 14, "Código", "COD_TRA", true},
                 {16, 60, "Nome", "NOM_TRA"},
                 {78, 55, "Endereço", "END_TRA"},
                 {135, 45, "Cidade", "CID_TRA"},
                 {182, 15, "UF", "UF_TRA"}},
                {{16, 38, "C.N.P.J.", "CGC_TRA"},
                 {56, 35, "Inscrição Estadual", "INS_TRA"},
                 {93, 22, "CEP", "CEP_TRA"},
                 {117, 30, "Telefone", "TEL_TRA"},
                 {149, 28, "Placa do veículo", "PLA_TRA"},
                 {182, 15, "UF", "UFP_TRA"}}},
    .total = "Número total de transportadores",
    .tabela = &TTabPadroes::TbTra,
    .nomeTabela = "TbTra",
    .bancoTabela = TBanco::DiretorioDados,
    .tabelaHost = &TPool::TabTransportadores,
    .rodape = TRodape::Todas,
};
}  // namespace

TForCFTra::TForCFTra() : TListagemDescrita(kCFTra) {}

}  // namespace zz
