#pragma once
// The printer's fiscal day as the sale road sees it, without a widget: its
// start, and the Z reduction owed by an earlier day. Each decision reads the
// printer's status at that moment; the day whose Z is owed is kept in VOZ.INI
// so a restart offers it again. The operator is asked through Operador.
#include <string>

#include "pdv/sale/screen/fiscal.h"
#include "platform/rtl/datetime.h"

namespace fiscal {

// What the fiscal day and the coupon ask of the operator: a question
// answered yes or no (`padraoNao`: Enter answers No), and a message.
class Operador {
 public:
  virtual ~Operador() = default;
  virtual bool Pergunta(const std::string& texto, bool padraoNao = false) = 0;
  virtual void Avisa(const std::string& texto) = 0;
};

// The operator through the program's message boxes.
Operador& OperadorDialogos();

class TDiaFiscal {
 public:
  TDiaFiscal(venda::ImpressoraFiscal& impressora, Operador& operador) : ecf_(impressora), operador_(operador) {}

  // The printer's day started (InicializaECF). A start refused because the
  // printer owes a Z offers the Z and, issued, starts the day again.
  bool Inicia();

  // The day whose Z is owed, from VOZ.INI; 0 when none is noted.
  rtl::TDateTime ReducaoDevida() const;
  // Notes (0: forgets) the day whose Z is owed.
  void AnotaReducaoDevida(rtl::TDateTime dia);

  // Offers the Z of `dia` when the printer says one is due; a family that
  // cannot tell is asked with the warning that a Z with nothing owed closes
  // today's fiscal day, No its default answer. True when the Z was issued. A Z the printer still
  // owes after the question stays noted.
  bool OfereceReducao(rtl::TDateTime dia);
  // The noted Z offered again (at the start, after a restart).
  void OfereceReducaoDevida();
  // A step the printer refused: the Z is offered when its status (or the
  // refusal) says one is due; for a family that cannot tell, when the clock
  // has passed the VOZ day `diaPdv`.
  void ReducaoAposRecusa(rtl::TDateTime diaPdv);

  // The question of the Z of `dia`, with the warning when the printer
  // cannot tell whether one is owed.
  static std::string PerguntaReducao(rtl::TDateTime dia, bool semCerteza);

 private:
  // The same, `pendente` as ReducaoZPendente tells it (or 1 when a refusal
  // said the Z is owed).
  bool OfereceReducao(rtl::TDateTime dia, int pendente);
  venda::ImpressoraFiscal& ecf_;
  Operador& operador_;
};

}  // namespace fiscal
