#pragma once
// The words in which VOZ.INI stores colours, styles, modes and ports. Every
// reader lower-cases the word first; every writer gives the first word of the
// table with the value.
#include <cstdint>
#include <string>

namespace core {

// Red in the low byte, then green, then blue.
using TColor = uint32_t;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

TColor TextoParaCor(const std::string& texto);
std::string CorParaTexto(TColor cor);

// Background kind: "nenhum" 0, "imagemsolida" 1, "solido" 2, "imagem" 3,
// "imagemlist" 4, "degrade" 5.
uint8_t TextoParaTipoFundo(const std::string& texto);
std::string TipoFundoParaTexto(uint8_t tipo);
// Picture placement: "lado a lado" 3, "ampliado" 2, "nenhum" 0, "centralizado" 1.
uint8_t TextoParaPosicaoImagem(const std::string& texto);
std::string PosicaoImagemParaTexto(uint8_t posicao);
int PosicaoImagemParaIndice(uint8_t posicao);
// Gradient direction 0-7.
uint8_t TextoParaEstiloDegrade(const std::string& texto);
std::string EstiloDegradeParaTexto(uint8_t estilo);
int EstiloDegradeParaIndice(uint8_t estilo);
// Brush style 0-7.
uint8_t TextoParaEstiloPincel(const std::string& texto);
std::string EstiloPincelParaTexto(uint8_t estilo);
// Serial port number 1-4 from "com3", "COM4"...
int NumeroPorta(const std::string& texto);
// Operation mode: "consulta" 1, "venda" 2, "pedido" 3, any other word 4.
enum TModoOperacao : int;  // winpdv.h
TModoOperacao TextoParaModo(const std::string& texto);
std::string ModoParaTexto(int modo);

}  // namespace core
