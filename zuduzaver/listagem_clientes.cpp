/*
 * Builds the client listing over a date range and the two check-list helpers it uses. The
 * constructor adds a date group, a row of check lists and a selection group above the page's
 * existing content, then wires keys on the fields. AposAtivacao sets the dates and has the host
 * fill the situations. PodeExecutar has the host test both dates. MontaFiltro appends the
 * situations, the member's own filters and the chosen clients, then binds Data1 and Data2.
 * PreparaImpressao writes the period under the title.
 */
#include "zuduzaver/listagem_clientes.h"

#include "zuduzaver/teclas_campos.h"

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

namespace {
const char* const kDataVazia = "  /  /    ";
}  // namespace

// Returns the indices of the ticked rows in ascending order; a list with no ticks gives an empty
// vector.
std::vector<int> ItensMarcados(const QListWidget* lista) {
  std::vector<int> v;
  for (int i = 0; i < lista->count(); ++i)
    if (lista->item(i)->checkState() == Qt::Checked) v.push_back(i);
  return v;
}

// Each item is created with the list as its parent, so the list owns it. An empty `itens` gives an
// empty list that can be filled later.
QListWidget* CriaListaMarcavel(const char* nome, const std::vector<const char*>& itens, QWidget* pai) {
  auto* l = new QListWidget(pai);
  l->setObjectName(nome);
  for (const char* t : itens) {
    auto* it = new QListWidgetItem(QString::fromUtf8(t), l);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Unchecked);
  }
  return l;
}

// TabelaDeCodigos runs first so the assignments below override its values; every field set neither
// there nor here keeps what the caller passed.
TDescricaoListagem DescricaoClientes(TDescricaoListagem d) {
  // The code tables' run, over full paths and with the query logged first.
  d = TabelaDeCodigos(d);
  // With Nenhum, Pasta returns an empty string, so the query gets no database name.
  d.banco = TBanco::Nenhum;
  d.variante = TOpenVariant::LogThenMessage;
  d.mensagemErro = "Não foi possível realizar consulta.";
  d.paisagem = true;
  d.margemInferior = 7;
  // A non-zero height replaces the constructor's default of 19.5 plus 4 per caption row.
  d.alturaCabecalho = 27.5;
  d.alturaDetalhe = 5;
  // MenosUltima draws the footer rule on every page except the last.
  d.rodape = TRodape::MenosUltima;
  return d;
}

// `i` is kept by reference in i_, so the TIntervaloClientes passed in must outlive the form.
TListagemClientes::TListagemClientes(const TDescricaoListagem& d, const TIntervaloClientes& i)
    : TListagemDescrita(d), i_(i) {
  auto* datas = new QGroupBox(QString::fromUtf8(i.tituloDatas), Pg_Config);
  auto* hd = new QHBoxLayout(datas);
  hd->addWidget(new QLabel("De", datas));
  Ed_Data1 = CriaEditData("Ed_Data1", datas);
  hd->addWidget(Ed_Data1);
  hd->addWidget(new QLabel("a", datas));
  Ed_Data2 = CriaEditData("Ed_Data2", datas);
  hd->addWidget(Ed_Data2);
  hd->addStretch();

  listas_ = new QHBoxLayout;
  auto* sit = new QGroupBox("Situações", Pg_Config);
  auto* vs = new QVBoxLayout(sit);
  vs->addWidget(new QLabel("Clientes", sit));
  // Created empty and sorted; its items come only from the host at activation.
  ClbSitCliente = CriaListaMarcavel("ClbSitCliente", {}, sit);
  ClbSitCliente->setSortingEnabled(true);
  vs->addWidget(ClbSitCliente);
  listas_->addWidget(sit);

  auto* sel = new QGroupBox("Selecionar", Pg_Config);
  selecionar_ = new QVBoxLayout(sel);
  CbCliente = new QCheckBox("Clientes", sel);
  CbCliente->setObjectName("CbCliente");
  selecionar_->addWidget(CbCliente);
  // `clicked` is emitted on a user click, not on setChecked, so ticking in code opens no dialog.
  connect(CbCliente, &QCheckBox::clicked, this, [this] { CbClienteClick(); });

  // Indices 0 to 2 put the dates, the lists row and the selection group before whatever the base
  // form already placed on the page.
  configLayout_->insertWidget(0, datas);
  configLayout_->insertLayout(1, listas_);
  configLayout_->insertWidget(2, sel);

  teclas_ = new TTeclasCampos(this);
  teclas_->EnterSeValida(Ed_Data1);
  // DataPadrao gets 30 for the first date and 0 for the second each time focus enters the field.
  for (auto [ed, dias] : {std::pair{Ed_Data1, 30}, std::pair{Ed_Data2, 0}})
    teclas_->AoEntrar(ed, [ed, dias] { DataPadrao(ed, dias); });
  // Ed_Data1 is left out here: it has EnterSeValida instead, and no Up handler.
  for (QWidget* w : std::initializer_list<QWidget*>{Ed_Data2, ClbSitCliente, CbCliente}) TeclasDeLista(w);
  // The last argument makes Ed_Data2 the field to refocus when the pair fails.
  teclas_->AoSair(Ed_Data2, [this] { ConfereDatas(Ed_Data1, Ed_Data2, i_.mensagemSaida, Ed_Data2); });
}

// Enter moves on and Up goes back, inside a check list too.
void TListagemClientes::TeclasDeLista(QWidget* w) {
  teclas_->EnterProximo(w);
  teclas_->UpAnterior(w);
}

TListagemClientes::~TListagemClientes() {
  // The tables are closed under the form's object name, and only when the host set the routine.
  if (TProcFechaTabelasForm fecha = Pool().ProcFechaTabelasForm) fecha(objectName().toStdString());
}

void TListagemClientes::AposAtivacao() {
  DataPadrao(Ed_Data1, 30);
  DataPadrao(Ed_Data2, 0);
  TPool& P = Pool();
  // The unused arguments are passed as null; kind 1 asks for the client situations.
  if (P.ProcPreencheSituacoes) P.ProcPreencheSituacoes(nullptr, ClbSitCliente, nullptr, 1);
}

// Ticking asks for clients, added to those chosen before; unticking keeps them.
void TListagemClientes::CbClienteClick() {
  // SelecionaChaves does nothing when the host gave no ProcRoredez.
  if (CbCliente->isChecked())
    SelecionaChaves("Seleciona Clientes", Pool().TabClientes, {"cod_cli", "nom_cli"}, ClientesSelecionados);
}

bool TListagemClientes::PodeExecutar() {
  TPool& P = Pool();
  // Without ProcTestaData no date is tested here. The first date that fails gets the focus and
  // stops the run.
  for (vcl::TMaskEdit* ed : {Ed_Data1, Ed_Data2})
    if (P.ProcTestaData && !P.ProcTestaData(ed->Text())) {
      ed->setFocus();
      return false;
    }
  // An inverted range is said, and the run finds nothing.
  rtl::TDateTime d1, d2;
  // The message appears only when both texts parse and the first is later than the second.
  if (rtl::TryStrToDate(Ed_Data1->Text(), d1) && rtl::TryStrToDate(Ed_Data2->Text(), d2) && d1 > d2) {
    vcl::ShowMessage(i_.mensagemIntervalo);
    Ed_Data2->setFocus();
  }
  return true;
}

void TListagemClientes::FiltroLista(bde::TQuery& q, const std::string& campo, const std::string& nome,
                                    const std::vector<std::string>& valores, bool inteiros) {
  // No values means no line and no parameters, so the query is not restricted.
  if (valores.empty()) return;
  // With campo "SIT_CLI", nome "SitCli" and two values this builds " AND (SIT_CLI IN (:SitCli1,
  // :SitCli2 ))".
  std::string s = " AND (" + campo + " IN (";
  for (size_t i = 0; i < valores.size(); ++i)
    s += ":" + nome + std::to_string(i + 1) + (i + 1 < valores.size() ? ", " : "");
  q.SQL.Add(s + " ))");
  // Parameter names are built the same way as the placeholders above, so the two loops must stay
  // in step.
  for (size_t i = 0; i < valores.size(); ++i) {
    bde::TParam* p = q.ParamByName(nome + std::to_string(i + 1));
    if (inteiros)
      p->SetAsInteger(rtl::StrToInt64(valores[i]));
    else
      p->SetAsString(valores[i]);
  }
}

void TListagemClientes::MontaFiltro(bde::TQuery& q) {
  // The host refills the situations at will: the ticks are counted now.
  const std::vector<int> sit = ItensMarcados(ClbSitCliente);
  // Updated on every run, so it is the tick count of the latest query.
  QtdSitCliente = int(sit.size());
  std::vector<std::string> textos;
  for (int i : sit) textos.push_back(ClbSitCliente->item(i)->text().toStdString());
  FiltroLista(q, "SIT_CLI", "SitCli", textos, false);
  // Lines are appended in call order: situations, then the member's lines, then the clients.
  FiltrosProprios(q);
  // With one client this adds " AND (campo = :Cliente1)"; with more, an IN list closed by "))".
  if (CbCliente->isChecked()) FiltroChaves(q, i_.campoCliente, "Cliente", ClientesSelecionados, " AND ", "))");
  // The description's SQL must contain :Data1 and :Data2, or ParamByName finds no parameter.
  q.ParamByName("Data1")->SetAsDate(rtl::StrToDate(Ed_Data1->Text()));
  q.ParamByName("Data2")->SetAsDate(rtl::StrToDate(Ed_Data2->Text()));
}

void TListagemClientes::PreparaImpressao() {
  // The period text is kept in periodo_ even when the report has no RbLb_Periodo label to receive
  // it.
  periodo_ = std::string(i_.periodo) + Ed_Data1->Text() + " a " + Ed_Data2->Text();
  if (RbLb_Periodo) RbLb_Periodo->caption = periodo_;
}

}  // namespace zz
