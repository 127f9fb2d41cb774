#pragma once
// Pdox (libpdox.so): creates and restructures Paradox tables from the data
// dictionary. C exports: no exception crosses them; texts are UTF-8, folders
// native paths.
//
// estrutura: the dictionary entry that describes the table ("TbTmpPDV");
// pasta: the folder the table file lives in; raiz: the folder whose Tabelas
// holds the dictionary (TbStr/TbStrD); tabela: the file name without
// extension ("TbTmp005"; empty = the structure name); gemea: the deleted-rows
// twin (file tabela + "_X.DB", structure of estrutura).
// True: the file now exists with the dictionary's structure of its current
// version (restructuring keeps the rows, field by field name). False: nothing
// usable was produced.
extern "C" {
bool CriaTabela(const char* estrutura, const char* pasta, const char* raiz, const char* tabela, bool gemea);
bool ReestruturaTabela(const char* estrutura, const char* pasta, const char* raiz, const char* tabela, bool gemea);
}
