/*
 * Describes the payment-conditions listing entirely as data for TListagemDescrita. The query takes
 * each TBCOND row with the codes and names of its carrier, financial account, bank account and
 * cost centre. Each of these comes through a LEFT JOIN, so a condition missing any of them is
 * still listed with empty names. The report is landscape and prints three lines of columns per
 * condition, ordered by code or by name, with a total captioned Número de condições de pagamento.
 */
#include "zuduzaver/forms/UniCfCond.h"

#include "zuduzaver/UniDeclara.h"

namespace zz {

TForCfCond* ForCfCond = nullptr;

namespace {
// Each table is named as a quoted file path built on {NomeBanco`, while .banco is Nenhum. Name
// columns with an empty caption follow their code column, e.g. NOM_HIS beside COD_HIS. Format
// strings carry a positive and a negative section, so 1234.5 in ACR_CON shows as 1,234.50.
const TDescricaoListagem kCfCond{
    .classe = "TForCfCond",
    .curto = "Cond",
    .caption = "Listagem de Condições de Pagamentos",
    .titulo = "Listagem de Condições de Pagamento",
    .documento = "CondPag",
    .consulta = "QCond",
    .banco = TBanco::Nenhum,
    .sql = {"SELECT COND.*,", "       TRA.COD_TRA, TRA.NOM_TRA,", "       HIS.COD_HIS, HIS.NOM_HIS,",
            "       BAN.COD_BAN, BAN.NOM_BAN,", "       CEN.COD_CEN, CEN.NOM_CEN",
            "FROM (((\"{NomeBanco}\\TBCOND.db\"  COND                               LEFT JOIN",
            "        \"{NomeBanco}\\TBTRA.db\"   TRA ON COND.TRA_CON = TRA.COD_TRA) LEFT JOIN",
            "        \"{NomeBanco}\\TBHIS.db\"   HIS ON COND.CFN_CON = HIS.COD_HIS) LEFT JOIN",
            "        \"{NomeBanco}\\TBBAN.db\"   BAN ON COND.BAN_CON = BAN.COD_BAN) LEFT JOIN",
            "        \"{NomeBanco}\\TBCEN.db\"   CEN ON COND.CCU_CON = CEN.COD_CEN"},
    .ordens = {{"Códigos", "Order By COND.COD_CON"}, {"Alfabética", "Order By COND.NOM_CON"}},
    .variante = TOpenVariant::LogThenMessage,
    .mensagemErro = "Não foi possível realizar consulta.",
    .vazio = TVazio::Aviso,
    .mensagemVazio = "Nenhum registro foi avaliado nestas condições para a impressão!",
    .fechaVazio = false,
    .botaoImprime = "&Imprimir",
    .soltura = TSoltura::Depois,
    .paisagem = true,
    .colunas = {{{0, 14, "Código", "COD_CON", true},
                 {16, 70, "Descrição", "NOM_CON"},
                 {88, 16, "Parcelas", "PAR_CON", true, "#,0;-#,0"},
                 {106, 22, "Col. de preço", "COL_CON"},
                 {130, 20, "Espécie NF", "ESP_CON"},
                 {152, 16, "Série NF", "SRE_CON"},
                 {170, 24, "Nat Operação", "NAT_CON"},
                 {196, 20, "Frete", "FTE_CON", true},
                 {218, 24, "% acréscimo", "ACR_CON", true, "#,0.00;-#,0.00"}},
                {{0, 12, "Conta do financeiro", "COD_HIS", true},
                 {14, 36, "", "NOM_HIS"},
                 {52, 12, "Conta bancária", "COD_BAN", true},
                 {66, 36, "", "NOM_BAN"},
                 {104, 26, "Conta contábil", "CCT_CON"},
                 {132, 12, "Centro de custos", "COD_CEN", true},
                 {146, 36, "", "NOM_CEN"},
                 {184, 12, "Transportador", "COD_TRA", true},
                 {198, 36, "", "NOM_TRA"},
                 {236, 24, "% desconto", "DES_CON", true, "#,0.00;-#,0.00"}},
                {{0, 40, "Arquivo de NF", "MNF_CON"},
                 {42, 40, "Arquivo de Duplicata", "MDP_CON"},
                 {84, 40, "Arquivo de Fatura", "MFT_CON"},
                 {126, 24, "Nível de senha", "NIV_CON"},
                 {152, 120, "Histórico para os lançamentos do financeiro", "HIS_CON"}}},
    .total = "Número de condições de pagamento",
};
}  // namespace

// The form adds nothing to its description.
TForCfCond::TForCfCond() : TListagemDescrita(kCfCond) {}

}  // namespace zz
