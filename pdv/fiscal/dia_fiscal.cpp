#include "pdv/fiscal/dia_fiscal.h"

#include <cmath>

#include "pdv/core/programa.h"
#include "platform/ini/inifile.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/vcl/dialogs.h"

namespace fiscal {

namespace {

constexpr const char* kSecao = "ecf";
constexpr const char* kReducaoDevida = "reducao_devida";

class TOperadorDialogos final : public Operador {
 public:
  bool Pergunta(const std::string& texto, bool padraoNao) override {
    return vcl::MessageDlg(texto, vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo,
                           padraoNao ? vcl::ModalResult::No : vcl::ModalResult::None) == vcl::ModalResult::Yes;
  }
  void Avisa(const std::string& texto) override {
    vcl::MessageDlg(texto, vcl::DlgType::Information, vcl::DlgButtons::OK);
  }
};

}  // namespace

Operador& OperadorDialogos() {
  static TOperadorDialogos o;
  return o;
}

std::string TDiaFiscal::PerguntaReducao(rtl::TDateTime dia, bool semCerteza) {
  std::string texto = "Impressora Fiscal (ECF)\r\nSe ainda não foi emitida a \"Redução Z\" do dia " +
                      rtl::FormatDateTime("dd/mm/yyyy", dia) + "\r\npoderá ser emitida agora.\r\n";
  if (semCerteza)
    texto +=
        "A impressora não informa se a redução está pendente: emitida sem movimento pendente, ela encerra o dia "
        "fiscal de hoje.\r\n";
  return texto + "Deseja emití-la?";
}

rtl::TDateTime TDiaFiscal::ReducaoDevida() const {
  const ini::TIniFile ini(core::ArquivoVozIni());
  return rtl::StrToDateDef(ini.ReadString(kSecao, kReducaoDevida, ""), 0);
}

void TDiaFiscal::AnotaReducaoDevida(rtl::TDateTime dia) {
  const std::string texto = dia > 0 ? rtl::FormatDateTime("dd/mm/yyyy", std::floor(dia)) : std::string();
  try {
    ini::TIniFile ini(core::ArquivoVozIni());
    if (ini.ReadString(kSecao, kReducaoDevida, "") != texto) ini.WriteString(kSecao, kReducaoDevida, texto);
  } catch (const std::exception&) {
    // Not kept: the printer's status still tells at the next refusal.
  }
}

bool TDiaFiscal::OfereceReducao(rtl::TDateTime dia) { return OfereceReducao(dia, ecf_.ReducaoZPendente()); }

bool TDiaFiscal::OfereceReducao(rtl::TDateTime dia, int pendente) {
  if (pendente == 0) {
    AnotaReducaoDevida(0);
    return false;
  }
  // Owed for certain: kept until the printer says it was issued. A family
  // that cannot tell is asked once; its refusals ask again.
  AnotaReducaoDevida(pendente > 0 ? dia : 0);
  // Issued with nothing owed, it would close today's day: No unless said.
  if (!operador_.Pergunta(PerguntaReducao(dia, pendente < 0), pendente < 0)) return false;
  const bool emitida = ecf_.EmiteReducaoZ();
  const int depois = ecf_.ReducaoZPendente();
  if (depois == 0 || (depois < 0 && emitida)) AnotaReducaoDevida(0);
  return emitida && depois != 1;
}

void TDiaFiscal::OfereceReducaoDevida() {
  const rtl::TDateTime dia = ReducaoDevida();
  if (dia > 0 && ecf_.Carregada()) OfereceReducao(dia);
}

void TDiaFiscal::ReducaoAposRecusa(rtl::TDateTime diaPdv) {
  const bool pedida = ecf_.PedeReducaoZ();
  const int pendente = ecf_.ReducaoZPendente();
  // A station left up across midnight still has the day it started on.
  const bool diaPassou = diaPdv > 0 && std::floor(diaPdv) < std::floor(rtl::Date());
  if (pendente == 0 || (pendente < 0 && !pedida && !diaPassou)) return;
  const rtl::TDateTime anotado = ReducaoDevida();
  // The printer that refused for its Z said it owes one, whether or not its
  // status tells.
  OfereceReducao(diaPassou ? diaPdv : anotado > 0 ? anotado : rtl::Date() - 1, pedida ? 1 : pendente);
}

bool TDiaFiscal::Inicia() {
  if (!ecf_.Carregada()) return false;
  if (ecf_.InicializaECF(true)) return true;
  // A day start refused for an earlier day's Z: the Z first, then the day.
  if (!ecf_.PedeReducaoZ() && ecf_.ReducaoZPendente() != 1) return false;
  const rtl::TDateTime anotado = ReducaoDevida();
  if (!OfereceReducao(anotado > 0 ? anotado : rtl::Date() - 1)) return false;
  return ecf_.InicializaECF(true);
}

}  // namespace fiscal
