// NCR: commands through _IF_SendCmd, the fields separated by '\'.
#include <cstring>

#include "prymex/extenso.h"
#include "prymex/driver.h"

namespace prymex {

namespace {
// A command whose answer code becomes the last error.
void Envia(const std::string& command) {
  // When Ncr yields no answer the last error is left unchanged.
  if (auto r = Ncr(command)) SetError(*r);
}

void AbreCupom() { Envia("10"); }

void InsereItem(const ItemVenda& it) {
  std::string qty, price;
  // NCR_I takes quantity and price as whole numbers from Scaled. The others take decimals, with
  // the price given three places when truncMode is 1 and two otherwise.
  if (Is("NCR_I")) {
    qty = std::to_string(Scaled(it.q, 3));
    price = std::to_string(Scaled(it.v, 2));
  } else {
    qty = PicDec(it.q, 1, 3);
    price = PicDec(it.v, 1, St().truncMode == 1 ? 3 : 2);
  }
  // A numbered rate appends OrdinalOfKind of the position with no padding; an unnumbered rate is
  // the kind letter alone.
  const std::string rate = std::string(1, it.kind) + (it.numbered ? std::to_string(OrdinalOfKind(it.pos)) : "");
  // The fields are separated by '\': the code zero-filled to 13, the first 20 characters of the
  // description, the quantity, the price, the item's amount scaled to two decimals, and the
  // sanitised rate.
  Envia("11" + campoZeros(Trim(it.codigo), 13) + "\\" + Copy(it.descricao, 1, 20) + "\\" + qty + "\\" + price + "\\" +
        std::to_string(Scaled(it.d, 2)) + "\\" + San(rate));
}

void DescontoOuAcrescimo(bool desconto, double valor) {
  // "13" carries a discount and "24" a surcharge. The amount follows, scaled to two decimals.
  Envia((desconto ? "13" : "24") + Pic(Scaled(valor, 2), 3));
}

void DefineCondicao(int indice, double valor) {
  // NCR_I names the payment condition by its text; the others use its two-digit index.
  Envia("25" + (Is("NCR_I") ? PayName(indice) : Pic(indice, 2)) + "\\" + Pic(Scaled(valor, 2), 3));
}

void Totaliza(double valor) { Envia("14" + std::to_string(Scaled(valor, 2))); }

// Cancelling the last coupon sends "02" with the amount; any other cancel sends a bare "18".
void Cancela(bool ultimo, double valor) { Envia(ultimo ? "02" + Pic(Scaled(valor, 2), 3) : "18"); }

void CancelaItem(const std::string& centavos) { Envia("15" + centavos); }

void CancelaDeterminado(const ItemCancelado& it) {
  Envia("22" + campoZeros(Trim(it.codigo), 13) + "\\" + Copy(it.descricao, 1, 20) + "\\" + it.v9 + "\\" +
        Pic(posicaoAliquota(it.aliquota, it.ocorrencia), 2));
}

// The first promotional line is sent in a 40-wide field after "190\".
void FechaCupom() { Envia("190\\" + campoTexto(FirstPromo(), 40, "D")); }

void IniciaDia(const std::string& op) {
  const auto& s = St();
  const std::string D = std::to_string(s.dst);
  // NCR_I sends only the code and operator; it skips the payment-condition update and the
  // managerial field.
  if (Is("NCR_I")) return Envia("01" + D + "\\" + op);
  atualizaCondicaoPagamentoImpl();
  Envia("01" + D + "\\" + op + "\\" + std::to_string(s.managerial));
}

// Only the models other than NCR_I add the managerial digit.
void ReducaoZ() { Envia(Is("NCR_I") ? "09" : "09" + std::to_string(St().managerial)); }

void LeituraX() {
  if (Is("NCR_I")) return Envia("70");
  // Only a zero answer to "700" is followed by "190". Any answer to "700", zero or not, becomes
  // the last error first.
  if (auto r = Ncr("700")) {
    SetError(*r);
    if (*r == 0) Envia("190");
  }
}

void LeituraXSerial(char* retorno) {
  // The file is emptied first, so a call that yields nothing leaves it empty.
  WriteFile("leituraX.fis", "");
  char reply[kBuf] = {};
  auto r = Call(St().fn.IF_SendCmd, "38", reply, kBuf);
  if (!r) return;
  SetError(*r);
  WriteFile("leituraX.fis", std::string(reply, strnlen(reply, kBuf)) + "\r\n");
  // All kBuf bytes are copied, so retorno must hold at least kBuf.
  if (retorno) memcpy(retorno, reply, kBuf);
}

// One command per reduction, each answer a line of memory.fis, up to the first that starts with 255.
void LeituraMemoria(const std::string& ini, const std::string& fim) {
  auto& fn = St().fn;
  // The range is inclusive, and ini above fim sends nothing. Reductions 1 to 3 send "460001",
  // "460002" and "460003".
  const long long a = Numero(ini), b = Numero(fim);
  WriteFile("memory.fis", "");
  if (!fn.IF_SendCmd) return SetError(kFunctionMissing);
  for (long long n = a; n <= b; ++n) {
    char reply[kBuf] = {};
    SetError(fn.IF_SendCmd(("46" + Pic(n, 4)).c_str(), reply, kBuf));
    AppendLine("memory.fis", std::string(reply, strnlen(reply, kBuf)));
    // A reply whose first byte is 255 is still written to the file before the loop stops.
    if (static_cast<unsigned char>(reply[0]) == 255) break;
  }
}

void LeituraImpressa(const std::string& ini, const std::string& fim) {
  // Both bounds are zero-filled to four digits, separated by '\'.
  Envia("66" + completaZeros(ini, 4) + "\\" + completaZeros(fim, 4));
}

void FechaRelatorio() {
  // Only NCR_II closes the report, and it does so by closing the fiscal coupon.
  if (Is("NCR_II")) fechaCupomFiscalImpl();
}

void AbreGaveta() { Envia("21"); }

// NCR_I prints the amount in words too, on two lines of up to 64.
void ImprimeCheque(const Cheque& c) {
  std::string cmd = "2070\\67\\" + Pic(c.v100, 3) + "\\";
  if (Is("NCR_I")) {
    TExtensoX x;
    x.ValorPorExtenso(PicDec(c.valor, 1, 2));
    std::string a = x.Extenso, b;
    if (a.size() > 64) {
      // Breaks at the last space within the first 64 characters and keeps that space on the first
      // line. An amount in words of 80 characters whose space is at 60 gives 61 and 19. With no
      // space in the first 64, it stays on one line.
      const size_t sp = a.substr(0, 64).rfind(' ');
      if (sp != std::string::npos) b = a.substr(sp + 1), a.resize(sp + 1);
    }
    cmd += a + "\\" + b + "\\";
  }
  // The payee and the remaining field close the command, each followed by '\'.
  Envia(cmd + c.favorecido + "\\" + c.d6 + "\\");
}
}  // namespace

// NCR's driver table lists the coupon, report, drawer and cheque operations; truncamento and
// avancaLinha are left null.
const Driver kDriverNcr = {
    .abreCupom = AbreCupom,
    .insereItem = InsereItem,
    .descontoOuAcrescimo = DescontoOuAcrescimo,
    .defineCondicao = DefineCondicao,
    .totaliza = Totaliza,
    .cancela = Cancela,
    .cancelaItem = CancelaItem,
    .cancelaDeterminado = CancelaDeterminado,
    .fechaCupom = FechaCupom,
    .iniciaDia = IniciaDia,
    .reducaoZ = ReducaoZ,
    .leituraX = LeituraX,
    .leituraXSerial = LeituraXSerial,
    .leituraMemoria = LeituraMemoria,
    .leituraImpressa = LeituraImpressa,
    .fechaRelatorio = FechaRelatorio,
    .truncamento = nullptr,
    .avancaLinha = nullptr,
    .abreGaveta = AbreGaveta,
    .imprimeCheque = ImprimeCheque,
};

}  // namespace prymex
