// The demo installation with its simulated fiscal printer, driven as a
// cashier does from another current folder: the printer's day starts at the
// login, a sale is rung up, and its closing pays and closes the coupon and records the order under its number.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pdv/core/Uniapr.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/inicio.h"
#include "pdv/core/parametros.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tests/entra_no_login.h"
#include "pdv/core/tests/fixture.h"
#include "pdv/core/winpdv.h"
#include "pdv/fiscal/ecf.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/ganchos_venda.h"
#include "pdv/sale/screen/sale_entry.h"
#include "pdv/sale/tests/pagamento_teste.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/ecf/sim/sim_test_api.h"
#include "platform/ini/inifile.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "tests/roda_programa.h"
#include "tools/voz-demo/installer.h"

namespace {

using venda_test::Digita;
using venda_test::Enter;

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

std::string Le(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

struct Pedido {
  std::string status;
  int cupom = -1;
  std::string serie;
  double total = 0;
};

std::vector<Pedido> Pedidos(const std::string& pasta, const char* tabela) {
  std::vector<Pedido> r;
  bde::TTable t;
  t.DatabaseName = pasta;
  t.TableName = tabela;
  t.Open();
  for (t.First(); !t.Eof(); t.Next())
    r.push_back({t.FieldByName("STA_MSA")->AsString(), static_cast<int>(t.FieldByName("CPF_MSA")->AsInteger()),
                 t.FieldByName("NSF_MSA")->AsString(), t.FieldByName("TOT_MSA")->AsFloat()});
  return r;
}

std::string Valor(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  std::string s = b;
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

// Each test on both printer paths: the fiscal library's (its printer
// MP20FI32) and the direct one of Termica "SIM" (BEMAFI32). `recusa`: how the
// path's box of a refusal begins.
struct Caminho {
  const char* nome;
  bool direta;
  const char* simulador;
  const char* recusa;
};
void PrintTo(const Caminho& c, std::ostream* os) { *os << c.nome; }
class DemoComImpressora : public ::testing::TestWithParam<Caminho> {
 protected:
  const std::string simulador_ = GetParam().simulador;
  // The installation `resumo` set on the case's path.
  void NoCaminho(const demo::Resumo& resumo) const {
    if (GetParam().direta) ini::TIniFile(resumo.ini).WriteString("funcionamento", "Termica", "SIM");
  }
};
INSTANTIATE_TEST_SUITE_P(Caminho, DemoComImpressora,
                         ::testing::Values(Caminho{"Biblioteca", false, "MP20FI32", "Erro na impressora fiscal:"},
                                           Caminho{"Direta", true, "BEMAFI32", "Erro de Execução na Função."}),
                         [](const ::testing::TestParamInfo<Caminho>& i) { return std::string(i.param.nome); });

// The library let go and its file gone: the reload fails with its own
// message, and the printer's start that follows says once that the printer
// is not active.
TEST_P(DemoComImpressora, AFailedReloadThenThePrintersStartSaysItIsNotActiveOnce) {
  const paradox::crashtest::SkipSyncScope skipSync;  // content is checked, not durability
  core_test::Instalacao inst;
  const std::string prog = inst.dir.path() + "/prog";
  const demo::Resumo resumo = venda_test::InstalaDemoComImpressora(prog, VOZ_PASTA_BIBLIOTECAS);
  ASSERT_TRUE(resumo.falhas.empty());
  NoCaminho(resumo);
  venda::TGuardaGanchosVenda ganchosVenda([](venda::TGanchosVenda& g) { g.Impressora = &fiscal::Impressora(); });
  core::TGuardaGanchos ganchos([](core::TGanchos& g) { g.CarregaECF = fiscal::CarregaECF; });
  venda::LigaAoLogin();
  std::vector<std::string> textos;
  int recarga = -1;
  ScriptedDialogs nenhum;
  venda_test::RodaPrograma("ADMIN", "1234", [&](venda::TForPri& tela) {
    ASSERT_TRUE(core::WinPdv->Ecf.Ativa);
    fiscal::LiberaECF();
    std::filesystem::remove(core::PastaPrograma() + "libprymex.so");
    venda_test::SempreSim dlg;
    recarga = core::Ganchos.CarregaECF();
    tela.AtivaECF();
    textos = dlg.textos;
  });
  EXPECT_EQ(recarga, 0);
  EXPECT_EQ(textos, (std::vector<std::string>{"Arquivo 'PRYMEX.DLL' necessário para o funcionamento da ECF não foi "
                                              "encontrado.\r\nECF não disponível!",
                                              "ECF não ativa!"}));
}

// Two installations with their printers, the program run on each in turn in
// this process: each run's printer works in its own installation's folder,
// whatever folder the run before gave the printer's libraries.
TEST_P(DemoComImpressora, EachInstallationRunInTurnHasItsOwnPrinter) {
  const paradox::crashtest::SkipSyncScope skipSync;  // content is checked, not durability
  venda::TGuardaGanchosVenda ganchosVenda([](venda::TGanchosVenda& g) { g.Impressora = &fiscal::Impressora(); });
  core::TGuardaGanchos ganchos([](core::TGanchos& g) { g.CarregaECF = fiscal::CarregaECF; });
  venda::LigaAoLogin();
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    core_test::Instalacao inst;
    const std::string prog = inst.dir.path() + "/prog";
    const demo::Resumo resumo = venda_test::InstalaDemoComImpressora(prog, VOZ_PASTA_BIBLIOTECAS);
    ASSERT_TRUE(resumo.falhas.empty());
    NoCaminho(resumo);
    int ativa = -1;
    ScriptedDialogs nenhum;  // the login and the printer's start ask nothing
    venda_test::RodaPrograma("ADMIN", "1234", [&](venda::TForPri&) { ativa = core::WinPdv->Ecf.Ativa; });
    EXPECT_EQ(ativa, 1);
    EXPECT_FALSE(Le(prog + "/ECF/" + simulador_ + ".journal").empty());
  }
}

// The demo installed with its printer under `inst`, the payment dialog on
// or off (Tela_financeiro), the value fields skipped.
demo::Resumo InstalaComImpressora(core_test::Instalacao& inst, const char* financeiro) {
  const demo::Resumo resumo = venda_test::InstalaDemoComImpressora(inst.dir.path() + "/prog", VOZ_PASTA_BIBLIOTECAS);
  ini::TIniFile ini(resumo.ini);
  ini.WriteString("funcionamento", "Tela_financeiro", financeiro);
  ini.WriteString("funcionamento", "Campos_Valor", "sim");
  return resumo;
}

// What one sale left behind.
struct Venda {
  int itensCupom = -1, aberta = -1, pagamentos = -1;
  std::string total;
  std::vector<std::string> dialogos;
};

// The demo installed with its printer, then one session of VOZ started from
// another folder: two sales of three items, the first with the amount
// received typed on the screen (condition 1), the second on a plan through
// the payment dialog (condition 3).
TEST_P(DemoComImpressora, SalesRungUpPayAndCloseTheirCouponsAndRecordTheOrdersUnderTheirNumbers) {
  const paradox::crashtest::SkipSyncScope skipSync;  // content is checked, not durability
  core_test::Instalacao inst;
  const std::string prog = inst.dir.path() + "/prog";
  const demo::Resumo resumo = InstalaComImpressora(inst, "sim");
  ASSERT_TRUE(resumo.falhas.empty());
  NoCaminho(resumo);
  const std::filesystem::path antes = std::filesystem::current_path();
  const std::string outra = inst.dir.path() + "/outra";
  std::filesystem::create_directories(outra);
  std::filesystem::current_path(outra);

  venda::TGuardaGanchosVenda ganchosVenda([](venda::TGanchosVenda& g) { g.Impressora = &fiscal::Impressora(); });
  core::TGuardaGanchos ganchos([](core::TGanchos& g) { g.CarregaECF = fiscal::CarregaECF; });
  venda::LigaAoLogin();

  int ativa = -1;
  Venda vendas[2];
  struct {
    int aberta = -1, depois = -1;
    size_t pedidos = 99;
    std::vector<std::string> dialogos;
  } recusa;
  ScriptedDialogs nenhum;  // the login and the printer's start ask nothing
  venda_test::RodaPrograma("ADMIN", "1234", [&](venda::TForPri& aberta) {
    venda::TForPri* const tela = &aberta;
    ativa = core::WinPdv->Ecf.Ativa;
    for (int i = 0; i < 2; ++i) {
      const bool financeiro = i == 0;
      Venda& v = vendas[i];
      core::ParamGerais.Tela_financeiro = financeiro ? "sim" : "nao";
      ScriptedDialogs dlg;
      Digita(tela->Ed_Vend, "1");
      Digita(tela->Ed_Cond, financeiro ? "1" : "3");
      Digita(tela->Ed_Cli, "4");
      for (const char* cdb : {"7890011000013", "7890559000025", "7890148000030"}) Digita(tela->Ed_Codigo, cdb);
      v.itensCupom = core::WinPdv->Ecf.ItensCupom;
      Digita(tela->Ed_Codigo, "");  // the total, and the amount received
      v.total = tela->Ed_Total->text().toStdString();
      dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
      venda_test::NoPagamento pagamento(venda_test::PressionaOk);
      Digita(tela->Ed_Recebido, financeiro ? "100,00" : "");
      v.pagamentos = pagamento.vezes;
      v.aberta = core::WinPdv->Venda.Aberta;
      v.dialogos = dlg.texts();
    }
    // A third sale whose total the printer refuses (paper out): nothing is
    // recorded and the sale stays open; closed again, it pays once.
    {
      core::ParamGerais.Tela_financeiro = "sim";
      ScriptedDialogs dlg;
      Digita(tela->Ed_Vend, "1");
      Digita(tela->Ed_Cond, "1");
      Digita(tela->Ed_Cli, "4");
      Digita(tela->Ed_Codigo, "7890011000013");
      Digita(tela->Ed_Codigo, "");
      ecfsim::test::SetPaper(simulador_, ecfsim::Paper::Out);
      dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
      dlg.expect(ModalResult::OK);  // the printer's error
      dlg.expect("A venda não foi gravada e continua aberta.", ModalResult::OK);
      Digita(tela->Ed_Recebido, "50,00");
      recusa.aberta = core::WinPdv->Venda.Aberta;
      recusa.dialogos = dlg.texts();
      recusa.pedidos = Pedidos(resumo.local + "Tabelas/001", "TbVenda").size() +
                       Pedidos(resumo.pathPdv + "Tabelas/001", "TbVenPDV").size();
      ecfsim::test::SetPaper(simulador_, ecfsim::Paper::Ok);
      dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
      Digita(tela->Ed_Codigo, "");
      Digita(tela->Ed_Recebido, "50,00");
      recusa.depois = core::WinPdv->Venda.Aberta;
    }
  });
  std::filesystem::current_path(antes);

  EXPECT_EQ(ativa, 1);
  EXPECT_FALSE(std::filesystem::exists(outra + "/" + simulador_ + ".roll"));
  const std::string rolo = Le(prog + "/ECF/" + simulador_ + ".roll");
  const auto pedidos = Pedidos(resumo.local + "Tabelas/001", "TbVenda");
  ASSERT_EQ(pedidos.size(), 3u);
  // The refused total: the printer's error, no row anywhere, the sale open.
  EXPECT_EQ(recusa.aberta, 1);
  ASSERT_EQ(recusa.dialogos.size(), 3u);
  EXPECT_EQ(recusa.dialogos[1].rfind(GetParam().recusa, 0), 0u) << recusa.dialogos[1];
  EXPECT_EQ(recusa.pedidos, 2u);
  EXPECT_EQ(recusa.depois, 0);
  const std::string terceiro = rolo.substr(std::min(rolo.size(), rolo.find("CUPOM FISCAL  COO:000003")));
  EXPECT_EQ(terceiro.find("DINHEIRO"), terceiro.rfind("DINHEIRO")) << terceiro;  // paid once
  EXPECT_NE(terceiro.find("DINHEIRO 50,00"), std::string::npos) << terceiro;
  EXPECT_EQ(pedidos[2].cupom, 3);
  EXPECT_EQ(pedidos[2].status, "L");
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const Venda& v = vendas[i];
    const int coo = i + 1;
    EXPECT_EQ(v.itensCupom, 3);
    EXPECT_EQ(v.aberta, 0);
    EXPECT_EQ(v.pagamentos, i == 0 ? 0 : 1);
    EXPECT_EQ(v.dialogos, std::vector<std::string>{"Confirma fechar a venda?"});
    const size_t inicio = rolo.find("CUPOM FISCAL  COO:00000" + std::to_string(coo));
    ASSERT_NE(inicio, std::string::npos) << rolo;
    const std::string cupom = rolo.substr(inicio, rolo.find("CUPOM FISCAL", inicio + 1) - inicio);
    EXPECT_NE(cupom.find("T06 7,00%"), std::string::npos) << cupom;  // the demo's rates, in their order
    EXPECT_NE(cupom.find("TOTAL " + v.total), std::string::npos) << cupom;
    // Nothing received on the plan's road: all of it is received later.
    EXPECT_NE(cupom.find(i == 0 ? "DINHEIRO 100,00" : "CONVENIO " + v.total), std::string::npos) << cupom;
    // The order, transferred to the back office, carries the coupon's number.
    const Pedido& p = pedidos[i];
    EXPECT_EQ(p.status, "L");
    EXPECT_EQ(p.cupom, coo);
    EXPECT_FALSE(p.serie.empty());
    EXPECT_EQ(Valor(p.total), v.total);
  }
  EXPECT_EQ(ini::TIniFile(resumo.ini).ReadString("salvo", "estado_ecf", ""), "");
}

// A sale paid in the payment dialog with PIX and cash: PIX above the sale is
// refused, the change comes out of the cash only, and the coupon pays PIX
// under its own name.
TEST_P(DemoComImpressora, PIXPaysTheCouponUnderItsOwnNameAndGivesNoChange) {
  const paradox::crashtest::SkipSyncScope skipSync;  // content is checked, not durability
  core_test::Instalacao inst;
  const std::string prog = inst.dir.path() + "/prog";
  const demo::Resumo resumo = InstalaComImpressora(inst, "nao");
  ASSERT_TRUE(resumo.falhas.empty());
  NoCaminho(resumo);
  venda::TGuardaGanchosVenda ganchosVenda([](venda::TGanchosVenda& g) { g.Impressora = &fiscal::Impressora(); });
  core::TGuardaGanchos ganchos([](core::TGanchos& g) { g.CarregaECF = fiscal::CarregaECF; });
  venda::LigaAoLogin();

  double total = 0;
  int aberta = -1;
  std::vector<std::string> dialogos;
  ScriptedDialogs nenhum;
  venda_test::RodaPrograma("ADMIN", "1234", [&](venda::TForPri& tela) {
    core::ParamGerais.Tela_financeiro = "nao";
    ScriptedDialogs dlg;
    Digita(tela.Ed_Vend, "1");
    Digita(tela.Ed_Cond, "1");
    Digita(tela.Ed_Cli, "4");
    Digita(tela.Ed_Codigo, "7890011000013");
    Digita(tela.Ed_Codigo, "");
    total = core::TextoParaValor(tela.Ed_Total->text().toStdString()).ToDouble();
    dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
    dlg.expect("Valor informado maior que valor a receber", ModalResult::OK);
    venda_test::NoPagamento pagamento([&](venda::TForPagto& p) {
      auto valor = [&](int coluna, QLineEdit* e, const std::string& t) {
        p.sgParcelas->setCurrentCell(0, coluna);
        Enter(p.sgParcelas);
        e->setText(QString::fromStdString(t));
        Enter(e);
        Enter(p.btCancelar);
      };
      valor(venda::TForPagto::cPIX, p.edValorRecPIX, Valor(total + 1));
      valor(venda::TForPagto::cPIX, p.edValorRecPIX, Valor(total - 1));
      valor(venda::TForPagto::cDinheiro, p.edValorRecDinh, "5,00");
      Enter(p.btOk);
    });
    Digita(tela.Ed_Recebido, "");
    aberta = core::WinPdv->Venda.Aberta;
    dialogos = dlg.texts();
  });
  paradox::crashtest::setSkipSync(false);

  ASSERT_GT(total, 1);
  EXPECT_EQ(aberta, 0);
  EXPECT_EQ(dialogos,
            (std::vector<std::string>{"Confirma fechar a venda?", "Valor informado maior que valor a receber"}));
  const std::string rolo = Le(prog + "/ECF/" + simulador_ + ".roll");
  const size_t inicio = rolo.rfind("CUPOM FISCAL  COO:");
  ASSERT_NE(inicio, std::string::npos) << rolo;
  const std::string cupom = rolo.substr(inicio);
  EXPECT_NE(cupom.find("PIX " + Valor(total - 1)), std::string::npos) << cupom;
  EXPECT_NE(cupom.find("DINHEIRO 5,00"), std::string::npos) << cupom;
  const auto pedidos = Pedidos(resumo.local + "Tabelas/001", "TbVenda");
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(Valor(pedidos[0].total), Valor(total));
  // In the back office: PIX and the cash kept (5,00 less 4,00 of change) as
  // pairs of their own.
  bde::TTable lan;
  lan.DatabaseName = resumo.local + "Tabelas/001";
  lan.TableName = "TbLanRec";
  lan.Open();
  std::vector<std::string> pagos;
  for (lan.First(); !lan.Eof(); lan.Next())
    pagos.push_back(Valor(lan.FieldByName("VAL_LAN")->AsFloat()) + ";" + lan.FieldByName("D_C_LAN")->AsString());
  std::sort(pagos.begin(), pagos.end());
  std::vector<std::string> esperados = {"1,00;C", "1,00;D", Valor(total - 1) + ";C", Valor(total - 1) + ";D"};
  std::sort(esperados.begin(), esperados.end());
  EXPECT_EQ(pagos, esperados);
}

}  // namespace
