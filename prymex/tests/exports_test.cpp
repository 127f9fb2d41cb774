// The library as a caller binds it: every export by name, from the file in the
// program folder.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "prymex/prymex_host.h"

TEST(Exports, EveryNameResolvesFromTheProgramFolder) {
  // Loads the built library as a caller would; RTLD_NOW makes dlopen fail, with dlerror
  // explaining, if any symbol the library needs cannot be resolved.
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
  // EXPECT rather than ASSERT, so every missing name is reported in a single run.
  for (const char* n : names) EXPECT_NE(dlsym(lib, n), nullptr) << n;
  dlclose(lib);
}

// Beside the 53: the host's entry and the version, by their C names as a host binds them.
TEST(Exports, TheHostEntryAndTheVersion) {
  void* lib = dlopen(VOZ_BIN_DIR "/libprymex.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  EXPECT_NE(dlsym(lib, "prymexLigaHospedeiro"), nullptr);
  // Casting with decltype gives the pointer prymexVersao's declared type, so the returned fields
  // are read as the header declares them.
  auto versao = reinterpret_cast<decltype(&prymexVersao)>(dlsym(lib, "prymexVersao"));
  ASSERT_NE(versao, nullptr);
  EXPECT_EQ(std::string(versao()->versaoArquivo), "0.8.8.3");
  EXPECT_EQ(std::string(versao()->versaoProduto), "Beta");
  // The description has two spaces before "impressoras"; both checks expect it exactly as written.
  EXPECT_EQ(std::string(versao()->descricao), "Biblioteca de funções para  impressoras fiscais");
  dlclose(lib);
  // Readable in the file without loading it, as a version resource is.
  std::ifstream f(VOZ_BIN_DIR "/libprymex.so", std::ios::binary);
  // The whole file is read as raw bytes. Each key=value text must appear followed by a NUL, found
  // without loading the library.
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  for (const char* t : {"FileVersion=0.8.8.3", "ProductVersion=Beta",
                        "FileDescription=Biblioteca de funções para  impressoras fiscais"})
    EXPECT_NE(bytes.find(std::string(t) + '\0'), std::string::npos) << t;
}
