#pragma once
// The sale's fiscal coupon without a widget. Its state is explicit and each
// change of it is decided by what the printer answers, or by its status read
// at that moment: never by a flag set earlier. It owns the VOZ.INI note that
// outlives the program ("P" the opening is being sent, "A" open, "F" its
// close is owed) and asks the operator only through Operador.
//
// The sale screen's use, in order:
//   Abre(consumidor)       before the first item (or at the sale's start);
//   VendeItem / CancelaItem for each line, `Numero()` the coupon's number;
//   Paga(fechamento)       the subtotal, total and payments, each sent once;
//   Fecha(), then Termina() once the sale stands;
//   Cancela(total)         the abandon: the sale's own coupon, if open.
// A step whose answer was lost and that the printer cannot judge leaves the
// coupon `Incerto`: the next step asks the printer again before anything
// else is sent, and goes on when the printer tells.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "pdv/core/winpdv.h"
#include "pdv/fiscal/dia_fiscal.h"
#include "pdv/sale/screen/fiscal.h"
#include "platform/rtl/currency.h"

namespace fiscal {

class TCupomFiscal {
 public:
  enum class Estado {
    Nenhum,    // no coupon for the sale
    Abrindo,   // the opening's answer was lost and the printer has not told yet ("P")
    Aberto,    // open for the sale, every step confirmed ("A")
    Incerto,   // open; a step's answer was lost and the printer has not told yet
    Pagando,   // open; part of its closing (subtotal, total, payments) taken
    Fechando,  // its close sent and refused: owed ("F")
    Fechado,   // closed on the printer; the note goes once the sale stands
  };

  // What the close charges: the subtotal's discount less its surcharge, the
  // total, and what each payment slot pays (in slot order).
  struct Fechamento {
    rtl::Currency Desconto, Total;
    rtl::Currency Pagos[venda::kPagamentosECF];
    // The sale's live lines are the coupon's items, each with its number.
    bool ConfereVenda = true;
  };

  TCupomFiscal(venda::ImpressoraFiscal& impressora, Operador& operador) : ecf_(impressora), operador_(operador) {}

  // The "C" header of coupon `cupom`, cancelled on the printer for `total`,
  // written with the sale as it stands; false when it could not be written.
  std::function<bool(int cupom, double total)> GravaCancelado;
  // A refused opening: the fiscal day's answer to the refusal (the Z owed).
  std::function<void()> AposRecusa;

  Estado Situacao() const { return estado_; }
  // Its close was sent: taken (Fechado) or owed (Fechando).
  bool Fechou() const { return estado_ == Estado::Fechado || estado_ == Estado::Fechando; }
  // The sale has its coupon: opened on the printer for it, until the sale
  // ends (recorded, abandoned) whatever the coupon's state since.
  bool Aberto() const { return estado_ != Estado::Nenhum && estado_ != Estado::Abrindo; }
  // The coupon's number (COO); 0 while there is none.
  int Numero() const { return numero_; }
  // What the printer took of the closing so far (by slot: Pagos).
  const Fechamento& Aceito() const { return aceito_; }

  // Opens the sale's coupon, the note "P" written before it is sent. An
  // opening whose answer was lost is judged by the printer: the coupon open
  // under the noted counter plus one is the sale's; when the printer cannot
  // say, a coupon it may hold is aborted with its "C" header. False: no
  // coupon for the sale.
  bool Abre(const venda::ConsumidorECF& consumidor);
  // Registers an item; true when the printer took it (`numero` its number
  // on the coupon).
  bool VendeItem(const venda::ItemFiscal& item, int& numero);
  // Cancels item `numero` of `valor`; `vivo` is the sale's total still
  // holding the item. True when the printer cancelled it.
  bool CancelaItem(int numero, const std::string& codigo, const std::string& descricao, const std::string& aliquota,
                   double valor, double vivo);
  // Sends what the printer still lacks of the closing; true when paid.
  bool Paga(const Fechamento& f);
  // Notes "F" and sends the close; true when the printer closed it. The
  // coupon stays the sale's (`Numero()`, state Fechado, or Fechando when the
  // close is owed) until Termina.
  bool Fecha();
  // A recalled order's coupon `numero` closed before a restart (its close
  // owed when not `fechado`): the restored sale's again, until Termina.
  void Retoma(int numero, bool fechado);
  // The sale stands: a closed coupon's note goes ("F" stays when its close
  // is owed) and the sale has no coupon any more.
  void Termina();
  // The abandon: the sale's own coupon, still open on the printer, is
  // cancelled and gets its "C" header for `total`. False when the printer
  // keeps it (the sale stays open).
  bool Cancela(double total);
  // Aborts the sale's coupon whatever its state (a recall that stopped
  // part-way), with its "C" header for `total`; true when aborted.
  bool Aborta(double total);
  // The sale's coupon is no longer this model's (an abandon, a settlement);
  // an opening still unknown stays, settled before the next opening.
  void Solta();

  // Refuses a step while the coupon is uncertain and the printer still does
  // not tell (the operator told); true when refused.
  bool RecusaIncerto();
  // The sale's own coupon is open on the printer: asked to it, or to the
  // operator when its family does not tell.
  bool DaVendaAberto();
  // The "C" header of coupon `cupom`, cancelled for `total` (GravaCancelado).
  // One that cannot be written is owed, with the sale it cancelled: written
  // before the next opening while the note still names its coupon, and no
  // coupon opens until it is. True when written.
  bool RegistraCancelado(int cupom, double total);

  // The order a coupon of this printer belongs to among this station's
  // orders (or, once transferred, the back office's), and its status.
  struct DonoCupom {
    bool achou = false, retaguarda = false;
    std::string status;
  };
  // What the settlement at the start asks of the station's orders.
  struct Pedidos {
    // The order of coupon `cupom`; unset when the orders cannot be read.
    std::function<DonoCupom(int cupom)> Dono;
    // The recording of a paid coupon's order `dono`, completed.
    std::function<void(const DonoCupom& dono)> Conclui;
    // The interrupted sale's total (its coupon's "C" header).
    std::function<double()> TotalVenda;
    // VOZ.INI saves a recalled order's sale.
    std::function<bool()> PedidoRecuperadoSalvo;
  };
  // At the start: the coupon the note names, and any coupon the printer
  // holds open, settled against the orders: closed when an order owns it
  // (it was paid), otherwise aborted with its "C" header. The note goes
  // once all is settled. A recalled order's coupon closed before the stop
  // is the restored sale's again (Fechou).
  void AcertaAnotado(const Pedidos& pedidos);
  // The last settlement found the noted coupon's sale ended before the stop
  // (recorded, or abandoned under its coupon): it is not restored. Forgotten
  // once the sale's coupon is let go (Solta).
  bool VendaConcluida() const { return vendaConcluida_; }

  // The VOZ.INI note: its state ("", "P", "A", "F"), coupon number and the
  // counter read before the opening.
  static std::string EstadoAnotado();
  static int NumeroAnotado();
  static int ContadorAnotado();
  // Writes the three in one replace; "" clears the note. False when VOZ.INI
  // could not be written (`erro` says why).
  static bool Anota(const std::string& estado, int numero, int contador, std::string* erro = nullptr);

 private:
  // A step sent and not confirmed, judged by the coupon's progress: 1 taken,
  // 0 not, -1 the printer cannot tell.
  using Juizo = std::function<int(const venda::EstadoCupomECF&)>;
  bool PassoTomado(const Juizo& tomado, const std::string& incerto);
  // The uncertain step judged again; true when the coupon may go on.
  // `respondeu`: the printer told, and nothing the step left matches.
  bool Reavalia(bool& respondeu);
  // An opening not confirmed, judged by the printer: 1 carried out (the
  // coupon under `contador` plus one is open), 0 not, -1 it cannot say.
  // `recusaConta`: a refusal for a cause of the last step says not.
  int AberturaTomada(int contador, bool recusaConta);
  // The same, a coupon the printer may hold unread aborted with its "C"
  // header (0); -1 still unknown (state Abrindo, the "P" note kept).
  int AcertaAberturaPerdida(int contador, bool recusaConta);
  bool Andamento(venda::EstadoCupomECF& e);

  venda::ImpressoraFiscal& ecf_;
  Operador& operador_;
  Estado estado_ = Estado::Nenhum;
  int numero_ = 0;
  Fechamento aceito_;
  bool totalizado_ = false, descontado_ = false;
  // The uncertain step: its judgement once the printer tells, and the text
  // said while it does not.
  Juizo pendente_;
  std::string textoPendente_;
  Estado antesIncerto_ = Estado::Aberto;
  // A "C" header owed, with the sale it cancelled.
  struct Cancelado {
    int cupom = 0;
    double total = 0;
    core::recVenda venda;
  };
  std::optional<Cancelado> cancelamentoPendente_;
  // Writes the owed header; false when it still cannot be written.
  bool GravaCancelamentoPendente();
  // The note the opening found, put back when it opened nothing; the counter
  // noted by an opening still unknown.
  struct Nota {
    std::string estado;
    int numero = 0, contador = 0;
  } notaAnterior_;
  int contadorAbrindo_ = 0;
  bool vendaConcluida_ = false;
};

}  // namespace fiscal
