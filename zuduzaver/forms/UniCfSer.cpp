#include "zuduzaver/forms/UniCfSer.h"

#include "platform/rtl/convert.h"
#include "zuduzaver/UniDeclara.h"

namespace zz {

TForCFSer* ForCFSer = nullptr;

namespace {
const char* const kPrecos[] = {"VL1_SIT", "VL2_SIT", "VL3_SIT", "VL4_SIT", "VL5_SIT"};

const TDescricaoListagem kSer{
    .classe = "TForCFSer",
    .curto = "Ser",
    .caption = "Listagem de Serviços",
    .titulo = "Listagem de Serviços",
    .documento = "ListServ",
    .consulta = "QServ",
    .banco = TBanco::Nenhum,
    .sql = {"SELECT ITE.*, SIT.*,", "       SUBSTRING(ITE.CDI_ITE FROM 1 FOR 3) + \".0000\" AS GRUPO,",
            "       SUBSTRING(ITE.CDI_ITE FROM 1 FOR 8) AS SUBGRUPO", "FROM \"{NomeBanco}\\TBITE\" ITE LEFT JOIN",
            "     \"{DiretorioDados}\\TBSIT\" SIT ON ITE.CDI_ITE = SIT.ITE_SIT", "WHERE ( ITE.TIP_ITE = \"3\" )"},
    .ordens = {{"Alfabética", "Order By NOM_ITE"},
               {"Códigos", "Order By CDR_ITE"},
               {"Grupos/Subgrupos", "Order By GRUPO, SUBGRUPO, NOM_ITE"}},
    .variante = TOpenVariant::MessageThenOwnLog,
    .mensagemErro = "Não foi possível realizar consulta.",
    .pastaErros = TBanco::DiretorioDados,
    .vazio = TVazio::Aviso,
    .mensagemVazio = "Nenhum registro foi avaliado nestas condições para a impressão!",
    .fechaVazio = false,
    .soltura = TSoltura::Depois,
    // The price titles have no data source: their cells print empty.
    .colunas = {{{0, 20, "Código", "CDR_ITE"},
                 {22, 70, "Descrição", "NOM_ITE"},
                 {94, 20, "", kPrecos[0], true},
                 {115, 20, "", kPrecos[1], true},
                 {136, 20, "", kPrecos[2], true},
                 {157, 20, "", kPrecos[3], true},
                 {178, 19, "", kPrecos[4], true}}},
    .total = "Número de serviços",
    .rodape = TRodape::Todas,
};
}  // namespace

TForCFSer::TForCFSer() : TListagemDescrita(kSer) {
  if (TProcCriacaoForm criacao = Pool().ProcCriacaoForm) criacao();
}

// The prices take the company's decimal places of values (cdv_emp), read
// from the company row as the product listing reads its settings there. The
// pool's byte, which only the product listing's export fills, stands only
// when the row does not say.
void TForCFSer::PreparaImpressao() {
  TPool& P = Pool();
  if (!P.FuncFormatoDecimal) return;
  const auto casas = static_cast<uint8_t>(rtl::StrToIntDef(CampoDoHost(P.EmpresaAtual, "cdv_emp"), P.CasasValores));
  const std::string formato = P.FuncFormatoDecimal(1, casas);
  for (const char* campo : kPrecos)
    if (reports::DBText* t = CampoDetalhe(campo)) t->displayFormat = formato;
}

}  // namespace zz
