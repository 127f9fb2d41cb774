// The library as a caller binds it: every export by name, from the file in the
// program folder.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

TEST(Exports, EveryNameResolvesFromTheProgramFolder) {
  void* lib = dlopen(VOZ_BIN_DIR "/libprymex.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  // In the order of their ordinals, 1 to 53.
  const char* names[] = {
      "fechaCNFVinculadoB",
      "linhaCNFVinculadoB",
      "abreCNFVinculadoB",
      "avancaLinha",
      "reducaoZ",
      "addLinhaCNFVinculado",
      "cancelaDeterminadoItem",
      "consultarTributosStr",
      "consultarTributos",
      "cadastraTributo",
      "lerTributos",
      "avaliarTributos",
      "lerStatus",
      "fechaPortaSerial",
      "totalizaCupomFiscal",
      "truncarArredondar",
      "relatorioGerencial",
      "horarioDeVerao",
      "obtemNumeroSerie",
      "obtemNumeroImpressora",
      "obtemNumeroCupom",
      "limpaInformePublicitario",
      "leVariavel",
      "leituraXSerial",
      "leituraX",
      "leituraImpressaMemoriaFiscal",
      "leituraMemoriaFiscal",
      "insereItemVenda",
      "insereAcrescimo",
      "insereDesconto",
      "inicializaImpressora",
      "iniciaDia",
      "informePublicitario",
      "imprimeTextoNaoFiscal",
      "imprimeCheque",
      "finalizaImpressora",
      "fechaRelatorioGerencial",
      "fechaCupomFiscal",
      "definePortaSerial",
      "defineCondicaoPagamento",
      "configuraTipoCNF",
      "configuraCondicaoPagamento",
      "cancelaItemVenda",
      "cancelaCupomFiscal",
      "atualizaTipoCNF",
      "atualizaCondicaoPagamento",
      "abreGaveta",
      "emiteCNFVinculado",
      "emiteCNF",
      "abreCupomFiscal",
      "abortaCupomFiscal",
      "codigoUltimoErro",
      "obtemErro",
  };
  for (const char* n : names) EXPECT_NE(dlsym(lib, n), nullptr) << n;
  dlclose(lib);
}
