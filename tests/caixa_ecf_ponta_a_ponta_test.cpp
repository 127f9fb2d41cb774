// The forced closing of a day left open on the demo with its simulated fiscal
// printer, through the real start-up and login: the X reading asked before the
// closing row (its coupon number and the grand total go into the row when it
// is printed), the order moved once, then the Z of the day closed is offered.
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdv/core/Uniapr.h"
#include "pdv/core/Uniliberar.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/inicio.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tests/fixture.h"
#include "pdv/fiscal/ecf.h"
#include "pdv/sale/dialogs/UniF9.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/ganchos_venda.h"
#include "pdv/sale/screen/sale_entry.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/ecf/sim/sim_test_api.h"
#include "platform/ini/inifile.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/vcl/password_edit.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "tests/caixa_teste.h"
#include "tests/roda_programa.h"
#include "tools/voz-demo/installer.h"

namespace {

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

using venda_test::ContaLinhas;

// The first run's session, left open, is entered; the till dialog answered
// with the password and Enter through its fields.
void Senha1234(QDialog& d) {
  if (!venda_test::EntraNaSessao(d)) venda_test::Senha1234(d);
}

// On both printer paths: the fiscal library's (its printer MP20FI32) and the
// direct one of Termica "SIM" (BEMAFI32).
class CaixaComImpressora : public ::testing::TestWithParam<bool> {
 protected:
  const bool direta_ = GetParam();
  const std::string simulador_ = direta_ ? "BEMAFI32" : "MP20FI32";
};
INSTANTIATE_TEST_SUITE_P(Caminho, CaixaComImpressora, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Direta" : "Biblioteca"; });

// The X reading printed or declined: one "F" row with the coupon number and
// the grand total, or with 0 and 0; either way the order moved once, VOZ.INI
// on today, and the Z of yesterday, which the printer owes, offered.
TEST_P(CaixaComImpressora, AForcedClosingAsksTheXReadingAndThenOffersTheZ) {
  const rtl::TDateTime ontem = rtl::Date() - 1;
  const std::string d1 = rtl::FormatDateTime("dd/mm/yy", ontem), d0 = rtl::FormatDateTime("dd/mm/yy", rtl::Date());
  for (const bool imprime : {true, false}) {
    SCOPED_TRACE(imprime ? "X printed" : "X declined");
    const paradox::crashtest::SkipSyncScope skipSync;  // content is checked, not durability
    core_test::Instalacao inst;
    const std::string prog = inst.dir.path() + "/prog";
    const demo::Resumo resumo = venda_test::InstalaDemoComImpressora(prog, VOZ_PASTA_BIBLIOTECAS);
    ASSERT_TRUE(resumo.falhas.empty());
    if (direta_) ini::TIniFile(resumo.ini).WriteString("funcionamento", "Termica", "SIM");
    const std::string pdv = resumo.pathPdv + "Tabelas/001", empresa = resumo.local + "Tabelas/001";
    venda_test::GuardaAmbienteEcf ambiente;
    ecfsim::test::UseFolder(prog + "/ECF");
    // The printer's day of yesterday had sales: its Z is owed.
    const int diaDaImpressora = std::stoi(rtl::FormatDateTime("yyyymmdd", ontem));
    ecfsim::test::Modify(simulador_, [&](ecfsim::State& s) {
      s.grand_total = 1234567;
      s.coo = 41;
      s.day = ecfsim::DayState::Open;
      s.day_date = diaDaImpressora;
      s.today.gross = 1000;
      s.today.first_coo = 41;
    });
    venda::TGuardaGanchosVenda ganchosVenda([](venda::TGanchosVenda& g) { g.Impressora = &fiscal::Impressora(); });
    core::TGuardaGanchos ganchos([](core::TGanchos& g) {
      g.CarregaECF = fiscal::CarregaECF;
      g.ExecutaModal = Senha1234;
    });
    venda::LigaAoLogin();

    {
      ScriptedDialogs nenhum;  // a box here fails the test instead of waiting for a click
      venda_test::RodaPrograma("ADMIN", "1234", [](venda::TForPri&) {});  // a first day: the terminal's table made
    }
    venda_test::DiaAbertoOntem(pdv, resumo.ini);
    venda_test::PedidoDeOntem(pdv);

    std::string iniDepois;
    ScriptedDialogs dlg;
    dlg.expect("Foi detectado que o fechamento do dia anterior não foi feito.\r\nExecutar fechamento", ModalResult::OK);
    dlg.expect("Confirma a impressão da \"Leitura X\" ?", imprime ? ModalResult::Yes : ModalResult::No);
    dlg.expect(ModalResult::No);  // the Z
    venda_test::RodaPrograma("ADMIN", "1234", [&](venda::TForPri&) {
      ini::TIniFile ini(resumo.ini);
      iniDepois = ini.ReadString("gerais", "data_pdv", "") + " " + ini.ReadString("gerais", "modo_caixa", "");
    });

    const std::string cupom = imprime ? "41" : "0";
    EXPECT_EQ(
        venda_test::LinhasTabela(pdv, "TbCxp", {"FLG_CXP", "DTA_CXP", "TIM_CXP", "NCU_CXP", "VGT_CXP"}, "FLG_CXP", "F"),
        std::vector<std::string>{"F;" + d1 + ";23:59:00;" + cupom + ";" + (imprime ? "12345,67" : "0")});
    const std::string rolo = ecfsim::test::ReadRoll(simulador_);
    EXPECT_EQ(rolo.find("LEITURA X") != std::string::npos, imprime) << rolo;
    EXPECT_EQ(rolo.find("REDUCAO Z"), std::string::npos) << rolo;
    EXPECT_EQ(ContaLinhas(empresa, "TbVenda"), 1);
    EXPECT_EQ(ContaLinhas(empresa, "TbMsp"), 1);
    EXPECT_EQ(ContaLinhas(pdv, "TbVenPDV") + ContaLinhas(pdv, "TbMspPDV"), 0);
    EXPECT_EQ(iniDepois, d0 + " fechado");
    const auto textos = dlg.texts();
    ASSERT_EQ(textos.size(), 3u) << ::testing::PrintToString(textos);
    EXPECT_EQ(textos[2], "Impressora Fiscal (ECF)\r\nSe ainda não foi emitida a \"Redução Z\" do dia " +
                             rtl::FormatDateTime("dd/mm/yyyy", ontem) +
                             "\r\npoderá ser emitida agora.\r\nDeseja emití-la?");
  }
}

}  // namespace
