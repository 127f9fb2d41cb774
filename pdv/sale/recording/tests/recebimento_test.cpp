// Receiving a recalled order at the cash desk: killed at each write and run
// again, two stations closing the same order at once. Either way the order
// is received once: its receivables and cash-book rows once, the stock of
// its items written off once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdv/core/tavro_calls.h"
#include "pdv/sale/recording/recebimento_pedido.h"
#include "pdv/sale/recording/tests/gravacao_fixture.h"
#include "pdv/sale/recording/transferencia.h"
#include "platform/bde/field.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/kill_sweep.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace gravacao_test {
namespace {

using rtl::Currency;

constexpr int kPeriodo = 3;

// The terminal `codigo`'s table holding `linhas` only (a recall's rows).
void SoLinhas(core_test::InstalacaoTabelas& inst, const std::string& pdv, const std::string& codigo,
              const std::vector<std::vector<std::string>>& linhas) {
  bde::TTable tmp;
  tmp.DatabaseName = pdv;
  tmp.TableName = "TbTmp" + codigo;
  tmp.Exclusive = true;
  tmp.Open();
  tmp.EmptyTable();
  tmp.Close();
  inst.Linhas(pdv + "/TbTmp" + codigo + ".db", linhas);
}

// An order recorded in mode "pedido", recalled into the sale of mode
// "caixa": its rows in the terminal's table as the recall writes them, its
// first item row already written off by the order's own recording and the
// others not (taken while the stock could not be written).
class Recebimento : public Gravacao {
 public:
  void SetUp() override {
    Gravacao::SetUp();
    PreparaVenda(core::modoPedido);
    ASSERT_TRUE(Grava());
    pedido = w.Venda.Pedido;
    TbMsp.Refresh();
    TbMsp.SetIndexFieldNames("PED_MSP");
    bool primeira = true;
    linhas.clear();
    for (TbMsp.First(); !TbMsp.Eof(); TbMsp.Next()) {
      TbMsp.Edit();
      TbMsp.FieldByName("BAI_MSP")->SetAsString(primeira ? "S" : "N");
      TbMsp.Post();
      primeira = false;
      linhas.push_back({"sta_tmp=8", "flg_tmp=1", "ite_tmp=" + TbMsp.FieldByName("COD_MSP")->AsString(),
                        "qtd_tmp=" + TbMsp.FieldByName("QTD_MSP")->AsString()});
    }
    Fecha();
    Recuperadas(terminal);
    Abre();
    Recupera();
  }
  void Recuperadas(const std::string& codigo) { SoLinhas(*inst, pdv, codigo, linhas); }
  // The sale of mode "caixa" on the recalled order, on condition 3.
  void Recupera() {
    PreparaVenda(core::modoCaixa);
    w.Venda.Pedido = pedido;
    w.NumeroCaixa = kPeriodo;
  }
  bool Recebe() {
    SempreSim dlg;
    return recording::RecebePedido(t, w, ctx);
  }
  // What receiving changes.
  struct Rastro {
    int lancamentos = 0, caixa = 0;
    std::string baixas;
    double sfi1 = 0, sfi2 = 0;
    bool operator==(const Rastro&) const = default;
  };
  Rastro Le2() {
    Rastro r;
    TbLan.Refresh();
    for (TbLan.First(); !TbLan.Eof(); TbLan.Next())
      r.lancamentos += TbLan.FieldByName("PED_LAN")->AsInteger() == pedido;
    TbLcp.Refresh();
    for (TbLcp.First(); !TbLcp.Eof(); TbLcp.Next()) r.caixa += TbLcp.FieldByName("PED_LCP")->AsInteger() == pedido;
    TbMsp.Refresh();
    for (TbMsp.First(); !TbMsp.Eof(); TbMsp.Next()) r.baixas += TbMsp.FieldByName("BAI_MSP")->AsString();
    const Estado e = Le();
    r.sfi1 = e.sfi1;
    r.sfi2 = e.sfi2;
    return r;
  }
  // Terminal `codigo` runs: its table held exclusively (here, by this process).
  std::unique_ptr<bde::TTable> EmExecucao(const std::string& codigo) {
    CriaTerminal(codigo);
    auto tmp = std::make_unique<bde::TTable>();
    tmp->DatabaseName = pdv;
    tmp->TableName = "TbTmp" + codigo;
    tmp->Exclusive = true;
    tmp->Open();
    return tmp;
  }
  // The order header's NRM_MSA.
  int64_t Marca() {
    TbVen.Refresh();
    EXPECT_TRUE(TbVen.Locate("PED_MSA", bde::Variant(int64_t{pedido})));
    return TbVen.FieldByName("NRM_MSA")->AsInteger();
  }
  void Marca(int64_t marca) {
    Marca();
    TbVen.Edit();
    TbVen.FieldByName("NRM_MSA")->SetAsInteger(marca);
    TbVen.Post();
  }
  int pedido = 0;
  std::vector<std::vector<std::string>> linhas;
};

std::ostream& operator<<(std::ostream& os, const Recebimento::Rastro& r) {
  return os << "{lan " << r.lancamentos << ", caixa " << r.caixa << ", baixas " << r.baixas << ", sfi1 " << r.sfi1
            << ", sfi2 " << r.sfi2 << "}";
}

// Killed at every third write (each in the long run).
TEST_F(Recebimento, KilledAtSampledWritesAndRunAgainTheOrderIsReceivedOnce) {
  const Rastro antes = Le2();
  ASSERT_TRUE(Recebe());
  const Rastro recebido = Le2();
  // The plan's three receivables; the write-off of the rows not yet written
  // off only (item 001's first row was).
  EXPECT_EQ(recebido.lancamentos, 3);
  EXPECT_EQ(recebido.baixas, "SSN") << "the service has no stock";
  EXPECT_DOUBLE_EQ(recebido.sfi1, antes.sfi1);
  EXPECT_DOUBLE_EQ(recebido.sfi2, antes.sfi2 - 1);

  int nada = 0, tudo = 0;
  const long n = kill_sweep::Run({
      .prepare =
          [&] {
            TearDown();
            SetUp();
            Fecha();
          },
      .op =
          [&] {
            Abre();
            Recupera();
            if (!Recebe()) throw std::runtime_error("not received");
          },
      .check =
          [&](long, bool) {
            Abre();
            Recupera();
            const Rastro r = Le2();
            if (r == antes) {
              ++nada;
            } else if (r == recebido) {
              ++tudo;
            } else {
              ADD_FAILURE() << "half received: " << r;
            }
            // The station starts again and closes the sale once more.
            const bool outra = Recebe();
            EXPECT_EQ(outra, r == antes);
            EXPECT_EQ(Le2(), recebido);
            Fecha();
          },
      .maxWrites = 500,
      .every = 3,
  });
  EXPECT_GT(n, 1);
  EXPECT_GT(nada, 0);
  EXPECT_GT(tudo, 0);
  Abre();
}

// Two stations close the same recalled order at once: one receives it, the
// other is refused and writes nothing.
TEST_F(Recebimento, TwoStationsClosingOneOrderReceiveItOnce) {
  const Rastro antes = Le2();
  Fecha();
  CriaTerminal("002");
  Recuperadas("002");
  int partida[2];
  ASSERT_EQ(pipe(partida), 0);
  std::vector<pid_t> filhos;
  for (const char* estacao : {"001", "002"}) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(partida[1]);
      terminal = estacao;
      Abre();
      Recupera();
      w.Terminal = estacao;
      char c;
      if (read(partida[0], &c, 1) != 0) _exit(3);  // both start when the pipe closes
      _exit(Recebe() ? 0 : 1);
    }
    filhos.push_back(pid);
  }
  close(partida[0]);
  usleep(100 * 1000);
  close(partida[1]);
  int recebidos = 0, recusados = 0;
  for (pid_t pid : filhos) {
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st));
    recebidos += WEXITSTATUS(st) == 0;
    recusados += WEXITSTATUS(st) == 1;
  }
  EXPECT_EQ(recebidos, 1);
  EXPECT_EQ(recusados, 1);
  terminal = "001";
  Abre();
  const Rastro r = Le2();
  EXPECT_EQ(r.lancamentos, 3);
  EXPECT_EQ(r.baixas, "SSN");
  EXPECT_DOUBLE_EQ(r.sfi2, antes.sfi2 - 1);
}

// With the financial screen on no receivables are written: what a receipt
// leaves is its cash rows, in the receiving station's period, and on a
// coupon the header naming it. Another station (another period) closing the
// same order afterwards is refused and writes nothing.
TEST_F(Recebimento, WithoutReceivablesAnotherStationLaterFindsTheOrderReceived) {
  const Rastro antes = Le2();
  Fecha();
  CriaTerminal("002");
  Recuperadas("002");
  // Each station in a process of its own, one after the other, on its own
  // period; the order goes on a coupon of its own printer.
  auto recebe = [&](const char* estacao, int periodo, int cupom) {
    const pid_t pid = fork();
    if (pid == 0) {
      terminal = estacao;
      Abre();
      Recupera();
      w.Terminal = estacao;
      w.NumeroCaixa = periodo;
      w.Parcelas->clear();
      w.Venda.RecebidoDinheiro = rtl::Currency::FromDouble(totalVenda);
      w.Ecf.NumeroSerie = std::string("ECF") + estacao;
      SempreSim dlg;
      _exit(recording::RecebePedido(t, w, ctx, cupom) ? 0 : 1);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  };
  EXPECT_EQ(recebe("001", kPeriodo, 77), 0);
  EXPECT_EQ(recebe("002", kPeriodo + 1, 78), 1);
  terminal = "001";
  Abre();
  const Rastro r = Le2();
  EXPECT_EQ(r.lancamentos, 0);
  EXPECT_EQ(r.caixa, 1) << "the cash of one receipt";
  EXPECT_EQ(r.baixas, "SSN");
  EXPECT_DOUBLE_EQ(r.sfi2, antes.sfi2 - 1);
  TbVen.Refresh();
  ASSERT_TRUE(TbVen.Locate("PED_MSA", bde::Variant(int64_t{pedido})));
  EXPECT_EQ(TbVen.FieldByName("CPF_MSA")->AsInteger(), 77);
  EXPECT_TRUE(recording::PedidoRecebido(t, pedido, kPeriodo + 2));
}

// A sale closed with what the payment dialog took (a cheque among the
// payments), killed at every seventh write (every write in the long run) and
// recorded again after the restart: all of a step or nothing, the cheque
// with its sale only, and never a sale twice.
TEST_F(Gravacao, ASalePaidWithAChequeKilledAtEverySeventhWriteAndRecordedAgainStandsOnce) {
  Fecha();
  auto prepara = [&] {
    TearDown();
    SetUp();
    auto cheque = core::CriaCheque();
    cheque->Valor = rtl::Currency::FromDouble(30);
    cheque->Numero = 77;
    w.Cheques->push_back(std::move(cheque));
  };
  auto chequeMarcado = [&] {
    TbChq.Refresh();
    TbChq.First();
    return !TbChq.Eof() && TbChq.FieldByName("SIT_CHQ")->AsString() == "G";
  };
  int nada = 0, meio = 0, tudo = 0;
  Estado antes;
  const long fim = kill_sweep::Run({
      .prepare =
          [&] {
            prepara();
            antes = Le();
            Fecha();
          },
      .op = [&] { AbreEGrava(); },
      .check =
          [&](long, bool) {
            Abre();
            const Estado e = Le();
            if (e.cabecalhos == 0) {
              ++nada;
              EXPECT_EQ(e.cheques, 0);
            } else if (e.status == "G") {
              ++meio;
              EXPECT_EQ(e.cheques, 1);
              EXPECT_TRUE(chequeMarcado()) << "the unfinished recording's mark";
            } else {
              ++tudo;
              EXPECT_EQ(e.status, "L");
              EXPECT_EQ(e.cheques, 1);
              EXPECT_FALSE(chequeMarcado());
            }
            // The restart: the sale, still open on the screen, is recorded again.
            const bool gravada = e.status == "L";
            if (!gravada) {
              ASSERT_TRUE(Grava());
            }
            const Estado depois = Le();
            EXPECT_EQ(depois.cabecalhos, 1) << depois;
            EXPECT_EQ(depois.status, "L");
            EXPECT_EQ(depois.cheques, 1);
            EXPECT_EQ(depois.lancamentos, 3);
            EXPECT_DOUBLE_EQ(depois.lcu_cli, antes.lcu_cli + totalVenda);
            EXPECT_FALSE(chequeMarcado());
          },
      .maxWrites = 3000,
      .every = 7,
  });
  EXPECT_GT(fim, 0);
  EXPECT_GT(nada, 0);
  EXPECT_GT(meio, 0);
  EXPECT_GT(tudo, 0);
}

// What the back office reads of a sale's stock: the flags the transfer gives
// each item row from the row and its header's document number, and the
// stock itself. An order received at the till, on an invoice or on a
// coupon, leaves the same as the same sale closed at once on an invoice:
// each good written off once and nothing reserved on the normal tables, all
// of it left to the back office's reservation on the LOCAL ones.
TEST_F(Gravacao, AnOrderReceivedOnAnInvoiceOrACouponLeavesTheBackOfficeTheStockOfAnOrdinarySale) {
  struct Caso {
    const char* nome;
    bool pedido;  // taken in mode "pedido" and received at the till
    int nota;     // the invoice number its printing marks on the header
    int cupom;
  };
  const Caso casos[] = {{"ordinary sale on an invoice", false, 0, 0},
                        {"order received on an invoice", true, 345, 0},
                        {"order received on a coupon", true, 0, 77}};
  struct Retaguarda {
    std::string flags;  // BAI and RSV of each row as the transfer writes them
    double sfi1 = 0, sre1 = 0, sfi2 = 0;
  };
  // Items 001 (3, 2 of them reserved at entry) and 002, and the service,
  // which has no stock row.
  const Retaguarda normais{"SN SN NN ", 7, 0, 4}, locais{"NS NS NS ", 10, 2, 5};
  for (const bool local : {false, true})
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(c.nome) + (local ? ", LOCAL tables" : ""));
      TearDown();
      SetUp();
      PreparaVenda(c.pedido ? core::modoPedido : core::modoVenda);
      w.GravacaoLocal = local;
      ASSERT_TRUE(Grava());
      const int pedido = w.Venda.Pedido;
      if (c.pedido) {
        // The recall's rows in the terminal's table, the order's header marked
        // by the document's printing.
        std::vector<std::vector<std::string>> linhas;
        TbMsp.Refresh();
        for (TbMsp.First(); !TbMsp.Eof(); TbMsp.Next())
          linhas.push_back({"sta_tmp=8", "flg_tmp=1", "ite_tmp=" + TbMsp.FieldByName("COD_MSP")->AsString(),
                            "qtd_tmp=" + TbMsp.FieldByName("QTD_MSP")->AsString()});
        TbVen.Refresh();
        ASSERT_TRUE(TbVen.Locate("PED_MSA", bde::Variant(int64_t{pedido})));
        TbVen.Edit();
        TbVen.FieldByName("NNF_MSA")->SetAsInteger(c.nota);
        TbVen.Post();
        Fecha();
        SoLinhas(*inst, pdv, terminal, linhas);
        Abre();
        PreparaVenda(core::modoCaixa);
        w.GravacaoLocal = local;
        w.Venda.Pedido = pedido;
        w.NumeroCaixa = kPeriodo;
        SempreSim dlg;
        ASSERT_TRUE(recording::RecebePedido(t, w, ctx, c.cupom));
      }
      std::string flags;
      TbVen.Refresh();
      ASSERT_TRUE(TbVen.Locate("PED_MSA", bde::Variant(int64_t{pedido})));
      const int documento = static_cast<int>(TbVen.FieldByName("NNF_MSA")->AsInteger());
      TbMsp.Refresh();
      for (TbMsp.First(); !TbMsp.Eof(); TbMsp.Next()) {
        std::string bai, rsv;
        recording::FlagsEstoque(TbMsp.FieldByName("BAI_MSP")->AsString(), TbMsp.FieldByName("RSV_MSP")->AsString(),
                                documento, bai, rsv);
        flags += bai + rsv + " ";
      }
      const Estado e = Le();
      const Retaguarda& esperado = local ? locais : normais;
      EXPECT_EQ(flags, esperado.flags);
      EXPECT_DOUBLE_EQ(e.sfi1, esperado.sfi1);
      EXPECT_DOUBLE_EQ(e.sre1, esperado.sre1);
      EXPECT_DOUBLE_EQ(e.sfi2, esperado.sfi2);
    }
}

// One station receives recalled orders paid in cash at the desk while
// another records sales: neither waits for the other's lock until the
// engine gives up, and every order and sale is written once.
TEST_F(Recebimento, ReceivingOrdersWhileAnotherStationRecordsSales) {
  constexpr int kVezes = 12;
  std::vector<int> pedidos{pedido};
  for (int i = 1; i < kVezes; ++i) {
    PreparaVenda(core::modoPedido);
    ImpressaoDupla impressao;
    SempreSim dlg;
    ASSERT_TRUE(recording::GravaVendaPedido(t, w, ctx, impressao));
    pedidos.push_back(w.Venda.Pedido);
  }
  Fecha();
  CriaTerminal("002");
  int partida[2];
  ASSERT_EQ(pipe(partida), 0);
  auto estacao = [&](const char* codigo, bool recebe) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    close(partida[1]);
    core::Ganchos.Espera = [](int) { usleep(5 * 1000); };
    terminal = codigo;
    Abre();
    char c;
    if (read(partida[0], &c, 1) != 0) _exit(3);
    for (int i = 0; i < kVezes; ++i) {
      SempreSim dlg;
      bool ok;
      if (recebe) {
        // Condition 1's single installment, settled at the desk in cash.
        Recupera();
        w.Venda.Pedido = pedidos[i];
        for (auto& p : *w.Parcelas) p->Baixa = "S";
        w.Venda.RecebidoDinheiro = rtl::Currency::FromDouble(totalVenda);
        ok = recording::RecebePedido(t, w, ctx);
      } else {
        PreparaVenda(core::modoVenda);
        w.Terminal = codigo;
        ImpressaoDupla impressao;
        ok = recording::GravaVendaPedido(t, w, ctx, impressao);
      }
      if (!ok) {
        std::fprintf(stderr, "station %s, %d: %s\n", codigo, i, ::testing::PrintToString(dlg.textos).c_str());
        _exit(1);
      }
    }
    _exit(0);
  };
  const std::vector<pid_t> filhos = {estacao("001", true), estacao("002", false)};
  close(partida[0]);
  close(partida[1]);
  for (pid_t pid : filhos) {
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  }
  terminal = "001";
  Abre();
  for (int p : pedidos) {
    SCOPED_TRACE(p);
    EXPECT_TRUE(recording::PedidoRecebido(t, p, kPeriodo));
  }
  EXPECT_EQ(Le().cabecalhos, 2 * kVezes);
}

// The receipt's cash-book rows and receivables name the document the order
// was received on: its coupon, or the invoice its printing marked on the
// header; not the order's own number (0 for one taken in mode "pedido").
TEST_F(Recebimento, TheReceiptsRowsNameTheDocumentItWasReceivedOn) {
  struct Caso {
    const char* nome;
    int nota, cupom;
  } casos[] = {{"cupom", 0, 77}, {"nota fiscal", 345, 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TearDown();
    SetUp();
    TbVen.Refresh();
    ASSERT_TRUE(TbVen.Locate("PED_MSA", bde::Variant(int64_t{pedido})));
    TbVen.Edit();
    TbVen.FieldByName("NNF_MSA")->SetAsInteger(c.nota);
    TbVen.Post();
    w.Venda.Documento = 0;
    w.Venda.RecebidoDinheiro = rtl::Currency::FromDouble(10);
    ASSERT_TRUE(recording::RecebePedido(t, w, ctx, c.cupom));
    const int64_t documento = c.cupom > 0 ? c.cupom : c.nota;
    std::vector<int64_t> lan, lcp;
    TbLan.Refresh();
    for (TbLan.First(); !TbLan.Eof(); TbLan.Next())
      if (TbLan.FieldByName("PED_LAN")->AsInteger() == pedido) lan.push_back(TbLan.FieldByName("NF_LAN")->AsInteger());
    TbLcp.Refresh();
    for (TbLcp.First(); !TbLcp.Eof(); TbLcp.Next())
      if (TbLcp.FieldByName("PED_LCP")->AsInteger() == pedido) lcp.push_back(TbLcp.FieldByName("NNF_LCP")->AsInteger());
    EXPECT_EQ(lan, std::vector<int64_t>(3, documento));
    ASSERT_FALSE(lcp.empty());
    EXPECT_EQ(lcp, std::vector<int64_t>(lcp.size(), documento));
  }
}

// A recall holds the order for its terminal (NRM_MSA) until its receipt.
// Another terminal's recall is refused, naming the holder, while the holder
// runs or once the holder's document may be out; the hold of a stopped
// terminal is taken back. The receipt of an order held elsewhere writes
// nothing; the receipt lets the hold go.
TEST_F(Recebimento, ARecallHoldsTheOrderForItsTerminalUntilItsReceipt) {
  struct Caso {
    const char* nome;
    int marca;  // NRM_MSA before terminal 001's recall
    int depois;
  } casos[] = {
      {"livre", 0, 1},
      {"do próprio terminal", 1, 1},
      {"de um terminal em execução", 2, 2},
      {"de um terminal parado", 7, 1},
      {"de um terminal parado com o documento emitido", -7, -7},
      {"de um terminal em execução com o documento emitido", -2, -2},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TearDown();
    SetUp();
    const auto outro = EmExecucao("002");
    w.Terminal = "001";
    Marca(c.marca);
    const bool recusa = c.depois != 1;
    const std::string r = recording::RetemPedido(t, pedido, 1, kPeriodo);
    EXPECT_EQ(r, recusa ? "Pedido " + std::to_string(pedido) + " está em uso no terminal 00" +
                              std::to_string(std::abs(c.marca)) + "."
                        : "");
    EXPECT_EQ(Marca(), c.depois);
    const Rastro antes = Le2();
    EXPECT_EQ(recording::LiberaDocumentoPedido(t, pedido, 1, kPeriodo), r);
    EXPECT_EQ(Marca(), recusa ? c.depois : -1);
    EXPECT_EQ(Recebe(), !recusa);
    EXPECT_EQ(Marca(), recusa ? c.depois : 0);
    if (recusa) {
      EXPECT_EQ(Le2(), antes);
    }
  }
}

// The document printed before the receipt reads the order's header: noted,
// it says what the till charges (its surcharge in VOD_MSA, a discount above
// the goods netted against it, so the rows and VOD_MSA add up to TOT_MSA);
// a printing that fails puts back what it said.
TEST_F(Recebimento, TheHeaderNotedBeforeTheDocumentSaysWhatTheTillChargesAndGoesBack) {
  const auto cobranca = [&] {
    TbVen.Refresh();
    EXPECT_TRUE(TbVen.Locate("PED_MSA", bde::Variant(int64_t{pedido})));
    return recording::LeCobranca(TbVen);
  };
  const recording::CobrancaPedido original = cobranca();
  const Currency bens = original.Total - original.Acrescimo + original.Desconto;
  ASSERT_GT(bens, Currency::FromInt(2));
  const Currency dois = Currency::FromInt(2), cinco = Currency::FromInt(5);
  struct Caso {
    const char* nome;
    Currency desconto, acrescimo;         // given at the till
    Currency total, desDoCabecalho, vod;  // the header's fields
  } casos[] = {
      {"desconto", dois, {}, bens - dois, dois, {}},
      {"acréscimo", {}, cinco, bens + cinco, {}, cinco},
      {"desconto além dos bens", bens + dois, cinco, cinco - dois, bens, cinco - dois},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const recording::CobrancaPedido nova = recording::CobrancaDaVenda((bens - c.desconto + c.acrescimo).ToDouble(),
                                                                      c.desconto.ToDouble(), c.acrescimo.ToDouble());
    std::optional<recording::CobrancaPedido> antes;
    ASSERT_TRUE(recording::AnotaCobrancaPedido(t, pedido, nova, &antes));
    ASSERT_TRUE(antes);
    EXPECT_EQ(*antes, original);
    const recording::CobrancaPedido anotada = cobranca();
    EXPECT_EQ(anotada.Total, c.total);
    EXPECT_EQ(anotada.Desconto, c.desDoCabecalho);
    EXPECT_EQ(anotada.Acrescimo, c.vod);
    EXPECT_EQ(bens - anotada.Desconto + anotada.Acrescimo, anotada.Total);
    ASSERT_TRUE(recording::AnotaCobrancaPedido(t, pedido, *antes));
    EXPECT_EQ(cobranca(), original);
  }
}

// Terminal 000 holds like any other: its recall keeps the order from a
// second till, with its document out too, until its receipt or its let-go.
TEST_F(Recebimento, TerminalZeroHoldsItsRecallAgainstAnotherTill) {
  const auto zero = EmExecucao("000");
  const std::string retido = "Pedido " + std::to_string(pedido) + " está em uso no terminal 000.";
  w.Terminal = "000";
  ASSERT_EQ(recording::RetemPedido(t, pedido, 0, kPeriodo), "");
  EXPECT_NE(Marca(), 0);
  EXPECT_EQ(recording::RetemPedido(t, pedido, 1, kPeriodo), retido);
  EXPECT_EQ(recording::LiberaDocumentoPedido(t, pedido, 1, kPeriodo), retido);
  EXPECT_EQ(recording::LiberaDocumentoPedido(t, pedido, 0, kPeriodo), "");
  EXPECT_EQ(recording::RetemPedido(t, pedido, 1, kPeriodo), retido);
  // Let go (an abandoned recall): the other till takes it, and 000 is refused.
  Marca(recording::MarcaRetencao(0, false));
  EXPECT_EQ(recording::SoltaPedidos(t, 0), 1);
  EXPECT_EQ(Marca(), 0);
  const auto dois = EmExecucao("002");
  EXPECT_EQ(recording::RetemPedido(t, pedido, 2, kPeriodo), "");
  EXPECT_EQ(recording::RetemPedido(t, pedido, 0, kPeriodo),
            "Pedido " + std::to_string(pedido) + " está em uso no terminal 002.");
  // Taken back by 000, held and received there.
  Marca(0);
  ASSERT_EQ(recording::RetemPedido(t, pedido, 0, kPeriodo), "");
  EXPECT_TRUE(Recebe());
  EXPECT_EQ(Marca(), 0);
}

}  // namespace
}  // namespace gravacao_test
