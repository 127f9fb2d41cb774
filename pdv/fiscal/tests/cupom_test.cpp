// The sale's coupon model on the simulated printers of every family VOZ
// sells on, both paths.
#include "pdv/fiscal/cupom.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/winpdv.h"
#include "pdv/fiscal/ecf.h"
#include "pdv/fiscal/tests/ecf_simulada.h"
#include "platform/ecf/sim/sim_test_api.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/tests/temp_dir.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using fiscal::TCupomFiscal;
using rtl::Currency;
using vcl::testing::ScriptedDialogs;
using Estado = TCupomFiscal::Estado;

struct OperadorTeste : fiscal::Operador {
  std::deque<bool> respostas;
  std::vector<std::string> perguntas, avisos;
  bool Pergunta(const std::string& texto) override {
    perguntas.push_back(texto);
    if (respostas.empty()) return ADD_FAILURE() << "unexpected question: " << texto, false;
    const bool r = respostas.front();
    respostas.pop_front();
    return r;
  }
  void Avisa(const std::string& texto) override { avisos.push_back(texto); }
};

// The printer's own error boxes of a fault, each answered OK and kept.
class ErrosAceitos : public vcl::DialogService {
 public:
  ErrosAceitos() : anterior_(vcl::setDialogs(this)) {}
  ~ErrosAceitos() override { vcl::setDialogs(anterior_); }
  vcl::ModalResult show(const vcl::DialogCall& call) override {
    textos.push_back(call.text);
    return vcl::ModalResult::OK;
  }
  std::vector<std::string> textos;

 private:
  vcl::DialogService* anterior_;
};

// The printer in force, with a step of the test run right after a call.
class ImpressoraComPasso : public venda::ImpressoraRepassada {
 public:
  explicit ImpressoraComPasso(venda::ImpressoraFiscal& alvo) : alvo_(alvo) {}
  std::function<void()> antesDaAbertura, depoisDoItem;
  bool AbreCupomECF() override {
    if (antesDaAbertura) std::exchange(antesDaAbertura, nullptr)();
    return Alvo().AbreCupomECF();
  }
  bool VendeItemECF(const venda::ItemFiscal& item) override {
    const bool r = Alvo().VendeItemECF(item);
    if (depoisDoItem) std::exchange(depoisDoItem, nullptr)();
    return r;
  }

 protected:
  venda::ImpressoraFiscal& Alvo() const override { return alvo_; }

 private:
  venda::ImpressoraFiscal& alvo_;
};

// A family as VOZ.INI names it (tiNenhuma: the direct path, Termica "SIM"),
// the simulated printer behind it, and whether the library reads its coupon
// number (without it no coupon can be the sale's).
struct Familia {
  core::TTipoImpressora modelo;
  const char* simulador;
  bool numera = true;
};
constexpr Familia kFamilias[] = {
    {core::tiNCR_II, "ECFDLL32"},         {core::tiBematech_II, "MP20FI32"}, {core::tiSweda, "SERSWEDA"},
    {core::tiSchalter_30, "DLL32PHI"},    {core::tiElgin, "ECF32M", false},  {core::tiYanco, "Y8000"},
    {core::tiCorisco, "ECFCOM32", false}, {core::tiUrano, "DLLLOG32"},       {core::tiSigtron, "FS345_32", false},
    {core::tiZanthus_IZ_10, "ZAPIF"},     {core::tiNenhuma, "BEMAFI32"},
};
constexpr const char* kSemNumero = "Não foi possível ler o número do cupom fiscal na impressora.";

const venda::ItemFiscal kItens[] = {{"000001", "ARROZ", "17,00", "UN", 1, 10, 10, 0},
                                    {"000002", "FEIJAO", "17,00", "UN", 2, 4.5, 9, 0}};

class CupomFiscal : public fiscal_test::EcfSimulada {
 protected:
  // The family's printer, fresh, its day started today, no coupon noted.
  void Liga(const Familia& f) {
    EcfSimulada::Liga(f.modelo, f.simulador);
    ecfsim::test::PreloadRates(f.simulador, {{'T', 1700}});
    ScriptedDialogs dlg;
    ASSERT_TRUE(ecf_.InicializaECF(true)) << ::testing::PrintToString(dlg.texts());
    TCupomFiscal::Anota("", 0, 0);
  }
  // A model over the printer with the "C" headers it asks for kept.
  TCupomFiscal Modelo() {
    TCupomFiscal c(impressora_, op_);
    c.GravaCancelado = [this](int cupom, double total) {
      cancelados_.push_back({cupom, total});
      return true;
    };
    return c;
  }
  // The sale of both items, paid in cash and closed; the printer's coupon
  // is then the sale's, item for item and paid in full.
  void CompletaVenda(TCupomFiscal& c, const Familia& f, int itensAntes = 0) {
    int numero = 0;
    for (const venda::ItemFiscal& i : kItens) {
      ASSERT_TRUE(c.VendeItem(i, numero)) << ::testing::PrintToString(op_.avisos);
      EXPECT_EQ(numero, ++itensAntes);
    }
    TCupomFiscal::Fechamento pago;
    pago.Total = Currency::FromInt(19);
    pago.Pagos[0] = Currency::FromInt(20);
    ASSERT_TRUE(c.Paga(pago)) << ::testing::PrintToString(op_.avisos);
    EXPECT_EQ(c.Situacao(), Estado::Pagando);
    EXPECT_EQ(TCupomFiscal::EstadoAnotado(), "A");
    const int numeroCupom = c.Numero();
    ASSERT_TRUE(c.Fecha());
    c.Termina();
    EXPECT_EQ(c.Situacao(), Estado::Nenhum);
    EXPECT_EQ(TCupomFiscal::EstadoAnotado(), "");
    const ecfsim::State s = ecfsim::test::ReadState(f.simulador);
    EXPECT_EQ(s.doc, ecfsim::Doc::None);
    EXPECT_EQ(s.last_coupon.coo, numeroCupom);
    EXPECT_TRUE(s.last_coupon.closed);
    EXPECT_EQ(s.last_coupon.Net(), 1900);
    EXPECT_EQ(s.last_coupon.Paid(), 2000);
  }

  ImpressoraComPasso impressora_{ecf_};
  OperadorTeste op_;
  std::vector<std::pair<int, double>> cancelados_;
};

// A whole sale: the "A" note names the coupon the printer holds open, the
// items take the printer's numbers, and the closed coupon is the sale's.
TEST_F(CupomFiscal, AWholeSaleOnEveryFamily) {
  for (const Familia& f : kFamilias) {
    SCOPED_TRACE(f.simulador);
    Liga(f);
    ErrosAceitos dlg;
    TCupomFiscal c = Modelo();
    if (!f.numera) {
      // A coupon that could never be recorded is aborted, with its header.
      EXPECT_FALSE(c.Abre({}));
      EXPECT_EQ(op_.avisos, std::vector<std::string>{kSemNumero});
      EXPECT_EQ(ecfsim::test::ReadState(f.simulador).doc, ecfsim::Doc::None);
      EXPECT_EQ(c.Situacao(), Estado::Nenhum);
      EXPECT_EQ(TCupomFiscal::EstadoAnotado(), "");
      op_.avisos.clear();
      continue;
    }
    ASSERT_TRUE(c.Abre({})) << ::testing::PrintToString(dlg.textos) << ::testing::PrintToString(op_.avisos);
    EXPECT_EQ(c.Situacao(), Estado::Aberto);
    const ecfsim::State s = ecfsim::test::ReadState(f.simulador);
    EXPECT_EQ(s.doc, ecfsim::Doc::Coupon);
    EXPECT_EQ(c.Numero(), s.coupon.coo);
    EXPECT_EQ(TCupomFiscal::EstadoAnotado(), "A");
    EXPECT_EQ(TCupomFiscal::NumeroAnotado(), s.coupon.coo);
    CompletaVenda(c, f);
    EXPECT_TRUE(cancelados_.empty());
    EXPECT_TRUE(dlg.textos.empty()) << ::testing::PrintToString(dlg.textos);
  }
}

}  // namespace
