// The transfer to the back office, against one fdatasync of a small file on
// the same disk, in alternate rounds of one run (goal: < 10 each):
//   after one sale (the program transfers after every recorded sale): one
//   order (header, two items, three receivables, the client's credit) per call
//   day close: a day's orders in one call, the ratio per order
// each into an empty back office and into one holding a shop's year:
// VOZ_BENCH_ROWS item rows (default 1 000 000), a fifth as many orders and as
// many receivables, 5 000 clients. VOZ_BENCH_DAY orders in the day (default
// 100). The year is built once and kept in VOZ_BENCH_CACHE keyed by size; the
// run works on a copy in a new /tmp folder.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bench/bench_setup.h"
#include "bench/ratio_reporter.h"
#include "bench/tabela_paradox.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/tests/transferencia_fixture.h"
#include "pdv/sale/recording/transferencia.h"
#include "platform/paradox/fields.h"
#include "platform/paradox/journal.h"
#include "platform/paradox/table.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/paradox/utility.h"

namespace {

namespace fs = std::filesystem;
using transferencia_test::Tabelas;

constexpr int kClientes = 5000;

// A shop's back office and point of sale in three folders, with the numbers
// the next order takes.
struct Loja {
  std::string dir;
  int pedido = 1, item = 1, lanc = 1;  // next numbers at the point of sale
  std::unique_ptr<Tabelas> tb;

  std::string pdv() const { return dir + "/pdv"; }
  std::string emp() const { return dir + "/emp"; }
  std::string pad() const { return dir + "/pad"; }
  void Abre(bool cria) { tb = std::make_unique<Tabelas>(pdv(), emp(), pad(), nullptr, cria); }

  // Creates the tables with the company and its clients.
  void Cria() {
    for (const std::string& p : {pdv(), emp(), pad()}) fs::create_directories(p);
    Abre(true);
    tb->Insere("TbEmp", {{"COD_EMP=1", "PEN_EMP=10000000"}});
    std::vector<transferencia_test::Linha> clientes;
    for (int c = 1; c <= kClientes; ++c)
      clientes.push_back({"COD_CLI=" + std::to_string(c), "LCM_CLI=100000000", "LCU_CLI=0"});
    tb->Insere("TbCli", clientes);
  }

  // One recorded sale at the point of sale, as the recording leaves it.
  void Venda() {
    // Recorded as the recording does: one transaction of the session the transfer uses.
    bde::TSession& s = tb->t.TbVenPdv->Session();
    s.StartTransaction();
    const std::string ped = std::to_string(pedido), cli = std::to_string(1 + (pedido * 7919) % kClientes);
    tb->Insere("TbVenPdv", {{"PED_MSA=" + ped, "FLG_MSA=1", "STA_MSA=L", "CLI_MSA=" + cli, "TOT_MSA=90",
                             "DAT_MSA=10/03/2025", "NAT_MSA=5.102"}});
    for (int i = 0; i < 2; ++i)
      tb->Insere("TbMspPdv", {{"NUM_MSP=" + std::to_string(item++), "PED_MSP=" + ped, "COD_MSP=ITEM" + ped, "QTD_MSP=1",
                               "VLR_MSP=45", "ICM_MSP=17", "VIC_MSP=7,65", "BIC_MSP=45", "RSV_MSP=S"}});
    for (int d : {30, 60, 90})
      tb->Insere("TbLanRecPdv",
                 {{"NUM_LAN=" + std::to_string(lanc++), "PED_LAN=" + ped, "CCF_LAN=" + cli, "VAL_LAN=30", "D_C_LAN=D",
                   "BAI_LAN=N", "DUP_LAN=" + std::to_string(d), pedido % 2 ? "ASS_OPR=65535" : "ASS_OPR=0"}});
    s.Commit();
    ++pedido;
  }
};

std::string Arquivo(const std::string& pasta, const std::string& tabela) {
  for (const auto& e : fs::directory_iterator(pasta)) {
    const std::string ext = e.path().extension().string();
    if ((ext == ".db" || ext == ".DB") && e.path().stem() == tabela) return e.path().string();
  }
  return pasta + "/" + tabela + ".db";
}

// Fills a back-office table with `n` rows in one bulk load.
void Carrega(const std::string& pasta, const std::string& tabela, uint32_t n,
             const std::function<void(paradox::Record&, uint32_t)>& fill) {
  auto t = paradox::Table::Open(Arquivo(pasta, tabela), paradox::OpenMode::Exclusive);
  voz_bench::CarregaLinhas(*t, n, fill);
}

// The year: orders numbered 1..n/5, their items (five each) and one
// receivable each, in the order a shop's numbers grow. Built once per size.
std::string Ano(uint32_t itens) {
  const std::string dir = voz_bench::CacheDir("transferencia2", itens);
  if (fs::exists(dir + "/pronto")) return dir;
  fs::remove_all(dir);
  Loja l;
  l.dir = dir;
  paradox::crashtest::setSkipSync(true);  // building is not measured
  l.Cria();
  l.tb.reset();
  const uint32_t pedidos = itens / 5;
  const int32_t dia0 = paradox::DaysFromCivil(2024, 3, 10);
  Carrega(l.emp(), "TbVenda", pedidos, [&](paradox::Record& r, uint32_t i) {
    r.setInt(r.fieldIndex("PED_MSA"), i + 1);
    r.setString(r.fieldIndex("STA_MSA"), "L");
    r.setString(r.fieldIndex("NAT_MSA"), "5.102");
    r.setDate(r.fieldIndex("DAT_MSA"), dia0 + int32_t(i * 365 / pedidos));
    r.setInt(r.fieldIndex("CLI_MSA"), 1 + (i * 7919) % kClientes);
    r.setDouble(r.fieldIndex("TOT_MSA"), 10 + i % 500);
  });
  Carrega(l.emp(), "TbMsp", itens, [&](paradox::Record& r, uint32_t i) {
    r.setInt(r.fieldIndex("NUM_MSP"), i + 1);
    r.setInt(r.fieldIndex("PED_MSP"), i / 5 + 1);
    r.setString(r.fieldIndex("COD_MSP"), "ITEM" + std::to_string((i * 2654435761u) % 100000u));
    r.setDouble(r.fieldIndex("QTD_MSP"), 1);
    r.setDouble(r.fieldIndex("VLR_MSP"), 2 + i % 100);
    r.setString(r.fieldIndex("RSV_MSP"), "S");
  });
  Carrega(l.emp(), "TbLanRec", pedidos, [&](paradox::Record& r, uint32_t i) {
    r.setInt(r.fieldIndex("NUM_LAN"), i + 1);
    r.setInt(r.fieldIndex("PED_LAN"), i + 1);
    r.setInt(r.fieldIndex("CCF_LAN"), 1 + (i * 7919) % kClientes);
    r.setDate(r.fieldIndex("DAT_LAN"), dia0 + int32_t(i * 365 / pedidos));
    r.setDouble(r.fieldIndex("VAL_LAN"), 30);
    r.setString(r.fieldIndex("D_C_LAN"), "D");
    r.setString(r.fieldIndex("BAI_LAN"), i % 3 ? "S" : "N");
  });
  paradox::crashtest::setSkipSync(false);
  std::FILE* f = std::fopen((dir + "/pronto").c_str(), "w");
  if (f) std::fclose(f);
  return dir;
}

struct Fixture {
  std::string dir;
  uint32_t itens = 1000000, dia = 100;
  int fd = -1;
  Loja vazia, ano;

  Fixture() {
    itens = voz_bench::BenchRows(itens);
    if (const char* d = std::getenv("VOZ_BENCH_DAY")) dia = uint32_t(std::max(1, std::atoi(d)));
    std::string tmpl = "/tmp/voz-bench-transferencia-XXXXXX";
    dir = ::mkdtemp(tmpl.data());
    const std::string modelo = Ano(itens);
    ano.dir = dir + "/ano";
    fs::copy(modelo, ano.dir, fs::copy_options::recursive);
    ano.pedido = int(itens / 5) + 1;  // the point of sale's next numbers follow the year's
    ano.Abre(false);
    vazia.dir = dir + "/vazia";
    paradox::crashtest::setSkipSync(true);
    vazia.Cria();
    paradox::crashtest::setSkipSync(false);
    fd = ::open((dir + "/yardstick").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  }
  ~Fixture() {
    if (fd >= 0) ::close(fd);
    vazia.tb.reset();
    ano.tb.reset();
    fs::remove_all(dir);
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

// `pedidos` sales recorded (not timed), then one transfer timed; ns per order.
double Transfere(Loja& l, int pedidos) {
  for (int i = 0; i < pedidos; ++i) l.Venda();
  core::TWinPdv w;
  w.Modo = core::modoPedido;
  voz_bench::Stopwatch relogio;
  const bool ok = recording::TransfereRetaguarda(w, l.tb->t);
  const double ns = relogio.ns(pedidos);
  return ok && l.tb->t.TbVenPdv->RecordCount() == 0 ? ns : -1;
}

double Sync(int calls) { return voz_bench::SyncNs(F().fd, calls); }

}  // namespace

int main() {
  Fixture& f = F();  // the year is built or copied outside the measured runs
  const int rounds = voz_bench::Rounds(11), roundsDia = std::max(3, voz_bench::Rounds(11) / 3);
  const std::string ano = "back office with " + std::to_string(f.itens) + " item rows";
  std::printf("item rows: %u, orders in the day: %u, rounds: %d\n", f.itens, f.dia, rounds);
  for (Loja* l : {&f.vazia, &f.ano}) {
    const std::string onde = l == &f.vazia ? "empty back office" : ano;
    voz_bench::Row("transfer after one sale, " + onde + " / fdatasync",
                   voz_bench::Alternate(
                       rounds, [l] { return Transfere(*l, 1); }, [] { return Sync(5); }),
                   "< 10");
    voz_bench::Row("day close, " + std::to_string(f.dia) + " orders, per order, " + onde + " / fdatasync",
                   voz_bench::Alternate(
                       roundsDia, [l, &f] { return Transfere(*l, int(f.dia)); }, [] { return Sync(20); }),
                   "< 10");
  }
  return 0;
}
