/*
 * Lists client protocols in a date range by extending the clients' listing with a checklist of
 * protocol types, a client group header and a printed type name. The constructor adds the widgets
 * and report bands; FiltrosProprios turns the checked types into a filter on TIP_PRT when the
 * query is built.
 */
#include "zuduzaver/forms/UniCfProt.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "platform/vcl/mask_edit.h"

namespace zz {

TForCfProt* ForCfProt = nullptr;

namespace {
const TDescricaoListagem kProt = DescricaoClientes({
    .classe = "TForCfProt",
    .curto = "Prot",
    .caption = "Listagem de Protocolos",
    .titulo = "Listagem de Protocolos",
    .documento = "Protocolos",
    .consulta = "QProt",
    .sql = {"Select Prot.*, Cliente.nom_cli, Cliente.cdi_cli",
            "From (\"{DiretorioDados}\\TbProt.Db\" Prot     Left Join ", "      \"{NomeBanco}\\TbCli.Db\" Cliente",
            "On Prot.CLI_PRT = Cliente.Cod_Cli )", "Where (Prot.Dat_Prt between :Data1 and :Data2)"},
});

const TIntervaloClientes kIntervalo{
    "Intervalo", "Há um erro no intervalo de Datas.\nA 2º Data não pode ser menor que a 1º Data!",
    "Há um erro no intervalo de Datas.\nA 2º Data não pode ser menor que a 1º Data!", "Intervalo de ", "Cli_PRT"};
}  // namespace

TForCfProt::TForCfProt() : TListagemClientes(kProt, kIntervalo) {
  using namespace reports;
  auto* tipos = new QGroupBox("Tipos", Pg_Config);
  auto* vt = new QVBoxLayout(tipos);
  vt->addWidget(new QLabel("Protocolos", tipos));
  // The rows' order, Recebido then Entregue, matches the codes 0 and 1 that the detail band turns
  // back into text.
  ClbTipos = CriaListaMarcavel("ClbTipos", {"Recebido", "Entregue"}, tipos);
  vt->addWidget(ClbTipos);
  listas_->addWidget(tipos);
  // Tab order runs situations, types, first date, second date, client.
  setTabOrder(ClbSitCliente, ClbTipos);
  setTabOrder(ClbTipos, Ed_Data1);
  setTabOrder(Ed_Data1, Ed_Data2);
  setTabOrder(Ed_Data2, CbCliente);

  // The client over each group, then the protocol's columns.
  Report.pageHeader.add<Label>(Box{0, 18, 40, 4}, "Cliente").font.bold = true;
  MontaColunas({{{0, 14, "Número", "COD_PRT", true},
                 {16, 22, "Tipo", "TIP_PRT"},
                 {40, 20, "Data", "DAT_PRT", false, "dd/mm/yyyy"},
                 {62, 40, "Documento", "DOC_PRT"},
                 {104, 80, "Histórico", "HIS_PRT"},
                 {186, 48, "Entregue por", "ENT_PRT"},
                 {236, 48, "Recebido por", "REC_PRT"}}},
               22);
  // The type's text instead of its code.
  DBText* tipo = CampoDetalhe("TIP_PRT");
  ppTipo = &Report.detail.add<Variable>(tipo->box);
  ppTipo->name = "ppTipo";
  tipo->visible = false;
  // Runs before each detail row prints: "0" shows Recebido, "1" Entregue, anything else an empty
  // value, while the raw code stays hidden.
  Report.detail.beforePrint = [this] {
    const std::string t = Pipeline.field("TIP_PRT").asString();
    ppTipo->value = t == "0" ? reports::Value("Recebido") : t == "1" ? reports::Value("Entregue") : reports::Value();
  };
  // One group per client code; LinhaOrdem sorts by client then date, so each client's rows come
  // together and the group breaks once per client.
  Group& g = Report.addGroup("CLI_PRT");
  g.keepTogether = true;
  g.header.height = 6;
  g.header.add<Label>(Box{0, 1, 16, 4}, "Cliente:").font.bold = true;
  g.header.add<DBText>(Box{17, 1, 25, 4}, "CDI_CLI").align = Align::Right;
  g.header.add<DBText>(Box{45, 1, 120, 4}, "NOM_CLI");

  PedeTabelas({new TTabela(Pool().TabClientes, "TbCli", Pasta(TBanco::NomeBanco))});
}

// Checked rows pass as text codes, e.g. both checked give "0" and "1"; QtdTipos keeps how many
// were checked.
void TForCfProt::FiltrosProprios(bde::TQuery& q) {
  const std::vector<int> tip = ItensMarcados(ClbTipos);
  QtdTipos = int(tip.size());
  std::vector<std::string> codigos;
  for (int i : tip) codigos.push_back(std::to_string(i));
  FiltroLista(q, "TIP_PRT", "Tipo", codigos, true);
}

}  // namespace zz
