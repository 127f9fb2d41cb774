// The gift list of a recorded sale killed at each of its writes: all of the
// sale's bonus, list and delivery rows, or none of them.
#include <gtest/gtest.h>

#include <string>

#include "pdv/sale/recording/lista_presentes.h"
#include "pdv/sale/recording/tests/gravacao_fixture.h"
#include "platform/bde/field.h"
#include "platform/paradox/tests/kill_sweep.h"
#include "platform/rtl/datetime.h"

namespace gravacao_test {
namespace {

// Everything the gift list writes, as one text.
std::string Listas(Gravacao& g) {
  std::string r;
  for (auto [tb, campos] : {std::pair<bde::TTable*, std::vector<const char*>>{&g.TbNoivos, {"COD_NOI", "BTO_NOI"}},
                            {&g.TbLnv, {"COD_LNC", "NOI_LNC"}},
                            {&g.TbLnvD, {"NUM_LNV", "CON_LNV", "ITE_LNV", "QTV_LNV", "QTD_LNV"}},
                            {&g.TbEnt, {"COD_ENT", "NOI_ENT"}},
                            {&g.TbEntD, {"COD_END", "COC_END", "ITE_END", "QTD_END"}}}) {
    tb->Refresh();
    for (tb->First(); !tb->Eof(); tb->Next()) {
      for (const char* c : campos) r += tb->FieldByName(c)->AsString() + ",";
      r += ";";
    }
    r += "|";
  }
  return r;
}

TEST_F(Gravacao, AGiftListKilledAtEveryFifthWriteLeavesAllOfTheSalesRowsOrNone) {
  // Couples 1 and 2 with lists; the sale's lines go to them alternately,
  // the service outside the list, the first line delivered now.
  auto prepara = [&] {
    TearDown();
    SetUp();
    CriaListasPresentes(2);
    int i = 0;
    for (TbTmp.First(); !TbTmp.Eof(); TbTmp.Next(), ++i) {
      TbTmp.Edit();
      TbTmp.FieldByName("NOI_TMP")->SetAsInteger(1 + i % 2);
      TbTmp.FieldByName("SIN_TMP")->SetAsString(TbTmp.FieldByName("ITE_TMP")->AsString() == "003" ? "S" : "N");
      TbTmp.FieldByName("ENT_TMP")->SetAsString(i == 0 ? "S" : "N");
      TbTmp.Post();
    }
  };
  const rtl::TDateTime hoje = rtl::EncodeDate(2025, 3, 10);
  prepara();
  const std::string antes = Listas(*this);
  {
    SempreSim dlg;
    ASSERT_TRUE(recording::GravaPresentesVenda(presentes, hoje));
  }
  const std::string depois = Listas(*this);
  ASSERT_NE(depois, antes);
  // Every fifth write (every one in the long run): the transaction's writes
  // come in runs, and each run is long enough to be met.
  int nada = 0, tudo = 0;
  const long n = kill_sweep::Run(
      {.prepare =
           [&] {
             prepara();
             Fecha();
           },
       .op =
           [&] {
             Abre();
             SempreSim dlg;
             if (!recording::GravaPresentesVenda(presentes, hoje)) throw std::runtime_error("not recorded");
           },
       .check =
           [&](long, bool) {
             Abre();
             const std::string e = Listas(*this);
             if (e == antes) {
               ++nada;
             } else if (e == depois) {
               ++tudo;
             } else {
               ADD_FAILURE() << "half written:\n" << e << "\nbefore:\n" << antes << "\nafter:\n" << depois;
             }
           },
       .every = 5});
  EXPECT_GT(n, 1);
  EXPECT_GT(nada, 0);
  EXPECT_GT(tudo, 0);
}

}  // namespace
}  // namespace gravacao_test
