/*
 * Tests the screen readers for amounts, numbers, dates and ';' separated parts. Also tests the
 * TWinPdv sale state: which fields LimpaDadosVenda keeps, and how InicializaWinPdv resets the
 * session, runs its hooks and builds new payment lists.
 */
#include "pdv/core/winpdv.h"

#include <gtest/gtest.h>

#include "pdv/core/sessao.h"
#include "platform/rtl/datetime.h"

namespace {

using namespace core;

TEST(TextoParaValor, ScreenAmounts) {
  struct Caso {
    const char* texto;
    int64_t dezMilesimos;
    bool valor;
    int64_t emCentavos;  // rounded once to two places, in ten-thousandths
  } casos[] = {
      {"1.234,56", 12345600, true, 12345600},
      {"   12,5", 125000, true, 125000},
      {"0,01", 100, true, 100},
      {"-3,5", -35000, true, -35000},
      {"abc", 0, false, 0},
      {"", 0, false, 0},
      {"12,3,4", 0, false, 0},
      {"20,005", 200050, true, 200100},
      {"20,00499", 200050, true, 200000},
      {"-3,555", -35550, true, -35600},
  };
  // Reading with two places rounds the text itself, once. "20,00499" gives 20.00 even though four
  // places give 20.0050, and "-3,555" gives -3.56.
  for (const auto& c : casos) {
    EXPECT_EQ(TextoParaValor(c.texto).Scaled(), c.dezMilesimos) << c.texto;
    EXPECT_EQ(TextoParaValor(c.texto, 2).Scaled(), c.emCentavos) << c.texto;
    EXPECT_EQ(TextoEhValor(c.texto), c.valor) << c.texto;
  }
}

// A dot is a thousands separator or the text is no number: "1,000.50" is
// not read as 1,0005.
TEST(TextoParaValor, DotsOnlySeparateThousands) {
  struct Caso {
    const char* texto;
    double numero;  // 0 with valor false: no number
    bool valor;
  } casos[] = {
      {"1.000,50", 1000.5, true}, {"1.000", 1000, true},
      {"12,5", 12.5, true},       {"12.345.678,9", 12345678.9, true},
      {"999.999", 999999, true},  {"-1.000,5", -1000.5, true},
      {"+1.000", 1000, true},     {"  1.000  ", 1000, true},
      {"1.000,", 1000, true},     {"1,000.50", 0, false},
      {"1.5", 0, false},          {"1.00,5", 0, false},
      {"1..000", 0, false},       {"1.0000", 0, false},
      {"1234.567", 0, false},     {".500", 0, false},
      {"-.500", 0, false},        {"1.000.", 0, false},
      {"1.000,5.0", 0, false},    {"12,5.", 0, false},
      {"1.000e2", 0, false},      {"1.0a0", 0, false},
      {"1. 000", 0, false},
  };
  // All four readers agree: a text that breaks the dot rule is no value and reads as 0 in each of
  // them.
  for (const auto& c : casos) {
    EXPECT_EQ(TextoEhValor(c.texto), c.valor) << c.texto;
    EXPECT_DOUBLE_EQ(TextoParaValor(c.texto).ToDouble(), c.numero) << c.texto;
    EXPECT_DOUBLE_EQ(TextoParaValor(c.texto, 2).ToDouble(), c.numero) << c.texto;
    EXPECT_DOUBLE_EQ(TextoParaNumero(c.texto), c.numero) << c.texto;
  }
}

TEST(TextoParaData, ShortDateOrNoDate) {
  // 31 February is not a date; "08" is read as 2008, a leap year, so 29/02 is a valid date.
  EXPECT_EQ(TextoParaData("31/02/08"), rtl::kNoDate);
  EXPECT_EQ(TextoParaData("29/02/08"), rtl::EncodeDate(2008, 2, 29));
  EXPECT_EQ(TextoParaData(""), rtl::kNoDate);
}

TEST(ParteTexto, PartsCountFromOneAndStopAtTheLast) {
  EXPECT_EQ(ParteTexto("a;b;c", 1), "a");
  EXPECT_EQ(ParteTexto("a;b;c", 2), "b");
  // Asking for a part past the last one returns the last part.
  EXPECT_EQ(ParteTexto("a;b;c", 5), "c");
  EXPECT_EQ(ParteTexto("inteiro", 3), "inteiro");
  // An empty part between two separators is returned as empty.
  EXPECT_EQ(ParteTexto("a;;c", 2), "");
}

TEST(TWinPdv, LimpaDadosVendaKeepsOpenFlagAndSurcharge) {
  TWinPdv w;
  w.Venda.Aberta = true;
  w.Venda.Acrescimo = 2.5;
  w.Venda.Total = 10;
  w.Venda.Cliente = 4;
  w.Venda.Cfop = "5102";
  w.Venda.ModeloNota = "nf.ini";
  // Only Aberta and Acrescimo survive; the other sale fields checked here return to their
  // defaults.
  w.LimpaDadosVenda();
  EXPECT_EQ(w.Venda.Aberta, 1);
  EXPECT_EQ(w.Venda.Acrescimo, 2.5);
  EXPECT_EQ(w.Venda.Total, 0);
  EXPECT_EQ(w.Venda.Cliente, 0);
  EXPECT_EQ(w.Venda.Cfop, "");
  EXPECT_EQ(w.Venda.ModeloNota, "");
}

// Counts the calls to the LimpaListaItens hook.
int listaLimpa = 0;

TEST(TWinPdv, InicializaPreparesTheSessionAndNewLists) {
  // The clock is fixed at noon, so DataHoje must keep only the date part.
  rtl::SetClock([] { return rtl::EncodeDate(2026, 5, 4) + 0.5; });
  OperadorLogado.Codigo = 7;
  TWinPdv w;
  // The payment lists are null before initialization, and LiberaPagamentos skips null lists.
  w.LiberaPagamentos();  // no lists yet: nothing happens
  w.CodigoDialogo = dlgValoresItem;
  w.Venda.Aberta = true;
  w.Ecf = {1, 1, 1, 33, "ABC", tiSweda, 2};
  AmbienteInicializacao amb;
  amb.LimpaListaItens = [] { ++listaLimpa; };
  InicializaWinPdv(w, amb);
  rtl::ResetClock();
  EXPECT_EQ(listaLimpa, 1);
  EXPECT_EQ(w.Operador, 7);
  EXPECT_EQ(w.CodigoDialogo, dlgNenhum);
  EXPECT_EQ(w.DataHoje, rtl::EncodeDate(2026, 5, 4));
  EXPECT_EQ(w.Venda.Aberta, 0);
  EXPECT_EQ(w.Ecf.Ativa + w.Ecf.Encerrada + w.Ecf.EmUso + w.Ecf.NumeroImpressora, 0);
  EXPECT_EQ(w.Ecf.NumeroSerie, "");
  // The printer model is not one of the fields that are reset.
  EXPECT_EQ(w.Ecf.Modelo, tiSweda);
  EXPECT_EQ(w.TbVenPdv, nullptr);
  ASSERT_TRUE(w.Cheques && w.Cartoes && w.Parcelas && w.MeiosPagamento);

  // The new lists accept items, and LiberaPagamentos empties them.
  w.Cheques->push_back(CriaCheque());
  w.Parcelas->push_back(CriaParcela());
  w.Parcelas->push_back(CriaParcela());
  EXPECT_EQ(w.Parcelas->back()->Valor.Scaled(), 0);
  w.LiberaPagamentos();
  EXPECT_TRUE(w.Cheques->empty());
  EXPECT_TRUE(w.Parcelas->empty());
  // Resets the global operator so that later tests start from the default.
  OperadorLogado = {};
}

}  // namespace
