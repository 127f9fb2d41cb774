/*
 * Drives the direct Bematech printer: each library call is stored through Retorno, and
 * VerificaRetornoBematech then judges that stored code, showing its message box and filling the
 * last refusal. A coupon opens with the customer's document, sells and cancels items, and keeps
 * the subtotal discount or surcharge until TotalizaCupomECF sends both, then is paid and closed.
 * EstadoCupom and ReducaoZPendente query the library without Retorno, so a later check still
 * judges the step made before them.
 */
#include "pdv/fiscal/ecf_direto.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "interfaces/bemafi32.h"
#include "pdv/core/parametros.h"
#include "pdv/core/utilitarios.h"
#include "pdv/core/winpdv.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/formatfloat.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"

namespace fiscal {

namespace {

// The direct library's last return, judged by VerificaRetornoBematech.
int ultimoRetorno = 1;
// Stores the code and passes it on, so a library call can be wrapped in one expression and judged
// afterwards.
int Retorno(int codigo) { return ultimoRetorno = codigo; }

}  // namespace

bool VerificaRetornoBematech() {
  struct Mensagem {
    int codigo;
    const char* texto;
    bool erro;
  };
  // The erro flag picks the box type, Error or Information, for that code.
  static const Mensagem tabela[] = {
      {0, "Erro de Comunicação !", true},
      {-1, "Erro de Execução na Função. Verifique!", true},
      {-2, "Parâmetro Inválido !", true},
      {-3, "Alíquota não programada !", false},
      {-4, "Arquivo BEMAFI32.INI não encontrado. Verifique!", false},
      {-5, "Erro ao Abrir a Porta de Comunicação", true},
      {-6, "Impressora Desligada ou Desconectada", false},
      {-7, "Banco Não Cadastrado no Arquivo BEMAFI32.ini", false},
      {-8, "Erro ao Criar ou Gravar no Arquivo Retorno.txt ou Status.txt", true},
      {-18, "Não foi possível abrir arquivo INTPOS.001 !", false},
      {-19, "Parâmetro diferentes !", false},
      {-20, "Transação cancelada pelo Operador !", false},
      {-21, "A Transação não foi aprovada !", false},
      {-22, "Não foi possível terminal a Impressão !", false},
      {-23, "Não foi possível terminal a Operação !", false},
      {-24, "Forma de pagamento não programada.", false},
      {-25, "Totalizador não fiscal não programado.", false},
      {-26, "Transação já Efetuada !", false},
      {-28, "Não há Informações para serem Impressas !", false},
  };
  TRecusa& recusa = UltimaRecusa();
  recusa.Texto.clear();
  // Only a call without an answer may have been carried out.
  recusa.ComCausa = ultimoRetorno != 0;
  // Success (1) leaves the refusal text empty and returns false; any other code returns true, and
  // a code absent from the table shows no box and leaves the text empty.
  if (ultimoRetorno == 1) return false;
  // The table's codes are distinct, so at most one entry matches and at most one box is shown.
  for (const Mensagem& m : tabela)
    if (m.codigo == ultimoRetorno) {
      std::string texto = m.texto;
      // A refusal in the printer's state says which only in the status.
      if (ultimoRetorno == -1) {
        int ack = 0, st1 = 0, st2 = 0;
        // The text is extended only when the status query itself returns 1. For example, st1 = 192
        // sets both bit 128 and bit 64 and adds both paper words; st2 bit 8 adds the owed Z.
        if (Bematech_FI_VerificaEstadoImpressora(&ack, &st1, &st2) == 1) {
          std::vector<std::string> palavras;
          if (st1 & 128) palavras.push_back("Impressora sem papel");
          if (st1 & 64) palavras.push_back("Impressora com pouco papel");
          if (st2 & 8) palavras.push_back("Necessita redução Z");
          texto = ComPalavras(texto, palavras);
        }
      }
      recusa.Texto = texto;
      vcl::MessageDlg(texto, m.erro ? vcl::DlgType::Error : vcl::DlgType::Information, vcl::DlgButtons::OK);
    }
  return true;
}

// Lets other code read or preset the stored return without calling the library.
int UltimoRetornoBematech() { return ultimoRetorno; }
void DefineRetornoBematech(int codigo) { ultimoRetorno = codigo; }

// ---- the day's start ----

bool TImpressoraBematech::IdentificaECF() {
  std::string porta;
  if (!rtl::Trim(core::ParamGerais.porta_ecf).empty()) core::PortaBematech(core::ParamGerais.porta_ecf, porta);
  // NumeroSerieECF stores its own return, so the check below judges the serial-number read.
  W().Ecf.NumeroSerie = NumeroSerieECF();
  return !VerificaRetornoBematech();
}

// True when the stored return was not success, with its box shown.
bool TImpressoraBematech::Falhou() { return VerificaRetornoBematech(); }

bool TImpressoraBematech::ProgramaHorarioVeraoECF() {
  // With daylight saving off in the parameters, nothing is sent and success is returned.
  if (!core::ParamGerais.HorarioVerao) return true;
  Retorno(Bematech_FI_ProgramaHorarioVerao());
  return !VerificaRetornoBematech();
}

// The direct printer has no day-opening command.
bool TImpressoraBematech::IniciaDiaECF() { return !VerificaErroECF(); }

bool TImpressoraBematech::AliquotasECF(std::vector<TAliquota>& presentes, bool& semTipo) {
  // Room for all 16 positions: four digits and a separator each.
  char lista[81];
  // The buffer is filled with spaces and terminated before the library writes into it.
  std::memset(lista, ' ', 80);
  lista[80] = '\0';
  Retorno(Bematech_FI_RetornoAliquotas(lista));
  if (VerificaRetornoBematech()) return false;
  // Digits then a separator, with no kind.
  presentes = ListaAliquotas(Texto(lista), false);
  // The list read carries no kind for its rates.
  semTipo = true;
  return true;
}

bool TImpressoraBematech::ProgramaAliquotaECF(const TAliquota& a) {
  // The rate in hundredths is padded to four digits and split after two, so 1700 becomes "1700"
  // and is sent as "17,00". Kind 'S' sends 1 and every other kind sends 0.
  const std::string digitos = rtl::FormatFloat("0000", a.Centesimos);
  const std::string taxa = digitos.substr(0, 2) + "," + digitos.substr(2);
  Retorno(Bematech_FI_ProgramaAliquota(taxa.c_str(), a.Tipo == 'S' ? 1 : 0));
  return !VerificaRetornoBematech();
}

// ---- the coupon ----

bool TImpressoraBematech::AbreCupomECF() {
  if (!ComecaCupom()) return false;
  // Clears any adjustment held from an earlier coupon, so it cannot be sent with this coupon's
  // total.
  descontoDireto_ = acrescimoDireto_ = 0;
  const venda::ConsumidorECF& c = Consumidor;
  const std::string nome = rtl::Copy(c.Nome, 1, 30);
  const std::string endereco =
      rtl::Copy(core::RetiraAcentos(c.Endereco) + " " + c.Numero + " " + c.Cidade + " " + c.UF, 1, 80);
  // A non-blank Documento (trimmed) wins, then a non-blank CGC, else CPF. The choice is kept so
  // CancelaDireto can send the same document.
  DocumentoCupom = !rtl::Trim(c.Documento).empty() ? rtl::Trim(c.Documento) : !rtl::Trim(c.CGC).empty() ? c.CGC : c.CPF;
  Retorno(Bematech_FI_AbreCupomMFD(Cp(DocumentoCupom).c_str(), Cp(nome).c_str(), Cp(endereco).c_str()));
  // Cleared whether or not the opening succeeded, so a later coupon does not reuse it.
  Consumidor.Documento.clear();
  if (VerificaRetornoBematech()) return false;
  return !VerificaErroECF();
}

bool TImpressoraBematech::VendeItemECF(const venda::ItemFiscal& item) {
  if (!Ligada()) return NaoAtiva();
  // The sale's own tax code; quantity with up to four decimals.
  const std::string quantidade = rtl::CurrToStr(rtl::Currency::FromDouble(item.Quantidade));
  const std::string preco = rtl::FormatCurr("#,##.00", rtl::Currency::FromDouble(item.Unitario));
  const std::string desconto = rtl::FormatCurr("#0.00", rtl::Currency::FromDouble(item.Desconto));
  Retorno(Bematech_FI_VendeItem(Cp(item.Codigo).c_str(), Cp(rtl::Copy(item.Nome, 1, 29)).c_str(),
                                Cp(item.Tributacao).c_str(), "I", quantidade.c_str(), 2, preco.c_str(), "$",
                                desconto.c_str()));
  if (VerificaRetornoBematech()) return false;
  // The item count rises only when the library returned 1.
  ++W().Ecf.ItensCupom;
  return true;
}

bool TImpressoraBematech::CancelaItemECF(const std::string& Numero, const std::string&, const std::string&,
                                         const std::string&, int, double) {
  if (!Ligada()) return NaoAtiva();
  Retorno(Bematech_FI_CancelaItemGenerico(Cp(Numero).c_str()));
  if (VerificaRetornoBematech()) return false;
  // Only a cancel the library took is counted.
  ++W().Ecf.ItensCancelados;
  return true;
}

// The direct printer cancels the open coupon, or else the last one; the
// library's abort would never reach it.
bool TImpressoraBematech::CancelaCupomECF(double) {
  if (!Ligada()) return NaoAtiva();
  return CancelaDireto();
}

bool TImpressoraBematech::AbortaCupomECF() {
  if (!Ligada()) return NaoAtiva();
  return CancelaDireto();
}

bool TImpressoraBematech::CancelaDireto() {
  const venda::ConsumidorECF& c = Consumidor;
  const std::string endereco = core::RetiraAcentos(c.Endereco) + " " + c.Numero;
  // Sends the document kept at the opening, with the current customer's name and only the street
  // and number.
  Retorno(Bematech_FI_CancelaCupomMFD(Cp(DocumentoCupom).c_str(), Cp(c.Nome).c_str(), Cp(endereco).c_str()));
  return !VerificaRetornoBematech();
}

// Sent with the total, as one step of the direct printer.
bool TImpressoraBematech::DescontoSubtotalECF(double valor) {
  if (!Ligada()) return NaoAtiva();
  // Only held here: no library call is made, so nothing is judged and success is returned.
  descontoDireto_ = valor;
  return true;
}

bool TImpressoraBematech::AcrescimoSubtotalECF(double valor) {
  if (!Ligada()) return NaoAtiva();
  acrescimoDireto_ = valor;
  return true;
}

bool TImpressoraBematech::TotalizaCupomECF(double) {
  if (!Ligada()) return NaoAtiva();
  const std::string desconto = rtl::FormatCurr("#0.00", rtl::Currency::FromDouble(descontoDireto_));
  const std::string acrescimo = rtl::FormatCurr("#0.00", rtl::Currency::FromDouble(acrescimoDireto_));
  // Discount and surcharge go in one call. They are cleared only on success, so a refused total
  // can be sent again with the same adjustment.
  Retorno(Bematech_FI_TotalizaCupomMFD(desconto.c_str(), acrescimo.c_str()));
  if (VerificaRetornoBematech()) return false;
  descontoDireto_ = acrescimoDireto_ = 0;
  return true;
}

bool TImpressoraBematech::PagamentoCupomECF(venda::PagamentoECF forma, double valor) {
  if (!Ligada()) return NaoAtiva();
  const std::string v = rtl::FormatCurr("#0.00", rtl::Currency::FromDouble(valor));
  // The payment form is 1-based, so form 1 reads entry 0 of the name table.
  Retorno(Bematech_FI_PagamentoCupomMFD(kNomesPagamento[static_cast<int>(forma) - 1], v.c_str()));
  return !VerificaRetornoBematech();
}

bool TImpressoraBematech::FechaCupomECF(bool avisa) {
  // With avisa false nothing is shown: an unpowered printer returns false, and the close is judged
  // by the stored code alone, without a box or refusal text.
  if (!Ligada()) return avisa ? NaoAtiva() : false;
  Retorno(Bematech_FI_FechaCupomMFD());
  return avisa ? !VerificaRetornoBematech() : ultimoRetorno == 1;
}

// ---- the printer's readings ----

int TImpressoraBematech::NumeroCupomECF() {
  // Cleared first, so a failed or unpowered read leaves it false. It is set only after a good
  // read.
  contadorLido_ = false;
  if (!Ligada()) return NaoAtiva();
  char numero[] = "      ";
  Retorno(Bematech_FI_NumeroCupom(numero));
  if (VerificaRetornoBematech()) return 0;
  contadorLido_ = true;
  return Inteiro(numero);
}

// The coupon counter, status and open coupon, read without touching the
// return a step left.
venda::EstadoCupomECF TImpressoraBematech::EstadoCupom() {
  venda::EstadoCupomECF r;
  if (!Ligada()) return r;
  char numero[] = "      ";
  int ack = 0, st1 = 0, st2 = 0;
  // Every query here bypasses Retorno, so the stored return is unchanged. Any failed query or
  // unreadable counter returns with Lido false.
  if (Bematech_FI_NumeroCupom(numero) != 1 || Digitos(numero, 6) < 0) return r;
  if (Bematech_FI_VerificaEstadoImpressora(&ack, &st1, &st2) != 1 || ack != 6) return r;
  r.Lido = true;
  r.Coo = static_cast<int>(Digitos(numero, 6));
  // st1 bit 2 marks an open coupon. If one of the later reads fails, Lido stays true and Andamento
  // stays false.
  r.Aberto = (st1 & 2) != 0;
  if (!r.Aberto) return r;
  char item[] = "    ";
  char subtotal[] = "              ", pago[] = "              ";
  if (Bematech_FI_UltimoItemVendido(item) != 1 || Bematech_FI_SubTotal(subtotal) != 1 ||
      Bematech_FI_ValorPagoCupomMFD(pago) != 1)
    return r;
  // The item count is read from 4 characters, and the subtotal and amount paid from 14 each. A
  // negative result from any of them is taken as unreadable.
  const int64_t i = Digitos(item, 4), s = Digitos(subtotal, 14), p = Digitos(pago, 14);
  if (i < 0 || s < 0 || p < 0) return r;
  r.Andamento = true;
  r.Itens = static_cast<int>(i);
  r.Subtotal = s;
  r.Pago = p;
  return r;
}

// The status's second byte says an earlier day's Z is owed.
int TImpressoraBematech::ReducaoZPendente() {
  // -1 means the answer is unknown (printer off, query failed or ack not 6), 1 means a Z is owed
  // and 0 means none is.
  if (!Ligada()) return -1;
  int ack = 0, st1 = 0, st2 = 0;
  if (Bematech_FI_VerificaEstadoImpressora(&ack, &st1, &st2) != 1 || ack != 6) return -1;
  return (st2 & 8) != 0 ? 1 : 0;
}

std::string TImpressoraBematech::NumeroSerieECF() {
  // The comma operator runs NaoAtiva for its effect and returns an empty serial.
  if (!Ligada()) return NaoAtiva(), std::string();
  // The caller judges the return.
  char serie[21];
  std::memset(serie, ' ', 20);
  serie[20] = '\0';
  Retorno(Bematech_FI_NumeroSerieMFD(serie));
  return rtl::Trim(Texto(serie));
}

// ---- the reports ----

bool TImpressoraBematech::LeituraXECF() {
  Retorno(Bematech_FI_LeituraX());
  return !VerificaRetornoBematech();
}

bool TImpressoraBematech::ReducaoZECF() {
  Retorno(Bematech_FI_ReducaoZ(nullptr, nullptr));
  return !VerificaRetornoBematech();
}

// The serial X reading, whose total is in Retorno.txt of BEMAFI32.ini's
// Path; an earlier reading's file is never taken.
void TImpressoraBematech::LeRetornoBematech(double& total) {
  std::string pasta;
  core::CaminhoBematech("", pasta);
  const std::filesystem::path arquivo = std::filesystem::path(pasta) / "Retorno.txt";
  std::error_code ec;
  // Any earlier file is removed first, with errors ignored through ec, so only this reading's file
  // can be read.
  std::filesystem::remove(arquivo, ec);
  Retorno(Bematech_FI_LeituraXSerial());
  // A refused reading or a missing file leaves total as the caller passed it.
  if (VerificaRetornoBematech() || !std::filesystem::exists(arquivo, ec)) return;
  std::ifstream f(arquivo, std::ios::binary);
  if (!f) {
    vcl::MessageDlg("Erro na leitura X.\r\nNão foi possível abrir arquivo gravado pela impressora!",
                    vcl::DlgType::Error, vcl::DlgButtons::OK);
    return;
  }
  // The whole file is read and converted from Windows-1252 to UTF-8. If TotalDoTexto finds no
  // total, total is set to 0.
  if (!TotalDoTexto(rtl::Cp1252ToUtf8(std::string(std::istreambuf_iterator<char>(f), {})), total)) total = 0;
}

// Closed whether or not the fiscal library is bound.
void TImpressoraBematech::FechaPortaECF() {
  Retorno(Bematech_FI_FechaPortaSerial());
  // The outcome is only shown in a box, since nothing is returned.
  VerificaRetornoBematech();
}

}  // namespace fiscal
