// The sale's document through the program's own printing (the NFC-e and the
// invoice stand-ins) on the recording's tables: the recording killed at each
// point of the document road, two stations printing invoices at once, and
// the printing's refusals.
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pdv/core/eventos.h"
#include "pdv/core/nfe.h"
#include "pdv/core/parametros.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tavro_calls.h"
#include "pdv/core/tela_venda.h"
#include "pdv/sale/recording/nfce.h"
#include "pdv/sale/recording/tests/gravacao_fixture.h"
#include "pdv/sale/screen/documento.h"
#include "platform/bde/field.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/paradox/tests/kill_sweep.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "tests/nfce_xml.h"

namespace {

namespace fs = std::filesystem;
using gravacao_test::Estado;
using gravacao_test::SempreSim;
using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

// The recording's installation with what the document needs: the two
// libraries in the program folder, the company's NFC-e settings, the
// invoice model file under LOCAL's Reports, and the registries the invoice
// component checks.
class Documento : public gravacao_test::Gravacao {
 public:
  void SetUp() override {
    Gravacao::SetUp();
    registros.clear();
    prog = inst->prog();
    rtl::ForceDirectories(prog);
    for (const char* lib : {"libnfe.so", "libzerir.so"}) Liga(lib, lib);
    ConfigNFe("");
    Modelo("[PROPRIEDADES]\r\nNUMERO_MODELO=1\r\n");
    core::ParamGerais.LOCAL = inst->dados();
    core::ParamGerais.path_pdv = inst->pdv();
    core::CaminhoBase = inst->dados();
    core::DiretorioEmpresa = empresa;
    core::DiretorioCentral = central;
    for (const char* tabela : {"TbCla", "TbCli2", "TbNat", "TbCond", "TbTra"}) {
      core_test::CriaDoDicionario(tabela, central, "", false);
      auto t = std::make_unique<bde::TTable>();
      t->DatabaseName = central;
      t->TableName = tabela;
      registros.push_back(std::move(t));
    }
    AbreRegistros();
    EmiteNFCe(true);
    w.Venda.ModeloNota = "NotaFiscal.ini";
  }
  void TearDown() override {
    core::LiberaNFE();
    for (auto& t : registros) t->Close();
    Gravacao::TearDown();
  }
  void AbreRegistros() {
    for (auto& t : registros) {
      t->Close();
      t->Open();
    }
  }

  // `nome` in the program folder, a link to the build's `lib`.
  void Liga(const std::string& nome, const std::string& lib) {
    fs::remove(prog + nome);
    fs::create_symlink(std::string(VOZ_BIN_DIR) + "/" + lib, prog + nome);
  }
  void ConfigNFe(const std::string& simulacao) {
    inst->escreveProg("Reports/ConfigNFe001.ini", "[NFCE]\r\nPastaSaida=NFCe\\001\r\n[SIMULACAO]\r\n" + simulacao);
  }
  std::string ArquivoModelo() const { return inst->dados() + "Reports/NotaFiscal.ini"; }
  void Modelo(const std::string& texto) {
    rtl::ForceDirectories(inst->dados() + "Reports");
    inst->dir.write("dados/Reports/NotaFiscal.ini", texto + "[SIMULACAO]\r\nPastaSaida=NotasFiscais\r\n");
  }
  // Character 96 of cfg_emp: the company issues NFC-e.
  void EmiteNFCe(bool sim) {
    TbEmp.Refresh();
    TbEmp.First();
    std::string cfg = TbEmp.FieldByName("CFG_EMP")->AsString();
    cfg.resize(100, 'N');
    cfg[95] = sim ? 'S' : 'N';
    TbEmp.Edit();
    TbEmp.FieldByName("CFG_EMP")->SetAsString(cfg);
    TbEmp.FieldByName("NM4_EMP")->SetAsInteger(1);
    TbEmp.Post();
  }
  int64_t Empresa(const char* campo) {
    TbEmp.Refresh();
    TbEmp.First();
    return TbEmp.FieldByName(campo)->AsInteger();
  }
  // The program's printing, with the invoice component given the registries.
  venda::TImpressaoNotaFiscal Impressao() {
    return venda::TImpressaoNotaFiscal("", [this](fiscal::TCvort& c) {
      c.TbIte = &TbIte;
      c.TbCliFor = &TbCli;
      c.TbCla = registros[0].get();
      c.TbCli2 = registros[1].get();
      c.TbNat = registros[2].get();
      c.TbCond = registros[3].get();
      c.TbTra = registros[4].get();
    });
  }
  bool Grava() {
    venda::TImpressaoNotaFiscal impressao = Impressao();
    return recording::GravaVendaPedido(t, w, ctx, impressao);
  }
  // number -> (order, status) of TbNFCE
  std::map<int, std::pair<int, std::string>> NFCe() {
    std::map<int, std::pair<int, std::string>> r;
    TbNFCE.Refresh();
    for (TbNFCE.First(); !TbNFCE.Eof(); TbNFCE.Next())
      r[static_cast<int>(TbNFCE.FieldByName("NUM_NFCE")->AsInteger())] = {
          static_cast<int>(TbNFCE.FieldByName("PED_NFCE")->AsInteger()), TbNFCE.FieldByName("STA_NFCE")->AsString()};
    return r;
  }
  // The files of an output folder whose name holds `parte`.
  std::vector<std::string> Saidas(const std::string& pasta, const std::string& parte = "") {
    std::vector<std::string> r;
    if (fs::exists(pasta))
      for (const auto& e : fs::directory_iterator(pasta))
        if (e.path().filename().string().find(parte) != std::string::npos) r.push_back(e.path().filename());
    return r;
  }
  std::vector<std::string> XmlsDoPedido(int pedido) {
    return Saidas(prog + "NFCe/001", "-" + std::to_string(pedido) + ".xml");
  }
  std::vector<std::string> NotasDoPedido(int pedido) {
    return Saidas(inst->dados() + "Reports/NotasFiscais", "-" + std::to_string(pedido) + ".txt");
  }
  // Headers as "order:status" in order number order.
  std::vector<std::string> Cabecalhos() {
    std::vector<std::string> r;
    TbVen.Refresh();
    for (TbVen.First(); !TbVen.Eof(); TbVen.Next())
      r.push_back(std::to_string(TbVen.FieldByName("PED_MSA")->AsInteger()) + ":" +
                  TbVen.FieldByName("STA_MSA")->AsString());
    return r;
  }
  // BAI_MSP of the order's item rows, in row order ("SSS").
  std::string Baixas(int pedido) {
    std::string r;
    TbMsp.Refresh();
    for (TbMsp.First(); !TbMsp.Eof(); TbMsp.Next())
      if (TbMsp.FieldByName("PED_MSP")->AsInteger() == pedido) r += TbMsp.FieldByName("BAI_MSP")->AsString();
    return r;
  }
  std::string Eventos() { return inst->leProg("Temp/VOZ-eventos.log"); }

  std::string prog;
  std::vector<std::unique_ptr<bde::TTable>> registros;
};

// The writes of one recording through `impressao`, split where the printing
// starts and ends: [1, antes] are the first step's, (antes, depois] the
// document's, (depois, total] the second step's.
struct Marcas {
  long antes = 0, depois = 0, total = 0;
};

class Medida : public recording::ImpressaoDocumento {
 public:
  Medida(recording::ImpressaoDocumento& real, long inicio) : real_(real), inicio_(inicio) {}
  bool ImprimeNotaFiscal(core::TWinPdv& w, recording::TabelasVenda& t) override {
    marcas.antes = paradox::crashtest::writesSoFar() - inicio_;
    const bool r = real_.ImprimeNotaFiscal(w, t);
    marcas.depois = paradox::crashtest::writesSoFar() - inicio_;
    return r;
  }
  bool EmitiuNFCe() const override { return real_.EmitiuNFCe(); }
  Marcas marcas;

 private:
  recording::ImpressaoDocumento& real_;
  long inicio_;
};

// Kill points: around both steps' edges and every write of the document.
std::vector<long> PontosDeMorte(const Marcas& m) {
  std::set<long> p = {1, m.antes / 2, m.antes, m.total - 1, m.total};
  for (long n = m.antes + 1; n <= m.depois + 1; ++n) p.insert(n);
  p.insert((m.depois + m.total) / 2);
  p.erase(0);
  return {p.begin(), p.end()};
}

Marcas MedeGravacao(Documento& d) {
  venda::TImpressaoNotaFiscal real = d.Impressao();
  const long inicio = paradox::crashtest::writesSoFar();
  Medida medida(real, inicio);
  SempreSim dlg;
  EXPECT_TRUE(recording::GravaVendaPedido(d.t, d.w, d.ctx, medida));
  medida.marcas.total = paradox::crashtest::writesSoFar() - inicio;
  return medida.marcas;
}

// What a station killed in the middle of a recording left, by the road's
// stages.
enum class Etapa { Nada, Gravando, Reservada, Emitida, Lancada };
const char* Nome(Etapa e) {
  switch (e) {
    case Etapa::Nada:
      return "nothing";
    case Etapa::Gravando:
      return "first step";
    case Etapa::Reservada:
      return "number taken";
    case Etapa::Emitida:
      return "document out";
    case Etapa::Lancada:
      return "recorded";
  }
  return "?";
}

// The recording on the company's road (NFC-e or invoice) killed at each
// point of PontosDeMorte (at every write in the long run), each time on fresh
// tables; `confere` then looks at what the kill left and runs the restart.
void MataEmCadaPonto(Documento& d, bool nfce, const std::function<void(bool morto)>& confere) {
  d.EmiteNFCe(nfce);
  const Marcas m = MedeGravacao(d);
  ASSERT_GT(m.depois, m.antes);
  kill_sweep::Run({
      .prepare =
          [&] {
            d.TearDown();
            d.SetUp();
            d.EmiteNFCe(nfce);
            d.Fecha();
          },
      .op =
          [&] {
            d.Abre();
            d.AbreRegistros();
            SempreSim dlg;
            if (!d.Grava()) throw std::runtime_error("not recorded");
          },
      .check =
          [&](long, bool morto) {
            d.Abre();
            d.AbreRegistros();
            confere(morto);
          },
      .maxWrites = m.total + 50,
      .at = PontosDeMorte(m),
  });
}

TEST_F(Documento, AnNFCeRecordingKilledAtSampledWritesIsCompletedOrUndoneAtTheRestart) {
  const Estado antes = Le();
  std::map<Etapa, int> vistas;
  MataEmCadaPonto(*this, true, [&](bool morto) {
    const Estado e = Le();
    const int pedido = 1;
    const auto nfce = NFCe();
    Etapa etapa = Etapa::Nada;
    if (e.status == "L")
      etapa = Etapa::Lancada;
    else if (nfce.count(1) && nfce.at(1).second == recording::kNFCeEmitida)
      etapa = Etapa::Emitida;
    else if (nfce.count(1))
      etapa = Etapa::Reservada;
    else if (e.status == "G")
      etapa = Etapa::Gravando;
    SCOPED_TRACE(Nome(etapa));
    ++vistas[etapa];
    if (!morto) {
      EXPECT_EQ(etapa, Etapa::Lancada);
    }
    if (etapa == Etapa::Nada) {
      Estado semNumero = e;
      semNumero.pen_emp = antes.pen_emp;
      EXPECT_EQ(semNumero, antes);
    }
    if (etapa != Etapa::Nada && etapa != Etapa::Lancada) {
      EXPECT_EQ(e.status, "G");
    }
    if (etapa == Etapa::Reservada) {
      EXPECT_EQ(nfce.at(1), std::make_pair(pedido, std::string(recording::kNFCeAguardando)));
    }

    // The restart: the next sale's recording first deals with this one.
    PreparaVenda(core::modoVenda);
    w.Venda.ModeloNota = "NotaFiscal.ini";
    SempreSim dlg;
    ASSERT_TRUE(Grava());
    const auto depois = NFCe();
    const std::vector<std::string> cabecalhos = Cabecalhos();
    const int proximo = w.Venda.Pedido;
    if (etapa == Etapa::Emitida || etapa == Etapa::Lancada) {
      // The sale stands once, with its one document and its stock written off.
      EXPECT_EQ(cabecalhos, (std::vector<std::string>{"1:L", std::to_string(proximo) + ":L"}));
      EXPECT_EQ(Baixas(pedido), "SSN");  // the service has no stock
      EXPECT_EQ(XmlsDoPedido(pedido).size(), 1u);
      EXPECT_EQ(depois.at(1), std::make_pair(pedido, std::string(recording::kNFCeEmitida)));
      EXPECT_EQ(depois.at(2), std::make_pair(proximo, std::string(recording::kNFCeEmitida)));
      EXPECT_DOUBLE_EQ(Le().lcu_cli, 100 + 2 * totalVenda);
      EXPECT_DOUBLE_EQ(Le().sfi1, 4);
      if (etapa == Etapa::Emitida) {
        EXPECT_NE(
            std::find_if(dlg.textos.begin(), dlg.textos.end(),
                         [](const std::string& t) { return t.find("já havia sido emitida") != std::string::npos; }),
            dlg.textos.end());
      }
    } else {
      // Undone: only the new sale, its credit and stock once.
      EXPECT_EQ(cabecalhos, std::vector<std::string>{std::to_string(proximo) + ":L"});
      if (proximo != pedido) {
        EXPECT_EQ(Baixas(pedido), "");
      }
      EXPECT_DOUBLE_EQ(Le().lcu_cli, 100 + totalVenda);
      EXPECT_DOUBLE_EQ(Le().sfi1, 7);
      if (etapa == Etapa::Reservada) {
        // The reserved number is never given to another sale.
        EXPECT_EQ(depois.at(1), std::make_pair(pedido, std::string(recording::kNFCeAguardando)));
        EXPECT_EQ(depois.at(2), std::make_pair(proximo, std::string(recording::kNFCeEmitida)));
      } else {
        EXPECT_EQ(depois.at(1), std::make_pair(proximo, std::string(recording::kNFCeEmitida)));
      }
    }
  });
  for (Etapa e : {Etapa::Nada, Etapa::Gravando, Etapa::Reservada, Etapa::Emitida, Etapa::Lancada})
    EXPECT_GT(vistas[e], 0) << Nome(e) << " never reached";
}

// Answers Yes (or OK) to everything but the clean-up's question whether an
// invoice came out, which it answers as told; keeps the texts.
class Operador : public vcl::DialogService {
 public:
  explicit Operador(bool impressa) : impressa_(impressa), anterior_(vcl::setDialogs(this)) {}
  ~Operador() override { vcl::setDialogs(anterior_); }
  ModalResult show(const vcl::DialogCall& c) override {
    textos.push_back(c.text);
    if (c.text.find("foi impressa?") != std::string::npos) return impressa_ ? ModalResult::Yes : ModalResult::No;
    return vcl::offers(c.buttons, ModalResult::Yes) ? ModalResult::Yes : ModalResult::OK;
  }
  std::vector<std::string> textos;

 private:
  bool impressa_;
  vcl::DialogService* anterior_;
};

TEST_F(Documento, AnInvoiceRecordingKilledAtSampledWritesIsSettledByTheOperatorAtTheRestart) {
  std::map<Etapa, int> vistas;
  const int pedido = 1;
  MataEmCadaPonto(*this, false, [&](bool morto) {
    const Estado e = Le();
    TbVen.Refresh();
    const int nota = e.status == "G" ? static_cast<int>(TbVen.FieldByName("NNF_MSA")->AsInteger()) : 0;
    const bool impressa = !NotasDoPedido(pedido).empty();
    Etapa etapa = Etapa::Nada;
    if (e.status == "L")
      etapa = Etapa::Lancada;
    else if (nota && impressa)
      etapa = Etapa::Emitida;
    else if (nota)
      etapa = Etapa::Reservada;
    else if (e.status == "G")
      etapa = Etapa::Gravando;
    SCOPED_TRACE(Nome(etapa));
    ++vistas[etapa];
    if (!morto) {
      EXPECT_EQ(etapa, Etapa::Lancada);
    }
    if (nota) {
      EXPECT_EQ(nota, 1);
      EXPECT_EQ(Empresa("NM1_EMP"), 1);
    }

    // The restart: the operator says whether the invoice came out, as the
    // paper (here its file) shows.
    PreparaVenda(core::modoVenda);
    w.Venda.ModeloNota = "NotaFiscal.ini";
    Operador dlg(impressa);
    ASSERT_TRUE(Grava());
    const int proximo = w.Venda.Pedido;
    const bool perguntou = std::any_of(dlg.textos.begin(), dlg.textos.end(), [](const std::string& t) {
      return t == "A nota fiscal 1 do pedido 1 foi impressa?";
    });
    EXPECT_EQ(perguntou, etapa == Etapa::Reservada || etapa == Etapa::Emitida);
    if (etapa == Etapa::Emitida || etapa == Etapa::Lancada) {
      EXPECT_EQ(Cabecalhos(), (std::vector<std::string>{"1:L", std::to_string(proximo) + ":L"}));
      EXPECT_EQ(Baixas(pedido), "SSN");  // the service has no stock
      EXPECT_EQ(NotasDoPedido(pedido), std::vector<std::string>{"NF-1-1.txt"});
      EXPECT_EQ(NotasDoPedido(proximo), std::vector<std::string>{"NF-2-" + std::to_string(proximo) + ".txt"});
      EXPECT_EQ(Empresa("NM1_EMP"), 2);
      EXPECT_DOUBLE_EQ(Le().lcu_cli, 100 + 2 * totalVenda);
      if (etapa == Etapa::Emitida) {
        EXPECT_NE(Eventos().find("Nota fiscal 1 do pedido 1 impressa, pedido completado"), std::string::npos);
      }
    } else {
      // Undone; the number went back and the next sale's invoice takes it.
      EXPECT_EQ(Cabecalhos(), std::vector<std::string>{std::to_string(proximo) + ":L"});
      EXPECT_EQ(NotasDoPedido(proximo), std::vector<std::string>{"NF-1-" + std::to_string(proximo) + ".txt"});
      EXPECT_EQ(Empresa("NM1_EMP"), 1);
      EXPECT_DOUBLE_EQ(Le().lcu_cli, 100 + totalVenda);
      EXPECT_DOUBLE_EQ(Le().sfi1, 7);
      if (etapa == Etapa::Reservada) {
        EXPECT_NE(Eventos().find("Nota fiscal 1 do pedido 1 não impressa: devolvida após interrupção"),
                  std::string::npos);
      }
    }
  });
  for (Etapa e : {Etapa::Nada, Etapa::Gravando, Etapa::Reservada, Etapa::Emitida, Etapa::Lancada})
    EXPECT_GT(vistas[e], 0) << Nome(e) << " never reached";
}

// A failed or refused printing leaves no row of the sale, the sale open, the
// receivables unfiltered, and the number as the table says.
TEST_F(Documento, RefusedOrFailedPrintingsLeaveNothingAndTheirNumbersAsTheyWere) {
  struct Caso {
    const char* nome;
    bool nfce;
    std::function<void(Documento&)> prepara;
    std::string mensagem;  // the start of a text shown
    const char* nfce1;     // status of NFC-e 1 afterwards ("" = no row)
    bool notaTomada;       // the event log says invoice 1 was taken (and given back)
  };
  const std::vector<Caso> casos = {
      {"NFC-e settings missing", true, [](Documento& d) { fs::remove(d.prog + "Reports/ConfigNFe001.ini"); },
       "Arquivo de Configuraçoes da NFe nao encontrado", "", false},
      {"NFC-e library fails", true, [](Documento& d) { d.ConfigNFe("Falha_fGeraXMLNFCE=1\r\n"); },
       "NFC-e não gerada: falha simulada.", recording::kNFCeDisponivel, false},
      {"function missing", true, [](Documento& d) { d.Liga("libnfe.so", "libzerir.so"); },
       "Erro na carga da função fGeraXMLNFCE", recording::kNFCeDisponivel, false},
      {"backup running", true, [](Documento& d) { d.inst->dir.write("dados/Tabelas/001/Trava.bkp", ""); },
       "Backup está sendo processado. Acesso não disponível!", "", false},
      {"model name ../x.ini", false, [](Documento& d) { d.w.Venda.ModeloNota = "../x.ini"; },
       "Nome inválido de arquivo de modelo de nota fiscal: ../x.ini", "", false},
      {"model name a/x.ini", false, [](Documento& d) { d.w.Venda.ModeloNota = "a/x.ini"; },
       "Nome inválido de arquivo de modelo de nota fiscal: a/x.ini", "", false},
      {"condition without model file", false, [](Documento& d) { d.w.Venda.ModeloNota = ""; }, "Arquivo : ", "", false},
      {"NUMERO_MODELO 0", false, [](Documento& d) { d.Modelo("[PROPRIEDADES]\r\nNUMERO_MODELO=0\r\n"); },
       "NUMERO_MODELO inválido no arquivo NotaFiscal.ini", "", false},
      {"NUMERO_MODELO 4", false, [](Documento& d) { d.Modelo("[PROPRIEDADES]\r\nNUMERO_MODELO=4\r\n"); },
       "NUMERO_MODELO inválido no arquivo NotaFiscal.ini", "", false},
      {"NUMERO_MODELO absent", false, [](Documento& d) { d.Modelo("[PROPRIEDADES]\r\n"); },
       "NUMERO_MODELO inválido no arquivo NotaFiscal.ini", "", false},
      {"libzerir.so missing", false, [](Documento& d) { fs::remove(d.prog + "libzerir.so"); },
       "Erro na carga da DLL ZERIR.DLL", "", true},
      {"invoice library fails", false,
       [](Documento& d) { d.Modelo("[PROPRIEDADES]\r\nNUMERO_MODELO=1\r\n[SIMULACAO]\r\nFalha=1\r\n"); },
       "Impressão da nota fiscal recusada: falha simulada.", "", true},
      {"a table of the component closed", false, [](Documento& d) { d.registros[0]->Close(); },
       " Tabela de Classificações Fiscais não está aberta!", "", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TearDown();
    SetUp();
    EmiteNFCe(c.nfce);
    const Estado antes = Le();
    c.prepara(*this);
    TbLan.SetFilter("PED_LAN = 0");
    TbLan.SetFiltered(true);
    SempreSim dlg;
    EXPECT_FALSE(Grava());
    EXPECT_NE(std::find_if(dlg.textos.begin(), dlg.textos.end(),
                           [&](const std::string& t) { return t.rfind(c.mensagem, 0) == 0; }),
              dlg.textos.end())
        << ::testing::PrintToString(dlg.textos);
    Estado e = Le();
    e.pen_emp = antes.pen_emp;
    EXPECT_EQ(e, antes);
    EXPECT_EQ(w.Venda.Aberta, 1);
    EXPECT_FALSE(TbLan.Filtered()) << "the receivables keep a filter";
    const auto nfce = NFCe();
    if (*c.nfce1) {
      ASSERT_EQ(nfce.count(1), 1u);
      EXPECT_EQ(nfce.at(1), std::make_pair(0, std::string(c.nfce1)));
    } else {
      EXPECT_TRUE(nfce.empty());
    }
    EXPECT_EQ(Empresa("NM1_EMP"), 0);
    const std::string eventos = fs::exists(prog + "Temp/VOZ-eventos.log") ? Eventos() : "";
    EXPECT_EQ(eventos.find("Nota fiscal 1 série 1 do pedido 1 tomada") != std::string::npos, c.notaTomada);
    EXPECT_EQ(eventos.find("Nota fiscal 1 série 1 do pedido 1 não impressa: devolvida") != std::string::npos,
              c.notaTomada);
    EXPECT_TRUE(NotasDoPedido(1).empty());
    EXPECT_TRUE(XmlsDoPedido(1).empty());
  }
}

// The reservation's write fails: "Erro : " and the reason, nothing reserved,
// the library never called.
TEST_F(Documento, AFailedReservationCallsNoLibrary) {
  class FalhaNaReserva : public recording::ImpressaoDocumento {
   public:
    explicit FalhaNaReserva(recording::ImpressaoDocumento& real) : real_(real) {}
    bool ImprimeNotaFiscal(core::TWinPdv& w, recording::TabelasVenda& t) override {
      paradox::crashtest::failAtOwnWrite(1);
      const bool r = real_.ImprimeNotaFiscal(w, t);
      paradox::crashtest::failAtOwnWrite(0);
      return r;
    }
    recording::ImpressaoDocumento& real_;
  };
  const Estado antes = Le();
  venda::TImpressaoNotaFiscal real = Impressao();
  FalhaNaReserva impressao(real);
  SempreSim dlg;
  EXPECT_FALSE(recording::GravaVendaPedido(t, w, ctx, impressao));
  ASSERT_FALSE(dlg.textos.empty());
  EXPECT_EQ(dlg.textos[1].rfind("Erro : ", 0), 0u) << ::testing::PrintToString(dlg.textos);
  Estado e = Le();
  e.pen_emp = antes.pen_emp;
  EXPECT_EQ(e, antes);
  EXPECT_TRUE(NFCe().empty());
  EXPECT_FALSE(fs::exists(prog + "Temp/nfe.log")) << "the library was called";
}

// Two sales through the real library: it is loaded and freed for each, and
// the document carries the recorded total after the condition's discount,
// not the sum of the lines.
TEST_F(Documento, EachNFCeLoadsAndFreesTheLibraryAndCarriesTheRecordedTotal) {
  for (int venda = 1; venda <= 2; ++venda) {
    SCOPED_TRACE(venda);
    if (venda == 2) PreparaVenda(core::modoVenda);
    w.Venda.Total = 88.2;  // 98 in lines, 10 % off by the condition
    SempreSim dlg;
    ASSERT_TRUE(Grava());
    EXPECT_EQ(core::HandleNFE, nullptr) << "the library stays loaded";
    ASSERT_TRUE(TbVen.Locate("PED_MSA", bde::Variant(int64_t{w.Venda.Pedido})));
    EXPECT_DOUBLE_EQ(TbVen.FieldByName("TOT_MSA")->AsFloat(), 88.2);
    const std::string xml =
        prog + "NFCe/001/NFCe-001-" + std::to_string(venda) + "-" + std::to_string(w.Venda.Pedido) + ".xml";
    nfce_test::Documento doc = nfce_test::LeDocumento(xml);
    ASSERT_TRUE(doc.lido) << xml;
    EXPECT_DOUBLE_EQ(std::stod(doc.raiz["total"]), 88.2);
  }
  const std::string log = inst->leProg("Temp/nfe.log");
  size_t chamadas = 0;
  for (size_t p = log.find("fGeraXMLNFCE"); p != std::string::npos; p = log.find("fGeraXMLNFCE", p + 1)) ++chamadas;
  EXPECT_EQ(chamadas, 2u);
}

// Character 96 "S" without the NFC-e library prints the invoice; a company
// whose items are "000" takes its own folder as the central one.
TEST_F(Documento, WithoutTheNFCeLibraryTheInvoiceIsPrinted) {
  fs::remove(prog + "libnfe.so");
  SempreSim dlg;
  ASSERT_TRUE(Grava());
  EXPECT_EQ(NotasDoPedido(w.Venda.Pedido), std::vector<std::string>{"NF-1-1.txt"});
  EXPECT_EQ(w.Venda.Documento, 1);
  EXPECT_TRUE(NFCe().empty());

  // Items "000": the company's own folder is the central one, not "000".
  PreparaVenda(core::modoVenda);
  w.Venda.ModeloNota = "NotaFiscal.ini";
  w.EmpresaItens = "000";
  ASSERT_TRUE(Grava());
  EXPECT_EQ(NotasDoPedido(w.Venda.Pedido).size(), 1u);
  // The same settings on a component of our own, to read them back.
  fiscal::TCvort cvort;
  cvort.StatusImpressora = false;
  try {
    venda::ImprimeNotaVenda(t, w, cvort);
  } catch (const std::exception&) {
    // the registries are not set on this one: only the folders matter
  }
  EXPECT_EQ(rtl::ExcluiBarra(cvort.DiretorioEmpresaCentral()), inst->dados() + "Tabelas/001");
}

// Two stations print invoices at once: every number of the series is used
// once, none skipped, each by one order.
TEST_F(Documento, TwoStationsPrintingInvoicesAtOnceUseEachNumberOnce) {
  constexpr int kVendas = 200;
  EmiteNFCe(false);
  CriaTerminal("002");
  Fecha();
  for (auto& r : registros) r->Close();
  auto estacao = [&](const char* terminal) {
    return [this, terminal] {
      this->terminal = terminal;
      // Waits for the other station's locks in short steps.
      core::Ganchos.Espera = [](int) { usleep(5 * 1000); };
      Abre();
      AbreRegistros();
      SempreSim dlg;
      for (int i = 0; i < kVendas; ++i) {
        PreparaVenda(core::modoVenda);
        w.Venda.ModeloNota = "NotaFiscal.ini";
        if (!Grava()) {
          std::fprintf(stderr, "station %s, sale %d: %s\n", terminal, i, ::testing::PrintToString(dlg.textos).c_str());
          _exit(1);
        }
      }
      _exit(0);
    };
  };
  std::vector<pid_t> filhos;
  for (const char* terminal : {"001", "002"}) {
    const pid_t pid = fork();
    if (pid == 0) estacao(terminal)();
    filhos.push_back(pid);
  }
  for (pid_t pid : filhos) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  terminal = "001";
  Abre();
  EXPECT_EQ(Empresa("NM1_EMP"), 2 * kVendas);
  std::map<int, int> pedidoDaNota;
  for (const std::string& f : Saidas(inst->dados() + "Reports/NotasFiscais", ".txt")) {
    int nota = 0, pedido = 0;
    ASSERT_EQ(std::sscanf(f.c_str(), "NF-%d-%d.txt", &nota, &pedido), 2) << f;
    EXPECT_EQ(pedidoDaNota.count(nota), 0u) << "invoice " << nota << " printed twice";
    pedidoDaNota[nota] = pedido;
  }
  ASSERT_EQ(pedidoDaNota.size(), static_cast<size_t>(2 * kVendas));
  EXPECT_EQ(pedidoDaNota.begin()->first, 1);
  EXPECT_EQ(pedidoDaNota.rbegin()->first, 2 * kVendas);
  std::set<int> pedidos;
  for (const auto& [nota, pedido] : pedidoDaNota) pedidos.insert(pedido);
  EXPECT_EQ(pedidos.size(), static_cast<size_t>(2 * kVendas));
  EXPECT_EQ(Le().cabecalhos, 2 * kVendas);
}

// Station A holds invoice n at the printer (the stand-in's gate); station B
// records and prints meanwhile, at once, and takes n + 1. Then A's printing
// fails, or A is killed there: n is not given back, and the event log names
// the gap.
TEST_F(Documento, AnInvoiceHeldAtThePrinterBlocksNobodyAndItsNumberIsNotGivenBackLate) {
  enum class FimA { Falha, Morte };
  for (FimA fim : {FimA::Falha, FimA::Morte}) {
    SCOPED_TRACE(fim == FimA::Falha ? "A fails" : "A killed");
    TearDown();
    SetUp();
    EmiteNFCe(false);
    const std::string portao = inst->dir.path() + "/portao";
    inst->dir.write(
        "dados/Reports/NotaFiscalA.ini",
        "[PROPRIEDADES]\r\nNUMERO_MODELO=1\r\n[SIMULACAO]\r\nPastaSaida=SaidaA\r\nPortao=" + portao + "\r\n");
    CriaTerminal("002");
    Fecha();
    for (auto& r : registros) r->Close();
    const pid_t a = fork();
    if (a == 0) {
      Abre();
      AbreRegistros();
      w.Venda.ModeloNota = "NotaFiscalA.ini";
      SempreSim dlg;
      _exit(Grava() ? 0 : 1);
    }
    while (!fs::exists(portao + ".chegou")) usleep(2000);

    // B: a whole sale, its order number and invoice with no wait.
    terminal = "002";
    Abre();
    AbreRegistros();
    PreparaVenda(core::modoVenda);
    w.Venda.ModeloNota = "NotaFiscal.ini";
    std::vector<std::string> status;
    ctx.status = [&](const std::string& texto) { status.push_back(texto); };
    {
      SempreSim dlg;
      ASSERT_TRUE(Grava());
    }
    EXPECT_EQ(std::count(status.begin(), status.end(), recording::kAguardandoRegistro), 0) << "B waited for A";
    const int pedidoB = w.Venda.Pedido;
    EXPECT_EQ(pedidoB, 2);
    EXPECT_EQ(w.Venda.Documento, 2);
    EXPECT_EQ(NotasDoPedido(pedidoB), std::vector<std::string>{"NF-2-2.txt"});

    int estado = 0;
    if (fim == FimA::Falha) {
      inst->dir.write("dados/Reports/SaidaA", "");  // A's output folder cannot be made
      inst->dir.write("portao", "");
      waitpid(a, &estado, 0);
      EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 1) << "A's printing did not fail";
    } else {
      kill(a, SIGKILL);
      waitpid(a, &estado, 0);
      // A starts again and records its next sale: asked about invoice 1, No.
      Fecha();
      for (auto& r : registros) r->Close();
      terminal = "001";
      Abre();
      AbreRegistros();
      PreparaVenda(core::modoVenda);
      w.Venda.ModeloNota = "NotaFiscal.ini";
      Operador dlg(false);
      ASSERT_TRUE(Grava());
      EXPECT_NE(std::find(dlg.textos.begin(), dlg.textos.end(), "A nota fiscal 1 do pedido 1 foi impressa?"),
                dlg.textos.end());
      EXPECT_EQ(w.Venda.Documento, 3);
    }
    const std::string eventos = Eventos();
    EXPECT_NE(eventos.find("Nota fiscal 1 série 1 do pedido 1 tomada"), std::string::npos) << eventos;
    EXPECT_NE(eventos.find(" do pedido 1 não impressa e não devolvida, lacuna na numeração"), std::string::npos)
        << eventos;
    EXPECT_EQ(Empresa("NM1_EMP"), fim == FimA::Falha ? 2 : 3);
    // A's order is gone; B's stands.
    const std::vector<std::string> cab = Cabecalhos();
    EXPECT_EQ(std::count(cab.begin(), cab.end(), "1:G") + std::count(cab.begin(), cab.end(), "1:L"), 0);
    EXPECT_NE(std::find(cab.begin(), cab.end(), "2:L"), cab.end());
    terminal = "001";
  }
}

// Printing fails twice in a row with nobody printing meanwhile: both use the
// same number, given back each time, and the next printing takes it.
TEST_F(Documento, FailedPrintingsInARowUseOneNumber) {
  EmiteNFCe(false);
  Modelo("[PROPRIEDADES]\r\nNUMERO_MODELO=1\r\n[SIMULACAO]\r\nFalha=1\r\n");
  for (int i = 0; i < 2; ++i) {
    SempreSim dlg;
    EXPECT_FALSE(Grava());
    EXPECT_EQ(Empresa("NM1_EMP"), 0);
  }
  Modelo("[PROPRIEDADES]\r\nNUMERO_MODELO=1\r\n");
  SempreSim dlg;
  ASSERT_TRUE(Grava());
  EXPECT_EQ(w.Venda.Documento, 1);
  EXPECT_EQ(Empresa("NM1_EMP"), 1);
  const std::string eventos = Eventos();
  size_t tomadas = 0;
  std::istringstream linhas(eventos);
  for (std::string l; std::getline(linhas, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    tomadas += l.find("Nota fiscal 1 série 1 do pedido ") != std::string::npos && l.size() >= 7 &&
               l.compare(l.size() - 7, 7, " tomada") == 0;
  }
  EXPECT_EQ(tomadas, 3u) << eventos;
}

// The bottom line while the invoice prints: the number search, then the
// printing; emptied at the end, also when the component's error escapes.
TEST_F(Documento, TheBottomLineSaysWhatPrintingDoesAndIsEmptiedAfterAnError) {
  EmiteNFCe(false);
  QWidget tela;
  QLineEdit linha(&tela);
  core::ControlesTelaVenda c;
  c.Tela = &tela;
  c.LinhaMensagem = &linha;
  core::RegistraTelaVenda(c);
  std::vector<std::string> textos;
  QObject::connect(&linha, &QLineEdit::textChanged, [&](const QString& t) {
    if (!t.isEmpty()) textos.push_back(t.toStdString());
  });
  struct Caso {
    const char* nome;
    std::function<void()> prepara;
    bool gravada;
  };
  const std::vector<Caso> casos = {
      {"printed", [] {}, true},
      {"the component's error", [&] { registros[0]->Close(); }, false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    PreparaVenda(core::modoVenda);
    w.Venda.ModeloNota = "NotaFiscal.ini";
    caso.prepara();
    textos.clear();
    SempreSim dlg;
    EXPECT_EQ(Grava(), caso.gravada);
    ASSERT_GE(textos.size(), 3u) << ::testing::PrintToString(textos);
    EXPECT_EQ(textos[0], "Aguarde imprimindo nota fiscal");
    EXPECT_EQ(textos[1], "Pesquisando número de Documento");
    EXPECT_EQ(textos[2], "Aguarde imprimindo nota fiscal");
    EXPECT_TRUE(linha.text().isEmpty());
  }
}

}  // namespace
