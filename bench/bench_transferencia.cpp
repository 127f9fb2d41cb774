// The transfer to the back office as the program makes it after a sale
// (recording::TransfereRetaguarda on the data modules: the back-office set
// opened, the order moved, the set closed), against one fdatasync of a small
// file on the same disk, in alternate rounds of one run:
//   after a 2-item sale (goal: < 10, in one sync) and after a 50-item sale (goal: < 10 + 0.2
//   per item); each order has its header, its items, three receivables and the
//   client's credit, recorded as the recording leaves them (not timed)
//   day close: a day's orders of 2 items in one transfer, the ratio per order
// on the dictionary's tables of a back office holding a shop's year:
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
#include <optional>
#include <string>

#include "bench/bench_setup.h"
#include "bench/ratio_reporter.h"
#include "bench/tabela_paradox.h"
#include "pdv/core/parametros.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tests/tabelas_fixture.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/tests/transferencia_fixture.h"
#include "pdv/sale/recording/transferencia.h"
#include "platform/bde/session.h"
#include "platform/paradox/format/fields.h"
#include "platform/paradox/format/table.h"
#include "platform/paradox/format/utility.h"
#include "platform/paradox/tests/crashtest.h"

namespace {

namespace fs = std::filesystem;
using transferencia_test::Linha;

constexpr int kClientes = 5000;

// An installation's folders as the program finds them: the back office under
// LOCAL (company 001 and the standard tables), the point of sale under path_pdv.
struct Pastas {
  std::string dir;
  std::string dados() const { return dir + "/dados/"; }
  std::string pdvBase() const { return dir + "/pdv/"; }
  std::string emp() const { return dados() + "Tabelas/001"; }
  std::string pad() const { return dados() + "Tabelas"; }
  std::string pdv() const { return pdvBase() + "Tabelas/001"; }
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

// The year: the dictionary's tables with the company and its clients, orders
// numbered 1..n/5, their items (five each) and one receivable each, in the
// order a shop's numbers grow. Built once per size.
std::string Ano(uint32_t itens) {
  const std::string dir = voz_bench::CacheDir("transferencia3", itens);
  if (fs::exists(dir + "/pronto")) return dir;
  fs::remove_all(dir);
  Pastas p{dir};
  for (const std::string& d : {p.emp(), p.pdv()}) fs::create_directories(d);
  std::optional<paradox::crashtest::SkipSyncScope> skipSync(std::in_place);  // building is not measured
  {
    transferencia_test::Tabelas tb(p.pdv(), p.emp(), p.pad(), nullptr, true);
    core_test::CriaDoDicionario("TbMPag", p.emp(), "", false);
    tb.Insere("TbEmp", {{"COD_EMP=1", "PEN_EMP=10000000"}});
    std::vector<Linha> clientes;
    for (int c = 1; c <= kClientes; ++c)
      clientes.push_back({"COD_CLI=" + std::to_string(c), "LCM_CLI=100000000", "LCU_CLI=0"});
    tb.Insere("TbCli", clientes);
  }
  const uint32_t pedidos = itens / 5;
  const int32_t dia0 = paradox::DaysFromCivil(2024, 3, 10);
  Carrega(p.emp(), "TbVenda", pedidos, [&](paradox::Record& r, uint32_t i) {
    r.setInt(r.fieldIndex("PED_MSA"), i + 1);
    r.setString(r.fieldIndex("STA_MSA"), "L");
    r.setString(r.fieldIndex("NAT_MSA"), "5.102");
    r.setDate(r.fieldIndex("DAT_MSA"), dia0 + int32_t(i * 365 / pedidos));
    r.setInt(r.fieldIndex("CLI_MSA"), 1 + (i * 7919) % kClientes);
    r.setDouble(r.fieldIndex("TOT_MSA"), 10 + i % 500);
  });
  Carrega(p.emp(), "TbMsp", itens, [&](paradox::Record& r, uint32_t i) {
    r.setInt(r.fieldIndex("NUM_MSP"), i + 1);
    r.setInt(r.fieldIndex("PED_MSP"), i / 5 + 1);
    r.setString(r.fieldIndex("COD_MSP"), "ITEM" + std::to_string((i * 2654435761u) % 100000u));
    r.setDouble(r.fieldIndex("QTD_MSP"), 1);
    r.setDouble(r.fieldIndex("VLR_MSP"), 2 + i % 100);
    r.setString(r.fieldIndex("RSV_MSP"), "S");
  });
  Carrega(p.emp(), "TbLanRec", pedidos, [&](paradox::Record& r, uint32_t i) {
    r.setInt(r.fieldIndex("NUM_LAN"), i + 1);
    r.setInt(r.fieldIndex("PED_LAN"), i + 1);
    r.setInt(r.fieldIndex("CCF_LAN"), 1 + (i * 7919) % kClientes);
    r.setDate(r.fieldIndex("DAT_LAN"), dia0 + int32_t(i * 365 / pedidos));
    r.setDouble(r.fieldIndex("VAL_LAN"), 30);
    r.setString(r.fieldIndex("D_C_LAN"), "D");
    r.setString(r.fieldIndex("BAI_LAN"), i % 3 ? "S" : "N");
  });
  skipSync.reset();
  std::FILE* f = std::fopen((dir + "/pronto").c_str(), "w");
  if (f) std::fclose(f);
  return dir;
}

// The program's modules on a copy of the year: the point-of-sale tables and
// the clients open as start-up leaves them, the back-office set closed.
struct Fixture {
  Pastas p;
  uint32_t itens = 1000000, dia = 100;
  int pedido = 1, item = 1, lanc = 1;  // next numbers at the point of sale
  int fd = -1;
  core::TWinPdv w;
  std::unique_ptr<core::TTabEmpresa> te;
  std::unique_ptr<core::TTabPadroes> tp;

  Fixture() {
    itens = voz_bench::BenchRows(itens);
    if (const char* d = std::getenv("VOZ_BENCH_DAY")) dia = uint32_t(std::max(1, std::atoi(d)));
    std::string tmpl = "/tmp/voz-bench-transferencia-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl.data());
    const std::string modelo = Ano(itens);
    p.dir = dir + "/ano";
    fs::copy(modelo, p.dir, fs::copy_options::recursive);
    pedido = int(itens / 5) + 1;  // the point of sale's next numbers follow the year's
    core::ParamGerais.LOCAL = p.dados();
    core::ParamGerais.path_pdv = p.pdvBase();
    w.Empresa = "001";
    w.EmpresaItens = "000";
    w.Terminal = "012";
    w.Modo = core::modoVenda;
    w.DataPdv = paradox::DaysFromCivil(2025, 3, 10) - paradox::kDateTimeEpochDays;
    core::WinPdv = &w;
    core::EmpresaAtual = 1;
    te = std::make_unique<core::TTabEmpresa>();
    tp = std::make_unique<core::TTabPadroes>();
    tp->TbEmp.DatabaseName = p.pad();
    tp->TbEmp.TableName = "TbEmp";
    tp->TbEmp.Open();
    for (const char* t : {"TbVenPdv", "TbMspPdv", "TbLanRecPdv", "TbChqRecPdv", "TbCli"}) {
      bde::TTable& tb = (*te)[t];
      tb.DatabaseName = std::string(t) == "TbCli" ? p.emp() : p.pdv();
      tb.TableName = std::string(t) == "TbCli" ? "TbCli" : std::string(t, 0, std::string(t).size() - 3) + "PDV";
      tb.Open();
    }
    fd = ::open((dir + "/yardstick").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  }
  ~Fixture() {
    if (fd >= 0) ::close(fd);
    te.reset();
    tp.reset();
    core::WinPdv = nullptr;
    fs::remove_all(fs::path(p.dir).parent_path());
  }

  // One recorded sale at the point of sale, as the recording leaves it: one
  // transaction of the program's session, on the program's tables.
  void Venda(int itensVenda) {
    bde::TSession& s = (*te)["TbVenPdv"].Session();
    s.StartTransaction();
    const std::string ped = std::to_string(pedido), cli = std::to_string(1 + (pedido * 7919) % kClientes);
    transferencia_test::Insere((*te)["TbVenPdv"], {{"PED_MSA=" + ped, "FLG_MSA=1", "STA_MSA=L", "CLI_MSA=" + cli,
                                                    "TOT_MSA=90", "DAT_MSA=10/03/2025", "NAT_MSA=5.102"}});
    std::vector<Linha> linhas;
    for (int i = 0; i < itensVenda; ++i)
      linhas.push_back({"NUM_MSP=" + std::to_string(item++), "PED_MSP=" + ped,
                        "COD_MSP=ITEM" + std::to_string((item * 7919) % 100000), "QTD_MSP=1", "VLR_MSP=45",
                        "ICM_MSP=17", "VIC_MSP=7,65", "BIC_MSP=45", "RSV_MSP=S"});
    transferencia_test::Insere((*te)["TbMspPdv"], linhas);
    linhas.clear();
    for (int d : {30, 60, 90})
      linhas.push_back({"NUM_LAN=" + std::to_string(lanc++), "PED_LAN=" + ped, "CCF_LAN=" + cli, "VAL_LAN=30",
                        "D_C_LAN=D", "BAI_LAN=N", "DUP_LAN=" + std::to_string(d),
                        pedido % 2 ? "ASS_OPR=65535" : "ASS_OPR=0"});
    transferencia_test::Insere((*te)["TbLanRecPdv"], linhas);
    s.Commit();
    ++pedido;
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

// `pedidos` sales of `itensVenda` items recorded (not timed), then the
// program's transfer timed; ns per order, -1 when it failed or left an order.
double Transfere(int pedidos, int itensVenda) {
  Fixture& f = F();
  for (int i = 0; i < pedidos; ++i) f.Venda(itensVenda);
  voz_bench::Stopwatch relogio;
  const bool ok = recording::TransfereRetaguarda(f.w);
  const double ns = relogio.ns(pedidos);
  return ok && (*f.te)["TbVenPdv"].RecordCount() == 0 && !(*f.te)["TbVenda"].Active() ? ns : -1;
}

double Sync(int calls) { return voz_bench::SyncNs(F().fd, calls); }

}  // namespace

int main() {
  Fixture& f = F();  // the year is built or copied outside the measured runs
  const int rounds = voz_bench::Rounds(11), roundsDia = std::max(3, voz_bench::Rounds(11) / 3);
  const std::string ano = std::to_string(f.itens) + " item rows";
  std::printf("item rows: %u, orders in the day: %u, rounds: %d\n", f.itens, f.dia, rounds);
  // The station's first transfers of the day load the year's indexes and
  // join each table they write to the transactions' log, once a run (orders
  // alternate: one whose receivables the transfer charges to the client's
  // credit joins the clients' table); the rows time the transfers after them,
  // as a shop makes them all day.
  for (int i = 0; i < 2; ++i)
    if (Transfere(1, 2) < 0) std::fprintf(stderr, "a first transfer failed\n");
  for (int n : {2, 50}) {
    char goal[16];
    std::snprintf(goal, sizeof goal, "< %g", 10 + (n == 2 ? 0 : 0.2 * n));
    voz_bench::Row(
        "transfer after a " + std::to_string(n) + "-item sale, back office opened and closed, " + ano + " / fdatasync",
        voz_bench::Alternate(
            rounds, [n] { return Transfere(1, n); }, [] { return Sync(5); }),
        goal, n == 2 ? 1 : -1);
  }
  voz_bench::Row("day close, " + std::to_string(f.dia) + " orders of 2 items, per order, " + ano + " / fdatasync",
                 voz_bench::Alternate(
                     roundsDia, [&f] { return Transfere(int(f.dia), 2); }, [] { return Sync(20); }),
                 "< 10");
  return 0;
}
