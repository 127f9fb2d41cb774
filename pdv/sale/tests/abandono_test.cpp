// Abandoning a sale: the refusal while the printer's coupon is open and
// empty, the question, the cancelled coupon's header, the temporary sale
// table emptied and the stock reservations given back exactly.
#include <QLineEdit>
#include <QTreeWidget>

#include <filesystem>
#include <optional>

#include "pdv/core/programa.h"
#include "pdv/core/sessao.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/reservas.h"
#include "pdv/sale/recording/tests/sempre_sim.h"
#include "pdv/sale/screen/fiscal.h"
#include "pdv/sale/tests/venda_fixture.h"
#include "platform/ini/inifile.h"
#include "platform/paradox/tests/fault_sweep.h"
#include "platform/rtl/convert.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

const std::string kPergunta = "Abandonar rotina de venda que está em andamento ?";
// This printer does not tell whether its coupon is open: the operator says.
const std::string kAberto = "O cupom fiscal 4321 ainda está aberto na impressora?";
const std::string kRecusa =
    "Para cancelar o cupom aberto na ECF é necessário\r\nque tenha sido inserido no mínimo 1 item no cupom!";
// Company 9 does not exist: no order number, so no header is written.
const std::string kSemEmpresa = "Empresa 9 não encontrada";
const std::string kSaldo =
    "Saldo disponível é menor que saldo solicitado na venda \r\nDeseja deixar o saldo negativo no estoque e "
    "continuar?";

// The fiscal printer as the sale screen sees it, recording the calls.
struct ImpressoraTeste : venda::ImpressoraFiscal {
  bool abre = true, aceita = true;
  std::vector<double> cancelados;
  bool Carregada() const override { return true; }
  bool InicializaECF(bool) override { return true; }
  bool AbreCupomECF() override {
    if (abre) core::WinPdv->Ecf.ItensCupom = 0;
    return abre;
  }
  // The customer's document, as the last opening was given it; whether the
  // printer takes it there (the direct one does).
  std::string documento;
  bool tomaDocumento = false;
  void DefineConsumidorECF(const venda::ConsumidorECF& c) override { documento = c.Documento; }
  bool DocumentoNaAbertura() const override { return tomaDocumento; }
  bool VendeItemECF(const venda::ItemFiscal&) override {
    if (aceita) ++core::WinPdv->Ecf.ItensCupom;
    return aceita;
  }
  bool cancela = true;
  bool CancelaCupomECF(double valor) override {
    cancelados.push_back(valor);
    return cancela;
  }
  int coo = 4321;
  int NumeroCupomECF() override { return coo; }
  // What the printer says of its coupons; unread: the family does not tell.
  venda::EstadoCupomECF estado;
  venda::EstadoCupomECF EstadoCupom() override { return estado; }
  // Its refusals are the printer's own (paper out): nothing was taken.
  bool RecusouPasso() override { return true; }
  int abortos = 0, fechamentos = 0;
  bool fecha = true;
  bool AbortaCupomECF() override { return ++abortos, cancela; }
  bool FechaCupomECF(bool) override { return ++fechamentos, fecha; }
  bool EmiteReducaoZ() override { return false; }
};

class Abandono : public venda_test::Venda {
 protected:
  void SetUp() override {
    Venda::SetUp();
    core::EmpresaAtual = 1;
    TbEmp.First();
    TbEmp.Edit();
    TbEmp.FieldByName("pen_emp")->SetAsInteger(70);
    TbEmp.Post();
  }
  void TearDown() override {
    core::EmpresaAtual = 0;
    Venda::TearDown();
  }
  // Mode "venda" with the printer in use and active, on `modelo`.
  void ComImpressora(core::TTipoImpressora modelo) {
    venda::GanchosVenda.Impressora = &ecf;
    Prepara("modo=venda\r\nCampos_Valor=sim\r\n");
    w().Ecf.EmUso = w().Ecf.Ativa = true;
    w().Ecf.Modelo = modelo;
    w().Ecf.NumeroImpressora = 3;
    w().Ecf.NumeroSerie = "BE0123456789";
  }
  // Esc through the dispatcher, as the key hook sends it.
  void Esc() { EXPECT_EQ(form->TrataTeclaFuncao(Qt::Key_Escape, false), 0); }
  std::vector<std::vector<std::string>> Cabecalhos() {
    std::vector<std::vector<std::string>> r;
    TbVenPdv.Refresh();
    for (TbVenPdv.First(); !TbVenPdv.Eof(); TbVenPdv.Next()) {
      std::vector<std::string> l;
      for (const char* c : {"PED_MSA", "STA_MSA", "NNF_MSA", "CPF_MSA", "TOT_MSA", "NEQ_MSA", "NSF_MSA", "FLG_MSA"})
        l.push_back(TbVenPdv.FieldByName(c)->AsString());
      r.push_back(l);
    }
    return r;
  }
  // The VOZ.INI note: its state and coupon number.
  static std::string Nota() {
    ini::TIniFile ini(core::ArquivoVozIni());
    return ini.ReadString("salvo", "estado_ecf", "") + " " + ini.ReadString("salvo", "cupom_ecf", "");
  }
  ImpressoraTeste ecf;
};

TEST_F(Abandono, EmptyCouponHoldsTheSaleExceptOnZanthus) {
  struct Caso {
    core::TTipoImpressora modelo;
    bool recusa;
  };
  for (const Caso& c : {Caso{core::tiBematech_II, true}, Caso{core::tiSweda, true}, Caso{core::tiZanthus_2e, false},
                        Caso{core::tiZanthus_QZ_1000, false}}) {
    SCOPED_TRACE(c.modelo);
    ComImpressora(c.modelo);
    AbreVenda();
    ScriptedDialogs dlg;
    if (c.recusa)
      dlg.expect(kRecusa, vcl::DlgType::Information, vcl::DlgButtons::OK, ModalResult::OK);
    else
      dlg.expect(kPergunta, vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo, ModalResult::No);
    Esc();
    EXPECT_EQ(w().Venda.Aberta, 1);
    EXPECT_TRUE(ecf.cancelados.empty());
    EXPECT_TRUE(Cabecalhos().empty());
  }
  // Once an item is on the coupon the abandon goes on.
  ComImpressora(core::tiBematech_II);
  AbreVenda();
  ScriptedDialogs dlg;
  Item("7891000100103");
  dlg.expect(kPergunta, ModalResult::No);
  Esc();
  EXPECT_EQ(w().Venda.Aberta, 1);
  EXPECT_EQ(form->LinhasItens(), 1);
}

// The customer's typed document goes to the coupon's opening; a printer that
// takes it there leaves the sale without it, opened or not, and another
// leaves it to the sale's own documents.
TEST_F(Abandono, TheTypedDocumentIsForgottenWhereThePrinterTookItAtTheOpening) {
  ComImpressora(core::tiBematech_II);
  for (const bool toma : {false, true})
    for (const bool abre : {true, false}) {
      SCOPED_TRACE(std::string(toma ? "toma" : "não toma") + (abre ? ", aberto" : ", recusado"));
      ecf.tomaDocumento = toma;
      ecf.abre = abre;
      ecf.documento.clear();
      form->DocumentoConsumidor = "123.456.789-09";
      ScriptedDialogs nenhum;
      EXPECT_EQ(form->AbreCupomVenda(), abre);
      EXPECT_EQ(ecf.documento, "123.456.789-09");
      EXPECT_EQ(form->DocumentoConsumidor, toma ? "" : "123.456.789-09");
    }
}

TEST_F(Abandono, YesCancelsTheCouponAndRecordsItsHeader) {
  ComImpressora(core::tiBematech_II);
  AbreVenda();
  ScriptedDialogs dlg;
  Item("7891000100103");
  Item("22");
  dlg.expect(kPergunta, ModalResult::Yes);
  dlg.expect(kAberto, ModalResult::Yes);
  Esc();
  EXPECT_EQ(ecf.cancelados, std::vector<double>{11.0});
  EXPECT_EQ(Cabecalhos(),
            (std::vector<std::vector<std::string>>{{"71", "C", "4321", "4321", "11", "3", "BE0123456789", "1"}}));
  TbEmp.Refresh();
  TbEmp.First();
  EXPECT_EQ(TbEmp.FieldByName("pen_emp")->AsInteger(), 71);
  EXPECT_EQ(w().Venda.Aberta, 0);
  EXPECT_EQ(w().CodigoDialogo, core::dlgNenhum);
  EXPECT_TRUE(LinhasTmp().empty());
  EXPECT_EQ(form->LinhasItens(), 0);
  EXPECT_TRUE(form->Ed_Vend->isEnabled() && form->Ed_Cond->isEnabled() && form->Ed_Cli->isEnabled());
  for (QLineEdit* e : {form->Ed_Total, form->Ed_Recebido, form->Ed_Troco}) EXPECT_EQ(e->text().toStdString(), "0,00");
  EXPECT_EQ(w().Venda.Pedido, 0);  // the sale part of the session is cleared
}

TEST_F(Abandono, RefusedCancelKeepsTheSaleOpenWithoutHeader) {
  ecf.cancela = false;
  ComImpressora(core::tiBematech_II);
  AbreVenda();
  ScriptedDialogs dlg;
  Item("7891000100103");
  dlg.expect(kPergunta, ModalResult::Yes);
  dlg.expect(kAberto, ModalResult::Yes);
  Esc();
  EXPECT_EQ(ecf.cancelados.size(), 1u);
  EXPECT_EQ(w().Venda.Aberta, 1);
  EXPECT_TRUE(Cabecalhos().empty());
  EXPECT_EQ(form->LinhasItens(), 1);
  EXPECT_EQ(LinhasTmp().size(), 1u);
  // Once the printer cancels, the abandon goes through.
  ecf.cancela = true;
  dlg.expect(kPergunta, ModalResult::Yes);
  dlg.expect(kAberto, ModalResult::Yes);
  Esc();
  EXPECT_EQ(w().Venda.Aberta, 0);
  EXPECT_EQ(Cabecalhos().size(), 1u);
}

// The printer cancelled the coupon but its "C" header could not be written:
// the note keeps naming it, and no later coupon's note takes its place
// before that header is written, once, as the abandoned sale's.
TEST_F(Abandono, ACancelledCouponsHeaderThatFailedIsWrittenBeforeTheNextCoupon) {
  ComImpressora(core::tiBematech_II);
  AbreVenda();
  ScriptedDialogs dlg;
  Item("7891000100103");
  Item("22");
  core::EmpresaAtual = 9;  // no order number for the header
  dlg.expect(kPergunta, ModalResult::Yes);
  dlg.expect(kAberto, ModalResult::Yes);
  dlg.expect(kSemEmpresa, ModalResult::OK);
  Esc();
  EXPECT_EQ(ecf.cancelados.size(), 1u);
  EXPECT_EQ(w().Venda.Aberta, 0);
  EXPECT_TRUE(Cabecalhos().empty());
  EXPECT_EQ(Nota(), "A 4321");
  // The next sale while the header still fails: no coupon over the note.
  ecf.coo = 4322;
  dlg.expect(kSemEmpresa, ModalResult::OK);
  DigitaCabecalho("6");
  EXPECT_EQ(w().Venda.Aberta, 1);
  EXPECT_FALSE(form->Cupom().Aberto());
  EXPECT_EQ(Nota(), "A 4321");
  EXPECT_TRUE(Cabecalhos().empty());
  // The fault gone: the item opens the coupon after the header is written.
  core::EmpresaAtual = 1;
  Item("22");
  EXPECT_TRUE(form->Cupom().Aberto());
  EXPECT_EQ(Nota(), "A 4322");
  EXPECT_EQ(Cabecalhos(),
            (std::vector<std::vector<std::string>>{{"71", "C", "4321", "4321", "11", "3", "BE0123456789", "1"}}));
  TbVenPdv.Refresh();
  TbVenPdv.First();
  EXPECT_EQ(TbVenPdv.FieldByName("VEN_MSA")->AsInteger(), 5);  // the abandoned sale's seller
  EXPECT_EQ(w().Venda.Pedido, 0);                              // the sale on the screen keeps its own
  EXPECT_EQ(w().Venda.Vendedor, 6);
  EXPECT_EQ(form->LinhasItens(), 1);
}

TEST_F(Abandono, EachLineKeepsItsNumberOnTheCoupon) {
  ComImpressora(core::tiBematech_II);
  AbreVenda();
  ScriptedDialogs dlg;
  Item("7891000100103");
  ecf.aceita = false;  // refused: no line, no row, no number spent
  Item("22");
  ecf.aceita = true;
  Item("22");
  EXPECT_EQ(LinhasTmp({"ITE_TMP", "NIC_TMP"}),
            (std::vector<std::vector<std::string>>{{"000001", "1"}, {"000002", "2"}}));
}

// The coupon the VOZ.INI note names is settled at the printer's activation:
// open on the printer and never recorded, it is aborted with its "C" header;
// with its close already asked, the close is sent again. A printer that does
// not tell whether a coupon is open: the operator says before the abort.
TEST_F(Abandono, NotedCouponIsSettledAtActivation) {
  ComImpressora(core::tiBematech_II);
  auto nota = [&](const char* estado, int numero) {
    ini::TIniFile ini(core::ArquivoVozIni());
    ini.WriteInteger("salvo", "cupom_ecf", numero);
    ini.WriteString("salvo", "estado_ecf", estado);
  };
  auto estado = [&] { return ini::TIniFile(core::ArquivoVozIni()).ReadString("salvo", "estado_ecf", ""); };
  {
    ScriptedDialogs dlg;
    nota("A", 77);
    ecf.estado = {true, 77, true};
    ecf.cancela = false;  // a refused abort keeps the note for the next activation
    form->AtivaECF();
    EXPECT_EQ(ecf.abortos, 1);
    EXPECT_TRUE(Cabecalhos().empty());
    EXPECT_EQ(estado(), "A");
    ecf.cancela = true;
    dlg.expect("A venda interrompida não foi gravada e seu cupom fiscal foi cancelado.", ModalResult::OK);
    form->AtivaECF();
    EXPECT_EQ(ecf.abortos, 2);
    ASSERT_EQ(Cabecalhos().size(), 1u);
    EXPECT_EQ(Cabecalhos()[0][1], "C");
    EXPECT_EQ(Cabecalhos()[0][3], "77");
    EXPECT_EQ(estado(), "");
    // Its "C" header found: nothing is sent.
    nota("A", 77);
    ecf.estado.Aberto = false;
    form->AtivaECF();
    EXPECT_EQ(ecf.abortos + ecf.fechamentos, 2);
    EXPECT_EQ(estado(), "");
  }
  {
    // The family does not tell: asked, and only a "Yes" aborts.
    ScriptedDialogs dlg;
    ecf.estado = {};
    const std::string pergunta =
        "A venda interrompida não foi gravada.\r\nO cupom fiscal 79 ainda está aberto na impressora?";
    nota("A", 79);
    dlg.expect(pergunta, ModalResult::No);
    form->AtivaECF();
    EXPECT_EQ(ecf.abortos, 2);
    EXPECT_EQ(estado(), "");
    nota("A", 80);
    dlg.expect("A venda interrompida não foi gravada.\r\nO cupom fiscal 80 ainda está aberto na impressora?",
               ModalResult::Yes);
    dlg.expect("A venda interrompida não foi gravada e seu cupom fiscal foi cancelado.", ModalResult::OK);
    form->AtivaECF();
    EXPECT_EQ(ecf.abortos, 3);
    EXPECT_EQ(estado(), "");
    // Each noted coupon gets its "C" header once.
    ASSERT_EQ(Cabecalhos().size(), 3u);
    EXPECT_EQ(Cabecalhos()[1][3], "79");
    EXPECT_EQ(Cabecalhos()[2][3], "80");
  }
  // Closing asked: sent again silently; kept while refused.
  ScriptedDialogs dlg;
  nota("F", 78);
  ecf.fecha = false;
  form->AtivaECF();
  EXPECT_EQ(ecf.fechamentos, 1);
  EXPECT_EQ(estado(), "F");
  ecf.fecha = true;
  form->AtivaECF();
  EXPECT_EQ(ecf.fechamentos, 2);
  EXPECT_EQ(estado(), "");
  EXPECT_EQ(ecf.abortos, 3);
  EXPECT_EQ(Cabecalhos().size(), 3u);
}

// The settlement cancels the noted coupon (aborted while the printer held it
// open, or found no longer open) but its "C" header cannot be written: the
// note stays, and the header is written once, by the next settlement or
// before the next coupon's note takes its place.
TEST_F(Abandono, ASettledCouponsHeaderThatFailedKeepsItsNote) {
  ComImpressora(core::tiBematech_II);
  const std::string cancelado = "A venda interrompida não foi gravada e seu cupom fiscal foi cancelado.";
  struct Caso {
    int cupom;
    bool aberto;     // the printer still holds it open
    bool novoCupom;  // then the next coupon opens, else the printer is activated again
  } casos[] = {{77, true, false}, {78, false, true}};
  size_t cabecalhos = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.cupom);
    {
      ini::TIniFile ini(core::ArquivoVozIni());
      ini.WriteInteger("salvo", "cupom_ecf", c.cupom);
      ini.WriteString("salvo", "estado_ecf", "A");
    }
    const int abortos = ecf.abortos;
    ecf.estado = {true, c.cupom, c.aberto};
    core::EmpresaAtual = 9;  // no order number for the header
    ScriptedDialogs dlg;
    dlg.expect(kSemEmpresa, ModalResult::OK);
    if (c.aberto) dlg.expect(cancelado, ModalResult::OK);
    form->AtivaECF();
    EXPECT_EQ(ecf.abortos, abortos + (c.aberto ? 1 : 0));
    EXPECT_EQ(Cabecalhos().size(), cabecalhos);
    EXPECT_EQ(Nota(), "A " + std::to_string(c.cupom));
    core::EmpresaAtual = 1;
    ecf.estado.Aberto = false;  // aborted
    if (c.novoCupom) {
      ecf.coo = 90;
      AbreVenda();
      EXPECT_TRUE(form->Cupom().Aberto());
      EXPECT_EQ(Nota(), "A 90");
    } else {
      form->AtivaECF();
      EXPECT_EQ(Nota(), " ");
    }
    EXPECT_EQ(ecf.abortos, abortos + (c.aberto ? 1 : 0));
    ASSERT_EQ(Cabecalhos().size(), ++cabecalhos);
    EXPECT_EQ(Cabecalhos().back()[1], "C");
    EXPECT_EQ(Cabecalhos().back()[3], std::to_string(c.cupom));
  }
}

// The owner of a coupon is the order its own station recorded: another
// station's order with the same coupon number and printer serial (a shared
// back office, a family that gives every printer one serial) owns nothing
// here. Open on the printer: closed when this station's order owns it,
// aborted with its "C" header when only another station's does.
TEST_F(Abandono, TheOwnerOfTheNotedCouponIsThisStationsOrder) {
  ComImpressora(core::tiBematech_II);
  const int proprio = rtl::StrToIntDef(w().Terminal, 0);
  const struct Caso {
    int cupom, terminal;
    bool fecha;
  } casos[] = {{77, proprio, true}, {78, proprio + 1, false}};
  int pedido = 50;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.terminal);
    Linhas(TbVenPdv, {{"PED_MSA=" + std::to_string(++pedido), "STA_MSA=L", "CPF_MSA=" + std::to_string(c.cupom),
                       "NSF_MSA=BE0123456789", "NRM_MSA=" + std::to_string(c.terminal)}});
    {
      ini::TIniFile ini(core::ArquivoVozIni());
      ini.WriteInteger("salvo", "cupom_ecf", c.cupom);
      ini.WriteString("salvo", "estado_ecf", "A");
    }
    ecf.estado = {true, c.cupom, true};
    const int abortos = ecf.abortos, fechamentos = ecf.fechamentos;
    const size_t cabecalhos = Cabecalhos().size();
    ScriptedDialogs dlg;
    if (!c.fecha) dlg.expect("A venda interrompida não foi gravada e seu cupom fiscal foi cancelado.", ModalResult::OK);
    form->AtivaECF();
    EXPECT_EQ(ecf.fechamentos - fechamentos, c.fecha ? 1 : 0);
    EXPECT_EQ(ecf.abortos - abortos, c.fecha ? 0 : 1);
    ASSERT_EQ(Cabecalhos().size(), cabecalhos + (c.fecha ? 0 : 1));
    if (!c.fecha) {
      EXPECT_EQ(Cabecalhos().back()[1] + " " + Cabecalhos().back()[3], "C 78");
    }
    EXPECT_EQ(Nota(), " ");
    TbVenPdv.Refresh();
    TbVenPdv.Last();
    EXPECT_EQ(TbVenPdv.FieldByName("NRM_MSA")->AsInteger(), proprio) << "the header names its station";
  }
}

// The noted coupon has its "C" header (the printer cancelled it) and an
// order that names it too (one a recovery redid after its recording was
// reported failed): it is cancelled, whatever the order says, and no close
// is sent.
TEST_F(Abandono, ANotedCouponWithItsCancellationIsCancelledWhateverOrderNamesIt) {
  ComImpressora(core::tiBematech_II);
  const std::string terminal = std::to_string(rtl::StrToIntDef(w().Terminal, 0));
  Linhas(TbVenPdv, {{"PED_MSA=60", "STA_MSA=L", "CPF_MSA=77", "NSF_MSA=BE0123456789", "NRM_MSA=" + terminal},
                    {"PED_MSA=61", "STA_MSA=C", "CPF_MSA=77", "NSF_MSA=BE0123456789", "NRM_MSA=" + terminal}});
  {
    ini::TIniFile ini(core::ArquivoVozIni());
    ini.WriteInteger("salvo", "cupom_ecf", 77);
    ini.WriteString("salvo", "estado_ecf", "A");
  }
  ecf.coo = 77;
  ScriptedDialogs nenhum;
  form->AtivaECF();
  EXPECT_EQ(ecf.abortos + ecf.fechamentos, 0);
  EXPECT_EQ(Nota(), " ");
  EXPECT_EQ(Cabecalhos().size(), 2u) << "no second header";
}

// A note naming a coupon above the printer's counter (the printer never
// reached it): nothing is sent and no "C" header written; the note is
// cleared with a line in the event log. Whether or not the family tells
// its open coupon.
TEST_F(Abandono, ANoteAboveThePrintersCounterIsClearedWithALineInTheLog) {
  ComImpressora(core::tiBematech_II);
  for (const bool diz : {true, false}) {
    SCOPED_TRACE(diz);
    {
      ini::TIniFile ini(core::ArquivoVozIni());
      ini.WriteInteger("salvo", "cupom_ecf", 80);
      ini.WriteString("salvo", "estado_ecf", "A");
    }
    ecf.coo = 79;
    ecf.estado = diz ? venda::EstadoCupomECF{true, 79, false} : venda::EstadoCupomECF{};
    ScriptedDialogs nenhum;
    form->AtivaECF();
    EXPECT_TRUE(Cabecalhos().empty());
    EXPECT_EQ(ecf.abortos + ecf.fechamentos, 0);
    EXPECT_EQ(Nota(), " ");
  }
  const std::string log = inst->leProg("Temp/VOZ-eventos.log");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  EXPECT_NE(log.find("Cupom fiscal 80 anotado no VOZ.INI e não emitido (COO 79 na impressora): anotação descartada."),
            std::string::npos)
      << log;
}

// The disk full from the coupon's opening on: the "A" note cannot be
// written, so the opened coupon is aborted, and each write of its "C" header
// fails in turn. The header is kept owed with the "P" note and written once:
// before the next coupon's note, or by the next start's settlement (the
// printer's counter past the note's, no order owning the coupon).
TEST_F(Abandono, AnAbortedOpeningsHeaderThatFailedIsWrittenAtTheNextChance) {
  ComImpressora(core::tiBematech_II);
  namespace fs = std::filesystem;
  const fs::path trava = fs::path(core::ArquivoVozIni()).parent_path() / ".voz.ini.lock";
  struct SemDisco : ImpressoraTeste {
    fs::path trava;
    bool AbreCupomECF() override {
      if (abre) {
        ++coo;
        fs::remove_all(trava);
        fs::create_directory(trava);  // VOZ.INI can no longer be written
      }
      return ImpressoraTeste::AbreCupomECF();
    }
  } cheia;
  cheia.trava = trava;
  cheia.coo = 100;
  venda::GanchosVenda.Impressora = &cheia;
  std::optional<venda_test::SempreSim> dlg;
  size_t cabecalhos = 0;
  int aberturas = 0;
  fault_sweep::Run(fault_sweep::DiskSweep{
      .prepare =
          [&] {
            dlg.emplace();
            if (w().Venda.Aberta) Esc();
            aberturas = cheia.coo;
          },
      .body = [&] { DigitaCabecalho(); },
      .check =
          [&](const fault_sweep::Trial& t) {
            fs::remove_all(trava);
            const bool abriu = cheia.coo > aberturas;
            EXPECT_FALSE(form->Cupom().Aberto());
            if (t.at % 2) {
              // A restart: the settlement.
              cheia.estado = {true, cheia.coo, false};
              form->AtivaECF();
              EXPECT_EQ(Nota(), " ");
            } else {
              // The next coupon's opening (refused here: the header goes
              // before it all the same).
              Esc();
              cheia.abre = false;
              DigitaCabecalho();
              cheia.abre = true;
            }
            const std::vector<std::vector<std::string>> c = Cabecalhos();
            const int cancelado = abriu ? aberturas + 1 : 0;
            int deste = 0;
            for (const auto& l : c)
              if (l[1] == "C" && l[3] == std::to_string(cancelado)) ++deste;
            EXPECT_EQ(deste, abriu ? 1 : 0) << "the aborted coupon's header, once";
            cabecalhos = c.size();
          },
      .maxWrites = 100,
  });
  EXPECT_GT(cabecalhos, 2u);
}

TEST_F(Abandono, CouponThatNeverOpenedDoesNotLockTheSale) {
  ecf.abre = false;
  ComImpressora(core::tiBematech_II);
  AbreVenda();
  ScriptedDialogs dlg;
  dlg.expect(kPergunta, ModalResult::Yes);
  Esc();
  EXPECT_EQ(w().Venda.Aberta, 0);
  EXPECT_TRUE(ecf.cancelados.empty());
  EXPECT_TRUE(Cabecalhos().empty());
}

TEST_F(Abandono, ReservationsOfTheSaleAreGivenBackExactly) {
  Prepara("modo=venda\r\nCampos_Valor=sim\r\n");
  std::string cfg(100, 'N');
  cfg[14] = cfg[36] = 'S';  // stock control, short stock on request
  CfgEmpresa(cfg);
  // Other orders already hold 3 of item 000001.
  TbSit.Locate("ite_sit", bde::Variant(std::string("000001")));
  TbSit.Edit();
  TbSit.FieldByName("sre_sit")->SetAsFloat(3);
  TbSit.Post();
  AbreVenda();
  Ativa();  // entering the code ends the previous item's value editing
  form->TrataTeclaFuncao(Qt::Key_F4, true);
  ScriptedDialogs dlg;
  auto vende = [&](const std::string& codigo, const std::string& quant) {
    Item(codigo);
    Digita(form->Ed_Quant, quant);
    form->Ed_UnitKeyPress(form->Ed_Quant);
    form->TrataTeclaFuncao(Qt::Key_F4, true);
  };
  dlg.expect(kSaldo, ModalResult::Yes);
  vende("11", "9");  // 9 + 3 reserved > 10: reserves 9
  vende("22", "2");  // enough stock: nothing reserved
  dlg.expect(kSaldo, ModalResult::Yes);
  vende("11", "1,5");
  ASSERT_EQ(form->LinhasItens(), 3);
  EXPECT_DOUBLE_EQ(Reservado("000001"), 13.5);
  EXPECT_EQ(LinhasTmp({"ITE_TMP", venda::kCampoReserva}),
            (std::vector<std::vector<std::string>>{{"000001", "9"}, {"000002", "0"}, {"000001", "1,5"}}));
  // No keeps everything.
  dlg.expect(kPergunta, ModalResult::No);
  Esc();
  EXPECT_DOUBLE_EQ(Reservado("000001"), 13.5);
  EXPECT_EQ(LinhasTmp().size(), 3u);
  // Yes gives back what this sale reserved, not the other orders' 3.
  dlg.expect(kPergunta, ModalResult::Yes);
  Esc();
  EXPECT_DOUBLE_EQ(Reservado("000001"), 3);
  EXPECT_DOUBLE_EQ(Reservado("000002"), 0);
  EXPECT_TRUE(LinhasTmp().empty());
  EXPECT_TRUE(Cabecalhos().empty());  // no printer: no cancelled coupon
}

TEST_F(Abandono, ReservationGivenBackWhenThePrinterRefusesTheItem) {
  ecf.aceita = false;
  ComImpressora(core::tiZanthus_IZ_10);
  std::string cfg(100, 'N');
  cfg[14] = cfg[36] = 'S';
  CfgEmpresa(cfg);
  AbreVenda();
  form->TrataTeclaFuncao(Qt::Key_F4, true);
  ScriptedDialogs dlg;
  dlg.expect(kSaldo, ModalResult::Yes);
  Item("11");
  Digita(form->Ed_Quant, "12");
  form->Ed_UnitKeyPress(form->Ed_Quant);
  EXPECT_EQ(form->LinhasItens(), 0);
  EXPECT_TRUE(LinhasTmp().empty());
  EXPECT_DOUBLE_EQ(Reservado("000001"), 0);
}

TEST_F(Abandono, ItemCancelGivesBackOnlyItsLine) {
  Prepara("modo=venda\r\n");
  Linhas(TbTmpPdv, {{"sta_tmp=5", "ite_tmp=000001", "qtd_tmp=4", "res_tmp=4"},
                    {"sta_tmp=5", "ite_tmp=000001", "qtd_tmp=2", "res_tmp=2"}});
  TbSit.Locate("ite_sit", bde::Variant(std::string("000001")));
  TbSit.Edit();
  TbSit.FieldByName("sre_sit")->SetAsFloat(7);
  TbSit.Post();
  TbTmpPdv.Last();
  EXPECT_TRUE(venda::EstornaReservaItem(TbTmpPdv, TbSit));
  EXPECT_TRUE(venda::EstornaReservaItem(TbTmpPdv, TbSit));  // twice gives back once
  EXPECT_DOUBLE_EQ(Reservado("000001"), 5);
  // More than is left reserved never takes the figure below zero.
  TbSit.Locate("ite_sit", bde::Variant(std::string("000001")));
  TbSit.Edit();
  TbSit.FieldByName("sre_sit")->SetAsFloat(1);
  TbSit.Post();
  EXPECT_TRUE(venda::EstornaReservasVenda(TbTmpPdv, TbSit));
  EXPECT_DOUBLE_EQ(Reservado("000001"), 0);
  EXPECT_EQ(LinhasTmp({venda::kCampoReserva}), (std::vector<std::vector<std::string>>{{"0"}, {"0"}}));
}

}  // namespace
