// The coupon's close stopped at each point: a child process runs VOZ on the
// demo installation with its simulated printer and dies (SIGKILL) at a
// printer call or at the n-th table write after the payment; a new run on the
// same installation settles what was left. Whatever the point, the sale ends
// on exactly one closed coupon and one "L" order, nothing recorded twice.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "pdv/core/Uniliberar.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/inicio.h"
#include "pdv/core/parametros.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tests/fixture.h"
#include "pdv/core/tests/tabelas_fixture.h"
#include "pdv/core/winpdv.h"
#include "pdv/fiscal/cupom.h"
#include "pdv/fiscal/ecf.h"
#include "pdv/sale/dialogs/UniF2.h"
#include "pdv/sale/dialogs/UniPedido.h"
#include "pdv/sale/recording/gravacao.h"
#include "pdv/sale/recording/transferencia.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/formato.h"
#include "pdv/sale/screen/ganchos_venda.h"
#include "pdv/sale/screen/mensagens.h"
#include "pdv/sale/screen/operacoes.h"
#include "pdv/sale/screen/sale_entry.h"
#include "pdv/sale/screen/tabelas_venda.h"
#include "pdv/sale/tests/pagamento_teste.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/ecf/sim/sim_test_api.h"
#include "platform/ini/inifile.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/paradox/tests/fault_sweep.h"
#include "platform/paradox/tests/kill_sweep.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/formatfloat.h"
#include "platform/vcl/password_edit.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "tests/caixa_teste.h"
#include "tests/em_filho.h"
#include "tests/roda_programa.h"
#include "tools/voz-demo/installer.h"

namespace {

namespace fs = std::filesystem;
using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

// Where the child dies: before or after the `vez`-th call of `chamada`, or,
// with `escrita` set, at a table write counted from the last payment (from
// the coupon's opening with `desdeAbertura`): the kill sweep's (kVarredura),
// or the `escrita`-th one for a write that fails. What happens there instead: the
// process dies, the printer refuses the call, the printer takes it but its
// answer is lost (told as a failure with no message, or, `SemResposta`, lost
// on the way back from the simulated printer), the table write fails, the
// printer's reply is garbled, or VOZ.INI cannot be written from the call on
// until the next abort.
enum class Acao { Morre, Recusa, PerdeResposta, FalhaEscrita, Corrompe, DiscoCheio, SemResposta };
constexpr long kVarredura = -1;
struct Ponto {
  std::string chamada;
  int vez = 1;
  bool antes = false;
  long escrita = 0;
  Acao acao = Acao::Morre;
  bool desdeAbertura = false;
};

// The simulated printer behind the path the case runs on: the library's,
// unless the case runs on the direct one (CupomParadaCaminhos).
std::string simuladorDoCaso = "MP20FI32";

// The program's printer, with a stop at one point. `simulador` is the
// simulated printer behind it (the library's, or the direct one's).
class Parada : public venda::ImpressoraFiscal {
 public:
  Parada(venda::ImpressoraFiscal& i, Ponto p, std::string simulador = simuladorDoCaso)
      : i_(i), p_(std::move(p)), simulador_(std::move(simulador)) {}
  bool Carregada() const override { return i_.Carregada(); }
  bool InicializaECF(bool c) override { return i_.InicializaECF(c); }
  bool AbreCupomECF() override {
    if (p_.escrita == kVarredura && p_.desdeAbertura && !armado_) {
      armado_ = true;
      kill_sweep::CountFromHere();
    }
    return Em("AbreCupomECF", [&] { return i_.AbreCupomECF(); });
  }
  void DefineConsumidorECF(const venda::ConsumidorECF& c) override { i_.DefineConsumidorECF(c); }
  bool VendeItemECF(const venda::ItemFiscal& item) override {
    return Em("VendeItemECF", [&] { return i_.VendeItemECF(item); });
  }
  bool CancelaItemECF(const std::string& n, const std::string& c, const std::string& d, const std::string& a, int o,
                      double v) override {
    return Em("CancelaItemECF", [&] { return i_.CancelaItemECF(n, c, d, a, o, v); });
  }
  bool CancelaCupomECF(double v) override {
    return Em("CancelaCupomECF", [&] { return i_.CancelaCupomECF(v); });
  }
  bool AbortaCupomECF() override {
    if (cheio_) DiscoCheio(false);
    return Em("AbortaCupomECF", [&] { return i_.AbortaCupomECF(); });
  }
  bool DescontoSubtotalECF(double v) override {
    return Em("DescontoSubtotalECF", [&] { return i_.DescontoSubtotalECF(v); });
  }
  bool AcrescimoSubtotalECF(double v) override {
    return Em("AcrescimoSubtotalECF", [&] { return i_.AcrescimoSubtotalECF(v); });
  }
  bool TotalizaCupomECF(double t) override {
    return Em("TotalizaCupomECF", [&] { return i_.TotalizaCupomECF(t); });
  }
  bool PagamentoCupomECF(venda::PagamentoECF f, double v) override {
    const bool ok = Em("PagamentoCupomECF", [&] { return i_.PagamentoCupomECF(f, v); });
    if (p_.desdeAbertura) return ok;
    if (ok && p_.escrita == kVarredura && p_.acao == Acao::Morre) kill_sweep::CountFromHere();
    // not a sweep: the one write a case of the table names
    if (ok && p_.escrita > 0 && p_.acao == Acao::FalhaEscrita) paradox::crashtest::failAtOwnWrite(p_.escrita);
    return ok;
  }
  bool FechaCupomECF(bool avisa) override {
    return Em("FechaCupomECF", [&] { return i_.FechaCupomECF(avisa); });
  }
  int NumeroCupomECF() override {
    int n = 0;
    return Em("NumeroCupomECF", [&] { return (n = i_.NumeroCupomECF()) > 0; }) ? n : 0;
  }
  // A refusal armed for a step that sends nothing (a total given with the
  // discount) waits for the next step sent, not for a reading.
  venda::EstadoCupomECF EstadoCupom() override {
    const int pendente = ecfsim::test::ReadState(simulador_).faults.fail_next;
    if (pendente > 0) ecfsim::test::FailNext(simulador_, 0, ecfsim::Err::NoPaper);
    const venda::EstadoCupomECF r = i_.EstadoCupom();
    if (pendente > 0) ecfsim::test::FailNext(simulador_, pendente, ecfsim::Err::NoPaper);
    return r;
  }
  bool DocumentoNaAbertura() const override { return i_.DocumentoNaAbertura(); }
  bool DescontoComItem() const override { return i_.DescontoComItem(); }
  bool AjusteComTotal() const override { return i_.AjusteComTotal(); }
  bool PedeReducaoZ() override { return i_.PedeReducaoZ(); }
  bool RecusouPasso() override { return i_.RecusouPasso(); }
  std::string NumeroSerieECF() override { return i_.NumeroSerieECF(); }
  int NumeroImpressoraECF() override { return i_.NumeroImpressoraECF(); }
  bool EmiteLeituraX() override { return i_.EmiteLeituraX(); }
  bool EmiteReducaoZ() override { return i_.EmiteReducaoZ(); }
  void LeTotalizadorGeral(double& t, const std::string& m) override { i_.LeTotalizadorGeral(t, m); }
  void FechaPortaECF() override { i_.FechaPortaECF(); }
  void LiberaECF() override { i_.LiberaECF(); }

 private:
  template <typename F>
  bool Em(const char* nome, F&& chamada) {
    const bool esta = p_.escrita == 0 && p_.chamada == nome && ++vezes_ == p_.vez;
    if (esta && p_.acao == Acao::Recusa) ecfsim::test::FailNext(simulador_, 1, ecfsim::Err::NoPaper);
    if (esta && p_.acao == Acao::Corrompe) ecfsim::test::CorruptReplies(simulador_, 1);
    if (esta && p_.acao == Acao::SemResposta) ecfsim::test::LoseAnswers(simulador_, 1);
    if (esta && p_.acao == Acao::Morre && p_.antes) raise(SIGKILL);
    const bool r = chamada();
    if (esta && p_.acao == Acao::Morre) raise(SIGKILL);
    if (esta && p_.acao == Acao::DiscoCheio) DiscoCheio(true);
    return esta && p_.acao == Acao::PerdeResposta ? false : r;
  }
  venda::ImpressoraFiscal& i_;
  // VOZ.INI cannot be written while its lock file's place is taken.
  void DiscoCheio(bool cheio) {
    cheio_ = cheio;
    const fs::path ini(core::ArquivoVozIni());
    const fs::path trava = ini.parent_path() / ".voz.ini.lock";
    fs::remove_all(trava);
    if (cheio) fs::create_directory(trava);
  }
  Ponto p_;
  std::string simulador_;
  int vezes_ = 0;
  bool armado_ = false, cheio_ = false;
};

std::string Le(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

int LinhasComecando(const std::string& texto, const std::string& inicio) {
  int n = 0;
  std::istringstream in(texto);
  for (std::string l; std::getline(in, l);)
    if (l.rfind(inicio, 0) == 0) ++n;
  return n;
}

int LinhasTerminando(const std::string& texto, const std::string& fim) {
  int n = 0;
  std::istringstream in(texto);
  for (std::string l; std::getline(in, l);)
    if (l.size() >= fim.size() && l.compare(l.size() - fim.size(), fim.size(), fim) == 0) ++n;
  return n;
}

using venda_test::Digita;

// The item cancel's dialog: line 2, with the demo's password; any other
// dialog by `outro`.
void CancelaItem2(QDialog& d, const std::function<void(QDialog&)>& outro) {
  auto* f = dynamic_cast<venda::TForF2*>(&d);
  if (!f) return outro(d);
  f->show();
  f->Ed_Senha->setText("1234");
  f->Ed_Numero->setText("2");
  f->BtOk->click();
  if (f->isVisible()) f->close();
}

// The total, the amount received (100,00 unless told), Yes: the close.
void Fecha(venda::TForPri& tela, const char* recebido = "100,00") {
  Digita(tela.Ed_Codigo, "");
  Digita(tela.Ed_Recebido, recebido);
}

// Seller, condition and customer: the sale starts and its coupon opens.
void ComecaVenda(venda::TForPri& tela) {
  Digita(tela.Ed_Vend, "1");
  Digita(tela.Ed_Cond, "1");
  Digita(tela.Ed_Cli, "4");
}

// A sale of one item closed with 100,00: whether its coupon was open once
// the sale started and once the item was typed, and whether the sale is
// still open after the close.
std::string VendeUmItem(venda::TForPri& tela, const char* codigo) {
  ComecaVenda(tela);
  std::string r = std::to_string(tela.Cupom().Aberto());
  Digita(tela.Ed_Codigo, codigo);
  r += std::to_string(tela.Cupom().Aberto());
  Fecha(tela);
  return r + std::to_string(core::WinPdv->Venda.Aberta);
}

class CupomParada : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    skipSync_.emplace();  // the page cache survives SIGKILL
    // The program and its printer keep the day the suite started on: a start
    // after midnight would meet the demo's till left open the day before and
    // wait on its forced closing, which no case answers.
    const rtl::TDateTime meioDia = rtl::Date() + 0.5;
    const auto partida = std::chrono::steady_clock::now();
    rtl::SetClock([meioDia, partida] {
      return meioDia + std::chrono::duration<double>(std::chrono::steady_clock::now() - partida).count() / 86400;
    });
    base_ = new core_test::Instalacao;
    pasta_ = base_->dir.path() + "/inst";
    modelo_ = base_->dir.path() + "/modelo";
    fs::create_directories(base_->dir.path() + "/tmp");
    resumo_ = venda_test::InstalaDemoComImpressora(pasta_ + "/prog", VOZ_PASTA_BIBLIOTECAS);
    ASSERT_TRUE(resumo_.falhas.empty());
    ecfsim::test::UseFolder(pasta_ + "/prog/ECF");
    ecfsim::test::SetClock("MP20FI32", rtl::FormatDateTime("yyyy-mm-dd", rtl::Date()) + " 12:00:00");
    ini::TIniFile ini(resumo_.ini);
    ini.WriteString("funcionamento", "Tela_financeiro", "sim");
    ini.WriteString("funcionamento", "Campos_Valor", "sim");
    fs::copy(pasta_, modelo_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    core::Ganchos.CarregaECF = fiscal::CarregaECF;
    venda::LigaAoLogin();
  }
  static void TearDownTestSuite() {
    core::RestauraGanchos();
    venda::RestauraGanchosVenda();
    rtl::ResetClock();
    skipSync_.reset();
    delete base_;
  }
  // The installation as made, before each case.
  void SetUp() override {
    fs::remove_all(pasta_);
    fs::copy(modelo_, pasta_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    simuladorDoCaso = "MP20FI32";
  }

  // One run of VOZ on the installation (a fresh start of the program's state).
  static void Executa(const std::function<void(venda::TForPri&)>& naTela) {
    core_test::Instalacao inicio;
    core::DefinePastaPrograma(estacao_.empty() ? pasta_ + "/prog" : estacao_);
    venda_test::RodaPrograma("ADMIN", "1234", naTela);
  }

  // A killed child leaves its temporary folders behind: keep them in ours.
  static void TemporariosDoFilho() { setenv("TMPDIR", (base_->dir.path() + "/tmp").c_str(), 1); }

  // The stopped run's session log: go on without a table check.
  static void GoSemVerificacao() {
    core::Ganchos.ExecutaModal = [](QDialog& d) {
      auto* f = dynamic_cast<core::TForLiberar*>(&d);
      if (!f) return (void)d.exec();
      d.show();
      f->Rd_Liberar->button(2)->setChecked(true);
      QTest::mouseClick(f->btOk, Qt::LeftButton);
    };
  }

  // The simulated printer's state as it stands.
  static ecfsim::State Impressora(const std::string& simulador = simuladorDoCaso) {
    ecfsim::test::UseFolder(pasta_ + "/prog/ECF");
    return ecfsim::test::ReadState(simulador);
  }

  // A child that runs `naTela` on a printer stopping at `p`, its dialogs
  // answered by `roteiro`; true when it was stopped there.
  static bool ParaEm(const Ponto& p, const std::function<void(ScriptedDialogs&)>& roteiro,
                     const std::function<void(venda::TForPri&)>& naTela) {
    const pid_t filho = fork();
    if (filho == 0) {
      TemporariosDoFilho();
      Parada parada(fiscal::Impressora(), p);
      venda::GanchosVenda.Impressora = &parada;
      GoSemVerificacao();
      vcl::testing::ScriptedDialogs dlg;
      roteiro(dlg);
      Executa(naTela);
      _exit(0);
    }
    int estado = 0;
    waitpid(filho, &estado, 0);
    return WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL;
  }

  // A sale of two items closed with 100,00, in the child, stopping at `p`;
  // `aoComecar` runs on the sale screen before the seller is typed.
  // `aoComecar` runs as the sale starts. `discoCheio`: the disk may fill
  // during the sale; every question is answered Yes (its failures among
  // them), and a station whose disk filled is switched off at the end.
  static void Vende(const Ponto& p, const std::function<void()>& aoComecar = {}, bool discoCheio = false) {
    TemporariosDoFilho();
    Parada parada(fiscal::Impressora(), p);
    venda::GanchosVenda.Impressora = &parada;
    std::optional<vcl::testing::ScriptedDialogs> dlg;
    std::optional<venda_test::SempreSim> sim;
    if (discoCheio) {
      sim.emplace();
    } else {
      dlg.emplace();
      dlg->expect("Confirma fechar a venda?", ModalResult::Yes);
    }
    Executa([&](venda::TForPri& tela) {
      if (aoComecar) aoComecar();
      Digita(tela.Ed_Vend, "1");
      Digita(tela.Ed_Cond, "1");
      Digita(tela.Ed_Cli, "4");
      for (const char* cdb : {"7890011000013", "7890559000025"}) Digita(tela.Ed_Codigo, cdb);
      Fecha(tela);
      if (discoCheio && paradox::crashtest::diskFullStruck()) raise(SIGKILL);
    });
  }
  // The sale in a child that stops at printer call `p`; true when it was
  // stopped there.
  static bool VendeAteParar(const Ponto& p) {
    return kill_sweep::KilledAt(0, [&] { Vende(p); });
  }

  struct Pedidos {
    int L = 0, G = 0, C = 0, itensL = 0;
  };
  // The orders of both folders (the point of sale's and, once transferred,
  // the back office's) and the items of the "L" ones.
  // With a second station selling on the same back office, its orders
  // (its terminal in NRM_MSA) are not this station's story.
  static bool DaOutraEstacao(bde::TTable& ven) { return outraEstacao_ && ven.FieldByName("NRM_MSA")->AsInteger() == 2; }
  static Pedidos Conta() {
    Pedidos r;
    const std::pair<std::string, std::string> pastas[] = {{resumo_.pathPdv + "Tabelas/001", "PDV"},
                                                          {resumo_.local + "Tabelas/001", ""}};
    for (const auto& [pasta, sufixo] : pastas) {
      bde::TTable ven, msp;
      ven.DatabaseName = msp.DatabaseName = pasta;
      ven.TableName = "TbVen" + std::string(sufixo.empty() ? "da" : "PDV");
      msp.TableName = "TbMsp" + sufixo;
      ven.Open();
      msp.Open();
      for (ven.First(); !ven.Eof(); ven.Next()) {
        if (DaOutraEstacao(ven)) continue;
        const std::string s = ven.FieldByName("STA_MSA")->AsString();
        (s == "L" ? r.L : s == "G" ? r.G : r.C)++;
        if (s != "L") continue;
        const int64_t pedido = ven.FieldByName("PED_MSA")->AsInteger();
        for (msp.First(); !msp.Eof(); msp.Next())
          if (msp.FieldByName("PED_MSP")->AsInteger() == pedido) ++r.itensL;
      }
    }
    return r;
  }
  static std::string Rolo() { return Le(pasta_ + "/prog/ECF/" + simuladorDoCaso + ".roll"); }
  // The stock of the sale's two items, and the orders' coupons and totals.
  static double Estoque() {
    bde::TTable sit;
    sit.DatabaseName = resumo_.local + "Tabelas/001";
    sit.TableName = "TbSit";
    sit.Open();
    double q = 0;
    for (sit.First(); !sit.Eof(); sit.Next()) {
      const std::string item = sit.FieldByName("ITE_SIT")->AsString();
      if (item == "001.000100001" || item == "001.000100002") q += sit.FieldByName("SFI_SIT")->AsFloat();
    }
    return q;
  }
  struct Cupons {
    int semNumero = 0;
    int64_t totalL = 0;  // cents
  };
  static Cupons Documentos() {
    Cupons r;
    for (const auto& [pasta, nome] : {std::pair<std::string, std::string>{resumo_.pathPdv + "Tabelas/001", "TbVenPDV"},
                                      {resumo_.local + "Tabelas/001", "TbVenda"}}) {
      bde::TTable ven;
      ven.DatabaseName = pasta;
      ven.TableName = nome;
      ven.Open();
      for (ven.First(); !ven.Eof(); ven.Next()) {
        if (DaOutraEstacao(ven)) continue;
        if (ven.FieldByName("CPF_MSA")->AsInteger() == 0) ++r.semNumero;
        if (ven.FieldByName("STA_MSA")->AsString() == "L")
          r.totalL += std::llround(ven.FieldByName("TOT_MSA")->AsFloat() * 100);
      }
    }
    return r;
  }
  // The credit customer 4 has used.
  static double Credito() {
    bde::TTable cli;
    cli.DatabaseName = resumo_.local + "Tabelas/001";
    cli.TableName = "TbCli";
    cli.Open();
    return cli.Locate("COD_CLI", bde::Variant(int64_t{4})) ? cli.FieldByName("LCU_CLI")->AsFloat() : -1;
  }

  // The next start after the stop: what it settles, then the restored sale
  // closed again. `settled` says what the activation did.
  struct Retomada {
    bool restaurada = false, cupomNovo = false;
    int linhas = -1;
    std::string nic;  // the lines' numbers on the coupon
    std::vector<std::string> dialogos;
  };
  // Runs `corpo` in a child (a process that has painted cannot fork a GUI
  // child safely: the painter's worker threads are not copied). Its exit
  // code (1 after a failed check of its own) and the text it returned.
  static std::pair<int, std::string> EmFilho(const std::function<std::string()>& corpo) {
    return voz_teste::EmFilho([&] {
      TemporariosDoFilho();
      return corpo();
    });
  }

  // The next start after the stop: what it settles and, when it restores the
  // sale, the sale closed.
  static Retomada Retoma(bool restaura = false) {
    // A coupon the printer holds open that no order owns is aborted, and
    // the operator told.
    const bool gravada = Conta().L + Conta().G > 0;
    const bool aberto = Impressora().doc == ecfsim::Doc::Coupon;
    const auto [saida, msg] = EmFilho([&] {
      Retomada r;
      venda::GanchosVenda.Impressora = &fiscal::Impressora();
      GoSemVerificacao();
      ScriptedDialogs dlg;
      if (!gravada && aberto)
        dlg.expect("A venda interrompida não foi gravada e seu cupom fiscal foi cancelado.", ModalResult::OK);
      if (restaura) dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
      Executa([&](venda::TForPri& tela) {
        r.restaurada = core::WinPdv->Venda.Aberta;
        // A coupon open for the restored sale: the one its restart closed is
        // the sale's too, and no new one.
        const fiscal::TCupomFiscal::Estado e = tela.Cupom().Situacao();
        r.cupomNovo = tela.Cupom().Aberto() && e != fiscal::TCupomFiscal::Estado::Fechado &&
                      e != fiscal::TCupomFiscal::Estado::Fechando;
        r.linhas = tela.LinhasItens();
        if (bde::TTable* t = venda::Tabelas().TbTmpPdv)
          for (t->First(); !t->Eof(); t->Next())
            if (t->FieldByName("NIC_TMP")->AsInteger() > 0)
              r.nic += (r.nic.empty() ? "" : " ") + t->FieldByName("NIC_TMP")->AsString();
        if (r.restaurada) Fecha(tela);
      });
      std::string msg = std::to_string(r.restaurada) + std::to_string(r.cupomNovo) + std::to_string(r.linhas) + r.nic;
      for (const std::string& d : dlg.texts()) msg += "\n" + d;
      return msg;
    });
    EXPECT_EQ(saida, 0) << "the next start failed: " << msg;
    Retomada r;
    std::istringstream in(msg);
    std::string l;
    std::getline(in, l);
    if (l.size() < 3) return r;
    r.restaurada = l[0] == '1';
    r.cupomNovo = l[1] == '1';
    r.linhas = l[2] - '0';
    r.nic = l.substr(3);
    while (std::getline(in, l))
      if (!l.empty()) r.dialogos.push_back(l);
    return r;
  }

  // An order taken earlier, waiting in the station's tables for the till
  // (mode "caixa"): customer 4, condition 1, its lines as code, unit price,
  // quantity and discount (%).
  static void PedidoEmEspera(int pedido, const std::vector<std::array<std::string, 4>>& linhas,
                             const std::string& total = "0") {
    const std::string pdv = resumo_.pathPdv + "Tabelas/001";
    const std::string n = std::to_string(pedido);
    bde::TTable ven, msp;
    ven.DatabaseName = msp.DatabaseName = pdv;
    ven.TableName = "TbVenPDV";
    msp.TableName = "TbMspPDV";
    ven.Open();
    msp.Open();
    // Taken while the back office could not be written: numbered there when
    // the transfer carries it.
    core_test::AcrescentaLinhas(
        ven, {{"ped_msa=" + n, "sta_msa=L", "flg_msa=2", "ven_msa=1", "con_msa=1", "cli_msa=4", "tot_msa=" + total}});
    int num = msp.RecordCount();
    for (const auto& [cod, vlr, qtd, des] : linhas)
      core_test::AcrescentaLinhas(msp, {{"num_msp=" + std::to_string(++num), "ped_msp=" + n, "cod_msp=" + cod,
                                         "vlr_msp=" + vlr, "qtd_msp=" + qtd, "des_msp=" + des}});
    ini::TIniFile(resumo_.ini).WriteString("funcionamento", "modo", "caixa");
  }
  // The order's number typed in the code field and the dialog's OK; a
  // refused number closes the dialog.
  static void Recupera(venda::TForPri& tela, int pedido) {
    QTimer::singleShot(0, [] {
      if (auto* f = dynamic_cast<venda::TForPedido*>(QApplication::activeModalWidget())) {
        f->btOkClick();
        if (f->isVisible()) f->reject();
      }
    });
    Digita(tela.Ed_Codigo, std::to_string(pedido).c_str());
  }
  // The cash-book rows of an order, their amounts.
  static std::vector<double> Recebido(int pedido) {
    bde::TTable lcp;
    lcp.DatabaseName = resumo_.pathPdv + "Tabelas/001";
    lcp.TableName = "TbLcp";
    lcp.Open();
    std::vector<double> r;
    for (lcp.First(); !lcp.Eof(); lcp.Next())
      if (lcp.FieldByName("PED_LCP")->AsInteger() == pedido) r.push_back(lcp.FieldByName("VLR_LCP")->AsFloat());
    return r;
  }

  // A run on the real printer that recalls order `pedido` and closes it with
  // `fecha` (Yes to the close); the run's exit code and what `fecha` said.
  static std::pair<int, std::string> RecebeNoCaixa(int pedido,
                                                   const std::function<std::string(venda::TForPri&)>& fecha) {
    return EmFilho([&] {
      venda::GanchosVenda.Impressora = &fiscal::Impressora();
      ScriptedDialogs dlg;
      dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
      std::string r;
      Executa([&](venda::TForPri& tela) {
        Recupera(tela, pedido);
        r = fecha(tela);
      });
      return r;
    });
  }

  // The back office's "L" headers (with `pdv`, the point of sale's too):
  // total, coupon number, printer serial.
  using Cabecalho = std::tuple<std::string, int64_t, std::string>;
  static std::vector<Cabecalho> CabecalhosNaRetaguarda(bool pdv = false) {
    std::vector<Cabecalho> r;
    for (const auto& [pasta, nome] : {std::pair<std::string, std::string>{resumo_.local + "Tabelas/001", "TbVenda"},
                                      {resumo_.pathPdv + "Tabelas/001", "TbVenPDV"}}) {
      if (nome == "TbVenPDV" && !pdv) break;
      bde::TTable ven;
      ven.DatabaseName = pasta;
      ven.TableName = nome;
      ven.Open();
      for (ven.First(); !ven.Eof(); ven.Next())
        if (ven.FieldByName("STA_MSA")->AsString() == "L")
          r.emplace_back(venda::FormataValor(ven.FieldByName("TOT_MSA")->AsFloat()),
                         ven.FieldByName("CPF_MSA")->AsInteger(), ven.FieldByName("NSF_MSA")->AsString());
    }
    return r;
  }
  static std::vector<Cabecalho> CabecalhosL() { return CabecalhosNaRetaguarda(true); }

  // The payment dialog: a discount (or a surcharge) on the first row, unless
  // `ajuste` is empty, then `pago` in cash.
  static std::function<void(venda::TForPagto&)> AjustaEPaga(bool acrescimo, std::string ajuste, std::string pago) {
    return [=](venda::TForPagto& p) {
      auto abre = [&](int coluna) {
        p.sgParcelas->setCurrentCell(0, coluna);
        QTest::keyClick(p.sgParcelas, Qt::Key_Return);
      };
      auto valor = [](QLineEdit* e, const std::string& t) {
        e->setText(QString::fromStdString(t));
        QTest::keyClick(e, Qt::Key_Return);
      };
      if (!ajuste.empty()) {
        abre(venda::TForPagto::cVencimento);
        valor(acrescimo ? p.edValorAcrescimo : p.edValorDesconto, ajuste);
        p.btOkClick();
      }
      abre(venda::TForPagto::cDinheiro);
      valor(p.edValorRecDinh, pago);
      p.btOkClick();
      p.btOkClick();  // the grid
    };
  }

  // Two starts after a stopped sale of the two items (the stock of both was
  // `estoque` before it), then the printer and the tables tell the same
  // story: one "L" order per closed coupon and its total in the grand total,
  // one "C" header per cancelled coupon, the stock written off once per
  // recorded sale, no order without its coupon number, nothing left open
  // and nothing said at the second start.
  static void DuasPartidasUmaHistoria(double estoque) {
    Retoma();
    const Retomada r = Retoma();
    EXPECT_TRUE(r.dialogos.empty()) << ::testing::PrintToString(r.dialogos);
    const std::string rolo = Rolo();
    const Pedidos n = Conta();
    const ecfsim::State e = Impressora();
    EXPECT_EQ(e.doc, ecfsim::Doc::None);
    EXPECT_EQ(LinhasComecando(rolo, "TOTAL "), n.L) << rolo;
    EXPECT_EQ(LinhasComecando(rolo, "CUPOM CANCELADO"), n.C) << rolo;
    EXPECT_EQ(n.G, 0);
    EXPECT_LE(n.L + n.C, 1);
    EXPECT_EQ(n.itensL, 2 * n.L);
    const Cupons c = Documentos();
    EXPECT_EQ(c.semNumero, 0);
    EXPECT_EQ(c.totalL, e.grand_total);
    EXPECT_DOUBLE_EQ(Estoque(), estoque - 2 * n.L);
    EXPECT_EQ(ini::TIniFile(resumo_.ini).ReadString("salvo", "estado_ecf", ""), "");
  }

  // A start on the installation (station 1's, or `programa`), its questions
  // answered Yes but for leaving the program; a sale it restores is closed
  // with `recebido` typed. What it said, after a first line: whether it
  // restored a sale and whether that sale is still open after the close.
  static std::pair<int, std::string> PartidaQueFecha(const std::string& programa, const char* recebido);

  static std::optional<paradox::crashtest::SkipSyncScope> skipSync_;

  // A day as the simulated printer dates it (yyyymmdd).
  static int DiaDaImpressora(rtl::TDateTime d) {
    int ano = 0, mes = 0, dia = 0;
    rtl::DecodeDate(d, ano, mes, dia);
    return ano * 10000 + mes * 100 + dia;
  }
  // On each printer path (the library's, the direct one) in turn, a fresh
  // installation whose VOZ day is yesterday with the till `caixa` ("aberto"
  // or "fechado") and whose printer's day of yesterday is still open with
  // its sales: `caso` with the printer's name.
  void EmCadaCaminhoComOntemAberto(const char* caixa, const std::function<void(const std::string&)>& caso) {
    for (const bool direta : {false, true}) {
      const std::string simulador = direta ? "BEMAFI32" : "MP20FI32";
      SCOPED_TRACE(simulador);
      SetUp();
      DiaDeOntemAberto(direta, caixa);
      caso(simulador);
    }
  }
  static void DiaDeOntemAberto(bool direta, const char* caixa) {
    {
      ini::TIniFile ini(resumo_.ini);
      ini.WriteString("gerais", "data_pdv", rtl::DateToStr(rtl::Date() - 1));
      ini.WriteString("gerais", "modo_caixa", caixa);
      if (direta) ini.WriteString("funcionamento", "Termica", "SIM");
    }
    const std::string simulador = direta ? "BEMAFI32" : "MP20FI32";
    ecfsim::test::UseFolder(pasta_ + "/prog/ECF");
    ecfsim::test::SetClock(simulador, rtl::FormatDateTime("yyyy-mm-dd", rtl::Date()) + " 12:00:00");
    ecfsim::test::Modify(simulador, [&](ecfsim::State& s) {
      s.day = ecfsim::DayState::Open;
      s.day_date = DiaDaImpressora(rtl::Date() - 1);
      s.today.gross = 1000;
    });
  }

  static core_test::Instalacao* base_;
  static std::string pasta_, modelo_;
  // The program folder the runs start from: another station's, or the
  // installation's ("").
  // The whole sale killed before each `cada`-th change to a file of the
  // installation (the tables of both folders and VOZ.INI; the simulated
  // printer's folder is another device's, spared) from the sale's start (the
  // customer's Enter opens the coupon, noted in VOZ.INI first) until the
  // coupon's note is cleared after the close, with two starts after each
  // kill: one story. `prepara` makes each case's folders; `confere` checks
  // more after the starts.
  void VarreVendaInteira(const std::function<void()>& prepara, long cada, const std::function<void()>& confere = {},
                         bool discoCheio = false) {
    double estoque = 0;
    bool fechada = false;
    const long ultima = kill_sweep::Run({
        .prepare =
            [&] {
              prepara();
              estoque = Estoque();
            },
        .op =
            [discoCheio] {
              Vende(
                  {},
                  [] {
                    paradox::crashtest::countEveryFileUnder(pasta_, pasta_ + "/prog/ECF");
                    kill_sweep::CountFromHere();
                  },
                  discoCheio);
            },
        .check =
            [&](long, bool morto) {
              fechada =
                  !morto || (Conta().L > 0 && ini::TIniFile(resumo_.ini).ReadString("salvo", "estado_ecf", "-") == "");
              DuasPartidasUmaHistoria(estoque);
              if (confere) confere();
            },
        .maxWrites = 600,
        .countFromHere = true,
        .stopWhen = [&] { return fechada; },
        .every = cada,
        .diskFull = discoCheio,
    });
    EXPECT_TRUE(fechada);
    EXPECT_GT(ultima, fault_sweep::Stride(cada)) << "no write of the sale was struck";
  }

  static std::string estacao_;
  static bool outraEstacao_;
  // Station 2 beside the installation, on its back office, set as it is,
  // with its own printer (in its `ecf` folder) given station 1's serial, as
  // a family that gives every printer one.
  static demo::Resumo InstalaEstacao2(const std::string& pasta, const std::string& ecf) {
    fs::remove_all(pasta);
    const demo::Resumo r =
        venda_test::InstalaDemoComImpressora(pasta + "/prog", VOZ_PASTA_BIBLIOTECAS, 2, pasta_ + "/prog");
    EXPECT_TRUE(r.falhas.empty());
    ini::TIniFile ini(r.ini);  // as the installation's
    ini.WriteString("funcionamento", "Tela_financeiro", "sim");
    ini.WriteString("funcionamento", "Campos_Valor", "sim");
    ini.WriteString("funcionamento", "Termica",
                    ini::TIniFile(resumo_.ini).ReadString("funcionamento", "Termica", "NAO"));
    const std::string& s = simuladorDoCaso;
    const std::string serie = ecfsim::test::ReadState(s).serial;
    ecfsim::test::UseFolder(ecf);
    EXPECT_EQ(ecfsim::test::ReadState(s).serial, serie + "-002") << "each station's printer its own";
    ecfsim::test::SetIdentity(s, serie, "0001");
    ecfsim::test::SetClock(s, rtl::FormatDateTime("yyyy-mm-dd", rtl::Date()) + " 12:00:00");
    return r;
  }
  static demo::Resumo resumo_;
};

std::optional<paradox::crashtest::SkipSyncScope> CupomParada::skipSync_;
core_test::Instalacao* CupomParada::base_ = nullptr;
std::string CupomParada::pasta_, CupomParada::modelo_, CupomParada::estacao_;
bool CupomParada::outraEstacao_ = false;
demo::Resumo CupomParada::resumo_;

// The stops on each printer path: the fiscal library's (Termica "NAO", its
// printer MP20FI32) and the direct one's (Termica "SIM", BEMAFI32).
struct Caminho {
  const char* nome;
  bool direta;
  const char* simulador;
};
void PrintTo(const Caminho& c, std::ostream* os) { *os << c.nome; }
class CupomParadaCaminhos : public CupomParada, public ::testing::WithParamInterface<Caminho> {
 protected:
  void SetUp() override {
    CupomParada::SetUp();
    if (!GetParam().direta) return;
    simuladorDoCaso = GetParam().simulador;
    ini::TIniFile(resumo_.ini).WriteString("funcionamento", "Termica", "SIM");
    ecfsim::test::UseFolder(pasta_ + "/prog/ECF");
    ecfsim::test::SetClock(simuladorDoCaso, rtl::FormatDateTime("yyyy-mm-dd", rtl::Date()) + " 12:00:00");
  }
};
INSTANTIATE_TEST_SUITE_P(Caminho, CupomParadaCaminhos,
                         ::testing::Values(Caminho{"Biblioteca", false, "MP20FI32"},
                                           Caminho{"Direta", true, "BEMAFI32"}),
                         [](const ::testing::TestParamInfo<Caminho>& i) { return std::string(i.param.nome); });

// Stopped before the recording's first step committed: the coupon is aborted
// once, a "C" header keeps its number, the operator is told, and nothing of
// the sale is recorded (a sale open at a stop is not restored).
TEST_P(CupomParadaCaminhos, StopsBeforeTheRecordingAbortTheCouponOnce) {
  const Ponto pontos[] = {{"VendeItemECF", 1, true},   // the coupon open, no item yet
                          {"VendeItemECF", 2, false},  // the printer took the second, its row not written
                          {"TotalizaCupomECF", 1, false},
                          {"PagamentoCupomECF", 1, false}};
  for (const Ponto& p : pontos) {
    SCOPED_TRACE(p.chamada + " " + std::to_string(p.vez) + (p.antes ? " antes" : " depois"));
    SetUp();
    ASSERT_TRUE(VendeAteParar(p));
    const Retomada r = Retoma();
    EXPECT_FALSE(r.restaurada);
    EXPECT_EQ(r.dialogos,
              std::vector<std::string>{"A venda interrompida não foi gravada e seu cupom fiscal foi cancelado."});
    const std::string rolo = Rolo();
    EXPECT_EQ(LinhasComecando(rolo, "CUPOM CANCELADO"), 1) << rolo;
    EXPECT_EQ(LinhasComecando(rolo, "TOTAL "), 0) << rolo;
    const Pedidos n = Conta();
    EXPECT_EQ(n.L + n.G, 0);
    EXPECT_EQ(n.C, 1);
    // A second start finds nothing more to settle.
    EXPECT_TRUE(Retoma().dialogos.empty());
    EXPECT_EQ(LinhasComecando(Rolo(), "CUPOM CANCELADO"), 1);
  }
}

// An abort stopped before its "C" header, in an abandon (Esc on the sale) or
// in the next start's settlement: the start after it finds the noted coupon
// no longer open on the printer, writes the header and sends no second abort
// (on this family an abort with no coupon open cancels the last one, and is
// refused for a coupon already cancelled). No box at any later start.
TEST_P(CupomParadaCaminhos, AnAbortStoppedBeforeItsHeaderIsWrittenOnceAtTheNextStart) {
  for (const bool abandono : {true, false}) {
    SCOPED_TRACE(abandono ? "abandono" : "acerto na partida");
    SetUp();
    if (abandono) {
      ASSERT_TRUE(ParaEm(
          {"CancelaCupomECF", 1, false},
          [](ScriptedDialogs& dlg) {
            dlg.expect("Abandonar rotina de venda que está em andamento ?", ModalResult::Yes);
          },
          [](venda::TForPri& tela) {
            ComecaVenda(tela);
            Digita(tela.Ed_Codigo, "7890011000013");
            QTest::keyClick(tela.Ed_Codigo, Qt::Key_Escape);
          }));
    } else {
      ASSERT_TRUE(VendeAteParar({"VendeItemECF", 2, false}));
      ASSERT_TRUE(ParaEm(
          {"AbortaCupomECF", 1, false}, [](ScriptedDialogs&) {}, [](venda::TForPri&) {}));
    }
    ASSERT_EQ(ini::TIniFile(resumo_.ini).ReadString("salvo", "estado_ecf", ""), "A");
    for (int partida = 1; partida <= 2; ++partida) {
      SCOPED_TRACE("partida " + std::to_string(partida));
      const Retomada r = Retoma();
      EXPECT_TRUE(r.dialogos.empty()) << ::testing::PrintToString(r.dialogos);
      const std::string rolo = Rolo();
      EXPECT_EQ(LinhasComecando(rolo, "CUPOM CANCELADO"), 1) << rolo;
      EXPECT_EQ(LinhasComecando(rolo, "CANCELAMENTO DO CUPOM"), 0) << rolo;
      const Pedidos n = Conta();
      EXPECT_EQ(n.C, 1);
      EXPECT_EQ(n.L + n.G, 0);
      EXPECT_EQ(ini::TIniFile(resumo_.ini).ReadString("salvo", "estado_ecf", ""), "");
    }
  }
}

// The note names a coupon the printer no longer holds open (a power cycle of
// the printer cancelled it) after an earlier sale closed its own: nothing is
// aborted, so the recorded sale's coupon stays sold; the noted one gets its
// "C" header.
TEST_F(CupomParada, ANotedCouponThePrinterNoLongerHoldsIsNotAborted) {
  ASSERT_EQ(EmFilho([] {
              venda::GanchosVenda.Impressora = &fiscal::Impressora();
              ScriptedDialogs dlg;
              dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
              Executa([](venda::TForPri& tela) {
                ComecaVenda(tela);
                Digita(tela.Ed_Codigo, "7890011000013");
                Fecha(tela);
                ComecaVenda(tela);  // the next coupon opens: note "A"
                raise(SIGKILL);
              });
              return std::string();
            }).first,
            -1);
  ASSERT_EQ(ini::TIniFile(resumo_.ini).ReadString("salvo", "estado_ecf", ""), "A");
  // The power cycle drops the open coupon; the closed one is still the last.
  ASSERT_EQ(Impressora().doc, ecfsim::Doc::Coupon);
  ecfsim::test::Modify("MP20FI32", [](ecfsim::State& s) {
    s.coupon = ecfsim::Coupon{};
    s.doc = ecfsim::Doc::None;
    s.last_doc_was_coupon = true;
  });
  const Retomada r = Retoma();
  EXPECT_TRUE(r.dialogos.empty()) << ::testing::PrintToString(r.dialogos);
  const std::string rolo = Rolo();
  EXPECT_EQ(LinhasComecando(rolo, "CANCELAMENTO DO CUPOM"), 0) << rolo;
  const Pedidos n = Conta();
  EXPECT_EQ(n.L, 1);
  EXPECT_EQ(n.C, 1);
  EXPECT_EQ(ini::TIniFile(resumo_.ini).ReadString("salvo", "estado_ecf", ""), "");
}

// No number after a successful opening (the printer's answer lost), or no
// note (VOZ.INI cannot be written, as on a full disk): the coupon is aborted with its "C" header
// and the sale stays open; the next item opens the sale's coupon again, and
// the sale is recorded under that coupon's number, never under 0.
TEST_P(CupomParadaCaminhos, ACouponWithoutItsNumberIsAbortedAndTheSaleStaysOpen) {
  for (const bool disco : {false, true}) {
    SCOPED_TRACE(disco ? "VOZ.INI sem espaço" : "sem número");
    SetUp();
    const auto [saida, msg] = EmFilho([&] {
      Parada parada(fiscal::Impressora(), disco ? Ponto{"AbreCupomECF", 1, false, 0, Acao::DiscoCheio}
                                                : Ponto{"NumeroCupomECF", 2, false, 0, Acao::PerdeResposta});
      venda::GanchosVenda.Impressora = &parada;
      ScriptedDialogs dlg;
      dlg.expect(disco ? "Não foi possível gravar em " + resumo_.ini + ": Is a directory"
                       : "Não foi possível ler o número do cupom fiscal na impressora.",
                 ModalResult::OK);
      dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
      std::string r;
      Executa([&](venda::TForPri& tela) {
        ComecaVenda(tela);
        r = std::to_string(core::WinPdv->Venda.Aberta) + std::to_string(tela.Cupom().Aberto());
        for (const char* cdb : {"7890011000013", "7890559000025"}) Digita(tela.Ed_Codigo, cdb);
        r += std::to_string(tela.Cupom().Aberto()) + std::to_string(core::WinPdv->Ecf.ItensCupom);
        r += std::to_string(Conta().C);  // the aborted coupon's header, before the transfer takes it
        Fecha(tela);
        r += std::to_string(core::WinPdv->Venda.Aberta);
      });
      return r;
    });
    EXPECT_EQ(saida, 0) << msg;
    EXPECT_EQ(msg, "101210");
    const std::string rolo = Rolo();
    EXPECT_EQ(LinhasComecando(rolo, "CUPOM CANCELADO"), 1) << rolo;
    EXPECT_EQ(LinhasComecando(rolo, "TOTAL "), 1) << rolo;
    EXPECT_EQ(Conta().L, 1);
    bde::TTable ven;
    ven.DatabaseName = resumo_.local + "Tabelas/001";
    ven.TableName = "TbVenda";
    ven.Open();
    std::vector<int64_t> cupons;
    for (ven.First(); !ven.Eof(); ven.Next()) cupons.push_back(ven.FieldByName("CPF_MSA")->AsInteger());
    EXPECT_EQ(cupons, std::vector<int64_t>{2});
  }
}

// A sale left open when VOZ ended is restored at the next start: its old
// coupon is aborted and its lines go on a new coupon with new numbers, which
// the sale then closes.
TEST_F(CupomParada, ARestoredSaleGetsANewCouponWithItsLines) {
  const int saida = EmFilho([] {
                      venda::GanchosVenda.Impressora = &fiscal::Impressora();
                      ScriptedDialogs nenhum;
                      Executa([](venda::TForPri& tela) {
                        Digita(tela.Ed_Vend, "1");
                        Digita(tela.Ed_Cond, "1");
                        Digita(tela.Ed_Cli, "4");
                        for (const char* cdb : {"7890011000013", "7890559000025"}) Digita(tela.Ed_Codigo, cdb);
                      });
                      return std::string();
                    }).first;
  ASSERT_EQ(saida, 0);
  ASSERT_EQ(ini::TIniFile(resumo_.ini).ReadString("salvo", "estado_ecf", ""), "A");
  // As the sale screen leaves VOZ.INI when it closes with the sale open.
  ini::TIniFile(resumo_.ini).WriteInteger("salvo", "venda", 1);
  const Retomada r = Retoma(true);
  EXPECT_TRUE(r.restaurada);
  EXPECT_TRUE(r.cupomNovo);
  EXPECT_EQ(r.linhas, 2);
  EXPECT_EQ(r.nic, "1 2");
  const std::string rolo = Rolo();
  EXPECT_EQ(LinhasComecando(rolo, "CUPOM CANCELADO"), 1) << rolo;
  EXPECT_EQ(LinhasComecando(rolo, "TOTAL "), 1) << rolo;
  EXPECT_NE(rolo.find("CUPOM FISCAL  COO:000002"), std::string::npos) << rolo;
  const Pedidos n = Conta();
  EXPECT_EQ(n.L, 1);
  EXPECT_EQ(n.itensL, 2);
  EXPECT_EQ(ini::TIniFile(resumo_.ini).ReadString("salvo", "estado_ecf", ""), "");
}

// Stopped at each table write from the payment on (the recording's first
// step, its commit, the close, the second step and its commit). Before the
// first step committed the coupon is aborted as above; after it, the next
// start closes the coupon and completes the order: one closed coupon, one
// "L" order with its items, no cancellation and no message. The sweep ends
// at the second step's commit (the transfer after it is not the coupon's).
TEST_P(CupomParadaCaminhos, StopsAtEachWriteFromThePaymentOnLeaveOneClosedCouponOrNone) {
  bool lancada = false;
  int gravadas = 0;
  auto confere = [&](long, bool morto) {
    ASSERT_TRUE(morto);
    const Pedidos antes = Conta();
    lancada = antes.L > 0;
    const bool gravada = antes.L + antes.G > 0;
    gravadas += gravada;
    const Retomada r = Retoma();
    const std::string rolo = Rolo();
    const Pedidos depois = Conta();
    EXPECT_FALSE(r.restaurada);
    EXPECT_EQ(LinhasComecando(rolo, "TOTAL "), gravada ? 1 : 0) << rolo;
    EXPECT_EQ(LinhasComecando(rolo, "CUPOM CANCELADO"), gravada ? 0 : 1) << rolo;
    EXPECT_EQ(depois.L, gravada ? 1 : 0);
    EXPECT_EQ(depois.G, 0);
    EXPECT_EQ(depois.itensL, gravada ? 2 : 0);
    if (gravada) {
      EXPECT_TRUE(r.dialogos.empty()) << ::testing::PrintToString(r.dialogos);
    } else {
      EXPECT_EQ(depois.C, 1);
    }
  };
  kill_sweep::Run({
      .prepare = [this] { SetUp(); },
      .op =
          [] {
            Vende({"", 1, false, kVarredura});
          },
      .check = confere,
      .maxWrites = 200,
      .countFromHere = true,
      .stopWhen = [&] { return lancada; },
  });
  EXPECT_TRUE(lancada);
  EXPECT_GT(gravadas, 2);  // the close and the second step were reached
}

// The closing failure table, on the library's printer and on the direct
// one: a printer step refused (the subtotal discount, the total, either
// payment), the recording's first step failing on a write, the close
// refused, and the close whose answer was lost. The sale (a line discount of
// 1,00, 10,00 in cash and the rest on account) is closed again, or the next
// one started; in the end one closed coupon, each payment once, one "L"
// order.
TEST_F(CupomParada, ClosingFailuresLeaveTheSaleToBeClosedOnce) {
  struct Caso {
    Ponto ponto;
    bool gravada;          // the order stands after the failed try
    std::string mensagem;  // the first text after the printer's or engine's error
  } casos[] = {
      {{"DescontoSubtotalECF", 1, false, 0, Acao::Recusa}, false, "A venda não foi gravada e continua aberta."},
      {{"TotalizaCupomECF", 1, false, 0, Acao::Recusa}, false, "A venda não foi gravada e continua aberta."},
      {{"PagamentoCupomECF", 1, false, 0, Acao::Recusa}, false, "A venda não foi gravada e continua aberta."},
      {{"PagamentoCupomECF", 2, false, 0, Acao::Recusa}, false, "A venda não foi gravada e continua aberta."},
      {{"", 1, false, 3, Acao::FalhaEscrita}, false, "A venda não foi gravada e continua aberta."},
      {{"FechaCupomECF", 1, false, 0, Acao::Recusa}, true, ""},
      {{"FechaCupomECF", 1, false, 0, Acao::PerdeResposta}, true, ""},
  };
  for (const bool direta : {false, true}) {
    const std::string simulador = direta ? "BEMAFI32" : "MP20FI32";
    for (const Caso& c : casos) {
      // The direct printer takes the line discount with its item: no
      // subtotal discount to refuse.
      if (direta && c.ponto.chamada == "DescontoSubtotalECF") continue;
      SCOPED_TRACE(simulador + " " + c.ponto.chamada + " " + std::to_string(c.ponto.vez) +
                   (c.ponto.acao == Acao::FalhaEscrita ? " escrita" : ""));
      SetUp();
      if (direta) ini::TIniFile(resumo_.ini).WriteString("funcionamento", "Termica", "SIM");
      const auto [saida, msg] = EmFilho([&] {
        Parada parada(fiscal::Impressora(), c.ponto, simulador);
        venda::GanchosVenda.Impressora = &parada;
        std::string r;
        ScriptedDialogs dlg;
        dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
        if (c.ponto.acao != Acao::PerdeResposta) dlg.expect(ModalResult::OK);  // the error
        if (!c.gravada) {
          dlg.expect(c.mensagem, ModalResult::OK);
          dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
        }
        const double credito = Credito();
        Executa([&](venda::TForPri& tela) {
          Digita(tela.Ed_Vend, "1");
          Digita(tela.Ed_Cond, "1");
          Digita(tela.Ed_Cli, "4");
          tela.TrataTeclaFuncao(Qt::Key_F4, true);
          Digita(tela.Ed_Codigo, "7890011000013");
          Digita(tela.Ed_Desconto, "1,00");
          Digita(tela.Ed_Quant, "1");
          Digita(tela.Ed_Codigo, "7890559000025");
          Fecha(tela, "10,00");
          const Pedidos n = Conta();
          r += std::to_string(core::WinPdv->Venda.Aberta) + std::to_string(n.L + n.G);
          r += ini::TIniFile(resumo_.ini).ReadString("salvo", "estado_ecf", "-");
          if (!c.gravada && Credito() != credito) r += " credito mudou";
          if (core::WinPdv->Venda.Aberta) {
            Fecha(tela, "10,00");  // closed again, the fault gone
          } else {
            // The next sale's start sends the close still owed first.
            Digita(tela.Ed_Vend, "1");
            Digita(tela.Ed_Cond, "1");
            Digita(tela.Ed_Cli, "4");
          }
          r += ini::TIniFile(resumo_.ini).ReadString("salvo", "estado_ecf", "-");
        });
        return r;
      });
      EXPECT_EQ(saida, 0) << msg;
      // After the try: the sale open with nothing recorded and the note "A",
      // or the order recorded with the note "F"; after it: no note (empty),
      // or the next sale's coupon "A".
      EXPECT_EQ(msg, c.gravada ? "01FA" : "10A");
      const std::string rolo = Le(pasta_ + "/prog/ECF/" + simulador + ".roll");
      EXPECT_EQ(LinhasComecando(rolo, "TOTAL "), 1) << rolo;
      EXPECT_EQ(LinhasComecando(rolo, "DINHEIRO 10,00"), 1) << rolo;
      EXPECT_EQ(LinhasComecando(rolo, "CONVENIO "), 1) << rolo;
      EXPECT_EQ(LinhasComecando(rolo, "CUPOM CANCELADO"), 0) << rolo;
      // The line discount went to the subtotal, once; the direct printer
      // takes it with its item, and the coupon charges what the sale does.
      EXPECT_EQ(LinhasComecando(rolo, "DESCONTO 1,00"), direta ? 0 : 1) << rolo;
      EXPECT_EQ(LinhasComecando(rolo, "    desconto item 1,00"), direta ? 1 : 0) << rolo;
      EXPECT_EQ(LinhasComecando(rolo, "TOTAL 52,84"), 1) << rolo;
      const Pedidos n = Conta();
      EXPECT_EQ(n.L, 1);
      EXPECT_EQ(n.itensL, 2);
    }
  }
}

// A payment the printer refused, then the close tried again with other
// amounts: only what the printer lacks is sent (each means' difference), a
// means lowered below what the printer already took is refused with a
// message, and the sale is recorded once the printer's paid total covers it.
// In the end one coupon, closed, each means paid what the last try asked
// (nothing twice), and one "L" order with the change the printer gave.
TEST_F(CupomParada, ACloseRetriedWithOtherAmountsSendsOnlyWhatThePrinterLacks) {
  // Amounts by means: cash (typed in the amount received), cheque, card,
  // "CONVENIO"; -1: what the others leave of the total.
  using Meios = std::array<double, 4>;
  struct Caso {
    const char* nome;
    int recusado;  // which payment call the printer refuses on the first try (the cash goes last)
    std::vector<Meios> tentativas;
    const char* recusa;  // the message of the second try, when it is refused
  } casos[] = {
      {"mais dinheiro", 1, {{10, 0, 0, -1}, {500, 0, 0, 0}}, nullptr},
      {"outro meio", 2, {{0, 10, 0, -1}, {0, 10, -1, 0}}, nullptr},
      {"menos no cartao",
       2,
       {{0, 0, 20, -1}, {0, 0, 10, -1}, {-1, 0, 20, 0}},
       "A impressora fiscal já recebeu 20,00 em Cartão neste cupom.\r\nInforme ao menos esse valor nessa forma de "
       "pagamento."},
      {"primeiro recusado", 1, {{10, -1, 0, 0}, {0, -1, 0, 0}}, nullptr},
      {"cheque mais", 2, {{0, 10, 0, -1}, {0, 30, 0, -1}}, nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    SetUp();
    const auto [saida, msg] = EmFilho([&] {
      Parada parada(fiscal::Impressora(), {"PagamentoCupomECF", c.recusado, false, 0, Acao::Recusa});
      venda::GanchosVenda.Impressora = &parada;
      ScriptedDialogs dlg;
      for (size_t i = 0; i < c.tentativas.size(); ++i) {
        dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
        if (i + 1 == c.tentativas.size()) break;
        if (i == 0)
          dlg.expect(ModalResult::OK);  // the printer's error
        else
          dlg.expect(c.recusa, ModalResult::OK);
        dlg.expect("A venda não foi gravada e continua aberta.", ModalResult::OK);
      }
      std::string r;
      Executa([&](venda::TForPri& tela) {
        ComecaVenda(tela);
        for (const char* cdb : {"7890011000013", "7890559000025"}) Digita(tela.Ed_Codigo, cdb);
        const rtl::Currency total = rtl::Currency::FromDouble(venda::TotalVenda());
        Meios ultimo{};
        for (const Meios& m : c.tentativas) {
          rtl::Currency resto = total;
          for (double v : m)
            if (v > 0) resto = resto - rtl::Currency::FromDouble(v);
          for (int i = 0; i < 4; ++i) ultimo[i] = m[i] < 0 ? resto.ToDouble() : m[i];
          core::TWinPdv& w = *core::WinPdv;
          w.Venda.RecebidoCheque = rtl::Currency::FromDouble(ultimo[1]);
          w.Venda.RecebidoCartao = rtl::Currency::FromDouble(ultimo[2]);
          w.Venda.RecebidoConvenio = rtl::Currency::FromDouble(ultimo[3]);
          Fecha(tela, rtl::FormatFloat("0.00", ultimo[0]).c_str());
        }
        // What the printer took, by slot, against the last try.
        const ecfsim::State e = Impressora();
        const std::string nomes[] = {"DINHEIRO", "CHEQUE", "CARTAO", "CONVENIO"};
        int64_t pago[4] = {};
        for (const ecfsim::Payment& p : e.last_coupon.payments) {
          const auto i = std::find(std::begin(nomes), std::end(nomes), p.name) - std::begin(nomes);
          if (i < 4)
            pago[i] += p.cents;
          else
            r += " " + p.name;
        }
        for (int i = 0; i < 4; ++i)
          if (pago[i] != std::llround(ultimo[i] * 100)) r += " " + nomes[i] + " " + std::to_string(pago[i]);
        r += std::string(e.last_coupon.closed ? " fechado" : " aberto") +
             (core::WinPdv->Venda.Aberta ? " venda aberta" : "");
        // The change the order keeps is the printer's.
        bde::TTable ven;
        ven.DatabaseName = resumo_.local + "Tabelas/001";
        ven.TableName = "TbVenda";
        ven.Open();
        for (ven.First(); !ven.Eof(); ven.Next())
          if (ven.FieldByName("STA_MSA")->AsString() == "L")
            r += " troco " + std::to_string(std::llround(ven.FieldByName("TRC_MSA")->AsFloat() * 100) -
                                            (e.last_coupon.Paid() - e.last_coupon.Net()));
      });
      return r;
    });
    EXPECT_EQ(saida, 0) << msg;
    EXPECT_EQ(msg, " fechado troco 0");
    const std::string rolo = Rolo();
    EXPECT_EQ(LinhasComecando(rolo, "TOTAL "), 1) << rolo;
    EXPECT_EQ(LinhasComecando(rolo, "CUPOM FISCAL"), 1) << rolo;
    EXPECT_EQ(LinhasComecando(rolo, "CUPOM CANCELADO"), 0) << rolo;
    const Pedidos n = Conta();
    EXPECT_EQ(n.L, 1);
    EXPECT_EQ(n.G, 0);
    EXPECT_EQ(ini::TIniFile(resumo_.ini).ReadString("salvo", "estado_ecf", "-"), "");
  }
}

// The order's second step fails, the header's "L" written alone too, once
// its coupon is closed: the coupon is out, so the sale stands as the order
// "G" that carries it, and the next recording completes that order. Each
// coupon ends with one "L" order: none is recorded twice.
TEST_F(CupomParada, ASecondStepFailingAfterTheCloseNeverRecordsItsCouponTwice) {
  // Once the printer has closed the coupon, the next table write fails.
  class FalhaAposFechar : public Parada {
   public:
    FalhaAposFechar() : Parada(fiscal::Impressora(), {}) {}
    bool FechaCupomECF(bool avisa) override {
      const bool ok = Parada::FechaCupomECF(avisa);
      if (ok && !fechou_) paradox::crashtest::failAtOwnWrite(1);
      fechou_ = fechou_ || ok;
      return ok;
    }

   private:
    bool fechou_ = false;
  };
  const double estoque = Estoque();
  const auto [saida, msg] = EmFilho([] {
    FalhaAposFechar parada;
    venda::GanchosVenda.Impressora = &parada;
    // The first failure shown, the write that follows fails too.
    struct Respostas : venda_test::SempreSim {
      int falhas = 0;
      vcl::ModalResult show(const vcl::DialogCall& c) override {
        if (c.text.rfind("Não foi possível gravar registro!", 0) == 0 && ++falhas == 1)
          paradox::crashtest::failAtOwnWrite(1);
        return SempreSim::show(c);
      }
    } respostas;
    std::string r;
    Executa([&](venda::TForPri& tela) {
      auto vende = [&] {
        ComecaVenda(tela);
        for (const char* cdb : {"7890011000013", "7890559000025"}) Digita(tela.Ed_Codigo, cdb);
        Fecha(tela);
      };
      vende();
      r += std::to_string(respostas.falhas);
      // Left open, the operator closes it again.
      if (core::WinPdv->Venda.Aberta) Fecha(tela);
      vende();  // the next sale, the fault gone
      r += std::to_string(core::WinPdv->Venda.Aberta);
    });
    return r;
  });
  EXPECT_EQ(saida, 0) << msg;
  EXPECT_EQ(msg, "20");
  const std::string rolo = Rolo();
  EXPECT_EQ(LinhasComecando(rolo, "TOTAL "), 2) << rolo;
  EXPECT_EQ(LinhasComecando(rolo, "CUPOM CANCELADO"), 0) << rolo;
  const Pedidos n = Conta();
  EXPECT_EQ(n.L, 2);
  EXPECT_EQ(n.G, 0);
  EXPECT_EQ(n.itensL, 4);
  const Cupons c = Documentos();
  EXPECT_EQ(c.semNumero, 0);
  EXPECT_EQ(c.totalL, Impressora().grand_total);
  EXPECT_DOUBLE_EQ(Estoque(), estoque - 4);
}

// The whole sale on the printer stopped at each printer call from the
// opening to the close and at sampled table writes from the opening on (every
// third, every one in the long run: the writes of the recording itself are
// swept one by one above), with two starts after each stop: the printer
// and the tables tell one story.
TEST_P(CupomParadaCaminhos, AWholeSaleStoppedAtEachPrinterCallAndSampledWritesEndsInOneStory) {
  std::vector<Ponto> pontos;
  for (const char* chamada :
       {"AbreCupomECF", "NumeroCupomECF", "VendeItemECF", "TotalizaCupomECF", "PagamentoCupomECF", "FechaCupomECF"})
    for (const bool antes : {true, false}) pontos.push_back({chamada, 1, antes});
  pontos.push_back({"NumeroCupomECF", 2, false});
  pontos.push_back({"VendeItemECF", 2, true});
  const double estoque = Estoque();
  // The fiscal models' printer-fault sweep stops the coupon at each printer
  // call without the screen: here every third point (each in the long run).
  for (size_t i = 0; i < pontos.size(); i += static_cast<size_t>(fault_sweep::Stride(3))) {
    const Ponto& p = pontos[i];
    SCOPED_TRACE(p.chamada + " " + std::to_string(p.vez) + (p.antes ? " antes" : " depois"));
    SetUp();
    ASSERT_TRUE(VendeAteParar(p));
    DuasPartidasUmaHistoria(estoque);
    if (HasFailure()) return;
  }
  bool lancada = false;
  kill_sweep::Run({
      .prepare = [this] { SetUp(); },
      .op =
          [] {
            Vende({"", 1, false, kVarredura, Acao::Morre, true});
          },
      .check =
          [&](long, bool morto) {
            ASSERT_TRUE(morto);
            lancada = Conta().L > 0;
            DuasPartidasUmaHistoria(estoque);
          },
      .maxWrites = 120,
      .countFromHere = true,
      // the writes after the sale are the transfer's
      .stopWhen = [&] { return lancada; },
      .every = 3,
  });
  EXPECT_TRUE(lancada);
}

// With the printer holding a coupon the sale screen did not open (another
// program's, or one whose note was lost), the sale's opening is refused: no
// item goes to that coupon and nothing is recorded. The next start cancels
// the coupon no order owns, and says so.
TEST_F(CupomParada, NoItemGoesToACouponTheSaleDidNotOpen) {
  const auto [saida, msg] = EmFilho([] {
    venda::GanchosVenda.Impressora = &fiscal::Impressora();
    ScriptedDialogs dlg;
    dlg.expect(ModalResult::OK);  // the opening refused, at the sale's start
    dlg.expect(ModalResult::OK);  // and again at the item
    std::string r;
    Executa([&](venda::TForPri& tela) {
      ecfsim::test::Modify("MP20FI32", [](ecfsim::State& s) {
        ++s.coo;
        s.coupon = ecfsim::Coupon{};
        s.coupon.coo = s.coo;
        s.doc = ecfsim::Doc::Coupon;
        s.phase = ecfsim::Phase::Selling;
      });
      ComecaVenda(tela);
      Digita(tela.Ed_Codigo, "7890011000013");
      r = std::to_string(core::WinPdv->Venda.Aberta) + std::to_string(tela.Cupom().Aberto()) +
          std::to_string(tela.LinhasItens());
    });
    return r;
  });
  EXPECT_EQ(saida, 0) << msg;
  EXPECT_EQ(msg, "100");
  EXPECT_TRUE(Impressora().coupon.items.empty());
  EXPECT_EQ(Conta().L + Conta().G, 0);
  EXPECT_EQ(ini::TIniFile(resumo_.ini).ReadString("salvo", "estado_ecf", "-"), "");
  const Retomada r = Retoma();
  EXPECT_EQ(r.dialogos,
            std::vector<std::string>{"A venda interrompida não foi gravada e seu cupom fiscal foi cancelado."});
  EXPECT_EQ(Impressora().doc, ecfsim::Doc::None);
  EXPECT_EQ(LinhasComecando(Rolo(), "CUPOM CANCELADO"), 1);
  EXPECT_EQ(Conta().C, 1);
}

// Stopped right after the recording's first step committed, before the note
// said "F": the "G" order of a paid coupon. A start without the printer runs
// the clean-up and the transfer of the document road; the order is left to
// the coupon's settlement. The start with the printer back closes the
// coupon and completes the order. Had the order been completed and
// transferred anyway, the settlement finds it in the back office and closes
// the coupon too; neither cancels a paid coupon.
TEST_F(CupomParada, APaidCouponsOrderIsFinishedOnlyByItsSettlement) {
  for (const bool forcado : {false, true}) {
    SCOPED_TRACE(forcado ? "pedido concluído e transferido" : "limpeza com a nota");
    SetUp();
    ASSERT_TRUE(VendeAteParar({"FechaCupomECF", 1, true}));
    ini::TIniFile(resumo_.ini).WriteString("salvo", "estado_ecf", "A");
    ASSERT_EQ(Conta().G, 1);
    const auto [saida, msg] = EmFilho([&] {
      venda::GanchosVenda.Impressora = nullptr;
      GoSemVerificacao();
      ScriptedDialogs dlg;
      dlg.expect("ECF não ativa!", ModalResult::OK);
      Executa([&](venda::TForPri& tela) {
        core::TWinPdv& w = *core::WinPdv;
        recording::TabelasVenda t = venda::Tabelas();
        recording::ContextoGravacao ctx = tela.ContextoFechamento();
        if (forcado) ctx.cupomAnotado = 0;
        recording::DesfazGravacoesInterrompidas(t, w, ctx);
        recording::TransfereRetaguarda(w);
      });
      return std::string();
    });
    ASSERT_EQ(saida, 0) << msg;
    EXPECT_EQ(Conta().G, forcado ? 0 : 1);
    const Retomada r = Retoma();
    EXPECT_TRUE(r.dialogos.empty()) << ::testing::PrintToString(r.dialogos);
    const std::string rolo = Rolo();
    EXPECT_EQ(LinhasComecando(rolo, "TOTAL "), 1) << rolo;
    EXPECT_EQ(LinhasComecando(rolo, "CUPOM CANCELADO"), 0) << rolo;
    const Pedidos n = Conta();
    EXPECT_EQ(n.L, 1);
    EXPECT_EQ(n.G + n.C, 0);
    EXPECT_EQ(n.itensL, 2);
    EXPECT_EQ(ini::TIniFile(resumo_.ini).ReadString("salvo", "estado_ecf", "-"), "");
  }
}

// An order taken earlier, recalled at the cash desk with the printer in use:
// its coupon opens before the first item and is paid and closed at the
// close, then the order is received. Stopped right after the close, the next
// start restores it as printed and receives it without a second coupon.
TEST_F(CupomParada, ARecalledOrderGoesOnOneCouponAlsoAcrossAStop) {
  for (bool para : {false, true}) {
    SCOPED_TRACE(para ? "parada depois do fechamento" : "sem parada");
    SetUp();
    PedidoEmEspera(500, {{"001.000100001", "10", "2", "0"}, {"001.000100002", "5", "1", "10"}});
    const Ponto ponto = para ? Ponto{"FechaCupomECF", 1, false} : Ponto{"nenhum"};
    const auto [saida, msg] = EmFilho([&] {
      Parada parada(fiscal::Impressora(), ponto);
      venda::GanchosVenda.Impressora = &parada;
      ScriptedDialogs dlg;
      dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
      std::string r;
      Executa([&](venda::TForPri& tela) {
        Recupera(tela, 500);
        r = std::to_string(tela.Cupom().Aberto()) + std::to_string(core::WinPdv->Ecf.ItensCupom);
        Fecha(tela);
        r += std::to_string(core::WinPdv->Venda.Aberta);
      });
      return r;
    });
    if (para) {
      EXPECT_EQ(saida, -1);  // killed
      const Retomada r = Retoma();
      EXPECT_TRUE(r.restaurada);
      EXPECT_FALSE(r.cupomNovo);
      EXPECT_EQ(r.linhas, 2);
      // Received for the payment kept with it: nothing is asked again.
      EXPECT_TRUE(r.dialogos.empty()) << ::testing::PrintToString(r.dialogos);
    } else {
      EXPECT_EQ(saida, 0);
      EXPECT_EQ(msg, "120");  // the coupon open with the two items; then closed
    }
    const std::string rolo = Rolo();
    EXPECT_EQ(LinhasComecando(rolo, "TOTAL 24,50"), 1) << rolo;
    EXPECT_EQ(LinhasComecando(rolo, "CUPOM CANCELADO"), 0) << rolo;
    EXPECT_EQ(LinhasComecando(rolo, "CUPOM FISCAL"), 1) << rolo;
    // Received once: one cash-book row of the order, for the coupon's total.
    EXPECT_EQ(Recebido(500), std::vector<double>{24.5});
    // Its header names its coupon, also when the close was before a stop.
    const ecfsim::State impressora = Impressora();
    EXPECT_EQ(CabecalhosNaRetaguarda(),
              (std::vector<Cabecalho>{{"24,50", impressora.last_coupon.coo, impressora.serial}}));
    EXPECT_EQ(ini::TIniFile(resumo_.ini).ReadString("salvo", "impresso", ""), "");
    // Received: the order cannot be recalled again.
    EXPECT_NE(ini::TIniFile(resumo_.ini).ReadInteger("salvo", "venda", 0), 1);
  }
}

// Yes to every question but leaving the program.
struct FicaNoPrograma : venda_test::SempreSim {
  vcl::ModalResult show(const vcl::DialogCall& c) override {
    const vcl::ModalResult r = SempreSim::show(c);
    return c.text.rfind("Deseja realmente abandonar o VOZ", 0) == 0 ? vcl::ModalResult::No : r;
  }
};

// A recalled order whose writes fail once its coupon is paid and closed:
// every retry that fails leaves the sale open, Esc does not drop it (dropped,
// it could be recalled onto a second coupon), and once the fault is gone the
// close records it, received once for the coupon's total, with no question
// and no second coupon; recalled again it is refused.
TEST_F(CupomParada, ARecalledOrderWhoseWritesFailAfterItsCouponIsNeverPrintedTwice) {
  PedidoEmEspera(500, {{"001.000100001", "10", "2", "0"}});
  const auto [saida, msg] = EmFilho([&] {
    // The first table write after the payment fails, and so does each retry.
    Parada parada(fiscal::Impressora(), {"", 1, false, 1, Acao::FalhaEscrita});
    venda::GanchosVenda.Impressora = &parada;
    FicaNoPrograma respostas;
    std::string r;
    Executa([&](venda::TForPri& tela) {
      Recupera(tela, 500);
      Fecha(tela, "20,00");
      paradox::crashtest::failAtOwnWrite(1);
      Fecha(tela, "20,00");
      r += std::to_string(core::WinPdv->Venda.Aberta);
      tela.TrataTeclaFuncao(Qt::Key_Escape, false);
      r += std::to_string(core::WinPdv->Venda.Aberta);
      Fecha(tela, "20,00");  // the fault gone
      r += std::to_string(core::WinPdv->Venda.Aberta);
      Recupera(tela, 500);
      r += std::to_string(core::WinPdv->Venda.Aberta);
      if (core::WinPdv->Venda.Aberta) Fecha(tela, "20,00");
    });
    for (const std::string& t : respostas.textos) r += "\n" + t;
    return r;
  });
  EXPECT_EQ(saida, 0) << msg;
  std::istringstream in(msg);
  std::string estados;
  std::getline(in, estados);
  std::vector<std::string> textos;
  for (std::string l; std::getline(in, l);) textos.push_back(l);
  // Open after the failed retry and after Esc, closed by the last retry, and
  // not opened by the second recall.
  EXPECT_EQ(estados, "1100") << msg;
  // Asked once; each failed try said so; Esc said why the sale stays.
  EXPECT_EQ(std::count(textos.begin(), textos.end(), "Confirma fechar a venda?"), 1) << msg;
  EXPECT_EQ(std::count(textos.begin(), textos.end(), venda::kVendaNaoGravada), 2) << msg;
  EXPECT_EQ(
      std::count_if(textos.begin(), textos.end(),
                    [](const std::string& t) { return t.rfind("O documento deste pedido já foi emitido", 0) == 0; }),
      1)
      << msg;
  const std::string rolo = Rolo();
  EXPECT_EQ(LinhasComecando(rolo, "CUPOM FISCAL"), 1) << rolo;
  EXPECT_EQ(LinhasComecando(rolo, "CUPOM CANCELADO"), 0) << rolo;
  EXPECT_EQ(LinhasComecando(rolo, "TOTAL 20,00"), 1) << rolo;
  EXPECT_EQ(Recebido(500), std::vector<double>{20});
  const Pedidos n = Conta();
  EXPECT_EQ(n.L, 1);
  EXPECT_EQ(n.itensL, 1);
}

// A recalled order another station's transfer took to the back office while
// it stood on the till's coupon: the close refuses before paying the coupon,
// and Esc drops the sale with its coupon cancelled; nothing is received.
TEST_F(CupomParada, ARecalledOrderTakenAwayBeforeTheCloseLeavesItsCouponToBeCancelled) {
  PedidoEmEspera(500, {{"001.000100001", "10", "2", "0"}});
  const auto [saida, msg] = EmFilho([&] {
    venda::GanchosVenda.Impressora = &fiscal::Impressora();
    FicaNoPrograma respostas;
    std::string r;
    Executa([&](venda::TForPri& tela) {
      Recupera(tela, 500);
      bde::TTable ven;
      ven.DatabaseName = resumo_.pathPdv + "Tabelas/001";
      ven.TableName = "TbVenPDV";
      ven.Open();
      if (ven.Locate("PED_MSA", bde::Variant(int64_t{500}))) ven.Delete();
      ven.Close();
      Fecha(tela, "20,00");
      r += std::to_string(core::WinPdv->Venda.Aberta);
      tela.TrataTeclaFuncao(Qt::Key_Escape, false);
      r += std::to_string(core::WinPdv->Venda.Aberta);
    });
    for (const std::string& t : respostas.textos) r += "\n" + t;
    return r;
  });
  EXPECT_EQ(saida, 0) << msg;
  EXPECT_EQ(msg.substr(0, 2), "10") << msg;
  EXPECT_NE(msg.find("\nPedido 500 não encontrado"), std::string::npos) << msg;
  const std::string rolo = Rolo();
  EXPECT_EQ(LinhasComecando(rolo, "TOTAL "), 0) << rolo;
  EXPECT_EQ(LinhasComecando(rolo, "CUPOM CANCELADO"), 1) << rolo;
  EXPECT_TRUE(Recebido(500).empty());
}

std::pair<int, std::string> CupomParada::PartidaQueFecha(const std::string& programa, const char* recebido) {
  return EmFilho([&] {
    ecfsim::test::UseFolder(programa + "/ECF");
    venda::GanchosVenda.Impressora = &fiscal::Impressora();
    GoSemVerificacao();
    FicaNoPrograma respostas;
    std::string r;
    core_test::Instalacao inicio;
    core::DefinePastaPrograma(programa);
    venda_test::RodaPrograma("ADMIN", "1234", [&](venda::TForPri& tela) {
      r = std::to_string(core::WinPdv->Venda.Aberta);
      if (core::WinPdv->Venda.Aberta) Fecha(tela, recebido);
      r += std::to_string(core::WinPdv->Venda.Aberta);
    });
    for (const std::string& t : respostas.textos) r += "\n" + t;
    return r;
  });
}

// The hold's mark of order `pedido` (NRM_MSA, which names the coupon's station
// instead once the header names its coupon), wherever its header is.
int64_t MarcaDoPedido(const std::string& pdv, const std::string& local, int pedido) {
  for (const auto& [pasta, nome] : {std::pair<std::string, std::string>{pdv, "TbVenPDV"}, {local, "TbVenda"}}) {
    bde::TTable ven;
    ven.DatabaseName = pasta;
    ven.TableName = nome;
    ven.Open();
    // Renumbered in the back office: its one "L" header there.
    for (ven.First(); !ven.Eof(); ven.Next())
      if (nome == "TbVenda" ? ven.FieldByName("STA_MSA")->AsString() == "L"
                            : ven.FieldByName("PED_MSA")->AsInteger() == pedido)
        return ven.FieldByName("CPF_MSA")->AsInteger() != 0 ? 0 : ven.FieldByName("NRM_MSA")->AsInteger();
  }
  return -999;
}

// The document numbers of the cash-book rows of order `pedido`.
std::vector<int64_t> DocumentosDoCaixa(const std::string& pdv, int pedido) {
  bde::TTable lcp;
  lcp.DatabaseName = pdv;
  lcp.TableName = "TbLcp";
  lcp.Open();
  std::vector<int64_t> r;
  for (lcp.First(); !lcp.Eof(); lcp.Next())
    if (lcp.FieldByName("PED_LCP")->AsInteger() == pedido) r.push_back(lcp.FieldByName("NNF_LCP")->AsInteger());
  return r;
}

// A recalled order's close stopped at each printer call from its payment to
// its close and at each table write from its payment to its receipt's
// commit (every other write; each in the long run), with two starts after
// each stop; the first closes the sale it restores with another amount
// typed. In the end one paid coupon; the order received once, its cash-book
// row what that coupon took in cash less its change, naming it; its header
// naming it and its hold let go; nothing said at the second start. A coupon
// cancelled at the first start leaves the order to be recalled again.
TEST_P(CupomParadaCaminhos, ARecalledOrderStoppedAtEachStepOfItsCloseAtEverySecondWriteIsReceivedOnce) {
  const std::string pdv = resumo_.pathPdv + "Tabelas/001", local = resumo_.local + "Tabelas/001";
  auto recupera = [](const Ponto& p) {
    TemporariosDoFilho();
    Parada parada(fiscal::Impressora(), p);
    venda::GanchosVenda.Impressora = &parada;
    FicaNoPrograma respostas;
    Executa([&](venda::TForPri& tela) {
      Recupera(tela, 500);
      Fecha(tela);
    });
  };
  // Two starts, the order recalled again when its coupon was cancelled, then
  // the story told by the printer and the tables.
  auto confere = [&] {
    const auto [saida, msg] = PartidaQueFecha(pasta_ + "/prog", "10,00");
    EXPECT_EQ(saida, 0) << msg;
    const auto [saida2, msg2] = PartidaQueFecha(pasta_ + "/prog", "10,00");
    EXPECT_EQ(msg2, "00") << msg;
    if (Recebido(500).empty()) {
      const auto [saida3, msg3] = RecebeNoCaixa(500, [](venda::TForPri& tela) {
        Fecha(tela);
        return std::to_string(core::WinPdv->Venda.Aberta);
      });
      EXPECT_EQ(msg3, "0");
    }
    const std::string rolo = Rolo();
    const ecfsim::State e = Impressora();
    EXPECT_EQ(e.doc, ecfsim::Doc::None);
    EXPECT_EQ(LinhasComecando(rolo, "TOTAL 24,50"), 1) << rolo;
    EXPECT_EQ(LinhasComecando(rolo, "TOTAL "), 1) << rolo;
    EXPECT_TRUE(e.last_coupon.closed);
    // The cash that stayed in the drawer, as the coupon took it: its cash
    // less its change.
    int64_t dinheiro = 0;
    for (const ecfsim::Payment& p : e.last_coupon.payments) dinheiro += p.name == "DINHEIRO" ? p.cents : 0;
    const int64_t troco = e.last_coupon.Paid() - e.last_coupon.Net();
    EXPECT_EQ(Recebido(500), std::vector<double>{(dinheiro - troco) / 100.0}) << rolo;
    EXPECT_EQ(DocumentosDoCaixa(pdv, 500), std::vector<int64_t>{e.last_coupon.coo});
    // Its header names the coupon (in the back office once transferred).
    EXPECT_EQ(CabecalhosL(), (std::vector<Cabecalho>{{"24,50", e.last_coupon.coo, e.serial}}));
    EXPECT_EQ(MarcaDoPedido(pdv, local, 500), 0);
    EXPECT_EQ(ini::TIniFile(resumo_.ini).ReadString("salvo", "estado_ecf", "-"), "");
    EXPECT_EQ(ini::TIniFile(resumo_.ini).ReadString("salvo", "impresso", ""), "");
  };
  // The fiscal models' printer-fault sweep stops the coupon at each printer
  // call without the screen: here every other step (each in the long run).
  long passo = 0;
  for (const char* chamada : {"TotalizaCupomECF", "PagamentoCupomECF", "FechaCupomECF"})
    for (const bool antes : {true, false}) {
      if (passo++ % fault_sweep::Stride(2) != 0) continue;
      SCOPED_TRACE(std::string(chamada) + (antes ? " antes" : " depois"));
      SetUp();
      PedidoEmEspera(500, {{"001.000100001", "10", "2", "0"}, {"001.000100002", "5", "1", "10"}});
      ASSERT_TRUE(kill_sweep::KilledAt(0, [&] { recupera({chamada, 1, antes}); }));
      confere();
      if (HasFailure()) return;
    }
  bool recebido = false;
  kill_sweep::Run({
      .prepare =
          [&] {
            SetUp();
            PedidoEmEspera(500, {{"001.000100001", "10", "2", "0"}, {"001.000100002", "5", "1", "10"}});
          },
      .op =
          [&] {
            recupera({"", 1, false, kVarredura});
          },
      .check =
          [&](long, bool morto) {
            ASSERT_TRUE(morto);
            recebido = !Recebido(500).empty();
            confere();
          },
      .maxWrites = 200,
      .countFromHere = true,
      .stopWhen = [&] { return recebido; },
      .every = 2,
  });
  EXPECT_TRUE(recebido);
}

// A recalled order's coupon closed with no discount, and the program stopped
// before the receipt: the restored sale is received for what the coupon
// charged, with no payment dialog (a discount of 9,50 and 70,00 in cash would
// be typed there): header and cash book 59,50.
TEST_F(CupomParada, ARestoredPrintedOrderIsReceivedForWhatItsCouponWasPaid) {
  ini::TIniFile(resumo_.ini).WriteString("funcionamento", "Tela_financeiro", "nao");
  PedidoEmEspera(503, {{"001.000100001", "59,5", "1", "0"}}, "59,5");
  const auto [saida, msg] = EmFilho([&] {
    Parada parada(fiscal::Impressora(), {"FechaCupomECF", 1, false});
    venda::GanchosVenda.Impressora = &parada;
    ScriptedDialogs dlg;
    dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
    Executa([&](venda::TForPri& tela) {
      Recupera(tela, 503);
      venda_test::NoPagamento pagamento(AjustaEPaga(false, "", "70,00"));
      Digita(tela.Ed_Codigo, "");
      Digita(tela.Ed_Recebido, "");
    });
    return std::string();
  });
  ASSERT_EQ(saida, -1) << msg;  // killed after the close
  const auto [saida2, msg2] = EmFilho([&] {
    venda::GanchosVenda.Impressora = &fiscal::Impressora();
    GoSemVerificacao();
    FicaNoPrograma respostas;
    std::string r;
    Executa([&](venda::TForPri& tela) {
      venda_test::NoPagamento pagamento(AjustaEPaga(false, "9,50", "70,00"));
      r = std::to_string(core::WinPdv->Venda.Aberta);
      Digita(tela.Ed_Codigo, "");
      Digita(tela.Ed_Recebido, "");
      r += std::to_string(pagamento.vezes) + std::to_string(core::WinPdv->Venda.Aberta);
    });
    for (const std::string& t : respostas.textos) r += "\n" + t;
    return r;
  });
  EXPECT_EQ(saida2, 0) << msg2;
  EXPECT_EQ(msg2, "100") << msg2;
  const std::string rolo = Rolo();
  EXPECT_EQ(LinhasComecando(rolo, "TOTAL 59,50"), 1) << rolo;
  EXPECT_EQ(LinhasComecando(rolo, "TROCO 10,50"), 1) << rolo;
  EXPECT_EQ(Recebido(503), std::vector<double>{59.5});
  const ecfsim::State e = Impressora();
  EXPECT_EQ(CabecalhosNaRetaguarda(), (std::vector<Cabecalho>{{"59,50", e.last_coupon.coo, e.serial}}));
}

// Two stations on one point-of-sale folder. Station 1 recalls order 500 and
// closes it; at each step of that close (after the recall, before the total,
// the payment and the close, after the close, after the receipt) station 2
// recalls the same order: refused, naming terminal 001, with nothing printed
// on its printer. Station 1 stopped at some of these steps instead: station
// 2 takes back the order of a terminal that stopped before its payment, but
// not one whose coupon may be out (station 1's next start receives it), and
// a coupon left unpaid is cancelled at station 1's next start, the order
// free again. In the end one paid coupon over both printers, the order
// received once, no sale left open at either station, its hold let go.
TEST_P(CupomParadaCaminhos, TwoStationsRecallingOneOrderAtEachStepOfTheFirstsCloseReceiveItOnce) {
  const std::string pdv = resumo_.pathPdv + "Tabelas/001", local = resumo_.local + "Tabelas/001";
  const std::string prog1 = pasta_ + "/prog", prog2 = pasta_ + "/prog2";
  // Station 1's printer, stopping at step `passo` of the close: it tells the
  // test and waits for it, or dies there.
  class Passos : public Parada {
   public:
    Passos(int passo, bool morre, int avisa, int espera)
        : Parada(fiscal::Impressora(), {}), passo_(passo), morre_(morre), avisa_(avisa), espera_(espera) {}
    void Passo() {
      if (++n_ != passo_) return;
      if (morre_) raise(SIGKILL);
      char c = 'x';
      if (write(avisa_, &c, 1) != 1 || read(espera_, &c, 1) != 1) _exit(4);
    }
    bool TotalizaCupomECF(double t) override {
      Passo();
      return Parada::TotalizaCupomECF(t);
    }
    bool PagamentoCupomECF(venda::PagamentoECF f, double v) override {
      Passo();
      return Parada::PagamentoCupomECF(f, v);
    }
    bool FechaCupomECF(bool a) override {
      Passo();
      const bool ok = Parada::FechaCupomECF(a);
      Passo();
      return ok;
    }

   private:
    int passo_, n_ = 0;
    bool morre_;
    int avisa_, espera_;
  };
  // Station 2 recalls order 500 and closes it when it gets it: whether it
  // got the sale, whether it is open after, and what it said.
  auto estacao2 = [&] {
    return EmFilho([&] {
      ecfsim::test::UseFolder(prog2 + "/ECF");
      venda::GanchosVenda.Impressora = &fiscal::Impressora();
      // Station 1's session log is in the same temporary folder, and its
      // operator is logged in there.
      GoSemVerificacao();
      FicaNoPrograma respostas;
      std::string r;
      core_test::Instalacao inicio;
      core::DefinePastaPrograma(prog2);
      venda_test::RodaPrograma("CAIXA", "3333", [&](venda::TForPri& tela) {
        Recupera(tela, 500);
        r = std::to_string(core::WinPdv->Venda.Aberta);
        if (core::WinPdv->Venda.Aberta) Fecha(tela);
        r += std::to_string(core::WinPdv->Venda.Aberta);
      });
      for (const std::string& t : respostas.textos) r += "\n" + t;
      return r;
    });
  };
  const std::string retido = "Pedido 500 está em uso no terminal 001.";
  struct Caso {
    int passo;  // 1 after the recall, 2-4 before the total, payment, close, 5 after it, 6 after the receipt
    bool morre;
    const char* segunda;  // what station 2 does: "00" refused, "10" got it and received it
  } casos[] = {{1, false, "00"}, {2, false, "00"}, {3, false, "00"}, {4, false, "00"}, {5, false, "00"},
               {6, false, "00"}, {1, true, "10"},  {3, true, "00"},  {5, true, "00"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE("passo " + std::to_string(c.passo) + (c.morre ? ", estação 1 parada" : ""));
    SetUp();
    PedidoEmEspera(500, {{"001.000100001", "10", "2", "0"}, {"001.000100002", "5", "1", "10"}});
    fs::remove_all(prog2);
    fs::copy(prog1, prog2, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    ini::TIniFile(prog2 + "/" + fs::path(resumo_.ini).filename().string()).WriteInteger("gerais", "terminal", 2);
    int avisa[2], espera[2];
    ASSERT_EQ(pipe(avisa), 0);
    ASSERT_EQ(pipe(espera), 0);
    const pid_t um = fork();
    if (um == 0) {
      TemporariosDoFilho();
      close(avisa[0]);
      close(espera[1]);
      Passos passos(c.passo, c.morre, avisa[1], espera[0]);
      venda::GanchosVenda.Impressora = &passos;
      FicaNoPrograma respostas;
      bool aberta = true;
      Executa([&](venda::TForPri& tela) {
        Recupera(tela, 500);
        passos.Passo();
        Fecha(tela);
        passos.Passo();
        aberta = core::WinPdv->Venda.Aberta;
      });
      _exit(aberta ? 2 : 0);
    }
    close(avisa[1]);
    close(espera[0]);
    char b = 0;
    const bool parou = read(avisa[0], &b, 1) == 1;
    if (c.morre) {
      int st = 0;
      waitpid(um, &st, 0);
      EXPECT_TRUE(WIFSIGNALED(st));
    } else {
      EXPECT_TRUE(parou);
    }
    // Station 2's recall, station 1 at the step (or dead there).
    const auto [saida2, msg2] = estacao2();
    EXPECT_EQ(saida2, 0) << msg2;
    EXPECT_EQ(msg2.substr(0, 2), c.segunda) << msg2;
    if (std::string(c.segunda) == "00" && c.passo < 6) {
      EXPECT_NE(msg2.find(retido), std::string::npos) << msg2;
    }
    if (!c.morre) {
      EXPECT_EQ(write(espera[1], &b, 1), 1);
      int st = 0;
      waitpid(um, &st, 0);
      EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    close(avisa[0]);
    close(espera[1]);
    if (c.morre) {
      // Station 1 starts again; then station 2 tries once more.
      const auto [saida1, msg1] = PartidaQueFecha(prog1, "100,00");
      EXPECT_EQ(saida1, 0) << msg1;
      const auto [saida3, msg3] = estacao2();
      EXPECT_EQ(saida3, 0) << msg3;
      EXPECT_EQ(msg3.substr(0, 1), c.passo == 3 ? "1" : "0") << msg3;
    }
    const std::string rolo1 = Rolo(), rolo2 = Le(prog2 + "/ECF/" + simuladorDoCaso + ".roll");
    EXPECT_EQ(LinhasComecando(rolo1, "TOTAL ") + LinhasComecando(rolo2, "TOTAL "), 1) << rolo1 << rolo2;
    // Station 2 printed nothing but for an order it held.
    if (std::string(c.segunda) == "00" && !(c.morre && c.passo == 3)) {
      EXPECT_EQ(LinhasComecando(rolo2, "CUPOM FISCAL"), 0) << rolo2;
    }
    EXPECT_EQ(Recebido(500), std::vector<double>{24.5});
    EXPECT_EQ(CabecalhosL().size(), 1u);
    EXPECT_EQ(MarcaDoPedido(pdv, local, 500), 0);
    if (HasFailure()) return;
  }
}

// A recalled order's line with a discount whose exact value ends in half a
// cent (5 % of 9,90): the coupon takes the price and the rounded discount, and
// the order is received for what the coupon charges, not a cent more.
TEST_F(CupomParada, ARecalledOrderIsReceivedForWhatItsCouponCharges) {
  PedidoEmEspera(501, {{"001.000100001", "9,9", "1", "5"}});
  const auto [saida, msg] = RecebeNoCaixa(501, [](venda::TForPri& tela) {
    std::string r = tela.Ed_PainelInferior->text().toStdString();
    Fecha(tela, "10,00");
    return r + " " + std::to_string(core::WinPdv->Venda.Aberta);
  });
  EXPECT_EQ(saida, 0) << msg;
  EXPECT_EQ(msg, "Pedido : 501 Total : 9,40 0");
  const std::string rolo = Rolo();
  EXPECT_EQ(LinhasComecando(rolo, "DESCONTO 0,50"), 1) << rolo;
  EXPECT_EQ(LinhasComecando(rolo, "TOTAL 9,40"), 1) << rolo;
  EXPECT_EQ(LinhasComecando(rolo, "TROCO 0,60"), 1) << rolo;
  EXPECT_EQ(Recebido(501), std::vector<double>{9.4});
}

// A recalled order closed at the till with a discount (or a surcharge) in the
// payment dialog: its header, once in the back office, holds what the coupon
// and the cash book charged, not the total it was taken for, and names its
// coupon (number and printer).
TEST_F(CupomParada, ARecalledOrdersHeaderHoldsWhatItsCouponChargedAndNamesIt) {
  struct Caso {
    bool acrescimo;
    const char *ajuste, *pago, *total;
  };
  for (const Caso& c : {Caso{false, "2,00", "18,00", "18,00"}, Caso{true, "3,00", "23,00", "23,00"}}) {
    SCOPED_TRACE(c.acrescimo ? "acréscimo" : "desconto");
    SetUp();
    ini::TIniFile(resumo_.ini).WriteString("funcionamento", "Tela_financeiro", "nao");
    PedidoEmEspera(502, {{"001.000100001", "10", "2", "0"}}, "20");
    const auto [saida, msg] = RecebeNoCaixa(502, [&](venda::TForPri& tela) {
      venda_test::NoPagamento pagamento(AjustaEPaga(c.acrescimo, c.ajuste, c.pago));
      Digita(tela.Ed_Codigo, "");
      Digita(tela.Ed_Recebido, "");
      return std::to_string(pagamento.vezes) + std::to_string(core::WinPdv->Venda.Aberta);
    });
    EXPECT_EQ(saida, 0) << msg;
    EXPECT_EQ(msg, "10");
    const std::string rolo = Rolo();
    EXPECT_EQ(LinhasComecando(rolo, "TOTAL " + std::string(c.total)), 1) << rolo;
    EXPECT_EQ(LinhasComecando(rolo, "CUPOM FISCAL"), 1) << rolo;
    EXPECT_EQ(Recebido(502), std::vector<double>{core::TextoParaValor(c.total).ToDouble()});
    const ecfsim::State impressora = Impressora();
    EXPECT_EQ(CabecalhosNaRetaguarda(),
              (std::vector<Cabecalho>{{c.total, impressora.last_coupon.coo, impressora.serial}}));
  }
}

// The payment dialog's discount and surcharge reach the coupon's subtotal,
// on either path: each coupon charges what its order records (two sales, a
// discount of 2,00 and a surcharge of 3,00, each paid in cash exactly).
TEST_F(CupomParada, TheCouponChargesTheDiscountAndTheSurchargeTheSaleRecords) {
  for (const bool direta : {false, true}) {
    const std::string simulador = direta ? "BEMAFI32" : "MP20FI32";
    SCOPED_TRACE(simulador);
    SetUp();
    {
      ini::TIniFile ini(resumo_.ini);
      ini.WriteString("funcionamento", "Tela_financeiro", "nao");
      if (direta) ini.WriteString("funcionamento", "Termica", "SIM");
    }
    const auto [saida, msg] = EmFilho([&] {
      venda::GanchosVenda.Impressora = &fiscal::Impressora();
      ScriptedDialogs dlg;
      std::string r;
      Executa([&](venda::TForPri& tela) {
        for (const bool acrescimo : {false, true}) {
          ComecaVenda(tela);
          for (const char* cdb : {"7890011000013", "7890559000025"}) Digita(tela.Ed_Codigo, cdb);
          Digita(tela.Ed_Codigo, "");
          const rtl::Currency total = core::TextoParaValor(tela.Ed_Total->text().toStdString());
          const rtl::Currency pago =
              acrescimo ? total + rtl::Currency::FromDouble(3) : total - rtl::Currency::FromDouble(2);
          venda_test::NoPagamento pagamento(
              AjustaEPaga(acrescimo, acrescimo ? "3,00" : "2,00", venda::FormataValor(pago.ToDouble())));
          dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
          Digita(tela.Ed_Recebido, "");
          r += std::to_string(pagamento.vezes) + std::to_string(core::WinPdv->Venda.Aberta) + " ";
        }
      });
      return r;
    });
    EXPECT_EQ(saida, 0) << msg;
    EXPECT_EQ(msg, "10 10 ");
    const std::string rolo = Le(pasta_ + "/prog/ECF/" + simulador + ".roll");
    EXPECT_EQ(LinhasComecando(rolo, "DESCONTO 2,00"), 1) << rolo;
    EXPECT_EQ(LinhasComecando(rolo, "ACRESCIMO 3,00"), 1) << rolo;
    EXPECT_EQ(LinhasComecando(rolo, "TROCO "), 0) << rolo;
    // The coupons' totals, in their order, are the orders' totals.
    std::vector<std::string> cupons, pedidos;
    std::istringstream in(rolo);
    for (std::string l; std::getline(in, l);)
      if (l.rfind("TOTAL ", 0) == 0) cupons.push_back(l.substr(6));
    bde::TTable ven;
    ven.DatabaseName = resumo_.local + "Tabelas/001";
    ven.TableName = "TbVenda";
    ven.Open();
    std::vector<std::pair<int64_t, std::string>> porCupom;
    for (ven.First(); !ven.Eof(); ven.Next())
      if (ven.FieldByName("STA_MSA")->AsString() == "L")
        porCupom.push_back(
            {ven.FieldByName("CPF_MSA")->AsInteger(), venda::FormataValor(ven.FieldByName("TOT_MSA")->AsFloat())});
    std::sort(porCupom.begin(), porCupom.end());
    for (const auto& [cupom, total] : porCupom) pedidos.push_back(total);
    EXPECT_EQ(cupons.size(), 2u) << rolo;
    EXPECT_EQ(cupons, pedidos) << rolo;
  }
}

// The total of a sale with a discount of 2,00 taken by the printer, its
// answer lost: on a printer that sends the discount with the total, the
// coupon's subtotal tells it was taken and nothing is sent again (again, it
// would apply the discount twice); on another the total alone is sent
// again. Either way the coupon charges what the order records, the discount
// once.
TEST_P(CupomParadaCaminhos, ATotalWhoseAnswerWasLostNeverTakesItsDiscountTwice) {
  ini::TIniFile(resumo_.ini).WriteString("funcionamento", "Tela_financeiro", "nao");
  const auto [saida, msg] = EmFilho([] {
    Parada parada(fiscal::Impressora(), {"TotalizaCupomECF", 1, false, 0, Acao::SemResposta});
    venda::GanchosVenda.Impressora = &parada;
    FicaNoPrograma respostas;
    std::string r;
    Executa([&](venda::TForPri& tela) {
      ComecaVenda(tela);
      for (const char* cdb : {"7890011000013", "7890559000025"}) Digita(tela.Ed_Codigo, cdb);
      Digita(tela.Ed_Codigo, "");
      const rtl::Currency total = core::TextoParaValor(tela.Ed_Total->text().toStdString());
      const std::string pago = venda::FormataValor((total - rtl::Currency::FromDouble(2)).ToDouble());
      for (int vez = 0; vez < 2 && core::WinPdv->Venda.Aberta; ++vez) {
        venda_test::NoPagamento pagamento(AjustaEPaga(false, vez == 0 ? "2,00" : "", pago));
        Digita(tela.Ed_Recebido, "");
      }
      r = std::to_string(core::WinPdv->Venda.Aberta) + " " + pago;
    });
    return r;
  });
  EXPECT_EQ(saida, 0) << msg;
  ASSERT_EQ(msg.rfind("0 ", 0), 0u) << msg;
  const std::string rolo = Rolo();
  EXPECT_EQ(LinhasComecando(rolo, "DESCONTO 2,00"), 1) << rolo;
  EXPECT_EQ(LinhasComecando(rolo, "TOTAL " + msg.substr(2)), 1) << rolo;
  EXPECT_EQ(LinhasComecando(rolo, "CUPOM CANCELADO"), 0) << rolo;
  EXPECT_EQ(Conta().L, 1);
  EXPECT_EQ(Documentos().totalL, Impressora().grand_total);
}

// A station that cannot write the back office's shared folder works on its
// own folder (LOCAL mode), which holds its copies of the dictionary, the
// standard tables and the registries (the demo installs them). With the VOZ
// day yesterday and the printer in use (its day of yesterday still open), the
// activation offers the Z: Yes
// leaves the printer a Z of yesterday, and the VOZ day stays yesterday (the
// day is closed only on the back office's tables).
TEST_F(CupomParada, ADayChangeInLocalModeOffersTheZ) {
  const int ontem = DiaDaImpressora(rtl::Date() - 1);
  EmCadaCaminhoComOntemAberto("aberto", [&](const std::string& simulador) {
    const auto [saida, msg] = EmFilho([&] {
      venda::GanchosVenda.Impressora = &fiscal::Impressora();
      // The share is read-only for this station (the tests run as root, to
      // whom no folder is read-only).
      core::Ganchos.SondaGravavel = [](const std::string& pasta) {
        return pasta != core::ParamGerais.LOCAL && fs::is_directory(pasta);
      };
      ScriptedDialogs dlg;
      dlg.expect("Confirma a emissão da \"Redução Z\" ?", ModalResult::Yes);
      std::string r;
      Executa([&](venda::TForPri&) {
        const core::TWinPdv& w = *core::WinPdv;
        r = std::to_string(w.GravacaoLocal) + std::to_string(w.Ecf.Ativa) + std::to_string(w.Ecf.Encerrada) + " " +
            rtl::DateToStr(w.DataPdv);
      });
      return r;
    });
    EXPECT_EQ(saida, 0) << msg;
    EXPECT_EQ(msg, "111 " + rtl::DateToStr(rtl::Date() - 1));
    const ecfsim::State s = ecfsim::test::ReadState(simulador);
    ASSERT_EQ(s.reductions.size(), 1u);
    EXPECT_EQ(s.reductions[0].date, ontem);
    EXPECT_EQ(ini::TIniFile(resumo_.ini).ReadString("gerais", "data_pdv", ""), rtl::DateToStr(rtl::Date() - 1));
  });
}

// The question the forced closing asks for the Z of `dia`.
std::string PerguntaReducaoZ(rtl::TDateTime dia) {
  return "Impressora Fiscal (ECF)\r\nSe ainda não foi emitida a \"Redução Z\" do dia " +
         rtl::FormatDateTime("dd/mm/yyyy", dia) + "\r\npoderá ser emitida agora.\r\nDeseja emití-la?";
}

// The till closed at F9 the day before, its printer's day left open with
// that day's sales: the next day's start finds the VOZ day behind with the
// till closed, and the printer, started at the till's opening, is offered its
// Z with the forced closing's question. Yes issues it (after its own
// confirmation); the day's sale then opens its coupon and is recorded on it.
// On both printer paths.
TEST_F(CupomParada, TheDayAfterTheTillClosedAtF9TheZIsOfferedWhenThePrinterStarts) {
  const int ontem = DiaDaImpressora(rtl::Date() - 1);
  EmCadaCaminhoComOntemAberto("fechado", [&](const std::string& simulador) {
    const auto [saida, msg] = EmFilho([&] {
      venda::GanchosVenda.Impressora = &fiscal::Impressora();
      core::Ganchos.ExecutaModal = venda_test::Senha1234;
      ScriptedDialogs dlg;
      dlg.expect(PerguntaReducaoZ(rtl::Date() - 1), ModalResult::Yes);
      dlg.expect("Confirma a emissão da \"Redução Z\" ?", ModalResult::Yes);
      dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
      std::string r;
      Executa([&](venda::TForPri& tela) {
        r = std::to_string(core::WinPdv->CaixaAberto);
        QTest::keyClick(tela.Ed_Vend, Qt::Key_F9);
        r += std::to_string(core::WinPdv->CaixaAberto);
        r += VendeUmItem(tela, "7890011000013");
      });
      return r;
    });
    EXPECT_EQ(saida, 0) << msg;
    EXPECT_EQ(msg, "01110");
    const ecfsim::State e = ecfsim::test::ReadState(simulador);
    ASSERT_EQ(e.reductions.size(), 1u);
    EXPECT_EQ(e.reductions[0].date, ontem);
    EXPECT_EQ(Conta().L, 1);
    EXPECT_EQ(Documentos().semNumero, 0);
  });
}

// A station left up across midnight, the till open: the sale whose coupon
// opened before midnight and closed after it is counted by the printer in
// the day it opened on (its Z), while its order is dated by the station's
// clock at the recording: the new day. The next sale's opening is refused
// (the printer's day needs its Z): the Z is offered with the same question
// for the VOZ day; once issued, the sale's first item opens its coupon.
TEST_F(CupomParada, AStationUpAcrossMidnightIsOfferedTheZWhenThePrinterRefusesTheCoupon) {
  const rtl::TDateTime hoje = rtl::Date(), amanha = hoje + 1;
  const int diaHoje = DiaDaImpressora(hoje);
  const auto [saida, msg] = EmFilho([&] {
    rtl::TDateTime agora = hoje + (23 * 60 + 59) / 1440.0;
    rtl::SetClock([&] { return agora; });
    auto relogio = [&](rtl::TDateTime t) {
      agora = t;
      ecfsim::test::SetClock("MP20FI32", rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", t));
    };
    relogio(agora);
    venda::GanchosVenda.Impressora = &fiscal::Impressora();
    ScriptedDialogs dlg;
    dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
    dlg.expect(ModalResult::OK);  // the refused opening
    dlg.expect(PerguntaReducaoZ(hoje), ModalResult::Yes);
    dlg.expect("Confirma a emissão da \"Redução Z\" ?", ModalResult::Yes);
    dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
    std::string r;
    Executa([&](venda::TForPri& tela) {
      ComecaVenda(tela);
      Digita(tela.Ed_Codigo, "7890011000013");
      relogio(amanha + 1 / 1440.0);
      Fecha(tela);
      r = VendeUmItem(tela, "7890559000025");
    });
    return r;
  });
  EXPECT_EQ(saida, 0) << msg;
  EXPECT_EQ(msg, "010");
  const ecfsim::State e = Impressora();
  ASSERT_EQ(e.reductions.size(), 1u);
  EXPECT_EQ(e.reductions[0].date, diaHoje);
  EXPECT_EQ(e.reductions[0].first_coo, 1);
  EXPECT_EQ(e.reductions[0].last_coo, 1);
  EXPECT_EQ(Conta().L, 2);
  EXPECT_EQ(Documentos().semNumero, 0);
  // In the station's tables or, once transferred, in the back office's.
  std::vector<std::string> datas =
      venda_test::LinhasTabela(resumo_.local + "Tabelas/001", "TbVenda", {"CPF_MSA", "DAT_MSA"});
  for (const std::string& l :
       venda_test::LinhasTabela(resumo_.pathPdv + "Tabelas/001", "TbVenPDV", {"CPF_MSA", "DAT_MSA"}))
    datas.push_back(l);
  std::sort(datas.begin(), datas.end());
  EXPECT_EQ(datas, (std::vector<std::string>{"1;" + rtl::DateToStr(amanha), "2;" + rtl::DateToStr(amanha)}));
}

// The till closed at F9 leaves the printer in use: the next sale, whose
// coupon's opening the printer refuses once (out of paper), opens its coupon
// at its first item and is recorded on it. No order without its coupon.
TEST_F(CupomParada, ASaleAfterTheTillClosedAtF9IsRecordedOnlyOnItsOwnCoupon) {
  const auto [saida, msg] = EmFilho([] {
    Parada parada(fiscal::Impressora(), {"AbreCupomECF", 2, false, 0, Acao::Recusa});
    venda::GanchosVenda.Impressora = &parada;
    core::Ganchos.ExecutaModal = venda_test::Senha1234;
    ScriptedDialogs dlg;
    dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
    dlg.expect("Confirma a impressão da \"Leitura X\" ?", ModalResult::No);
    dlg.expect(ModalResult::OK);  // the refused opening
    dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
    std::string r;
    Executa([&](venda::TForPri& tela) {
      ComecaVenda(tela);
      Digita(tela.Ed_Codigo, "7890011000013");
      Fecha(tela);
      QTest::keyClick(tela.Ed_Vend, Qt::Key_F9);
      r = std::to_string(core::WinPdv->CaixaAberto);
      r += VendeUmItem(tela, "7890559000025");
    });
    return r;
  });
  EXPECT_EQ(saida, 0) << msg;
  EXPECT_EQ(msg, "0010");
  EXPECT_EQ(Conta().L, 2);
  EXPECT_EQ(Documentos().semNumero, 0);
  EXPECT_EQ(LinhasComecando(Rolo(), "TOTAL "), 2) << Rolo();
}

// Two stations on one back office, their printers with the same serial (a
// family that gives every printer one; the demo gives each station's its
// own): one records a sale on its coupon 1, then the other's sale on its own
// coupon 1 is killed before or after its payment. The killed station's next
// start finds no order of its own for that coupon (the other's, in the back
// office, is not its owner): its coupon is aborted with its "C" header, the
// operator told; the other's order stays as it was.
TEST_F(CupomParada, AStationsCouponIsNeverOwnedByAnotherStationsOrder) {
  const std::string b = base_->dir.path() + "/b";
  struct Caso {
    bool mortaEhB;
    bool antes;  // killed before its payment, else after
  };
  for (const Caso& c : {Caso{true, true}, Caso{true, false}, Caso{false, true}, Caso{false, false}}) {
    SCOPED_TRACE(std::string(c.mortaEhB ? "b" : "a") + (c.antes ? " antes" : " depois") + " do pagamento");
    SetUp();
    const std::string ecfA = pasta_ + "/prog/ECF", ecfB = b + "/prog/ECF";
    const demo::Resumo rb = InstalaEstacao2(b, ecfB);
    const std::string progViva = c.mortaEhB ? pasta_ + "/prog" : b + "/prog";
    const std::string progMorta = c.mortaEhB ? b + "/prog" : pasta_ + "/prog";
    const std::string ecfMorta = c.mortaEhB ? ecfB : ecfA;
    auto naEstacao = [&](const std::string& prog, const std::string& ecf) {
      estacao_ = prog;
      ecfsim::test::UseFolder(ecf);
    };
    naEstacao(progViva, c.mortaEhB ? ecfA : ecfB);
    ASSERT_EQ(EmFilho([] {
                Vende({});
                return std::string();
              }).first,
              0);
    naEstacao(progMorta, ecfMorta);
    ASSERT_TRUE(VendeAteParar({"PagamentoCupomECF", 1, c.antes}));
    const auto [saida, msg] = EmFilho([] {
      venda::GanchosVenda.Impressora = &fiscal::Impressora();
      GoSemVerificacao();
      ScriptedDialogs dlg;
      dlg.expect("A venda interrompida não foi gravada e seu cupom fiscal foi cancelado.", ModalResult::OK);
      Executa([](venda::TForPri&) {});
      return std::string();
    });
    naEstacao("", ecfA);
    EXPECT_EQ(saida, 0) << msg;
    const std::string rolo = Le(ecfMorta + "/MP20FI32.roll");
    EXPECT_EQ(LinhasComecando(rolo, "CUPOM CANCELADO"), 1) << rolo;
    EXPECT_EQ(LinhasComecando(rolo, "TOTAL "), 0) << rolo;
    const std::string pdvMorta = (c.mortaEhB ? rb.pathPdv : resumo_.pathPdv) + "Tabelas/001";
    EXPECT_EQ(venda_test::LinhasTabela(pdvMorta, "TbVenPDV", {"STA_MSA", "CPF_MSA"}), std::vector<std::string>{"C;1"});
    EXPECT_EQ(venda_test::LinhasTabela(resumo_.local + "Tabelas/001", "TbVenda", {"STA_MSA", "CPF_MSA", "NRM_MSA"}),
              std::vector<std::string>{"L;1;" + std::string(c.mortaEhB ? "1" : "2")});
  }
  estacao_.clear();
}

// Termica "SIM": the same sale through the direct library, its coupon on
// that printer's roll and the order under its number; the library path's
// printer is never sent a coupon.
TEST_F(CupomParada, ASaleOnTheDirectPathClosesItsCouponThere) {
  ini::TIniFile(resumo_.ini).WriteString("funcionamento", "Termica", "SIM");
  const auto [saida, msg] = EmFilho([] {
    venda::GanchosVenda.Impressora = &fiscal::Impressora();
    ScriptedDialogs dlg;
    dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
    std::string r;
    Executa([&](venda::TForPri& tela) {
      r = std::to_string(core::WinPdv->Ecf.Ativa);
      Digita(tela.Ed_Vend, "1");
      Digita(tela.Ed_Cond, "1");
      Digita(tela.Ed_Cli, "4");
      for (const char* cdb : {"7890011000013", "7890559000025"}) Digita(tela.Ed_Codigo, cdb);
      r += std::to_string(core::WinPdv->Ecf.ItensCupom);
      Fecha(tela);
      r += std::to_string(core::WinPdv->Venda.Aberta);
    });
    return r;
  });
  EXPECT_EQ(saida, 0) << msg;
  EXPECT_EQ(msg, "120");
  const std::string rolo = Le(pasta_ + "/prog/ECF/BEMAFI32.roll");
  EXPECT_EQ(LinhasComecando(rolo, "TOTAL "), 1) << rolo;
  EXPECT_EQ(LinhasComecando(rolo, "DINHEIRO 100,00"), 1) << rolo;
  EXPECT_EQ(LinhasComecando(Rolo(), "CUPOM FISCAL"), 0);
  const Pedidos n = Conta();
  EXPECT_EQ(n.L, 1);
  EXPECT_EQ(n.itensL, 2);
  EXPECT_EQ(ini::TIniFile(resumo_.ini).ReadString("salvo", "estado_ecf", ""), "");
}

// The printer families the program sells on: the model VOZ.INI names
// (empty: the direct path, Termica "SIM"), the simulated printer behind it,
// and whether the family tells what its open coupon holds. (The library
// sells no item on Corisco and Sigtron, and reads no coupon number on Elgin.)
struct Familia {
  const char* modelo;
  const char* simulador;
  bool conta;
};
constexpr Familia kFamilias[] = {
    {"tiNCR_II", "ECFDLL32", false},     {"tiBematech_II", "MP20FI32", true},
    {"tiSweda", "SERSWEDA", false},      {"tiSchalter_30", "DLL32PHI", false},
    {"tiYanco", "Y8000", false},         {"tiUrano", "DLLLOG32", false},
    {"tiZanthus_IZ_10", "ZAPIF", false}, {"", "BEMAFI32", true},
};

// A step the printer took whose answer was lost on the way back (the
// simulator's fault): the coupon's opening, the second item, the cancel of
// the second item (F2, then the close), or the "CONVENIO" payment of a close
// with 10,00 in cash. An opening is asked to the printer: its coupon, open
// under the noted counter plus one, is the sale's, which closes on it.
// The operator types a line the screen does not show again, cancels again
// a line left live, closes again a sale left open, and abandons one that
// cannot be closed. A family that tells what its open coupon holds is asked
// before anything is sent again: the item counts once, the cancel is not
// sent again, the payment is never sent twice, and the sale closes on its
// coupon. A family that cannot tell refuses the retry and leaves the
// abandon: one cancelled coupon with its "C" header. Either way the printer
// and the books agree.
TEST_F(CupomParada, AStepWhoseAnswerWasLostIsAskedToThePrinterOnEveryFamily) {
  enum Passo { Abertura, Item, CancelaItem, Pagamento };
  for (const Familia& f : kFamilias)
    for (const Passo passo : {Abertura, Item, CancelaItem, Pagamento}) {
      const bool pagamento = passo == Pagamento, cancela = passo == CancelaItem, abertura = passo == Abertura;
      // The families whose lost opening is settled so far: their coupon
      // counter or open coupon reads back while the coupon is open.
      const std::string sim = f.simulador;
      if (abertura && sim != "ECFDLL32" && sim != "MP20FI32" && sim != "SERSWEDA") continue;
      SCOPED_TRACE(std::string(f.simulador) + (pagamento  ? " pagamento"
                                               : cancela  ? " cancelamento"
                                               : abertura ? " abertura"
                                                          : " item"));
      SetUp();
      ini::TIniFile ini(resumo_.ini);
      if (*f.modelo)
        ini.WriteString("funcionamento", "modelo_ecf", f.modelo);
      else
        ini.WriteString("funcionamento", "Termica", "SIM");
      ecfsim::test::SetClock(f.simulador, rtl::FormatDateTime("yyyy-mm-dd", rtl::Date()) + " 12:00:00");
      const Ponto p{pagamento  ? "PagamentoCupomECF"
                    : cancela  ? "CancelaItemECF"
                    : abertura ? "AbreCupomECF"
                               : "VendeItemECF",
                    cancela || abertura ? 1 : 2, false, 0, Acao::SemResposta};
      const auto [saida, msg] = EmFilho([&] {
        Parada parada(fiscal::Impressora(), p, f.simulador);
        venda::GanchosVenda.Impressora = &parada;
        FicaNoPrograma respostas;
        Executa([&](venda::TForPri& tela) {
          ComecaVenda(tela);
          for (const char* cdb : {"7890011000013", "7890559000025"}) Digita(tela.Ed_Codigo, cdb);
          if (tela.LinhasItens() < 2) Digita(tela.Ed_Codigo, "7890559000025");
          // Cancelled until the screen no longer shows it (or the sale is uncertain).
          const auto modal = core::Ganchos.ExecutaModal;
          core::Ganchos.ExecutaModal = [&](QDialog& d) { CancelaItem2(d, modal); };
          for (int vez = 0; cancela && vez < 2 && tela.LinhasItens() == 2; ++vez) {
            tela.LMDListBox1Enter();
            tela.TrataTeclaFuncao(Qt::Key_Delete, false);
          }
          core::Ganchos.ExecutaModal = modal;
          if (cancela) tela.LMDListBox1Exit();  // back to the code field
          Fecha(tela, pagamento ? "10,00" : "100,00");
          if (core::WinPdv->Venda.Aberta) Fecha(tela, pagamento ? "10,00" : "100,00");
          if (core::WinPdv->Venda.Aberta) QTest::keyClick(tela.Ed_Codigo, Qt::Key_Escape);
        });
        std::string r = std::to_string(core::WinPdv->Venda.Aberta);
        const bool contou =
            !respostas.Disse("A impressora fiscal não informa") && !respostas.Disse("A impressora fiscal não informou");
        return r + std::to_string(contou);
      });
      EXPECT_EQ(saida, 0) << msg;
      if (f.conta || abertura) {
        EXPECT_EQ(msg, "01");
      } else {
        EXPECT_EQ(msg.substr(0, 1), "0") << msg;
      }
      const std::string rolo = Le(pasta_ + "/prog/ECF/" + f.simulador + ".roll");
      const Pedidos n = Conta();
      EXPECT_EQ(n.G, 0);
      // A family whose library answers for a step of several calls, the one
      // lost among them, may close too; never with a step twice.
      if (f.conta || n.L > 0) {
        EXPECT_EQ(n.L, 1);
        EXPECT_EQ(n.C, 0);
        EXPECT_EQ(n.itensL, cancela ? 1 : 2);
        EXPECT_EQ(LinhasTerminando(rolo, " CANCELADO"), cancela ? 1 : 0) << rolo;
        EXPECT_EQ(LinhasComecando(rolo, "TOTAL "), 1) << rolo;
        EXPECT_EQ(LinhasComecando(rolo, "003 "), 0) << rolo;
        EXPECT_EQ(LinhasComecando(rolo, "CONVENIO "), pagamento ? 1 : 0) << rolo;
        EXPECT_EQ(LinhasComecando(rolo, "CUPOM CANCELADO"), 0) << rolo;
        EXPECT_EQ(Documentos().totalL, Impressora(f.simulador).grand_total);
      } else {
        EXPECT_EQ(n.L, 0);
        EXPECT_EQ(n.C, 1);
        EXPECT_EQ(LinhasComecando(rolo, "TOTAL "), 0) << rolo;
        EXPECT_EQ(LinhasComecando(rolo, "CUPOM CANCELADO"), 1) << rolo;
      }
      EXPECT_EQ(Impressora(f.simulador).doc, ecfsim::Doc::None);
      EXPECT_EQ(ini::TIniFile(resumo_.ini).ReadString("salvo", "estado_ecf", "-"), "");
    }
}

// Yes to every question, No to whether a coupon is still open on the
// printer.
struct NaoEstaAberto : venda_test::SempreSim {
  vcl::ModalResult show(const vcl::DialogCall& c) override {
    const vcl::ModalResult r = SempreSim::show(c);
    return c.text.rfind("O cupom fiscal ", 0) == 0 ? vcl::ModalResult::No : r;
  }
};

// Sale 1 recorded on its coupon; sale 2's coupon opened with one item, then
// dropped by the printer (a power cycle); Esc, Yes. The abandon asks the
// printer first: with no coupon of the sale open nothing is cancelled (an
// abort with none open would cancel sale 1's coupon on the Bematech family),
// and the "C" header is written. A family that does not tell asks the
// operator, who answers it is not open.
TEST_F(CupomParada, AnAbandonCancelsOnlyTheSalesOwnOpenCoupon) {
  for (const char* simulador : {"MP20FI32", "BEMAFI32", "ECFDLL32"}) {
    SCOPED_TRACE(simulador);
    SetUp();
    const std::string sim = simulador;
    ini::TIniFile ini(resumo_.ini);
    if (sim == "BEMAFI32") ini.WriteString("funcionamento", "Termica", "SIM");
    if (sim == "ECFDLL32") ini.WriteString("funcionamento", "modelo_ecf", "tiNCR_II");
    ecfsim::test::SetClock(sim, rtl::FormatDateTime("yyyy-mm-dd", rtl::Date()) + " 12:00:00");
    const auto [saida, msg] = EmFilho([&] {
      venda::GanchosVenda.Impressora = &fiscal::Impressora();
      NaoEstaAberto respostas;
      std::string r;
      Executa([&](venda::TForPri& tela) {
        ComecaVenda(tela);
        Digita(tela.Ed_Codigo, "7890011000013");
        Fecha(tela);
        ComecaVenda(tela);
        Digita(tela.Ed_Codigo, "7890559000025");
        ecfsim::test::Modify(sim, [](ecfsim::State& s) {
          s.coupon = ecfsim::Coupon{};
          s.doc = ecfsim::Doc::None;
          s.last_doc_was_coupon = true;
        });
        QTest::keyClick(tela.Ed_Codigo, Qt::Key_Escape);
        r = std::to_string(core::WinPdv->Venda.Aberta) + std::to_string(respostas.Disse("O cupom fiscal "));
      });
      return r;
    });
    EXPECT_EQ(saida, 0) << msg;
    EXPECT_EQ(msg, sim == "ECFDLL32" ? "01" : "00");
    const std::string rolo = Le(pasta_ + "/prog/ECF/" + sim + ".roll");
    EXPECT_EQ(LinhasComecando(rolo, "CANCELAMENTO DO CUPOM"), 0) << rolo;
    EXPECT_EQ(LinhasComecando(rolo, "TOTAL "), 1) << rolo;
    const Pedidos n = Conta();
    EXPECT_EQ(n.L, 1);
    EXPECT_EQ(n.C, 1);
    EXPECT_EQ(ini::TIniFile(resumo_.ini).ReadString("salvo", "estado_ecf", "-"), "");
  }
}

// A recalled order of two items whose second the printer refuses: the
// recall stops, its coupon is aborted and, as every cancelled coupon, gets
// its "C" header.
TEST_F(CupomParada, ARecallStoppedByARefusedItemWritesItsCancelledCouponsHeader) {
  PedidoEmEspera(500, {{"001.000100001", "10", "2", "0"}, {"001.000100002", "5", "1", "10"}});
  const auto [saida, msg] = EmFilho([&] {
    Parada parada(fiscal::Impressora(), {"VendeItemECF", 2, false, 0, Acao::Recusa});
    venda::GanchosVenda.Impressora = &parada;
    venda_test::SempreSim respostas;
    std::string r;
    Executa([&](venda::TForPri& tela) {
      Recupera(tela, 500);
      r = std::to_string(tela.Cupom().Aberto()) + std::to_string(core::WinPdv->Venda.Aberta);
    });
    return r;
  });
  EXPECT_EQ(saida, 0) << msg;
  EXPECT_EQ(msg.substr(0, 1), "0");
  const std::string rolo = Rolo();
  EXPECT_EQ(LinhasComecando(rolo, "CUPOM CANCELADO"), 1) << rolo;
  EXPECT_EQ(LinhasComecando(rolo, "TOTAL "), 0) << rolo;
  const Pedidos n = Conta();
  EXPECT_EQ(n.C, 1);
  EXPECT_EQ(ini::TIniFile(resumo_.ini).ReadString("salvo", "estado_ecf", "-"), "");
  EXPECT_TRUE(Recebido(500).empty());
}

// Part by card or PIX and the rest in notes with change: the means that give
// no change go to the printer first and the cash last, so the printer takes
// what the cash passes the total by as the change, and the sale closes at
// once. Means beyond what already covers the total are still refused before
// anything reaches the printer (a cheque that covers it, a card after it);
// closed again without the cheque, the card and the cash close it.
TEST_F(CupomParada, TheCashGoesLastAndMeansBeyondWhatCoversTheTotalAreRefused) {
  const auto [saida, msg] = EmFilho([&] {
    venda::GanchosVenda.Impressora = &fiscal::Impressora();
    ScriptedDialogs dlg;
    dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
    dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
    dlg.expect(
        "As formas de pagamento antes de Cartão já cobrem o total da venda.\r\nRetire o valor em Cartão ou "
        "reduza o das anteriores.",
        ModalResult::OK);
    dlg.expect("A venda não foi gravada e continua aberta.", ModalResult::OK);
    dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
    std::string r;
    Executa([&](venda::TForPri& tela) {
      ComecaVenda(tela);
      for (const char* cdb : {"7890011000013", "7890559000025"}) Digita(tela.Ed_Codigo, cdb);
      core::WinPdv->Venda.RecebidoPIX = rtl::Currency::FromDouble(20);
      Fecha(tela, "100,00");
      r += std::to_string(core::WinPdv->Venda.Aberta);
      ComecaVenda(tela);
      for (const char* cdb : {"7890011000013", "7890559000025"}) Digita(tela.Ed_Codigo, cdb);
      core::WinPdv->Venda.RecebidoCheque = rtl::Currency::FromDouble(100);
      core::WinPdv->Venda.RecebidoCartao = rtl::Currency::FromDouble(20);
      Fecha(tela, "100,00");
      r += std::to_string(core::WinPdv->Venda.Aberta) + std::to_string(Impressora().coupon.payments.size());
      core::WinPdv->Venda.RecebidoCheque = rtl::Currency::FromDouble(0);
      core::WinPdv->Venda.RecebidoCartao = rtl::Currency::FromDouble(20);
      Fecha(tela, "100,00");
      r += std::to_string(core::WinPdv->Venda.Aberta);
    });
    return r;
  });
  EXPECT_EQ(saida, 0) << msg;
  EXPECT_EQ(msg, "0100");
  const std::string rolo = Rolo();
  EXPECT_EQ(LinhasComecando(rolo, "DINHEIRO 100,00"), 2) << rolo;
  EXPECT_EQ(LinhasComecando(rolo, "PIX 20,00"), 1) << rolo;
  EXPECT_EQ(LinhasComecando(rolo, "CARTAO 20,00"), 1) << rolo;
  EXPECT_EQ(LinhasComecando(rolo, "CHEQUE "), 0) << rolo;
  EXPECT_EQ(LinhasComecando(rolo, "TOTAL "), 2) << rolo;
  EXPECT_EQ(LinhasComecando(rolo, "TROCO "), 2) << rolo;
  // The cash after the other means on each coupon.
  EXPECT_LT(rolo.find("PIX 20,00"), rolo.find("DINHEIRO 100,00")) << rolo;
  EXPECT_LT(rolo.find("CARTAO 20,00"), rolo.rfind("DINHEIRO 100,00")) << rolo;
  EXPECT_EQ(Conta().L, 2);
}

// A shop's process dies at any of its writes, not only its tables': the
// whole sale killed at every third file write, one story, as above.
TEST_P(CupomParadaCaminhos, AWholeSaleKilledAtEveryThirdFileWriteEndsInOneStory) {
  VarreVendaInteira([this] { SetUp(); }, 3);
}

// The disk full from each sampled file write of the sale on (ENOSPC, every
// question answered Yes), the station switched off at the sale's end and
// the disk freed: the two starts tell one story, as above.
TEST_P(CupomParadaCaminhos, AWholeSaleOnADiskFullFromSampledFileWritesEndsInOneStory) {
  VarreVendaInteira([this] { SetUp(); }, 5, {}, true);
}

// The same beside a second station on the shared folder whose printer has
// the same serial and which recorded its sale on its own coupon 1 first
// (sampled more sparsely: each point costs the second station's sale too):
// the killed station's story is as above, and the other's order stays.
TEST_P(CupomParadaCaminhos, AWholeSaleBesideAnotherStationKilledAtSampledFileWritesEndsInOneStory) {
  const std::string b = base_->dir.path() + "/b";
  const auto outra = [&] {
    return venda_test::LinhasTabela(resumo_.local + "Tabelas/001", "TbVenda", {"STA_MSA", "CPF_MSA", "NRM_MSA"});
  };
  outraEstacao_ = true;
  VarreVendaInteira(
      [&] {
        SetUp();
        InstalaEstacao2(b, b + "/prog/ECF");
        estacao_ = b + "/prog";
        ASSERT_EQ(EmFilho([] {
                    Vende({});
                    return std::string();
                  }).first,
                  0);
        estacao_.clear();
        ecfsim::test::UseFolder(pasta_ + "/prog/ECF");
        ASSERT_EQ(outra(), std::vector<std::string>{"L;1;2"});
      },
      11,
      [&] {
        const std::vector<std::string> linhas = outra();
        EXPECT_NE(std::find(linhas.begin(), linhas.end(), "L;1;2"), linhas.end());
      });
  outraEstacao_ = false;
}

}  // namespace
