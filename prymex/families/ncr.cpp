// NCR: commands through _IF_SendCmd, the fields separated by '\'.
#include "prymex/driver.h"

namespace prymex {

namespace {
// A command whose answer code becomes the last error.
void Envia(const std::string& command) {
  if (auto r = Ncr(command)) SetError(*r);
}

void AbreCupom() { Envia("10"); }

void InsereItem(const ItemVenda& it) {
  std::string qty, price;
  if (Is("NCR_I")) {
    qty = std::to_string(Scaled(it.q, 3));
    price = std::to_string(Scaled(it.v, 2));
  } else {
    qty = PicDec(it.q, 1, 3);
    price = PicDec(it.v, 1, St().truncMode == 1 ? 3 : 2);
  }
  const std::string rate = std::string(1, it.kind) + (it.numbered ? std::to_string(OrdinalOfKind(it.pos)) : "");
  Envia("11" + campoZeros(Trim(it.codigo), 13) + "\\" + Copy(it.descricao, 1, 20) + "\\" + qty + "\\" + price + "\\" +
        std::to_string(Scaled(it.d, 2)) + "\\" + San(rate));
}

void DescontoOuAcrescimo(bool desconto, double valor) {
  Envia((desconto ? "13" : "24") + Pic(Scaled(valor, 2), 3));
}

void DefineCondicao(int indice, double valor) {
  Envia("25" + (Is("NCR_I") ? PayName(indice) : Pic(indice, 2)) + "\\" + Pic(Scaled(valor, 2), 3));
}

void Totaliza(double valor) { Envia("14" + std::to_string(Scaled(valor, 2))); }

void Cancela(bool ultimo, double valor) { Envia(ultimo ? "02" + Pic(Scaled(valor, 2), 3) : "18"); }

void CancelaItem(const std::string& centavos) { Envia("15" + centavos); }

void CancelaDeterminado(const ItemCancelado& it) {
  Envia("22" + campoZeros(Trim(it.codigo), 13) + "\\" + Copy(it.descricao, 1, 20) + "\\" + it.v9 + "\\" +
        Pic(posicaoAliquota(it.aliquota, it.ocorrencia), 2));
}

void FechaCupom() { Envia("190\\" + campoTexto(FirstPromo(), 40, "D")); }
}  // namespace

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
};

}  // namespace prymex
