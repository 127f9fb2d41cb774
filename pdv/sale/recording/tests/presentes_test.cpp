// The gift list of a recorded sale killed at each of its writes: all of the
// sale's bonus, list and delivery rows, or none of them; a failed write told
// with its semaphores free.
#include <gtest/gtest.h>

#include <string>

#include "pdv/core/sessao.h"
#include "pdv/core/tests/dialogos_semaforo.h"
#include "pdv/sale/recording/lista_presentes.h"
#include "pdv/sale/recording/tests/gravacao_fixture.h"
#include "platform/bde/field.h"
#include "platform/paradox/tests/crashtest.h"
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

// Fresh tables, couples 1 and 2 with lists; the sale's lines go to them
// alternately, the service outside the list, the first line delivered now.
void PreparaListas(Gravacao& g) {
  g.TearDown();
  g.SetUp();
  g.CriaListasPresentes(2);
  int i = 0;
  for (g.TbTmp.First(); !g.TbTmp.Eof(); g.TbTmp.Next(), ++i) {
    g.TbTmp.Edit();
    g.TbTmp.FieldByName("NOI_TMP")->SetAsInteger(1 + i % 2);
    g.TbTmp.FieldByName("SIN_TMP")->SetAsString(g.TbTmp.FieldByName("ITE_TMP")->AsString() == "003" ? "S" : "N");
    g.TbTmp.FieldByName("ENT_TMP")->SetAsString(i == 0 ? "S" : "N");
    g.TbTmp.Post();
  }
}

TEST_F(Gravacao, AGiftListKilledAtEveryFifthWriteLeavesAllOfTheSalesRowsOrNone) {
  auto prepara = [&] { PreparaListas(*this); };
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
  const long n = kill_sweep::Run({
      .prepare =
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
      .every = 5,
  });
  EXPECT_GT(n, 1);
  EXPECT_GT(nada, 0);
  EXPECT_GT(tudo, 0);
}

// A write that fails is told after the lists' semaphores are let go: another
// station never waits on the operator's answer; nothing is written.
TEST_F(Gravacao, AFailedGiftListIsToldWithItsSemaphoresFree) {
  PreparaListas(*this);
  struct Travamento {
    bool ativo = core::TravamentoAtivo;
    int empresa = core::EmpresaAtual, operador = core::OperadorLogado.Codigo;
    std::string dados = core::DiretorioDados;
    explicit Travamento(const std::string& pasta) {
      core::TravamentoAtivo = true;
      core::EmpresaAtual = 1;
      core::DiretorioDados = pasta;
      core::OperadorLogado.Codigo = 4;
    }
    ~Travamento() {
      core::TravamentoAtivo = ativo;
      core::EmpresaAtual = empresa;
      core::DiretorioDados = dados;
      core::OperadorLogado.Codigo = operador;
    }
  } travamento(inst->dados());
  const std::string antes = Listas(*this);
  for (const char* semaforo : {"TBNOIVOS", "TBLNV", "TBENT"}) {
    SCOPED_TRACE(semaforo);
    core_test::DialogosComSemaforo dlg(semaforo);
    paradox::crashtest::failAtOwnWrite(1);
    EXPECT_FALSE(recording::GravaPresentesVenda(presentes, rtl::EncodeDate(2025, 3, 10)));
    paradox::crashtest::failAtOwnWrite(0);
    ASSERT_EQ(dlg.vistos.size(), 1u);
    EXPECT_EQ(dlg.vistos[0].substr(dlg.vistos[0].rfind(' ')), " 0");
    EXPECT_EQ(Listas(*this), antes);
  }
}

}  // namespace
}  // namespace gravacao_test
