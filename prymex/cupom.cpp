// The fiscal coupon: opening, items, discount and surcharge, payments, total,
// closing and the four cancellations.
#include <cmath>

#include "prymex/guard.h"
#include "prymex/prymex.h"

namespace prymex {

namespace {
const unsigned char kCancelFlags[2] = {1, 0};

std::string FirstPromo() { return St().promo.empty() ? std::string() : San(St().promo[0]); }

void AbreCupom() {
  auto& s = St();
  auto& fn = s.fn;
  switch (Fam()) {
    case Family::NCR:
      if (auto r = Ncr("10")) SetError(*r);
      break;
    case Family::Bematech:
      s.bemaDiscountGiven = 0;
      if (auto r = Bema("00")) SetError(*r);
      break;
    case Family::Sweda: {
      // A refused opening keeps its error: the number query after it would
      // otherwise report success for a coupon that was never opened.
      const int r = comandoSweda("17", "");
      SetError(r);
      if (r != 0) break;
      const std::string reply = EnviaSwedaDireto("271");
      if (reply.size() >= 2 && reply[1] == '+') {
        s.swedaCoupon = Copy(reply, 14, 4);
        SetError(0);
      }
      break;
    }
    case Family::Schalter: CallE(fn.ecfImpCab, 31); break;
    case Family::Elgin: CallE(fn.AbreCupomFiscal); break;
    case Family::Zanthus: comandoZanthus(10, ZParams({FirstPromo()})); break;
    case Family::Urano: CallE(fn.ecf_ImprimeCabecalho); break;
    case Family::Yanco: SetError(comandoYanco("13", "0")); break;
    case Family::Corisco: SetError(comandoCorisco("0V", "")); break;
    case Family::Itautec: CallE(fn.E4IniCup, 2); break;
    default: break;
  }
  // Items are counted per coupon, so a later item cancel names the right one.
  s.schalterItems = 0;
}

// Ordinal of a numbered rate among the table's entries of its kind.
int OrdinalOfKind(int pos) {
  const auto& s = St();
  int n = 0;
  for (int p = 1; p <= pos; ++p)
    if (s.rates[p].kind == s.rates[pos].kind) ++n;
  return n;
}

bool Whole(double q) { return Scaled(q, 3) % 1000 == 0; }

// Throws the export's "invalid value" for an amount no printer's field can hold, before any family
// sends a part of the command.
void CheckAmount(double valor) { Scaled(valor, 4); }

void InsereItem(const std::string& codigoRaw, const std::string& descricaoRaw, const std::string& aliquota,
                const std::string& unidadeRaw, int ocorrencia, double q, double v, double d) {
  for (double amount : {q, v, d}) CheckAmount(amount);
  auto& s = St();
  auto& fn = s.fn;
  const std::string codigo = San(codigoRaw), descricao = San(descricaoRaw);
  const std::string unidade = Trim(Copy(San(unidadeRaw), 1, 2));
  const int pos = posicaoAliquota(aliquota, ocorrencia);
  s.lastItemRate = aliquota;
  if (!HasModel()) return NoModel("Erro ao inserir item");
  if (pos < 0) return SetError(RateMissingCode(s.model));
  const bool numbered = pos <= 16;
  const char kind = s.rates[pos].kind;
  const char letter = aliquota.empty() ? ' ' : aliquota[0];
  auto fin = [&](int f, int i, int n) { return letter == 'F' ? f : letter == 'I' ? i : n; };
  switch (Fam()) {
    case Family::NCR: {
      std::string qty, price;
      if (Is("NCR_I")) {
        qty = std::to_string(Scaled(q, 3));
        price = std::to_string(Scaled(v, 2));
      } else {
        qty = PicDec(q, 1, 3);
        price = PicDec(v, 1, s.truncMode == 1 ? 3 : 2);
      }
      const std::string rate = std::string(1, kind) + (numbered ? std::to_string(OrdinalOfKind(pos)) : "");
      if (auto r = Ncr("11" + campoZeros(Trim(codigo), 13) + "\\" + Copy(descricao, 1, 20) + "\\" + qty + "\\" +
                       price + "\\" + std::to_string(Scaled(d, 2)) + "\\" + San(rate)))
        SetError(*r);
      break;
    }
    case Family::Bematech: {
      const std::string rate = numbered ? Pic(pos, 2) : San(aliquota + aliquota);
      const std::string qty = Whole(q) ? Pic(Scaled(q, 0), 4) : Pic(Scaled(q, 3), 7);
      if (auto r = Bema("09", {campoZeros(Trim(codigo), 13), campoTexto(Copy(descricao, 1, 29), 29, "D"), rate,
                               qty, Pic(Scaled(v, 2), 8), "0000"}))
        SetError(*r);
      break;
    }
    case Family::Sweda: {
      const std::string rate =
          std::string(1, kind) + (numbered ? Pic(s.swedaRegister[pos], 2) : std::string(" "));
      SetError(comandoSweda("01", campoZeros(codigo, 13) + Pic(Scaled(q, 3), 7) + Pic(Scaled(v, 3), 9) +
                                      Pic(Scaled(d, 2), 12) + campoTexto(Copy("~" + descricao, 1, 24), 24, "D") +
                                      San(rate)));
      break;
    }
    case Family::Schalter: {
      const std::string code = Copy(codigo, 1, 13);
      if (SchalterVersion() == '2') {
        const std::string line = code + " " + campoTexto(PicDec(q, 1, 2) + "x" + PicDec(v, 1, 2), 16, "E") +
                                 Copy(descricao, 1, 30);
        CallE(fn.ecfVendaItem, SText(line), SText(Pic(Scaled(d, 2), 3)), numbered ? pos : fin(12, 13, 14));
      } else {
        const int64_t mills = Scaled(q, 3);
        auto r = CallE(fn.ecfVenda_Item, code.c_str(), campoTexto(Copy(descricao, 1, 62), 62, "D").c_str(),
                       Pic(mills / 1000, 3).c_str(), Pic(mills % 1000, 3).c_str(), Pic(Scaled(v, 2), 3).c_str(),
                       numbered ? pos : fin(16, 17, 18));
        if (r && *r == 0) s.schalterItems++;
      }
      break;
    }
    case Family::Elgin: {
      std::string desc = removeAcentos(descricao);
      int lines = 0;
      if (desc.size() > 20) {
        lines = std::min<int>(6, static_cast<int>((desc.size() + 37) / 38));
        desc = campoTexto(Copy(desc, 1, lines * 38), lines * 38, "D");
      } else {
        desc = campoTexto(desc, 20, "D");
      }
      const std::string rate = std::string(1, kind) + (numbered ? Pic(pos, 2) : "00");
      CallE(fn.VendaItem, 0, Pic(Scaled(q, 3), 6).c_str(), Pic(Scaled(v, 2), 11).c_str(), rate.c_str(), 0, "0000",
            unidade.c_str(), campoZeros(codigo, 13).c_str(), static_cast<char>('0' + lines), desc.c_str(), "");
      break;
    }
    case Family::Zanthus:
      comandoZanthus(12, ZParams({campoZeros(Trim(codigo), 11)}));
      comandoZanthus(13, ZParams({Copy(Trim(descricao), 1, 40)}));
      comandoZanthus(11, ZParams({PicDec(v, 1, s.truncMode == 0 ? 2 : 3, true), std::to_string(Scaled(q, 3)), unidade,
                                  std::to_string(Scaled(d, 2)), San(aliquota), ""}));
      break;
    case Family::Urano: {
      const std::string qty = Whole(q) ? Pic(Scaled(q, 0), 7) : PicDec(q, 3, 3);
      const std::string rate = numbered ? Pic(pos - 1, 2) : (letter == 'F' ? "07" : letter == 'I' ? "08" : "09");
      CallE(fn.ecf_VendaItem, SText(campoZeros(Trim(codigo), 13)), SText(Copy(descricao, 1, 66)), SText(qty),
            SText(Pic(Scaled(v, 2), 3)), SText(rate), SText(unidade), SText("0"));
      break;
    }
    case Family::Yanco: {
      const std::string rate = numbered ? Pic(pos, 2) : (kind == 'F' ? "14" : kind == 'I' ? "15" : "16");
      SetError(comandoYanco("14", campoZeros(Trim(codigo), 13) + campoTexto(descricao, 30, "D") +
                                      Pic(Scaled(v, 3), 9) + Pic(Scaled(q, 3), 7) + Pic(Scaled(d, 3), 12) + rate +
                                      "1"));
      break;
    }
    default: break;  // Corisco, Sigtron, Itautec sell nothing through the library
  }
}

void DescontoOuAcrescimo(bool desconto, double valor) {
  CheckAmount(valor);
  auto& s = St();
  auto& fn = s.fn;
  const int64_t v100 = Scaled(valor, 2);
  const std::string v13 = Pic(v100, 3);
  switch (Fam()) {
    case Family::NCR:
      if (auto r = Ncr((desconto ? "13" : "24") + v13)) SetError(*r);
      break;
    case Family::Bematech:
      if (auto r = Bema("32", {desconto ? "d" : "a", v13})) {
        SetError(*r);
        s.bemaDiscountGiven = *r == 0 ? 1 : 0;
      }
      break;
    case Family::Sweda:
      SetError(desconto ? comandoSweda("03", std::string(10, ' ') + Pic(v100, 12) + "S")
                        : comandoSweda("11", "510000" + Pic(v100, 12) + "S"));
      break;
    case Family::Schalter:
      CallE(fn.ecfCancAcresDescSubTotal, desconto ? 0 : 1, 0, SText(Cp(desconto ? "Desconto" : "Acréscimo")),
            SText(Pic(v100, 10)));
      break;
    case Family::Elgin: CallE(fn.TotalizarCupom, desconto ? 0 : 64, 38, Pic(v100, 15).c_str(), ""); break;
    case Family::Zanthus:
      comandoZanthus(desconto ? 16 : 23, ZParams({Cp(desconto ? "Desconto" : "Acréscimo"), v13, "", ""}));
      break;
    case Family::Urano:
      if (desconto) CallE(fn.ecf_DescontoSubtotal, SText("Desconto"), SText(v13));
      else CallE(fn.ecf_AcrescimoSubtotal, SText(Cp("Acréscimo")), SText(v13));
      break;
    case Family::Yanco: SetError(comandoYanco("1B", Pic(Scaled(valor, 3), 13) + (desconto ? "00000" : "00002"))); break;
    case Family::Itautec:
      if (desconto) CallE(fn.E4DesCup, 0, PicDec(valor, 9, 2).c_str(), "DESCONTO");
      else CallE(fn.E4AcrCup, 0, PicDec(valor, 9, 2).c_str(), "ACRESCIMO");
      break;
    default: break;
  }
}

void DefineCondicao(int indice, double valor) {
  CheckAmount(valor);
  auto& s = St();
  auto& fn = s.fn;
  if (indice == 0 || indice > 15) {
    ShowError("Erro ao definir condição de pagamento. Valor informado em tipo de pagamento é inválido");
    return;
  }
  const std::string name = San(s.payNames[indice]);
  const std::string i2 = Pic(indice, 2);
  const int64_t v100 = Scaled(valor, 2);
  switch (Fam()) {
    case Family::NCR:
      if (auto r = Ncr("25" + (Is("NCR_I") ? name : i2) + "\\" + Pic(v100, 3))) SetError(*r);
      break;
    case Family::Bematech:
      if (s.bemaDiscountGiven == 0) DescontoOuAcrescimo(true, 0);
      if (auto r = Bema("33", {campoTexto(name, 22, "D"), Pic(v100, 14)})) SetError(*r);
      break;
    case Family::Sweda: SetError(comandoSweda("10", i2 + Pic(v100, 12))); break;
    case Family::Schalter:
      if (SchalterVersion() == '2') CallE(fn.ecfPagCancPag, 0, SText(name), SText(Pic(v100, 10)), 1, 0);
      else CallE(fn.ecfPagamento, 0, SText(i2), SText(Pic(v100, 10)), 0);
      break;
    case Family::Elgin: CallE(fn.Pagamento, i2.c_str(), Pic(v100, 15).c_str(), 49); break;
    case Family::Zanthus: comandoZanthus(24, ZParams({i2, "", Pic(v100, 3)})); break;
    case Family::Urano: CallE(fn.ecf_Pagamento, SText(i2), SText(""), SText(Pic(v100, 3)), SText("0")); break;
    case Family::Yanco: SetError(comandoYanco("15", i2 + Pic(Scaled(valor, 3), 13))); break;
    default: break;
  }
}

void Totaliza(double valor) {
  CheckAmount(valor);
  auto& s = St();
  switch (Fam()) {
    case Family::NCR:
      if (auto r = Ncr("14" + std::to_string(Scaled(valor, 2)))) SetError(*r);
      break;
    case Family::Bematech:
      if (s.bemaDiscountGiven == 0) DescontoOuAcrescimo(true, 0);
      break;
    case Family::Sweda: SetError(comandoSweda("10", "")); break;
    case Family::Schalter: CallE(s.fn.ecfSubTotal); break;
    case Family::Zanthus: comandoZanthus(17, ZParams({"", std::to_string(Scaled(valor, 2))})); break;
    default: break;
  }
}

void Cancela(bool ultimo, double valor) {
  auto& fn = St().fn;
  switch (Fam()) {
    case Family::NCR:
      if (auto r = ultimo ? Ncr("02" + Pic(Scaled(valor, 2), 3)) : Ncr("18")) SetError(*r);
      break;
    case Family::Bematech:
      if (auto r = Bema("14")) SetError(*r);
      break;
    case Family::Sweda: SetError(comandoSweda("05", "")); break;
    case Family::Schalter:
      if (ultimo) CallE(fn.ecfCancDoc, kCancelFlags);
      else CallE(fn.ecfCancVenda, kCancelFlags);
      break;
    case Family::Elgin: CallE(fn.CancelaCupomFiscal); break;
    case Family::Zanthus: comandoZanthus(ultimo ? 2 : 20, ZParams({""})); break;
    case Family::Urano:
      if (ultimo) CallE(fn.ecf_CancelaCupom, SText(""));
      else CallE(fn.ecf_CancelaVenda, SText(""));
      break;
    case Family::Yanco: SetError(comandoYanco(ultimo ? "1E" : "1D", "")); break;
    case Family::Corisco: SetError(comandoCorisco("0C", ultimo ? "D" : "C")); break;
    case Family::Itautec: CallE(fn.E4CanCup); break;
    default: break;
  }
}

void CancelaItem(double valor) {
  auto& s = St();
  auto& fn = s.fn;
  const std::string v = Pic(Scaled(valor, 2), 3);
  switch (Fam()) {
    case Family::NCR:
      if (auto r = Ncr("15" + v)) SetError(*r);
      break;
    case Family::Bematech:
      if (auto r = Bema("13")) SetError(*r);
      break;
    case Family::Sweda: SetError(comandoSweda("04", "")); break;
    case Family::Schalter:
      if (SchalterVersion() == '2') CallE(fn.ecfCancItem, SText(""));
      else CallE(fn.ecfCancItemDef, campoZeros(std::to_string(s.schalterItems), 4).c_str(), " ");
      break;
    case Family::Zanthus: comandoZanthus(18, ZParams({"", v, San(s.lastItemRate)})); break;
    case Family::Urano: CallE(fn.ecf_CancelaItem, SText("")); break;
    case Family::Yanco: SetError(comandoYanco("1A", "")); break;
    default: break;
  }
}

void CancelaDeterminado(const std::string& numeroRaw, const std::string& codigoRaw, const std::string& descricaoRaw,
                        const std::string& aliquota, int ocorrencia, double valor) {
  auto& fn = St().fn;
  const std::string numero = San(numeroRaw), codigo = San(codigoRaw), descricao = San(descricaoRaw);
  const std::string n3 = campoZeros(numero, 3), n4 = campoZeros(numero, 4);
  const std::string v9 = Pic(Scaled(valor, 2), 1);
  switch (Fam()) {
    case Family::NCR:
      if (auto r = Ncr("22" + campoZeros(Trim(codigo), 13) + "\\" + Copy(descricao, 1, 20) + "\\" + v9 + "\\" +
                       Pic(posicaoAliquota(aliquota, ocorrencia), 2)))
        SetError(*r);
      break;
    case Family::Bematech:
      if (auto r = Bema("31", {n4})) SetError(*r);
      break;
    case Family::Sweda: SetError(comandoSweda("04", n3)); break;
    case Family::Schalter: CallE(fn.ecfCancItemDef, n4.c_str(), ""); break;
    case Family::Elgin: CallE(fn.CancelamentoItem, n3.c_str()); break;
    case Family::Zanthus:
      comandoZanthus(19, ZParams({n3, campoZeros(Trim(codigo), 11), Copy(Trim(descricao), 1, 40), v9,
                                  San(aliquota)}));
      break;
    case Family::Urano: CallE(fn.ecf_CancelaItem, SText(n3)); break;
    case Family::Yanco:
      SetError(comandoYanco("35", n3.substr(n3.size() - 3) + campoTexto(descricao, 22, "D")));
      break;
    case Family::Corisco: SetError(0); break;
    default: break;
  }
}
}  // namespace

void insereDescontoImpl(double valor) { DescontoOuAcrescimo(true, valor); }

void fechaCupomFiscalImpl() {
  auto& s = St();
  auto& fn = s.fn;
  const std::string l1 = FirstPromo();
  switch (Fam()) {
    case Family::NCR:
      if (auto r = Ncr("190\\" + campoTexto(l1, 40, "D"))) SetError(*r);
      break;
    case Family::Bematech:
      if (auto r = Bema("34", {campoTexto(l1, 8, "D")})) SetError(*r);
      break;
    case Family::Sweda: {
      std::string p = "SN";
      for (const auto& l : s.promo) p += "0" + campoTexto(San(l), 40, "D");
      SetError(comandoSweda("12", p));
      break;
    }
    case Family::Schalter:
      for (const auto& l : s.promo) imprimeTextoNaoFiscalImpl(l);
      CallE(fn.ecfFimTrans, SText(""));
      break;
    case Family::Elgin: CallE(fn.FechaCupomFiscal, ("S" + Pic(static_cast<int>(l1.size()), 3)).c_str(), l1.c_str()); break;
    case Family::Zanthus: {
      std::vector<std::string> f{"0"};
      for (size_t i = 0; i < 8; ++i) f.push_back(i < s.promo.size() ? San(s.promo[i]) : "");
      comandoZanthus(21, ZParams(f));
      break;
    }
    case Family::Urano: CallE(fn.ecf_FechaCupom, SText("")); break;
    case Family::Yanco: {
      std::string block;
      for (size_t i = 0; i < 4 && i < s.promo.size(); ++i) block += campoTexto(San(s.promo[i]), 42, "D");
      SetError(comandoYanco("16", "00" + campoTexto(block, 168, "D")));
      break;
    }
    case Family::Itautec: CallE(fn.E4FimCup); break;
    default: break;
  }
  s.lastItemRate.clear();
}

}  // namespace prymex

using namespace prymex;

extern "C" void informePublicitario(const char* Linha) {
  Guard([&] {
    auto& p = St().promo;
    if (p.size() >= 8) p.clear();
    p.push_back(ArgText(Linha));
  });
}

extern "C" void limpaInformePublicitario() {
  Guard([] { St().promo.clear(); });
}

extern "C" void abreCupomFiscal() {
  Guard([] {
    if (!HasModel()) return NoModel("Erro ao abrir cupom");
    AbreCupom();
  });
}

extern "C" void insereItemVenda(const char* Codigo, const char* Descricao, const char* Aliquota, const char* Unidade,
                                uint8_t Ocorrencia, double Quantidade, double ValorUnitario, double Desconto) {
  Guard([&] {
    InsereItem(ArgText(Codigo), ArgText(Descricao), ArgText(Aliquota), ArgText(Unidade), Ocorrencia, Quantidade,
               ValorUnitario, Desconto);
  });
}

extern "C" void insereDesconto(double Valor) {
  Guard([&] {
    if (!HasModel()) return NoModel("Erro ao inserir desconto");
    DescontoOuAcrescimo(true, Valor);
  });
}

extern "C" void insereAcrescimo(double Valor) {
  Guard([&] {
    if (!HasModel()) return NoModel("Erro ao inserir acréscimo");
    DescontoOuAcrescimo(false, Valor);
  });
}

extern "C" void defineCondicaoPagamento(uint8_t Indice, double Valor) {
  Guard([&] {
    if (!HasModel()) return NoModel("Erro ao definir condição de pagamento");
    DefineCondicao(Indice, Valor);
  });
}

extern "C" void totalizaCupomFiscal(double Valor) {
  Guard([&] {
    if (!HasModel()) return NoModel("Totaliza Cupom fiscal");
    Totaliza(Valor);
  });
}

extern "C" void fechaCupomFiscal() {
  Guard([] {
    if (HasModel()) return fechaCupomFiscalImpl();
    NoModel("Erro ao fechar cupom");
    St().lastItemRate.clear();
  });
}

extern "C" void cancelaCupomFiscal(double Valor) {
  Guard([&] {
    if (!HasModel()) return NoModel("Erro ao cancelar cupom");
    Cancela(true, Valor);
  });
}

extern "C" void abortaCupomFiscal() {
  Guard([] {
    if (!HasModel()) return NoModel("Erro ao cancelar cupom");
    Cancela(false, 0);
  });
}

extern "C" void cancelaItemVenda(double Valor) {
  Guard([&] {
    if (!HasModel()) return NoModel("Erro ao cancelar item");
    CancelaItem(Valor);
  });
}

extern "C" void cancelaDeterminadoItem(const char* Numero, const char* Codigo, const char* Descricao,
                                       const char* Aliquota, uint8_t Ocorrencia, double Valor) {
  Guard([&] {
    if (!HasModel()) return NoModel("Erro ao cancelar item");
    CancelaDeterminado(ArgText(Numero), ArgText(Codigo), ArgText(Descricao), ArgText(Aliquota), Ocorrencia, Valor);
  });
}
