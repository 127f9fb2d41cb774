// The NFC-e library's stand-in, loaded and called as VOZ calls it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "interfaces/nfe.h"
#include "pdv/core/tests/fixture.h"
#include "pdv/core/tests/tabelas_fixture.h"
#include "platform/bde/field.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/kill_sweep.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "tests/nfce_xml.h"

namespace {

namespace fs = std::filesystem;
using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

class NfeStandIn : public ::testing::Test {
 public:
  void SetUp() override {
    // base is the data root and keeps its trailing slash, since it goes to the library as is and
    // Nm4 appends "Tabelas" to it directly; empresa holds company 001's NFC-e and item tables, and
    // voz holds the order tables.
    base = inst.dir.path() + "/dados/";
    empresa = base + "Tabelas/001";
    voz = inst.dir.path() + "/pdv/Tabelas/001";
    // Each folder must exist before CriaDoDicionario creates tables in it; inst.prog() also
    // receives the Reports config and the library link.
    for (const std::string& p : {empresa, voz, inst.prog()}) rtl::ForceDirectories(p);
    core_test::CriaDoDicionario("TbEmp", base + "Tabelas", "", false);
    core_test::CriaDoDicionario("TbNFCE", empresa, "", false);
    core_test::CriaDoDicionario("TbIte", empresa, "", false);
    // The fourth argument names the table on disk, so the dictionary entry "TbVenPDV" becomes
    // "TbVenPdv", the name Linha uses below.
    core_test::CriaDoDicionario("TbVenPDV", voz, "TbVenPdv", false);
    core_test::CriaDoDicionario("TbMspPDV", voz, "TbMspPdv", false);
    // NM4_EMP starts at 1; a successful issue raises it to 2, which the tests check through Nm4.
    Linha(base + "Tabelas", "TbEmp", {{"COD_EMP", int64_t{1}}, {"NM4_EMP", int64_t{1}}});
    // The name carries '&' and '<' so the first test can check that the document escapes them and
    // reads them back unchanged.
    Linha(empresa, "TbIte", {{"CDI_ITE", std::string("10")}, {"NOM_ITE", std::string("Pão & Cia <1kg>")}});
    // TOT_MSA is the order total that the document's closing total must carry.
    Linha(voz, "TbVenPdv", {{"PED_MSA", int64_t{5}}, {"TOT_MSA", 7.5}});
    Linha(voz, "TbMspPdv",
          {{"NUM_MSP", int64_t{1}},
           {"PED_MSP", int64_t{5}},
           {"COD_MSP", std::string("10")},
           {"QTD_MSP", 2.0},
           {"VLR_MSP", 2.5},
           {"DES_MSP", 0.0}});
    // This line belongs to order 6, so a document for order 5 must leave it out.
    Linha(voz, "TbMspPdv",
          {{"NUM_MSP", int64_t{2}},
           {"PED_MSP", int64_t{6}},
           {"COD_MSP", std::string("11")},
           {"QTD_MSP", 1.0},
           {"VLR_MSP", 9.0}});
    // Code 12 has no TbIte row; its OBS_MSP "avulso" is what the first test expects as the second
    // item's description.
    Linha(voz, "TbMspPdv",
          {{"NUM_MSP", int64_t{3}},
           {"PED_MSP", int64_t{5}},
           {"COD_MSP", std::string("12")},
           {"OBS_MSP", std::string("avulso")},
           {"QTD_MSP", 1.0},
           {"VLR_MSP", 2.5}});
    // Number 1 is reserved for order 5 as "Aguardando Resposta"; generation is refused for any
    // number and order pair not reserved this way.
    Reserva(1, 5);
    // Starts with no simulated failures; tests call Config again to append Falha_ switches.
    Config("");
    // The library is loaded from inst.prog(), so the built file is linked there; create_symlink
    // throws if the link already exists.
    fs::create_symlink(std::string(VOZ_BIN_DIR) + "/libnfe.so", inst.prog() + "libnfe.so");
  }
  void TearDown() override {
    // Only if Funcao opened it; pointers returned by Funcao are invalid after this.
    if (lib) dlclose(lib);
  }

  // Appends one row, and the type each Variant holds picks the setter: int64_t, then double,
  // otherwise std::get<std::string>, which throws std::bad_variant_access for any other type.
  // Fields not listed keep whatever Append gives them.
  void Linha(const std::string& pasta, const char* tabela,
             const std::vector<std::pair<const char*, bde::Variant>>& campos) {
    bde::TTable t;
    t.DatabaseName = pasta;
    t.TableName = tabela;
    t.Open();
    t.Append();
    for (const auto& [nome, valor] : campos) {
      bde::TField* f = t.FieldByName(nome);
      if (auto* i = std::get_if<int64_t>(&valor))
        f->SetAsInteger(*i);
      else if (auto* d = std::get_if<double>(&valor))
        f->SetAsFloat(*d);
      else
        f->SetAsString(std::get<std::string>(valor));
    }
    t.Post();
  }
  void Reserva(int numero, int pedido) {
    Linha(empresa, "TbNFCE",
          {{"COD_NFCE", int64_t{numero}},
           {"NUM_NFCE", int64_t{numero}},
           {"PED_NFCE", int64_t{pedido}},
           {"COS_NFCE", int64_t{1}},
           {"STA_NFCE", std::string("Aguardando Resposta")}});
  }
  // PastaSaida puts documents in NFCe/001 under the program folder, where Xml and ArquivosSaida
  // look; simulacao is appended after Documento, so Falha_ keys land in [SIMULACAO].
  void Config(const std::string& simulacao) {
    inst.escreveProg("Reports/ConfigNFe001.ini",
                     "[NFCE]\r\nPastaSaida=NFCe\\001\r\n[SIMULACAO]\r\nDocumento=123.456.789-09\r\n" + simulacao);
  }
  template <class F>
  F Funcao(const char* nome) {
    // Loaded once, on first use; RTLD_NOW makes an unresolved symbol fail at load time rather than
    // at the first call.
    if (!lib) lib = dlopen((inst.prog() + "libnfe.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(lib, nullptr) << dlerror();
    return reinterpret_cast<F>(dlsym(lib, nome));
  }
  // Company and order go by pointer, the number by value; Progresso gets this as its context, and
  // the three folder arguments are passed as C strings that live as long as the fixture.
  bool Gera(int numero, int pedido, const char* consumidor = "123.456.789-09") {
    auto gera = Funcao<TfGeraXMLNFCE>("fGeraXMLNFCE");
    int32_t emp = 1, ped = pedido;
    return gera(&emp, &ped, numero, 75000, &NfeStandIn::Progresso, this, consumidor, empresa.c_str(), voz.c_str(),
                empresa.c_str(), base.c_str());
  }
  // Static so it can be passed as a plain C callback; ctx is the fixture that Gera passed, and
  // texts are kept in call order.
  static void Progresso(const char* texto, void* ctx) { static_cast<NfeStandIn*>(ctx)->progresso.push_back(texto); }
  std::string StatusNFCe(int numero) {
    bde::TTable t;
    t.DatabaseName = empresa;
    t.TableName = "TbNFCE";
    t.Open();
    // Returns "" when the number has no row, so a missing reservation fails a comparison instead
    // of throwing.
    return t.Locate("NUM_NFCE", bde::Variant(int64_t{numero})) ? t.FieldByName("STA_NFCE")->AsString() : "";
  }
  int64_t Nm4() {
    bde::TTable t;
    t.DatabaseName = base + "Tabelas";
    t.TableName = "TbEmp";
    t.Open();
    return t.FieldByName("NM4_EMP")->AsInteger();
  }
  std::string Xml(int numero, int pedido) {
    // (1, 5) gives NFCe/001/NFCe-001-1-5.xml under the program folder.
    return inst.prog() + "NFCe/001/NFCe-001-" + std::to_string(numero) + "-" + std::to_string(pedido) + ".xml";
  }
  std::vector<std::string> ArquivosSaida() {
    std::vector<std::string> r;
    // Empty when the output folder was never created.
    if (fs::exists(inst.prog() + "NFCe/001"))
      for (const auto& e : fs::directory_iterator(inst.prog() + "NFCe/001")) r.push_back(e.path().filename());
    return r;
  }

  core_test::Instalacao inst;
  std::string base, empresa, voz;
  void* lib = nullptr;
  std::vector<std::string> progresso;
};

TEST_F(NfeStandIn, GeneratesTheDocumentOfTheReservedNumberAndMarksItIssued) {
  ScriptedDialogs dlg;
  ASSERT_TRUE(Gera(1, 5));
  EXPECT_EQ(StatusNFCe(1), "Emitida");
  EXPECT_EQ(Nm4(), 2);
  EXPECT_EQ(progresso, (std::vector<std::string>{"NFC-e: lendo o pedido", "NFC-e: gerando o documento",
                                                 "NFC-e: registrando a emissão"}));
  EXPECT_EQ(ArquivosSaida(), std::vector<std::string>{"NFCe-001-1-5.xml"});

  const nfce_test::Documento doc = nfce_test::LeDocumento(Xml(1, 5));
  ASSERT_TRUE(doc.lido) << Xml(1, 5);
  auto raiz = doc.raiz;
  auto itens = doc.itens;
  EXPECT_EQ(raiz["numero"], "1");
  EXPECT_EQ(raiz["pedido"], "5");
  EXPECT_EQ(raiz["consumidor"], "123.456.789-09");
  ASSERT_EQ(itens.size(), 2u);
  EXPECT_EQ(itens[0]["descricao"], "Pão & Cia <1kg>");  // escaped, read back whole
  EXPECT_EQ(itens[0]["total"], "5.00");
  EXPECT_EQ(itens[1]["descricao"], "avulso");
  // Parsed, so "2.5" and "2.50" both pass, unlike the exact "5.00" above.
  EXPECT_EQ(std::stod(itens[1]["total"]), 2.5);
  // The closing total is the one VOZ handed over, not the sum of the lines.
  EXPECT_EQ(std::stod(raiz["total"]), 7.5);

  const std::string log = inst.leProg("Temp/nfe.log");
  // Only the last two digits of the consumer document appear in the log.
  EXPECT_NE(log.find("fGeraXMLNFCE empresa=1 pedido=5 numero=1 consumidor=***.***.***-09 resultado=ok"),
            std::string::npos)
      << log;
  // A second generation of an issued number is refused.
  dlg.expect(ModalResult::OK);
  // Number 1 is now "Emitida", so the reservation check fails and shows one error, answered by the
  // scripted OK.
  EXPECT_FALSE(Gera(1, 5));
  EXPECT_EQ(dlg.calls().back().text, "NFC-e 1 não está reservada para o pedido 5.");
}

TEST_F(NfeStandIn, AFailedGenerationWritesNothing) {
  struct Caso {
    const char* nome;
    std::function<void(NfeStandIn&)> prepara;
    int numero, pedido;
    std::string motivo;
  };
  const std::vector<Caso> casos = {
      {"switch", [](NfeStandIn& t) { t.Config("Falha_fGeraXMLNFCE=1\r\n"); }, 1, 5,
       "NFC-e não gerada: falha simulada."},
      {"order missing", [](NfeStandIn&) {}, 1, 9, "NFC-e não gerada: pedido 9 não encontrado."},
      {"number of another order",
       [](NfeStandIn& t) {
         // Without a header for order 6, the library would stop at "pedido 6 não encontrado"; with
         // it, generation reaches the reservation check.
         t.Linha(t.voz, "TbVenPdv", {{"PED_MSA", int64_t{6}}});
       },
       1, 6, "NFC-e 1 não está reservada para o pedido 6."},
      {"inside a transaction", [](NfeStandIn&) { bde::Session().StartTransaction(); }, 1, 5,
       "NFC-e não gerada: há uma transação aberta na sessão."},
      {"table missing", [](NfeStandIn& t) { fs::remove(t.voz + "/TbMspPdv.db"); }, 1, 5, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // All cases share one fixture and run in list order: the order 6 header stays for later cases,
    // and Config("") below clears the switch.
    c.prepara(*this);
    ScriptedDialogs dlg;
    dlg.expect(ModalResult::OK);
    EXPECT_FALSE(Gera(c.numero, c.pedido));
    // Undoes the transaction the "inside a transaction" case opened, so StatusNFCe and later cases
    // don't run inside it.
    if (bde::Session().InTransaction()) {
      bde::Session().Rollback();
    }
    ASSERT_EQ(dlg.calls().size(), 1u);
    // An empty motivo, as in "table missing", checks only that an error was shown, not its text.
    if (!c.motivo.empty()) {
      EXPECT_EQ(dlg.calls()[0].text, c.motivo);
    }
    EXPECT_EQ(dlg.calls()[0].type, vcl::DlgType::Error);
    EXPECT_TRUE(ArquivosSaida().empty());
    // After each failure the reservation still waits, no file exists, and NM4_EMP is unchanged.
    EXPECT_EQ(StatusNFCe(1), "Aguardando Resposta");
    EXPECT_EQ(Nm4(), 1);
    Config("");
  }
  EXPECT_NE(inst.leProg("Temp/nfe.log").find("resultado=falha"), std::string::npos);
}

TEST_F(NfeStandIn, ConsumerDocumentDrawerAndTefAnswerAsSet) {
  auto cpf = Funcao<TfTEFIncluiCPF>("fTEFIncluiCPF");
  auto gaveta = Funcao<TfAbreGaveta>("fAbreGaveta");
  auto repo = Funcao<TfRepoNFCE>("fRepoNFCE");
  auto tef = Funcao<TfTEFAdministrativo>("fTEFAdministrativo");
  int32_t emp = 1;
  const char* p = empresa.c_str();
  {
    ScriptedDialogs dlg;
    // "lixo" shows that the function overwrites the buffer rather than appending to it.
    char doc[32] = "lixo";
    cpf(doc, sizeof doc, &emp, p, p, p, p, "1.0");
    EXPECT_STREQ(doc, "123.456.789-09");
    char curto[6];
    // Six bytes hold five characters plus the terminator.
    cpf(curto, sizeof curto, &emp, p, p, p, p, "1.0");
    EXPECT_STREQ(curto, "123.4");  // cut, still terminated
    EXPECT_TRUE(gaveta(&emp, p, p, p));
    // Four calls, two messages in all, the first of them informational.
    dlg.expect(ModalResult::OK).expect(ModalResult::OK);
    EXPECT_TRUE(repo(&emp, p, p, p));
    EXPECT_TRUE(tef(&emp, p, p, p, p, "1.0"));
    EXPECT_EQ(dlg.calls().size(), 2u);
    EXPECT_EQ(dlg.calls()[0].type, vcl::DlgType::Information);
  }
  Config("Falha_fTEFIncluiCPF=1\r\nFalha_fAbreGaveta=1\r\nFalha_fRepoNFCE=1\r\nFalha_fTEFAdministrativo=1\r\n");
  {
    ScriptedDialogs dlg;
    dlg.expect(ModalResult::OK).expect(ModalResult::OK).expect(ModalResult::OK);
    char doc[32] = "lixo";
    cpf(doc, sizeof doc, &emp, p, p, p, p, "1.0");
    EXPECT_STREQ(doc, "");
    EXPECT_FALSE(gaveta(&emp, p, p, p));
    EXPECT_FALSE(repo(&emp, p, p, p));
    EXPECT_FALSE(tef(&emp, p, p, p, p, "1.0"));
    // Four failing calls but three messages, so one failure answers without a dialog.
    EXPECT_EQ(dlg.calls().size(), 3u);
  }
  const std::string log = inst.leProg("Temp/nfe.log");
  // The full document must not appear in the log, not even from the successful cpf call.
  EXPECT_EQ(log.find("123.456.789"), std::string::npos) << "the document is masked in the log";
  for (const char* f : {"fTEFIncluiCPF", "fAbreGaveta", "fRepoNFCE", "fTEFAdministrativo"})
    EXPECT_NE(log.find(std::string(f) + " empresa=1 resultado=falha"), std::string::npos) << f;
}

// Killed at each of its table writes, the library leaves no "Emitida" row
// without its whole document, and a number not issued still waits for its
// order (so no other sale can take it).
TEST_F(NfeStandIn, KilledAtEachWriteLeavesNoIssuedRowWithoutItsDocument) {
  // emitidas counts runs that ended issued, esperando runs that ended with the number still
  // waiting.
  int emitidas = 0, esperando = 0;
  // Shared by reference: prepare reserves numero, op generates it, and check inspects it and then
  // advances it, so each run uses a fresh number; number 1 comes from SetUp.
  int numero = 1;
  const long n = kill_sweep::Run({
      .prepare =
          [&] {
            if (numero > 1) Reserva(numero, 5);
          },
      .op =
          [&] {
            ScriptedDialogs dlg;
            // A refused generation becomes an exception rather than a silent false.
            if (!Gera(numero, 5)) throw std::runtime_error("not generated");
          },
      .check =
          [&](long, bool) {
            SCOPED_TRACE(numero);
            const std::string status = StatusNFCe(numero);
            const nfce_test::Documento doc = nfce_test::LeDocumento(Xml(numero, 5));
            if (status == "Emitida") {
              ++emitidas;
              EXPECT_TRUE(doc.lido) << "an issued number without its document";
              auto raiz = doc.raiz;
              EXPECT_EQ(raiz["numero"], std::to_string(numero));
              // An issued number must have raised NM4_EMP past itself.
              EXPECT_GE(Nm4(), numero + 1);
            } else {
              ++esperando;
              EXPECT_EQ(status, "Aguardando Resposta");
              // A document written before the kill, if any, is whole.
              if (fs::exists(Xml(numero, 5))) {
                EXPECT_TRUE(doc.lido);
              }
            }
            // No .tmp file is left in the output folder, whether the run finished or not.
            for (const std::string& f : ArquivosSaida()) EXPECT_EQ(f.find(".tmp"), std::string::npos) << f;
            ++numero;
          },
      .maxWrites = 200,
  });
  EXPECT_GT(n, 1) << "never killed, or never finished";
  EXPECT_GT(emitidas, 0);
  EXPECT_GT(esperando, 0);
}

// The NFC-e is issued under the company table's allocation lock: while
// another station's recording holds it (its order number drawn, the company
// row in edit), the library waits and then succeeds.
TEST_F(NfeStandIn, WaitsForAnotherStationsRecordingOnTheCompanyRow) {
  int sinal[2];
  // The pipe lets the child signal once it holds the company row in edit, so Gera starts only
  // after that lock is taken.
  ASSERT_EQ(pipe(sinal), 0);
  const std::string tabelas = base + "Tabelas";
  const pid_t outra = fork();
  if (outra == 0) {
    close(sinal[0]);
    int rc = 1;
    try {
      bde::TTable emp;
      emp.DatabaseName = tabelas;
      emp.TableName = "TbEmp";
      emp.Open();
      bde::Session().StartTransaction();
      const int64_t pedido = emp.NextNumber("PEN_EMP");
      emp.Locate("COD_EMP", bde::Variant(int64_t{1}));
      emp.Edit();
      emp.FieldByName("PEN_EMP")->SetAsInteger(pedido);
      emp.Post();
      char c = 'T';
      // Written after Post while the transaction is still open, so the row stays held until
      // Commit.
      if (write(sinal[1], &c, 1) != 1) _exit(2);
      // 600 ms held against the 300 ms the parent requires leaves margin for the time between the
      // signal and the start of Gera.
      usleep(600 * 1000);
      bde::Session().Commit();
      rc = 0;
    } catch (...) {
    }
    // _exit skips the destructors and exit handlers inherited from the parent; rc is 0 only if
    // Commit was reached.
    _exit(rc);
  }
  // With its own write end closed, the parent's read returns 0 instead of blocking if the child
  // exits before writing, and the assert fails.
  close(sinal[1]);
  char c = 0;
  ASSERT_EQ(read(sinal[0], &c, 1), 1);
  close(sinal[0]);
  const auto inicio = std::chrono::steady_clock::now();
  bool gerada = false;
  {
    ScriptedDialogs dlg;  // no message: it waited, it did not fail
    gerada = Gera(1, 5);
  }
  const auto espera = std::chrono::steady_clock::now() - inicio;
  int status = 0;
  waitpid(outra, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(gerada);
  EXPECT_GE(espera, std::chrono::milliseconds(300)) << "it did not wait for the recording";
  EXPECT_EQ(StatusNFCe(1), "Emitida");
  EXPECT_EQ(Nm4(), 2);
  bde::TTable emp;
  emp.DatabaseName = tabelas;
  emp.TableName = "TbEmp";
  emp.Open();
  // The child's committed PEN_EMP survives the library's later update of the same row.
  EXPECT_EQ(emp.FieldByName("PEN_EMP")->AsInteger(), 1) << "the recording's number stands";
}

}  // namespace
