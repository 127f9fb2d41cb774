// The fiscal library bound at run time and driven on the printer simulator:
// the load and its refusals, the day start, a coupon sold, cancelled in part,
// paid and closed, and the grand total read back.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tests/tabelas_fixture.h"
#include "pdv/core/winpdv.h"
#include "pdv/fiscal/ecf.h"
#include "pdv/fiscal/ecf_direto.h"
#include "platform/bde/table.h"
#include "platform/ecf/sim/sim_test_api.h"
#include "platform/paradox/format/table.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/tests/temp_dir.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

const char* const kImpressora = "MP20FI32";

class Ecf : public ::testing::Test {
 protected:
  void SetUp() override {
    ecfsim::test::UseFolder(pasta_);
    ecfsim::test::Reset(kImpressora);
    ecfsim::test::SetClock(kImpressora, "2026-03-10 10:00:00");
    core::DefinePastaPrograma(VOZ_PASTA_BIBLIOTECAS);
    core::ParamGerais.usar_ecf = "sim";
    core::ParamGerais.porta_ecf = "com2";
    core::Termica = false;
    core::WinPdv = &w_;
    w_.Ecf.Modelo = core::tiBematech_II;
  }
  void TearDown() override {
    fiscal::LiberaECF();
    if (core::TabPadroes) {
      core::TabPadroes->TbMted.Close();
      delete core::TabPadroes;
      core::TabPadroes = nullptr;
    }
    core::WinPdv = nullptr;
    core::DefinePastaPrograma(pastaProgramaAnterior_);
  }
  ecfsim::State Estado(const std::string& impressora = kImpressora) { return ecfsim::test::ReadState(impressora); }
  std::vector<std::string> Chamadas(const std::string& funcao) {
    std::vector<std::string> r;
    for (const auto& e : ecfsim::test::ReadJournal(kImpressora))
      if (e.function == funcao) r.push_back(e.args.empty() ? "" : e.args[0]);
    return r;
  }

  // The tax models (ICMS 17, ISS 0), (12, 5), (0, 0).
  void CriaModelosTributarios() {
    core::TabPadroes = new core::TTabPadroes();
    paradox::TableDef def;
    def.fields = {{"ICM_MTE", paradox::FieldType::Number, 8}, {"ISS_MTE", paradox::FieldType::Number, 8}};
    paradox::Table::Create(pasta_ + "/TbMted.db", def);
    bde::TTable& m = core::TabPadroes->TbMted;
    m.DatabaseName = pasta_;
    m.TableName = "TbMted";
    m.Open();
    for (auto [icm, iss] : {std::pair{17.0, 0.0}, std::pair{12.0, 5.0}, std::pair{0.0, 0.0}}) {
      m.Append();
      m.FieldByName("ICM_MTE")->SetAsFloat(icm);
      m.FieldByName("ISS_MTE")->SetAsFloat(iss);
      m.Post();
    }
  }

  rtl_test::TempDir tmp_;
  const std::string pasta_ = tmp_.path();
  std::string pastaProgramaAnterior_ = core::PastaPrograma();
  core::TWinPdv w_;
  venda::ImpressoraFiscal& ecf_ = fiscal::Impressora();
};

TEST(Tributacao, LibraryFormOfTheItemCodes) {
  struct Caso {
    const char* voz;
    const char* biblioteca;  // nullptr: refused
  };
  for (const Caso& c : {Caso{"17,00", "T1700"}, Caso{"07,00", "T0700"}, Caso{"S0500", "S0500"}, Caso{"FF", "F"},
                        Caso{"II", "I"}, Caso{"NN", "N"}, Caso{"SN", "N"}, Caso{"17.00", nullptr},
                        Caso{"T1700", nullptr}, Caso{"", nullptr}, Caso{"S05", nullptr}, Caso{"F", nullptr}}) {
    SCOPED_TRACE(c.voz);
    std::string r;
    EXPECT_EQ(fiscal::TributacaoBiblioteca(c.voz, r), c.biblioteca != nullptr);
    if (c.biblioteca) {
      EXPECT_EQ(r, c.biblioteca);
    }
  }
}

TEST_F(Ecf, LoadFollowsTheSettingAndHappensOnce) {
  ScriptedDialogs dlg;
  for (const char* nao : {"nao", "", "talvez"}) {
    core::ParamGerais.usar_ecf = nao;
    EXPECT_TRUE(fiscal::CarregaECF()) << nao;
    EXPECT_FALSE(fiscal::Ligada()) << nao;
  }
  for (const char* sim : {"sim", "Sim", "SIM"}) {
    core::ParamGerais.usar_ecf = sim;
    EXPECT_TRUE(fiscal::CarregaECF()) << sim;
    EXPECT_TRUE(fiscal::Ligada()) << sim;
    EXPECT_TRUE(fiscal::CarregaECF()) << sim;  // a second load changes nothing
    fiscal::LiberaECF();
    EXPECT_FALSE(fiscal::Ligada());
  }
  fiscal::LiberaECF();  // nothing loaded: nothing happens, nothing shown
  EXPECT_TRUE(dlg.calls().empty());
}

TEST_F(Ecf, MissingLibraryAndUnboundCallsAreRefusedWithTheirMessages) {
  ScriptedDialogs dlg;
  core::DefinePastaPrograma(pasta_);
  dlg.expect("Arquivo 'PRYMEX.DLL' necessário para o funcionamento da ECF não foi encontrado.\r\nECF não disponível!",
             vcl::DlgType::Information, vcl::DlgButtons::OK, ModalResult::OK);
  EXPECT_FALSE(fiscal::CarregaECF());
  EXPECT_FALSE(fiscal::Ligada());
  dlg.expect("ECF não ativa!", ModalResult::OK);
  EXPECT_FALSE(ecf_.AbreCupomECF());
  dlg.expect("ECF não ativa!", ModalResult::OK);
  EXPECT_EQ(ecf_.NumeroCupomECF(), 0);
  ecf_.FechaPortaECF();  // no library: nothing, no message
  dlg.expect("Não foi possível executar leitura X na impressora fiscal.\r\nECF não está ativa!", ModalResult::OK);
  double total = 5;
  ecf_.LeTotalizadorGeral(total, "A");
  EXPECT_EQ(total, 0);
}

// A library without the last entry point is refused after binding the
// others, freed, and the next load tries again.
TEST_F(Ecf, ALibraryWithoutTruncarArredondarIsRefusedAndFreed) {
  ScriptedDialogs dlg;
  std::filesystem::copy_file(VOZ_PRYMEX_INCOMPLETA, pasta_ + "/libprymex.so");
  core::DefinePastaPrograma(pasta_);
  dlg.expect("Erro na carga da função truncarArredondar\r\nda biblioteca PRYMEX.DLL", vcl::DlgType::Error,
             vcl::DlgButtons::OK, ModalResult::OK);
  EXPECT_FALSE(fiscal::CarregaECF());
  EXPECT_FALSE(fiscal::Ligada());
  dlg.expect("ECF não ativa!", ModalResult::OK);
  EXPECT_FALSE(ecf_.AbreCupomECF());  // nothing half-bound is called
  core::DefinePastaPrograma(VOZ_PASTA_BIBLIOTECAS);
  EXPECT_TRUE(fiscal::CarregaECF());
  EXPECT_TRUE(fiscal::Ligada());
}

// The library's boxes go through its host entry to VOZ's dialogs, with their
// text and kind, never to standard error.
TEST_F(Ecf, LibraryBoxesReachTheDialogs) {
  ScriptedDialogs dlg;
  ASSERT_TRUE(fiscal::CarregaECF());
  // A model the library does not know: its box reaches the operator.
  w_.Ecf.Modelo = core::tiNenhuma;
  dlg.expect(ModalResult::OK);
  EXPECT_FALSE(ecf_.InicializaECF(true));
  ASSERT_EQ(dlg.calls().size(), 1u);
  EXPECT_EQ(dlg.calls()[0].text, "Impressora não suportada.");
  EXPECT_EQ(dlg.calls()[0].type, vcl::DlgType::Error);
}

// Until the till's opening row exists every activation is a first start:
// the day started again must not make the printer inactive.
TEST_F(Ecf, EveryActivationOfTheDayStartsThePrinter) {
  ScriptedDialogs dlg;
  ASSERT_TRUE(fiscal::CarregaECF());
  for (auto [modelo, impressora] : {std::pair{core::tiNCR_II, "ECFDLL32"}, std::pair{core::tiBematech_II, kImpressora},
                                    std::pair{core::tiUrano, "DLLLOG32"}}) {
    SCOPED_TRACE(impressora);
    ecfsim::test::Reset(impressora);
    ecfsim::test::SetClock(impressora, "2026-03-10 10:00:00");
    w_.Ecf.Modelo = modelo;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(ecf_.InicializaECF(true)) << i << ::testing::PrintToString(dlg.texts());
    if (modelo == core::tiNCR_II) {
      EXPECT_EQ(ecfsim::test::ReadState(impressora).day, ecfsim::DayState::Open);
    }
  }
}

// The library keeps the daylight-saving flag it was last given and the day
// start puts the printer on it. With HorarioVerao false every start sends
// the flag 0: after a start in summer time (the printer switched on), the
// next one switches the printer back.
TEST_F(Ecf, HorarioVeraoIsSentAtEveryStartAlsoWhenFalse) {
  ScriptedDialogs dlg;
  ASSERT_TRUE(fiscal::CarregaECF());
  const bool veroes[] = {true, false, false};
  for (bool verao : veroes) {
    SCOPED_TRACE(verao);
    core::ParamGerais.HorarioVerao = verao;
    ASSERT_TRUE(ecf_.InicializaECF(true)) << ::testing::PrintToString(dlg.texts());
    EXPECT_EQ(Estado().daylight_saving, verao);
  }
  core::ParamGerais.HorarioVerao = false;
}

TEST_F(Ecf, DayStartsThenACouponIsSoldCancelledInPartPaidAndClosed) {
  ScriptedDialogs dlg;
  ASSERT_TRUE(fiscal::CarregaECF());
  ecfsim::test::PreloadRates(kImpressora, {{'T', 1700}, {'S', 500}});
  ASSERT_TRUE(ecf_.InicializaECF(true)) << ::testing::PrintToString(dlg.texts());
  ecfsim::State s = Estado();
  EXPECT_FALSE(s.truncate);  // the printer rounds as the sale does
  EXPECT_EQ(w_.Ecf.NumeroSerie, s.serial);
  // No model table here: nothing wanted beyond what the printer holds.
  EXPECT_EQ(s.rates.size(), 2u);

  const int coo = s.coo;
  ASSERT_TRUE(ecf_.AbreCupomECF());
  EXPECT_EQ(ecf_.NumeroCupomECF(), coo + 1);
  const venda::ItemFiscal itens[] = {{"000001", "ARROZ", "17,00", "UN", 1, 10, 10, 0},
                                     {"000002", "FEIJAO", "FF", "UN", 1, 5, 5, 0},
                                     {"000003", "SERVICO", "S0500", "UN", 1, 4, 4, 0},
                                     {"000004", "QUEIJO", "17,00", "KG", 1.5, 2.35, 3.53, 0}};
  for (const auto& i : itens) ASSERT_TRUE(ecf_.VendeItemECF(i)) << i.Nome;
  EXPECT_EQ(w_.Ecf.ItensCupom, 4);
  // A code the library cannot take is refused before anything is sent.
  dlg.expect("Código de tributação inválido: XX", ModalResult::OK);
  EXPECT_FALSE(ecf_.VendeItemECF({"000005", "X", "XX", "UN", 1, 1, 1, 0}));
  EXPECT_EQ(w_.Ecf.ItensCupom, 4);

  EXPECT_TRUE(ecf_.CancelaItemECF("2", "000002", "FEIJAO", "FF", 1, 5));
  EXPECT_EQ(w_.Ecf.ItensCancelados, 1);
  const double total = 10 + 4 + 3.53;
  EXPECT_TRUE(ecf_.TotalizaCupomECF(total));
  EXPECT_TRUE(ecf_.PagamentoCupomECF(venda::PagamentoECF::Dinheiro, 100));
  EXPECT_TRUE(ecf_.FechaCupomECF());

  s = Estado();
  ASSERT_EQ(s.last_coupon.items.size(), 4u);
  EXPECT_TRUE(s.last_coupon.closed);
  EXPECT_TRUE(s.last_coupon.items[1].cancelled);
  EXPECT_EQ(s.last_coupon.items[3].total_cents, 353);
  EXPECT_EQ(s.last_coupon.Net(), 1753);
  EXPECT_EQ(s.coo, coo + 1);
  EXPECT_EQ(s.grand_total, 1753);

  // A cancel the printer refuses is reported and not taken as done.
  ASSERT_TRUE(ecf_.AbreCupomECF());
  ASSERT_TRUE(ecf_.VendeItemECF(itens[0]));
  dlg.expect(ModalResult::OK);
  EXPECT_FALSE(ecf_.CancelaItemECF("7", "000001", "ARROZ", "17,00", 1, 10));
  EXPECT_EQ(w_.Ecf.ItensCancelados, 0);
  // The sale's abandon aborts its open coupon.
  w_.Ecf.Ativa = true;
  w_.Venda.Aberta = true;
  EXPECT_TRUE(ecf_.CancelaCupomECF(10));
  s = Estado();
  EXPECT_TRUE(s.last_coupon.cancelled);
  EXPECT_EQ(s.grand_total, 1753);

  // The grand total comes back through the serial X reading.
  double gt = 0;
  ecf_.LeTotalizadorGeral(gt, "F");
  EXPECT_DOUBLE_EQ(gt, 17.53);
}

// PIX has a payment name of its own, the fifth the day's start programs in
// the library: a coupon paid in cash and PIX shows each under its name.
TEST_F(Ecf, PIXIsTheFifthPaymentNameAndPaysUnderIt) {
  ScriptedDialogs dlg;
  ASSERT_TRUE(fiscal::CarregaECF());
  ecfsim::test::PreloadRates(kImpressora, {{'T', 1700}});
  ASSERT_TRUE(ecf_.InicializaECF(true)) << ::testing::PrintToString(dlg.texts());
  ASSERT_TRUE(ecf_.AbreCupomECF());
  ASSERT_TRUE(ecf_.VendeItemECF({"000001", "ARROZ", "17,00", "UN", 1, 100, 100, 0}));
  ASSERT_TRUE(ecf_.TotalizaCupomECF(100));
  EXPECT_TRUE(ecf_.PagamentoCupomECF(venda::PagamentoECF::Dinheiro, 40));
  EXPECT_TRUE(ecf_.PagamentoCupomECF(venda::PagamentoECF::PIX, 60));
  EXPECT_TRUE(ecf_.FechaCupomECF());
  const auto& pagos = Estado().last_coupon.payments;
  ASSERT_EQ(pagos.size(), 2u);
  EXPECT_EQ(pagos[0].name, "DINHEIRO");
  EXPECT_EQ(pagos[1].name, "PIX");
  EXPECT_EQ(pagos[1].cents, 6000);
  EXPECT_TRUE(Estado().last_coupon.closed);
}

// The grand total read back equals the printer's on the families with a
// serial X reading; an X changes nothing and a Z adds one reduction; a
// refused second Z shows the printer's error.
TEST_F(Ecf, ReportsAndTheGrandTotalReadThroughTheLibrary) {
  ScriptedDialogs dlg;
  ASSERT_TRUE(fiscal::CarregaECF());
  struct Caso {
    core::TTipoImpressora modelo;
    const char* impressora;
  };
  for (const Caso& c : {Caso{core::tiBematech_II, kImpressora}, Caso{core::tiNCR_II, "ECFDLL32"},
                        Caso{core::tiZanthus_IZ_10, "ZAPIF"}}) {
    SCOPED_TRACE(c.impressora);
    ecfsim::test::Reset(c.impressora);
    ecfsim::test::SetClock(c.impressora, "2026-03-10 10:00:00");
    ecfsim::test::PreloadRates(c.impressora, {{'T', 1700}});
    ecfsim::test::Modify(c.impressora, [](ecfsim::State& s) { s.grand_total = 123456; });
    w_.Ecf.Modelo = c.modelo;
    ASSERT_TRUE(ecf_.InicializaECF(true)) << ::testing::PrintToString(dlg.texts());
    ASSERT_TRUE(ecf_.AbreCupomECF());
    ASSERT_TRUE(ecf_.VendeItemECF({"000001", "ARROZ", "17,00", "UN", 2, 5, 10, 0}));
    ASSERT_TRUE(ecf_.TotalizaCupomECF(10));
    ASSERT_TRUE(ecf_.PagamentoCupomECF(venda::PagamentoECF::Dinheiro, 10));
    ASSERT_TRUE(ecf_.FechaCupomECF());
    // A stale reading's file is never taken for this one.
    std::ofstream(pasta_ + "/leituraX.fis") << "TOTALIZADOR GERAL 000000000001\n";
    double gt = 0;
    ecf_.LeTotalizadorGeral(gt, "A");
    EXPECT_DOUBLE_EQ(gt, 1244.56);
    const ecfsim::State antes = Estado(c.impressora);
    dlg.expect("Confirma a impressão da \"Leitura X\" ?", ModalResult::No);
    EXPECT_FALSE(ecf_.EmiteLeituraX());
    dlg.expect("Confirma a impressão da \"Leitura X\" ?", ModalResult::Yes);
    EXPECT_TRUE(ecf_.EmiteLeituraX());
    ecfsim::State depois = Estado(c.impressora);
    EXPECT_EQ(depois.grand_total, antes.grand_total);
    EXPECT_EQ(depois.crz, antes.crz);
    dlg.expect("Confirma a emissão da \"Redução Z\" ?", ModalResult::Yes);
    ecf_.EmiteReducaoZ();
    depois = Estado(c.impressora);
    EXPECT_EQ(depois.reductions.size(), antes.reductions.size() + 1);
    dlg.expect("Confirma a emissão da \"Redução Z\" ?", ModalResult::Yes);
    dlg.expect(ModalResult::OK);  // the printer's refusal
    ecf_.EmiteReducaoZ();
    EXPECT_EQ(dlg.calls().back().text.rfind("Erro na impressora fiscal:", 0), 0u) << dlg.calls().back().text;
    EXPECT_EQ(Estado(c.impressora).reductions.size(), antes.reductions.size() + 1);
  }
  // A family whose library has no serial reading: the message and 0.
  ecfsim::test::Reset("SERSWEDA");
  ecfsim::test::SetClock("SERSWEDA", "2026-03-10 10:00:00");
  w_.Ecf.Modelo = core::tiSweda;
  ASSERT_TRUE(ecf_.InicializaECF(true)) << ::testing::PrintToString(dlg.texts());
  dlg.expect(ModalResult::OK);
  double gt = 7;
  ecf_.LeTotalizadorGeral(gt, "F");
  EXPECT_EQ(gt, 0);
  EXPECT_EQ(dlg.calls().back().text, "Não foi possível ler o totalizador geral da impressora fiscal.");
}

// A printer's day that needs its Z, as the family's status tells it: the
// families whose status is a text name it; the printer's raw reply
// (Bematech) is not read, and says nothing either way.
TEST_F(Ecf, ThePendingZAsTheStatusTellsIt) {
  ScriptedDialogs dlg;
  ASSERT_TRUE(fiscal::CarregaECF());
  const struct Caso {
    core::TTipoImpressora modelo;
    const char* impressora;
    int livre, pendente;
  } casos[] = {{core::tiSweda, "SERSWEDA", 0, 1},        {core::tiSchalter_30, "DLL32PHI", 0, 1},
               {core::tiElgin, "ECF32M", 0, 1},          {core::tiZanthus_IZ_10, "ZAPIF", 0, 1},
               {core::tiBematech_II, kImpressora, 0, 1}, {core::tiNCR_II, "ECFDLL32", 0, 1},
               {core::tiUrano, "DLLLOG32", -1, -1}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.impressora);
    ecfsim::test::Reset(c.impressora);
    ecfsim::test::SetClock(c.impressora, "2026-03-10 10:00:00");
    w_.Ecf.Modelo = c.modelo;
    ASSERT_TRUE(ecf_.InicializaECF(true)) << ::testing::PrintToString(dlg.texts());
    EXPECT_EQ(ecf_.ReducaoZPendente(), c.livre);
    ecfsim::test::Modify(c.impressora, [](ecfsim::State& s) {
      s.day = ecfsim::DayState::Open;
      s.day_date = 20260309;
      s.today.gross = 1000;
    });
    EXPECT_EQ(ecf_.ReducaoZPendente(), c.pendente);
  }
}

// Each model's profile is what its library and printer tell: asked on the
// simulated printer of its family, the status names a Z owed (and no Z when
// none is) where the profile says so, and -1 elsewhere; the open coupon is
// read where the profile says the status tells it, its progress where the
// profile says the variables hold it; the day opens on its own command
// where the profile says one exists.
TEST_F(Ecf, EveryModelsProfileIsWhatItsPrinterTells) {
  ScriptedDialogs dlg;
  ASSERT_TRUE(fiscal::CarregaECF());
  // The simulated printer behind each model.
  const std::map<std::string, const char*> simuladores = {
      {"NCR", "ECFDLL32"},     {"BEMATECH", kImpressora}, {"SWEDA", "SERSWEDA"},   {"SCHALTER", "DLL32PHI"},
      {"ELGIN", "ECF32M"},     {"YANCO", "Y8000"},        {"CORISCO", "ECFCOM32"}, {"URANO", "DLLLOG32"},
      {"SIGTRON", "FS345_32"}, {"ZANTHUS", "ZAPIF"}};
  for (int m = 0; m < core::tiNenhuma; ++m) {
    const auto modelo = static_cast<core::TTipoImpressora>(m);
    const std::string nome = core::NomeModeloECF(modelo);
    SCOPED_TRACE(nome);
    const auto s = std::find_if(simuladores.begin(), simuladores.end(),
                                [&](const auto& p) { return nome.rfind(p.first, 0) == 0; });
    ASSERT_NE(s, simuladores.end());
    const std::string impressora = s->second;
    const core::TPerfilECF& perfil = core::PerfilECF(modelo);
    ecfsim::test::Reset(impressora);
    ecfsim::test::SetClock(impressora, "2026-03-10 10:00:00");
    ecfsim::test::PreloadRates(impressora, {{'T', 1700}});
    w_.Ecf.Modelo = modelo;
    ASSERT_TRUE(ecf_.InicializaECF(true)) << ::testing::PrintToString(dlg.texts());
    EXPECT_EQ(ecfsim::test::ReadState(impressora).day == ecfsim::DayState::Open, perfil.DiaComComando);
    EXPECT_EQ(ecf_.ReducaoZPendente(), perfil.DizReducaoPendente ? 0 : -1);
    // A model the library sends no coupon of: its coupon steps fail there, and VOZ refuses the
    // opening in words, sending nothing.
    {
      const fiscal::Entradas& b = fiscal::Biblioteca();
      b.abreCupomFiscal();
      b.insereItemVenda("1", "ARROZ", "F", "UN", 1, 1, 2, 0);
      EXPECT_EQ(b.codigoUltimoErro() != 0, perfil.SemCupom) << b.codigoUltimoErro();
      b.abortaCupomFiscal();
    }
    EXPECT_EQ(ecf_.SemCupomFiscal().empty(), !perfil.SemCupom);
    if (perfil.SemCupom) {
      ecfsim::test::ClearJournal(impressora);
      dlg.expect(ecf_.SemCupomFiscal(), ModalResult::OK);
      EXPECT_FALSE(ecf_.AbreCupomECF());
      EXPECT_TRUE(ecf_.RecusouPasso());
      EXPECT_TRUE(ecfsim::test::ReadJournal(impressora).empty());
      continue;
    }
    ASSERT_TRUE(ecf_.AbreCupomECF()) << ::testing::PrintToString(dlg.texts());
    ASSERT_TRUE(ecf_.VendeItemECF({"000001", "ARROZ", "FF", "UN", 2, 5, 10, 0}));
    const venda::EstadoCupomECF aberto = ecf_.EstadoCupom();
    EXPECT_EQ(aberto.Lido, perfil.DizCupomAberto);
    EXPECT_EQ(aberto.Lido && aberto.Aberto, perfil.DizCupomAberto);
    EXPECT_EQ(aberto.Andamento, perfil.AndamentoEmVariaveis);
    if (aberto.Andamento) {
      EXPECT_EQ(aberto.Itens, 1);
      EXPECT_EQ(aberto.Subtotal, 1000);
    }
    ASSERT_TRUE(ecf_.AbortaCupomECF()) << ::testing::PrintToString(dlg.texts());
    if (perfil.DizCupomAberto) {
      EXPECT_FALSE(ecf_.EstadoCupom().Aberto);
    }
    ecfsim::test::Modify(impressora, [](ecfsim::State& st) {
      st.day = ecfsim::DayState::Open;
      st.day_date = 20260309;
      st.today.gross = 1000;
    });
    EXPECT_EQ(ecf_.ReducaoZPendente(), perfil.DizReducaoPendente ? 1 : -1);
  }
}

// The tax models' rates against the printer's table: what is missing is
// programmed once, in the models' order; a rate the printer lists (a zero
// rate included) is never programmed again; what cannot fit is refused whole.
TEST_F(Ecf, RatesOfTheTaxModelsAreProgrammedOnceInTheirOrder) {
  ScriptedDialogs dlg;
  CriaModelosTributarios();
  ASSERT_TRUE(fiscal::CarregaECF());
  struct Caso {
    core::TTipoImpressora modelo;
    const char* impressora;
    std::vector<ecfsim::Rate> antes;
    std::vector<std::string> programados;
  };
  std::vector<ecfsim::Rate> quinze;
  for (int i = 1; i <= 15; ++i) quinze.push_back({'T', 100 * i + 1});
  std::vector<ecfsim::Rate> catorze(quinze.begin(), quinze.end() - 1);
  catorze.push_back({'T', 1700});
  const Caso casos[] = {
      {core::tiBematech_II, kImpressora, {{'T', 1700}}, {"T1200", "S0500", "T0000"}},
      {core::tiBematech_II, kImpressora, {{'T', 1700}, {'T', 1200}, {'S', 500}, {'T', 0}}, {}},
      {core::tiNCR_I, "ECFDLL32", {{'T', 1700}, {'T', 0}}, {"T1200"}},                  // no ISS on this model
      {core::tiElgin, "ECF32M", {{'T', 1700}, {'T', 1200}, {'T', 500}, {'T', 0}}, {}},  // kinds unknown
      // The reading lists every register, an empty one as 0000: those are no
      // rates, so the missing ones fit (and this family programs none).
      {core::tiElgin, "ECF32M", {{'T', 1700}}, {}},
      {core::tiBematech_II, kImpressora, catorze, {}},  // 14 + 3 missing: refused whole
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.impressora + std::string(" ") + std::to_string(c.antes.size()));
    ecfsim::test::Reset(c.impressora);
    ecfsim::test::SetClock(c.impressora, "2026-03-10 10:00:00");
    ecfsim::test::PreloadRates(c.impressora, c.antes);
    ecfsim::test::ClearJournal(c.impressora);
    w_.Ecf.Modelo = c.modelo;
    const bool cabe = c.antes.size() < 14;
    if (!cabe) dlg.expect(ModalResult::OK);  // the capacity message
    EXPECT_EQ(ecf_.InicializaECF(true), cabe);
    EXPECT_EQ(Estado(c.impressora).rates.size(), c.antes.size() + c.programados.size());
    // A second first start programs nothing more.
    if (cabe) {
      EXPECT_TRUE(ecf_.InicializaECF(true));
      EXPECT_EQ(Estado(c.impressora).rates.size(), c.antes.size() + c.programados.size());
    }
    std::vector<std::string> novos;
    const auto r = Estado(c.impressora).rates;
    for (size_t i = c.antes.size(); i < r.size(); ++i) {
      char t[8];
      std::snprintf(t, sizeof t, "%c%04d", r[i].kind, r[i].hundredths);
      novos.push_back(t);
    }
    EXPECT_EQ(novos, c.programados);
  }
}

// The library keeps only its last call's error: a reading of the printer's
// number or serial, or a rate the printer refuses, also before calls that
// succeed, ends the day start with the printer's error, shown once.
TEST_F(Ecf, ARefusedReadingOrRateEndsTheDayStart) {
  CriaModelosTributarios();
  std::filesystem::copy_file(VOZ_PRYMEX_ROTEIRO, pasta_ + "/libprymex.so");
  core::DefinePastaPrograma(pasta_);
  ASSERT_TRUE(fiscal::CarregaECF());
  for (const char* recusa : {"numero", "serie", "T1200", "S0500", "T0000"}) {
    SCOPED_TRACE(recusa);
    setenv("PRYMEX_RECUSA", recusa, 1);
    ScriptedDialogs dlg;
    dlg.expect("Erro na impressora fiscal:\r\n99 - Comando recusado", vcl::DlgType::Error, vcl::DlgButtons::OK,
               ModalResult::OK);
    EXPECT_FALSE(ecf_.InicializaECF(true));
    EXPECT_EQ(dlg.calls().size(), 1u) << ::testing::PrintToString(dlg.texts());
  }
  unsetenv("PRYMEX_RECUSA");
}

// The till's rows for today and this printer: an opening makes the day
// started, a closing with status "S" a closed day:
// refused with its message, the port closed and the library finalised.
TEST_F(Ecf, ATillRowOfTodayMakesALaterStartAndAClosedDayIsRefused) {
  ScriptedDialogs dlg;
  core::TabEmpresa = new core::TTabEmpresa();
  core_test::CriaDoDicionario("TbCxp", pasta_, "", false);
  bde::TTable& cxp = (*core::TabEmpresa)["TbCxp"];
  cxp.DatabaseName = pasta_;
  cxp.TableName = "TbCxp";
  cxp.Open();
  w_.DataHoje = rtl::EncodeDate(2026, 3, 10);
  ASSERT_TRUE(fiscal::CarregaECF());
  ASSERT_TRUE(ecf_.InicializaECF(true)) << ::testing::PrintToString(dlg.texts());
  auto linha = [&](int nop, const char* flag, const char* status) {
    cxp.Append();
    cxp.FieldByName("NOP_CXP")->SetAsInteger(nop);
    cxp.FieldByName("DTA_CXP")->SetAsDateTime(w_.DataHoje);
    cxp.FieldByName("MAQ_CXP")->SetAsString(w_.Ecf.NumeroSerie);
    cxp.FieldByName("FLG_CXP")->SetAsString(flag);
    cxp.FieldByName("STA_CXP")->SetAsString(status);
    cxp.Post();
  };
  linha(1, "A", "N");
  ecfsim::test::ClearJournal(kImpressora);
  EXPECT_TRUE(ecf_.InicializaECF(true));
  EXPECT_EQ(w_.Ecf.Encerrada, 0);
  EXPECT_TRUE(Chamadas("FechaPorta").empty());
  linha(2, "F", "S");
  ecfsim::test::ClearJournal(kImpressora);
  dlg.expect("ECF já foi encerrada para este dia!", vcl::DlgType::Information, vcl::DlgButtons::OK, ModalResult::OK);
  EXPECT_FALSE(ecf_.InicializaECF(true));
  EXPECT_EQ(w_.Ecf.Encerrada, 1);
  EXPECT_EQ(w_.Ecf.Ativa, 0);
  EXPECT_EQ(Chamadas("FechaPorta").size(), 1u);
  cxp.Close();
  delete core::TabEmpresa;
  core::TabEmpresa = nullptr;
}

// The text of a refusal names `causa`, whatever its case.
bool Nomeia(const std::string& texto, const std::string& causa) {
  return rtl::AnsiUpperCase(texto).find(rtl::AnsiUpperCase(causa)) != std::string::npos;
}

// The printer's movement of yesterday still waits for its Z.
void ZDeOntem(ecfsim::State& s) {
  s.day = ecfsim::DayState::Open;
  s.day_date = 20260309;
  s.today.gross = 1000;
  s.today.first_coo = 1;
}

// Paper out and a Z still owed to an earlier day, refused at a coupon's
// opening on families whose table words the code (Schalter's paper, Sweda's
// Z), whose code has no text (Bematech, NCR: their status is the printer's
// raw reply, decoded here) or whose text is the printer's reply (Sweda):
// the box names the cause, and only the second is told as the Z needed.
TEST_F(Ecf, ARefusalNamesWhatThePrinterNeeds) {
  struct Caso {
    core::TTipoImpressora modelo;
    const char* simulador;
  };
  for (const Caso& c : {Caso{core::tiBematech_II, "MP20FI32"}, Caso{core::tiNCR_II, "ECFDLL32"},
                        Caso{core::tiSchalter_30, "DLL32PHI"}, Caso{core::tiSweda, "SERSWEDA"}}) {
    SCOPED_TRACE(c.simulador);
    ecfsim::test::Reset(c.simulador);
    ecfsim::test::SetClock(c.simulador, "2026-03-10 10:00:00");
    w_.Ecf.Modelo = c.modelo;
    ScriptedDialogs dlg;
    ASSERT_TRUE(fiscal::CarregaECF());
    ASSERT_TRUE(ecf_.InicializaECF(true)) << ::testing::PrintToString(dlg.texts());
    ecfsim::test::SetPaper(c.simulador, ecfsim::Paper::Out);
    dlg.expect(ModalResult::OK);
    EXPECT_FALSE(ecf_.AbreCupomECF());
    ASSERT_EQ(dlg.texts().size(), 1u);
    EXPECT_TRUE(Nomeia(dlg.texts()[0], "sem papel") || Nomeia(dlg.texts()[0], "fim do papel")) << dlg.texts()[0];
    EXPECT_FALSE(ecf_.PedeReducaoZ());
    ecfsim::test::SetPaper(c.simulador, ecfsim::Paper::Ok);
    ecfsim::test::Edit(c.simulador, ZDeOntem);
    dlg.expect(ModalResult::OK);
    EXPECT_FALSE(ecf_.AbreCupomECF());
    ASSERT_EQ(dlg.texts().size(), 2u);
    EXPECT_TRUE(Nomeia(dlg.texts()[1], "necessita redução z")) << dlg.texts()[1];
    EXPECT_TRUE(ecf_.PedeReducaoZ());
    fiscal::LiberaECF();
  }
}

// The direct library's return codes as the operator sees them: 19 with a
// message, and every code but 1 a failure.
TEST(Bematech, ReturnCodesAndTheirMessages) {
  struct Caso {
    int codigo;
    const char* texto;  // nullptr: no message
    vcl::DlgType tipo;
  };
  using vcl::DlgType;
  const Caso casos[] = {
      {1, nullptr, DlgType::Information},
      {0, "Erro de Comunicação !", DlgType::Error},
      {-1, "Erro de Execução na Função. Verifique!", DlgType::Error},
      {-2, "Parâmetro Inválido !", DlgType::Error},
      {-3, "Alíquota não programada !", DlgType::Information},
      {-4, "Arquivo BEMAFI32.INI não encontrado. Verifique!", DlgType::Information},
      {-5, "Erro ao Abrir a Porta de Comunicação", DlgType::Error},
      {-6, "Impressora Desligada ou Desconectada", DlgType::Information},
      {-7, "Banco Não Cadastrado no Arquivo BEMAFI32.ini", DlgType::Information},
      {-8, "Erro ao Criar ou Gravar no Arquivo Retorno.txt ou Status.txt", DlgType::Error},
      {-9, nullptr, DlgType::Information},
      {-17, nullptr, DlgType::Information},
      {-18, "Não foi possível abrir arquivo INTPOS.001 !", DlgType::Information},
      {-19, "Parâmetro diferentes !", DlgType::Information},
      {-20, "Transação cancelada pelo Operador !", DlgType::Information},
      {-21, "A Transação não foi aprovada !", DlgType::Information},
      {-22, "Não foi possível terminal a Impressão !", DlgType::Information},
      {-23, "Não foi possível terminal a Operação !", DlgType::Information},
      {-24, "Forma de pagamento não programada.", DlgType::Information},
      {-25, "Totalizador não fiscal não programado.", DlgType::Information},
      {-26, "Transação já Efetuada !", DlgType::Information},
      {-27, nullptr, DlgType::Information},
      {-28, "Não há Informações para serem Impressas !", DlgType::Information},
      {-29, nullptr, DlgType::Information},
      {2, nullptr, DlgType::Information},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    ScriptedDialogs dlg;
    if (c.texto) dlg.expect(c.texto, c.tipo, vcl::DlgButtons::OK, ModalResult::OK);
    fiscal::DefineRetornoBematech(c.codigo);
    EXPECT_EQ(fiscal::VerificaRetornoBematech(), c.codigo != 1);
    EXPECT_EQ(dlg.calls().size(), c.texto ? 1u : 0u);
  }
  fiscal::DefineRetornoBematech(1);
}

// Termica "SIM": every operation goes to the direct library, with the
// sale's own tax codes and its texts as the direct printer reads them.
class EcfDireto : public Ecf {
 protected:
  static constexpr const char* kDireta = "BEMAFI32";
  void SetUp() override {
    Ecf::SetUp();
    ASSERT_TRUE(fiscal::CarregaECF());
    // BEMAFI32.ini in a program folder of the test's own.
    core::DefinePastaPrograma(pasta_);
    setenv("VOZ_PASTA_PROGRAMA", pasta_.c_str(), 1);
    core::Termica = true;
    ecfsim::test::Reset(kDireta);
    ecfsim::test::SetClock(kDireta, "2026-03-10 10:00:00");
  }
  void TearDown() override {
    fiscal::LiberaECF();
    core::Termica = false;
    unsetenv("VOZ_PASTA_PROGRAMA");
    Ecf::TearDown();
  }
  std::vector<std::vector<std::string>> Diretas(const std::string& funcao) {
    std::vector<std::vector<std::string>> r;
    for (const auto& e : ecfsim::test::ReadJournal(kDireta))
      if (e.function == funcao) r.push_back(e.args);
    return r;
  }
};

TEST_F(EcfDireto, DayStartsWithTheSettingsFileAndTheRatesOnce) {
  ScriptedDialogs dlg;
  // No port to write and no BEMAFI32.ini: the library's own answer.
  core::ParamGerais.porta_ecf = "";
  dlg.expect("Arquivo BEMAFI32.INI não encontrado. Verifique!", ModalResult::OK);
  EXPECT_FALSE(ecf_.InicializaECF(true));
  core::ParamGerais.porta_ecf = " com2 ";
  CriaModelosTributarios();
  ecfsim::test::PreloadRates(kDireta, {{'T', 1700}});
  for (bool verao : {false, true}) {
    core::ParamGerais.HorarioVerao = verao;
    EXPECT_TRUE(ecf_.InicializaECF(true)) << ::testing::PrintToString(dlg.texts());
  }
  core::ParamGerais.HorarioVerao = false;
  EXPECT_EQ(w_.Ecf.NumeroSerie, Estado(kDireta).serial);
  std::string porta;
  core::PortaBematech("", porta);
  EXPECT_EQ(porta, "COM2");
  // Programmed once: the printer's listing has no kind, so the ISS rate
  // counts as present by its value at the second start.
  const std::vector<std::vector<std::string>> programadas = {{"12,00", "0"}, {"05,00", "1"}, {"00,00", "0"}};
  EXPECT_EQ(Diretas("Bematech_FI_ProgramaAliquota"), programadas);
  EXPECT_EQ(Diretas("Bematech_FI_ProgramaHorarioVerao").size(), 1u);
  EXPECT_TRUE(Estado().rates.empty());                          // nothing reached the library's printer
  EXPECT_TRUE(ecfsim::test::ReadJournal(kImpressora).empty());  // nor was the library started
}

TEST_F(EcfDireto, ACouponIsSoldCancelledInPartPaidAndClosed) {
  ScriptedDialogs dlg;
  ecfsim::test::PreloadRates(kDireta, {{'T', 1700}, {'S', 500}});
  ASSERT_TRUE(ecf_.InicializaECF(true)) << ::testing::PrintToString(dlg.texts());
  venda::ConsumidorECF c;
  c.Documento = " 12345678909 ";
  c.Nome = "MARIA DA CONCEIÇÃO DOS SANTOS PEREIRA";
  c.Endereco = "AVENIDA SÃO JOÃO";
  c.Numero = "10";
  c.Cidade = "SANTOS";
  c.UF = "SP";
  c.CPF = "999";
  ecf_.DefineConsumidorECF(c);
  ASSERT_TRUE(ecf_.AbreCupomECF());
  EXPECT_EQ(Diretas("Bematech_FI_AbreCupomMFD").at(0),
            (std::vector<std::string>{"12345678909", "MARIA DA CONCEI\xC7\xC3O DOS SANTOS ",
                                      "AVENIDA SAO JOAO 10 SANTOS SP"}));
  EXPECT_EQ(ecf_.NumeroCupomECF(), Estado(kDireta).coo);
  const venda::ItemFiscal itens[] = {{"000001", "ARROZ TIPO 1 PACOTE DE CINCO QUILOS", "17,00", "UN", 1, 10, 10, 1},
                                     {"000002", "FEIJAO", "FF", "UN", 1, 5, 5, 0},
                                     {"000003", "SERVICO", "S0500", "UN", 1, 4, 4, 0},
                                     {"000004", "QUEIJO", "17,00", "KG", 1.5, 2.35, 3.53, 0}};
  for (const auto& i : itens) ASSERT_TRUE(ecf_.VendeItemECF(i)) << i.Nome;
  EXPECT_EQ(w_.Ecf.ItensCupom, 4);
  const auto vendas = Diretas("Bematech_FI_VendeItem");
  EXPECT_EQ(vendas[0], (std::vector<std::string>{"000001", "ARROZ TIPO 1 PACOTE DE CINCO ", "17,00", "I", "1", "2",
                                                 "10,00", "$", "1,00"}));
  EXPECT_EQ(vendas[3][4], "1,5");
  // A refused item: the direct library's message, no count.
  ecfsim::test::RefuseItems(kDireta, 1);
  dlg.expect("Erro de Execução na Função. Verifique!", ModalResult::OK);
  EXPECT_FALSE(ecf_.VendeItemECF(itens[0]));
  EXPECT_EQ(w_.Ecf.ItensCupom, 4);

  EXPECT_TRUE(ecf_.CancelaItemECF("2", "000002", "FEIJAO", "FF", 1, 5));
  EXPECT_EQ(w_.Ecf.ItensCancelados, 1);
  // The item discount is on the coupon already; a subtotal discount goes
  // with the total, and a refused total is sent whole again.
  EXPECT_TRUE(ecf_.DescontoSubtotalECF(0.53));
  ecfsim::test::FailNext(kDireta, 1, ecfsim::Err::NoPaper);
  dlg.expect(ModalResult::OK);
  EXPECT_FALSE(ecf_.TotalizaCupomECF(16));
  EXPECT_TRUE(ecf_.TotalizaCupomECF(16));
  EXPECT_TRUE(ecf_.PagamentoCupomECF(venda::PagamentoECF::Dinheiro, 100));
  EXPECT_TRUE(ecf_.FechaCupomECF());
  EXPECT_EQ(Diretas("Bematech_FI_TotalizaCupomMFD").back(), (std::vector<std::string>{"0,53", "0,00"}));
  EXPECT_EQ(Diretas("Bematech_FI_PagamentoCupomMFD").back(), (std::vector<std::string>{"DINHEIRO", "100,00"}));
  ecfsim::State s = Estado(kDireta);
  EXPECT_TRUE(s.last_coupon.closed);
  EXPECT_TRUE(s.last_coupon.items[1].cancelled);
  EXPECT_EQ(s.last_coupon.items[3].total_cents, 353);
  EXPECT_EQ(s.last_coupon.Net(), 900 + 400 + 353 - 53);
  // A close sent again is refused without a message.
  EXPECT_FALSE(ecf_.FechaCupomECF(false));

  // The abandon cancels on the direct printer with the coupon's document;
  // the library's abort is never sent.
  c.Documento.clear();
  c.CGC = "  ";
  ecf_.DefineConsumidorECF(c);
  ASSERT_TRUE(ecf_.AbreCupomECF());
  EXPECT_EQ(Diretas("Bematech_FI_AbreCupomMFD").back().at(0), "999");  // no typed document, blank CNPJ
  ASSERT_TRUE(ecf_.VendeItemECF(itens[1]));
  w_.Ecf.Ativa = true;
  w_.Venda.Aberta = true;
  EXPECT_TRUE(ecf_.CancelaCupomECF(5));
  EXPECT_EQ(Diretas("Bematech_FI_CancelaCupomMFD").back(),
            (std::vector<std::string>{"999", "MARIA DA CONCEI\xC7\xC3O DOS SANTOS PEREIRA", "AVENIDA SAO JOAO 10"}));
  EXPECT_TRUE(Estado(kDireta).last_coupon.cancelled);
  EXPECT_TRUE(Chamadas("abortaCupomFiscal").empty());
  EXPECT_TRUE(ecfsim::test::ReadJournal(kImpressora).empty());
}

// The direct printer refuses a coupon's opening for paper out and for a Z
// still owed: its message for the refusal, with what its status says.
TEST_F(EcfDireto, ARefusalNamesWhatThePrinterNeeds) {
  ScriptedDialogs dlg;
  ASSERT_TRUE(ecf_.InicializaECF(true)) << ::testing::PrintToString(dlg.texts());
  ecfsim::test::SetPaper(kDireta, ecfsim::Paper::Out);
  dlg.expect("Erro de Execução na Função. Verifique!\r\nImpressora sem papel", ModalResult::OK);
  EXPECT_FALSE(ecf_.AbreCupomECF());
  EXPECT_FALSE(ecf_.PedeReducaoZ());
  ecfsim::test::SetPaper(kDireta, ecfsim::Paper::Ok);
  ecfsim::test::Edit(kDireta, ZDeOntem);
  dlg.expect("Erro de Execução na Função. Verifique!\r\nNecessita redução Z", ModalResult::OK);
  EXPECT_FALSE(ecf_.AbreCupomECF());
  EXPECT_TRUE(ecf_.PedeReducaoZ());
}

TEST_F(EcfDireto, PIXPaysTheCouponUnderItsOwnName) {
  ScriptedDialogs dlg;
  ecfsim::test::PreloadRates(kDireta, {{'T', 1700}});
  ASSERT_TRUE(ecf_.InicializaECF(true)) << ::testing::PrintToString(dlg.texts());
  ASSERT_TRUE(ecf_.AbreCupomECF());
  ASSERT_TRUE(ecf_.VendeItemECF({"000001", "ARROZ", "17,00", "UN", 1, 100, 100, 0}));
  ASSERT_TRUE(ecf_.TotalizaCupomECF(100));
  EXPECT_TRUE(ecf_.PagamentoCupomECF(venda::PagamentoECF::PIX, 100));
  EXPECT_TRUE(ecf_.FechaCupomECF());
  EXPECT_EQ(Diretas("Bematech_FI_PagamentoCupomMFD").back(), (std::vector<std::string>{"PIX", "100,00"}));
  const auto& pagos = Estado(kDireta).last_coupon.payments;
  ASSERT_EQ(pagos.size(), 1u);
  EXPECT_EQ(pagos[0].name, "PIX");
  EXPECT_TRUE(Estado(kDireta).last_coupon.closed);
}

TEST_F(EcfDireto, ReportsAndTheGrandTotalFromRetorno) {
  ScriptedDialogs dlg;
  ASSERT_TRUE(ecf_.InicializaECF(true)) << ::testing::PrintToString(dlg.texts());
  const std::string retorno = pasta_ + "/ret";
  std::filesystem::create_directories(retorno);
  std::string lido;
  core::CaminhoBematech(retorno, lido);
  core::CaminhoBematech("  ", lido);
  EXPECT_EQ(lido, retorno);
  ecfsim::test::Modify(kDireta, [](ecfsim::State& s) { s.grand_total = 1234567; });
  // An earlier reading's file is never taken for this one.
  std::ofstream(retorno + "/Retorno.txt") << "TOTALIZADOR GERAL 000000000001\n";
  double gt = 0;
  ecf_.LeTotalizadorGeral(gt, "A");
  EXPECT_DOUBLE_EQ(gt, 12345.67);
  EXPECT_TRUE(dlg.calls().empty());
  // The file cannot be written: the library's code, total 0.
  core::CaminhoBematech(pasta_ + "/nao_existe", lido);
  dlg.expect("Erro ao Criar ou Gravar no Arquivo Retorno.txt ou Status.txt", ModalResult::OK);
  ecf_.LeTotalizadorGeral(gt, "F");
  EXPECT_EQ(gt, 0);

  dlg.expect("Confirma a impressão da \"Leitura X\" ?", ModalResult::Yes);
  EXPECT_TRUE(ecf_.EmiteLeituraX());
  dlg.expect("Confirma a emissão da \"Redução Z\" ?", ModalResult::Yes);
  ecf_.EmiteReducaoZ();
  EXPECT_EQ(Estado(kDireta).reductions.size(), 1u);
  dlg.expect("Confirma a emissão da \"Redução Z\" ?", ModalResult::Yes);
  dlg.expect("Erro de Execução na Função. Verifique!", ModalResult::OK);
  ecf_.EmiteReducaoZ();
  EXPECT_EQ(Estado(kDireta).reductions.size(), 1u);
  // Offline: its own message.
  ecfsim::test::SetOffline(kDireta, true);
  dlg.expect("Impressora Desligada ou Desconectada", ModalResult::OK);
  ecf_.FechaPortaECF();
  dlg.expect("Impressora Desligada ou Desconectada", ModalResult::OK);
  EXPECT_EQ(ecf_.NumeroCupomECF(), 0);
}

}  // namespace
