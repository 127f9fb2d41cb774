#pragma once
// BEMAFI32 (libbemafi32.so): the printer maker's direct fiscal library, linked
// by VOZ from the program folder. Texts are zero-terminated Windows-1252 (a
// null pointer is an empty text); writable texts are filled in place, never
// beyond the length of the text handed in. Every function answers a return
// code: 1 success, 0 no answer, -1 refused in the printer's state, -2 an
// argument it cannot read, -3 a rate the printer lacks, -4 no BEMAFI32.ini,
// -5 no printer, -6 printer offline, -8 Retorno.txt not writable.
//
// Settings: BEMAFI32.ini in the program folder, section Sistema: Porta (the
// port) and Path (the folder of Retorno.txt, written by the serial X reading).

#ifdef __cplusplus
extern "C" {
#endif

int Bematech_FI_AbreCupomMFD(const char* cpf_cnpj, const char* nome, const char* endereco);
// quantidade with up to four decimals after a decimal comma; preco "#,##.00";
// desconto "#0.00"; tipo_quantidade "I", tipo_desconto "$".
int Bematech_FI_VendeItem(const char* codigo, const char* descricao, const char* aliquota, const char* tipo_quantidade,
                          const char* quantidade, int casas_decimais, const char* preco, const char* tipo_desconto,
                          const char* desconto);
int Bematech_FI_CancelaItemGenerico(const char* numero_item);
int Bematech_FI_CancelaCupomMFD(const char* cpf_cnpj, const char* nome, const char* endereco);
int Bematech_FI_NumeroCupom(char* numero);  // 6 characters
// The open coupon: the number of its last item (4 characters) and its
// subtotal in cents (14 characters); zeros with no coupon open.
int Bematech_FI_UltimoItemVendido(char* numero);
int Bematech_FI_SubTotal(char* subtotal);
// ack 6 when the printer answered; st1: 128 paper out, 64 paper near its end,
// 2 a coupon open; st2: 8 the fiscal day needs its Z reduction.
int Bematech_FI_VerificaEstadoImpressora(int* ack, int* st1, int* st2);
int Bematech_FI_NumeroSerieMFD(char* serie);  // 20 characters
int Bematech_FI_FechaPortaSerial(void);
int Bematech_FI_ProgramaHorarioVerao(void);
// Each programmed rate as four digits and one separator, in position order.
int Bematech_FI_RetornoAliquotas(char* aliquotas);
int Bematech_FI_ProgramaAliquota(const char* aliquota, int vinculo);  // "07,00"; 0 ICMS, 1 ISS
int Bematech_FI_LeituraX(void);
int Bematech_FI_LeituraXSerial(void);
int Bematech_FI_ReducaoZ(const char* data, const char* hora);

// Additions of this installation: total (with a subtotal discount or
// surcharge "#0.00", the other "0,00"), pay (a payment name and "#0.00") and
// close the open coupon.
int Bematech_FI_TotalizaCupomMFD(const char* desconto, const char* acrescimo);
int Bematech_FI_PagamentoCupomMFD(const char* forma, const char* valor);
int Bematech_FI_FechaCupomMFD(void);
// What the open coupon has been paid, in cents (14 characters).
int Bematech_FI_ValorPagoCupomMFD(char* valor);

#ifdef __cplusplus
}
#endif
