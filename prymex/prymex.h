#pragma once
// libprymex.so: one interface over the fiscal printer models. Texts are
// zero-terminated Windows-1252; a text result stays valid until the next call
// into the library other than codigoUltimoErro and obtemErro. The state is
// process-wide: one thread at a time (the caller's user-interface thread).
#include <cstdint>

extern "C" {
// Listed in the order of their ordinals, 1 to 53.
void fechaCNFVinculadoB();
void linhaCNFVinculadoB(const char* Linha);
void abreCNFVinculadoB(uint8_t Indice);
void avancaLinha(int32_t Linhas);
void reducaoZ();
void addLinhaCNFVinculado(const char* Linha);
void cancelaDeterminadoItem(const char* Numero, const char* Codigo, const char* Descricao, const char* Aliquota,
                            uint8_t Ocorrencia, double Valor);
const char* consultarTributosStr();
void consultarTributos();
void cadastraTributo(const char* Aliquota);
const char* lerTributos();
void avaliarTributos();
const char* lerStatus();
void fechaPortaSerial();
void totalizaCupomFiscal(double Valor);
void truncarArredondar(uint8_t Modo);
void relatorioGerencial(uint8_t Flag);
void horarioDeVerao(uint8_t Flag);
const char* obtemNumeroSerie();
const char* obtemNumeroImpressora();
const char* obtemNumeroCupom();
void limpaInformePublicitario();
const char* leVariavel(const char* Nome);
// Retorno: caller's buffer of at least 1008 bytes.
void leituraXSerial(char* Retorno);
void leituraX();
void leituraImpressaMemoriaFiscal(const char* Inicio, const char* Fim);
void leituraMemoriaFiscal(const char* Inicio, const char* Fim);
void insereItemVenda(const char* Codigo, const char* Descricao, const char* Aliquota, const char* Unidade,
                     uint8_t Ocorrencia, double Quantidade, double ValorUnitario, double Desconto);
void insereAcrescimo(double Valor);
void insereDesconto(double Valor);
int32_t inicializaImpressora(const char* Modelo);
void iniciaDia(const char* Operador);
void informePublicitario(const char* Linha);
void imprimeTextoNaoFiscal(const char* Texto);
void imprimeCheque(uint16_t Banco, double Valor, const char* Favorecido, const char* Cidade, const char* Data);
void finalizaImpressora();
void fechaRelatorioGerencial();
void fechaCupomFiscal();
void definePortaSerial(uint8_t Porta);
void defineCondicaoPagamento(uint8_t Indice, double Valor);
void configuraTipoCNF(uint8_t Indice, const char* Nome);
void configuraCondicaoPagamento(uint8_t Indice, const char* Nome);
void cancelaItemVenda(double Valor);
void cancelaCupomFiscal(double Valor);
void atualizaTipoCNF();
void atualizaCondicaoPagamento();
void abreGaveta();
void emiteCNFVinculado(uint8_t Condicao);
void emiteCNF(const char* Texto, uint8_t Tipo, double Valor);
void abreCupomFiscal();
void abortaCupomFiscal();
int16_t codigoUltimoErro();
const char* obtemErro();
}
