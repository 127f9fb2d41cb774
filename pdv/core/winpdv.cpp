#include "pdv/core/winpdv.h"

#include "pdv/core/sessao.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/strings.h"

namespace core {

TWinPdv* WinPdv = nullptr;

void TWinPdv::LimpaDadosVenda() {
  const int aberta = Venda.Aberta;
  const double acrescimo = Venda.Acrescimo;
  Venda = recVenda{};
  Venda.Aberta = aberta;
  Venda.Acrescimo = acrescimo;
}

void TWinPdv::LiberaPagamentos() {
  if (Cartoes) Cartoes->clear();
  if (Cheques) Cheques->clear();
  if (Parcelas) Parcelas->clear();
  if (MeiosPagamento) MeiosPagamento->clear();
}

void InicializaWinPdv(TWinPdv& w, const AmbienteInicializacao& ambiente) {
  if (ambiente.LimpaListaItens) ambiente.LimpaListaItens();
  if (ambiente.ReposicionaOperador) ambiente.ReposicionaOperador();
  w.Operador = OperadorLogado.Codigo;
  w.CodigoDialogo = dlgNenhum;
  w.DataHoje = rtl::Date();
  w.Venda.Aberta = false;
  w.Ecf.Ativa = false;
  w.Ecf.Encerrada = false;
  w.Ecf.EmUso = false;
  w.Ecf.NumeroImpressora = 0;
  w.Ecf.NumeroSerie.clear();
  w.TbVenPdv = ambiente.TbVenPdv;
  w.TbMspPdv = ambiente.TbMspPdv;
  w.Cartoes = std::make_unique<TListaPagamentos<TCartao>>();
  w.Cheques = std::make_unique<TListaPagamentos<TCheque>>();
  w.Parcelas = std::make_unique<TListaPagamentos<TParcelas>>();
  w.MeiosPagamento = std::make_unique<TListaPagamentos<TMeioPagamentoTEF>>();
}

std::unique_ptr<TParcelas> CriaParcela() { return std::make_unique<TParcelas>(); }
std::unique_ptr<TCheque> CriaCheque() { return std::make_unique<TCheque>(); }
std::unique_ptr<TCartao> CriaCartao() { return std::make_unique<TCartao>(); }
std::unique_ptr<TMeioPagamentoTEF> CriaMeioPagamentoTEF() { return std::make_unique<TMeioPagamentoTEF>(); }

namespace {
std::string LimpaValor(const std::string& texto) { return rtl::StringReplace(rtl::TrimLeft(texto), ".", ""); }
}  // namespace

Currency TextoParaValor(const std::string& texto) { return TextoParaValor(texto, 4); }

Currency TextoParaValor(const std::string& texto, int casas) {
  Currency v;
  return rtl::TryStrToCurr(LimpaValor(texto), v, casas) ? v : Currency();
}

double TextoParaNumero(const std::string& texto) {
  double v = 0;
  return rtl::TryStrToFloat(LimpaValor(texto), v) ? v : 0;
}

bool TextoEhValor(const std::string& texto) {
  Currency v;
  return rtl::TryStrToCurr(LimpaValor(texto), v);
}

TDateTime TextoParaData(const std::string& texto) { return rtl::StrToDateDef(texto, rtl::kNoDate); }

std::string ParteTexto(const std::string& texto, int n) {
  size_t inicio = 0;
  for (int parte = 1;; ++parte) {
    const size_t fim = texto.find(';', inicio);
    if (parte >= n || fim == std::string::npos)
      return texto.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
    inicio = fim + 1;
  }
}

}  // namespace core
