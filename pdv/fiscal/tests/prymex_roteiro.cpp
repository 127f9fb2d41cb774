// A fiscal library over a scripted printer, for the day start's error paths:
// the printer holds the rate T1700 and refuses what PRYMEX_RECUSA names: a
// rate to program, or the reading "numero" (the printer's number) or
// "serie". Every call sets the last error, as the real library does. Built with VOZ_SEM_TRUNCAR it lacks
// truncarArredondar, the last name bound, for the binding's refusal.
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
int16_t erro = 0;
std::string taxas = "T1700", texto;

bool Recusa(const std::string& o) {
  const char* r = std::getenv("PRYMEX_RECUSA");
  return r && o == r;
}
}  // namespace

extern "C" {
int32_t inicializaImpressora(const char*) {
  erro = 0;
  taxas = "T1700";
  return 0;
}
void definePortaSerial(uint8_t) { erro = 0; }
#ifndef VOZ_SEM_TRUNCAR
void truncarArredondar(uint8_t) { erro = 0; }
#endif
void horarioDeVerao(uint8_t) { erro = 0; }
void iniciaDia(const char*) { erro = 0; }
void configuraCondicaoPagamento(uint8_t, const char*) {}
void configuraTipoCNF(uint8_t, const char*) {}
const char* obtemNumeroImpressora() {
  erro = Recusa("numero") ? 99 : 0;
  return erro ? "" : "1";
}
const char* obtemNumeroSerie() {
  erro = Recusa("serie") ? 99 : 0;
  return erro ? "" : "ROTEIRO0001";
}
const char* consultarTributosStr() {
  erro = 0;
  texto = taxas;
  return texto.c_str();
}
void cadastraTributo(const char* aliquota) {
  erro = Recusa(aliquota) ? 99 : 0;
  if (!erro) taxas += aliquota;
}
int16_t codigoUltimoErro() { return erro; }
const char* obtemErro() { return erro ? "Comando recusado" : ""; }

// Bound, never called here.
void abortaCupomFiscal() {}
void abreCupomFiscal() {}
void abreGaveta() {}
void addLinhaCNFVinculado() {}
void atualizaTipoCNF() {}
void avancaLinha() {}
void avaliarTributos() {}
void cancelaCupomFiscal() {}
void cancelaDeterminadoItem() {}
void cancelaItemVenda() {}
void defineCondicaoPagamento() {}
void emiteCNF() {}
void emiteCNFVinculado() {}
void fechaCupomFiscal() {}
void fechaPortaSerial() {}
void fechaRelatorioGerencial() {}
void finalizaImpressora() {}
void imprimeCheque() {}
void imprimeTextoNaoFiscal() {}
void informePublicitario() {}
void insereAcrescimo() {}
void insereDesconto() {}
void insereItemVenda() {}
void leituraMemoriaFiscal() {}
void leituraImpressaMemoriaFiscal() {}
void leituraX() {}
void leituraXSerial() {}
void lerStatus() {}
void leVariavel() {}
void limpaInformePublicitario() {}
void obtemNumeroCupom() {}
void reducaoZ() {}
void relatorioGerencial() {}
void totalizaCupomFiscal() {}
}
