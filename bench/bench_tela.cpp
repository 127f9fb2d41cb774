// The sale screen against one fdatasync of a small file on the same disk, in
// alternate rounds of one run (goal: < 3 each):
//   recalling an order of 50 items into the sale of mode "caixa" (the order
//   read by its number, each item looked up, written as a row of the
//   terminal's temporary table and shown as a line), per item;
//   a gift-list item entry, from Enter in the quantity (the couple's list
//   checked) to the item's line, with 100 000 list items over 5 000 couples.
// The screen and its tables are those of the sale tests.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_setup.h"
#include "bench/ratio_reporter.h"
#include "bench/tabela_paradox.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/sale/dialogs/UniPedido.h"
#include "pdv/sale/recording/tests/gravacao_fixture.h"
#include "pdv/sale/screen/ganchos_venda.h"
#include "pdv/sale/tests/venda_fixture.h"
#include "platform/bde/field.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"

namespace {

constexpr int kItens = 50;
constexpr int kPedido = 10;

// The sale tests' screen, outside a test run, with one order of 50 items.
class Tela : public venda_test::Venda {
 public:
  void TestBody() override {}
  void Monta() {
    SetUp();
    for (auto [t, nome] : {std::pair{&TbMspPdv, "TbMspPDV"}, {&TbLanRecPdv, "TbLanRecPDV"}, {&TbLcp, "TbLcp"}}) {
      core_test::CriaDoDicionario(nome, pasta, "", false);
      t->TableName = pasta + "/" + nome + ".db";
      t->Open();
    }
    Linhas(TbVenPdv, {{"ped_msa=" + std::to_string(kPedido), "sta_msa=L", "ven_msa=5", "con_msa=1", "cli_msa=7"}});
    for (int i = 0; i < kItens; ++i)
      Linhas(TbMspPdv, {{"num_msp=" + std::to_string(i + 1), "ped_msp=" + std::to_string(kPedido),
                         "cod_msp=00000" + std::to_string(1 + i % 5), "vlr_msp=" + std::to_string(10 + i), "qtd_msp=2",
                         "des_msp=" + std::to_string(i % 3 * 5)}});
    tabelas.TbMspPdv = &TbMspPdv;
    tabelas.TbLanRecPdv = &TbLanRecPdv;
    tabelas.TbLcp = &TbLcp;
    venda::GanchosVenda.Tabelas = tabelas;
    Prepara("modo=caixa\r\n", 4);
    w().CodigoDialogo = core::dlgCadastroProdutos;
    pedido = std::make_unique<venda::TForPedido>(*form);
  }
  // The recalled rows and lines taken away, as an abandoned sale leaves them.
  void Limpa() {
    TbTmpPdv.EmptyTable();
    form->LMDListBox1->clear();
    w().Venda.Total = 0;
  }
  bde::TTable TbMspPdv, TbLanRecPdv, TbLcp;
  std::unique_ptr<venda::TForPedido> pedido;
};

// The gift list switched on, 5 000 couples with a list of 20 items each, and
// a sale of mode "venda" open.
constexpr uint32_t kCasais = 5000;
constexpr uint32_t kItensLista = 20;
constexpr int kCasal = 2500;

class TelaNoivos : public venda_test::Venda {
 public:
  void TestBody() override {}
  void Monta() {
    SetUp();
    core::CaminhoBase = inst->dados();
    padroes = std::make_unique<core::TTabPadroes>();
    empresa = std::make_unique<core::TTabEmpresa>();
    for (bde::TTable* t : {&TbNoivos, &TbLnv, &TbLnvD}) t->Close();
    const uint32_t casais = voz_bench::BenchRows(kCasais);
    Carrega("TbNoivos", casais, [](paradox::Record& r, uint32_t i) {
      r.setInt(0, i + 1);
      r.setString(1, "NOIVA " + std::to_string(i + 1));
      r.setString(2, "NOIVO");
    });
    Carrega("TbLnv", casais, [](paradox::Record& r, uint32_t i) {
      r.setInt(0, i + 1);
      r.setInt(1, i + 1);
    });
    // Each list holds item 000002 first, then items of its own.
    Carrega("TbLnvD", casais * kItensLista, [](paradox::Record& r, uint32_t i) {
      const uint32_t lista = i / kItensLista + 1, k = i % kItensLista;
      char item[16];
      std::snprintf(item, sizeof item, "9%05u%02u", lista % 100000, k);
      r.setInt(0, i + 1);
      r.setInt(1, lista);
      r.setString(2, k == 0 ? "000002" : item);
      r.setDouble(3, 0);
      r.setDouble(4, 1e6);
    });
    for (bde::TTable* t : {&TbLnv, &TbLnvD}) t->Open();
    bde::TTable& noivos = (*empresa)["TbNoivos"];
    noivos.TableName = TbNoivos.TableName;
    noivos.Open();
    tabelas.TbNoivos = &noivos;
    tabelas.TbLnv = &TbLnv;
    tabelas.TbLnvD = &TbLnvD;
    venda::GanchosVenda.Tabelas = tabelas;
    std::ofstream(inst->dados() + "libnuptora.so") << "";
    Prepara("modo=venda\r\n");
    AbreVenda();
    Ativa();
  }
  void Carrega(const std::string& nome, uint32_t linhas, const std::function<void(paradox::Record&, uint32_t)>& f) {
    auto t = paradox::Table::Open(pasta + "/" + nome + ".db", paradox::OpenMode::Exclusive);
    voz_bench::CarregaLinhas(*t, linhas, f);
  }
  void Desmonta() {
    form.reset();
    TearDown();
    empresa.reset();
    padroes.reset();
    core::CaminhoBase.clear();
  }
  // Item 000002 for the couple, then the timed Enter in the quantity; -1
  // unless the line came with its couple.
  double Entrada() {
    gravacao_test::SempreSim respostas;
    const int antes = form->LinhasItens();
    Item("22");
    form->Ed_UnitKeyPress(form->Ed_Unit);
    form->Ed_UnitKeyPress(form->Ed_Desconto);
    Digita(form->Ed_Noivos, std::to_string(kCasal));
    QTest::keyClick(form->Ed_Noivos, Qt::Key_Return);
    Digita(form->Ed_Quant, "1");
    voz_bench::Stopwatch w;
    form->Ed_UnitKeyPress(form->Ed_Quant);
    const double ns = w.ns();
    const bool ok = form->LinhasItens() == antes + 1 && form->CodigoNoivos == 0 && respostas.textos.empty() &&
                    LinhasTmp({"NOI_TMP"}).back() == std::vector<std::string>{std::to_string(kCasal)};
    return ok ? ns : -1;
  }
  std::unique_ptr<core::TTabPadroes> padroes;
  std::unique_ptr<core::TTabEmpresa> empresa;
};

int Yardstick(const std::string& dir) {
  return ::open((dir + "/yardstick").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  paradox::crashtest::setSkipSync(false);
  const std::string dir = voz_bench::BenchDir("tela");
  const int fd = Yardstick(dir);
  const int rounds = voz_bench::Rounds(11);
  auto sync = [fd] { return voz_bench::SyncNs(fd, 5); };
  {
    Tela tela;  // made outside the measured rounds
    tela.Monta();
    std::printf("\norder of %d items\n", kItens);
    voz_bench::Row("recall of a " + std::to_string(kItens) + "-item order, per item / fdatasync",
                   voz_bench::Alternate(
                       rounds,
                       [&] {
                         voz_bench::Stopwatch w;
                         const bool ok = tela.pedido->RecuperaPedido(kPedido);
                         const double ns = w.ns(kItens);
                         const bool todos = ok && tela.form->LinhasItens() == kItens;
                         tela.Limpa();
                         return todos ? ns : -1;
                       },
                       sync),
                   "< 3");
    tela.pedido.reset();
    tela.form.reset();
    tela.TearDown();
  }
  {
    TelaNoivos tela;
    tela.Monta();
    std::printf("\ngift list of %u items over %u couples\n", voz_bench::BenchRows(kCasais) * kItensLista,
                voz_bench::BenchRows(kCasais));
    voz_bench::Row("gift-list item entry / fdatasync",
                   voz_bench::Alternate(
                       rounds, [&] { return tela.Entrada(); }, sync),
                   "< 3");
    tela.Desmonta();
  }
  ::close(fd);
  voz_bench::RemoveBenchDir(dir);
  return 0;
}
