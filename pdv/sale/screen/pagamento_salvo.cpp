/*
 * Saves the open sale's payment state under the section kSecao of the file from
 * core::ArquivoVozIni and reads it back. The sale's amounts make one line; parcels, cheques and
 * cards each make a count key plus one numbered key per entry. Fields are joined with '|' after
 * percent-escaping, money is kept as Currency's scaled integer and dates as %.17g doubles. Restore
 * fills all three lists into locals and writes into `w` only after every list has parsed;
 * EsquecePagamentoVenda blanks the "venda" line, so later restores fail.
 */
#include "pdv/sale/screen/pagamento_salvo.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "pdv/core/programa.h"
#include "platform/ini/inifile.h"
#include "platform/rtl/convert.h"

namespace venda {

namespace {

constexpr const char* kSecao = "pago";

// Fields of one entry, joined by '|': the texts typed may hold it, or '%',
// which are written as %7C and %25.
std::string Escapa(const std::string& s) {
  std::string r;
  // CR and LF are escaped too, so an entry stays on one line of the file: "a|b%" becomes
  // "a%7Cb%25".
  for (char c : s) {
    if (c == '%')
      r += "%25";
    else if (c == '|')
      r += "%7C";
    else if (c == '\r')
      r += "%0D";
    else if (c == '\n')
      r += "%0A";
    else
      r += c;
  }
  return r;
}

std::string Desescapa(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    // The two characters after '%' are read as hex; a '%' among the last two characters is copied
    // as it is. Non-hex text makes std::stoi throw, which RestauraPagamentoVenda catches as a
    // failed restore.
    if (s[i] == '%' && i + 2 < s.size()) {
      const std::string h = s.substr(i + 1, 2);
      r += static_cast<char>(std::stoi(h, nullptr, 16));
      i += 2;
    } else {
      r += s[i];
    }
  }
  return r;
}

std::string Junta(const std::vector<std::string>& campos) {
  std::string r;
  for (size_t i = 0; i < campos.size(); ++i) r += (i ? "|" : "") + Escapa(campos[i]);
  return r;
}

std::vector<std::string> Separa(const std::string& linha) {
  // Starting with one empty field makes "" give one field and "a||b" give three. Splitting happens
  // before unescaping, so an escaped "%7C" never splits.
  std::vector<std::string> r(1);
  for (char c : linha) {
    if (c == '|')
      r.emplace_back();
    else
      r.back() += c;
  }
  for (std::string& c : r) c = Desescapa(c);
  return r;
}

// Money as its scaled integer, dates as their full double: read back exactly.
std::string Valor(rtl::Currency v) { return std::to_string(v.Scaled()); }
// A double passes through Currency, so it is kept at money's precision.
std::string Valor(double v) { return Valor(rtl::Currency::FromDouble(v)); }
std::string Data(double d) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", d);
  return b;
}
rtl::Currency LeValor(const std::string& s) { return rtl::Currency::FromScaled(std::stoll(s)); }
// Total, Desconto and Acrescimo are doubles, yet they come back through Currency's scaled integer,
// as Valor(double) wrote them.
double LeDouble(const std::string& s) { return LeValor(s).ToDouble(); }
int LeInteiro(const std::string& s) { return std::stoi(s); }

template <class T>
void Lista(std::vector<ini::IniValue>& v, const char* nome, const core::TListaPagamentos<T>* l,
           std::vector<std::string> (*campos)(const T&)) {
  // A null list writes a count of 0. For "cheque" with two entries the keys are cheque=2, cheque1
  // and cheque2; LeLista reads only keys 1 to n, so higher keys left by an earlier save are
  // ignored.
  const size_t n = l ? l->size() : 0;
  v.push_back({kSecao, nome, std::to_string(n)});
  for (size_t i = 0; i < n; ++i) v.push_back({kSecao, nome + std::to_string(i + 1), Junta(campos(*(*l)[i]))});
}

// Twelve fields in this order; the count 12 and the indexes in RestauraPagamentoVenda's lambda
// must follow it, as must 5 and 4 for cheques and cards.
std::vector<std::string> CamposParcela(const core::TParcelas& p) {
  return {p.Parcela,
          p.Vencimento,
          Valor(p.Valor),
          p.Baixa,
          std::to_string(p.ContaBancaria),
          std::to_string(p.Conta),
          std::to_string(p.Reduzido),
          p.CentroCusto,
          p.Duplicata,
          p.Historico,
          p.DebitoCredito,
          p.Situacao};
}
std::vector<std::string> CamposCheque(const core::TCheque& c) {
  return {Valor(c.Valor), c.CnpjCpf, std::to_string(c.Banco), std::to_string(c.Numero), Data(c.Vencimento)};
}
std::vector<std::string> CamposCartao(const core::TCartao& c) {
  return {Valor(c.Valor), c.CodigoCartao, c.NumeroCartao, Data(c.Validade)};
}

template <class T>
bool LeLista(const ini::TIniFile& ini, const char* nome, size_t campos, core::TListaPagamentos<T>& l,
             void (*preenche)(T&, const std::vector<std::string>&)) {
  // A missing count key reads as -1 and fails; so does any entry whose field count differs.
  const int n = ini.ReadInteger(kSecao, nome, -1);
  if (n < 0) return false;
  for (int i = 1; i <= n; ++i) {
    const std::vector<std::string> f = Separa(ini.ReadString(kSecao, nome + std::to_string(i), ""));
    if (f.size() != campos) return false;
    auto e = std::make_unique<T>();
    preenche(*e, f);
    l.push_back(std::move(e));
  }
  return true;
}

}  // namespace

bool GuardaPagamentoVenda(const core::TWinPdv& w, std::string* erro) {
  const core::recVenda& s = w.Venda;
  std::vector<ini::IniValue> v;
  v.push_back(
      {kSecao, "venda",
       Junta({Valor(s.Total), Valor(s.Desconto), Valor(s.Acrescimo), Valor(s.Troco), Valor(s.RecebidoDinheiro),
              Valor(s.RecebidoCheque), Valor(s.RecebidoCartao), Valor(s.RecebidoConvenio), Valor(s.RecebidoPIX)})});
  Lista(v, "parcela", w.Parcelas.get(), CamposParcela);
  Lista(v, "cheque", w.Cheques.get(), CamposCheque);
  Lista(v, "cartao", w.Cartoes.get(), CamposCartao);
  try {
    ini::TIniFile(core::ArquivoVozIni()).WriteStrings(v);
  } catch (const std::exception& e) {
    // Any exception from writing is reported through `erro` when given, and the function returns
    // false.
    if (erro) *erro = e.what();
    return false;
  }
  return true;
}

bool RestauraPagamentoVenda(core::TWinPdv& w) {
  try {
    ini::TIniFile ini(core::ArquivoVozIni());
    const std::vector<std::string> venda = Separa(ini.ReadString(kSecao, "venda", ""));
    // A note kept before PIX had an amount of its own has eight.
    if (venda.size() != 8 && venda.size() != 9) return false;
    core::TListaPagamentos<core::TParcelas> parcelas;
    core::TListaPagamentos<core::TCheque> cheques;
    core::TListaPagamentos<core::TCartao> cartoes;
    // The && stops at the first list that fails, so later lists are not read.
    const bool listas =
        LeLista<core::TParcelas>(ini, "parcela", 12, parcelas,
                                 [](core::TParcelas& p, const std::vector<std::string>& f) {
                                   p.Parcela = f[0];
                                   p.Vencimento = f[1];
                                   p.Valor = LeValor(f[2]);
                                   p.Baixa = f[3];
                                   p.ContaBancaria = LeInteiro(f[4]);
                                   p.Conta = LeInteiro(f[5]);
                                   p.Reduzido = LeInteiro(f[6]);
                                   p.CentroCusto = f[7];
                                   p.Duplicata = f[8];
                                   p.Historico = f[9];
                                   p.DebitoCredito = f[10];
                                   p.Situacao = f[11];
                                 }) &&
        LeLista<core::TCheque>(ini, "cheque", 5, cheques,
                               [](core::TCheque& c, const std::vector<std::string>& f) {
                                 c.Valor = LeValor(f[0]);
                                 c.CnpjCpf = f[1];
                                 c.Banco = LeInteiro(f[2]);
                                 c.Numero = LeInteiro(f[3]);
                                 c.Vencimento = std::stod(f[4]);
                               }) &&
        LeLista<core::TCartao>(ini, "cartao", 4, cartoes, [](core::TCartao& c, const std::vector<std::string>& f) {
          c.Valor = LeValor(f[0]);
          c.CodigoCartao = f[1];
          c.NumeroCartao = f[2];
          c.Validade = std::stod(f[3]);
        });
    if (!listas) return false;
    core::recVenda& s = w.Venda;
    s.Total = LeDouble(venda[0]);
    s.Desconto = LeDouble(venda[1]);
    s.Acrescimo = LeDouble(venda[2]);
    s.Troco = LeValor(venda[3]);
    s.RecebidoDinheiro = LeValor(venda[4]);
    s.RecebidoCheque = LeValor(venda[5]);
    s.RecebidoCartao = LeValor(venda[6]);
    s.RecebidoConvenio = LeValor(venda[7]);
    // An eight-field note restores PIX as zero.
    s.RecebidoPIX = venda.size() > 8 ? LeValor(venda[8]) : rtl::Currency();
    // Lists that do not exist yet are created, then their contents are replaced by the restored
    // entries.
    if (!w.Parcelas) w.Parcelas = std::make_unique<core::TListaPagamentos<core::TParcelas>>();
    if (!w.Cheques) w.Cheques = std::make_unique<core::TListaPagamentos<core::TCheque>>();
    if (!w.Cartoes) w.Cartoes = std::make_unique<core::TListaPagamentos<core::TCartao>>();
    *w.Parcelas = std::move(parcelas);
    *w.Cheques = std::move(cheques);
    *w.Cartoes = std::move(cartoes);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void EsquecePagamentoVenda() {
  try {
    // Only the "venda" line is blanked: it then splits into one field, so RestauraPagamentoVenda
    // fails its size check, while the list keys stay in the file. Errors are swallowed.
    ini::TIniFile(core::ArquivoVozIni()).WriteStrings({{kSecao, "venda", ""}});
  } catch (const std::exception&) {
  }
}

}  // namespace venda
