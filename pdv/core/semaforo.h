#pragma once
// Semaphore locks: named locks kept as 21-byte records "NAME=operator" in the
// file Semaforo.trv beside the tables in use, one file per owner company. The
// exclusive open of the file is the mutex between stations.
#include <string>
#include <vector>

#include "platform/rtl/files.h"

namespace core {

constexpr int kTamanhoRegistroSemaforo = 21;

// The owner of a table and the holder's data come from the data modules
// (Ganchos.DonoComponente, Ganchos.DadosOperador).
int EmpresaDonaTabela(const std::string& nomeMaiusculo);
// Folder of the owner's file (with a trailing separator) and its full name.
std::string ArquivoSemaforo(int dono);

// The holder's text of the question: name, " do departamento " dep, " ramal " fon.
std::string TextoOperadorSemaforo(const std::string& nome, const std::string& departamento, const std::string& ramal);

// With the file open: the value of the record whose name is exactly `nome`,
// and in `posicao` the offset of that record; -1 when none.
int ProcuraSemaforo(const rtl::SharedFile& arquivo, const std::string& nome, off_t& posicao);
// The record's text zero-padded to 21 bytes. False when it does not fit.
bool MontaRegistroSemaforo(const std::string& texto, char (&registro)[kTamanhoRegistroSemaforo]);

bool TravaTabelas(const std::vector<std::string>& nomes);
bool DestravaTabelas(const std::vector<std::string>& nomes);

}  // namespace core
