// The session rules of the activation: the day-change check, the restore of an
// interrupted sale and the LOCAL-mode restriction.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include "pdv/core/inicio.h"
#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/status.h"
#include "pdv/core/vocabulario.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/screen/fiscal.h"
#include "pdv/sale/screen/operacoes.h"
#include "pdv/sale/tests/venda_fixture.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

// The till dialog, answered by Cancel.
void CancelaCaixa(QDialog& d) {
  d.show();
  d.findChild<QPushButton*>("btCancelar")->click();
}
const std::string FECHAMENTO = "Foi detectado que o fechamento do dia anterior não foi feito.\r\nExecutar fechamento";

class Sessao : public venda_test::Venda {
 protected:
  void Fechamento(int operador, rtl::TDateTime dia, int nop) {
    Linhas(TbCxp, {{"nop_cxp=" + std::to_string(nop), "ope_cxp=" + std::to_string(operador), "flg_cxp=F"}});
    TbCxp.Last();
    TbCxp.Edit();
    TbCxp.FieldByName("dta_cxp")->SetAsDateTime(dia);
    TbCxp.Post();
  }
  // A sale saved on till 4 (seller 5, condition 2), to be restored.
  void PreparaVendaSalva() {
    Prepara(
        "modo=venda\r\n[gerais]\r\nnumero_caixa=4\r\n[salvo]\r\nvenda=1\r\narquivo=0\r\nvendedor=5\r\n"
        "cliente=0\r\ncondicao=2\r\npedido=0\r\n");
  }
};

class ImpressoraFalsa : public venda::ImpressoraFiscal {
 public:
  bool Carregada() const override { return true; }
  bool InicializaECF(bool) override { return true; }
  bool AbreCupomECF() override { return abre; }
  bool VendeItemECF(const venda::ItemFiscal&) override { return true; }
  bool EmiteReducaoZ() override { return ++reducoes, true; }
  int ReducaoZPendente() override { return pendente; }
  int reducoes = 0, pendente = -1;
  bool abre = true;
};

TEST_F(Sessao, DayChangeCheck) {
  Prepara("modo=venda\r\n");
  const rtl::TDateTime hoje = rtl::Date(), ontem = hoje - 1;
  Fechamento(3, hoje, 1);   // another operator's closing
  Fechamento(7, ontem, 2);  // this operator's, on the VOZ day itself
  struct Caso {
    const char* nome;
    rtl::TDateTime dataPdv;
    int caixa, modo, local, operador;
    std::vector<std::string> mensagens;
    bool resultado;
    rtl::TDateTime diaDepois;
    int caixaDepois;
  };
  core::Ganchos.ExecutaModal = CancelaCaixa;
  const Caso casos[] = {
      {"today", hoje, 1, 2, 0, 7, {}, true, hoje, 1},
      {"yesterday, register closed", ontem, 0, 2, 0, 7, {}, true, hoje, 0},
      {"no VOZ day in VOZ.INI", -1, 0, 2, 0, 7, {}, true, hoje, 0},
      {"yesterday, register open, order mode", ontem, 1, 3, 0, 7, {}, true, ontem, 1},
      {"yesterday, closed by this operator after the VOZ day", ontem - 1, 1, 2, 0, 7, {}, true, hoje, 0},
      {"yesterday, no closing: the forced closing, cancelled", ontem, 1, 4, 0, 7, {FECHAMENTO}, false, ontem, 1},
      {"LOCAL mode keeps the day open", ontem, 1, 2, 1, 7, {}, true, ontem, 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    w().DataHoje = hoje;
    w().DataPdv = c.dataPdv;
    w().CaixaAberto = c.caixa;
    w().Modo = static_cast<core::TModoOperacao>(c.modo);
    w().GravacaoLocal = c.local;
    w().Operador = c.operador;
    w().NumeroCaixa = 2;  // the period opened after that closing
    ScriptedDialogs dlg;
    for (const auto& m : c.mensagens) dlg.expect(m, ModalResult::OK);
    EXPECT_EQ(form->VerificaMudancaDia(), c.resultado);
    EXPECT_EQ(w().DataPdv, c.diaDepois);
    EXPECT_EQ(w().CaixaAberto, c.caixaDepois);
    EXPECT_EQ(w().CodigoDialogo, core::dlgNenhum);
  }
}

TEST_F(Sessao, LocalModeOffersTheZReportWithAPrinterInUse) {
  Prepara("modo=venda\r\n");
  ImpressoraFalsa ecf;
  venda::GanchosVenda.Impressora = &ecf;
  w().DataPdv = w().DataHoje - 1;
  w().GravacaoLocal = true;
  w().Ecf.EmUso = true;
  ScriptedDialogs dlg;
  EXPECT_TRUE(form->VerificaMudancaDia());
  EXPECT_EQ(ecf.reducoes, 1);
  EXPECT_EQ(w().Ecf.Encerrada, 1);
  EXPECT_EQ(w().Ecf.Ativa, 1);
  // With the register open in LOCAL mode the register dialog is refused.
  dlg.expect("Caixa não pode ser fechado, pois o sistema de arquivos\r\n está em modo LOCAL",
             vcl::DlgType::Confirmation, vcl::DlgButtons::OK, ModalResult::OK);
  EXPECT_FALSE(form->AbreFechaCaixa(core::dlgFechamentoForcado));
}

// The till closed (at F9) and the VOZ day behind today: the printer's day
// may still owe its Z, which the day check offers with the forced closing's
// question: at once when the printer is in use, else once it starts. A
// printer that cannot tell is asked once, warned that a Z with nothing owed
// closes today's day. A refused opening offers it when the printer's status
// says its day needs the Z or, when its family cannot tell, when the clock
// has passed the VOZ day (a station left up across midnight).
TEST_F(Sessao, TheZOfADayLeftWithTheTillClosedIsOffered) {
  Prepara("modo=venda\r\n");
  ImpressoraFalsa ecf;
  venda::GanchosVenda.Impressora = &ecf;
  const rtl::TDateTime hoje = rtl::Date(), ontem = hoje - 1, anteontem = hoje - 2;
  auto pergunta = [](rtl::TDateTime dia, bool semCerteza) {
    return "Impressora Fiscal (ECF)\r\nSe ainda não foi emitida a \"Redução Z\" do dia " +
           rtl::FormatDateTime("dd/mm/yyyy", dia) + "\r\npoderá ser emitida agora.\r\n" +
           (semCerteza ? "A impressora não informa se a redução está pendente: emitida sem movimento pendente, ela "
                         "encerra o dia fiscal de hoje.\r\n"
                       : "") +
           "Deseja emití-la?";
  };
  w().DataHoje = hoje;
  w().CaixaAberto = false;
  {
    ScriptedDialogs dlg;
    w().DataPdv = ontem;
    w().Ecf.EmUso = true;
    dlg.expect(pergunta(ontem, true), ModalResult::Yes);
    EXPECT_TRUE(form->VerificaMudancaDia());
    EXPECT_EQ(ecf.reducoes, 1);
    EXPECT_EQ(w().DataPdv, hoje);
  }
  {
    ScriptedDialogs dlg;
    w().DataPdv = anteontem;
    w().Ecf.EmUso = false;
    EXPECT_TRUE(form->VerificaMudancaDia());
    dlg.expect(pergunta(anteontem, true), ModalResult::No);
    form->AtivaECF();
    form->AtivaECF();
    EXPECT_EQ(ecf.reducoes, 1);
  }
  const struct Caso {
    int pendente;
    rtl::TDateTime diaPdv;
    rtl::TDateTime perguntado;  // 0: not offered
  } casos[] = {{1, hoje, ontem}, {1, hoje, ontem}, {0, ontem, 0}, {-1, hoje, 0}, {-1, ontem, ontem}};
  ecf.abre = false;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.pendente);
    ecf.pendente = c.pendente;
    w().DataPdv = c.diaPdv;
    const int antes = ecf.reducoes;
    ScriptedDialogs dlg;
    if (c.perguntado) dlg.expect(pergunta(c.perguntado, c.pendente < 0), ModalResult::Yes);
    EXPECT_FALSE(form->AbreCupomVenda());
    EXPECT_EQ(ecf.reducoes, antes + (c.perguntado ? 1 : 0));
  }
}

// A printer set in use that this run has not started (the program started
// with the till closed): a direct sale starts it and goes on its coupon; a
// printer that does not start refuses the sale, saying why. Never an
// invoice in the coupon's place.
TEST_F(Sessao, ADirectSaleWithThePrinterNotStartedStartsItOrIsRefused) {
  struct Impressora : ImpressoraFalsa {
    bool InicializaECF(bool) override { return ++inicios, inicia; }
    bool AbreCupomECF() override { return ++cupons, true; }
    int NumeroCupomECF() override { return 41 + cupons; }
    venda::EstadoCupomECF EstadoCupom() override { return {true, 41 + cupons, false}; }
    int inicios = 0, cupons = 0;
    bool inicia = true;
  };
  const struct Caso {
    const char* usar;
    bool inicia;
    int inicios, cupons;
    bool aberta;
    std::vector<std::string> mensagens;
  } casos[] = {
      {"sim", true, 1, 1, true, {}},
      {"SIM", true, 1, 1, true, {}},
      {"sim",
       false,
       1,
       0,
       false,
       {"ECF não ativa!",
        "A impressora fiscal não está ativa: a venda não pode ser feita sem o seu cupom fiscal.\r\n"
        "Verifique a impressora e abra o caixa (F9)."}},
      {"nao", true, 0, 0, true, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.usar) + (c.inicia ? " starts" : " does not start"));
    TearDown();
    SetUp();
    Prepara("modo=venda\r\n");
    Impressora ecf;
    ecf.inicia = c.inicia;
    venda::GanchosVenda.Impressora = &ecf;
    core::ParamGerais.usar_ecf = c.usar;
    w().CaixaAberto = false;
    w().Ecf.EmUso = false;
    w().Ecf.Ativa = false;
    ScriptedDialogs dlg;
    for (const auto& m : c.mensagens) dlg.expect(m, ModalResult::OK);
    DigitaCabecalho();
    EXPECT_EQ(w().Venda.Aberta, c.aberta);
    EXPECT_EQ(ecf.inicios, c.inicios);
    EXPECT_EQ(ecf.cupons, c.cupons);
    EXPECT_EQ(form->Cupom().Situacao() == fiscal::TCupomFiscal::Estado::Aberto, c.cupons > 0);
    core::ParamGerais.usar_ecf = "nao";
  }
}

TEST_F(Sessao, RestoresAnInterruptedSale) {
  Linhas(TbTmpPdv, {{"sta_tmp=5", "ite_tmp=000001", "vun_tmp=5,5", "qtd_tmp=2", "vde_tmp=0", "vto_tmp=11"},
                    {"sta_tmp=6", "ite_tmp=000002", "vun_tmp=6", "qtd_tmp=1", "vde_tmp=0", "vto_tmp=6"},
                    {"sta_tmp=1"},
                    {"sta_tmp=8", "ite_tmp=000099", "vun_tmp=1,25", "qtd_tmp=1", "vde_tmp=0,25", "vto_tmp=1"}});
  PreparaVendaSalva();
  ScriptedDialogs dlg;
  ASSERT_TRUE(form->RecuperaVendaSalva());
  EXPECT_EQ(w().Venda.Aberta, 1);
  EXPECT_EQ(w().CaixaAberto, 1);
  EXPECT_EQ(w().NumeroCaixa, 4);
  EXPECT_EQ(w().Venda.Vendedor, 5);
  EXPECT_EQ(w().Venda.Condicao, 2);
  EXPECT_EQ(w().Venda.ColunaPreco, "2");
  EXPECT_DOUBLE_EQ(w().Venda.Total, 12);
  EXPECT_DOUBLE_EQ(w().Venda.ItensCancelados, 6);
  ASSERT_EQ(form->LinhasItens(), 2);
  EXPECT_EQ(form->LinhaItem(0), "1;ARROZ TIPO 1;5,50;0,00;2,00;11,00");
  EXPECT_EQ(form->LinhaItem(1), "4;;1,25;0,25;1,00;1,00");
  EXPECT_EQ(form->LMDSimpleLabel12->text().toStdString(), "Vendedor : JOAO SILVA");
  EXPECT_EQ(form->slCliente->text().toStdString(), "Cliente : ");
  EXPECT_FALSE(form->Ed_Vend->isEnabled() || form->Ed_Cond->isEnabled() || form->Ed_Cli->isEnabled());
  // The condition's load saved the sale again, now as open.
  EXPECT_NE(inst->leProg("VOZ.INI").find("venda=1"), std::string::npos);
  EXPECT_TRUE(dlg.calls().empty());
}

// Every row that stands is restored, whatever its status but the cancelled
// one: shown and in the total, the total the close counts (TotalVenda). A
// row without an item (status 1) has nothing to show.
TEST_F(Sessao, ARestoredSaleShowsAndCountsEveryRowThatStands) {
  Linhas(TbTmpPdv, {{"sta_tmp=4", "ite_tmp=000001", "vun_tmp=2,5", "qtd_tmp=1", "vde_tmp=0", "vto_tmp=2,5"},
                    {"sta_tmp=1"},
                    {"sta_tmp=3", "ite_tmp=000099", "vun_tmp=1,1", "qtd_tmp=2", "vde_tmp=0", "vto_tmp=2,2"},
                    {"sta_tmp=6", "ite_tmp=000002", "vun_tmp=6", "qtd_tmp=1", "vde_tmp=0", "vto_tmp=6"},
                    {"sta_tmp=5", "ite_tmp=000001", "vun_tmp=0,1", "qtd_tmp=1", "vde_tmp=0", "vto_tmp=0,1"}});
  PreparaVendaSalva();
  ScriptedDialogs dlg;
  ASSERT_TRUE(form->RecuperaVendaSalva());
  ASSERT_EQ(form->LinhasItens(), 3);
  EXPECT_EQ(form->LinhaItem(0), "1;ARROZ TIPO 1;2,50;0,00;1,00;2,50");
  EXPECT_EQ(form->LinhaItem(1), "3;;1,10;0,00;2,00;2,20");
  EXPECT_EQ(form->LinhaItem(2), "5;ARROZ TIPO 1;0,10;0,00;1,00;0,10");
  EXPECT_EQ(w().Venda.Total, 4.8);
  EXPECT_EQ(w().Venda.Total, venda::TotalVenda());
  EXPECT_EQ(w().Venda.ItensCancelados, 6);
  EXPECT_EQ(form->Ed_Total->text().toStdString(), "4,80");
}

// The restored totals are sums of cents: 0,10 + 0,20 is 0,30, the value the
// header's cancelled items field keeps, not the binary sum a hair above it.
TEST_F(Sessao, ARestoredSaleSumsItsLinesInCents) {
  Linhas(TbTmpPdv, {{"sta_tmp=5", "ite_tmp=000001", "vun_tmp=0,1", "qtd_tmp=1", "vde_tmp=0", "vto_tmp=0,1"},
                    {"sta_tmp=6", "ite_tmp=000002", "vun_tmp=0,1", "qtd_tmp=1", "vde_tmp=0", "vto_tmp=0,1"},
                    {"sta_tmp=5", "ite_tmp=000001", "vun_tmp=0,2", "qtd_tmp=1", "vde_tmp=0", "vto_tmp=0,2"},
                    {"sta_tmp=6", "ite_tmp=000002", "vun_tmp=0,2", "qtd_tmp=1", "vde_tmp=0", "vto_tmp=0,2"}});
  PreparaVendaSalva();
  ScriptedDialogs dlg;
  ASSERT_TRUE(form->RecuperaVendaSalva());
  EXPECT_EQ(w().Venda.Total, 0.3);
  EXPECT_EQ(w().Venda.ItensCancelados, 0.3);
}

TEST_F(Sessao, ARestoredSaleKeepsTheTablesFoundAtStartUp) {
  struct Caso {
    int detectado, salvo;
  } casos[] = {{0, 1}, {1, 0}, {0, 0}, {1, 1}};
  for (const Caso& c : casos) {
    SCOPED_TRACE("found " + std::to_string(c.detectado) + ", saved " + std::to_string(c.salvo));
    TearDown();
    SetUp();
    Linhas(TbTmpPdv, {{"sta_tmp=5", "ite_tmp=000001", "vun_tmp=5,5", "qtd_tmp=2", "vde_tmp=0", "vto_tmp=11"}});
    Prepara("modo=venda\r\n[salvo]\r\nvenda=1\r\narquivo=" + std::to_string(c.salvo) +
            "\r\nvendedor=5\r\ncondicao=2\r\n");
    w().GravacaoLocal = c.detectado;
    ScriptedDialogs dlg;
    ASSERT_TRUE(form->RecuperaVendaSalva());
    EXPECT_EQ(w().Venda.Aberta, 1);
    EXPECT_EQ(w().GravacaoLocal, c.detectado);
  }
}

// A sale restored on a closed till (a forced closing of its day among the
// ways there) opens the till in memory for itself only: abandoned, it gives
// the till back closed, and F9 offers the opening, not a second closing.
TEST_F(Sessao, ARestoredSaleOnAClosedTillGivesItBackWhenItEnds) {
  Linhas(TbTmpPdv, {{"sta_tmp=5", "ite_tmp=000001", "vun_tmp=5,5", "qtd_tmp=2", "vde_tmp=0", "vto_tmp=11"}});
  PreparaVendaSalva();
  w().CaixaAberto = false;
  ScriptedDialogs dlg;
  ASSERT_TRUE(form->RecuperaVendaSalva());
  EXPECT_EQ(w().CaixaAberto, 1);
  dlg.expect("Abandonar rotina de venda que está em andamento ?", ModalResult::Yes);
  EXPECT_EQ(form->TrataTeclaFuncao(Qt::Key_Escape, false), 0);
  EXPECT_EQ(w().Venda.Aberta, 0);
  EXPECT_EQ(w().CaixaAberto, 0);
}

TEST_F(Sessao, NothingToRestore) {
  ScriptedDialogs dlg;
  // An empty table restores nothing although VOZ.INI says a sale was open.
  Prepara("modo=venda\r\n[salvo]\r\nvenda=1\r\nvendedor=5\r\n");
  EXPECT_TRUE(form->RecuperaVendaSalva());
  EXPECT_EQ(w().Venda.Aberta, 0);
  // Rows but no open sale saved.
  Linhas(TbTmpPdv, {{"sta_tmp=5", "ite_tmp=000001", "vto_tmp=11"}});
  Prepara("modo=venda\r\n[salvo]\r\nvenda=0\r\n");
  EXPECT_TRUE(form->RecuperaVendaSalva());
  EXPECT_EQ(form->LinhasItens(), 0);
  // No VOZ.INI: the screen cannot go on.
  rtl::DeleteFile(core::ArquivoVozIni());
  dlg.expect("Arquivo VOZ.INI, não encontrado", ModalResult::OK);
  EXPECT_FALSE(form->RecuperaVendaSalva());
}

TEST_F(Sessao, LocalModeWithoutPrinterSellsAsOrders) {
  Prepara("modo=venda\r\n");
  w().GravacaoLocal = true;
  ScriptedDialogs dlg;
  dlg.expect(
      "ECF não está ativa.\r\nModo de gravação LOCAL, \r\nexige que o modo de uso VENDA seja com ECF\r\n"
      "Mudando para modo de uso PEDIDO.",
      ModalResult::OK);
  form->VerificaModoLocal();
  EXPECT_EQ(w().Modo, core::modoPedido);
  EXPECT_EQ(form->LbModo->text().toStdString(), "Pedido");
  EXPECT_NE(inst->leProg("VOZ.INI").find("modo=venda"), std::string::npos);
}

TEST_F(Sessao, ModeCaptionIsTheAppearancesAndTheModeLayoutKeepsIt) {
  const std::pair<const char*, const char*> casos[] = {
      {"consulta", "Consulta Produtos"}, {"venda", "Venda"}, {"pedido", "Pedido"}, {"caixa", "Caixa"}};
  for (const auto& [palavra, caption] : casos) {
    SCOPED_TRACE(palavra);
    Prepara(std::string("modo=") + palavra + "\r\n", core::TextoParaModo(palavra));
    EXPECT_EQ(form->LbModo->text().toStdString(), caption);
  }
}

TEST_F(Sessao, StatusTextsShowOnTheScreenWhileTheyLast) {
  Prepara("modo=venda\r\n");
  {
    ScriptedDialogs dlg;
    ASSERT_TRUE(form->FormActivate());
  }
  EXPECT_FALSE(form->Barra->isVisible());
  core::MostraStatus("Gravando Pedido");
  EXPECT_TRUE(form->Barra->isVisible());
  bool visto = false;
  for (QLabel* painel : form->Barra->findChildren<QLabel*>()) visto = visto || painel->text() == "Gravando Pedido";
  EXPECT_TRUE(visto);
  core::MostraStatus("");
  EXPECT_FALSE(form->Barra->isVisible());
}

TEST_F(Sessao, ActivationAppliesHeaderDefaultsAndFailedDayCheckClosesTheScreen) {
  Prepara(
      "modo=venda\r\npega_vendedor=sim\r\nvendedor_padrao=6\r\npega_condicao=sim\r\ncondicao_padrao=77\r\n"
      "[gerais]\r\ndata_pdv=01/01/20\r\ncaixa_aberto=0\r\n");
  {
    ScriptedDialogs dlg;
    ASSERT_TRUE(form->FormActivate());
  }
  EXPECT_EQ(form->Ed_Vend->text().toStdString(), "MARIA");
  EXPECT_EQ(form->CodigoVendedor, 6);
  EXPECT_EQ(form->Ed_Cond->text().toStdString(), "");  // no condition 77
  EXPECT_EQ(form->CodigoCondicao, 0);
  EXPECT_EQ(w().DataPdv, rtl::Date());
  // An open register left from an earlier day, with no closing: the screen closes.
  w().DataPdv = rtl::Date() - 3;
  w().CaixaAberto = true;
  core::GravaPdvIni(core::GrupoPdvIni::Tudo, w());
  inst->EscreveVozIni(
      "modo=venda\r\n[salvo]\r\nvenda=1\r\nvendedor=5\r\n[gerais]\r\nmodo_caixa=aberto\r\n"
      "data_pdv=" +
      rtl::DateToStr(rtl::Date() - 3) + "\r\n");
  const std::string antes = inst->leProg("VOZ.INI");
  bool fechou = false;
  QObject::connect(form.get(), &venda::TForPri::Fechada, [&] { fechou = true; });
  core::Ganchos.ExecutaModal = CancelaCaixa;
  ScriptedDialogs dlg;
  dlg.expect(FECHAMENTO, ModalResult::OK);
  EXPECT_FALSE(form->FormActivate());
  EXPECT_TRUE(fechou);
  // The cancelled closing writes nothing: the saved sale is still there.
  EXPECT_EQ(inst->leProg("VOZ.INI"), antes);
  core::LimpaFimSolicitado();
}

}  // namespace
