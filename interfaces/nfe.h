#pragma once
// NFE (libnfe.so in the program folder): the NFC-e, the consumer's document,
// the cash drawer and the TEF administration. VOZ loads it around each call
// and frees it afterwards.
//
// C exports: no exception crosses them. Every text is zero-terminated UTF-8;
// folders are native paths, and an empty folder means "not given". The
// company code and the order go by pointer; VOZ ignores what the library
// writes into them. Money is the scaled integer of a currency value (x 10 000).
#include <cstddef>
#include <cstdint>

extern "C" {

// Progress of a generation: one text per step, with the caller's context.
typedef void (*TProgressoNFe)(const char* texto, void* contexto);

// Generates the NFC-e `numero` of order `*pedido` for `total`: true when the
// document was produced for the order.
typedef bool (*TfGeraXMLNFCE)(int32_t* empresa, int32_t* pedido, int32_t numero, int64_t total, TProgressoNFe progresso,
                              void* contexto, const char* consumidor, const char* pastaEmpresa, const char* pastaVoz,
                              const char* pastaCentral, const char* pastaBase);
bool fGeraXMLNFCE(int32_t* empresa, int32_t* pedido, int32_t numero, int64_t total, TProgressoNFe progresso,
                  void* contexto, const char* consumidor, const char* pastaEmpresa, const char* pastaVoz,
                  const char* pastaCentral, const char* pastaBase);

// The consumer's CPF or CNPJ into `documento` (`tamanho` bytes with the
// terminating zero; a longer answer is cut). Empty when there is none.
typedef void (*TfTEFIncluiCPF)(char* documento, size_t tamanho, int32_t* empresa, const char* pastaEmpresa,
                               const char* pastaVoz, const char* pastaCentral, const char* pastaBase,
                               const char* versao);
void fTEFIncluiCPF(char* documento, size_t tamanho, int32_t* empresa, const char* pastaEmpresa, const char* pastaVoz,
                   const char* pastaCentral, const char* pastaBase, const char* versao);

// Opens the cash drawer: true when it opened.
typedef bool (*TfAbreGaveta)(int32_t* empresa, const char* pastaEmpresa, const char* pastaCentral,
                             const char* pastaBase);
bool fAbreGaveta(int32_t* empresa, const char* pastaEmpresa, const char* pastaCentral, const char* pastaBase);

// NFC-e set-up. The caller ignores the result.
typedef bool (*TfRepoNFCE)(int32_t* empresa, const char* pastaEmpresa, const char* pastaCentral, const char* pastaBase);
bool fRepoNFCE(int32_t* empresa, const char* pastaEmpresa, const char* pastaCentral, const char* pastaBase);

// TEF administrative operations. The caller ignores the result.
typedef bool (*TfTEFAdministrativo)(int32_t* empresa, const char* pastaEmpresa, const char* pastaVoz,
                                    const char* pastaCentral, const char* pastaBase, const char* versao);
bool fTEFAdministrativo(int32_t* empresa, const char* pastaEmpresa, const char* pastaVoz, const char* pastaCentral,
                        const char* pastaBase, const char* versao);
}
