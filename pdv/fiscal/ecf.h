#pragma once
// The fiscal printer library (libprymex.so) bound at run time, and the
// program's printer: the coupons and reports of the sale road through it or,
// with VOZ.INI Termica "SIM", through the maker's own library (ecf_direto.h).
#include <string>

#include "pdv/sale/screen/fiscal.h"

namespace fiscal {

// Loads and binds the library when VOZ.INI asks for a fiscal printer. True
// when bound or not wanted; False after a failure, whose message it showed.
bool CarregaECF();
// Finalises the printer and frees the library when it is loaded.
void LiberaECF();
// The library is bound.
bool Ligada();

// The library's last error in a box; True when there was one. A code whose
// text names no cause adds what the printer's status says of it.
bool VerificaErroECF();

// The item's tax code in the library's form ("17,00" gives "T1700", "FF"
// gives "F"); false for a code the library cannot take.
bool TributacaoBiblioteca(const std::string& codigo, std::string& convertido);

// The program's printer, on the path VOZ.INI's Termica names.
venda::ImpressoraFiscal& Impressora();

}  // namespace fiscal
