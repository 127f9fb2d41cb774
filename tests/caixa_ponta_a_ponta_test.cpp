// The till and the operation mode on a demo installation, through the real
// start-up, login and screens: a day left open is closed first, F9 opens and
// closes the till, and F6 turns the station to orders, which are recorded.
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdv/core/UniF6.h"
#include "pdv/core/Uniapr.h"
#include "pdv/core/Uniliberar.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/inicio.h"
#include "pdv/core/tests/fixture.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/dialogs/UniF9.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/ganchos_venda.h"
#include "pdv/sale/screen/sale_entry.h"
#include "pdv/sale/tests/pagamento_teste.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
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

using venda_test::Digita;

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

// "flag|date|time|operator" of each TbCxp row.
std::vector<std::string> LinhasCxp(const std::string& pasta) {
  bde::TTable t;
  t.DatabaseName = pasta;
  t.TableName = "TbCxp";
  t.Open();
  std::vector<std::string> r;
  for (t.First(); !t.Eof(); t.Next())
    r.push_back(t.FieldByName("FLG_CXP")->AsString() + "|" + t.FieldByName("DTA_CXP")->AsString() + "|" +
                t.FieldByName("TIM_CXP")->AsString() + "|" + t.FieldByName("OPE_CXP")->AsString());
  return r;
}

using venda_test::AcrescentaLinha;
using venda_test::ContaLinhas;

class CaixaPontaAPonta : public ::testing::Test {
 protected:
  paradox::crashtest::SkipSyncScope skipSync_;  // content is checked, not durability
  void SetUp() override {
    resumo = venda_test::InstalaDemo(inst, {}, "");
    ASSERT_TRUE(resumo.falhas.empty());
    pdv = resumo.pathPdv + "Tabelas/001";
  }
  // Logs in as ADMIN and runs `acao` on the sale screen, then ends.
  void Executa(const std::function<void(venda::TForPri&)>& acao) { venda_test::RodaPrograma("ADMIN", "1234", acao); }
  // ADMIN opened the till yesterday (period 1) and the day was never closed.
  void DiaAbertoOntem() { venda_test::DiaAbertoOntem(pdv, resumo.ini); }
  // A first day run (the terminal's table made), then DiaAbertoOntem with an
  // order of yesterday, recorded with its receivable and not transferred.
  void DiaComPedidoOntem() {
    Executa([](venda::TForPri&) {});
    DiaAbertoOntem();
    venda_test::PedidoDeOntem(pdv);
  }
  std::string Ini(const char* secao, const char* chave) {
    return ini::TIniFile(resumo.ini).ReadString(secao, chave, "");
  }

  core_test::Instalacao inst;
  core::TGuardaGanchos ganchos;
  demo::Resumo resumo;
  std::string pdv;
};

using venda_test::EntraNaSessao;
using venda_test::Senha1234;

TEST_F(CaixaPontaAPonta, ADayLeftOpenIsClosedThenF9OpensAndClosesTheTill) {
  const rtl::TDateTime ontem = rtl::Date() - 1;
  DiaAbertoOntem();
  core::Ganchos.ExecutaModal = Senha1234;
  std::vector<std::string> depoisDoDia, depoisDaAbertura;
  std::string iniDepoisDoDia, iniDepoisDaAbertura;
  ScriptedDialogs dlg;
  dlg.expect("Foi detectado que o fechamento do dia anterior não foi feito.\r\nExecutar fechamento", ModalResult::OK);
  Executa([&](venda::TForPri& tela) {
    depoisDoDia = LinhasCxp(pdv);
    iniDepoisDoDia =
        Ini("gerais", "data_pdv") + " " + Ini("gerais", "modo_caixa") + " " + Ini("gerais", "numero_caixa");
    QTest::keyClick(tela.Ed_Vend, Qt::Key_F9);  // opens the till for today
    depoisDaAbertura = LinhasCxp(pdv);
    iniDepoisDaAbertura = Ini("gerais", "modo_caixa") + " " + Ini("gerais", "numero_caixa");
    QTest::keyClick(tela.Ed_Vend, Qt::Key_F9);  // and closes it
  });
  const std::string d1 = rtl::FormatDateTime("dd/mm/yy", ontem), d0 = rtl::FormatDateTime("dd/mm/yy", rtl::Date());
  EXPECT_EQ(depoisDoDia, (std::vector<std::string>{"A|" + d1 + "|08:00:00|1", "F|" + d1 + "|23:59:00|1"}));
  EXPECT_EQ(iniDepoisDoDia, d0 + " fechado 2");
  ASSERT_EQ(depoisDaAbertura.size(), 3u);
  EXPECT_EQ(depoisDaAbertura[2].substr(0, 2 + d0.size()), "A|" + d0);
  EXPECT_EQ(iniDepoisDaAbertura, "aberto 3");
  const auto fim = LinhasCxp(pdv);
  ASSERT_EQ(fim.size(), 4u);
  EXPECT_EQ(fim[3].substr(0, 2), "F|");
  EXPECT_EQ(Ini("gerais", "modo_caixa") + " " + Ini("gerais", "numero_caixa"), "fechado 4");
  const std::string log = inst.leProg("Temp/VOZ-eventos.log");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
}

TEST_F(CaixaPontaAPonta, F6TurnsTheDemoToOrdersAndAnOrderIsRecorded) {
  ASSERT_EQ(Ini("funcionamento", "modo"), "venda");
  core::Ganchos.ExecutaModal = [](QDialog& d) {
    auto* f = dynamic_cast<core::TForF6*>(&d);
    if (!f) return (void)d.exec();
    f->show();
    f->rbPedido->click();
    f->btAplicar->click();
    f->btOk->click();
  };
  int pedido = 0;
  std::string modo;
  ScriptedDialogs dlg;
  dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
  Executa([&](venda::TForPri& tela) {
    QTest::keyClick(tela.Ed_Vend, Qt::Key_F6);
    modo = tela.LbModo->text().toStdString();
    Digita(tela.Ed_Vend, "1");
    Digita(tela.Ed_Cond, "1");
    Digita(tela.Ed_Cli, "4");
    venda_test::VendeItem(tela, "7890011000013", "1");
    Digita(tela.Ed_Codigo, "");
    tela.Ed_Recebido->clear();
    QTest::keyClicks(tela.Ed_Recebido, "100,00");
    venda_test::NoPagamento pagamento(venda_test::PressionaOk);
    QTest::keyClick(tela.Ed_Recebido, Qt::Key_Return);
    QCoreApplication::processEvents();
    pedido = core::WinPdv->Venda.Pedido;
  });
  EXPECT_EQ(modo, "Pedido");
  EXPECT_EQ(Ini("funcionamento", "modo"), "pedido");
  EXPECT_GT(pedido, 0);
  const std::string empresa = resumo.local + "Tabelas/001";
  EXPECT_EQ(ContaLinhas(empresa, "TbVenda") + ContaLinhas(pdv, "TbVenPDV"), 1);
  EXPECT_EQ(ContaLinhas(empresa, "TbMsp") + ContaLinhas(pdv, "TbMspPDV"), 1);
}

// A till left open in the modes that do not open it (orders, price enquiry:
// reachable through LOCAL mode, where F6 allows any mode) is closed with F9
// there; the station is then free to change its mode.
TEST_F(CaixaPontaAPonta, F9ClosesATillLeftOpenInOrdersAndEnquiryModes) {
  const std::string hoje = rtl::DateToStr(rtl::Date()), d0 = rtl::FormatDateTime("dd/mm/yy", rtl::Date());
  core::Ganchos.ExecutaModal = [](QDialog& d) {
    auto* f6 = dynamic_cast<core::TForF6*>(&d);
    if (!f6) return Senha1234(d);
    f6->show();
    f6->rbVendaDireta->click();
    f6->btAplicar->click();
    f6->btOk->click();
  };
  int periodo = 1;
  for (const char* modo : {"consulta", "pedido"}) {
    SCOPED_TRACE(modo);
    AcrescentaLinha(pdv, "TbCxp",
                    {{"NOP_CXP", std::to_string(periodo)},
                     {"FLG_CXP", "A"},
                     {"DTA_CXP", hoje},
                     {"TIM_CXP", "08:00:00"},
                     {"OPE_CXP", "1"}});
    ini::TIniFile(resumo.ini)
        .WriteStrings({{"funcionamento", "modo", modo},
                       {"gerais", "data_pdv", hoje},
                       {"gerais", "modo_caixa", "aberto"},
                       {"gerais", "numero_caixa", std::to_string(periodo)}});
    std::string depoisDoF9, modoDepois;
    ScriptedDialogs dlg;
    Executa([&](venda::TForPri& tela) {
      QTest::keyClick(tela.Ed_Codigo, Qt::Key_F9);
      depoisDoF9 = Ini("gerais", "modo_caixa") + " " + Ini("gerais", "numero_caixa");
      QTest::keyClick(tela.Ed_Codigo, Qt::Key_F6);
      modoDepois = tela.LbModo->text().toStdString();
    });
    EXPECT_TRUE(dlg.calls().empty()) << ::testing::PrintToString(dlg.texts());
    EXPECT_EQ(depoisDoF9, "fechado " + std::to_string(periodo + 1));
    const auto linhas = LinhasCxp(pdv);
    ASSERT_EQ(linhas.size(), static_cast<size_t>(periodo + 1));
    EXPECT_EQ(linhas.back().substr(0, 2 + d0.size()), "F|" + d0);
    EXPECT_EQ(modoDepois, "Venda");
    EXPECT_EQ(Ini("funcionamento", "modo"), "venda");
    periodo += 2;
  }
}

// The forced closing end to end on a day with an order not transferred and
// an interrupted sale saved: the day is closed once, the order moved once,
// VOZ.INI on today with the till closed, and then the interrupted sale
// comes back on the screen.
TEST_F(CaixaPontaAPonta, AForcedClosingWithASavedSaleClosesOnceAndTheSaleComesBack) {
  const rtl::TDateTime ontem = rtl::Date() - 1;
  const std::string d1 = rtl::FormatDateTime("dd/mm/yy", ontem), d0 = rtl::FormatDateTime("dd/mm/yy", rtl::Date());
  const std::string empresa = resumo.local + "Tabelas/001";
  DiaComPedidoOntem();
  // A sale of two lines interrupted and saved for the next start.
  for (const char* item : {"001.000100001", "001.000100002"})
    AcrescentaLinha(pdv, "TbTmp001",
                    {{"STA_TMP", "5"}, {"ITE_TMP", item}, {"QTD_TMP", "1"}, {"VUN_TMP", "10"}, {"VTO_TMP", "10"}});
  ini::TIniFile(resumo.ini)
      .WriteStrings(
          {{"salvo", "venda", "1"}, {"salvo", "vendedor", "1"}, {"salvo", "condicao", "1"}, {"salvo", "cliente", "4"}});
  int dialogos = 0;
  core::Ganchos.ExecutaModal = [&](QDialog& d) {
    if (EntraNaSessao(d)) return;
    dialogos += dynamic_cast<venda::TForF9*>(&d) != nullptr;
    Senha1234(d);
  };
  int linhas = -1;
  std::string iniDepois;
  ScriptedDialogs dlg;
  dlg.expect("Foi detectado que o fechamento do dia anterior não foi feito.\r\nExecutar fechamento", ModalResult::OK);
  Executa([&](venda::TForPri& tela) {
    linhas = tela.LinhasItens();
    iniDepois = Ini("gerais", "data_pdv") + " " + Ini("gerais", "modo_caixa");
  });
  EXPECT_EQ(dlg.calls().size(), 1u);
  EXPECT_EQ(dialogos, 1);
  EXPECT_EQ(LinhasCxp(pdv), (std::vector<std::string>{"A|" + d1 + "|08:00:00|1", "F|" + d1 + "|23:59:00|1"}));
  EXPECT_EQ(ContaLinhas(empresa, "TbVenda"), 1);
  EXPECT_EQ(ContaLinhas(empresa, "TbMsp"), 1);
  EXPECT_EQ(ContaLinhas(pdv, "TbVenPDV") + ContaLinhas(pdv, "TbMspPDV"), 0);
  EXPECT_EQ(iniDepois, d0 + " fechado");
  EXPECT_EQ(linhas, 2) << "the interrupted sale restored after the closing";
  const std::string log = inst.leProg("Temp/VOZ-eventos.log");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  // The screen closed: the closed day stays closed, and the next start asks
  // nothing about it and brings the sale back again.
  EXPECT_EQ(Ini("gerais", "data_pdv") + " " + Ini("gerais", "modo_caixa"), d0 + " fechado");
  ScriptedDialogs outra;
  linhas = -1;
  Executa([&](venda::TForPri& tela) { linhas = tela.LinhasItens(); });
  EXPECT_TRUE(outra.calls().empty());
  EXPECT_EQ(dialogos, 1);
  EXPECT_EQ(linhas, 2);
  EXPECT_EQ(ContaLinhas(pdv, "TbCxp"), 2);
  EXPECT_EQ(Ini("gerais", "modo_caixa"), "fechado");
}

// A forced closing whose first OK fails is not done: its message, the
// dialog stays, no "F" row, the order where the failure left it and VOZ.INI
// byte for byte as it was. OK again closes the day once.
struct OkQueFalha {
  const char* caso;
  const char* senha;                             // typed for the first OK
  enum { Nenhuma, Transferencia, Linha } falha;  // whose first write fails
  const char* mensagem;                          // with a fault, followed by the failed call's own words
  int pedidosNaRetaguarda;                       // after the first OK
};

void PrintTo(const OkQueFalha& c, std::ostream* os) { *os << c.caso; }

class FechamentoQueFalha : public CaixaPontaAPonta, public ::testing::WithParamInterface<OkQueFalha> {};

TEST_P(FechamentoQueFalha, IsNotDoneAndOkAgainClosesTheDayOnce) {
  const OkQueFalha& c = GetParam();
  const std::string d1 = rtl::FormatDateTime("dd/mm/yy", rtl::Date() - 1),
                    d0 = rtl::FormatDateTime("dd/mm/yy", rtl::Date());
  const std::string empresa = resumo.local + "Tabelas/001";
  DiaComPedidoOntem();
  venda::TGuardaGanchosVenda ganchosVenda;
  const auto transfere = venda::GanchosVenda.TransfereNoFechamento;
  int transferencias = 0;
  venda::GanchosVenda.TransfereNoFechamento = [&](core::TWinPdv& w) {
    const bool ok = transfere(w);
    if (++transferencias == 1 && c.falha == OkQueFalha::Linha) paradox::crashtest::failAtOwnWrite(1);
    return ok;
  };
  struct Estado {
    bool aberto = false;
    std::vector<std::string> fechamentos;
    int pedidos = -1, pedidosPdv = -1;
    std::string ini;
  };
  Estado antes, depois, fim;
  auto estado = [&](QDialog& d) {
    return Estado{d.isVisible(),
                  venda_test::LinhasTabela(pdv, "TbCxp", {"FLG_CXP", "DTA_CXP", "TIM_CXP", "OPE_CXP"}, "FLG_CXP", "F"),
                  ContaLinhas(empresa, "TbVenda") + ContaLinhas(empresa, "TbMsp"),
                  ContaLinhas(pdv, "TbVenPDV") + ContaLinhas(pdv, "TbMspPDV"), inst.leProg("VOZ.INI")};
  };
  core::Ganchos.ExecutaModal = [&](QDialog& d) {
    if (EntraNaSessao(d)) return;
    auto* f = dynamic_cast<venda::TForF9*>(&d);
    if (!f) return (void)d.exec();
    f->show();
    QApplication::setActiveWindow(f);
    antes = estado(d);
    auto ok = [&](const char* senha) {
      f->Ed_Senha->clear();
      QTest::keyClicks(f->Ed_Senha, senha);
      f->btOk->click();
    };
    // Only this thread's writes count: the storage's background work takes no fault.
    if (c.falha == OkQueFalha::Transferencia) paradox::crashtest::failAtOwnWrite(1);
    ok(c.senha);
    paradox::crashtest::failAtOwnWrite(0);
    depois = estado(d);
    ok("1234");
    fim = estado(d);
    if (f->isVisible()) f->close();
  };
  ScriptedDialogs dlg;
  dlg.expect("Foi detectado que o fechamento do dia anterior não foi feito.\r\nExecutar fechamento", ModalResult::OK);
  dlg.expect(ModalResult::OK);
  Executa([](venda::TForPri&) {});
  paradox::crashtest::failAtOwnWrite(0);
  const std::vector<std::string> textos = dlg.texts();
  ASSERT_EQ(textos.size(), 2u);
  if (c.falha == OkQueFalha::Nenhuma) {
    EXPECT_EQ(textos[1], c.mensagem);
  } else {
    EXPECT_TRUE(textos[1].starts_with(c.mensagem) && textos[1].ends_with(": Input/output error")) << textos[1];
  }

  EXPECT_TRUE(depois.aberto);
  EXPECT_TRUE(depois.fechamentos.empty());
  EXPECT_EQ(depois.pedidos, 2 * c.pedidosNaRetaguarda);
  EXPECT_EQ(depois.pedidosPdv, 2 * (1 - c.pedidosNaRetaguarda));
  EXPECT_EQ(depois.ini, antes.ini);
  EXPECT_FALSE(fim.aberto);
  EXPECT_EQ(fim.fechamentos, std::vector<std::string>{"F;" + d1 + ";23:59:00;1"});
  EXPECT_EQ(fim.pedidos, 2) << "the order and its item in the back office once";
  EXPECT_EQ(fim.pedidosPdv, 0);
  EXPECT_EQ(Ini("gerais", "data_pdv") + " " + Ini("gerais", "modo_caixa") + " " + Ini("gerais", "numero_caixa"),
            d0 + " fechado 2");
}

INSTANTIATE_TEST_SUITE_P(Casos, FechamentoQueFalha,
                         ::testing::Values(OkQueFalha{"WrongPasswordThenTheRightOne", "9999", OkQueFalha::Nenhuma,
                                                      "Operador não encontrado!", 0},
                                           OkQueFalha{"FaultAtTheTransfersFirstWrite", "1234",
                                                      OkQueFalha::Transferencia,
                                                      "Não foi possível abrir tabelas para o form  Vuzavudov\r\n", 0},
                                           OkQueFalha{"FaultAtTheRowsWrite", "1234", OkQueFalha::Linha,
                                                      "Não foi possível gravar registro!\r\n", 1}),
                         [](const ::testing::TestParamInfo<OkQueFalha>& i) { return std::string(i.param.caso); });

}  // namespace
