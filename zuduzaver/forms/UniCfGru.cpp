#include "zuduzaver/forms/UniCfGru.h"

namespace zz {

TForCFGru* ForCFGru = nullptr;

namespace {
const TDescricaoListagem kGru{
    .classe = "TForCFGru",
    .curto = "Gru",
    .caption = "Listagem de Grupos / Subgrupos",
    .titulo = "Listagem de Grupos / Subgrupos",
    .documento = "LisGruSub",
    .consulta = "QGrupos",
    .sql = {"SELECT NOM_GRU AS DESCRICAO,", "       COD_GRU,", "       SUBSTRING(COD_GRU FROM 1 FOR 3) AS GRUPO",
            "FROM \"TBGRU\"", "WHERE SUBSTRING(COD_GRU FROM 5 FOR 4) = \"0000\""},
    .ordens = {{"Alfabética", ""}, {"Códigos", ""}},
    .ordemInicial = 1,
    // The form guards its opens itself: a failed group query ends the run.
    .variante = TOpenVariant::Unguarded,
    .vazio = TVazio::Aviso,
    .mensagemVazio = "Não há grupos cadastrados para a impressão!",
    .fechaVazio = false,
    .botaoImprime = "&Imprimir",
    .soltura = TSoltura::Depois,
    .colunas = {{{0, 20, "Código", "COD_GRU"}, {24, 150, "Descrição", "DESCRICAO"}}},
    .total = "Número total de grupos",
};
}  // namespace

TForCFGru::TForCFGru() : TListagemDescrita(kGru) {
  using namespace reports;
  QSubGrupos.Name = "QSubGrupos";
  // Each group row, then its subgroups, a little further in.
  Report.detail.height = 9.5;
  auto& sub = Report.detail.add<SubReport>(Box{0, 5, Report.bodyWidth(), 4.5});
  sub.name = "SubGrupos";
  reports::Report& r = sub.child();
  r.source = &PipeSubGrupos;
  r.detail.height = 4.5;
  r.detail.add<DBText>(Box{6, 0.25, 20, 4}, "COD_GRU");
  r.detail.add<DBText>(Box{30, 0.25, 150, 4}, "DESCRICAO");
}

// Groups and subgroups alike: by code unless "Alfabética".
std::string TForCFGru::LinhaOrdem(int index) { return index != 0 ? "ORDER BY COD_GRU" : "ORDER BY DESCRICAO"; }

void TForCFGru::AbreConsultas() {
  TPool& P = Pool();
  gruposAbertos_ = false;
  try {
    Query.Open();
  } catch (const std::exception& e) {
    Query.Close();
    // Told once: the listing does not go on to call the registry empty.
    if (P.ProcTrataErro) P.ProcTrataErro("Não foi possível abrir consulta de grupos!", e);
    return;
  }
  gruposAbertos_ = true;
  QSubGrupos.Close();
  QSubGrupos.DatabaseName = Query.DatabaseName;
  QSubGrupos.SQL.Clear();
  for (const char* l :
       {"SELECT SUBSTRING(COD_GRU FROM 1 FOR 3) AS GRUPO,", "COD_GRU,", "NOM_GRU AS DESCRICAO", "FROM \"TBGRU\"",
        "WHERE (SUBSTRING(COD_GRU FROM 5 FOR 5) <> \"0000\") AND", "(SUBSTRING(COD_GRU FROM 1 FOR 3) = :GRUPO)"})
    QSubGrupos.SQL.Add(l);
  QSubGrupos.SQL.Add(LinhaOrdem(Rg_Ordem ? Rg_Ordem->ItemIndex() : -1));
  // GRUPO comes from the group row the report stands on.
  QSubGrupos.SetDataSource(&Query);
  try {
    QSubGrupos.Open();
  } catch (const std::exception& e) {
    QSubGrupos.Close();
    if (P.ProcTrataErro) P.ProcTrataErro("Não foi possível abrir consulta de dados!", e);
  }
}

}  // namespace zz
