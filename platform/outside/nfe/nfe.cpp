// libnfe.so: our stand-in of the NFC-e library. It writes the document it
// would send (an XML file, sent nowhere) and keeps TbNFCE and the company's
// next NFC-e number as VOZ expects; the drawer and TEF calls succeed and
// log. It runs in VOZ's process and default session, and is unloaded after
// every call, so nothing it makes outlives the call.
//
// Settings: Reports/ConfigNFe<EEE>.ini of the program folder (the folder of
// this file as loaded). [NFCE] PastaSaida is the output folder, relative to
// the program folder unless absolute. [SIMULACAO] holds the stand-in's own
// keys: Documento (what fTEFIncluiCPF answers), Falha_<function>=1 (that
// function fails), Portao=<file> (fGeraXMLNFCE writes <file>.chegou once it
// has read the order and waits until <file> exists; for tests).
// Log: Temp/nfe.log of the program folder, one line per call.
#include "interfaces/nfe.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/bde/field.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
#include "platform/outside/comum/saida.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/dialogs.h"

namespace {

// Status values of STA_NFCE in TbNFCE: Gera accepts only a row in kAguardando for the same order
// and turns it into kEmitida once the XML is written.
const char* const kEmitida = "Emitida";
const char* const kAguardando = "Aguardando Resposta";

// A refusal of the library: shown, and the call answers false.
class Recusa : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// dladdr gets the address of this library's own exported function, so the folder found is this
// shared object's, not the host executable's.
std::string PastaPrograma() { return outside::PastaDaBiblioteca(reinterpret_cast<void*>(&fGeraXMLNFCE)); }

std::string Texto(const char* s) { return s ? s : ""; }

// Pads the company code to at least three digits: 7 gives "007", 1234 stays "1234". Used in the
// settings file name and the XML file name.
std::string Codigo3(int32_t empresa) {
  char b[16];
  std::snprintf(b, sizeof b, "%03d", empresa);
  return b;
}

std::string Valor(int32_t* p) { return p ? std::to_string(*p) : "?"; }

// The settings file is opened anew on each call, so edits take effect on the next call.
ini::TIniFile Config(int32_t empresa) {
  return ini::TIniFile(PastaPrograma() + "Reports/ConfigNFe" + Codigo3(empresa) + ".ini");
}

bool Falha(int32_t empresa, const char* funcao) {
  return Config(empresa).ReadBool("SIMULACAO", std::string("Falha_") + funcao, false);
}

// The consumer's document is kept out of the log but for its last digits.
std::string Mascara(const std::string& doc) {
  // Keeps the last two digits and every non-digit: "123.456.789-01" becomes "***.***.***-01".
  std::string m = doc;
  int manter = 2;
  for (auto it = m.rbegin(); it != m.rend(); ++it) {
    if (*it < '0' || *it > '9') continue;
    if (manter > 0)
      --manter;
    else
      *it = '*';
  }
  return m;
}

// Appends one timestamped line; every error, thrown or returned, is swallowed so logging never
// changes a call's result.
void Registra(const std::string& linha) {
  try {
    const std::string pasta = PastaPrograma() + "Temp";
    rtl::ForceDirectories(pasta);
    const std::string texto = rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", rtl::Now()) + " " + linha + "\n";
    const int fd =
        ::open(rtl::ResolveForCreate(pasta + "/nfe.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    [[maybe_unused]] const auto n = ::write(fd, texto.data(), texto.size());
    ::close(fd);
  } catch (...) {
  }
}

// Anything thrown by the dialog is swallowed so it cannot escape through the exported C functions.
void Mostra(const std::string& motivo) {
  try {
    vcl::MessageDlg(motivo, vcl::DlgType::Error, vcl::DlgButtons::OK);
  } catch (...) {
  }
}

// Replaces the five XML special characters and copies every other byte: "A&B" becomes "A&amp;B".
std::string Escapa(const std::string& s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '&':
        r += "&amp;";
        break;
      case '<':
        r += "&lt;";
        break;
      case '>':
        r += "&gt;";
        break;
      case '"':
        r += "&quot;";
        break;
      case '\'':
        r += "&apos;";
        break;
      default:
        r += c;
    }
  }
  return r;
}

// Fixed decimals: Numero(2, 3) gives "2.000", Numero(10.5, 4) gives "10.5000".
std::string Numero(double v, int casas) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", casas, v);
  return b;
}

struct Item {
  std::string codigo, descricao;
  double quantidade = 0, unitario = 0, desconto = 0, total = 0;
};

bde::TTable& Abre(bde::TTable& t, const std::string& pasta, const char* nome) {
  t.DatabaseName = pasta;
  t.TableName = nome;
  t.Open();
  return t;
}

// Every check and all reading come first, the file is written next, and only then is the row
// switched to kEmitida in a transaction; if recording fails the file is removed, so a row never
// reads issued without its file.
bool Gera(int32_t empresa, int32_t pedido, int32_t numero, int64_t total, TProgressoNFe progresso, void* contexto,
          const std::string& consumidor, const std::string& pastaEmpresa, const std::string& pastaVoz,
          const std::string& pastaCentral, const std::string& pastaBase) {
  // Reports each stage to the caller's optional callback, passing back its opaque context.
  auto passo = [&](const char* texto) {
    if (progresso) progresso(texto, contexto);
  };
  if (Falha(empresa, "fGeraXMLNFCE")) throw Recusa("NFC-e não gerada: falha simulada.");
  // A transaction is started later on this same shared session, so one already open there is
  // refused up front rather than joined.
  if (bde::Session().InTransaction()) throw Recusa("NFC-e não gerada: há uma transação aberta na sessão.");
  if (pastaVoz.empty() || pastaEmpresa.empty() || pastaBase.empty())
    throw Recusa("NFC-e não gerada: pastas do VOZ não informadas.");
  const ini::TIniFile cfg = Config(empresa);
  // A PastaSaida not starting with '/' is relative to the program folder: the default "NFCe"
  // becomes <program folder>NFCe.
  std::string saida = rtl::NativePath(cfg.ReadString("NFCE", "PastaSaida", "NFCe"));
  if (saida.empty() || saida[0] != '/') saida = PastaPrograma() + saida;

  passo("NFC-e: lendo o pedido");
  std::string xml;
  {
    bde::TTable ven, msp, ite, nfce;
    Abre(ven, pastaVoz, "TbVenPdv");
    if (!ven.Locate("PED_MSA", bde::Variant(int64_t{pedido})))
      throw Recusa("NFC-e não gerada: pedido " + std::to_string(pedido) + " não encontrado.");
    Abre(nfce, pastaEmpresa, "TbNFCE");
    nfce.SetIndexFieldNames("NUM_NFCE");
    // First check of the reservation: the number must exist, belong to this order and still be
    // awaiting an answer.
    if (!nfce.FindKey({bde::Variant(int64_t{numero})}) || nfce.FieldByName("PED_NFCE")->AsInteger() != pedido ||
        nfce.FieldByName("STA_NFCE")->AsString() != kAguardando)
      throw Recusa("NFC-e " + std::to_string(numero) + " não está reservada para o pedido " + std::to_string(pedido) +
                   ".");
    Abre(msp, pastaVoz, "TbMspPdv");
    // Without the central item table each description comes from OBS_MSP of the order line.
    const bool temItens = !pastaCentral.empty() && rtl::FileExists(rtl::IncluiBarra(pastaCentral) + "TbIte.db");
    if (temItens) {
      Abre(ite, pastaCentral, "TbIte");
      ite.SetIndexFieldNames("CDI_ITE");
    }
    std::vector<Item> itens;
    msp.SetIndexFieldNames("PED_MSP");
    // Limits TbMspPdv to this order's lines on the PED_MSP index; the range is cancelled after the
    // loop.
    msp.SetRange({bde::Variant(int64_t{pedido})}, {bde::Variant(int64_t{pedido})});
    for (msp.First(); !msp.Eof(); msp.Next()) {
      Item i;
      i.codigo = msp.FieldByName("COD_MSP")->AsString();
      i.quantidade = msp.FieldByName("QTD_MSP")->AsFloat();
      i.unitario = msp.FieldByName("VLR_MSP")->AsFloat();
      i.desconto = msp.FieldByName("DES_MSP")->AsFloat();
      // DES_MSP is a percentage and the total is rounded to cents: quantity 2, unit 10.50,
      // discount 10 gives round(2 × 10.5 × 90) / 100 = 18.90.
      i.total = std::round(i.quantidade * i.unitario * (100.0 - i.desconto)) / 100.0;
      i.descricao = msp.FieldByName("OBS_MSP")->AsString();
      if (temItens && ite.FindKey({bde::Variant(i.codigo)})) i.descricao = ite.FieldByName("NOM_ITE")->AsString();
      itens.push_back(i);
    }
    msp.CancelRange();

    passo("NFC-e: gerando o documento");
    xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- Documento do simulador de NFC-e do VOZ: não enviado, sem valor fiscal. -->\n"
        "<NFCe>\n";
    xml += "  <empresa>" + Codigo3(empresa) + "</empresa>\n";
    xml += "  <numero>" + std::to_string(numero) + "</numero>\n";
    xml += "  <pedido>" + std::to_string(pedido) + "</pedido>\n";
    xml += "  <consumidor>" + Escapa(consumidor) + "</consumidor>\n";
    xml += "  <itens>\n";
    for (const Item& i : itens)
      xml += "    <item><codigo>" + Escapa(i.codigo) + "</codigo><descricao>" + Escapa(i.descricao) +
             "</descricao><quantidade>" + Numero(i.quantidade, 3) + "</quantidade><valorUnitario>" +
             Numero(i.unitario, 4) + "</valorUnitario><desconto>" + Numero(i.desconto, 2) + "</desconto><total>" +
             Numero(i.total, 2) + "</total></item>\n";
    xml += "  </itens>\n";
    // The order total arrives as an integer with four implied decimals: 123450 is written as
    // "12.3450".
    xml += "  <total>" + Numero(static_cast<double>(total) / 10000.0, 4) + "</total>\n";
    xml += "</NFCe>\n";
  }
  // An absent Portao key gives the empty default, and the gate returns at once.
  outside::EsperaPortao(cfg.ReadString("SIMULACAO", "Portao", ""));

  // Company 1, number 52, order 900 gives NFCe-001-52-900.xml.
  const std::string nome =
      "NFCe-" + Codigo3(empresa) + "-" + std::to_string(numero) + "-" + std::to_string(pedido) + ".xml";
  // Written whole or not at all before anything is recorded, so a failed write leaves TbNFCE
  // unchanged.
  outside::GravaArquivoInteiro(saida, nome, xml);

  passo("NFC-e: registrando a emissão");
  bde::TSession& s = bde::Session();
  try {
    bde::TTable emp, nfce;
    Abre(emp, rtl::IncluiBarra(pastaBase) + "Tabelas", "TbEmp");
    Abre(nfce, pastaEmpresa, "TbNFCE");
    s.StartTransaction();
    // Under the company table's allocation lock, as VOZ draws its order
    // numbers: a recording of another station is waited for, not failed on.
    emp.NextNumber("PEN_EMP");
    emp.Refresh();
    if (!emp.Locate("COD_EMP", bde::Variant(int64_t{empresa})))
      throw Recusa("Empresa " + std::to_string(empresa) + " não encontrada.");
    // The company's next NFC-e number only moves forward: with NM4_EMP at 50 and number 52 it
    // becomes 53; at 60 it stays 60.
    if (emp.FieldByName("NM4_EMP")->AsInteger() < numero + 1) {
      emp.Edit();
      emp.FieldByName("NM4_EMP")->SetAsInteger(numero + 1);
      emp.Post();
    }
    nfce.SetIndexFieldNames("NUM_NFCE");
    // The reservation is read again inside the transaction, since another station may have changed
    // the row after the first check.
    nfce.Refresh();
    if (!nfce.FindKey({bde::Variant(int64_t{numero})}))
      throw Recusa("NFC-e " + std::to_string(numero) + " não encontrada.");
    nfce.Edit();
    if (nfce.FieldByName("PED_NFCE")->AsInteger() != pedido ||
        nfce.FieldByName("STA_NFCE")->AsString() != kAguardando) {
      // The edit begun above is cancelled before refusing, leaving the row as it was.
      nfce.Cancel();
      throw Recusa("NFC-e " + std::to_string(numero) + " não está reservada para o pedido " + std::to_string(pedido) +
                   ".");
    }
    nfce.FieldByName("STA_NFCE")->SetAsString(kEmitida);
    nfce.Post();
    s.Commit();
  } catch (...) {
    try {
      if (s.InTransaction()) s.Rollback();
    } catch (...) {
    }
    // Not recorded as issued: the document is taken back.
    rtl::DeleteFile(rtl::IncluiBarra(saida) + nome);
    throw;
  }
  return true;
}

// Runs one export: its refusals and errors are shown and give `falha`.
template <class F>
auto Protegido(const std::string& funcao, const std::string& dados, F&& corpo, decltype(corpo()) falha) {
  // Returns the body's result, logged as ok or falha by its truth, or the given falha value after
  // any exception, whose text is also logged and shown.
  try {
    auto r = corpo();
    Registra(funcao + " " + dados + " resultado=" + (r ? "ok" : "falha"));
    return r;
  } catch (const std::exception& e) {
    Registra(funcao + " " + dados + " resultado=falha (" + e.what() + ")");
    Mostra(e.what());
  } catch (...) {
    Registra(funcao + " " + dados + " resultado=falha");
    Mostra(funcao + ": erro desconhecido.");
  }
  return falha;
}

void Informa(const std::string& texto) {
  try {
    vcl::MessageDlg(texto, vcl::DlgType::Information, vcl::DlgButtons::OK);
  } catch (...) {
  }
}

}  // namespace

extern "C" {

// Exported by name with C linkage. A null empresa or pedido is refused inside the protected body,
// so it is logged and shown like any refusal and the call answers false.
__attribute__((visibility("default"))) bool fGeraXMLNFCE(int32_t* empresa, int32_t* pedido, int32_t numero,
                                                         int64_t total, TProgressoNFe progresso, void* contexto,
                                                         const char* consumidor, const char* pastaEmpresa,
                                                         const char* pastaVoz, const char* pastaCentral,
                                                         const char* pastaBase) {
  const std::string dados = "empresa=" + Valor(empresa) + " pedido=" + Valor(pedido) +
                            " numero=" + std::to_string(numero) + " consumidor=" + Mascara(Texto(consumidor));
  return Protegido(
      "fGeraXMLNFCE", dados,
      [&] {
        if (!empresa || !pedido) throw Recusa("NFC-e não gerada: empresa ou pedido não informado.");
        return Gera(*empresa, *pedido, numero, total, progresso, contexto, Texto(consumidor), Texto(pastaEmpresa),
                    Texto(pastaVoz), Texto(pastaCentral), Texto(pastaBase));
      },
      false);
}

// Fills the caller's buffer of tamanho bytes with [SIMULACAO] Documento; the unnamed string
// arguments are ignored.
__attribute__((visibility("default"))) void fTEFIncluiCPF(char* documento, size_t tamanho, int32_t* empresa,
                                                          const char*, const char*, const char*, const char*,
                                                          const char*) {
  // Emptied first, so a refused call still leaves a valid empty string.
  if (documento && tamanho) documento[0] = '\0';
  std::string doc;
  Protegido(
      "fTEFIncluiCPF", "empresa=" + Valor(empresa),
      [&] {
        if (!empresa) throw Recusa("Documento do consumidor: empresa não informada.");
        if (Falha(*empresa, "fTEFIncluiCPF")) throw Recusa("Documento do consumidor: falha simulada.");
        doc = Config(*empresa).ReadString("SIMULACAO", "Documento", "");
        return true;
      },
      false);
  if (!documento || !tamanho) return;
  // Truncated to leave room for the terminator: tamanho 5 and document "12345678901" give "1234".
  const size_t n = std::min(doc.size(), tamanho - 1);
  std::memcpy(documento, doc.data(), n);
  documento[n] = '\0';
  Registra("fTEFIncluiCPF documento=" + Mascara(doc));
}

// Null company or Falha_fAbreGaveta answers false with only a log line and no dialog; any
// exception also becomes false.
__attribute__((visibility("default"))) bool fAbreGaveta(int32_t* empresa, const char*, const char*, const char*) {
  try {
    const bool ok = empresa && !Falha(*empresa, "fAbreGaveta");
    Registra("fAbreGaveta empresa=" + Valor(empresa) + " resultado=" + (ok ? "ok" : "falha"));
    return ok;
  } catch (...) {
    return false;
  }
}

// Only shows an information dialog; a null company is refused with the same message as a
// configured failure.
__attribute__((visibility("default"))) bool fRepoNFCE(int32_t* empresa, const char*, const char*, const char*) {
  return Protegido(
      "fRepoNFCE", "empresa=" + Valor(empresa),
      [&] {
        if (!empresa || Falha(*empresa, "fRepoNFCE")) throw Recusa("Configuração da NFC-e: falha simulada.");
        Informa("Simulador de NFC-e: aqui seria feita a configuração da NFC-e da empresa " + Codigo3(*empresa) + ".");
        return true;
      },
      false);
}

// Same pattern as fRepoNFCE: a dialog stands for the operations, and a null company or
// Falha_fTEFAdministrativo answers false.
__attribute__((visibility("default"))) bool fTEFAdministrativo(int32_t* empresa, const char*, const char*, const char*,
                                                               const char*, const char*) {
  return Protegido(
      "fTEFAdministrativo", "empresa=" + Valor(empresa),
      [&] {
        if (!empresa || Falha(*empresa, "fTEFAdministrativo")) throw Recusa("TEF administrativo: falha simulada.");
        Informa("Simulador de NFC-e: aqui seriam feitas as operações administrativas do TEF.");
        return true;
      },
      false);
}

}  // extern "C"
