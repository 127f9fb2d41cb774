#pragma once
// A listing that is all description: its query lines, orders, run variant,
// messages, buttons and columns. Most registry listings are one of these and
// a report layout; members with selections add their lines through the
// frame's hooks.
#include <array>
#include <utility>
#include <vector>

class QLineEdit;

#include "platform/bde/table.h"
#include "zuduzaver/UniDeclara.h"
#include "zuduzaver/listing_form.h"

namespace zz {

// Where a folder comes from.
enum class TBanco { Nenhum, NomeBanco, DiretorioDados, Tabelas /* DiretorioBase + "Tabelas" */ };
std::string Pasta(TBanco banco);

// How the report buttons keep their pressed look.
enum class TSoltura { Simples, Antes, Depois };

// The page footer's rule: none, on every page, or on all but the last.
enum class TRodape { Nenhum, Todas, MenosUltima };

class TTabPadroes;

struct TDescricaoListagem {
  const char* classe = nullptr;   // "TForCFBan": the form is named "ForCFBan"
  const char* curto = nullptr;    // "Ban": buttons BtCfBan1..3
  const char* caption = nullptr;  // the window's
  const char* titulo = nullptr;   // the report's; nullptr: a header of column captions only
  const char* documento = nullptr;
  const char* consulta = "";  // the query's component name, as the SQL error log shows it
  TBanco banco = TBanco::NomeBanco;
  // SELECT and FROM lines; "{NomeBanco}", "{DiretorioDados}" and "{Tabelas}"
  // stand for those folders (table names, not values).
  std::vector<const char*> sql = {};
  std::vector<std::pair<const char*, const char*>> ordens = {};  // caption, ORDER BY line
  int ordemInicial = 0;
  const char* tituloOrdem = "Ordem";
  TOpenVariant variante = TOpenVariant::MessageThenLog;
  const char* mensagemErro = "";
  TBanco pastaErros = TBanco::Nenhum;  // variant L
  TVazio vazio = TVazio::Mensagem;
  const char* mensagemVazio = "Não foram encontrados dados para o relatório !";
  bool fechaVazio = true;
  TAntesConsulta antes = TAntesConsulta::Inicio;
  bool ativacaoCompleta = true;
  bool ampulheta = true;
  bool empresa = true;
  bool visualizando = true;
  bool salvaPosicao = true;
  const char* botaoImprime = "&Impressora";
  std::array<const char*, 3> botoes{};  // own button names; none: BtCf<curto>1..3
  TSoltura soltura = TSoltura::Simples;
  bool paisagem = false;
  double margemInferior = 20;
  double alturaCabecalho = 0;  // 0: room for the caption rows
  double alturaDetalhe = 0;    // 0: one line a caption row
  std::vector<std::vector<TColuna>> colunas = {};
  const char* total = "Total:";  // nullptr: no count
  // ---- data other than a query ----
  // A host data source, taken again at every run.
  TDataSource* (*fonte)() = nullptr;
  // A table of TabPadroes that the host opens for the form (requested at
  // creation as `nomeTabela` in `bancoTabela`); the orders give its index
  // fields.
  bde::TTable TTabPadroes::*tabela = nullptr;
  const char* nomeTabela = nullptr;
  TBanco bancoTabela = TBanco::Nenhum;
  // The host's dataset whose row count is the emptiness test.
  bde::TDataSet* TPool::*tabelaHost = nullptr;
  int colunasRelatorio = 1;  // newspaper columns, captions over each
  double larguraColuna = 0;  // 0: the width shared out
  TRodape rodape = TRodape::Nenhum;
};

class TListagemDescrita : public TListingForm {
 public:
  explicit TListagemDescrita(const TDescricaoListagem& d);
  const TDescricaoListagem& Descricao() const { return d_; }

 protected:
  std::string QueryDatabaseName() override { return Pasta(d_.banco); }
  void MontaSQL(bde::TQuery& q) override;
  std::string LinhaOrdem(int index) override;
  TOpenVariant Variante() const override { return d_.variante; }
  std::string MensagemErro() const override { return d_.mensagemErro; }
  std::string MensagemVazio() const override { return d_.mensagemVazio; }
  bool ResetBotoesAntes() const override { return d_.soltura == TSoltura::Antes; }
  bool ResetBotoesDepois() const override { return d_.soltura == TSoltura::Depois; }
  TAntesConsulta MomentoAntesConsulta() const override { return d_.antes; }
  TVazio TipoVazio() const override { return d_.vazio; }
  bool FechaQuandoVazio() const override { return d_.fechaVazio; }
  bool UsaAmpulheta() const override { return d_.ampulheta; }
  bool MostraVisualizando() const override { return d_.visualizando; }
  std::string PastaErrosSQL() override { return Pasta(d_.pastaErros); }
  bool AtivacaoCompleta() const override { return d_.ativacaoCompleta; }
  bool UsaConsulta() const override { return !d_.fonte && !d_.tabela; }
  bool SemLinhas() override;
  void PreparaImpressao() override;
  // The member's WHERE lines after the description's, with their parameters.
  virtual void MontaFiltro(bde::TQuery&) {}

  const TDescricaoListagem& d_;

 private:
  void RegistraTabelas();
};

// The return attachments and countries: a host data source taken again at
// every click, FuncAtivacao only, no company name, "Total de registros:".
TDescricaoListagem DescricaoAnexo(const char* classe, const char* curto, const char* caption, const char* titulo,
                                  const char* documento, std::vector<std::vector<TColuna>> colunas,
                                  TDataSource* (*fonte)(), TRodape rodape);

// The code tables' way (C.A.E., C.N.A.E., agencies): " Ordem de Impressão "
// alphabetical at first, "Não há registros para impressão!" with the query
// left open, ProcAntesConsulta once rows were found, FuncAtivacao only, no
// hourglass, buttons released first, "Número total de Registros:".
TDescricaoListagem TabelaDeCodigos(TDescricaoListagem d);

// A year typed in `ed`: empty, or four digits that are no zero. Else the
// message (`curto` when it is short, "Ano inválido!" when it is zero), the
// focus back on the field, and false.
bool ConfereAno(QLineEdit* ed, const char* curto);

// The filter on chosen keys, one placeholder per key: with one key
// `abre` + "= :<nome>1)" ... as `(Campo = :Nome1)`; with more,
// `abre` + "IN (", ":Nome1, " ... ":NomeN" + `fecha`. Keys bind as integers.
void FiltroChaves(bde::TQuery& q, const std::string& campo, const std::string& nome, const rtl::TStringList& chaves,
                  const std::string& antes, const std::string& fecha);

// The chosen groups and subgroups as one AND term over the product code
// `campo`, a key's condition a line, " OR " between them: a group key (its
// characters 5 to 8 "0000") takes every product of the group, its subgroups'
// included; a subgroup key the products filed under it. Keys bind as texts.
void FiltroGrupos(bde::TQuery& q, const std::string& campo, const rtl::TStringList& chaves);

// The host's selection dialog over `tabela` (key: its first field), several
// rows allowed; the chosen keys are added to `lista`.
void SelecionaChaves(const char* caption, bde::TDataSet* tabela, const std::vector<std::string>& campos,
                     rtl::TStringList& lista);

// A description line with the folders put in.
std::string ComPastas(const std::string& linha);

}  // namespace zz
