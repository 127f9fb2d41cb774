/*
 * Carries out the steps both printer paths take the same way, plus the helpers that convert and
 * parse the texts the libraries exchange. TImpressoraComum drives the day's start and leaves the
 * path's own work to its pure virtuals: InicializaECF identifies the printer and looks up today's
 * cash rows in TbCxp. It then either only reconfigures, or on a first start programs summer time,
 * payment names, CNF types and rates before opening the day. The last refusal is one
 * function-local static shared by both paths, read by RecusaPedeReducaoZ and RecusaComCausa.
 */
#include "pdv/fiscal/ecf_comum.h"

#include <algorithm>
#include <cmath>

#include "pdv/core/modelo_ecf.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/winpdv.h"
#include "pdv/fiscal/ecf.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/formatfloat.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"

namespace fiscal {

// The order gives the slots: ConfiguraCondicoesECF programs entry i as condition i+1, so
// "DINHEIRO" is 1 and "PIX" is 5.
const char* const kNomesPagamento[venda::kPagamentosECF] = {"DINHEIRO", "CHEQUE", "CARTAO", "CONVENIO", "PIX"};

// Built on first call and shared by every caller, so whichever path refused last is the one read.
TRecusa& UltimaRecusa() {
  static TRecusa r;
  return r;
}

bool RecusaPedeReducaoZ() {
  // Urano words the Z owed as the day's closing not done.
  const std::string t = rtl::AnsiUpperCase(UltimaRecusa().Texto);
  return t.find("REDUÇÃO Z") != std::string::npos || t.find("FECHAMENTO NAO REALIZADO") != std::string::npos;
}

bool RecusaComCausa() { return UltimaRecusa().ComCausa; }

// Marks the refusal as having a cause, because nothing reached the printer. It returns false so
// callers can return it directly; in NumeroImpressoraECF that false becomes 0.
bool NaoAtiva() {
  UltimaRecusa().ComCausa = true;
  vcl::ShowMessage("ECF não ativa!");
  return false;
}

core::TWinPdv& W() { return *core::WinPdv; }

std::string Cp(const std::string& utf8) { return rtl::Utf8ToCp1252(utf8); }
std::string Texto(const char* cp1252) { return cp1252 ? rtl::Cp1252ToUtf8(cp1252) : std::string(); }

int Inteiro(const std::string& texto) { return rtl::StrToIntDef(rtl::Trim(texto), 0); }

// Surrounding blanks are trimmed first: with tamanho 4, " 0123 " gives 123, while "12a", "" and
// "12345" give -1.
int64_t Digitos(const std::string& texto, size_t tamanho) {
  const std::string t = rtl::Trim(texto);
  if (t.empty() || t.size() > tamanho || t.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoll(t);
}

std::string ComPalavras(std::string texto, const std::vector<std::string>& palavras) {
  for (const std::string& p : palavras) texto += "\r\n" + p;
  return texto;
}

// Lines break at CR, LF or '|'. The appended "\n" makes sure the last line is checked. Only the
// first line beginning "TOTALIZADOR GERAL" counts, and all its digits are read with the last two
// as cents: "TOTALIZADOR GERAL 1.234,56" gives digits "123456", then "1234,56".
bool TotalDoTexto(const std::string& texto, double& total) {
  std::string linha;
  auto confere = [&](const std::string& l) {
    if (l.compare(0, 17, "TOTALIZADOR GERAL") != 0) return false;
    std::string d;
    for (char c : l)
      if (c >= '0' && c <= '9') d += c;
    // A single digit "5" is padded to "05", so the split never takes a substring before position
    // zero.
    if (d.size() < 2) d.insert(0, 2 - d.size(), '0');
    total = rtl::StrToFloatDef(d.substr(0, d.size() - 2) + "," + d.substr(d.size() - 2), 0);
    return true;
  };
  for (char c : texto + "\n") {
    if (c == '\r' || c == '\n' || c == '|') {
      if (confere(linha)) return true;
      linha.clear();
    } else {
      linha += c;
    }
  }
  return false;
}

std::vector<TAliquota> ListaAliquotas(const std::string& texto, bool comTipo) {
  // Every rate the printer lists holds a position, a zero rate included.
  const size_t deslocamento = comTipo ? 1 : 0;
  const bool zerada = core::PerfilECF(W().Ecf.Modelo).AliquotaLivreZerada;
  std::vector<TAliquota> presentes;
  // The stride is 5 and a trailing entry shorter than 5 is ignored. With comTipo, "T1700S0500"
  // gives {T,1700} and {S,500}.
  for (size_t i = 0; i + 5 <= texto.size(); i += 5) {
    const std::string d = texto.substr(i + deslocamento, 4);
    if (!std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    // A reading that lists all its registers shows an unused one as 0000.
    if (zerada && d == "0000") continue;
    // Without a kind every rate is ICMS; with one, any letter other than S or T is kept as ' '.
    const char tipo = !comTipo ? 'T' : texto[i] == 'S' ? 'S' : texto[i] == 'T' ? 'T' : ' ';
    presentes.push_back({tipo, std::stoi(d)});
  }
  return presentes;
}

// ---- what both paths do the same ----

bool TImpressoraComum::Carregada() const { return Ligada(); }

bool TImpressoraComum::ComecaCupom() {
  if (!Ligada()) return NaoAtiva();
  W().Ecf.ItensCupom = 0;
  W().Ecf.ItensCancelados = 0;
  Biblioteca().limpaInformePublicitario();
  return true;
}

bool TImpressoraComum::InicializaECF(bool configura) {
  if (!Ligada()) return NaoAtiva();
  core::TWinPdv& w = W();
  if (!IdentificaECF()) return false;

  bool iniciado = false;
  // With no TabEmpresa or an inactive TbCxp, iniciado stays false, so a configuring start takes
  // the full first-start path.
  if (core::TabEmpresa) {
    if (bde::TTable* cxp = core::TabEmpresa->Tabela("TbCxp"); cxp && cxp->Active()) {
      cxp->Refresh();
      const bde::Variant hoje(static_cast<double>(w.DataHoje));
      const bde::Variant serie(w.Ecf.NumeroSerie);
      // A row for today, this serial and flag "A" means the day was already started on this
      // machine.
      iniciado = cxp->Locate("dta_cxp;maq_cxp;flg_cxp", {hoje, serie, bde::Variant(std::string("A"))});
      if (iniciado && cxp->Locate("dta_cxp;maq_cxp;flg_cxp;sta_cxp",
                                  {hoje, serie, bde::Variant(std::string("F")), bde::Variant(std::string("S"))})) {
        w.Ecf.Encerrada = true;
        w.Ecf.Ativa = false;
        vcl::MessageDlg("ECF já foi encerrada para este dia!", vcl::DlgType::Information, vcl::DlgButtons::OK);
        FechaPortaECF();
        Biblioteca().finalizaImpressora();
        return false;
      }
    }
  }
  // A restart on the same day, or a call that asks for no configuration, skips summer time, rate
  // programming and the day's opening.
  if (iniciado || !configura) {
    if (configura) {
      ConfiguraCondicoesECF();
      ConfiguraTiposCNFECF();
      AtualizaTabelasECF();
    }
    return true;
  }
  // On a first start the order matters: condition and CNF names are each checked with the path's
  // Falhou before the rates are programmed and the day is opened.
  if (!ProgramaHorarioVeraoECF()) return false;
  ConfiguraCondicoesECF();
  if (Falhou()) return false;
  ConfiguraTiposCNFECF();
  if (Falhou()) return false;
  // The synchronisation judges each rate it programs itself; what the
  // library keeps after it may be its reading's, and some families end a
  // complete reading of the rate table with an error.
  if (!SincronizaAliquotasECF()) return false;
  return IniciaDiaECF();
}

bool TImpressoraComum::ConfiguraCondicoesECF() {
  for (int i = 0; i < venda::kPagamentosECF; ++i)
    Biblioteca().configuraCondicaoPagamento(static_cast<uint8_t>(i + 1), kNomesPagamento[i]);
  return true;
}

bool TImpressoraComum::ConfiguraTiposCNFECF() {
  static const char* const nomes[] = {"SUPRIMENTO", "SANGRIA", "PAGAMENTOS", "RECEBIMENTOS"};
  for (uint8_t i = 0; i < 4; ++i) Biblioteca().configuraTipoCNF(i + 1, nomes[i]);
  return true;
}

bool TImpressoraComum::SincronizaAliquotasECF() {
  const bool semISS = core::PerfilECF(W().Ecf.Modelo).SemAliquotaISS;
  std::vector<TAliquota> presentes;
  bool semTipo = false;
  if (!AliquotasECF(presentes, semTipo)) return false;
  std::vector<TAliquota> desejadas;
  auto deseja = [&](char tipo, double taxa) {
    // Rates are rounded to hundredths, so 17.0 gives 1700. The same kind and value is asked for
    // only once however many models repeat it.
    const TAliquota a{tipo, static_cast<int>(std::lround(taxa * 100))};
    if (std::find(desejadas.begin(), desejadas.end(), a) == desejadas.end()) desejadas.push_back(a);
  };
  if (core::TabPadroes && core::TabPadroes->TbMted.Active()) {
    bde::TTable& m = core::TabPadroes->TbMted;
    for (m.First(); !m.Eof(); m.Next()) {
      deseja('T', m.FieldByName("icm_mte")->AsFloat());
      const double iss = m.FieldByName("iss_mte")->AsFloat();
      if (iss > 0) deseja('S', iss);
    }
  }
  std::vector<TAliquota> faltam;
  for (const TAliquota& a : desejadas) {
    const bool ha = std::any_of(presentes.begin(), presentes.end(), [&](const TAliquota& p) {
      // When the listing carries no kind, a wanted ISS rate is matched by value against any
      // present rate.
      return p.Centesimos == a.Centesimos && (p.Tipo == a.Tipo || (semTipo && a.Tipo == 'S'));
    });
    if (!ha) faltam.push_back(a);
  }
  // The printer holds 16 rates: with 14 present and 3 missing, 2 < 3 and nothing is programmed at
  // all.
  if (!faltam.empty() && 16 - static_cast<int>(presentes.size()) < static_cast<int>(faltam.size())) {
    vcl::MessageDlg(
        "Problemas na inicialização da Impressora Fiscal\r\nExistem alíquotas cadastradas nos Modelos "
        "Tributários\r\nque não poderão ser cadastradas na ECF porque o limite\r\nmáximo de alíquotas da "
        "ECF já foi ou sería excedido!",
        vcl::DlgType::Information, vcl::DlgButtons::OK);
    return false;
  }
  for (const TAliquota& a : faltam) {
    // Families without an ISS rate leave ISS rates unprogrammed without failing.
    if (a.Tipo == 'S' && semISS) continue;
    // Each rate judged as it is programmed: the library keeps only its last
    // call's error, and a rate refused before others were taken would
    // otherwise pass for programmed.
    if (!ProgramaAliquotaECF(a)) return false;
  }
  return true;
}

int TImpressoraComum::NumeroImpressoraECF() {
  if (!Ligada()) return NaoAtiva();
  // The answer is copied before VerificaErroECF queries the library again.
  const std::string t = Texto(Biblioteca().obtemNumeroImpressora());
  if (VerificaErroECF()) return 0;
  // Trimmed text as an integer; text that is not a number gives 0.
  return Inteiro(t);
}

bool TImpressoraComum::EmiteLeituraX() {
  // Confirmation comes before the binding check, so answering No returns false with nothing else
  // shown.
  if (vcl::MessageDlg("Confirma a impressão da \"Leitura X\" ?", vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo) !=
      vcl::ModalResult::Yes)
    return false;
  if (!Ligada()) return NaoAtiva();
  return LeituraXECF();
}

bool TImpressoraComum::EmiteReducaoZ() {
  if (vcl::MessageDlg("Confirma a emissão da \"Redução Z\" ?", vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo) !=
      vcl::ModalResult::Yes)
    return false;
  if (!Ligada()) return NaoAtiva();
  return ReducaoZECF();
}

void TImpressoraComum::LeTotalizadorGeral(double& total, const std::string&) {
  // Zeroed first, so a printer that is not bound leaves the total at 0.
  total = 0;
  if (!Ligada()) {
    vcl::MessageDlg("Não foi possível executar leitura X na impressora fiscal.\r\nECF não está ativa!",
                    vcl::DlgType::Information, vcl::DlgButtons::OK);
    return;
  }
  LeituraXSerialECF(total);
}

void TImpressoraComum::LiberaECF() { fiscal::LiberaECF(); }

}  // namespace fiscal
