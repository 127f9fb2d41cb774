/*
 * Builds a TListagemDescrita from a TDescricaoListagem and supplies the shared filter helpers. The
 * constructor turns the description into button names, order choices, page geometry, header,
 * column captions, footer and total, and may ask the host for a table. At run time MontaSQL adds
 * the description's lines with folders filled in and then calls the member's MontaFiltro hook.
 * PreparaImpressao points the pipeline at a host source or a table, and SemLinhas may test a host
 * dataset instead of the query. d_ is a reference, so the description must outlive the form.
 */
#include "zuduzaver/listagem_descrita.h"

#include <QLineEdit>
#include <QPushButton>

#include "platform/bde/table.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"
#include "zuduzaver/UniDeclara.h"
#include "zuduzaver/UniTabPadroes.h"

namespace zz {

// Nenhum yields an empty string. Tabelas appends "Tabelas" to DiretorioBase with no separator
// added.
std::string Pasta(TBanco banco) {
  const TPool& P = Pool();
  switch (banco) {
    case TBanco::NomeBanco:
      return P.NomeBanco;
    case TBanco::DiretorioDados:
      return P.DiretorioDados;
    case TBanco::Tabelas:
      return P.DiretorioBase + "Tabelas";
    case TBanco::Nenhum:
      break;
  }
  return {};
}

// Every occurrence of each marker is replaced, in the order NomeBanco, DiretorioDados, Tabelas;
// e.g. with DiretorioBase "/b/", "FROM {Tabelas}X" becomes "FROM /b/TabelasX".
std::string ComPastas(const std::string& linha) {
  std::string out = linha;
  for (const auto& [marca, banco] : {std::pair{std::string("{NomeBanco}"), TBanco::NomeBanco},
                                     std::pair{std::string("{DiretorioDados}"), TBanco::DiretorioDados},
                                     std::pair{std::string("{Tabelas}"), TBanco::Tabelas}})
    for (size_t at; (at = out.find(marca)) != std::string::npos;) out.replace(at, marca.size(), Pasta(banco));
  return out;
}

// With nome "Cliente", keys {"5","9"}, antes " AND " and fecha "))", the lines are " AND (campo IN
// (", ":Cliente1, " and ":Cliente2))". With one key `fecha` is unused and the term closes with
// ")". No keys adds nothing.
void FiltroChaves(bde::TQuery& q, const std::string& campo, const std::string& nome, const rtl::TStringList& chaves,
                  const std::string& antes, const std::string& fecha) {
  const int n = chaves.Count();
  if (n == 0) return;
  auto marca = [&nome](int i) { return ":" + nome + std::to_string(i + 1); };
  if (n == 1) {
    q.SQL.Add(antes + "(" + campo + " = " + marca(0) + ")");
  } else {
    q.SQL.Add(antes + "(" + campo + " IN (");
    for (int i = 0; i < n - 1; ++i) q.SQL.Add(marca(i) + ", ");
    q.SQL.Add(marca(n - 1) + fecha);
  }
  // A key that is no number stops the run with the conversion's error.
  for (int i = 0; i < n; ++i) q.ParamByName(nome + std::to_string(i + 1))->SetAsInteger(rtl::StrToInt64(chaves[i]));
}

// Parameter names are always Grupo1..GrupoN, so one query can take only one such filter.
void FiltroGrupos(bde::TQuery& q, const std::string& campo, const rtl::TStringList& chaves) {
  const int n = chaves.Count();
  if (n == 0) return;
  q.SQL.Add(" AND (");
  for (int i = 0; i < n; ++i) {
    if (i > 0) q.SQL.Add(" OR ");
    const std::string nome = "Grupo" + std::to_string(i + 1);
    // rtl::Copy counts from 1: key "00100000" is a group and binds "001" against the first 3
    // characters; key "00100120" binds whole against the first 8.
    const bool grupo = rtl::Copy(chaves[i], 5, 4) == "0000";
    q.SQL.Add("(SUBSTRING(" + campo + " FROM 1 FOR " + (grupo ? "3" : "8") + ") = :" + nome + ")");
  }
  q.SQL.Add(")");
  for (int i = 0; i < n; ++i) {
    // The test must match the one in the line-building loop, or a placeholder's width and its
    // bound value disagree.
    const bool grupo = rtl::Copy(chaves[i], 5, 4) == "0000";
    q.ParamByName("Grupo" + std::to_string(i + 1))->SetAsString(grupo ? rtl::Copy(chaves[i], 1, 3) : chaves[i]);
  }
}

// Without the host routine nothing happens and `lista` is unchanged.
void SelecionaChaves(const char* caption, bde::TDataSet* tabela, const std::vector<std::string>& campos,
                     rtl::TStringList& lista) {
  TPool& P = Pool();
  if (!P.ProcRoredez) return;
  // The key field is the first field only when the table is active and has fields; otherwise the
  // host gets null.
  bde::TField* chave = tabela && tabela->Active() && tabela->FieldCount() > 0 ? tabela->Fields(0) : nullptr;
  P.ProcRoredez(caption, tabela, campos, {"Código", "Nome"}, true, lista, chave);
}

// The text is trimmed first; "12" gets the `curto` message, and "0000" or a non-number becomes 0
// through StrToInt64Def and gets "Ano inválido!". Five or more digits pass.
bool ConfereAno(QLineEdit* ed, const char* curto) {
  const std::string ano = rtl::Trim(ed->text().toStdString());
  if (ano.empty()) return true;
  const char* erro = nullptr;
  if (ano.size() < 4)
    erro = curto;
  else if (rtl::StrToInt64Def(ano, 0) == 0)
    erro = "Ano inválido!";
  if (!erro) return true;
  vcl::ShowMessage(erro);
  ed->setFocus();
  return false;
}

// Only the fields set here change; the rest of `d` passes through.
TDescricaoListagem TabelaDeCodigos(TDescricaoListagem d) {
  d.ordemInicial = 1;
  d.tituloOrdem = " Ordem de Impressão ";
  d.mensagemVazio = "Não há registros para impressão!";
  d.fechaVazio = false;
  d.antes = TAntesConsulta::AposLinhas;
  d.ativacaoCompleta = false;
  d.ampulheta = false;
  d.soltura = TSoltura::Antes;
  d.total = "Número total de Registros:";
  return d;
}

// Fields not named keep their defaults, e.g. banco NomeBanco and variante MessageThenLog. With
// `fonte` set, UsaConsulta is false.
TDescricaoListagem DescricaoAnexo(const char* classe, const char* curto, const char* caption, const char* titulo,
                                  const char* documento, std::vector<std::vector<TColuna>> colunas,
                                  TDataSource* (*fonte)(), TRodape rodape) {
  return {.classe = classe,
          .curto = curto,
          .caption = caption,
          .titulo = titulo,
          .documento = documento,
          .consulta = "",
          .vazio = TVazio::Nenhum,
          .ativacaoCompleta = false,
          .ampulheta = false,
          .empresa = false,
          .botaoImprime = "&Imprimir",
          .botoes = {"Bt_Visualiza", "Bt_Imprimir", "Bt_Cancelar"},
          .colunas = std::move(colunas),
          .total = "Total de registros:",
          .fonte = fonte,
          .rodape = rodape};
}

TListagemDescrita::TListagemDescrita(const TDescricaoListagem& d)
    : TListingForm(d.classe, d.curto, d.caption, d.salvaPosicao), d_(d) {
  Query.Name = d.consulta;
  Report.documentName = d.documento;
  Bt2->setText(QString::fromUtf8(d.botaoImprime));
  // Without own names the base form keeps its BtCf<curto> names.
  if (d.botoes[0]) NomeiaBotoes(d.botoes[0], d.botoes[1], d.botoes[2]);
  // Antes and Depois both make the buttons sticky; the two differ only in ResetBotoesAntes and
  // ResetBotoesDepois.
  if (d.soltura != TSoltura::Simples) MakeButtonsSticky();
  // Only the captions go to the order group; the ORDER BY lines are read later through LinhaOrdem
  // and PreparaImpressao.
  if (!d.ordens.empty()) {
    std::vector<std::string> itens;
    for (const auto& o : d.ordens) itens.emplace_back(o.first);
    CriaOrdem(itens, d.ordemInicial, d.tituloOrdem);
  }

  Report.page.landscape = d.paisagem;
  Report.page.marginBottom = d.margemInferior;
  // 4 units per caption row: two rows give 8.
  const double linhas = 4.0 * double(d.colunas.size());
  // In newspaper columns the captions stand over each column.
  const bool jornal = d.colunasRelatorio > 1;
  if (jornal) {
    Report.columns.count = d.colunasRelatorio;
    Report.columns.width = d.larguraColuna;
    // Two caption rows give a column header 8.5 high.
    Report.columns.header.height = linhas + 0.5;
  }
  if (d.titulo) {
    // For two caption rows the default height is 27.5, or 19.5 in newspaper columns, where the
    // captions sit in the column header instead.
    MontaCabecalho(d.titulo, d.alturaCabecalho > 0 ? d.alturaCabecalho : 19.5 + (jornal ? 0 : linhas), d.empresa);
    MontaColunas(Report, d.colunas, jornal ? 0 : 18, jornal ? &Report.columns.header : nullptr);
  } else {
    // Without a title the page header holds only the captions: two rows give 10.
    Report.pageHeader.height = linhas + 2;
    Report.pageHeader.beforePrint = [this] { CabecalhoBeforePrint(); };
    MontaColunas(d.colunas, 1);
  }
  // The default detail height is one line per caption row plus 1: two rows give 9.
  Report.detail.height = d.alturaDetalhe > 0 ? d.alturaDetalhe : linhas + 1;
  if (d.rodape != TRodape::Nenhum) {
    Report.pageFooter.height = 2;
    Report.pageFooter.add<reports::Line>(reports::Box{0, 0.5, Report.bodyWidth(), 0});
    // Todas also prints the rule on the last page; MenosUltima leaves it off there.
    Report.pageFooter.printOnLastPage = d.rodape == TRodape::Todas;
  }
  if (d.total) MontaTotal(d.total);
  if (d.tabela) RegistraTabelas();
}

// The host opens the data module's table for this form; the requests are the
// host's to free.
void TListagemDescrita::RegistraTabelas() {
  // Without TabPadroes no table is requested, and the table case of PreparaImpressao also gives
  // the pipeline no dataset.
  TTabPadroes* tp = TabPadroes();
  if (!tp) return;
  PedeTabelas({new TTabela(&(tp->*d_.tabela), d_.nomeTabela, Pasta(d_.bancoTabela))});
}

// A host dataset that is null, inactive or has no rows counts as empty.
bool TListagemDescrita::SemLinhas() {
  if (!d_.tabelaHost) return TListingForm::SemLinhas();
  bde::TDataSet* ds = Pool().*d_.tabelaHost;
  return !ds || !ds->Active() || ds->RecordCount() == 0;
}

void TListagemDescrita::PreparaImpressao() {
  // A host source takes precedence over a table and is fetched again on every run; a null source
  // leaves the pipeline without a dataset.
  if (d_.fonte) {
    TDataSource* fonte = d_.fonte();
    Pipeline.setDataSet(fonte ? fonte->DataSet : nullptr);
  } else if (d_.tabela) {
    TTabPadroes* tp = TabPadroes();
    bde::TTable* t = tp ? &(tp->*d_.tabela) : nullptr;
    // An order outside the list keeps the table's current index.
    const int ordem = Rg_Ordem ? Rg_Ordem->ItemIndex() : -1;
    if (t && ordem >= 0 && ordem < int(d_.ordens.size())) t->SetIndexFieldNames(d_.ordens[size_t(ordem)].second);
    Pipeline.setDataSet(t);
  }
}

void TListagemDescrita::MontaSQL(bde::TQuery& q) {
  // The description's lines come first, so MontaFiltro's WHERE and ORDER BY lines follow them.
  for (const char* linha : d_.sql) q.SQL.Add(ComPastas(linha));
  MontaFiltro(q);
}

std::string TListagemDescrita::LinhaOrdem(int index) {
  // An index outside the orders gives an empty line.
  if (index < 0 || index >= int(d_.ordens.size())) return {};
  return d_.ordens[size_t(index)].second;
}

}  // namespace zz
