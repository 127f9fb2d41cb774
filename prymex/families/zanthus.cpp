// Zanthus: numbered functions of ZAPIF with "\field\field\" parameters.
#include <unistd.h>

#include <cstring>

#include "prymex/driver.h"

namespace prymex {

namespace {
// Function 10 opens the coupon with the first advertising line as its only field.
void AbreCupom() { comandoZanthus(10, ZParams({FirstPromo()})); }

// Three calls in this order: 12 sends the code zero-filled to 11, 13 the description cut to 40
// characters, then 11 sends the value, the quantity through Scaled with 3, the unit, the discount
// through Scaled with 2 and the rate. The value takes 2 decimals when truncMode is 0 and 3
// otherwise.
void InsereItem(const ItemVenda& it) {
  comandoZanthus(12, ZParams({campoZeros(Trim(it.codigo), 11)}));
  comandoZanthus(13, ZParams({Copy(Trim(it.descricao), 1, 40)}));
  comandoZanthus(11, ZParams({PicDec(it.v, 1, St().truncMode == 0 ? 2 : 3, true), std::to_string(Scaled(it.q, 3)),
                              it.unidade, std::to_string(Scaled(it.d, 2)), San(it.aliquota), ""}));
}

// Function 16 gives a discount and 23 a surcharge, each with its label, the value and two empty
// fields.
void DescontoOuAcrescimo(bool desconto, double valor) {
  comandoZanthus(desconto ? 16 : 23,
                 ZParams({Cp(desconto ? "Desconto" : "Acréscimo"), Pic(Scaled(valor, 2), 3), "", ""}));
}

void DefineCondicao(int indice, double valor) {
  comandoZanthus(24, ZParams({Pic(indice, 2), "", Pic(Scaled(valor, 2), 3)}));
}

void Totaliza(double valor) { comandoZanthus(17, ZParams({"", std::to_string(Scaled(valor, 2))})); }

// Function 2 when ultimo is set, otherwise 20. The amount is ignored.
void Cancela(bool ultimo, double) { comandoZanthus(ultimo ? 2 : 20, ZParams({""})); }

// The rate comes from St().lastItemRate, so it belongs to the last item inserted.
void CancelaItem(const std::string& centavos) {
  comandoZanthus(18, ZParams({"", centavos, San(St().lastItemRate)}));
}

void CancelaDeterminado(const ItemCancelado& it) {
  comandoZanthus(19, ZParams({it.n3, campoZeros(Trim(it.codigo), 11), Copy(Trim(it.descricao), 1, 40), it.v9,
                              San(it.aliquota)}));
}

// Closing with the eight advertising lines, empty ones included.
void FechaCupom() {
  // The fields are "0" and then exactly eight promo lines. With three promo lines the last five
  // are empty, and any line past the eighth is dropped.
  const auto& promo = St().promo;
  std::vector<std::string> f{"0"};
  for (size_t i = 0; i < 8; ++i) f.push_back(i < promo.size() ? San(promo[i]) : "");
  comandoZanthus(21, ZParams(f));
}

// The payment conditions are sent before the day starts. Function 90 then sends S only when dst is
// 1, and function 1 starts the day with the managerial flag.
void IniciaDia(const std::string&) {
  const auto& s = St();
  atualizaCondicaoPagamentoImpl();
  comandoZanthus(90, ZParams({"", s.dst == 1 ? "S" : "N"}));
  comandoZanthus(1, ZParams({std::to_string(s.managerial)}));
}

void ReducaoZ() { comandoZanthus(9, ZParams({std::to_string(St().managerial)})); }

void LeituraX() { comandoZanthus(70, ZParams({std::to_string(St().managerial)})); }

// The file is emptied first, so a missing ZAPIF leaves it empty rather than holding an older
// reading. This direct call does not set the last error, and retorno must hold kBuf bytes.
void LeituraXSerial(char* retorno) {
  auto& fn = St().fn;
  WriteFile("leituraX.fis", "");
  if (!fn.ZAPIF) return SetError(kFunctionMissing);
  char reply[1024] = {}, e[1024] = {}, x[1024] = {};
  fn.ZAPIF(48, "", reply, 1024, e, x);
  WriteFile("leituraX.fis", std::string(reply, strnlen(reply, sizeof reply)) + "\r\n");
  if (retorno) memcpy(retorno, reply, kBuf);
}

// The old memory.fis is removed first, so the file function 53 writes can't be confused with an
// earlier one.
void LeituraMemoria(const std::string& ini, const std::string& fim) {
  unlink(WorkPath("memory.fis").c_str());
  comandoZanthus(53, ZParams({"memory.fis", completaZeros(San(ini), 8), completaZeros(San(fim), 8)}));
}

void LeituraImpressa(const std::string& ini, const std::string& fim) {
  comandoZanthus(71, ZParams({completaZeros(ini, 8), completaZeros(fim, 8)}));
}

void FechaRelatorio() { fechaCupomFiscalImpl(); }

// Always one line, whatever the count asked. The error comandoZanthus set is replaced by the
// function's result taken as it is.
void AvancaLinha(int32_t) {
  const auto r = comandoZanthus(6, "\\1\\");
  if (St().fn.ZAPIF) SetError(r.result);
}

void AbreGaveta() { comandoZanthus(3, "2"); }

void ImprimeCheque(const Cheque& c) {
  comandoZanthus(27, ZParams({std::to_string(c.banco), Pic(c.v100, 3), c.favorecido, c.cidade, c.data, "", "", "REAL",
                              "REAIS"}));
}
}  // namespace

// The operations left out of this table stay null, so callers such as truncarArredondar skip them.
const Driver kDriverZanthus = {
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
    .avancaLinha = AvancaLinha,
    .abreGaveta = AbreGaveta,
    .imprimeCheque = ImprimeCheque,
};

}  // namespace prymex
