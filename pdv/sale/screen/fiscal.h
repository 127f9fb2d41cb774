#pragma once
// The fiscal printer as the sale screen sees it. The screen calls these at the
// points of the sale where the printer takes part, on the printer in force:
// the program binds the fiscal layer's (pdv/fiscal, its library and direct
// drivers) in GanchosVenda.Impressora; unbound, SemImpressora refuses.
#include <cstdint>
#include <string>

namespace venda {

struct ItemFiscal {
  std::string Codigo, Nome, Tributacao, Unidade;
  double Quantidade = 0, Unitario = 0, Total = 0, Desconto = 0;
};

// The customer a coupon of the direct printer names: the typed CPF/CNPJ of
// the sale (may be blank) and the customer's registry fields.
struct ConsumidorECF {
  std::string Documento, Nome, Endereco, Numero, Cidade, UF, CGC, CPF;
};

// What the printer itself says of its coupons: its coupon counter (COO) and
// whether a coupon is open. `Lido` false: the printer's family does not tell
// (or the reading failed), and the caller must not guess.
struct EstadoCupomECF {
  bool Lido = false;
  int Coo = 0;
  bool Aberto = false;
  // The open coupon's progress, where the family tells it (`Andamento`): the
  // items it registered (cancelled ones included), its subtotal and what it
  // was paid, in cents.
  bool Andamento = false;
  int Itens = 0;
  int64_t Subtotal = 0, Pago = 0;
};

// The payment slots of the printer's payment-name table, in its order.
enum class PagamentoECF { Dinheiro = 1, Cheque = 2, Cartao = 3, Convenio = 4, PIX = 5 };
inline constexpr int kPagamentosECF = 5;

class ImpressoraFiscal {
 public:
  virtual ~ImpressoraFiscal() = default;
  // The fiscal printer library is loaded.
  virtual bool Carregada() const = 0;
  virtual bool InicializaECF(bool inicioDia) = 0;
  virtual bool AbreCupomECF() = 0;
  // The customer of the coupons opened from now on.
  virtual void DefineConsumidorECF(const ConsumidorECF& consumidor) { (void)consumidor; }
  // Registers an item; each success counts one more item on the coupon.
  virtual bool VendeItemECF(const ItemFiscal& item) = 0;
  // Cancels item `Numero` of the open coupon (the number the printer gave it);
  // true only when the printer agreed.
  virtual bool CancelaItemECF(const std::string& Numero, const std::string& Codigo, const std::string& Descricao,
                              const std::string& Aliquota, int Ocorrencia, double Valor) {
    (void)Numero, (void)Codigo, (void)Descricao, (void)Aliquota, (void)Ocorrencia, (void)Valor;
    return false;
  }
  // Cancels the open coupon of an abandoned sale (reports its own failure);
  // true when the printer cancelled it.
  virtual bool CancelaCupomECF(double valor) {
    (void)valor;
    return false;
  }
  // Aborts the open coupon whatever the sale's state; true when aborted.
  virtual bool AbortaCupomECF() { return false; }
  // The closing of a paid coupon, each step reporting its own failure.
  virtual bool DescontoSubtotalECF(double valor) {
    (void)valor;
    return false;
  }
  // The subtotal's surcharge, given instead of a discount.
  virtual bool AcrescimoSubtotalECF(double valor) {
    (void)valor;
    return false;
  }
  virtual bool TotalizaCupomECF(double total) {
    (void)total;
    return false;
  }
  virtual bool PagamentoCupomECF(PagamentoECF forma, double valor) {
    (void)forma, (void)valor;
    return false;
  }
  // `avisa` false: a refusal is not shown (a close sent again).
  virtual bool FechaCupomECF(bool avisa = true) {
    (void)avisa;
    return false;
  }
  // Why no coupon can be printed on this printer, in the operator's words;
  // empty when it can.
  virtual std::string SemCupomFiscal() { return {}; }
  // The current coupon's number; 0 on error.
  virtual int NumeroCupomECF() { return 0; }
  // The last NumeroCupomECF got the printer's counter: its 0 is a printer
  // with no coupon yet, not a reading that failed.
  virtual bool ContadorLido() { return true; }
  // The printer's coupon counter and open coupon, read without a message.
  virtual EstadoCupomECF EstadoCupom() { return {}; }
  // The coupon's opening takes the customer's typed document and forgets
  // it, opened or not: the sale forgets it too.
  virtual bool DocumentoNaAbertura() const { return false; }
  // Each line's discount goes with its item, whatever the family: none is
  // added to the subtotal's.
  virtual bool DescontoComItem() const { return false; }
  // The subtotal's discount or surcharge goes with the total, one step: a
  // total sent again would apply it twice.
  virtual bool AjusteComTotal() const { return false; }
  // The last refusal shown was the printer asking for its Z reduction.
  virtual bool PedeReducaoZ() { return false; }
  // The last step that failed was refused by the printer for a cause it
  // named (paper, cover, the Z): it was certainly not carried out. Otherwise
  // its answer may have been lost after the printer acted.
  virtual bool RecusouPasso() { return false; }
  // The printer's serial number; empty on error.
  virtual std::string NumeroSerieECF() { return {}; }
  // The printer's number; 0 on error.
  virtual int NumeroImpressoraECF() { return 0; }
  // Asks, then prints the X report; true when printed.
  virtual bool EmiteLeituraX() { return false; }
  // Offers the Z report (asks its own confirmation); true when it was issued.
  virtual bool EmiteReducaoZ() = 0;
  // Whether the printer's status says its day needs a Z before another
  // coupon: 1 yes, 0 no, -1 its family does not tell (or the reading failed).
  virtual int ReducaoZPendente() { return -1; }
  // The serial X reading's grand total, 0 when none was read. `movimento` is
  // "A" at the till's opening and "F" at its closing.
  virtual void LeTotalizadorGeral(double& total, const std::string& movimento) {
    (void)movimento;
    total = 0;
  }
  virtual void FechaPortaECF() {}
  // Finalises the printer and frees the library when it is loaded.
  virtual void LiberaECF() {}
};

// Every call handed on to the printer `Alvo()` names: a printer chosen by a
// setting, or one a test wraps.
class ImpressoraRepassada : public ImpressoraFiscal {
 public:
  bool Carregada() const override { return Alvo().Carregada(); }
  bool InicializaECF(bool inicioDia) override { return Alvo().InicializaECF(inicioDia); }
  bool AbreCupomECF() override { return Alvo().AbreCupomECF(); }
  void DefineConsumidorECF(const ConsumidorECF& consumidor) override { Alvo().DefineConsumidorECF(consumidor); }
  bool VendeItemECF(const ItemFiscal& item) override { return Alvo().VendeItemECF(item); }
  bool CancelaItemECF(const std::string& Numero, const std::string& Codigo, const std::string& Descricao,
                      const std::string& Aliquota, int Ocorrencia, double Valor) override {
    return Alvo().CancelaItemECF(Numero, Codigo, Descricao, Aliquota, Ocorrencia, Valor);
  }
  bool CancelaCupomECF(double valor) override { return Alvo().CancelaCupomECF(valor); }
  bool AbortaCupomECF() override { return Alvo().AbortaCupomECF(); }
  bool DescontoSubtotalECF(double valor) override { return Alvo().DescontoSubtotalECF(valor); }
  bool AcrescimoSubtotalECF(double valor) override { return Alvo().AcrescimoSubtotalECF(valor); }
  bool TotalizaCupomECF(double total) override { return Alvo().TotalizaCupomECF(total); }
  bool PagamentoCupomECF(PagamentoECF forma, double valor) override { return Alvo().PagamentoCupomECF(forma, valor); }
  bool FechaCupomECF(bool avisa = true) override { return Alvo().FechaCupomECF(avisa); }
  std::string SemCupomFiscal() override { return Alvo().SemCupomFiscal(); }
  int NumeroCupomECF() override { return Alvo().NumeroCupomECF(); }
  bool ContadorLido() override { return Alvo().ContadorLido(); }
  EstadoCupomECF EstadoCupom() override { return Alvo().EstadoCupom(); }
  bool DocumentoNaAbertura() const override { return Alvo().DocumentoNaAbertura(); }
  bool DescontoComItem() const override { return Alvo().DescontoComItem(); }
  bool AjusteComTotal() const override { return Alvo().AjusteComTotal(); }
  bool PedeReducaoZ() override { return Alvo().PedeReducaoZ(); }
  bool RecusouPasso() override { return Alvo().RecusouPasso(); }
  std::string NumeroSerieECF() override { return Alvo().NumeroSerieECF(); }
  int NumeroImpressoraECF() override { return Alvo().NumeroImpressoraECF(); }
  bool EmiteLeituraX() override { return Alvo().EmiteLeituraX(); }
  bool EmiteReducaoZ() override { return Alvo().EmiteReducaoZ(); }
  int ReducaoZPendente() override { return Alvo().ReducaoZPendente(); }
  void LeTotalizadorGeral(double& total, const std::string& movimento) override {
    Alvo().LeTotalizadorGeral(total, movimento);
  }
  void FechaPortaECF() override { Alvo().FechaPortaECF(); }
  void LiberaECF() override { Alvo().LiberaECF(); }

 protected:
  virtual ImpressoraFiscal& Alvo() const = 0;
};

// No printer: nothing loaded, every call refused.
class SemImpressora : public ImpressoraFiscal {
 public:
  bool Carregada() const override { return false; }
  bool InicializaECF(bool) override { return false; }
  bool AbreCupomECF() override { return false; }
  bool VendeItemECF(const ItemFiscal&) override { return false; }
  bool EmiteReducaoZ() override { return false; }
};

// The printer in force (GanchosVenda.Impressora); SemImpressora unless the
// program or a test set one.
ImpressoraFiscal& Fiscal();
// Every call handed on to the printer in force at the moment of the call.
ImpressoraFiscal& ImpressoraDaVenda();

}  // namespace venda
