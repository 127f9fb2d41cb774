/*
 * Lists client processes whose opening date falls in a range, building on TListagemClientes. It
 * adds a situation checklist, an agencies checkbox and a choice of grouping. The same columns are
 * laid out twice: in Report, grouped by client, and in ppProcessos_Org, grouped by receiving
 * agency. RelatorioAtual and LinhaOrdem both follow RGGrupos, so the rows come sorted for the
 * report that prints. FiltrosProprios adds the ticked situations and MontaFiltro adds the chosen
 * agencies after the base filters.
 */
#include "zuduzaver/forms/UniCfPPd.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "platform/bde/dataset.h"

namespace zz {

TForCfPPd* ForCfPPd = nullptr;

namespace {
const TDescricaoListagem kPPd = DescricaoClientes({
    .classe = "TForCfPPd",
    .curto = "Proc",
    .caption = "Listagem de Processos",
    .titulo = "Listagem de Processos",
    .documento = "Processos",
    .consulta = "QPPd",
    .sql = {"Select PPd.*, Cliente.nom_cli, Cliente.cdi_cli, Orgaos.nom_org",
            "From (\"{DiretorioDados}\\TbPPd.Db\" PPd     Left Join ", "      \"{NomeBanco}\\TbCli.Db\" Cliente",
            "On PPd.Cli_PPd = Cliente.Cod_Cli )       Left Join ", "      \"{Tabelas}\\TbOrg.Db\" Orgaos",
            "On PPd.Org_PPd = Orgaos.Cod_Org", "Where (PPd.Dat_PPd between :Data1 and :Data2)"},
});

const TIntervaloClientes kIntervalo{
    "Datas de Abertura ", "Há um erro no intervalo da Datas de Abertura.\nA 2º Data não pode ser menor que a 1º Data!",
    "Há um erro no intervalo de Datas de Abertura.\nA 2º Data não pode ser menor que a 1º Data!",
    "Datas de Abertura de ", "Cli_PPd"};

// Indexed by the SIT_PPD code, 0 to 4; the checklist and the detail text both use this order.
const char* const kSituacoes[] = {"Encaminhar ao órgão", "Incompleto (falta documentos)", "Aguardando retorno do órgão",
                                  "Entregar ao cliente", "Encerrado"};
}  // namespace

TForCfPPd::TForCfPPd() : TListagemClientes(kPPd, kIntervalo) {
  using namespace reports;
  auto* proc = new QGroupBox("Processos", Pg_Config);
  auto* vp = new QVBoxLayout(proc);
  ClbSitProcessos = CriaListaMarcavel("ClbSitProcessos",
                                      std::vector<const char*>(std::begin(kSituacoes), std::end(kSituacoes)), proc);
  vp->addWidget(ClbSitProcessos);
  listas_->addWidget(proc);
  CbOrgaos = new QCheckBox("Órgãos", Pg_Config);
  CbOrgaos->setObjectName("CbOrgaos");
  selecionar_->addWidget(CbOrgaos);
  for (QWidget* w : std::initializer_list<QWidget*>{ClbSitProcessos, CbOrgaos}) TeclasDeLista(w);
  connect(CbOrgaos, &QCheckBox::clicked, this, [this] { CbOrgaosClick(); });
  RGGrupos = new TRadioGroup("Agrupar por", {"Clientes", "Órgãos"}, 2, Pg_Config);
  RGGrupos->setObjectName("RGGrupos");
  RGGrupos->SetItemIndex(0);
  configLayout_->insertWidget(3, RGGrupos);

  ppProcessos_Org.documentName = "Report";
  // The second report copies the first one's page setup so both print alike.
  ppProcessos_Org.page = Report.page;
  reports::Label* periodo = RbLb_Periodo;
  ppLb_NomeEmpresa2 = MontaCabecalho(ppProcessos_Org, "Listagem de Processos", 27.5);
  ppLb_Periodo2 = RbLb_Periodo;
  // MontaCabecalho repoints RbLb_Periodo at the new header's period label. That label is kept as
  // ppLb_Periodo2, and Report's own label is restored into RbLb_Periodo.
  RbLb_Periodo = periodo;

  // One body for both: the group's caption row, the columns, the situation's
  // text instead of its code.
  auto corpo = [this](reports::Report& r, const char* grupo, const char* campoGrupo, const char* outro,
                      const char* campoOutro, const char* rotulo, const char* chave, bool chaveDireita) {
    r.pageHeader.add<Label>(Box{0, 18, 40, 4}, grupo).font.bold = true;
    MontaColunas(r,
                 {{{0, 14, "Número", "COD_PPD", true},
                   {16, 22, "Data Abertura", "DAT_PPD", false, "dd/mm/yyyy"},
                   {40, 60, outro, campoOutro},
                   {102, 90, "Histórico", "HIS_PPD"},
                   {194, 55, "Situação", "SIT_PPD"},
                   {251, 30, "Data Encerramento", "ENC_PPD", false, "DD/MM/YYYY"}}},
                 22);
    r.detail.height = 5;
    Variable* sit = nullptr;
    for (auto& e : r.detail.items)
      if (auto* t = dynamic_cast<DBText*>(e.get()); t && t->field == "SIT_PPD") {
        t->visible = false;
        sit = &r.detail.add<Variable>(t->box);
        break;
      }
    r.detail.beforePrint = [this, sit] {
      // The code is read as a float and truncated, so 2 prints Aguardando retorno do órgão; null
      // (taken as -1) or any code of 5 and up prints nothing.
      const int64_t s = Pipeline.field("SIT_PPD").isNull() ? -1 : int64_t(Pipeline.field("SIT_PPD").asFloat());
      sit->value = s >= 0 && s < 5 ? reports::Value(kSituacoes[s]) : reports::Value();
    };
    Group& g = r.addGroup(campoGrupo);
    g.header.height = 6;
    g.header.add<Label>(Box{0, 1, 16, 4}, rotulo).font.bold = true;
    g.header.add<DBText>(Box{17, 1, 25, 4}, chave).align = chaveDireita ? Align::Right : Align::Left;
    // The name beside the key follows the group: the client's name for CLI_PPD, otherwise the
    // agency's.
    g.header.add<DBText>(Box{45, 1, 120, 4}, campoGrupo == std::string("CLI_PPD") ? "NOM_CLI" : "NOM_ORG");
    return sit;
  };
  // Grouped by client, the key shown is CDI_CLI, right-aligned; grouped by agency, it is ORG_PPD
  // itself, left-aligned.
  ppSituacao = corpo(Report, "Cliente", "CLI_PPD", "Órgão Recebedor", "NOM_ORG", "Cliente:", "CDI_CLI", true);
  ppSituacao->name = "ppSituacao";
  ppVariable1 = corpo(ppProcessos_Org, "Orgão Recebedor", "ORG_PPD", "Cliente", "NOM_CLI", "Orgão: ", "ORG_PPD", false);
  ppVariable1->name = "ppVariable1";
  ppProcessos_Org.pageFooter.height = Report.pageFooter.height;
  ppProcessos_Org.pageFooter.add<Line>(Box{0, 0.5, ppProcessos_Org.bodyWidth(), 0});
  // Mirrors the main footer's height, with a rule across the body, and is kept off the last page.
  ppProcessos_Org.pageFooter.printOnLastPage = false;
  MontaTotal(ppProcessos_Org, "Número total de Registros:");

  PedeTabelas({new TTabela(Pool().TabClientes, "TbCli", Pasta(TBanco::NomeBanco)),
               new TTabela(Pool().TabSituacoes, "TbSitua", Pasta(TBanco::NomeBanco)),
               new TTabela(Pool().TabOrgaos, "TbOrg", Pasta(TBanco::Tabelas))});
}

// Ticking asks for agencies, added to those chosen before; unticking keeps them.
void TForCfPPd::CbOrgaosClick() {
  if (CbOrgaos->isChecked())
    SelecionaChaves("Seleciona Órgãos/Entidades", Pool().TabOrgaos, {"cod_org", "nom_org"}, OrgaosSelecionados);
}

void TForCfPPd::FiltrosProprios(bde::TQuery& q) {
  const std::vector<int> sit = ItensMarcados(ClbSitProcessos);
  // The count of ticked situations is kept in QtdSitProcessos, and each ticked item's number
  // becomes one code for the SIT_PPd filter.
  QtdSitProcessos = uint8_t(sit.size());
  std::vector<std::string> codigos;
  for (int i : sit) codigos.push_back(std::to_string(i));
  FiltroLista(q, "SIT_PPd", "SitProc", codigos, true);
}

void TForCfPPd::MontaFiltro(bde::TQuery& q) {
  TListagemClientes::MontaFiltro(q);
  // The agencies after the clients.
  if (CbOrgaos->isChecked()) FiltroChaves(q, "Org_PPd", "Orgao", OrgaosSelecionados, " AND ", "))");
}

std::string TForCfPPd::LinhaOrdem(int) {
  // The group field leads so each client's or agency's processes stay together, then they follow
  // by opening date; the index argument is ignored.
  return RGGrupos->ItemIndex() == 1 ? "Order by Org_PPd, Dat_PPd" : "Order by Cli_PPd, Dat_PPd";
}

void TForCfPPd::PoeEmpresa(const std::string& nome) {
  TListagemClientes::PoeEmpresa(nome);
  // The second report's heading gets the same company name.
  if (ppLb_NomeEmpresa2) ppLb_NomeEmpresa2->caption = nome;
}

void TForCfPPd::PreparaImpressao() {
  TListagemClientes::PreparaImpressao();
  // After the base preparation, periodo_ is copied into the agency report's period label.
  ppLb_Periodo2->caption = periodo_;
}

// Index 1 prints the agency report; any other index prints the client report.
reports::Report& TForCfPPd::RelatorioAtual() { return RGGrupos->ItemIndex() == 1 ? ppProcessos_Org : Report; }

}  // namespace zz
