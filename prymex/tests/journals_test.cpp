// Every export on every model against the simulated printers: what each call
// sent to the maker and what it answered, the library's last error, the boxes
// it showed and the files it left in the work folder, compared with the
// journals kept in prymex/tests/journals/ (one file a family). A changed frame
// shows as the first line that differs. After a deliberate change of a frame,
// PRYMEX_WRITE_JOURNALS=1 writes the files anew; review their diff.
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "prymex/driver.h"
#include "prymex/tests/sim_fixture.h"

using namespace prymextest;

namespace {

// Control bytes and bytes above ASCII as <hh>, so the journals are plain text.
std::string Visible(const std::string& s) {
  std::string r;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F) {
      r += static_cast<char>(c);
    } else {
      char b[8];
      snprintf(b, sizeof b, "<%02x>", c);
      r += b;
    }
  }
  return r;
}

// The simulator's printer of a model.
std::string PrinterOf(const std::string& model) {
  if (model == "YANCO") return "Y8000";
  if (model == "EMULADOR_SCHALTER") return "DLL32EMU";
  for (const auto& m : prymex::kModels)
    if (model == m.name) return std::string(m.dll).substr(0, std::string(m.dll).find('.'));
  return "";
}

// What the library writes in the work folder (the simulator's own files are not its output).
const char* const kLibraryFiles[] = {"bematech.log", "cif.ini",    "leituraX.fis", "memory.fis", "mp20fi.ret",
                                     "sigtron.log",  "status.ret", "sweda.log",    "tavro.log"};

class Journals : public SimFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  // The journal of the calls since the last one, with the call's outcome.
  void Note(const std::string& call, const std::string& result = "") {
    out_ << "== " << call << " err=" << codigoUltimoErro() << " [" << Visible(obtemErro()) << "]";
    if (!result.empty()) out_ << " ret=[" << Visible(result) << "]";
    out_ << "\n";
    for (const auto& b : boxes_) out_ << "  box: " << Visible(b) << "\n";
    boxes_.clear();
    if (printer_.empty()) return;
    for (const auto& e : ecfsim::test::ReadJournal(printer_)) {
      std::string line = e.function + "(";
      for (size_t i = 0; i < e.args.size(); ++i) line += (i ? "|" : "") + e.args[i];
      out_ << "  " << Visible(line) << ") -> " << Visible(e.result) << "\n";
    }
    ecfsim::test::ClearJournal(printer_);
  }

  // Every export once or more, in the order of a day: start, rates, a coupon
  // with each kind of rate and each cancel, vouchers, queries, readings, Z.
  void Script() {
    const double nan = std::nan("");
#define CALL(call) \
  do {             \
    call;          \
    Note(#call);   \
  } while (0)
#define TEXT(call)              \
  do {                          \
    const std::string r = call; \
    Note(#call, r);             \
  } while (0)
    CALL(definePortaSerial(2));
    configuraCondicaoPagamento(2, "CHEQUE\\|}");
    CALL(horarioDeVerao(0));
    CALL(relatorioGerencial(0));
    CALL(truncarArredondar(0));
    CALL(iniciaDia("OPERADOR\\|}X"));
    CALL(cadastraTributo("T1700"));
    CALL(cadastraTributo("S0500"));
    CALL(cadastraTributo("T1700"));
    CALL(cadastraTributo("T1200"));
    TEXT(lerTributos());
    TEXT(consultarTributosStr());
    CALL(consultarTributos());
    CALL(avaliarTributos());
    CALL(informePublicitario("PROMO 1\\|}"));
    CALL(informePublicitario("PROMO 2"));
    CALL(abreCupomFiscal());
    CALL(insereItemVenda("123", "ARROZ TIPO 1 COM DESCRICAO MUITO LONGA PARA VER QUEBRA \\|}", "T1700", "KG", 1, 1.5,
                         10.25, 0.5));
    CALL(insereItemVenda("7", "FEIJAO", "F", "UN", 0, 2, 3, 0));
    CALL(insereItemVenda("8", "SAL", "I", "UN", 0, 1, 1, 0));
    CALL(insereItemVenda("9", "PAO", "N", "UN", 0, 1, 1, 0));
    CALL(insereItemVenda("10", "SERV", "S0500", "UN", 0, 1, 2, 0));
    CALL(insereItemVenda("10", "SERV", "T1200", "UN", 0, 1, 2, 0));
    CALL(insereItemVenda("11", "NADA", "X9999", "UN", 0, 1, 2, 0));
    CALL(insereItemVenda("11", "NAN", "T1700", "UN", 0, nan, 2, 0));
    CALL(cancelaItemVenda(3.0));
    CALL(cancelaItemVenda(nan));
    CALL(cancelaDeterminadoItem("2", "7", "FEIJAO", "F", 0, 6.0));
    CALL(cancelaDeterminadoItem("2", "7", "FEIJAO", "F", 0, nan));
    CALL(insereDesconto(0.5));
    CALL(insereAcrescimo(0.25));
    CALL(insereDesconto(nan));
    CALL(totalizaCupomFiscal(20));
    CALL(totalizaCupomFiscal(nan));
    CALL(defineCondicaoPagamento(1, 10));
    CALL(defineCondicaoPagamento(2, 20));
    CALL(defineCondicaoPagamento(16, 1));
    CALL(defineCondicaoPagamento(0, 1));
    CALL(fechaCupomFiscal());
    CALL(truncarArredondar(1));
    CALL(abreCupomFiscal());
    CALL(insereItemVenda("1", "A", "T1700", "UN", 1, 1, 1.255, 0));
    CALL(abortaCupomFiscal());
    CALL(cancelaCupomFiscal(12.34));
    CALL(imprimeTextoNaoFiscal("TEXTO \\|} LIVRE"));
    CALL(emiteCNF("01", 1, 5.5));
    CALL(emiteCNF("02", 2, nan));
    CALL(addLinhaCNFVinculado("LINHA 1 \\|}"));
    CALL(addLinhaCNFVinculado("LINHA 2"));
    CALL(emiteCNFVinculado(1));
    CALL(emiteCNFVinculado(2));
    CALL(abreCNFVinculadoB(1));
    CALL(linhaCNFVinculadoB("L"));
    CALL(fechaCNFVinculadoB());
    CALL(avancaLinha(3));
    CALL(abreGaveta());
    CALL(imprimeCheque(1, 123.45, "FULANO", "SAO PAULO", "10032026"));
    CALL(imprimeCheque(1, nan, "F", "C", "D"));
    TEXT(obtemNumeroCupom());
    TEXT(obtemNumeroImpressora());
    TEXT(obtemNumeroSerie());
    TEXT(leVariavel("35|0"));
    TEXT(leVariavel("57|"));
    TEXT(lerStatus());
    CALL(leituraX());
    char serial[1008] = {};
    CALL(leituraXSerial(serial));
    out_ << "  serial: " << Visible(std::string(serial, strnlen(serial, sizeof serial))) << "\n";
    CALL(leituraMemoriaFiscal("1", "2"));
    CALL(leituraImpressaMemoriaFiscal("1", "2"));
    CALL(leituraMemoriaFiscal("a", "2"));
    CALL(leituraImpressaMemoriaFiscal("x", "2"));
    CALL(relatorioGerencial(1));
    CALL(leituraX());
    CALL(fechaRelatorioGerencial());
    CALL(atualizaTipoCNF());
    CALL(atualizaCondicaoPagamento());
    CALL(reducaoZ());
    CALL(horarioDeVerao(1));
    CALL(iniciaDia("OP"));
    CALL(reducaoZ());
    CALL(truncarArredondar(2));
    CALL(fechaPortaSerial());
#undef CALL
#undef TEXT
    for (const char* name : kLibraryFiles) {
      std::ifstream f(folder_ + "/" + name, std::ios::binary);
      if (!f) continue;
      std::stringstream text;
      text << f.rdbuf();
      out_ << "  file " << name << ": " << Visible(text.str()) << "\n";
    }
  }

  // The journal of one family: with no model, then each of its models from a fresh printer.
  std::string Run(const std::string& family) {
    const std::string day = prymex::Hoje("%d%m%y");
    if (family == "None") {
      Script();
    } else {
      for (const auto& m : prymex::kModels) {
        const std::string name = m.name;
        if (name.find(family) == std::string::npos) continue;
        finalizaImpressora();
        prymex::ReiniciaEstado();
        out_ << "### " << name << "\n";
        Start(name.c_str(), PrinterOf(name));
        Note("inicializaImpressora");
        Script();
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directory(folder_);
      }
    }
    // Today's date and time of day stand for themselves (a run across midnight has two dates).
    std::string t = std::regex_replace(out_.str(), std::regex(day), "ddmmyy");
    t = std::regex_replace(t, std::regex(prymex::Hoje("%d%m%y")), "ddmmyy");
    return std::regex_replace(t, std::regex(R"(E4RedZ\(0\|\d{4}\))"), "E4RedZ(0|hhmm)");
  }

  std::ostringstream out_;
};

TEST_P(Journals, EveryExportSendsWhatTheJournalKeeps) {
  const std::string family = GetParam();
  const std::string got = Run(family);
  const std::string path = std::string(VOZ_SOURCE_DIR) + "/prymex/tests/journals/" + family + ".txt";
  if (const char* w = std::getenv("PRYMEX_WRITE_JOURNALS"); w && std::string(w) == "1") {
    std::ofstream(path, std::ios::binary) << got;
    GTEST_SKIP() << "written: " << path;
  }
  std::ifstream f(path, std::ios::binary);
  ASSERT_TRUE(f) << path;
  std::stringstream want;
  want << f.rdbuf();
  if (got == want.str()) return;
  std::istringstream a(want.str()), b(got);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool ha = static_cast<bool>(std::getline(a, la)), hb = static_cast<bool>(std::getline(b, lb));
    if (!ha && !hb) break;
    if (!ha || !hb || la != lb) {
      ADD_FAILURE() << path << ":" << line << "\n  kept: " << (ha ? la : "(end)")
                    << "\n  sent: " << (hb ? lb : "(end)");
      break;
    }
  }
}

// Family names as the model names hold them; "None" runs the script with no model.
INSTANTIATE_TEST_SUITE_P(Families, Journals,
                         ::testing::Values("None", "NCR", "BEMATECH", "SWEDA", "SCHALTER", "ELGIN", "YANCO", "CORISCO",
                                           "URANO", "SIGTRON", "ZANTHUS", "ITAUTEC"));

}  // namespace
