// Non-fiscal vouchers and free text lines.
#include <functional>

#include "prymex/guard.h"
#include "prymex/prymex.h"

namespace prymex {

namespace {
std::string PayName(int i) { return i >= 1 && i <= 15 ? San(St().payNames[i]) : std::string(); }
std::string FirstPromo() { return St().promo.empty() ? std::string() : San(St().promo[0]); }
std::string Pad(const std::string& t, int n) { return campoTexto(t, n, "D"); }

long long WholeOrThrow(const std::string& t) {
  long long n = 0;
  if (!ToInt(t, n)) throw std::invalid_argument("numero");
  return n;
}
}  // namespace

void imprimeTextoNaoFiscalImpl(const std::string& raw) {
  auto& fn = St().fn;
  const std::string t = San(raw);
  switch (Fam()) {
    case Family::NCR:
      if (Is("NCR_II"))
        if (auto r = Ncr("08" + Pad(t, 40))) SetError(*r);
      break;
    case Family::Bematech:
      if (auto r = Call(fn.FormataTX, (BemaFrame("20", {t + "\n\r"})).c_str())) SetError(*r);
      break;
    case Family::Sweda: SetError(comandoSweda("08", "0" + Pad(t, 40))); break;
    case Family::Schalter: CallE(fn.ecfImpLinha, SText(t)); break;
    case Family::Zanthus: comandoZanthus(8, ZParams({"0", t, ""})); break;
    case Family::Urano: CallE(fn.ecf_LinhasLivres, SText(t)); break;
    case Family::Yanco: SetError(comandoYanco("2A", "0" + Pad(t, 40))); break;
    case Family::Corisco: SetError(comandoCorisco("0L", t)); break;
    case Family::Itautec: CallE(fn.E4Print, Copy(t, 1, 48).c_str()); break;
    default: break;
  }
}

namespace {
void EmiteCNF(const std::string& textoRaw, int tipo, double valor) {
  auto& s = St();
  auto& fn = s.fn;
  const std::string texto = San(textoRaw);
  const std::string promo = FirstPromo();
  const int64_t v100 = Scaled(valor, 2);
  switch (Fam()) {
    case Family::NCR: {
      auto send = [](const std::string& c) {
        if (auto r = Ncr(c)) SetError(*r);
      };
      send("04" + texto);
      send("08Valor...\\" + Pic(v100, 3));
      send("25" + (Is("NCR_I") ? PayName(tipo) : Pic(tipo, 2)) + "\\" + Pic(v100, 3));
      send("190");
      break;
    }
    case Family::Bematech: {
      std::vector<std::string> f{texto, Pic(v100, 14)};
      if (ModelName().rfind("BEMATECH_II", 0) == 0) f.push_back(promo);
      auto r = Bema("25", f);
      if (!r) return;
      SetError(*r);
      if (*r == 0)
        if (auto r2 = Bema("21")) SetError(*r2);
      break;
    }
    case Family::Sweda:
      SetError(comandoSweda("19", campoZeros(texto, 2)));
      SetError(comandoSweda("07", campoZeros(texto, 2) + Pic(v100, 12) + "}"));
      SetError(comandoSweda("10", Pic(tipo, 2) + Pic(v100, 12) + "}"));
      SetError(comandoSweda("12", "NN0" + Pad(promo, 40)));
      break;
    case Family::Schalter: {
      const long long registro = WholeOrThrow(texto);
      CallE(fn.ecfImpCab, 31);
      CallE(fn.ecfInicCupomNFiscal, 1);
      CallE(fn.ecfVendaItem, SText(Pad(Cp("Operação não fiscal...."), 60)), SText(Pic(v100, 9)),
            static_cast<int>(registro));
      if (SchalterVersion() == '2') CallE(fn.ecfPagCancPag, 0, SText(PayName(tipo)), SText(Pic(v100, 10)), 1, 0);
      else CallE(fn.ecfPagamento, 0, SText(Pic(tipo, 2)), SText(Pic(v100, 10)), 0);
      for (const auto& l : s.promo) imprimeTextoNaoFiscalImpl(l);
      CallE(fn.ecfFimTrans, SText(""));
      break;
    }
    case Family::Zanthus:
      comandoZanthus(4, ZParams({texto}));
      comandoZanthus(26, "\\0\\\\" + Pic(v100, 3) + "\\");
      comandoZanthus(17, "\\\\" + Pic(v100, 3) + "\\");
      comandoZanthus(24, "\\" + Pic(tipo, 2) + "\\\\" + Pic(v100, 3) + "\\");
      comandoZanthus(21, "\\0\\" + promo + std::string(9, '\\'));
      break;
    case Family::Urano:
      CallE(fn.ecf_EmiteNaoVinculado, SText(texto), SText(Cp("Comprovante não fiscal")), SText(Pic(v100, 3)));
      break;
    case Family::Yanco:
      SetError(comandoYanco("29", campoZeros(texto, 2) + Pic(tipo, 2) + Pic(Scaled(valor, 3), 13)));
      break;
    default: break;
  }
}

void EmiteVinculado(int condicao) {
  auto& s = St();
  auto& fn = s.fn;
  const std::string promo = FirstPromo();
  std::vector<std::string> lines;
  for (const auto& l : s.linkedLines) lines.push_back(San(l));
  if (lines.empty()) lines.push_back("UTILIZE addLinhaCNFVinculado");
  const std::string name = PayName(condicao);
  switch (Fam()) {
    case Family::NCR: {
      auto send = [](const std::string& c) {
        if (auto r = Ncr(c)) SetError(*r);
      };
      send("04X0");
      for (const auto& l : lines) send("08" + l);
      send("08" + name);
      send("190");
      break;
    }
    case Family::Bematech: {
      auto r = Bema("66", {Pad(name, 16)});
      if (!r) return;
      SetError(*r);
      for (const auto& l : lines) {
        if (s.lastError != 0) break;
        if (auto r2 = Bema("67", {l})) SetError(*r2);
      }
      if (s.lastError == 0)
        if (auto r3 = Bema("21")) SetError(*r3);
      break;
    }
    case Family::Sweda:
      SetError(comandoSweda("19", "00" + s.swedaCoupon + Pic(condicao, 2) + (Is("SWEDA_IE") ? "00" : "")));
      for (const auto& l : lines) SetError(comandoSweda("08", "0" + l));
      SetError(comandoSweda("12", "NN0" + Pad(promo, 40)));
      break;
    case Family::Schalter: {
      const long long coupon = WholeOrThrow(obtemNumeroCupomImpl());
      CallE(fn.ecfInicCNFVinculado, SText(std::to_string(coupon - 1)), SText(Pic(condicao, 2)), SText("12345"));
      break;
    }
    case Family::Zanthus: {
      const auto w = comandoZanthus(55, "\\\\", 150);  // no fields
      int width = 42;
      size_t p = 0;
      int slashes = 0;
      while (p < w.text.size() && slashes < 5)
        if (w.text[p++] == '\\') ++slashes;
      if (slashes == 5) {
        const size_t e = w.text.find('\\', p);
        long long n = 0;
        if (ToInt(w.text.substr(p, e == std::string::npos ? std::string::npos : e - p), n) && n > 0)
          width = static_cast<int>(n);
      }
      std::vector<std::string> pieces;
      for (const auto& l : lines)
        for (size_t i = 0; i < l.size(); i += static_cast<size_t>(width)) pieces.push_back(Trim(l.substr(i, width)));
      comandoZanthus(4, "\\00\\");
      comandoZanthus(6, "\\1\\");
      comandoZanthus(8, "\\0\\Forma de pagamento: " + name + "\\\\");
      for (const auto& piece : pieces)
        if (!piece.empty()) comandoZanthus(8, "\\0\\" + piece + "\\\\");
      comandoZanthus(6, "\\1\\");
      comandoZanthus(21, "\\0\\" + promo + std::string(9, '\\'));
      break;
    }
    case Family::Urano:
      CallE(fn.ecf_EmiteVinculado, SText(obtemNumeroCupomImpl()), SText(Pic(condicao, 2)));
      break;
    case Family::Yanco: {
      SetError(comandoYanco("13", std::to_string(condicao)));
      for (size_t i = 1; i < lines.size(); ++i) SetError(comandoYanco("2B", "0" + Pad(lines[i], 42)));
      std::string block;
      for (size_t i = 0; i < 4 && i < s.promo.size(); ++i) block += Pad(San(s.promo[i]), 42);
      SetError(comandoYanco("16", "00" + Pad(block, 168)));
      break;
    }
    default: break;
  }
}

void BematechOnly(const char* prefix, const std::function<void()>& f) {
  if (!HasModel() || Fam() != Family::Bematech) return NoModel(prefix);
  f();
}
}  // namespace

}  // namespace prymex

using namespace prymex;

extern "C" void imprimeTextoNaoFiscal(const char* Texto) {
  Guard([&] {
    if (!HasModel()) return NoModel("Erro ao imprimir texto não fiscal");
    imprimeTextoNaoFiscalImpl(ArgText(Texto));
  });
}

extern "C" void emiteCNF(const char* Texto, uint8_t Tipo, double Valor) {
  Guard([&] {
    if (!HasModel()) return NoModel("Erro ao emitir comprovante não fiscal");
    EmiteCNF(ArgText(Texto), Tipo, Valor);
  });
}

extern "C" void addLinhaCNFVinculado(const char* Linha) {
  Guard([&] { St().linkedLines.push_back(ArgText(Linha)); });
}

extern "C" void emiteCNFVinculado(uint8_t Condicao) {
  Guard([&] {
    if (!HasModel()) NoModel("Erro ao emitir comprovante não fiscal vinculado");
    else EmiteVinculado(Condicao);
  });
  St().linkedLines.clear();
}

// The step-wise linked voucher serves the Bematech family only; any other
// selection gets the usual not-initialised report and nothing is sent.
extern "C" void abreCNFVinculadoB(uint8_t Indice) {
  Guard([&] {
    BematechOnly("Erro ao abrir comprovante não fiscal vinculado", [&] {
      if (auto r = Bema("66", {campoTexto(PayName(Indice), 16, "D")})) SetError(*r);
    });
  });
}

extern "C" void linhaCNFVinculadoB(const char* Linha) {
  Guard([&] {
    BematechOnly("Erro ao imprimir linha do comprovante não fiscal vinculado", [&] {
      if (auto r = Bema("67", {San(ArgText(Linha))})) SetError(*r);
    });
  });
}

extern "C" void fechaCNFVinculadoB() {
  Guard([] {
    BematechOnly("Erro ao fechar comprovante não fiscal vinculado", [] {
      if (auto r = Bema("21")) SetError(*r);
    });
  });
}
