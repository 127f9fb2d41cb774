/*
 * Holds the global TWinPdv pointer and helpers for the sale and payment state, and parses amounts
 * and dates typed on screen. Every amount reader first passes the text through LimpaValor, which
 * accepts a dot only as a thousands separator and removes it, then hands the text to the rtl
 * converters. Any failure gives zero or false. InicializaWinPdv runs the environment hooks before
 * it resets the state, then builds new payment lists.
 */
#include "pdv/core/winpdv.h"

#include <algorithm>
#include <cctype>

#include "pdv/core/sessao.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/strings.h"

namespace core {

TWinPdv* WinPdv = nullptr;

void TWinPdv::LimpaDadosVenda() {
  // Aberta and Acrescimo are saved before the sale record is reset and restored afterwards.
  const int aberta = Venda.Aberta;
  const double acrescimo = Venda.Acrescimo;
  Venda = recVenda{};
  Venda.Aberta = aberta;
  Venda.Acrescimo = acrescimo;
}

void TWinPdv::LiberaPagamentos() {
  // Each list may still be null before InicializaWinPdv runs; null lists are skipped.
  if (Cartoes) Cartoes->clear();
  if (Cheques) Cheques->clear();
  if (Parcelas) Parcelas->clear();
  if (MeiosPagamento) MeiosPagamento->clear();
}

void InicializaWinPdv(TWinPdv& w, const AmbienteInicializacao& ambiente) {
  // The hooks are optional and run before any field is reset.
  if (ambiente.LimpaListaItens) ambiente.LimpaListaItens();
  if (ambiente.ReposicionaOperador) ambiente.ReposicionaOperador();
  w.Operador = OperadorLogado.Codigo;
  w.CodigoDialogo = dlgNenhum;
  w.DataHoje = rtl::Date();
  w.Venda.Aberta = false;
  // The printer flags, number and serial are reset; Ecf.Modelo is left as it was.
  w.Ecf.Ativa = false;
  w.Ecf.Encerrada = false;
  w.Ecf.EmUso = false;
  w.Ecf.NumeroImpressora = 0;
  w.Ecf.NumeroSerie.clear();
  w.TbVenPdv = ambiente.TbVenPdv;
  w.TbMspPdv = ambiente.TbMspPdv;
  // Replacing the pointers destroys any lists left from an earlier call.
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

bool SoDigitos(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A dot is only a thousands separator: "1,000.50" is no amount, not 1,0005.
bool PontosDeMilhar(const std::string& texto) {
  const std::string t = rtl::Trim(texto);
  // Without a comma, the whole text is the integer part.
  const size_t virgula = std::min(t.find(','), t.size());
  // Any dot after the comma means the text is not an amount; "12,5." fails here.
  if (t.find('.', virgula) != std::string::npos) return false;
  // A leading sign is skipped before the groups are checked.
  const size_t inicio = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
  const std::string inteira = t.substr(inicio, virgula - inicio);
  size_t ponto = inteira.find('.');
  if (ponto == std::string::npos) return true;
  // The first group must be 1 to 3 digits: ".500" fails with ponto 0, and "1234.567" fails with
  // ponto 4.
  if (ponto < 1 || ponto > 3 || !SoDigitos(inteira.substr(0, ponto))) return false;
  while (ponto != std::string::npos) {
    const size_t proximo = inteira.find('.', ponto + 1);
    const size_t fim = std::min(proximo, inteira.size());
    // Each later group must be exactly three digits: for "1.0000", fim - ponto - 1 is 4, and for
    // "1.000." the last group is empty.
    if (fim - ponto - 1 != 3 || !SoDigitos(inteira.substr(ponto + 1, 3))) return false;
    ponto = proximo;
  }
  return true;
}

// The text without its thousands separators; false when a dot is not one.
bool LimpaValor(const std::string& texto, std::string& limpo) {
  if (!PontosDeMilhar(texto)) return false;
  // Only leading spaces are trimmed before the dots are removed; "1.000,50" becomes "1000,50".
  limpo = rtl::StringReplace(rtl::TrimLeft(texto), ".", "");
  return true;
}

}  // namespace

// Four decimal places by default.
Currency TextoParaValor(const std::string& texto) { return TextoParaValor(texto, 4); }

Currency TextoParaValor(const std::string& texto, int casas) {
  std::string limpo;
  Currency v;
  // Any failure gives a zero Currency.
  return LimpaValor(texto, limpo) && rtl::TryStrToCurr(limpo, v, casas) ? v : Currency();
}

double TextoParaNumero(const std::string& texto) {
  std::string limpo;
  double v = 0;
  return LimpaValor(texto, limpo) && rtl::TryStrToFloat(limpo, v) ? v : 0;
}

bool TextoEhValor(const std::string& texto) {
  std::string limpo;
  Currency v;
  // Checks validity using the converter's own default number of places.
  return LimpaValor(texto, limpo) && rtl::TryStrToCurr(limpo, v);
}

// Text that cannot be parsed gives rtl::kNoDate.
TDateTime TextoParaData(const std::string& texto) { return rtl::StrToDateDef(texto, rtl::kNoDate); }

std::string ParteTexto(const std::string& texto, int n) {
  size_t inicio = 0;
  // Parts count from 1. The loop returns the nth part, or the last part when n is larger than the
  // count, or the first part when n is 1 or less: "a;b;c" with n = 5 reaches part 3, finds no
  // further ';' and returns "c".
  for (int parte = 1;; ++parte) {
    const size_t fim = texto.find(';', inicio);
    if (parte >= n || fim == std::string::npos)
      return texto.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
    inicio = fim + 1;
  }
}

}  // namespace core
