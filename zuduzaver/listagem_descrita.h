#pragma once
// A listing that is all description: its query lines, orders, run variant,
// messages, buttons and columns. Most registry listings are one of these and
// a report layout; members with selections add their lines through the
// frame's hooks.
#include <array>
#include <utility>
#include <vector>

#include "zuduzaver/listing_form.h"

namespace zz {

// Where a folder comes from.
enum class TBanco { Nenhum, NomeBanco, DiretorioDados, Tabelas /* DiretorioBase + "Tabelas" */ };
std::string Pasta(TBanco banco);

// How the report buttons keep their pressed look.
enum class TSoltura { Simples, Antes, Depois };

struct TDescricaoListagem {
  const char* classe;   // "TForCFBan": the form is named "ForCFBan"
  const char* curto;    // "Ban": buttons BtCfBan1..3
  const char* caption;  // the window's
  const char* titulo;   // the report's; nullptr: a header of column captions only
  const char* documento;
  const char* consulta;  // the query's component name, as the SQL error log shows it
  TBanco banco = TBanco::NomeBanco;
  // SELECT and FROM lines; "{NomeBanco}" and "{DiretorioDados}" stand for
  // those folders (table names, not values).
  std::vector<const char*> sql;
  std::vector<std::pair<const char*, const char*>> ordens;  // caption, ORDER BY line
  int ordemInicial = 0;
  const char* tituloOrdem = "Ordem";
  TOpenVariant variante = TOpenVariant::A;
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
  std::vector<std::vector<TColuna>> colunas;
  const char* total = "Total:";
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
  // The member's WHERE lines after the description's, with their parameters.
  virtual void MontaFiltro(bde::TQuery&) {}

  const TDescricaoListagem& d_;
};

// A description line with the folders put in.
std::string ComPastas(const std::string& linha);

}  // namespace zz
