#pragma once
// The program as a whole: its folder and name, the end-of-program request and
// the verification mode of this start.
#include <cstdint>
#include <string>

namespace core {

// The folder of the running program file, with a trailing separator. Tests of
// a fixture installation point it elsewhere.
std::string PastaPrograma();
void DefinePastaPrograma(const std::string& pasta);
// The program file's name without folder and extension ("VOZ").
std::string NomePrograma();
void DefineNomePrograma(const std::string& nome);
// The program's own INI: its name with ".ini" in its folder.
std::string ArquivoIniPrograma();
// VOZ.INI under its fixed name in the program folder.
std::string ArquivoVozIni();

// The end-of-program request: one flag for the whole program; the main
// sequence tests it between steps and the message loop honours it.
void SolicitaFim();
bool FimSolicitado();
void LimpaFimSolicitado();  // tests

// 0 normal start; 1 verify the tables, then enter; 2 verify, then leave.
extern uint8_t ModoVerificacao;
// "LIBERAR" in any letter case as the first parameter.
uint8_t ModoVerificacaoDaLinhaDeComando(int argc, char** argv);

}  // namespace core
