// The fiscal day's model on the simulated printers of every family VOZ sells
// on, both paths: the Z offered when, and only when, the printer owes one,
// kept until it is issued, across restarts; a day start refused for a Z.
#include "pdv/fiscal/dia_fiscal.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <string>
#include <vector>

#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/winpdv.h"
#include "pdv/fiscal/ecf.h"
#include "pdv/fiscal/tests/ecf_simulada.h"
#include "platform/ecf/sim/sim_test_api.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/tests/temp_dir.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

// The operator in a line: the answers to give, the questions asked.
struct OperadorTeste : fiscal::Operador {
  std::deque<bool> respostas;
  std::vector<std::string> perguntas, avisos;
  std::vector<bool> padroesNao;
  bool Pergunta(const std::string& texto, bool padraoNao) override {
    perguntas.push_back(texto);
    padroesNao.push_back(padraoNao);
    if (respostas.empty()) return ADD_FAILURE() << "unexpected question: " << texto, false;
    const bool r = respostas.front();
    respostas.pop_front();
    return r;
  }
  void Avisa(const std::string& texto) override { avisos.push_back(texto); }
};

// A family as VOZ.INI names it (tiNenhuma: the direct path, Termica "SIM"),
// the simulated printer behind it, whether its status tells a Z owed, and
// whether its day starts with a command that a Z owed refuses.
struct Familia {
  core::TTipoImpressora modelo;
  const char* simulador;
  bool dizReducao;
  bool inicioComComando;
};
constexpr Familia kFamilias[] = {
    {core::tiNCR_II, "ECFDLL32", true, true},      {core::tiBematech_II, "MP20FI32", true, false},
    {core::tiSweda, "SERSWEDA", true, false},      {core::tiSchalter_30, "DLL32PHI", true, false},
    {core::tiYanco, "Y8000", false, false},        {core::tiUrano, "DLLLOG32", false, false},
    {core::tiZanthus_IZ_10, "ZAPIF", true, false}, {core::tiNenhuma, "BEMAFI32", true, false},
};

// The printer's day with the sales of an earlier day, its Z not issued.
void ZDeOntem(ecfsim::State& s) {
  s.day = ecfsim::DayState::Open;
  s.day_date = 20260309;
  s.today.gross = 1000;
  s.today.first_coo = 1;
}

class DiaFiscal : public fiscal_test::EcfSimulada {
 protected:
  void Liga(const Familia& f) { EcfSimulada::Liga(f.modelo, f.simulador); }
};

std::string Pergunta(rtl::TDateTime dia, bool semCerteza) {
  return fiscal::TDiaFiscal::PerguntaReducao(dia, semCerteza);
}

// A Z the printer owes, declined or failed, is offered again at each refusal
// whose status (or text) says so, and at the next start after a restart,
// until it is issued; then the coupon opens. A refusal that names the Z is
// the printer saying it is owed: no warning, and Yes is the default.
TEST_F(DiaFiscal, AZOwedStaysOfferedUntilIssuedAlsoAfterARestart) {
  const rtl::TDateTime hoje = rtl::Date(), devido = hoje - 3;
  for (const Familia& f : kFamilias) {
    SCOPED_TRACE(f.simulador);
    Liga(f);
    ScriptedDialogs dlg;
    ASSERT_TRUE(ecf_.InicializaECF(true)) << ::testing::PrintToString(dlg.texts());
    ecfsim::test::Edit(f.simulador, ZDeOntem);
    OperadorTeste op;
    {
      fiscal::TDiaFiscal dia(ecf_, op);
      dia.AnotaReducaoDevida(devido);
      for (int i = 0; i < 2; ++i) {
        dlg.expect(ModalResult::OK);  // the refusal
        EXPECT_FALSE(ecf_.AbreCupomECF());
        op.respostas = {false};
        dia.ReducaoAposRecusa(hoje);
        ASSERT_EQ(op.perguntas.size(), i + 1u) << ::testing::PrintToString(dlg.texts());
        // The refusal said the Z is owed: asked for the noted day, without
        // the warning, also where the status cannot tell.
        EXPECT_EQ(op.perguntas[i], Pergunta(devido, false));
        EXPECT_EQ(op.padroesNao[i], false);
      }
      // The paper ran out at the Z: still owed.
      op.respostas = {true};
      ecfsim::test::SetPaper(f.simulador, ecfsim::Paper::Out);
      dlg.expect("Confirma a emissão da \"Redução Z\" ?", ModalResult::Yes).expect(ModalResult::OK);
      EXPECT_FALSE(dia.OfereceReducao(devido));
      ecfsim::test::SetPaper(f.simulador, ecfsim::Paper::Ok);
      if (f.dizReducao) {
        EXPECT_EQ(dia.ReducaoDevida(), devido);
      }
    }
    // A restart: the owed day read back, offered at the start, issued.
    fiscal::TDiaFiscal dia(ecf_, op);
    if (!f.dizReducao) dia.AnotaReducaoDevida(devido);
    op.respostas = {true};
    dlg.expect("Confirma a emissão da \"Redução Z\" ?", ModalResult::Yes);
    dia.OfereceReducaoDevida();
    EXPECT_EQ(op.perguntas.back(), Pergunta(devido, !f.dizReducao));
    EXPECT_EQ(dia.ReducaoDevida(), 0);
    EXPECT_NE(ecfsim::test::DayNow(f.simulador), ecfsim::Simulator::Day::ZPending);
    EXPECT_TRUE(ecf_.AbreCupomECF()) << ::testing::PrintToString(dlg.texts());
    dlg.verify();
  }
}

}  // namespace

// A day left without sales (the till closed at F9 the day before): a printer
// that says it owes no Z is not offered one, so no Z closes today's day; one
// that cannot tell is asked with the warning, and No issues nothing.
TEST_F(DiaFiscal, NoZIsOfferedWhenThePrinterOwesNone) {
  const rtl::TDateTime ontem = rtl::Date() - 1;
  for (const Familia& f : kFamilias) {
    SCOPED_TRACE(f.simulador);
    Liga(f);
    ScriptedDialogs dlg;
    ASSERT_TRUE(ecf_.InicializaECF(true)) << ::testing::PrintToString(dlg.texts());
    OperadorTeste op;
    fiscal::TDiaFiscal dia(ecf_, op);
    dia.AnotaReducaoDevida(ontem);
    if (!f.dizReducao) op.respostas = {false};
    dia.OfereceReducaoDevida();
    EXPECT_EQ(op.perguntas,
              f.dizReducao ? std::vector<std::string>{} : std::vector<std::string>{Pergunta(ontem, true)});
    // Enter answers No where a Z may close today's day.
    EXPECT_EQ(op.padroesNao, f.dizReducao ? std::vector<bool>{} : std::vector<bool>{true});
    EXPECT_EQ(dia.ReducaoDevida(), 0);
    EXPECT_NE(ecfsim::test::DayNow(f.simulador), ecfsim::Simulator::Day::ZDone);
    EXPECT_TRUE(ecf_.AbreCupomECF()) << ::testing::PrintToString(dlg.texts());
    EXPECT_TRUE(dlg.texts().empty()) << ::testing::PrintToString(dlg.texts());
  }
}

// The start of a day whose printer owes an earlier day's Z, as the sale
// screen's activation runs it: a family whose day starts with a command is
// refused the start, is offered the Z, and starts once it is issued; the
// others start and are offered the noted Z. Either way one question, one Z,
// and a coupon opens.
TEST_F(DiaFiscal, ADayStartRefusedForAZOffersItThenStarts) {
  const rtl::TDateTime ontem = rtl::Date() - 1;
  for (const Familia& f : kFamilias) {
    SCOPED_TRACE(f.simulador);
    Liga(f);
    ecfsim::test::Edit(f.simulador, ZDeOntem);
    ScriptedDialogs dlg;
    OperadorTeste op;
    fiscal::TDiaFiscal dia(ecf_, op);
    dia.AnotaReducaoDevida(ontem);
    op.respostas = {true};
    if (f.inicioComComando) dlg.expect(ModalResult::OK);  // the start's refusal
    dlg.expect("Confirma a emissão da \"Redução Z\" ?", ModalResult::Yes);
    ASSERT_TRUE(dia.Inicia()) << ::testing::PrintToString(dlg.texts());
    dia.OfereceReducaoDevida();
    EXPECT_EQ(op.perguntas, std::vector<std::string>{Pergunta(ontem, !f.dizReducao)});
    EXPECT_EQ(op.padroesNao, std::vector<bool>{!f.dizReducao});
    EXPECT_EQ(dia.ReducaoDevida(), 0);
    EXPECT_NE(ecfsim::test::DayNow(f.simulador), ecfsim::Simulator::Day::ZPending);
    EXPECT_TRUE(ecf_.AbreCupomECF()) << ::testing::PrintToString(dlg.texts());
    dlg.verify();
  }
}

// A refusal of the family whose library refusals are bare numbers says its
// cause in words: a document already open, the day's Z already issued, no
// answer at all. (The direct path words its refusals itself.)
TEST_F(DiaFiscal, ARefusalSaysItsCauseInWords) {
  enum Causa { DocumentoAberto, ReducaoEmitida, SemResposta };
  const struct Caso {
    Causa causa;
    const char* palavras;
  } casos[] = {{DocumentoAberto, "Cupom fiscal aberto"},
               {ReducaoEmitida, "Redução Z já emitida"},
               {SemResposta, "Impressora não responde"}};
  for (const Familia& f : kFamilias) {
    if (f.modelo != core::tiBematech_II) continue;
    for (const Caso& c : casos) {
      const char* palavras = c.palavras;
      SCOPED_TRACE(palavras);
      Liga(f);
      ScriptedDialogs dlg;
      ASSERT_TRUE(ecf_.InicializaECF(true)) << ::testing::PrintToString(dlg.texts());
      if (c.causa == DocumentoAberto) {
        ASSERT_TRUE(ecf_.AbreCupomECF());
      }
      if (c.causa == ReducaoEmitida) {
        ASSERT_TRUE(ecf_.AbreCupomECF());
        ASSERT_TRUE(ecf_.AbortaCupomECF());
        dlg.expect(ModalResult::Yes);
        ASSERT_TRUE(ecf_.EmiteReducaoZ()) << ::testing::PrintToString(dlg.texts());
      }
      if (c.causa == SemResposta) ecfsim::test::NoAnswer(f.simulador, 1);
      const size_t antes = dlg.texts().size();
      dlg.expect(ModalResult::OK);
      EXPECT_FALSE(ecf_.AbreCupomECF());
      ASSERT_EQ(dlg.texts().size(), antes + 1);
      EXPECT_NE(dlg.texts().back().find(palavras), std::string::npos) << dlg.texts().back();
    }
  }
}

namespace {

// The operator through the message boxes: a question whose Enter answers No
// names No as the box's default; the others keep the first button.
TEST(OperadorDialogos, AQuestionWithNoAsDefaultNamesItToTheBox) {
  for (const bool padraoNao : {false, true}) {
    for (const ModalResult resposta : {ModalResult::Yes, ModalResult::No}) {
      ScriptedDialogs dlg;
      dlg.expect("Emitir?", vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo, resposta);
      EXPECT_EQ(fiscal::OperadorDialogos().Pergunta("Emitir?", padraoNao), resposta == ModalResult::Yes);
      ASSERT_EQ(dlg.calls().size(), 1u);
      EXPECT_EQ(dlg.calls()[0].defaultButton, padraoNao ? ModalResult::No : ModalResult::None);
    }
  }
}

}  // namespace
