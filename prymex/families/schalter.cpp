// Schalter (and its emulator): one maker function per operation; version '2'
// (SCHALTER_2.4) and the others differ in the item, payment and cancel calls.
#include "prymex/driver.h"

namespace prymex {

namespace {
// Both cancel calls get this two-byte array.
const unsigned char kCancelFlags[2] = {1, 0};

void AbreCupom() { CallE(St().fn.ecfImpCab, 31); }

void InsereItem(const ItemVenda& it) {
  auto& s = St();
  auto& fn = s.fn;
  const std::string code = Copy(it.codigo, 1, 13);
  // Version '2' sells from a text line: code, a space, quantity and price aligned in 16 characters
  // by campoTexto with "E", then up to 30 characters of description.
  if (SchalterVersion() == '2') {
    const std::string line = code + " " + campoTexto(PicDec(it.q, 1, 2) + "x" + PicDec(it.v, 1, 2), 16, "E") +
                             Copy(it.descricao, 1, 30);
    // The rate is the item's position when numbered, else the number PorLetra picks among 12, 13
    // and 14 for its letter.
    CallE(fn.ecfVendaItem, SText(line), SText(Pic(Scaled(it.d, 2), 3)), it.numbered ? it.pos : it.PorLetra(12, 13, 14));
  } else {
    // Thousandths are split into a whole part and a remainder; for example, 2500 is sent as 2 and
    // 500.
    const int64_t mills = Scaled(it.q, 3);
    auto r = CallE(fn.ecfVenda_Item, code.c_str(), campoTexto(Copy(it.descricao, 1, 62), 62, "D").c_str(),
                   Pic(mills / 1000, 3).c_str(), Pic(mills % 1000, 3).c_str(), Pic(Scaled(it.v, 2), 3).c_str(),
                   it.numbered ? it.pos : it.PorLetra(16, 17, 18));
    // Only an item accepted with 0 is counted, and CancelaItem names items by this count.
    if (r && *r == 0) s.schalterItems++;
  }
}

void DescontoOuAcrescimo(bool desconto, double valor) {
  CallE(St().fn.ecfCancAcresDescSubTotal, desconto ? 0 : 1, 0, SText(Cp(desconto ? "Desconto" : "Acréscimo")),
        SText(Pic(Scaled(valor, 2), 10)));
}

// Payment of method `indice`; the voucher pays the same way.
void Paga(int indice, int64_t v100) {
  auto& fn = St().fn;
  // Version '2' pays by the method's name; the others pay by the two-digit index.
  if (SchalterVersion() == '2') CallE(fn.ecfPagCancPag, 0, SText(PayName(indice)), SText(Pic(v100, 10)), 1, 0);
  else CallE(fn.ecfPagamento, 0, SText(Pic(indice, 2)), SText(Pic(v100, 10)), 0);
}

void DefineCondicao(int indice, double valor) { Paga(indice, Scaled(valor, 2)); }

void Totaliza(double) { CallE(St().fn.ecfSubTotal); }

void Cancela(bool ultimo, double) {
  auto& fn = St().fn;
  // The same flags go to cancel the document or only the sale.
  if (ultimo) CallE(fn.ecfCancDoc, kCancelFlags);
  else CallE(fn.ecfCancVenda, kCancelFlags);
}

void CancelaItem(const std::string&) {
  auto& s = St();
  // Version '2' cancels with an empty text; the others name the item by the counter filled with
  // zeros to 4, which this call does not lower.
  if (SchalterVersion() == '2') CallE(s.fn.ecfCancItem, SText(""));
  else CallE(s.fn.ecfCancItemDef, campoZeros(std::to_string(s.schalterItems), 4).c_str(), " ");
}

void CancelaDeterminado(const ItemCancelado& it) { CallE(St().fn.ecfCancItemDef, it.n4.c_str(), ""); }

// The advertising lines as free text, then the end of the transaction.
void FechaCupom() {
  // Every advertising line is printed before the transaction ends.
  for (const auto& l : St().promo) imprimeTextoNaoFiscalImpl(l);
  CallE(St().fn.ecfFimTrans, SText(""));
}

// The operator is ignored; opening the day only sends the payment conditions.
void IniciaDia(const std::string&) { atualizaCondicaoPagamentoImpl(); }

void ReducaoZ() {
  auto& s = St();
  // A managerial value of 0 picks the plain reduction, and any other value picks the managerial
  // one.
  if (s.managerial == 0) CallE(s.fn.ecfReducaoZ, SText(""));
  else CallE(s.fn.ecfRZGerencial, SText(""));
}

void LeituraX() {
  auto& s = St();
  if (s.managerial == 0) CallE(s.fn.ecfLeituraX, SText(""));
  else CallE(s.fn.ecfLXGerencial, SText(""));
}

// Fiscal memory by reduction numbers: modo 4 into memory.fis, 2 printed.
void MemoriaFiscal(int modo, const std::string& ini, const std::string& fim) {
  // The reduction numbers from Numero are narrowed to int.
  CallE(St().fn.ecfLeitMemFisc, modo, SText(""), SText(""), static_cast<int>(Numero(ini)),
        static_cast<int>(Numero(fim)), SText("memory.fis"));
}

void LeituraMemoria(const std::string& ini, const std::string& fim) { MemoriaFiscal(4, ini, fim); }

void LeituraImpressa(const std::string& ini, const std::string& fim) { MemoriaFiscal(2, ini, fim); }

// The first argument is always 1; the count is narrowed to int.
void AvancaLinha(int32_t linhas) { CallE(St().fn.ecfLineFeed, 1, static_cast<int>(linhas)); }

void AbreGaveta() { CallE(St().fn.ecfAbreGaveta); }

void ImprimeCheque(const Cheque& c) {
  CallE(St().fn.ecfImpCheque, static_cast<unsigned short>(c.banco), SText(Pic(c.v100, 3)), SText(c.favorecido),
        SText(c.cidade), SText(c.d6), SText(""));
}
}  // namespace

// Members not listed here are value-initialized, so they hold nullptr or zero.
const Driver kDriverSchalter = {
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
    .leituraXSerial = nullptr,
    .leituraMemoria = LeituraMemoria,
    .leituraImpressa = LeituraImpressa,
    .fechaRelatorio = nullptr,
    .truncamento = nullptr,
    .avancaLinha = AvancaLinha,
    .abreGaveta = AbreGaveta,
    .imprimeCheque = ImprimeCheque,
};

}  // namespace prymex
