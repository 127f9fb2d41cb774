/*
 * Lists products other than type 3. Group and subgroup codes are cut from each product's CDI_ITE
 * and printed as names looked up in the host's groups table. Two checkboxes each open a picker
 * that fills a product or group key list. MontaFiltro then turns the ticked selections into
 * numbered query parameters. The constructor requests the products and groups tables, and the
 * destructor passes the form's name to the pool's closing procedure.
 */
#include "zuduzaver/forms/UniCfIteLF.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "platform/bde/field.h"
#include "platform/bde/table.h"

namespace zz {

TForCfIteLF* ForCfIteLF = nullptr;

namespace {
// GRUPO is the first 3 characters of CDI_ITE with ".0000" appended, and SUBGRUPO is its first 8,
// so both can be looked up as group codes. The WHERE keeps products whose type is not '3',
// including those with no type.
const TDescricaoListagem kIteLF{
    .classe = "TForCfIteLF",
    .curto = "Ite",
    .caption = "Listagem de Produtos",
    .titulo = "Listagem de Produtos",
    .documento = "Produtos",
    .consulta = "QIte",
    .sql = {"SELECT CDR_ITE,NOM_ITE,CDB_ITE,UNI_ITE,CUS_ITE,CLA_ITE,TIP_ITE,",
            "SUBSTRING(CDI_ITE FROM 1 FOR 3) + \".0000\" AS GRUPO,", "SUBSTRING(CDI_ITE FROM 1 FOR 8) AS SUBGRUPO",
            "FROM TBITE", "WHERE ( (TIP_ITE <>'3')", "OR (TIP_ITE IS NULL) )"},
    .ordens = {{"Alfabética", "ORDER BY NOM_ITE"},
               {"Código", "ORDER BY CDR_ITE"},
               {"Código de Barra", "ORDER BY CDB_ITE"}},
    .mensagemErro = "Não foi possível abrir consulta de dados!",
    .ativacaoCompleta = false,
    .soltura = TSoltura::Antes,
    .colunas = {{{0, 18, "Código", "CDR_ITE", true},
                 {20, 55, "Descrição", "NOM_ITE"},
                 {77, 25, "Grupo", "GRUPO"},
                 {104, 25, "SubGrupo", "SUBGRUPO"},
                 {131, 10, "Unidade", "UNI_ITE"},
                 {143, 16, "Custo", "CUS_ITE", true, "#,0.00"},
                 {161, 12, "Clas.Fiscal", "CLA_ITE"},
                 {175, 22, "Código de Barras", "CDB_ITE"}}},
    .total = "Número total de Produtos:",
};

// ":Nome1, :Nome2" for n keys.
std::string Marcas(const std::string& nome, int n) {
  std::string s;
  // Marcas("Produto", 3) gives ":Produto1, :Produto2, :Produto3". An n of 0 or less gives an empty
  // string.
  for (int i = 1; i <= n; ++i) s += (i > 1 ? ", :" : ":") + nome + std::to_string(i);
  return s;
}

// The group's or subgroup's name, from the host's groups (whose index and
// cursor move, as they always did).
std::string NomeGrupo(const std::string& codigo) {
  // Only a table can switch its index here. A groups source that is not a table, or is closed,
  // yields an empty name.
  auto* grupos = dynamic_cast<bde::TTable*>(Pool().TabGrupos);
  if (!grupos || !grupos->Active()) return {};
  // The index is set to cod_gru before every lookup, and the host table keeps that index
  // afterwards.
  grupos->SetIndexFieldNames("cod_gru");
  // A code not found in the groups table prints as an empty name.
  if (!grupos->Locate("cod_gru", bde::Variant(codigo))) return {};
  return grupos->FieldByName("nom_gru")->AsString();
}
}  // namespace

TForCfIteLF::TForCfIteLF() : TListagemDescrita(kIteLF) {
  using namespace reports;
  auto* caixa = new QGroupBox("Selecionar", Pg_Config);
  auto* vl = new QVBoxLayout(caixa);
  CB_Produtos = new QCheckBox("Produtos", caixa);
  CB_Produtos->setObjectName("CB_Produtos");
  CB_Grupo = new QCheckBox("Grupo / SubGrupo", caixa);
  CB_Grupo->setObjectName("CB_Grupo");
  vl->addWidget(CB_Produtos);
  vl->addWidget(CB_Grupo);
  configLayout_->insertWidget(1, caixa);
  connect(CB_Produtos, &QCheckBox::clicked, this, [this] { CB_ProdutosClick(); });
  connect(CB_Grupo, &QCheckBox::clicked, this, [this] { CB_GrupoClick(); });

  // Names instead of the codes in the group columns.
  for (const char* campo : {"GRUPO", "SUBGRUPO"}) {
    // In each group column the field text is hidden, and a calculated variable in the same box
    // prints the name in its place.
    DBText* t = CampoDetalhe(campo);
    auto& v = Report.detail.add<Variable>(t->box);
    // The variable is named ppVarGrupo for GRUPO and ppVarSubGrupo for SUBGRUPO, chosen by the
    // field's first letter.
    v.name = std::string("ppVar") + (campo[0] == 'G' ? "Grupo" : "SubGrupo");
    const std::string nome = campo;
    // The name is looked up at each calculation, so it follows the pipeline's current row.
    v.onCalc = [this, nome](Value& valor) { valor = NomeGrupo(Pipeline.field(nome).asString()); };
    t->visible = false;
  }
  TPool& P = Pool();
  // Requests the products and groups tables that the pickers and NomeGrupo read.
  PedeTabelas({new TTabela(P.TabProdutos, "TbIte", P.NomeBanco), new TTabela(P.TabGrupos, "TbGru", P.NomeBanco)});
}

TForCfIteLF::~TForCfIteLF() {
  if (TProcFechaTabelasForm fecha = Pool().ProcFechaTabelasForm) fecha(objectName().toStdString());
}

namespace {
void Seleciona(const char* caption, bde::TDataSet* ds, std::vector<std::string> campos, rtl::TStringList& lista) {
  TPool& P = Pool();
  // With no picker procedure in the pool, a tick does nothing and the list keeps what it held.
  if (!P.ProcRoredez) return;
  // The key passed is the dataset's first field. It is null when the dataset is missing, closed or
  // has no fields.
  bde::TField* chave = ds && ds->Active() && ds->FieldCount() > 0 ? ds->Fields(0) : nullptr;
  P.ProcRoredez(caption, ds, campos, {"Código", "Nome"}, true, lista, chave);
}
}  // namespace

void TForCfIteLF::CB_ProdutosClick() {
  // Unticking leaves the earlier choice in the list; MontaFiltro ignores that list while the box
  // is off.
  if (CB_Produtos->isChecked())
    Seleciona("Seleciona Produtos", Pool().TabProdutos, {"cdr_Ite", "nom_Ite"}, ProdutosSelecionados);
}

void TForCfIteLF::CB_GrupoClick() {
  if (CB_Grupo->isChecked())
    Seleciona("Seleciona Grupo/SubGrupo", Pool().TabGrupos, {"Cod_Gru", "Nom_gru"}, GruposSelecionados);
}

// The chosen keys, each bound as a text. A group takes its subgroups'
// products too, as the pick list and the printed group names say.
void TForCfIteLF::MontaFiltro(bde::TQuery& q) {
  const int n = ProdutosSelecionados.Count();
  // Both the tick and a non-empty list are needed. A tick with nothing chosen adds no product
  // condition.
  if (CB_Produtos->isChecked() && n > 0) {
    // With two products this adds "AND (CDI_ITE IN (:Produto1, :Produto2))", and Produto1 is bound
    // to the first chosen key.
    q.SQL.Add("AND (CDI_ITE IN (" + Marcas("Produto", n) + "))");
    for (int i = 0; i < n; ++i) q.ParamByName("Produto" + std::to_string(i + 1))->SetAsString(ProdutosSelecionados[i]);
  }
  // Group keys are matched against CDI_ITE by FiltroGrupos, which is called whenever the box is
  // ticked.
  if (CB_Grupo->isChecked()) FiltroGrupos(q, "CDI_ITE", GruposSelecionados);
}

}  // namespace zz
