/*
 * Unit tests for the core's small helpers: path roots and trailing separators, the Temp folder,
 * digit filtering, accent removal, decimal format masks, the short version text, the VOZ.INI words
 * for colours, styles, ports and modes, and printer model names.
 */
#include "pdv/core/utilitarios.h"

#include <gtest/gtest.h>

#include "pdv/core/modelo_ecf.h"
#include "pdv/core/tests/fixture.h"
#include "pdv/core/vocabulario.h"

namespace {

using namespace core;

TEST(Caminhos, RaizCaminhoAndIncluiBarra) {
  EXPECT_EQ(RaizCaminho("/srv/sis/Tabelas/001"), "/srv/");
  // The second separator is at index 1, so the root is just "/".
  EXPECT_EQ(RaizCaminho("//servidor/x"), "/");
  EXPECT_EQ(RaizCaminho("/srv"), "/srv/");
  EXPECT_EQ(RaizCaminho("dados"), "dados/");
  EXPECT_EQ(IncluiBarra("/srv/voz"), "/srv/voz/");
  EXPECT_EQ(IncluiBarra("/srv/voz/"), "/srv/voz/");
  // An empty path becomes a single separator.
  EXPECT_EQ(IncluiBarraFinal(""), "/");
}

TEST(Caminhos, DiretorioTempIsCreatedUnderTheProgramFolder) {
  // The installation fixture supplies the program folder, and DiretorioTemp creates Temp inside
  // it.
  core_test::Instalacao inst;
  EXPECT_EQ(DiretorioTemp(), inst.prog() + "Temp/");
  EXPECT_TRUE(rtl::DirectoryExists(inst.prog() + "Temp"));
}

TEST(Textos, SomenteDigitosRetiraAcentosMontaFormatoDecimal) {
  EXPECT_EQ(SomenteDigitos("12.345.678/0001-95"), "12345678000195");
  EXPECT_EQ(SomenteDigitos("abc"), "");
  EXPECT_EQ(RetiraAcentos("Ação & Preço"), "Acao e Preco");
  EXPECT_EQ(RetiraAcentos("ÀÉÍÓÚ àêìõû Ç"), "AEIOU aeiou C");
  // Letters that are not in the table, such as Ñ and ü, pass through unchanged.
  EXPECT_EQ(RetiraAcentos("Ñandu über"), "Ñandu über");
  EXPECT_EQ(MontaFormatoDecimal(false, 0), "0;-0");
  EXPECT_EQ(MontaFormatoDecimal(true, 3), "#,0.000;-#,0.000");
  EXPECT_EQ(MontaFormatoDecimal(true, 2), "#,0.00;-#,0.00");
}

TEST(Versao, DigitsOfEachNumber) {
  EXPECT_EQ(VersaoArquivoDe(5, 1, 12), "5.12");
  // 10 + 100 = 110, whose third character is 0; here each part gives a single digit.
  EXPECT_EQ(VersaoArquivoDe(10, 0, 0), "0.00");
  EXPECT_EQ(VersaoArquivoDe(1, 2, 3), "1.23");
  EXPECT_EQ(VersaoArquivo(), "1.00");
}

TEST(Vocabulario, WordsAndValues) {
  EXPECT_EQ(TextoParaCor("LtGray"), 0xC0C0C0u);
  // Two names share 192,192,192; the writer returns the first one in the table, silver.
  EXPECT_EQ(CorParaTexto(0xC0C0C0u), "silver");
  EXPECT_EQ(CorParaTexto(0x808080u), "gray");
  EXPECT_EQ(TextoParaCor("rosa"), clDefault);
  EXPECT_EQ(CorParaTexto(0x123456u), "default");
  EXPECT_EQ(TextoParaCor("NONE"), clNone);
  EXPECT_EQ(TipoFundoParaTexto(9), "degrade");
  EXPECT_EQ(TextoParaPosicaoImagem("tile"), 3);
  EXPECT_EQ(PosicaoImagemParaTexto(7), "lado a lado");
  EXPECT_EQ(PosicaoImagemParaIndice(3), 0);
  EXPECT_EQ(PosicaoImagemParaIndice(1), 3);
  EXPECT_EQ(EstiloDegradeParaTexto(8), "vertical");
  EXPECT_EQ(TextoParaEstiloDegrade("Inferior Direito"), 7);
  EXPECT_EQ(EstiloPincelParaTexto(9), "solido");
  struct {
    const char* texto;
    int porta;
  } portas[] = {{"com3", 3}, {"COM4", 4}, {"com5", 1}, {"LPT1", 1}, {"com", 1}, {" com2", 1}};
  for (const auto& p : portas) EXPECT_EQ(NumeroPorta(p.texto), p.porta) << p.texto;
  EXPECT_EQ(TextoParaModo("VENDA"), 2);
  EXPECT_EQ(TextoParaModo(""), 4);
  EXPECT_EQ(ModoParaTexto(3), "pedido");
}

TEST(ModeloEcf, NamesMatchExactly) {
  EXPECT_EQ(TextoParaModeloECF("tiSchalter_24"), tiSchalter_24);
  // Model names are matched with case, so the wrong case gives tiNenhuma.
  EXPECT_EQ(TextoParaModeloECF("tischalter_24"), tiNenhuma);
  EXPECT_EQ(NomeModeloECF(tiSchalter_24), "SCHALTER_2.4");
  EXPECT_EQ(NomeModeloECF(tiNenhuma), "");
  EXPECT_EQ(ModeloECFParaTexto(tiZanthus_QZ_1000), "tiZanthus_QZ_1000");
  // A value outside the known models is written as tiNenhuma.
  EXPECT_EQ(ModeloECFParaTexto(static_cast<TTipoImpressora>(40)), "tiNenhuma");
}

}  // namespace
