/*
 * Builds the protocol listing form. The constructor adds the date range, the situation and type
 * check lists and the client selection, and lays out a report grouped by client. Before each run,
 * PodeExecutar checks the dates. MontaFiltro then appends the ticked choices to kProt's SQL as AND
 * clauses with bound parameters, adds the order that the client groups rely on and fills every
 * parameter. AposAtivacao fills in default dates and asks the host to refill the situation list.
 * The detail band prints a type word in place of the stored code.
 */
#include "zuduzaver/UniCfProt.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "platform/bde/dataset.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/mask_edit.h"
#include "zuduzaver/listagem_periodo.h"

namespace zz {

TForCfProt* ForCfProt = nullptr;

namespace {
// The WHERE in this SQL ends with the date range, so MontaFiltro can extend it with clauses that
// begin with " AND ".
const TDescricaoListagem kProt{
    .classe = "TForCfProt",
    .curto = "Prot",
    .caption = "Listagem de Protocolos",
    .titulo = "Listagem de Protocolos",
    .documento = "Protocolos",
    .consulta = "QProt",
    .banco = TBanco::Nenhum,
    .sql = {"Select Prot.*, Cliente.nom_cli, Cliente.cdi_cli",
            "From (\"{DiretorioDados}\\TbProt.Db\" Prot     Left Join ",
            "      \"{NomeBanco}\\TbCli.Db\" Cliente", "On Prot.CLI_PRT = Cliente.Cod_Cli )",
            "Where (Prot.Dat_Prt between :Data1 and :Data2)"},
    .variante = TOpenVariant::A2,
    .mensagemErro = "Não foi possível realizar consulta.",
    .mensagemVazio = "Não há registros para impressão!",
    .fechaVazio = false,
    .antes = TAntesConsulta::AposLinhas,
    .ativacaoCompleta = false,
    .ampulheta = false,
    .soltura = TSoltura::Antes,
    .paisagem = true,
    .margemInferior = 7,
    .alturaCabecalho = 27.5,
    .alturaDetalhe = 5,
    .total = "Número total de Registros:",
    .rodape = TRodape::MenosUltima,
};

const char* const kIntervalo = "Há um erro no intervalo de Datas.\nA 2º Data não pode ser menor que a 1º Data!";
// The text an empty date mask shows; AposAtivacao treats it like an empty field.
const char* const kDataVazia = "  /  /    ";

QListWidget* CriaLista(const char* nome, QWidget* pai) {
  auto* l = new QListWidget(pai);
  l->setObjectName(nome);
  return l;
}

// `n` placeholders as "(:Nome1, :Nome2 )": ticked texts go in bound, never
// as SQL text.
std::string Lista(const std::string& nome, size_t n) {
  // For example, nome "Tipo" and n 2 give "(:Tipo1, :Tipo2 )". Callers only pass n above 0,
  // because n 0 would give "( )".
  std::string s = "(";
  for (size_t i = 0; i < n; ++i) s += ":" + nome + std::to_string(i + 1) + (i + 1 < n ? ", " : "");
  return s + " )";
}
}  // namespace

std::vector<int> ItensMarcados(const QListWidget* lista) {
  std::vector<int> v;
  // Only a row whose check state is exactly Checked counts; the indexes are positions in the list
  // as it stands now.
  for (int i = 0; i < lista->count(); ++i)
    if (lista->item(i)->checkState() == Qt::Checked) v.push_back(i);
  return v;
}

TForCfProt::TForCfProt() : TListagemDescrita(kProt) {
  using namespace reports;
  auto* datas = new QGroupBox("Intervalo", Pg_Config);
  auto* hd = new QHBoxLayout(datas);
  hd->addWidget(new QLabel("De", datas));
  Ed_Data1 = CriaEditData("Ed_Data1", datas);
  hd->addWidget(Ed_Data1);
  hd->addWidget(new QLabel("a", datas));
  Ed_Data2 = CriaEditData("Ed_Data2", datas);
  hd->addWidget(Ed_Data2);
  hd->addStretch();

  auto* listas = new QHBoxLayout;
  auto* sit = new QGroupBox("Situações", Pg_Config);
  auto* vs = new QVBoxLayout(sit);
  vs->addWidget(new QLabel("Clientes", sit));
  ClbSitCliente = CriaLista("ClbSitCliente", sit);
  // The list is sorted, so an index means a position in the sorted order. MontaFiltro reads the
  // text at that same index, so the two stay consistent.
  ClbSitCliente->setSortingEnabled(true);
  vs->addWidget(ClbSitCliente);
  auto* tipos = new QGroupBox("Tipos", Pg_Config);
  auto* vt = new QVBoxLayout(tipos);
  vt->addWidget(new QLabel("Protocolos", tipos));
  ClbTipos = CriaLista("ClbTipos", tipos);
  // The position of each type is its code: index 0 is "Recebido" and index 1 is "Entregue".
  // MontaFiltro binds that index, and the detail band's beforePrint maps "0" and "1" back to these
  // words.
  for (const char* t : {"Recebido", "Entregue"}) {
    auto* it = new QListWidgetItem(QString::fromUtf8(t), ClbTipos);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Unchecked);
  }
  vt->addWidget(ClbTipos);
  listas->addWidget(sit);
  listas->addWidget(tipos);

  auto* sel = new QGroupBox("Selecionar", Pg_Config);
  auto* vc = new QVBoxLayout(sel);
  CbCliente = new QCheckBox("Clientes", sel);
  CbCliente->setObjectName("CbCliente");
  vc->addWidget(CbCliente);
  connect(CbCliente, &QCheckBox::clicked, this, [this] { CbClienteClick(); });

  configLayout_->insertWidget(0, datas);
  configLayout_->insertLayout(1, listas);
  configLayout_->insertWidget(2, sel);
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
  // The variable takes the hidden code field's box, so the word prints exactly where the code
  // would have printed.
  ppTipo = &Report.detail.add<Variable>(tipo->box);
  ppTipo->name = "ppTipo";
  tipo->visible = false;
  Report.detail.beforePrint = [this] {
    const std::string t = Pipeline.field("TIP_PRT").asString();
    // This runs for every detail row. A TIP_PRT other than "0" or "1" prints an empty value.
    ppTipo->value = t == "0" ? reports::Value("Recebido") : t == "1" ? reports::Value("Entregue") : reports::Value();
  };
  // The group breaks on CLI_PRT, so it relies on MontaFiltro's "Order by Cli_PRT" first; without
  // that order, one client could show up in several groups.
  Group& g = Report.addGroup("CLI_PRT");
  g.keepTogether = true;
  g.header.height = 6;
  g.header.add<Label>(Box{0, 1, 16, 4}, "Cliente:").font.bold = true;
  g.header.add<DBText>(Box{17, 1, 25, 4}, "CDI_CLI").align = Align::Right;
  g.header.add<DBText>(Box{45, 1, 120, 4}, "NOM_CLI");

  PedeTabelas({new TTabela(Pool().TabClientes, "TbCli", Pasta(TBanco::NomeBanco))});
}

TForCfProt::~TForCfProt() {
  // The host's closing procedure, when one is set, is given this form's object name, so it can
  // match the tables opened for it.
  if (TProcFechaTabelasForm fecha = Pool().ProcFechaTabelasForm) fecha(objectName().toStdString());
}

void TForCfProt::AposAtivacao() {
  const rtl::TDateTime hoje = rtl::Date();
  // Only an empty or blank mask gets a default, so dates typed earlier survive a new activation.
  // For example, today 15/03 gives 14/02 to 15/03.
  for (auto [ed, dia] : {std::pair{Ed_Data1, hoje - 30}, std::pair{Ed_Data2, hoje}})
    if (ed->Text().empty() || ed->Text() == kDataVazia) ed->SetText(rtl::FormatDateTime("dd/mm/yyyy", dia));
  TPool& P = Pool();
  // The host clears and refills the situations on every activation, so ticks from an earlier
  // activation may not survive.
  if (P.ProcPreencheSituacoes) P.ProcPreencheSituacoes(nullptr, ClbSitCliente, nullptr, 1);
}

// Ticking asks for clients, added to those chosen before; unticking keeps them.
void TForCfProt::CbClienteClick() {
  TPool& P = Pool();
  // A click that unticks the box, or a host with no chooser, changes nothing.
  if (!CbCliente->isChecked() || !P.ProcRoredez) return;
  bde::TDataSet* clientes = P.TabClientes;
  // The chooser is given the first field as the key only when the clients table is open and has
  // fields; otherwise it gets nullptr.
  bde::TField* chave = clientes && clientes->Active() && clientes->FieldCount() > 0 ? clientes->Fields(0) : nullptr;
  P.ProcRoredez("Seleciona Clientes", clientes, {"cod_cli", "nom_cli"}, {"Código", "Nome"}, true,
                ClientesSelecionados, chave);
}

bool TForCfProt::PodeExecutar() {
  TPool& P = Pool();
  for (vcl::TMaskEdit* ed : {Ed_Data1, Ed_Data2})
    if (P.ProcTestaData && !P.ProcTestaData(ed->Text())) {
      ed->setFocus();
      return false;
    }
  // An inverted range is said, and the run finds nothing.
  rtl::TDateTime d1, d2;
  // No message is shown when either date fails to convert here.
  if (rtl::TryStrToDate(Ed_Data1->Text(), d1) && rtl::TryStrToDate(Ed_Data2->Text(), d2) && d1 > d2) {
    vcl::ShowMessage(kIntervalo);
    Ed_Data2->setFocus();
  }
  return true;
}

void TForCfProt::MontaFiltro(bde::TQuery& q) {
  // The host refills the situations at will: the ticks are counted now.
  const std::vector<int> sit = ItensMarcados(ClbSitCliente);
  const std::vector<int> tip = ItensMarcados(ClbTipos);
  QtdSitCliente = int(sit.size());
  QtdTipos = int(tip.size());
  std::vector<std::string> textos, codigos;
  for (int i : sit) textos.push_back(ClbSitCliente->item(i)->text().toStdString());
  for (int i : tip) codigos.push_back(std::to_string(i));
  // An empty situation list, or one with no ticks, adds no situation filter, so all situations are
  // listed.
  if (ClbSitCliente->count() > 0 && QtdSitCliente > 0)
    q.SQL.Add(" AND (SIT_CLI IN " + Lista("SitCli", textos.size()) + ")");
  if (QtdTipos > 0) q.SQL.Add(" AND (TIP_PRT IN " + Lista("Tipo", codigos.size()) + ")");
  if (CbCliente->isChecked()) FiltroChaves(q, "Cli_PRT", "Cliente", ClientesSelecionados, " AND ", "))");
  // The ordering must come after every filter clause, because ORDER BY closes the statement.
  q.SQL.Add("Order by Cli_PRT, DAT_PRT");
  // The parameters are filled only after all the text is in place, so every :name the clauses
  // above wrote is present to be set.
  q.ParamByName("Data1")->SetAsDate(rtl::StrToDate(Ed_Data1->Text()));
  q.ParamByName("Data2")->SetAsDate(rtl::StrToDate(Ed_Data2->Text()));
  // The situation texts are bound as strings under SitCli1..n, in the same order Lista numbered
  // them.
  for (size_t i = 0; i < textos.size(); ++i) q.ParamByName("SitCli" + std::to_string(i + 1))->SetAsString(textos[i]);
  for (size_t i = 0; i < codigos.size(); ++i)
    q.ParamByName("Tipo" + std::to_string(i + 1))->SetAsInteger(rtl::StrToInt64(codigos[i]));
}

void TForCfProt::PreparaImpressao() {
  // The period label is optional in the layout; when it is present, it shows the range exactly as
  // typed.
  if (RbLb_Periodo) RbLb_Periodo->caption = "Intervalo de " + Ed_Data1->Text() + " a " + Ed_Data2->Text();
}

}  // namespace zz
