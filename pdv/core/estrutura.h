#pragma once
// The structure check: a table file missing is created from the dictionary,
// one recorded at an older dictionary version is restructured; TbVerEstru
// records the version each file has reached, and its row lock keeps two
// stations from working on one file at once.
#include <string>

namespace core {

// tabela: the file name without extension (empty: the structure's name);
// estrutura: the dictionary entry; pasta: the file's folder; raiz: the log
// folder given to the verification library in verification mode.
bool VerificaEstruturaTabela(const std::string& tabela, const std::string& estrutura, const std::string& pasta,
                             const std::string& raiz);

// The verification of a table file in verification mode. False: the table
// could not be verified or repaired, and the operator was told which before
// the program ends.
bool VerificaArquivoTabela(const std::string& tabela, const std::string& raiz);

// The TbVerEstru key of a file: the folder in upper case with a trailing
// separator, then the name in upper case and ".DB".
std::string ChaveVerEstru(const std::string& pasta, const std::string& nomeEfetivo);

}  // namespace core
