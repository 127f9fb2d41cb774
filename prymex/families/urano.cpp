// Urano: one maker function per operation, every argument a short text.
#include "prymex/driver.h"

namespace prymex {

namespace {
void AbreCupom() { CallE(St().fn.ecf_ImprimeCabecalho); }

void InsereItem(const ItemVenda& it) {
  // Whole quantities are scaled to zero decimals before Pic; fractional ones go through PicDec
  // with 3 and 3.
  const std::string qty = Whole(it.q) ? Pic(Scaled(it.q, 0), 7) : PicDec(it.q, 3, 3);
  const std::string rate = it.numbered ? Pic(it.pos - 1, 2) : (it.letter == 'F' ? "07" : it.letter == 'I' ? "08" : "09");
  // The code is trimmed and zero-filled to 13, the description cut to its first 66 characters; the
  // last text is always "0".
  CallE(St().fn.ecf_VendaItem, SText(campoZeros(Trim(it.codigo), 13)), SText(Copy(it.descricao, 1, 66)), SText(qty),
        SText(Pic(Scaled(it.v, 2), 3)), SText(rate), SText(it.unidade), SText("0"));
}

void DescontoOuAcrescimo(bool desconto, double valor) {
  auto& fn = St().fn;
  // One amount text serves both calls; desconto only picks the function and its label.
  const std::string v13 = Pic(Scaled(valor, 2), 3);
  if (desconto) CallE(fn.ecf_DescontoSubtotal, SText("Desconto"), SText(v13));
  else CallE(fn.ecf_AcrescimoSubtotal, SText(Cp("Acréscimo")), SText(v13));
}

void DefineCondicao(int indice, double valor) {
  // Only the index and amount vary; the second text is always empty and the last always "0".
  CallE(St().fn.ecf_Pagamento, SText(Pic(indice, 2)), SText(""), SText(Pic(Scaled(valor, 2), 3)), SText("0"));
}

void Cancela(bool ultimo, double) {
  auto& fn = St().fn;
  // The amount parameter is not used; ultimo alone picks the function, each given an empty text.
  if (ultimo) CallE(fn.ecf_CancelaCupom, SText(""));
  else CallE(fn.ecf_CancelaVenda, SText(""));
}

void CancelaItem(const std::string&) { CallE(St().fn.ecf_CancelaItem, SText("")); }

// Same function as CancelaItem, but with the item's n3 in place of the empty text.
void CancelaDeterminado(const ItemCancelado& it) { CallE(St().fn.ecf_CancelaItem, SText(it.n3)); }

void FechaCupom() { CallE(St().fn.ecf_FechaCupom, SText("")); }

void IniciaDia(const std::string&) {
  // Payment names are reloaded on each start of day, before the dst check below.
  atualizaCondicaoPagamentoImpl();
  // The maker library offers no daylight-saving entry the library could
  // call; report it rather than call an unresolved function.
  if (St().dst != 0) SetError(kFunctionMissing);
}

void ReducaoZ() { CallE(St().fn.ecf_Relatorio_XZ, SText("1")); }

// ecf_Relatorio_XZ serves both reports: "1" gives the Z above; here a managerial of zero sends
// "0", any other value "2".
void LeituraX() { CallE(St().fn.ecf_Relatorio_XZ, SText(St().managerial == 0 ? "0" : "2")); }

// Fiscal memory by reductions: tipo "3" into memory.fis, "1" printed.
void LeECF(const char* tipo, const std::string& ini, const std::string& fim) {
  // The fourth text is always "3" and the file always memory.fis; only tipo and the range change
  // between callers.
  CallE(St().fn.ecf_LeECF, SText(tipo), SText(ini), SText(fim), SText("3"), SText("memory.fis"));
}

void LeituraMemoria(const std::string& ini, const std::string& fim) { LeECF("3", ini, fim); }

void LeituraImpressa(const std::string& ini, const std::string& fim) { LeECF("1", ini, fim); }

void AbreGaveta() { CallE(St().fn.ecf_AbreGaveta); }
}  // namespace

// Without extern this const table has internal linkage, seen only in this file; members it does
// not name take the defaults of Driver's definition.
const Driver kDriverUrano = {
    .abreCupom = AbreCupom,
    .insereItem = InsereItem,
    .descontoOuAcrescimo = DescontoOuAcrescimo,
    .defineCondicao = DefineCondicao,
    .totaliza = nullptr,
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
    .avancaLinha = nullptr,
    .abreGaveta = AbreGaveta,
    .imprimeCheque = nullptr,
};

}  // namespace prymex
