#pragma once
// The NFC-e library (libnfe.so in the program folder), loaded when one of its
// functions is needed and freed after the call.
#include <string>

namespace core {

// The loaded library; null when not loaded.
extern void* HandleNFE;

// Makes the library available: "Relatório não disponível!" when the file is
// not in the program folder, "Erro na carga da biblioteca de relatórios do
// Vuzavudov!" when it does not load.
bool CarregaNFE();
void LiberaNFE();
// A function of the loaded library by name; null when missing (the library
// then stays loaded until a completed call frees it).
void* FuncaoNFE(const char* nome);
// The library's file: the program folder + "libnfe.so".
std::string ArquivoNFE();

// The library's settings of company `empresa`: the program folder +
// "Reports/ConfigNFe<EEE>.ini".
std::string ArquivoConfigNFe(int empresa);
// The VOZ tables folder handed to the library: path_pdv + "Tabelas/" +
// `empresa` (three characters). Empty, which the library takes as "not
// given", when path_pdv is not a folder that can be written.
std::string PastaTabelasVOZ(const std::string& empresa);

}  // namespace core
