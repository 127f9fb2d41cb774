// The sale screen as the program shows it on a demo installation: what its
// activation prepares, and the clean-ups of the table groups.
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "pdv/core/Uniapr.h"
#include "pdv/core/Uniliberar.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/inicio.h"
#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tests/fixture.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/dialogs/UniF2.h"
#include "pdv/sale/dialogs/UniF9.h"
#include "pdv/sale/recording/ganchos_gravacao.h"
#include "pdv/sale/recording/grupos_tabelas.h"
#include "pdv/sale/recording/impressao_documento.h"
#include "pdv/sale/recording/reservas.h"
#include "pdv/sale/recording/tests/gravacao_fixture.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/sale_entry.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/paradox/tests/kill_sweep.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/tests/child_process.h"
#include "platform/vcl/password_edit.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "tests/roda_programa.h"
#include "tools/voz-demo/installer.h"

namespace {

// A fresh demo installation; `Executa` runs the program on it, logs ADMIN in
// and hands the sale screen to `opera`, then ends the program.
class Demo {
 public:
  explicit Demo(const char* modo = "venda") { resumo = venda_test::InstalaDemo(inst, {}, modo); }

  int Executa(const std::function<void(venda::TForPri&)>& opera) {
    core::OperadorLogado = {};                         // each run starts as a new process would
    const paradox::crashtest::SkipSyncScope skipSync;  // content is checked, not durability
    QPointer<venda::TForPri> tela;
    core::TGuardaGanchos ganchos;
    core::Ganchos.MostraTelaVenda = [&] {
      venda::MostraTelaVenda();
      QTimer::singleShot(0, [&] {
        if (tela)
          opera(*tela);
        else
          ADD_FAILURE() << "no sale screen after the login";
        core::SolicitaFim();
      });
    };
    const int rc = venda_test::ExecutaPrograma(tela, "ADMIN", "1234");
    return rc;
  }

  core_test::Instalacao inst;
  demo::Resumo resumo;
};

using gravacao_test::SempreSim;  // an operator who answers Yes to go on

using venda_test::Digita;

// The header of the demo's sale typed in, when the sale is not open yet.
void AbreVenda(venda::TForPri& tela) {
  if (tela.Ed_Vend->isEnabled()) Digita(tela.Ed_Vend, "1");
  if (tela.Ed_Cond->isEnabled()) Digita(tela.Ed_Cond, "1");
  if (tela.Ed_Cli->isEnabled()) Digita(tela.Ed_Cli, "4");
}

// The demo's rice, `quantidade` of it, on a line of the open sale.
void VendeArroz(venda::TForPri& tela, const char* quantidade) {
  venda_test::VendeItem(tela, "7890011000013", quantidade);
}

TEST(TelaDemo, ActivationGivesTheSessionItsTablesAndRepositionsTheOperator) {
  Demo demo;
  bool tabelas = false;
  std::string operador;
  EXPECT_EQ(demo.Executa([&](venda::TForPri& tela) {
    bde::TTable& opr = core::TabPadroes->TbOpr;
    opr.First();
    while (!opr.Eof() && opr.FieldByName("NOM_OPR")->AsString() == "ADMIN") opr.Next();
    ASSERT_FALSE(opr.Eof());
    core::WinPdv->TbVenPdv = core::WinPdv->TbMspPdv = nullptr;
    ASSERT_TRUE(tela.FormActivate());
    tabelas = core::WinPdv->TbVenPdv == core::TabEmpresa->Tabela("TbVenPdv") &&
              core::WinPdv->TbMspPdv == core::TabEmpresa->Tabela("TbMspPdv") && core::WinPdv->TbVenPdv;
    operador = opr.FieldByName("NOM_OPR")->AsString();
  }),
            0);
  EXPECT_TRUE(tabelas);
  EXPECT_EQ(operador, "ADMIN");
}

// A VOZ.INI the sale screen refuses stops the program before the login, and
// its exit code says the start failed.
TEST(TelaDemo, ARefusedVozIniEndsTheProgramWithAFailureCode) {
  Demo demo;
  ini::TIniFile(demo.resumo.ini).WriteString("gerais", "terminal", "1000");
  vcl::testing::ScriptedDialogs dlg;
  dlg.expect("Terminal inválido no arquivo VOZ.INI: 1000\r\nInforme em [gerais] terminal um número de 0 a 999.",
             vcl::DlgType::Error, vcl::DlgButtons::OK, vcl::ModalResult::OK);
  EXPECT_EQ(demo.Executa([](venda::TForPri&) { ADD_FAILURE() << "the sale screen was shown"; }), 1);
  EXPECT_EQ(core::ForApr, nullptr);
}

TEST(TelaDemo, OpeningATableGroupClearsTheMessageLine) {
  Demo demo;
  struct Caso {
    const char* grupo;
    std::function<void()> abre;
  } casos[] = {
      {"company tables", [] { core::TabEmpresa->AbreTabelasPDV(); }},
      {"VOZ group", [] { recording::AbreGrupoPdv(core::WinPdv->Modo); }},
      {"registries group", [] { recording::AbreGrupoRegistros(core::WinPdv->Modo); }},
  };
  std::vector<std::string> depois;
  EXPECT_EQ(demo.Executa([&](venda::TForPri& tela) {
    for (const Caso& c : casos) {
      tela.Ed_PainelInferior->setText("Gravando Dados de Venda...");
      c.abre();
      depois.push_back(std::string(c.grupo) + ": " + tela.Ed_PainelInferior->text().toStdString());
    }
  }),
            0);
  EXPECT_EQ(depois, (std::vector<std::string>{"company tables: ", "VOZ group: ", "registries group: "}));
}

TEST(TelaDemo, TheScreenIsMaximisedAndTheProductColumnIsTheWidest) {
  Demo demo;
  bool maximizada = false;
  std::vector<int> larguras;
  double fonteLista = 0, fonteCodigo = 0;
  EXPECT_EQ(demo.Executa([&](venda::TForPri& tela) {
    new QTreeWidgetItem(tela.LMDListBox1,
                        QStringList{"1", "ARROZ BRANCO TIPO 1 SUL DOURADO 1KG", "28,29", "0,00", "1,00", "28,29"});
    QCoreApplication::processEvents();
    maximizada = tela.isMaximized();
    for (int c = 0; c < tela.LMDListBox1->columnCount(); ++c) larguras.push_back(tela.LMDListBox1->columnWidth(c));
    fonteLista = tela.LMDListBox1->font().pointSizeF();
    fonteCodigo = tela.Ed_Codigo->font().pointSizeF();
  }),
            0);
  EXPECT_TRUE(maximizada);
  ASSERT_EQ(larguras.size(), 6u);
  for (int c : {0, 2, 3, 4, 5}) EXPECT_GT(larguras[1], larguras[c]) << c;
  EXPECT_GE(fonteLista, fonteCodigo);
}

class ImpressaoFeita : public recording::ImpressaoDocumento {
 public:
  bool ImprimeNotaFiscal(core::TWinPdv&, recording::TabelasVenda&) override { return true; }
};

// Recorded just before the program ends, before the screen is cleared: a sale
// saved in VOZ.INI is let go there before the second step; with none saved the
// recording leaves the file as it was (the cleared screen writes it). Either
// way, the next start would not restore it.
TEST(TelaDemo, ASaleRecordedJustBeforeTheProgramEndsIsNotRestored) {
  for (const bool salva : {true, false}) {
    SCOPED_TRACE(salva ? "sale saved" : "no sale saved");
    Demo demo;
    bool gravou = false, substituido = false;
    int salvo = -99, antes = -99;
    ImpressaoFeita impressao;
    EXPECT_EQ(demo.Executa([&](venda::TForPri& tela) {
      vcl::testing::ScriptedDialogs dlg;
      AbreVenda(tela);
      VendeArroz(tela, "1");
      ASSERT_EQ(tela.LinhasItens(), 1);
      // The open sale saved as a restart finds it.
      if (salva) core::GravaPdvIni(core::GrupoPdvIni::FechamentoTela, *core::WinPdv);
      antes = ini::TIniFile(core::ArquivoVozIni()).ReadInteger("salvo", "venda", 0);
      // Held open: a replaced file is left with no name.
      const int aberto = ::open(core::ArquivoVozIni().c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(aberto, 0);
      recording::GanchosGravacao.Impressao = &impressao;
      dlg.expect("Pronto para imprimir a Nota Fiscal?", vcl::ModalResult::Yes);
      gravou = tela.GravaVenda();
      recording::GanchosGravacao.Impressao = nullptr;
      struct stat st {};
      substituido = ::fstat(aberto, &st) == 0 && st.st_nlink == 0;
      ::close(aberto);
      // The program ends here, before the screen is cleared.
      salvo = ini::TIniFile(core::ArquivoVozIni()).ReadInteger("salvo", "venda", 0);
    }),
              0);
    EXPECT_EQ(antes == 1, salva);
    EXPECT_TRUE(gravou);
    EXPECT_NE(salvo, 1) << "the next start would restore and record the sale again";
    EXPECT_EQ(substituido, salva);
  }
}

// The choices of the question a run that ended without closing its session
// (killed, or ended by the test) leaves to the next start.
enum Liberar { VerificarEEntrar = 0, EntrarSemVerificar = 2 };

// The question answered with `opcao`; true when `d` was that question.
bool Responde(QDialog& d, Liberar opcao) {
  auto* liberar = dynamic_cast<core::TForLiberar*>(&d);
  if (!liberar) return false;
  liberar->show();
  liberar->Rd_Liberar->button(opcao)->setChecked(true);
  liberar->btOk->click();
  return true;
}

// The operator enters; the tables recover on their own as they open.
bool EntraSemVerificar(QDialog& d) { return Responde(d, EntrarSemVerificar); }

// The question answered so in every run (by default entering without the
// verification); any other modal form is accepted.
struct VerificaEEntra {
  explicit VerificaEEntra(Liberar opcao = EntrarSemVerificar)
      : ganchos([opcao](core::TGanchos& g) {
          g.ExecutaModal = [opcao](QDialog& d) {
            if (Responde(d, opcao)) return;
            d.show();
            d.accept();
          };
        }) {}
  core::TGuardaGanchos ganchos;
};

// Rows of a table of the installation, each as its fields' texts joined by "|".
std::vector<std::string> LinhasDe(const std::string& pasta, const char* tabela, std::vector<const char*> campos) {
  std::vector<std::string> r;
  venda_test::ParaCadaLinha(pasta, tabela, [&](bde::TTable& t) {
    std::string l;
    for (const char* c : campos) l += (l.empty() ? "" : "|") + t.FieldByName(c)->AsString();
    r.push_back(l);
  });
  return r;
}

// A column of the stock row of the demo's rice.
double Estoque(const std::string& empresa, const char* campo) {
  const std::string item = "001.000100001";
  for (const std::string& l : LinhasDe(empresa, "TbSit", {"ITE_SIT", campo}))
    if (l.rfind(item + "|", 0) == 0) return std::stod(l.substr(item.size() + 1));
  ADD_FAILURE() << "no stock row for " << item;
  return -1;
}

// Runs of the program killed at each write of a step, each on the
// installation as it was before the first: `passo` runs on the sale screen
// of a run whose step is to be killed at write `n` (`mata(n)` arms it), then
// `depois(n)` looks at what the run left; `antes`, when given, is handed
// `mata` before the program starts, for a step of the start-up. Every run of the program is a
// process of its own. With `cada` above 1 only every `cada`-th write is struck (a sampled sweep,
// whole in the long run). Returns the first write the step finished before.
long VarreMortes(Demo& demo, const std::function<void(venda::TForPri&, const std::function<void()>& mata)>& passo,
                 const std::function<void(long n)>& depois,
                 const std::function<void(const std::function<void()>& mata)>& antes = nullptr, long cada = 1) {
  namespace fs = std::filesystem;
  const std::string raiz = demo.inst.dir.path(), modelo = raiz + ".modelo";
  fs::remove_all(modelo);
  fs::copy(raiz, modelo, fs::copy_options::recursive);
  const long fim = kill_sweep::Run({
      .prepare =
          [&] {
            fs::remove_all(raiz);
            fs::copy(modelo, raiz, fs::copy_options::recursive);
          },
      .op =
          [&] {
            alarm(180);  // a run that hangs fails instead of holding the suite
            const std::function<void()> mata = kill_sweep::CountFromHere;
            if (antes) antes(mata);
            SempreSim sim;
            demo.Executa([&](venda::TForPri& tela) {
              passo(tela, mata);
              _exit(0);
            });
            _exit(7);
          },
      .check = [&](long n, bool) { depois(n); },
      .countFromHere = true,
      .every = cada,
  });
  fs::remove_all(modelo);
  return fim;
}

// The program run again in a process of its own; `naTela` answers what its
// exit code is to say (0 to 255).
int Reinicia(Demo& demo, const std::function<int(venda::TForPri&)>& naTela) {
  int rc = 200;
  const int saida = rtl_test::RunInChild([&] {
    alarm(180);
    SempreSim sim;
    demo.Executa([&](venda::TForPri& tela) { rc = naTela(tela); });
    _exit(rc);
    return false;
  });
  return saida;
}

// A sale restored at the start and closed, killed at every eighth write of its
// recording (each in the long run); the next start restores it only when
// nothing of it was recorded, and closing it then records it. Either way, one
// order, written off once.
TEST(TelaDemo, ARestoredSaleKilledAtSampledWritesOfItsRecordingIsRecordedOnce) {
  Demo demo("pedido");
  VerificaEEntra verifica;
  const std::string pdv = demo.resumo.pathPdv + "Tabelas/001", empresa = demo.resumo.local + "Tabelas/001";
  const double saldoAntes = Estoque(empresa, "SFI_SIT");
  // A sale of one line left open when the program ended: saved for the next start.
  ASSERT_EQ(Reinicia(demo,
                     [](venda::TForPri& tela) {
                       vcl::testing::ScriptedDialogs dlg;
                       AbreVenda(tela);
                       VendeArroz(tela, "2");
                       core::GravaPdvIni(core::GrupoPdvIni::FechamentoTela,
                                         *core::WinPdv);  // as the screen's close saves it
                       return tela.LinhasItens() == 1 ? 0 : 1;
                     }),
            0);
  ASSERT_EQ(ini::TIniFile(demo.resumo.ini).ReadInteger("salvo", "venda", 0), 1);

  int restaurada = 0;
  const long n = VarreMortes(
      demo,
      [](venda::TForPri& tela, const std::function<void()>& mata) {
        if (tela.LinhasItens() != 1) _exit(5);  // not restored
        mata();
        if (!tela.GravaVenda()) _exit(6);
      },
      [&](long) {
        // The next start; a restored sale is closed again.
        const int rc = Reinicia(demo, [](venda::TForPri& tela) {
          if (tela.LinhasItens() == 0) return 0;
          return tela.GravaVenda() ? 3 : 4;
        });
        ASSERT_TRUE(rc == 0 || rc == 3) << rc;
        if (rc == 3) ++restaurada;
        EXPECT_EQ(LinhasDe(pdv, "TbVenPDV", {"PED_MSA", "STA_MSA"}), std::vector<std::string>{"1|L"});
        EXPECT_EQ(LinhasDe(pdv, "TbMspPDV", {"PED_MSP"}), std::vector<std::string>{"1"});
        EXPECT_NE(ini::TIniFile(demo.resumo.ini).ReadInteger("salvo", "venda", 0), 1);
        EXPECT_DOUBLE_EQ(Estoque(empresa, "SFI_SIT"), saldoAntes - 2) << "the stock written off once";
      },
      nullptr, 8);
  EXPECT_GT(n, 1) << "the recording never completed";
  EXPECT_GT(restaurada, 0);
}

// Item entry killed at every third write of a line (each in the long run): the
// reservation always equals what the lines hold, and the next sale started
// gives back what the dead sale's lines held, whatever the next start had to
// check. Each next start verifies the tables first: the dead run left nothing
// the check takes for another station's or for damage.
TEST(TelaDemo, ItemEntryKilledAtSampledWritesKeepsTheReservationWithItsLines) {
  Demo demo("pedido");
  VerificaEEntra verifica(VerificarEEntrar);
  const std::string pdv = demo.resumo.pathPdv + "Tabelas/001", empresa = demo.resumo.local + "Tabelas/001";
  const double saldo = Estoque(empresa, "SFI_SIT"), reserva = Estoque(empresa, "SRE_SIT");
  int soPrimeira = 0;
  const long n = VarreMortes(
      demo,
      [](venda::TForPri& tela, const std::function<void()>& mata) {
        // Both lines short of the stock of 10: the operator lets them reserve.
        AbreVenda(tela);
        VendeArroz(tela, "12");
        mata();
        VendeArroz(tela, "3");
        if (tela.LinhasItens() != 2) _exit(6);
      },
      [&](long) {
        // The next start reads what the dead sale's lines hold in the
        // terminal's table (the program's own, opened exclusively), then
        // starts a sale: 100 more when a line is left after that.
        const double sre = Estoque(empresa, "SRE_SIT");
        const int rc = Reinicia(demo, [](venda::TForPri& tela) {
          bde::TTable& tmp = *venda::Tabelas().TbTmpPdv;
          double linhas = 0;
          for (tmp.First(); !tmp.Eof(); tmp.Next()) linhas += venda::ReservaDaLinha(tmp);
          AbreVenda(tela);
          tmp.Refresh();
          return static_cast<int>(linhas) + (tmp.IsEmpty() && core::WinPdv->Venda.Aberta ? 0 : 100);
        });
        const int linhas = rc % 100;
        EXPECT_LT(rc, 100) << "the dead sale's lines outlived the next sale's start";
        EXPECT_DOUBLE_EQ(sre - reserva, linhas) << "the reservation differs from what the lines hold";
        EXPECT_TRUE(linhas == 12 || linhas == 15) << linhas;
        if (linhas == 12) ++soPrimeira;
        EXPECT_DOUBLE_EQ(Estoque(empresa, "SRE_SIT"), reserva);
        EXPECT_DOUBLE_EQ(Estoque(empresa, "SFI_SIT"), saldo) << "nothing written off";
      },
      nullptr, 3);
  EXPECT_GT(n, 1) << "the item entry never completed";
  EXPECT_GT(soPrimeira, 0);
}

// The forced closing of a day left open, killed at every eighth write it makes
// (the transfer's and the closing row's; each in the long run) and started
// again: the day is closed once, with one "F" row, the order in the back office
// once, and VOZ.INI on today with the till closed. Killed after the row, the
// next start asks nothing.
TEST(TelaDemo, AForcedClosingKilledAtSampledWritesIsDoneOnce) {
  Demo demo("venda");
  VerificaEEntra verifica;
  const std::string pdv = demo.resumo.pathPdv + "Tabelas/001", empresa = demo.resumo.local + "Tabelas/001";
  const rtl::TDateTime ontem = rtl::Date() - 1;
  const std::string d1 = rtl::FormatDateTime("dd/mm/yy", ontem);
  // Yesterday: the till opened, one order recorded and not transferred, and
  // the program ended with the day open.
  ASSERT_EQ(Reinicia(demo,
                     [&](venda::TForPri& tela) {
                       AbreVenda(tela);
                       VendeArroz(tela, "2");
                       ImpressaoFeita impressao;
                       recording::GanchosGravacao.Impressao = &impressao;
                       if (!tela.GravaVenda()) return 1;
                       recording::GanchosGravacao.Impressao = nullptr;
                       bde::TTable& cxp = *venda::Tabelas().TbCxp;
                       cxp.Append();
                       cxp.FieldByName("NOP_CXP")->SetAsInteger(1);
                       cxp.FieldByName("FLG_CXP")->SetAsString("A");
                       cxp.FieldByName("DTA_CXP")->SetAsDateTime(ontem);
                       cxp.FieldByName("TIM_CXP")->SetAsDateTime(rtl::EncodeTime(8, 0, 0, 0));
                       cxp.FieldByName("OPE_CXP")->SetAsInteger(1);
                       cxp.Post();
                       ini::TIniFile(demo.resumo.ini)
                           .WriteStrings({{"gerais", "data_pdv", rtl::DateToStr(ontem)},
                                          {"gerais", "modo_caixa", "aberto"},
                                          {"gerais", "numero_caixa", "1"}});
                       return 0;
                     }),
            0);
  ASSERT_EQ(LinhasDe(pdv, "TbVenPDV", {"PED_MSA"}).size(), 1u);
  // The closing dialog: ADMIN's password and Enter through its fields;
  // `aoFechar` runs as it opens.
  static std::function<void()> aoFechar;
  static bool perguntou = false;
  core::TGuardaGanchos ganchos;
  core::Ganchos.ExecutaModal = [](QDialog& d) {
    if (EntraSemVerificar(d)) return;
    d.show();
    auto* f = dynamic_cast<venda::TForF9*>(&d);
    if (!f) return d.accept();
    perguntou = true;
    if (aoFechar) aoFechar();
    QApplication::setActiveWindow(f);
    f->Ed_Senha->setFocus();
    QTest::keyClicks(f->Ed_Senha, "1234");
    for (int i = 0; i < 4 && f->isVisible(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    if (f->isVisible()) f->close();  // counts as Cancel
  };
  auto fechamentos = [&] {
    int n = 0;
    for (const std::string& l : LinhasDe(pdv, "TbCxp", {"FLG_CXP", "DTA_CXP"})) n += l == "F|" + d1;
    return n;
  };
  int semPergunta = 0;
  const long n = VarreMortes(
      demo, [](venda::TForPri&, const std::function<void()>&) {},
      [&](long) {
        const bool linhaGravada = fechamentos() == 1;
        perguntou = false;
        aoFechar = nullptr;
        const int rc = Reinicia(demo, [](venda::TForPri&) { return perguntou ? 1 : 0; });
        ASSERT_TRUE(rc == 0 || rc == 1) << rc;
        if (linhaGravada) {
          EXPECT_EQ(rc, 0) << "a closing already written was asked again";
          ++semPergunta;
        }
        EXPECT_EQ(fechamentos(), 1);
        EXPECT_EQ(LinhasDe(empresa, "TbVenda", {"PED_MSA"}).size(), 1u) << "the order in the back office once";
        EXPECT_EQ(LinhasDe(empresa, "TbMsp", {"PED_MSP"}).size(), 1u);
        EXPECT_TRUE(LinhasDe(pdv, "TbVenPDV", {"PED_MSA"}).empty());
        ini::TIniFile ini(demo.resumo.ini);
        // today when checked, not when the test began: a run may cross midnight
        EXPECT_EQ(ini.ReadString("gerais", "data_pdv", "") + " " + ini.ReadString("gerais", "modo_caixa", ""),
                  rtl::FormatDateTime("dd/mm/yy", rtl::Date()) + " fechado");
      },
      [](const std::function<void()>& mata) { aoFechar = mata; }, 8);
  EXPECT_GT(n, 1) << "the closing never completed";
  EXPECT_GT(semPergunta, 0);
}

// An item cancel on a restored sale, killed at every third write it makes (the
// line's status and its reservation given back, together; each in the long run)
// and started again: the restored sale shows the line cancelled or not, under
// the numbers it had, and the reservation is what the live lines hold.
TEST(TelaDemo, AnItemCancelKilledAtSampledWritesLeavesTheLineWholeOrCancelled) {
  Demo demo("pedido");
  const std::string empresa = demo.resumo.local + "Tabelas/001";
  const double reserva = Estoque(empresa, "SRE_SIT");
  // Three lines, each short of the stock of 10 and reserving, left open.
  static std::function<void()> aoCancelar;
  core::TGuardaGanchos ganchos;
  core::Ganchos.ExecutaModal = [](QDialog& d) {
    if (EntraSemVerificar(d)) return;
    d.show();
    auto* f = dynamic_cast<venda::TForF2*>(&d);
    if (!f) return d.accept();
    if (aoCancelar) aoCancelar();
    f->Ed_Senha->setText("1234");
    f->Ed_Numero->setText("2");
    f->BtOk->click();
    if (f->isVisible()) f->close();
  };
  ASSERT_EQ(Reinicia(demo,
                     [](venda::TForPri& tela) {
                       AbreVenda(tela);
                       for (const char* q : {"12", "3", "4"}) VendeArroz(tela, q);
                       core::GravaPdvIni(core::GrupoPdvIni::FechamentoTela, *core::WinPdv);
                       return tela.LinhasItens() == 3 ? 0 : 1;
                     }),
            0);
  ASSERT_DOUBLE_EQ(Estoque(empresa, "SRE_SIT"), reserva + 19);
  // What a start shows: 1 when line 2 is gone and 1 and 3 stay, 0 when all
  // three stay; 100 more when the reservation differs from the live lines'.
  auto mostra = [reserva](venda::TForPri& tela) {
    std::string numeros;
    for (int i = 0; i < tela.LinhasItens(); ++i) numeros += tela.LMDListBox1->topLevelItem(i)->text(0).toStdString();
    bde::TTable& tmp = *venda::Tabelas().TbTmpPdv;
    double linhas = 0;
    for (tmp.First(); !tmp.Eof(); tmp.Next()) linhas += venda::ReservaDaLinha(tmp);
    bde::TTable& sit = *venda::Tabelas().TbSit;
    sit.Refresh();
    sit.Locate("ITE_SIT", bde::Variant(std::string("001.000100001")));
    const bool coerente = sit.FieldByName("SRE_SIT")->AsFloat() == reserva + linhas;
    return (numeros == "13" ? 1 : numeros == "123" ? 0 : 50) + (coerente ? 0 : 100);
  };
  int canceladas = 0;
  const long n = VarreMortes(
      demo,
      [](venda::TForPri& tela, const std::function<void()>& mata) {
        if (tela.LinhasItens() != 3) _exit(5);  // not restored
        aoCancelar = mata;
        tela.LMDListBox1Enter();
        tela.TrataTeclaFuncao(Qt::Key_Delete, false);
        if (tela.LinhasItens() != 2) _exit(6);
      },
      [&](long) {
        const int rc = Reinicia(demo, mostra);
        EXPECT_TRUE(rc == 0 || rc == 1) << rc << ": 50, other lines shown; 100, the reservation differs";
        canceladas += rc == 1;
      },
      nullptr, 3);
  EXPECT_GT(n, 1) << "the cancel never completed";
  EXPECT_GT(canceladas, 0);
}

}  // namespace
