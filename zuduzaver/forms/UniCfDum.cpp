/*
 * Lists the humidity-discount tables, one page each. The description's query reads the headers
 * with their item names, AbreConsultas reads every row of TBDUMD, and PreparaImpressao copies both
 * into Cabecalhos and Detalhes. Two TPipeLista pipelines serve those lists to the report by
 * position. Before each header's detail band, SelecionaDetalhes moves that code's rows into
 * Detalhes for the group footer to print in four columns, and LiberaListas empties everything at
 * the start of each print.
 */
#include "zuduzaver/forms/UniCfDum.h"

#include <QString>

#include <algorithm>

#include "platform/rtl/strings.h"

namespace zz {

TForCfDum* ForCfDum = nullptr;

namespace {
const TDescricaoListagem kDum{
    .classe = "TForCfDum",
    .curto = "Dep",
    .caption = "Listagem da tabela de descontos de umidade",
    .titulo = "Listagem da tabela de descontos de umidade",
    .documento = "Dum",
    .consulta = "QDum",
    .sql = {"SELECT COD_DUM, DES_DUM, NOM_ITE", "FROM TBDUMC DUMC LEFT JOIN",
            "     TBITE  ITE  ON (DUMC.ITE_DUM = ITE.CDI_ITE)", "ORDER BY 1"},
    .mensagemErro = "Erro na consulta da tabela de cabeçalho de descontos de umidade.",
    .antes = TAntesConsulta::AposLinhas,
    .ativacaoCompleta = false,
    .total = nullptr,
    .rodape = TRodape::Todas,
};

// Cuts by QString units rather than bytes, so an accented name is not split inside a UTF-8
// sequence.
std::string Corta(const std::string& s, int n) { return QString::fromStdString(s).left(n).toStdString(); }

std::string Maiusculas(const std::string& s) { return QString::fromStdString(s).toUpper().toStdString(); }
}  // namespace

TPipeLista::TPipeLista(std::vector<std::string> campos, const int& contagem,
                       std::function<reports::Value(const std::string&)> valor)
    : campos_(std::move(campos)), contagem_(contagem), valor_(std::move(valor)) {}

// Stops at the count, so posicao goes no further than one past the last row.
void TPipeLista::next() {
  if (posicao < contagem_) ++posicao;
}

int TPipeLista::fieldIndex(std::string_view name) const {
  for (size_t i = 0; i < campos_.size(); ++i)
    if (reports::SameName(campos_[i], name)) return int(i);
  return -1;
}

// An unknown field index, or a position outside 0 to count-1, gives an empty value; otherwise the
// callback is asked for the named field.
reports::Value TPipeLista::value(int index) const {
  if (index < 0 || index >= int(campos_.size()) || posicao < 0 || posicao >= contagem_) return {};
  return valor_(campos_[size_t(index)]);
}

TForCfDum::TForCfDum()
    : TListagemDescrita(kDum),
      PipeDumC({"COD_DUM", "DES_DUM", "NOM_ITE"}, QtdCabecalhos,
               [this](const std::string& n) { return ValorCampoCabecalho(n); }),
      PipeDumD({"COD_DUM", "PER_DUM", "DES_DUM"}, QtdDetalhes,
               [this](const std::string& n) { return ValorCampoDetalhe(n); }) {
  using namespace reports;
  QDumD.Name = "QDumD";
  Report.detail.height = 0;  // only its BeforePrint matters
  Report.detail.beforePrint = [this] { SelecionaDetalhes(); };

  // Starts a new page for each COD_DUM, with its code, description and item name in the group
  // header.
  Group& g = Report.addGroup("COD_DUM");
  g.newPage = true;
  g.header.height = 6;
  g.header.add<Label>(Box{0, 1, 14, 4}, "Código:").font.bold = true;
  g.header.add<DBText>(Box{15, 1, 15, 4}, "COD_DUM");
  g.header.add<Label>(Box{34, 1, 20, 4}, "Descrição:").font.bold = true;
  g.header.add<DBText>(Box{55, 1, 90, 4}, "DES_DUM");
  g.header.add<Label>(Box{148, 1, 16, 4}, "Produto:").font.bold = true;
  g.header.add<DBText>(Box{165, 1, 32, 4}, "NOM_ITE");

  // Humidity and discount pairs in four columns, the captions over each; a
  // table without rows keeps its captions over an empty block.
  const double largura = 44.873 - 2.54;
  g.footer.height = 10;
  auto& sub = g.footer.add<SubReport>(Box{2.54, 1, 4 * largura, 8});
  sub.name = "ppColunas";
  reports::Report& r = sub.child();
  r.source = &PipeDumD;
  r.columns.count = 4;
  r.columns.width = largura;
  r.columns.header.height = 5;
  for (auto [x, cap] : {std::pair{0.0, "Umidade"}, std::pair{20.0, "Desconto"}}) {
    auto& l = r.columns.header.add<Label>(Box{x, 0, 18, 4}, cap);
    l.font.bold = true;
    l.align = Align::Right;
  }
  r.detail.height = 4.5;
  for (auto [x, campo] : {std::pair{0.0, "PER_DUM"}, std::pair{20.0, "DES_DUM"}}) {
    auto& t = r.detail.add<DBText>(Box{x, 0.25, 18, 4}, campo);
    t.displayFormat = "#0.000";
    t.align = Align::Right;
  }
}

void TForCfDum::LiberaListas() {
  Cabecalhos.clear();
  Detalhes.clear();
  Sobras.clear();
  QtdCabecalhos = QtdDetalhes = 0;
  PipeDumC.close();
  PipeDumD.close();
}

// The lists are emptied first because PreparaImpressao appends, so a second print would otherwise
// repeat the first one's rows.
void TForCfDum::ImprimeRelatorio() {
  LiberaListas();
  detalhesAbertos_ = true;
  TListagemDescrita::ImprimeRelatorio();
}

// The header query, then the rows when it found tables; a failed row query
// is met here and stops the run.
void TForCfDum::AbreConsultas() {
  Query.Open();
  // With no headers the row query is neither rebuilt nor opened.
  if (Query.IsEmpty()) return;
  TPool& P = Pool();
  QDumD.Close();
  QDumD.DatabaseName = Query.DatabaseName;
  QDumD.SQL.Clear();
  for (const char* l : {"SELECT COD_DUM, PER_DUM, DES_DUM", "FROM TBDUMD", "ORDER BY 1"}) QDumD.SQL.Add(l);
  try {
    QDumD.Open();
  } catch (const std::exception& e) {
    QDumD.Close();
    detalhesAbertos_ = false;
    if (P.ProcTrataErro) P.ProcTrataErro("Erro na consulta da tabela de detalhes de descontos de umidade.", e);
    if (P.ProcGravaErroSQL) P.ProcGravaErroSQL(QDumD, objectName().toStdString());
  }
}

void TForCfDum::PreparaImpressao() {
  // Descriptions are cut to 50 characters and item names to 13.
  for (Query.First(); !Query.Eof(); Query.Next())
    Cabecalhos.push_back({int32_t(Query.FieldByName("cod_dum")->AsInteger()),
                          Corta(Query.FieldByName("des_dum")->AsString(), 50),
                          Corta(Query.FieldByName("nom_ite")->AsString(), 13)});
  PipeDumC.close();
  QtdCabecalhos = int(Cabecalhos.size());
  for (QDumD.First(); !QDumD.Eof(); QDumD.Next())
    Detalhes.push_back({int32_t(QDumD.FieldByName("cod_dum")->AsInteger()), QDumD.FieldByName("per_dum")->AsFloat(),
                        QDumD.FieldByName("des_dum")->AsFloat()});
  PipeDumD.close();
  QtdDetalhes = int(Detalhes.size());
}

// Names compare in upper case, so cod_dum matches COD_DUM; an unknown name or a position out of
// range gives an empty value.
reports::Value TForCfDum::ValorCampoCabecalho(const std::string& nome) const {
  const int pos = PipeDumC.posicao;
  if (pos < 0 || pos >= int(Cabecalhos.size())) return {};
  const TCabecalho& c = Cabecalhos[size_t(pos)];
  const std::string n = Maiusculas(nome);
  if (n == "COD_DUM") return reports::Value(int(c.cod));
  if (n == "DES_DUM") return reports::Value(c.des);
  if (n == "NOM_ITE") return reports::Value(c.ite);
  return {};
}

reports::Value TForCfDum::ValorCampoDetalhe(const std::string& nome) const {
  const int pos = PipeDumD.posicao;
  if (pos < 0 || pos >= int(Detalhes.size())) return {};
  const TDetalhe& d = Detalhes[size_t(pos)];
  const std::string n = Maiusculas(nome);
  if (n == "COD_DUM") return reports::Value(int(d.cod));
  if (n == "PER_DUM") return reports::Value(d.umidade);
  if (n == "DES_DUM") return reports::Value(d.desconto);
  return {};
}

// The previous header's rows go back to Sobras first. stable_partition then moves the rows of the
// current code to the end, keeping their relative order, and they become Detalhes. With Sobras
// codes 1, 2, 1 and header code 1, Detalhes gets both rows of 1 and Sobras keeps 2.
void TForCfDum::SelecionaDetalhes() {
  Sobras.insert(Sobras.end(), Detalhes.begin(), Detalhes.end());
  Detalhes.clear();
  if (!Cabecalhos.empty()) {
    // Clamped so a header pipeline at its end still picks the last header.
    const int pos = std::clamp(PipeDumC.posicao, 0, int(Cabecalhos.size()) - 1);
    const int32_t cod = Cabecalhos[size_t(pos)].cod;
    auto fim = std::stable_partition(Sobras.begin(), Sobras.end(), [cod](const TDetalhe& d) { return d.cod != cod; });
    Detalhes.assign(fim, Sobras.end());
    Sobras.erase(fim, Sobras.end());
  }
  QtdDetalhes = int(Detalhes.size());
  OrdenaDetalhes();
}

// Sorts lista[first..last] inclusive by humidity, ascending for mode 0 and descending for any
// other. Bounds outside the list, or a range of one row, leave it unchanged.
void TForCfDum::OrdenaLista(std::vector<TDetalhe>& lista, int first, int last, int mode) {
  if (first < 0 || last >= int(lista.size()) || first >= last) return;
  std::sort(lista.begin() + first, lista.begin() + last + 1, [mode](const TDetalhe& a, const TDetalhe& b) {
    return mode == 0 ? a.umidade < b.umidade : a.umidade > b.umidade;
  });
}

}  // namespace zz
