#include "zuduzaver/listagem_descrita.h"

#include <QPushButton>

#include "zuduzaver/UniDeclara.h"

namespace zz {

std::string Pasta(TBanco banco) {
  const TPool& P = Pool();
  switch (banco) {
    case TBanco::NomeBanco: return P.NomeBanco;
    case TBanco::DiretorioDados: return P.DiretorioDados;
    case TBanco::Tabelas: return P.DiretorioBase + "Tabelas";
    case TBanco::Nenhum: break;
  }
  return {};
}

std::string ComPastas(const std::string& linha) {
  std::string out = linha;
  for (const auto& [marca, banco] : {std::pair{std::string("{NomeBanco}"), TBanco::NomeBanco},
                                     std::pair{std::string("{DiretorioDados}"), TBanco::DiretorioDados}})
    for (size_t at; (at = out.find(marca)) != std::string::npos;) out.replace(at, marca.size(), Pasta(banco));
  return out;
}

TListagemDescrita::TListagemDescrita(const TDescricaoListagem& d)
    : TListingForm(d.classe, d.curto, d.caption, d.salvaPosicao), d_(d) {
  Query.Name = d.consulta;
  Report.documentName = d.documento;
  Bt2->setText(QString::fromUtf8(d.botaoImprime));
  if (d.botoes[0]) NomeiaBotoes(d.botoes[0], d.botoes[1], d.botoes[2]);
  if (d.soltura != TSoltura::Simples) MakeButtonsSticky();
  if (!d.ordens.empty()) {
    std::vector<std::string> itens;
    for (const auto& o : d.ordens) itens.emplace_back(o.first);
    CriaOrdem(itens, d.ordemInicial, d.tituloOrdem);
  }

  Report.page.landscape = d.paisagem;
  Report.page.marginBottom = d.margemInferior;
  const double linhas = 4.0 * double(d.colunas.size());
  if (d.titulo) {
    MontaCabecalho(d.titulo, d.alturaCabecalho > 0 ? d.alturaCabecalho : 19.5 + linhas, d.empresa);
    MontaColunas(d.colunas);
  } else {
    Report.pageHeader.height = linhas + 2;
    Report.pageHeader.beforePrint = [this] { CabecalhoBeforePrint(); };
    MontaColunas(d.colunas, 1);
  }
  Report.detail.height = d.alturaDetalhe > 0 ? d.alturaDetalhe : linhas + 1;
  MontaTotal(d.total);
}

void TListagemDescrita::MontaSQL(bde::TQuery& q) {
  for (const char* linha : d_.sql) q.SQL.Add(ComPastas(linha));
  MontaFiltro(q);
}

std::string TListagemDescrita::LinhaOrdem(int index) {
  if (index < 0 || index >= int(d_.ordens.size())) return {};
  return d_.ordens[size_t(index)].second;
}

}  // namespace zz
