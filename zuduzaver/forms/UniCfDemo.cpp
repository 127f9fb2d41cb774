/*
 * Lists the items of the statement chosen by the pool's TipoDemonstrativo, one of five kinds, each
 * with its links in a sub-report. MontaSQL writes both queries from the statement's acronym and
 * tables, and AbreConsultas opens the items and then the links bound to them. The BeforePrint
 * handlers fill the printed values: a count across items and links, an optional indent by account
 * level, and each link's name looked up elsewhere.
 */
#include "zuduzaver/forms/UniCfDemo.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "platform/bde/dataset.h"
#include "platform/rtl/convert.h"

namespace zz {

TForCfDemo* ForCfDemo = nullptr;

namespace {
const TDescricaoListagem kDemo{
    .classe = "TForCfDemo",
    .curto = "Demo",
    .caption = "Listagem de Demonstrativos",
    .titulo = "Listagem de Itens de Demonstrativos",
    .documento = "Demonstrativos",
    .consulta = "QDemo",
    .banco = TBanco::DiretorioDados,
    .mensagemErro = "Não foi possível fazer consulta aos dados!",
    .mensagemVazio = "Não há registros para imprimir!",
    .fechaVazio = false,
    .ativacaoCompleta = false,
    .ampulheta = false,
    .botaoImprime = "&Imprimir",
    .botoes = {"BtVisualizar", "BtImprimir", "BtSair"},
    .alturaCabecalho = 24,
    .alturaDetalhe = 5,
    .total = nullptr,
    .rodape = TRodape::MenosUltima,
};

// The statements by kind: acronym, item table and link table of the pool.
struct TDemonstrativo {
  const char* sigla;
  // Pointer to a TPool member, read as P.*itens on the current pool, so each entry names a table
  // without holding one.
  bde::TDataSet* TPool::*itens;
  bde::TDataSet* TPool::*vinculos;
};
const TDemonstrativo kDemonstrativos[] = {{"DRE", &TPool::TabDreM, &TPool::TabDreD},
                                          {"DELPA", &TPool::TabDelpaM, &TPool::TabDelpaD},
                                          {"DOAR", &TPool::TabDoarM, &TPool::TabDoarD},
                                          {"DMPL", &TPool::TabDmplM, &TPool::TabDmplD},
                                          {"DVCC", &TPool::TabDvccM, &TPool::TabDvccD}};

// A TipoDemonstrativo of 2 gives DOAR with TabDoarM and TabDoarD; 5 or above gives null, and the
// callers then skip their work.
const TDemonstrativo* Demonstrativo() {
  const int tipo = Pool().TipoDemonstrativo;
  return tipo < 5 ? &kDemonstrativos[tipo] : nullptr;
}

// A dataset that is not a TTable gives an empty name, so the FROM line then quotes nothing.
std::string NomeTabela(bde::TDataSet* ds) {
  auto* t = dynamic_cast<bde::TTable*>(ds);
  return t ? t->TableName : std::string();
}

std::string Minusculas(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

TForCfDemo::TForCfDemo() : TListagemDescrita(kDemo) {
  using namespace reports;
  auto* caixa = new QGroupBox("Imprimir", Pg_Config);
  auto* vl = new QVBoxLayout(caixa);
  CB_Identacao = new QCheckBox("Descrição com deslocamento", caixa);
  CB_Identacao->setObjectName("CB_Identacao");
  CB_Vinculos = new QCheckBox("Vínculos", caixa);
  CB_Vinculos->setObjectName("CB_Vinculos");
  for (QCheckBox* c : {CB_Identacao, CB_Vinculos}) {
    c->setChecked(true);
    vl->addWidget(c);
  }
  configLayout_->insertWidget(0, caixa);
  QDemo2.Name = "QDemo2";

  // Finds the title label by its caption so MontaSQL can retitle it per statement; it stays null
  // when none matches.
  for (auto& e : Report.pageHeader.items)
    if (auto* l = dynamic_cast<Label*>(e.get()); l && l->caption == kDemo.titulo) ppLb_Titulo = l;
  const double w = Report.bodyWidth();
  for (auto [x, cap, dir] :
       {std::tuple{0.0, "CÓDIGO", false}, std::tuple{30.0, "DESCRIÇÃO", false}, std::tuple{w - 50, "VÍNCULO", true}}) {
    auto& l = Report.pageHeader.add<Label>(Box{x, 18, 50, 4}, cap);
    l.font.bold = true;
    if (dir) l.align = Align::Right;
  }
  Report.detail.name = "ppDetalhes";
  ppCodigo = &Report.detail.add<Variable>(Box{0, 0.5, 28, 4});
  ppDescricao = &Report.detail.add<Variable>(Box{30, 0.5, w - 82, 4});
  // Below each item, the sub-report prints one line per link from QDemo2 through PipeDemo2.
  ppSubRelatorio = &Report.detail.add<SubReport>(Box{0, 5, w, 4.5});
  ppSubRelatorio->name = "ppSubRelatorio";
  reports::Report& sub = ppSubRelatorio->child();
  sub.page = Report.page;
  sub.source = &PipeDemo2;
  sub.detail.name = "ppDetalhes_Sub";
  sub.detail.height = 4.5;
  ppDesc = &sub.detail.add<Variable>(Box{30, 0.25, w - 82, 4});
  ppEstrutural = &sub.detail.add<Variable>(Box{w - 50, 0.25, 50, 4});
  ppEstrutural->align = Align::Right;
  // Every layout counts from zero: the previewer lays the report out again.
  Report.beforePrint = [this] {
    Contagem = 0;
    ppContagem->value = 0;
  };
  Report.detail.beforePrint = [this] { ItemBeforePrint(); };
  sub.detail.beforePrint = [this] { VinculoBeforePrint(); };

  Report.summary.name = "ppSumario";
  Report.summary.height = 6;
  Report.summary.add<Line>(Box{0, 0.5, w, 0});
  Report.summary.add<Label>(Box{0, 1.5, 20, 4}, "TOTAIS").font.bold = true;
  ppContagem = &Report.summary.add<Variable>(Box{22, 1.5, 20, 4});
  ppContagem->font.bold = true;
  Report.summary.add<Label>(Box{44, 1.5, 40, 4}, "Itens Listados").font.bold = true;
}

// For DRE the window reads Listagem do DRE; with no valid type the title is left alone.
void TForCfDemo::AposAtivacao() {
  if (const TDemonstrativo* d = Demonstrativo()) setWindowTitle(QString("Listagem do ") + d->sigla);
}

// For DRE the items come from COD_DREM, DES_DREM and ORG_DREM of TabDreM's table. The links come
// from VIN_DRED of TabDreD's table where COD_DRED equals :CODIGO, which is the current item's code
// once AbreConsultas binds QDemo2 to Query.
void TForCfDemo::MontaSQL(bde::TQuery& q) {
  // Cleared first, so with no valid type both queries are left without text.
  QDemo2.Close();
  QDemo2.SQL.Clear();
  const TDemonstrativo* d = Demonstrativo();
  if (!d) return;  // no text: the open fails and says so
  TPool& P = Pool();
  const std::string s = d->sigla;
  if (ppLb_Titulo) ppLb_Titulo->caption = "Listagem de Itens do " + s;
  for (const std::string& l :
       {"SELECT COD_" + s + "M AS CODIGO,", "       DES_" + s + "M AS DESCRICAO,", "       ORG_" + s + "M AS ORIGEM",
        "FROM \"" + NomeTabela(P.*d->itens) + "\"", "WHERE COD_" + s + "M IS NOT NULL", "ORDER BY COD_" + s + "M"})
    q.SQL.Add(l);
  for (const std::string& l :
       {"SELECT COD_" + s + "D AS CODIGO,", "       VIN_" + s + "D AS VINCULO",
        "FROM \"" + NomeTabela(P.*d->vinculos) + "\"", "WHERE COD_" + s + "D = :CODIGO", "ORDER BY COD_" + s + "D"})
    QDemo2.SQL.Add(l);
}

// The items, then their links, read again for every item.
void TForCfDemo::AbreConsultas() {
  // Set before opening, and only a failed link query clears it; a failure of the item query itself
  // is not caught here.
  vinculosAbertos_ = true;
  Query.Open();
  QDemo2.DatabaseName = Query.DatabaseName;
  QDemo2.SetDataSource(&Query);
  try {
    QDemo2.Open();
  } catch (const std::exception& e) {
    // The link query is closed and the error passed to whichever pool handlers are set;
    // ConsultasProntas then returns false.
    QDemo2.Close();
    vinculosAbertos_ = false;
    TPool& P = Pool();
    if (P.ProcTrataErro) P.ProcTrataErro(MensagemErro(), e);
    if (P.ProcGravaErroSQL) P.ProcGravaErroSQL(QDemo2, objectName().toStdString());
  }
}

void TForCfDemo::PreparaImpressao() {
  Contagem = 0;
  ppContagem->value = 0;
  ppSubRelatorio->visible = CB_Vinculos->isChecked();
}

// Counts the item, then indents its description by three spaces per level above 1 when Descrição
// com deslocamento is ticked, so a level-3 code gets 9 spaces.
void TForCfDemo::ItemBeforePrint() {
  ppContagem->value = ++Contagem;
  const std::string codigo = Pipeline.field("CODIGO").asString();
  ppCodigo->value = codigo;
  std::string desc;
  if (CB_Identacao->isChecked() && Pool().FuncNivelConta) {
    const int n = Pool().FuncNivelConta(codigo);
    if (n > 1) desc.append(size_t(3 * n), ' ');
  }
  ppDescricao->value = desc + Pipeline.field("DESCRICAO").asString();
}

// Links advance the same count as items, so the summary's total counts both.
void TForCfDemo::VinculoBeforePrint() {
  ppContagem->value = ++Contagem;
  const std::string vinculo = PipeDemo2.field("VINCULO").asString();
  ppEstrutural->value = vinculo;
  std::string desc = CB_Identacao->isChecked() ? std::string(15, ' ') : std::string();
  const std::string origem = Pipeline.field("ORIGEM").asString();
  TPool& P = Pool();
  bde::TDataSet* tabela = nullptr;
  std::string campo, nome;
  bde::Variant chave(vinculo);
  const TDemonstrativo* d = Demonstrativo();
  // Origin 1 finds the link text in the chart of accounts, and origin 2 finds it among the
  // statement's own items (e.g. cod_drem) as an integer, or -1 when it is no number. Any other
  // origin keeps only the indent.
  if (origem == "1") {
    tabela = P.TabPlano;
    campo = "cde_pla";
    nome = "nom_pla";
  } else if (origem == "2" && d) {
    tabela = P.*d->itens;
    campo = "cod_" + Minusculas(d->sigla) + "m";
    nome = "des_" + Minusculas(d->sigla) + "m";
    chave = bde::Variant(static_cast<int64_t>(rtl::StrToInt64Def(vinculo, -1)));
  }
  if (tabela) {
    // A link to nothing prints its value alone.
    if (tabela->Active() && tabela->Locate(campo, chave))
      desc += tabela->FieldByName(nome)->AsString();
    else
      desc.clear();
  }
  ppDesc->value = desc;
}

}  // namespace zz
