// libzerir.so: our stand-in of the invoice printing library. It "prints" the
// document as a text file NF-<number>-<order>.txt (its own layout, no fiscal
// value) into the output folder its model file names.
//
// The model file (ArquivoINI) holds [PROPRIEDADES] NUMERO_MODELO, read by
// VOZ, and the stand-in's own keys in [SIMULACAO]: PastaSaida (relative to
// the model file's folder unless absolute; "NotasFiscais" when absent),
// Falha=1 (every print fails) and Portao=<file> (a print writes
// <file>.chegou and waits until <file> exists; for tests).
#include "interfaces/zerir.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
#include "platform/outside/comum/saida.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/dialogs.h"

namespace {

using zerir::TParametrosGerais;
using zerir::TParametrosNF;

// Indexed by TipoImpressao: 0–6 are notas fiscais, which ImprimeNF limits to 6 or less; 7 is the
// fatura and 8 the duplicata.
const char* const kTipos[] = {"NOTA FISCAL DE VENDA",
                              "NOTA FISCAL DE COMPRA",
                              "NOTA FISCAL DE SUCATEAMENTO",
                              "NOTA FISCAL DE DEVOLUÇÃO DE VENDA",
                              "NOTA FISCAL DE DEVOLUÇÃO DE COMPRA",
                              "NOTA FISCAL DE BALANÇO",
                              "NOTA FISCAL DE EXPEDIÇÃO",
                              "FATURA",
                              "DUPLICATA"};

// Null C strings from the caller become empty strings.
std::string Texto(const char* s) { return s ? s : ""; }

// Formats v with exactly casas decimals: Numero(1.5, 2) gives "1.50".
std::string Numero(double v, int casas) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", casas, v);
  return b;
}

bde::Variant Inteiro(int64_t v) { return bde::Variant(v); }

// What LeModelo reads from the model file: output folder, gate file and whether every print should
// fail.
struct Saida {
  std::string pasta;
  std::string portao;
  bool falha = false;
};

// Throws when the model file name is empty or the file is missing, which Imprime turns into the
// error box and false.
Saida LeModelo(const std::string& arquivo) {
  if (arquivo.empty() || !rtl::FileExists(arquivo))
    throw std::runtime_error("Arquivo de modelo de nota fiscal não encontrado: " + arquivo);
  const ini::TIniFile ini(arquivo);
  Saida s;
  s.pasta = rtl::NativePath(ini.ReadString("SIMULACAO", "PastaSaida", "NotasFiscais"));
  // A relative folder, and an empty one too, is resolved against the model file's folder.
  if (s.pasta.empty() || s.pasta[0] != '/') s.pasta = rtl::ExtractFilePath(arquivo) + s.pasta;
  s.portao = ini.ReadString("SIMULACAO", "Portao", "");
  s.falha = ini.ReadBool("SIMULACAO", "Falha", false);
  return s;
}

// Header shared by every document kind; the company shown is the last folder name of
// DiretorioEmpresa after its trailing separator is removed.
std::string Cabecalho(int tipo, const TParametrosGerais& g) {
  std::string t = "*** Impressão simulada do VOZ: sem valor fiscal ***\n";
  t += std::string(kTipos[tipo]) + "\n";
  t += "Número: " + std::to_string(g.ProximoNumero) + "\n";
  t += "Pedido de origem: " + std::to_string(g.NumeroDocumentoOrigem) + "\n";
  t += "Empresa: " + rtl::ExtractFileName(rtl::ExcluiBarra(Texto(g.DiretorioEmpresa))) + "\n";
  t += "Emitida em: " + rtl::FormatDateTime("dd/mm/yyyy hh:nn", rtl::Now()) + "\n";
  return t;
}

std::string Cliente(const TParametrosGerais& g, int64_t codigo) {
  std::string t = "Cliente: " + std::to_string(codigo);
  // The name is appended only when the client table is open and the code is found; otherwise just
  // the code is printed.
  if (g.TbCliFor && g.TbCliFor->Active() && g.TbCliFor->Locate("COD_CLI", Inteiro(codigo)))
    t += " " + g.TbCliFor->FieldByName("NOM_CLI")->AsString();
  return t + "\n";
}

// The receivables of the order, for a fatura or duplicata.
std::string Parcelas(const TParametrosGerais& g) {
  // Refresh comes first so rows written since the table was opened are seen. Every row is scanned,
  // and those whose PED_LAN matches the order are kept; none throws, so no fatura or duplicata
  // file is written empty.
  if (!g.TbLan || !g.TbLan->Active()) throw std::runtime_error("Tabela de lançamentos não informada.");
  bde::TTable& lan = *g.TbLan;
  std::string t = "Parcelas:\n";
  lan.Refresh();
  int n = 0;
  for (lan.First(); !lan.Eof(); lan.Next()) {
    if (lan.FieldByName("PED_LAN")->AsInteger() != g.NumeroDocumentoOrigem) continue;
    t += "  " + rtl::FormatDateTime("dd/mm/yyyy", lan.FieldByName("VEN_LAN")->AsDateTime()) + "  " +
         Numero(lan.FieldByName("VAL_LAN")->AsFloat(), 2) + "\n";
    ++n;
  }
  if (n == 0) throw std::runtime_error("O pedido " + std::to_string(g.NumeroDocumentoOrigem) + " não tem parcelas.");
  return t;
}

std::string NotaFiscal(const TParametrosNF& p) {
  const TParametrosGerais& g = *p.Gerais;
  const std::string pasta = Texto(g.DiretorioEmpresa);
  // Both tables are opened here on the company folder; the header is located by PED_MSA, and the
  // items are limited to the order by a range on the PED_MSP index.
  bde::TTable ven, msp;
  ven.DatabaseName = pasta;
  ven.TableName = Texto(p.TbCabecalhoName);
  ven.Open();
  if (!ven.Locate("PED_MSA", Inteiro(g.NumeroDocumentoOrigem)))
    throw std::runtime_error("Pedido " + std::to_string(g.NumeroDocumentoOrigem) + " não encontrado.");
  std::string t = Cabecalho(p.TipoImpressao, g);
  t += Cliente(g, ven.FieldByName("CLI_MSA")->AsInteger());
  t += "Itens:\n";
  msp.DatabaseName = pasta;
  msp.TableName = Texto(p.TbDetalhesName);
  msp.Open();
  msp.SetIndexFieldNames("PED_MSP");
  msp.SetRange({Inteiro(g.NumeroDocumentoOrigem)}, {Inteiro(g.NumeroDocumentoOrigem)});
  for (msp.First(); !msp.Eof(); msp.Next()) {
    const double q = msp.FieldByName("QTD_MSP")->AsFloat(), v = msp.FieldByName("VLR_MSP")->AsFloat(),
                 d = msp.FieldByName("DES_MSP")->AsFloat();
    std::string nome;
    if (p.TbIte && p.TbIte->Active() &&
        p.TbIte->Locate("CDI_ITE", bde::Variant(msp.FieldByName("COD_MSP")->AsString())))
      nome = p.TbIte->FieldByName("NOM_ITE")->AsString();
    // The line total applies the discount as a percentage: q=2, v=10, d=5 gives
    // round(2*10*95)=1900, then /100 = 19.00.
    t += "  " + msp.FieldByName("COD_MSP")->AsString() + "  " + nome + "  qtd " + Numero(q, 3) + "  unit " +
         Numero(v, 2) + "  desc " + Numero(d, 2) + "  total " + Numero(std::round(q * v * (100 - d)) / 100, 2) + "\n";
  }
  // The total comes from the header's TOT_MSA, not from the sum of the lines printed.
  t += "Total: " + Numero(ven.FieldByName("TOT_MSA")->AsFloat(), 2) + "\n";
  return t;
}

// Runs one print: the document written, or its reason shown and false.
template <class F>
bool Imprime(const TParametrosGerais* g, F&& conteudo) {
  // Steps run in order: parameters, model file, simulated failure, content, gate, then the file,
  // so any error before the last step leaves no file written. The dialog's own exceptions are
  // swallowed so the C caller always gets a bool, and non-std exceptions return false with no
  // message.
  try {
    if (!g) throw std::runtime_error("Parâmetros de impressão não informados.");
    const Saida s = LeModelo(Texto(g->ArquivoINI));
    if (s.falha) throw std::runtime_error("Impressão da nota fiscal recusada: falha simulada.");
    const std::string texto = conteudo();
    // The gate is waited on only after the content is built, so a test can hold a print after its
    // tables were read.
    outside::EsperaPortao(s.portao);
    outside::GravaArquivoInteiro(
        s.pasta, "NF-" + std::to_string(g->ProximoNumero) + "-" + std::to_string(g->NumeroDocumentoOrigem) + ".txt",
        texto);
    return true;
  } catch (const std::exception& e) {
    try {
      vcl::MessageDlg(e.what(), vcl::DlgType::Error, vcl::DlgButtons::OK);
    } catch (...) {
    }
  } catch (...) {
  }
  return false;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) bool ImprimeNF(const zerir::TParametrosNF* p) {
  // A null p passes null parameters, so Imprime throws before the lambda ever dereferences p.
  return Imprime(p ? p->Gerais : nullptr, [&] {
    if (p->TipoImpressao > 6) throw std::runtime_error("Tipo de nota fiscal inválido.");
    return NotaFiscal(*p);
  });
}

__attribute__((visibility("default"))) bool ImprimeFatura(const zerir::TParametrosGerais* g) {
  // The fatura is header type 7 followed by the order's receivables; the duplicata below differs
  // only in type 8.
  return Imprime(g, [&] { return Cabecalho(7, *g) + Parcelas(*g); });
}

__attribute__((visibility("default"))) bool ImprimeDuplicata(const zerir::TParametrosGerais* g) {
  return Imprime(g, [&] { return Cabecalho(8, *g) + Parcelas(*g); });
}

}  // extern "C"
