#include "pdv/fiscal/cupom.h"

#include <optional>

#include "pdv/core/eventos.h"
#include "pdv/core/programa.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/Arredondamento.h"
#include "pdv/sale/screen/formato.h"
#include "platform/ini/inifile.h"

namespace fiscal {

namespace {

constexpr const char* kSecao = "salvo";
constexpr const char* kNumero = "cupom_ecf";
constexpr const char* kEstado = "estado_ecf";
constexpr const char* kContador = "contador_ecf";

constexpr const char* kAbandone = "\r\nA venda deve ser abandonada.";
// A step the printer may still judge: the sale waits for its answer.
constexpr const char* kConferido =
    "\r\nO passo será conferido quando a impressora responder; sem resposta, a venda deve ser abandonada.";
constexpr const char* kSemNumero = "Não foi possível ler o número do cupom fiscal na impressora.";
constexpr const char* kSemResposta = "A impressora fiscal não informou se executou o último comando deste cupom.";

core::TWinPdv& W() { return *core::WinPdv; }

// Money to the cent, as the program rounds it everywhere.
rtl::Currency AoCentavo(rtl::Currency v) { return recording::TArredondamento::Arredonda(2, v); }

int64_t Centavos(rtl::Currency v) { return AoCentavo(v).Scaled() / (rtl::Currency::kScale / 100); }

std::string Valor(rtl::Currency v) { return venda::FormataTotal(v.ToDouble()); }

}  // namespace

// ---- the note ----

std::string TCupomFiscal::EstadoAnotado() {
  const ini::TIniFile ini(core::ArquivoVozIni());
  return ini.ReadString(kSecao, kEstado, "");
}

int TCupomFiscal::NumeroAnotado() {
  const ini::TIniFile ini(core::ArquivoVozIni());
  return ini.ReadInteger(kSecao, kNumero, 0);
}

int TCupomFiscal::ContadorAnotado() {
  const ini::TIniFile ini(core::ArquivoVozIni());
  return ini.ReadInteger(kSecao, kContador, 0);
}

bool TCupomFiscal::Anota(const std::string& estado, int numero, int contador, std::string* erro) {
  // Number, state and counter in one replace of the file: a stop never
  // leaves one without the others. All empty: no note.
  const bool nota = !estado.empty();
  try {
    ini::TIniFile(core::ArquivoVozIni())
        .WriteStrings({{kSecao, kNumero, nota && numero > 0 ? std::to_string(numero) : std::string()},
                       {kSecao, kEstado, estado},
                       {kSecao, kContador, nota ? std::to_string(contador) : std::string()}});
  } catch (const std::exception& e) {
    if (erro) *erro = e.what();
    return false;
  }
  return true;
}

// ---- the opening ----

int TCupomFiscal::AberturaTomada(int contador, bool recusaConta) {
  if (recusaConta && ecf_.RecusouPasso()) return 0;
  const venda::EstadoCupomECF e = ecf_.EstadoCupom();
  if (e.Lido) return e.Aberto && e.Coo == contador + 1 ? 1 : 0;
  // A family that does not tell its open coupon: its counter moved by the
  // opening alone, nothing else was printed since the note. Unread, or
  // moved otherwise, the printer has not said.
  const int coo = ecf_.NumeroCupomECF();
  if (coo == contador + 1) return 1;
  return coo == contador && coo > 0 ? 0 : -1;
}

int TCupomFiscal::AcertaAberturaPerdida(int contador, bool recusaConta) {
  const int tomada = AberturaTomada(contador, recusaConta);
  if (tomada >= 0) return tomada;
  // The opening may have been carried out and the printer cannot say which
  // coupon it holds: one left open would refuse every item. It is aborted,
  // with its "C" header, and the next item opens the sale's.
  if (!ecf_.AbortaCupomECF()) {
    // Not aborted: the printer is asked once more (a refusal says nothing
    // of a coupon); still unknown, the "P" note is kept and the printer
    // asked again before the next opening.
    const int depois = AberturaTomada(contador, false);
    if (depois >= 0) return depois;
    estado_ = Estado::Abrindo;
    return -1;
  }
  const int lido = ecf_.NumeroCupomECF();
  const int abortado = lido > contador ? lido : contador + 1;
  // Its header owed: kept with the "P" note for the next chance.
  if (!RegistraCancelado(abortado, 0)) return -1;
  return 0;
}

bool TCupomFiscal::Abre(const venda::ConsumidorECF& consumidor) {
  // A cancelled coupon's note gives way to this one's only once its header
  // is written.
  if (!GravaCancelamentoPendente()) return false;
  // A printer that prints no coupon sells nothing: the operator is told why.
  if (const std::string motivo = ecf_.SemCupomFiscal(); !motivo.empty()) {
    operador_.Avisa(motivo);
    return false;
  }
  // An earlier opening the printer never confirmed is settled first.
  if (estado_ == Estado::Abrindo) {
    // No step was just sent: an earlier refusal says nothing now.
    const int tomada = AcertaAberturaPerdida(contadorAbrindo_, false);
    if (tomada < 0) {
      // The printer's own error was shown; a refusal asking for the Z is
      // answered as any refused opening's.
      if (AposRecusa) AposRecusa();
      return false;
    }
    estado_ = Estado::Nenhum;
    if (tomada == 0) {
      Anota(notaAnterior_.estado, notaAnterior_.numero, notaAnterior_.contador);
    } else {
      numero_ = ecf_.NumeroCupomECF();
      if (numero_ > 0 && Anota("A", numero_, contadorAbrindo_)) {
        estado_ = Estado::Aberto;
        return true;
      }
      numero_ = 0;
      estado_ = Estado::Abrindo;
      return false;
    }
  }
  // A close still owed to the previous coupon goes first: the printer opens
  // no coupon while another is open.
  notaAnterior_ = {EstadoAnotado(), NumeroAnotado(), ContadorAnotado()};
  if (notaAnterior_.estado == "F") ecf_.FechaCupomECF(false);
  aceito_ = {};
  descontado_ = totalizado_ = false;
  pendente_ = nullptr;
  estado_ = Estado::Nenhum;
  numero_ = 0;
  // A failed opening leaves the note as it found it.
  auto desfazNota = [&] { Anota(notaAnterior_.estado, notaAnterior_.numero, notaAnterior_.contador); };
  // Noted before the printer is sent the opening, with its coupon counter:
  // a stop right after the opening leaves a note the next start compares
  // with the printer.
  const int contador = ecf_.NumeroCupomECF();
  // Unread, the counter could not tell later whether the opening was
  // carried out: a coupon is opened only under a counter the printer gave.
  if (contador < 0 || (contador == 0 && !ecf_.ContadorLido())) {
    operador_.Avisa(kSemNumero);
    return false;
  }
  std::string erro;
  if (!Anota("P", 0, contador, &erro)) {
    operador_.Avisa(erro);
    return false;
  }
  ecf_.DefineConsumidorECF(consumidor);
  const bool enviado = ecf_.AbreCupomECF();
  const int tomada = enviado ? 1 : AcertaAberturaPerdida(contador, true);
  if (tomada < 0) {
    contadorAbrindo_ = contador;
    if (AposRecusa) AposRecusa();
    return false;
  }
  if (tomada == 0) {
    desfazNota();
    if (AposRecusa) AposRecusa();
    return false;
  }
  numero_ = ecf_.NumeroCupomECF();
  if (numero_ > 0 && Anota("A", numero_, contador, &erro)) {
    estado_ = Estado::Aberto;
    return true;
  }
  // A coupon without its number, or without its note, could be neither
  // recorded nor settled: it is aborted and the sale stays open.
  operador_.Avisa(numero_ > 0 ? erro : kSemNumero);
  // Not aborted: the "P" note stays for the next start to settle.
  if (!ecf_.AbortaCupomECF()) {
    numero_ = 0;
    return false;
  }
  // The aborted coupon is still the printer's last: its number, asked again.
  if (numero_ <= 0 && (numero_ = ecf_.NumeroCupomECF()) <= contador) numero_ = 0;
  const int abortado = numero_;
  numero_ = 0;
  // Its header is owed: kept with the "P" note, and written before the next
  // coupon's note, or by the next start's settlement.
  if (abortado > 0 && !RegistraCancelado(abortado, 0)) return false;
  desfazNota();
  return false;
}

// ---- steps not confirmed ----

bool TCupomFiscal::Andamento(venda::EstadoCupomECF& e) {
  e = ecf_.EstadoCupom();
  return e.Lido && e.Aberto && e.Coo == numero_ && e.Andamento;
}

bool TCupomFiscal::PassoTomado(const Juizo& tomado, const std::string& incerto) {
  const bool recusado = ecf_.RecusouPasso();
  venda::EstadoCupomECF e;
  if (Andamento(e)) {
    const int r = tomado(e);
    if (r >= 0) return r == 1;
  } else if (recusado) {
    return false;
  }
  // Judged again by the next step, once the printer tells.
  if (estado_ != Estado::Incerto) antesIncerto_ = estado_;
  estado_ = Estado::Incerto;
  pendente_ = tomado;
  textoPendente_ = incerto;
  operador_.Avisa(incerto + kConferido);
  return false;
}

bool TCupomFiscal::Reavalia(bool& respondeu) {
  respondeu = false;
  if (estado_ != Estado::Incerto) return true;
  venda::EstadoCupomECF e;
  if (!pendente_ || !Andamento(e)) return false;
  // The printer tells, and its coupon is none the step could have left.
  respondeu = true;
  if (pendente_(e) < 0) return false;
  pendente_ = nullptr;
  textoPendente_.clear();
  estado_ = antesIncerto_;
  return true;
}

bool TCupomFiscal::RecusaIncerto() {
  bool respondeu = false;
  if (Reavalia(respondeu)) return false;
  operador_.Avisa((textoPendente_.empty() ? std::string(kSemResposta) : textoPendente_) +
                  (respondeu ? kAbandone : kConferido));
  return true;
}

// ---- items ----

bool TCupomFiscal::VendeItem(const venda::ItemFiscal& item, int& numero) {
  numero = 0;
  if (!Aberto() || RecusaIncerto()) return false;
  core::TWinPdv& w = W();
  if (!ecf_.VendeItemECF(item)) {
    const int antes = w.Ecf.ItensCupom;
    // Judged now, the item counts when the printer has it. Judged later, the
    // sale has gone on without it: the printer's copy is cancelled.
    const bool tomado = PassoTomado(
        [&](const venda::EstadoCupomECF& e) {
          if (e.Itens == antes + 1) {
            ++w.Ecf.ItensCupom;
            return 1;
          }
          return e.Itens == antes ? 0 : -1;
        },
        "A impressora fiscal não informa se registrou o item.");
    if (estado_ == Estado::Incerto) {
      const venda::ItemFiscal f = item;
      pendente_ = [this, antes, f](const venda::EstadoCupomECF& e) {
        if (e.Itens == antes) return 0;
        if (e.Itens != antes + 1) return -1;
        if (!ecf_.CancelaItemECF(std::to_string(antes + 1), f.Codigo, f.Nome, f.Tributacao, 1, f.Total)) return -1;
        W().Ecf.ItensCupom = antes + 1;
        return 1;
      };
    }
    if (!tomado) return false;
  }
  numero = w.Ecf.ItensCupom;
  return true;
}

bool TCupomFiscal::CancelaItem(int numero, const std::string& codigo, const std::string& descricao,
                               const std::string& aliquota, double valor, double vivo) {
  if (RecusaIncerto()) return false;
  if (ecf_.CancelaItemECF(std::to_string(numero), codigo, descricao, aliquota, 1, valor)) return true;
  // A cancel whose answer was lost may have been carried out: the live
  // lines still hold the item, so the printer's subtotal has it or not.
  const int64_t comItem = Centavos(rtl::Currency::FromDouble(vivo));
  const int64_t semItem = comItem - Centavos(rtl::Currency::FromDouble(valor));
  return PassoTomado(
      [comItem, semItem](const venda::EstadoCupomECF& e) {
        if (e.Subtotal == semItem) {
          ++W().Ecf.ItensCancelados;
          return 1;
        }
        return e.Subtotal == comItem ? 0 : -1;
      },
      "A impressora fiscal não informa se cancelou o item.");
}

// ---- the closing ----

bool TCupomFiscal::Paga(const Fechamento& f) {
  using rtl::Currency;
  if (!Aberto() || RecusaIncerto()) return false;
  if (!descontado_ && !totalizado_ && !f.ConfereVenda) {
    operador_.Avisa("O cupom da impressora fiscal não confere com a venda.\r\nA venda deve ser abandonada.");
    return false;
  }
  const Currency desconto = AoCentavo(f.Desconto);
  const Currency total = AoCentavo(f.Total);
  // The printer keeps what it took of the subtotal: it cannot change now.
  if ((descontado_ && desconto != aceito_.Desconto) || (totalizado_ && total != aceito_.Total)) {
    const Currency dado = aceito_.Desconto;
    const std::string feito = totalizado_         ? "totalizou o cupom em " + Valor(aceito_.Total)
                              : dado < Currency() ? "recebeu o acréscimo de " + Valor(-dado)
                                                  : "recebeu o desconto de " + Valor(dado);
    operador_.Avisa("A impressora fiscal já " + feito +
                    ".\r\nO desconto e o acréscimo não podem mais mudar: feche a venda com os mesmos valores ou "
                    "abandone-a.");
    return false;
  }
  // What each means is to have paid; what they leave unpaid is received
  // later: "CONVENIO".
  Currency pagos[venda::kPagamentosECF];
  Currency falta = total;
  for (int i = 0; i < venda::kPagamentosECF; ++i) falta = falta - (pagos[i] = AoCentavo(f.Pagos[i]));
  if (falta > Currency()) pagos[3] = pagos[3] + falta;
  static const char* const kMeios[venda::kPagamentosECF] = {"Dinheiro", "Cheque", "Cartão", "Convênio", "PIX"};
  // The means that give no change go first and the cash last, so the
  // printer takes what the last payment passes the total by as the change.
  // The total is reached by the last one, never by an earlier one with later
  // means sent to a coupon already paid.
  static constexpr int kOrdem[venda::kPagamentosECF] = {1, 2, 3, 4, 0};
  Currency antes;
  for (const int i : kOrdem) {
    if (pagos[i] > Currency() && antes > Currency() && antes >= total) {
      operador_.Avisa(std::string("As formas de pagamento antes de ") + kMeios[i] +
                      " já cobrem o total da venda.\r\nRetire o valor em " + kMeios[i] +
                      " ou reduza o das anteriores.");
      return false;
    }
    antes = antes + pagos[i];
  }
  for (int i = 0; i < venda::kPagamentosECF; ++i)
    if (pagos[i] < aceito_.Pagos[i]) {
      operador_.Avisa("A impressora fiscal já recebeu " + Valor(aceito_.Pagos[i]) + " em " + kMeios[i] +
                      " neste cupom.\r\nInforme ao menos esse valor nessa forma de pagamento.");
      return false;
    }
  const int64_t centavos = Centavos(total);
  // A subtotal adjustment not confirmed: the printer's subtotal tells
  // whether it took it (with the total where the two go together).
  auto ajuste = [this, centavos, desconto, total](bool comTotal) {
    return [this, centavos, desconto, total, comTotal](const venda::EstadoCupomECF& e) {
      if (e.Subtotal == centavos + Centavos(desconto)) return 0;
      if (e.Subtotal != centavos) return -1;
      descontado_ = true;
      aceito_.Desconto = desconto;
      if (comTotal) {
        totalizado_ = true;
        aceito_.Total = total;
      }
      return 1;
    };
  };
  // Only what the printer lacks is sent: nothing is paid twice.
  if (!descontado_ && desconto != Currency()) {
    if (!(desconto > Currency() ? ecf_.DescontoSubtotalECF(desconto.ToDouble())
                                : ecf_.AcrescimoSubtotalECF((-desconto).ToDouble())) &&
        !PassoTomado(ajuste(false), kSemResposta))
      return false;
    estado_ = Estado::Pagando;
    descontado_ = true;
    aceito_.Desconto = desconto;
  }
  if (!totalizado_) {
    if (!ecf_.TotalizaCupomECF(total.ToDouble())) {
      // Sent again, a total alone does no harm; one carrying the adjustment
      // would apply it twice.
      if (!ecf_.AjusteComTotal() || desconto == Currency() || !PassoTomado(ajuste(true), kSemResposta)) return false;
    }
    estado_ = Estado::Pagando;
    totalizado_ = descontado_ = true;
    aceito_.Total = total;
    aceito_.Desconto = desconto;
  }
  Currency pago;
  for (const Currency& v : aceito_.Pagos) pago = pago + v;
  // No payment goes to a coupon that charges other than the sale.
  if (pago < total) {
    venda::EstadoCupomECF e;
    if (Andamento(e) && e.Subtotal != centavos) {
      operador_.Avisa("O subtotal do cupom na impressora fiscal (" + venda::FormataTotal(e.Subtotal / 100.0) +
                      ") difere do total da venda (" + Valor(total) +
                      ").\r\nA venda não pode ser fechada: abandone-a.");
      return false;
    }
  }
  for (const int i : kOrdem) {
    const Currency resto = pagos[i] - aceito_.Pagos[i];
    if (resto <= Currency()) continue;
    if (!ecf_.PagamentoCupomECF(static_cast<venda::PagamentoECF>(i + 1), resto.ToDouble())) {
      // Its answer lost, it may have been taken: what the printer was paid
      // tells, and a payment is never sent twice.
      const int64_t sem = Centavos(pago), com = Centavos(pago + resto);
      const Currency pagoNaSlot = pagos[i];
      const bool tomado = PassoTomado(
          [this, sem, com, i, pagoNaSlot](const venda::EstadoCupomECF& e) {
            if (e.Pago == sem) return 0;
            if (e.Pago != com) return -1;
            aceito_.Pagos[i] = pagoNaSlot;
            return 1;
          },
          kSemResposta);
      if (!tomado) return false;
    }
    estado_ = Estado::Pagando;
    aceito_.Pagos[i] = pagos[i];
    pago = pago + resto;
  }
  return pago >= total;
}

bool TCupomFiscal::Fecha() {
  // Unwritten, the note "A" and the recorded order tell the same.
  Anota("F", numero_, ContadorAnotado());
  estado_ = ecf_.FechaCupomECF() ? Estado::Fechado : Estado::Fechando;
  return estado_ == Estado::Fechado;
}

void TCupomFiscal::Retoma(int numero, bool fechado) {
  Solta();
  if (numero <= 0) return;
  numero_ = numero;
  estado_ = fechado ? Estado::Fechado : Estado::Fechando;
}

void TCupomFiscal::Termina() {
  // A refused close stays noted and is sent again before the next coupon.
  if (estado_ == Estado::Fechado) Anota("", 0, 0);
  Solta();
}

void TCupomFiscal::Solta() {
  // An opening still unknown stays to be settled before the next one.
  if (estado_ != Estado::Abrindo) estado_ = Estado::Nenhum;
  vendaConcluida_ = false;
  numero_ = 0;
  pendente_ = nullptr;
  textoPendente_.clear();
}

// ---- cancelling ----

bool TCupomFiscal::DaVendaAberto() {
  const venda::EstadoCupomECF e = ecf_.EstadoCupom();
  if (e.Lido) return e.Aberto && e.Coo == numero_;
  return operador_.Pergunta("O cupom fiscal " + std::to_string(numero_) + " ainda está aberto na impressora?");
}

bool TCupomFiscal::Cancela(double total) {
  if (!Aberto()) return true;
  // Only the sale's own coupon, open on the printer, is cancelled: with none
  // open, some families would cancel the last coupon, another sale's. A
  // coupon the printer still holds keeps the sale open.
  if (DaVendaAberto() && !ecf_.CancelaCupomECF(total)) return false;
  // Without its "C" header the note stays: the next coupon's opening, or the
  // next start, writes it.
  if (RegistraCancelado(numero_, total)) Anota("", 0, 0);
  Solta();
  return true;
}

bool TCupomFiscal::Aborta(double total) {
  if (!Aberto() || !ecf_.AbortaCupomECF()) return false;
  if (RegistraCancelado(numero_, total)) Anota("", 0, 0);
  Solta();
  return true;
}

// ---- the settlement at the start ----

void TCupomFiscal::AcertaAnotado(const Pedidos& pedidos) {
  vendaConcluida_ = false;
  const std::string estado = EstadoAnotado();
  const venda::EstadoCupomECF impressora = ecf_.EstadoCupom();
  const bool abertoNaImpressora = impressora.Lido && impressora.Aberto;
  if (estado.empty() && !abertoNaImpressora) return;
  if (!pedidos.Dono) return;
  Solta();
  const int anotado = estado == "A" || estado == "F" ? NumeroAnotado() : 0;
  auto conclui = [&](const DonoCupom& d) {
    if (pedidos.Conclui) pedidos.Conclui(d);
  };
  auto totalVenda = [&] { return pedidos.TotalVenda ? pedidos.TotalVenda() : 0.0; };
  auto grava = [&](int cupom, double total) { return GravaCancelado && GravaCancelado(cupom, total); };
  // The noted coupon's "C" header that cannot be written keeps the note:
  // the next settlement, or the next coupon's opening, writes it.
  auto cabecalho = [&](int cupom, double total) {
    if (cupom == anotado) return RegistraCancelado(cupom, total);
    grava(cupom, total);
    return true;
  };
  // A coupon no order owns is cancelled, with a "C" header for its number
  // unless it has one.
  auto cancela = [&](int cupom, bool comCabecalho) {
    if (!ecf_.AbortaCupomECF()) return false;
    const bool escrito = !comCabecalho || cabecalho(cupom, cupom == anotado ? totalVenda() : 0);
    operador_.Avisa("A venda interrompida não foi gravada e seu cupom fiscal foi cancelado.");
    return escrito;
  };
  bool acertado = true;

  // The coupon the printer holds open: closed when an order owns it (it was
  // paid), otherwise aborted.
  if (abertoNaImpressora) {
    const DonoCupom d = pedidos.Dono(impressora.Coo);
    // Its close asked: the first step had committed, so it was paid.
    const bool pago = estado == "F" && impressora.Coo == anotado;
    if ((d.achou && d.status != "C") || pago) {
      acertado = ecf_.FechaCupomECF(false);
      conclui(d);
      vendaConcluida_ = impressora.Coo == anotado;
      // A recalled order's coupon has no owner until its receipt: the saved
      // sale is restored as printed and received, never recalled again.
      if (pago && !d.achou && pedidos.PedidoRecuperadoSalvo && pedidos.PedidoRecuperadoSalvo()) {
        Retoma(anotado, acertado);
        vendaConcluida_ = false;
      }
    } else {
      acertado = cancela(impressora.Coo, !d.achou);
    }
  }

  // The printer's coupon counter, when the settlement needs it: read once.
  std::optional<int> coo;
  auto contadorImpressora = [&] {
    if (!coo) coo = impressora.Lido ? impressora.Coo : ecf_.NumeroCupomECF();
    return *coo;
  };

  // The noted coupon, when the printer does not hold it open.
  if (anotado > 0 && !(abertoNaImpressora && impressora.Coo == anotado) && contadorImpressora() > 0 &&
      anotado > contadorImpressora()) {
    // A number the printer never reached names no coupon: nothing to settle.
    core::RegistraEvento("Cupom fiscal " + std::to_string(anotado) + " anotado no VOZ.INI e não emitido (COO " +
                         std::to_string(contadorImpressora()) + " na impressora): anotação descartada.");
  } else if (anotado > 0 && !(abertoNaImpressora && impressora.Coo == anotado)) {
    const DonoCupom d = pedidos.Dono(anotado);
    // Its sale was recorded or abandoned before the stop: it is not restored.
    vendaConcluida_ = d.achou;
    if (d.achou && d.status != "C") {
      // The printer closed it; a family that does not say is sent the close
      // again, a refusal not shown, and the note waits for the next opening
      // to prove it closed.
      if (!impressora.Lido && !ecf_.FechaCupomECF(false)) acertado = false;
      conclui(d);
    } else if (d.achou) {
      // Cancelled: an order that names it too is undone.
      conclui(d);
    } else if (estado == "F") {
      // Paid, its order not yet written: a recalled order's, restored as
      // printed.
      const bool fechado = impressora.Lido || ecf_.FechaCupomECF(false);
      if (!fechado) acertado = false;
      Retoma(anotado, fechado);
    } else {
      // Opened and never paid. Not open on the printer: cancelled already
      // (by an abandon or a settlement that stopped before its header).
      if (impressora.Lido) {
        if (!cabecalho(anotado, totalVenda())) acertado = false;
      } else if (operador_.Pergunta("A venda interrompida não foi gravada.\r\nO cupom fiscal " +
                                    std::to_string(anotado) + " ainda está aberto na impressora?")) {
        acertado = cancela(anotado, true);
      } else if (!cabecalho(anotado, totalVenda())) {
        acertado = false;
      }
    }
  }

  // The opening was being sent: a coupon it opened is settled above when the
  // printer holds it open and tells; otherwise the operator says. One it
  // opened and that was aborted since (its "C" header may have failed) gets
  // its header when no order owns it.
  if (estado == "P" && !abertoNaImpressora) {
    const int aberto = ContadorAnotado() + 1;
    const int atual = contadorImpressora();
    if (atual >= aberto && !pedidos.Dono(impressora.Lido ? aberto : atual).achou) {
      if (!impressora.Lido &&
          operador_.Pergunta("Um cupom fiscal de uma venda interrompida pode ter ficado aberto na impressora (COO " +
                             std::to_string(atual) + ").\r\nEle está aberto?"))
        acertado = cancela(atual, true);
      else if (!grava(aberto, 0))
        acertado = false;
    }
  }
  if (acertado) Anota("", 0, 0);
}

bool TCupomFiscal::RegistraCancelado(int cupom, double total) {
  if (GravaCancelado && GravaCancelado(cupom, total)) return true;
  cancelamentoPendente_ = Cancelado{cupom, total, W().Venda};
  return false;
}

bool TCupomFiscal::GravaCancelamentoPendente() {
  if (!cancelamentoPendente_) return true;
  const Cancelado p = *cancelamentoPendente_;
  // Settled meanwhile (the printer's activation writes the header of a noted
  // coupon it no longer holds): nothing left to write. An opening aborted
  // for want of its "A" note keeps its "P" note.
  const std::string nota = EstadoAnotado();
  if (!(nota == "A" && NumeroAnotado() == p.cupom) && !(nota == "P" && ContadorAnotado() < p.cupom)) {
    cancelamentoPendente_.reset();
    return true;
  }
  // The header is the cancelled sale's, not the one on the screen.
  core::TWinPdv& w = W();
  const core::recVenda atual = w.Venda;
  w.Venda = p.venda;
  const bool gravou = GravaCancelado && GravaCancelado(p.cupom, p.total);
  w.Venda = atual;
  if (!gravou) return false;
  cancelamentoPendente_.reset();
  return true;
}

}  // namespace fiscal
