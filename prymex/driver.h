#pragma once
// One table of operations per printer family (prymex/families/<family>/driver.cpp). The
// exports keep their checks and messages and call through the table of the
// selected model's family. A null entry is an operation the family does not
// offer: the export then sends nothing and leaves the last error as it was.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "prymex/core.h"

namespace prymex {

// An item as the export has checked it: texts cleaned, its rate found in the table.
struct ItemVenda {
  std::string codigo, descricao, aliquota, unidade;  // unidade: two characters, trimmed
  int pos;                                           // slot of the rate in the table
  bool numbered;                                     // a numbered rate (slots 0-16), not F, I or N
  char kind;                                         // kind of the slot: 'T', 'S', 'F', 'I' or 'N'
  char letter;                                       // first letter of the rate as given
  double q, v, d;
  // The family's register of F, I and N: one of three by the rate's letter.
  int PorLetra(int f, int i, int n) const { return letter == 'F' ? f : letter == 'I' ? i : n; }
};

// A numbered item to cancel (the families send its number through NumeroCampo); v9 the value in
// cents.
struct ItemCancelado {
  std::string numero, codigo, descricao, aliquota;
  int ocorrencia;
  std::string v9;
};

// A cheque as the export has cleaned it; d6 the date's "ddmmyy" from "ddmmyyyy".
struct Cheque {
  int banco;
  double valor;
  int64_t v100;
  std::string favorecido, cidade, data, d6;
};

// Fills the rate table from a reading, slot after slot.
struct Tabela {
  int pos;  // the next slot
  // Past slot 16 nothing more is kept.
  void Poe(char kind, const std::string& digits);
};

struct Driver {
  // The family's field delimiter in its frames, replaced by a blank in data texts (0: none).
  char delimitador;
  // Native codes of the common messages (null: the row of the library's own codes).
  const int16_t* codigos;
  // The rate table starts at slot 0 (otherwise at 1).
  bool aliquotaZero;
  // A rate the table has already is sent to the printer again.
  bool recadastraAliquota;

  // What the family keeps between calls back to its start (null: it keeps nothing).
  void (*reiniciaEstado)();
  // The maker's functions the family calls, from the model's library once it is loaded;
  // a null library clears them (null: the family calls no maker function).
  void (*resolveFuncoes)(void* library);

  // Selection and port. aoSelecionar runs once the maker library is loaded.
  void (*aoSelecionar)();
  void (*definePorta)(uint8_t porta);
  void (*fechaPorta)();
  // The last error's text (null: the common message of the native code).
  std::string (*textoDoErro)();

  // The coupon.
  void (*abreCupom)();
  void (*insereItem)(const ItemVenda& item);
  void (*descontoOuAcrescimo)(bool desconto, double valor);
  void (*defineCondicao)(int indice, double valor);  // indice 1-15
  void (*totaliza)(double valor);
  // ultimo: the last coupon (cancelaCupomFiscal); otherwise the one open (abortaCupomFiscal).
  void (*cancela)(bool ultimo, double valor);
  void (*cancelaItem)(const std::string& centavos);  // the value in cents, at least three digits
  void (*cancelaDeterminado)(const ItemCancelado& item);
  void (*fechaCupom)();

  // The fiscal day and its reports. leituraMemoria gets the numbers as given, leituraImpressa cleaned.
  void (*iniciaDia)(const std::string& operador);
  void (*reducaoZ)();
  void (*leituraX)();
  void (*leituraXSerial)(char* retorno);
  void (*leituraMemoria)(const std::string& inicio, const std::string& fim);
  void (*leituraImpressa)(const std::string& inicio, const std::string& fim);
  void (*fechaRelatorio)();
  void (*truncamento)(uint8_t modo);

  // Paper, drawer and cheque.
  void (*avancaLinha)(int32_t linhas);
  void (*abreGaveta)();
  void (*imprimeCheque)(const Cheque& cheque);

  // Rates, and the names of payment methods and voucher types.
  std::string (*lerTributos)();
  void (*parseTributos)(const std::string& texto, Tabela& tabela);  // null: the table is left as it is
  void (*cadastraTributo)(const std::string& aliquota, char kind, const std::string& digits);
  void (*atualizaTipoCNF)();
  void (*atualizaCondicaoPagamento)();

  // Vouchers and free text, every text cleaned. linhas: at least one.
  void (*imprimeTexto)(const std::string& texto);
  void (*emiteCNF)(const std::string& texto, int tipo, double valor, int64_t v100);
  void (*emiteVinculado)(int condicao, const std::vector<std::string>& linhas);
  // The step-wise linked voucher.
  void (*abreVinculado)(int indice);
  void (*linhaVinculado)(const std::string& linha);
  void (*fechaVinculado)();

  // Queries; the text is the export's result.
  std::string (*numeroCupom)();
  std::string (*numeroImpressora)();
  std::string (*numeroSerie)();
  std::string (*leVariavel)(const std::string& nome);
  std::string (*lerStatus)();
};

// The table of the selected model's family; every entry null when no model is selected.
const Driver& Drv();
// The table of a model name's family; every entry null for a name not in the model table.
const Driver& DriverOf(const std::string& modelName);
// Each family's table once, in the order of the model table.
const std::vector<const Driver*>& Families();

// Pieces several families share.
// The first line of the advertising text, cleaned ("" when there is none).
std::string FirstPromo();
// Name of payment method i (1-15), cleaned; "" outside the slots.
std::string PayName(int i);
// Ordinal of a numbered rate among the table's entries of its kind.
int OrdinalOfKind(int pos);
// A quantity with no thousandths.
bool Whole(double q);
// A whole number given as text; std::invalid_argument when it is not one.
long long Numero(const std::string& t);
// Today's date or time in the strftime format.
std::string Hoje(const char* formato);
// Rate readings of one letter and four digits an entry ("T1700S0500").
void ParseLetraEValor(const std::string& t, Tabela& tabela);
// Names of slots 1..last, each padded to 15.
std::string Padded15(const std::string* names, int last);
// The box of a rate table that has no free slot.
void AliquotasExcedidas();
// A zero-terminated answer area.
inline std::string Area(const char* a, size_t n = kBuf) { return std::string(a, strnlen(a, n)); }
// What a query read, when it can be read: a number of digits (blanks around them allowed), or a
// serial of printable characters. Otherwise the last error says the reply could not be read and
// the result is "": a garbled answer is never an empty success.
std::string NumeroLido(const std::string& t);
std::string SerieLida(const std::string& t);
// Text of the last error (Windows-1252).
std::string TextoDoErro();

// The status as a list of texts.
struct Lista {
  std::string t;
  void add(const char* utf8) { t += " | " + Cp(utf8); }
  // Leading separator removed; nothing flagged gives "Status OK" when asked.
  std::string fecha(bool statusOk) {
    if (t.empty() && statusOk) t = " | Status OK";
    return t.size() >= 3 ? t.substr(3) : t;
  }
};
// The answer has character c at 1-based position pos1.
inline bool At(const std::string& s, size_t pos1, char c) { return s.size() >= pos1 && s[pos1 - 1] == c; }

}  // namespace prymex
