// The cash-register dialog: the typed date and time, the opening's count, the
// closing's steps in order, the keyboard, and the day check after a closing
// that stopped before VOZ.INI.
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "interfaces/tavro.h"
#include "pdv/core/inicio.h"
#include "pdv/core/parametros.h"
#include "pdv/core/sessao.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/dialogs/UniF9.h"
#include "pdv/sale/screen/fiscal.h"
#include "pdv/sale/tests/venda_fixture.h"
#include "platform/ini/inifile.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/vcl/key_filter.h"
#include "platform/vcl/mask_edit.h"
#include "platform/vcl/password_edit.h"
#include "platform/vcl/radio_group_tavro.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

// Texts the ScriptedDialogs answers wait for. They are passed to dlg.expect, so a change to a
// message the dialog shows must be made here too.
const std::string kDataInvalida = "Data informada está inválida";
const std::string kHoraInvalida = "Hora informada está inválida";
const std::string kSemOperador = "Operador não encontrado!";
// Keeps the dialog's \r\n line breaks inside the message.
const std::string kJaAberto =
    "Caixa já foi aberto em outra estação de trabalho\r\npara o mesmo operador neste dia.\r\n"
    "Não é possível abrir o caixa mais de uma vez para\r\no mesmo operador!";

// A printer that prints the X reading or declines it.
class ImpressoraX : public venda::ImpressoraFiscal {
 public:
  // Every stub succeeds except EmiteReducaoZ, so only the X reading varies between cases.
  bool Carregada() const override { return true; }
  bool InicializaECF(bool) override { return true; }
  bool AbreCupomECF() override { return true; }
  bool VendeItemECF(const venda::ItemFiscal&) override { return true; }
  bool EmiteReducaoZ() override { return false; }
  // Counts each X reading and answers imprimeX, so a test can have the reading printed or
  // declined.
  bool EmiteLeituraX() override {
    ++leiturasX;
    return imprimeX;
  }
  // Appends the movement letter it is given, so after one closing movimentos is "F". The total
  // 98765.43 shows up in a row as "98765,43".
  void LeTotalizadorGeral(double& total, const std::string& m) override {
    movimentos += m;
    total = 98765.43;
  }
  // This coupon number appears as ncu_cxp in the closing's row when the X reading is printed.
  int NumeroCupomECF() override { return 4321; }
  bool imprimeX = true;
  int leiturasX = 0;
  std::string movimentos;
};

// Fixture for the till dialog. Operator 7 is logged in as CAIXA, the VOZ day (DataPdv) is
// 10/03/2025, today is 11/03/2025, and the clock is frozen at 08:00 of today, so every date and
// time the dialog proposes is fixed. The transfer hook counts its calls and answers transfereOk,
// which lets a test make the closing's transfer fail.
class Caixa : public venda_test::Venda {
 protected:
  void SetUp() override {
    Venda::SetUp();
    CriaOperadores();
    // Replaces the real transfer, so each closing that reaches it adds one to transferencias.
    venda::GanchosVenda.TransfereNoFechamento = [this](core::TWinPdv&) {
      ++transferencias;
      return transfereOk;
    };
    Prepara("modo=venda\r\n[gerais]\r\nmodo_caixa=aberto\r\nnumero_caixa=1\r\n");
    core::OperadorLogado.Nome = "CAIXA";
    w().Operador = 7;
    w().DataPdv = rtl::EncodeDate(2025, 3, 10);
    w().DataHoje = rtl::EncodeDate(2025, 3, 11);
    w().NumeroCaixa = 1;
    // The clock is frozen so the proposed hour is predictable. TearDown passes nullptr to undo
    // this.
    rtl::SetClock([] { return rtl::EncodeDate(2025, 3, 11) + rtl::EncodeTime(8, 0, 0, 0); });
  }
  void TearDown() override {
    // The dialog is destroyed before the clock is restored and before Venda::TearDown, while the
    // w() it was constructed from is still set up.
    f.reset();
    rtl::SetClock(nullptr);
    Venda::TearDown();
  }
  // Sets CodigoDialogo before constructing the dialog, because the title and the pinned mode
  // follow it: dlgFechamentoForcado gives "Fechamento de Caixa" with Grupo_Modo fixed at 1. Each
  // call replaces the previous dialog held in f, and making it the active window lets the focus
  // checks and key clicks reach it.
  venda::TForF9& Abre(core::TCodigoDialogo codigo) {
    w().CodigoDialogo = codigo;
    f = std::make_unique<venda::TForF9>(w());
    f->show();
    QApplication::setActiveWindow(f.get());
    return *f;
  }
  // Leaves Ed_Operador as it stands (CAIXA unless a test changed it) and submits through the Ok
  // button.
  void Ok(const std::string& data, const std::string& hora, const std::string& senha) {
    f->Ed_Data->SetText(data);
    f->Ed_Hora->SetText(hora);
    f->Ed_Senha->setText(QString::fromStdString(senha));
    f->btOk->click();
  }
  // "flag|date|time|operator|coupon|grand total|machine" of each TbCxp row.
  std::vector<std::string> LinhasCxp() {
    // Refreshes and orders the rows by nop_cxp, so the row number comes first and rows appear in
    // number order. Every value is followed by "|", so an empty machine gives a trailing "||", as
    // in "1|F|12/03/25|00:15:00|7|0|0||".
    std::vector<std::string> r;
    TbCxp.Refresh();
    TbCxp.SetIndexFieldNames("nop_cxp");
    for (TbCxp.First(); !TbCxp.Eof(); TbCxp.Next()) {
      std::string s;
      for (const char* c : {"nop_cxp", "flg_cxp", "dta_cxp", "tim_cxp", "ope_cxp", "ncu_cxp", "vgt_cxp", "maq_cxp"})
        s += TbCxp.FieldByName(c)->AsString() + "|";
      r.push_back(s);
    }
    return r;
  }
  // A child that closes the till with `data` and `hora` and dies right after
  // the closing's row; true when it died there.
  bool MorreAposLinhaFechamento(core::TCodigoDialogo codigo, const std::string& data, const std::string& hora) {
    // The child's AposLinhaFechamento hook calls _exit(9) right after the closing row is written,
    // leaving TbCxp and VOZ.INI as a crash at that point would. _exit skips destructors and atexit
    // handlers. Exit status 0 means the closing finished without reaching the hook, and a failed
    // fork returns false.
    const pid_t filho = fork();
    if (filho < 0) return false;
    if (filho == 0) {
      venda::GanchosVenda.AposLinhaFechamento = [] { _exit(9); };
      Abre(codigo);
      ScriptedDialogs dlg;
      Ok(data, hora, "123");
      _exit(0);
    }
    // Only a normal exit with status 9 proves the child stopped at the hook; a signal or status 0
    // gives false.
    int estado = 0;
    return waitpid(filho, &estado, 0) == filho && WIFEXITED(estado) && WEXITSTATUS(estado) == 9;
  }
  std::string Chaves() {
    // Gives "data_pdv modo_caixa numero_caixa" from VOZ.INI; a missing key leaves its part empty.
    ini::TIniFile ini(inst->prog() + "VOZ.INI");
    return ini.ReadString("gerais", "data_pdv", "") + " " + ini.ReadString("gerais", "modo_caixa", "") + " " +
           ini.ReadString("gerais", "numero_caixa", "");
  }

  // The open dialog; Abre replaces it and TearDown destroys it.
  std::unique_ptr<venda::TForF9> f;
  int transferencias = 0;
  // Set to false to make the next closing's transfer fail.
  bool transfereOk = true;
};

TEST_F(Caixa, TheForcedClosingProposesTheVozDayAndOnlyTheClosing) {
  // The forced closing proposes the VOZ day 10/03/2025 rather than today 11/03 and the hour
  // 23:59:00; clicking the opening's button leaves index 1.
  Abre(core::dlgFechamentoForcado);
  EXPECT_EQ(f->windowTitle().toStdString(), "Fechamento de Caixa");
  EXPECT_EQ(f->Ed_Data->Text(), "10/03/2025");
  EXPECT_EQ(f->Ed_Hora->Text(), "23:59:00");
  EXPECT_EQ(f->Ed_Operador->text().toStdString(), "CAIXA");
  EXPECT_EQ(f->Ed_Senha->echoMode(), QLineEdit::Password);
  EXPECT_EQ(f->Grupo_Modo->ItemIndex(), 1);
  f->Grupo_Modo->Botao(0)->click();
  EXPECT_EQ(f->Grupo_Modo->ItemIndex(), 1) << "the choice is pinned to the closing";
  EXPECT_EQ(QApplication::focusWidget(), f->Ed_Data);
}

TEST_F(Caixa, TypedDatesAndTimesAreChecked) {
  struct Caso {
    const char* data;
    const char* hora;
    std::string mensagem;  // "" when accepted
  };
  // Accepted dates run from the VOZ day 10/03 to today 11/03. Dates of 09/03, which is before the
  // VOZ day, 12/03, which is after today, the nonexistent 31/02, and an empty date are refused.
  // Hours of 24:00:00 and 12:60:00 are out of range.
  const Caso casos[] = {
      {"10/03/2025", "23:59:00", ""},
      {"11/03/2025", "08:00:00", ""},
      {"31/02/2025", "10:00:00", kDataInvalida},
      {"09/03/2025", "10:00:00", kDataInvalida},
      {"12/03/2025", "10:00:00", kDataInvalida},
      {"", "10:00:00", kDataInvalida},
      {"10/03/2025", "24:00:00", kHoraInvalida},
      {"10/03/2025", "12:60:00", kHoraInvalida},
      {"10/03/2025", "", kHoraInvalida},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.data) + " " + c.hora);
    // Re-opened on each pass, since an accepted case closes the till and the next case must be a
    // closing again.
    w().CaixaAberto = true;
    const size_t antes = LinhasCxp().size();
    Abre(core::dlgCaixa);
    ScriptedDialogs dlg;
    if (!c.mensagem.empty()) dlg.expect(c.mensagem, ModalResult::OK);
    Ok(c.data, c.hora, "123");
    EXPECT_EQ(f->Concluido(), c.mensagem.empty());
    // Each accepted case adds exactly one row; a refused one adds none.
    EXPECT_EQ(LinhasCxp().size(), antes + (c.mensagem.empty() ? 1 : 0));
    if (c.mensagem == kDataInvalida) {
      EXPECT_EQ(QApplication::focusWidget(), f->Ed_Data);
    }
    if (c.mensagem == kHoraInvalida) {
      EXPECT_EQ(QApplication::focusWidget(), f->Ed_Hora);
    }
  }
}

// A session started the day before: the date the dialog proposes after
// midnight is taken, for the closing and for the next opening.
TEST_F(Caixa, AfterMidnightTheProposedDateIsTaken) {
  // A session begun on 11/03 with the clock at 00:15 on 12/03. Both the closing and the following
  // opening take 12/03 and stamp it on their rows.
  w().DataPdv = w().DataHoje;
  rtl::SetClock([] { return rtl::EncodeDate(2025, 3, 12) + rtl::EncodeTime(0, 15, 0, 0); });
  // The closing runs first, so the opening acts on the till that pass just closed.
  for (bool aberto : {true, false}) {
    SCOPED_TRACE(aberto ? "closing" : "opening");
    w().CaixaAberto = aberto;
    Abre(core::dlgCaixa);
    EXPECT_EQ(f->Ed_Data->Text(), "12/03/2025");
    ScriptedDialogs dlg;
    f->Ed_Senha->setText("123");
    f->btOk->click();
    EXPECT_TRUE(f->Concluido());
  }
  // Row 1 is the closing (F) and row 2 the opening (A), both stamped 12/03/25 00:15:00.
  EXPECT_EQ(LinhasCxp(), (std::vector<std::string>{"1|F|12/03/25|00:15:00|7|0|0||", "2|A|12/03/25|00:15:00|7|0|0||"}));
}

TEST_F(Caixa, AClosingIsDoneOrNotDone) {
  // One dialog is used for three attempts, so what a refused attempt leaves behind is seen by the
  // next.
  ScriptedDialogs dlg;
  const std::string antes = inst->leProg("VOZ.INI");
  Abre(core::dlgFechamentoForcado);
  // Wrong password: nothing moves.
  dlg.expect(kSemOperador, vcl::DlgType::Information, vcl::DlgButtons::OK, ModalResult::OK);
  Ok("10/03/2025", "23:59:00", "321");
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(transferencias, 0);
  EXPECT_TRUE(LinhasCxp().empty());
  EXPECT_EQ(inst->leProg("VOZ.INI"), antes);
  // A failed transfer: no row, the till open, the dialog open.
  transfereOk = false;
  Ok("10/03/2025", "23:59:00", "123");
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(transferencias, 1);
  EXPECT_TRUE(LinhasCxp().empty());
  EXPECT_EQ(w().CaixaAberto, 1);
  EXPECT_EQ(inst->leProg("VOZ.INI"), antes);
  // Another operator may authorise: his code goes to the row.
  transfereOk = true;
  // GERENTE authorises with 999. The row carries operator 9, while the log names both GERENTE and
  // CAIXA.
  f->Ed_Operador->setText("GERENTE");
  Ok("10/03/2025", "23:59:00", "999");
  EXPECT_TRUE(f->Concluido());
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(transferencias, 2);
  EXPECT_EQ(LinhasCxp(), (std::vector<std::string>{"1|F|10/03/25|23:59:00|9|0|0||"}));
  EXPECT_EQ(w().CaixaAberto, 0);
  EXPECT_EQ(w().NumeroCaixa, 1);
  EXPECT_EQ(w().CodigoDialogo, core::dlgFechamentoForcado);
  // The VOZ day 10/03 is kept, the till is marked fechado, and the till number stays 1.
  EXPECT_EQ(Chaves(), "10/03/25 fechado 1");
  const std::string log = inst->leProg("Temp/VOZ-eventos.log");
  EXPECT_NE(log.find("Fechamento de Caixa - autorizado por GERENTE - operador CAIXA"), std::string::npos) << log;
  // A single line in the event log shows that only the successful closing logged anything.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

TEST_F(Caixa, WithThePrinterTheXReadingComesBeforeTheRow) {
  // The same closing runs with the X reading printed and then declined, and it completes either
  // way.
  for (bool imprime : {true, false}) {
    SCOPED_TRACE(imprime);
    ImpressoraX ecf;
    ecf.imprimeX = imprime;
    venda::GanchosVenda.Impressora = &ecf;
    w().Ecf.EmUso = w().Ecf.Ativa = true;
    w().Ecf.NumeroSerie = "SIM0001";
    w().CaixaAberto = true;
    Abre(core::dlgFechamentoForcado);
    // With a printer in use, the serial number comes from the printer and the field is read-only.
    EXPECT_TRUE(f->Ed_Numero->isReadOnly());
    ScriptedDialogs dlg;
    Ok("10/03/2025", "23:59:00", "123");
    EXPECT_TRUE(f->Concluido());
    EXPECT_EQ(ecf.movimentos, "F");
    EXPECT_EQ(ecf.leiturasX, 1);
    // ecf is local to the pass, so the hook is cleared before ecf is destroyed.
    venda::GanchosVenda.Impressora = nullptr;
  }
  // The printed reading puts coupon 4321, the total 98765,43 and the serial in the row. The
  // declined one leaves 0 and 0 but keeps the serial.
  EXPECT_EQ(LinhasCxp(), (std::vector<std::string>{"1|F|10/03/25|23:59:00|7|4321|98765,43|SIM0001|",
                                                   "2|F|10/03/25|23:59:00|7|0|0|SIM0001|"}));
  EXPECT_EQ(w().Ecf.Ativa, 1) << "the printer stays active with the till closed";
}

TEST_F(Caixa, TheOpeningCountsTheOperatorsRowsOfTheVozDay) {
  // Each case lists operator 7's rows on the VOZ day before the opening. In these cases the till
  // opens only when every A is followed by an F: none and A F open, while A and A F A are refused.
  struct Caso {
    const char* nome;
    std::vector<const char*> flags;  // the operator's rows on the VOZ day, before
    bool abre;
  };
  const Caso casos[] = {
      {"none", {}, true}, {"A F", {"A", "F"}, true}, {"A", {"A"}, false}, {"A F A", {"A", "F", "A"}, false}};
  w().DataPdv = w().DataHoje;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // TbCxp is emptied on each pass, so rows left by the previous case do not count.
    while (!TbCxp.IsEmpty()) {
      TbCxp.First();
      TbCxp.Delete();
    }
    // The case rows are numbered from 101, above the two decoy rows 90 and 91.
    int n = 100;
    for (const char* flag : c.flags)
      Linhas(TbCxp, {{"nop_cxp=" + std::to_string(++n), "ope_cxp=7", std::string("flg_cxp=") + flag,
                      "dta_cxp=" + rtl::DateToStr(w().DataHoje)}});
    // Another operator's opening and this operator's of another day count for nothing.
    Linhas(TbCxp, {{"nop_cxp=90", "ope_cxp=9", "flg_cxp=A", "dta_cxp=" + rtl::DateToStr(w().DataHoje)},
                   {"nop_cxp=91", "ope_cxp=7", "flg_cxp=A", "dta_cxp=" + rtl::DateToStr(w().DataHoje - 1)}});
    w().CaixaAberto = false;
    // NumeroCaixa is set to 5 so the test can see whether the opening replaced it.
    w().NumeroCaixa = 5;
    Abre(core::dlgCaixa);
    EXPECT_EQ(f->windowTitle().toStdString(), "Abertura de Caixa");
    EXPECT_EQ(f->Grupo_Modo->ItemIndex(), 0);
    ScriptedDialogs dlg;
    if (!c.abre) dlg.expect(kJaAberto, vcl::DlgType::Information, vcl::DlgButtons::OK, ModalResult::OK);
    Ok("11/03/2025", "08:00:00", "123");
    EXPECT_EQ(f->Concluido(), c.abre);
    EXPECT_EQ(f->isVisible(), !c.abre);
    EXPECT_EQ(w().CaixaAberto, c.abre ? 1 : 0);
    // The new till number is the new row's number, one above the highest: 92 with only the decoys,
    // 103 after rows 101 and 102.
    const int novo = c.flags.empty() ? 92 : n + 1;
    EXPECT_EQ(w().NumeroCaixa, c.abre ? novo : 5);
    // Case rows plus the two decoys, plus one when the opening wrote its own row.
    EXPECT_EQ(LinhasCxp().size(), c.flags.size() + 2 + (c.abre ? 1 : 0));
    if (c.abre) {
      EXPECT_EQ(Chaves(), "11/03/25 aberto " + std::to_string(novo));
    }
  }
}

TEST_F(Caixa, WithoutAPrinterTheTypedSerialNamesTheFollowingRows) {
  // No printer is in use here, so the serial field is editable. A typed serial replaces
  // Ecf.NumeroSerie after the opening, yet the opening's own row keeps ANTIGA and only the
  // following closing's row gets NOVA01.
  w().CaixaAberto = false;
  w().DataPdv = w().DataHoje;
  w().Ecf.NumeroSerie = "ANTIGA";
  Abre(core::dlgCaixa);
  EXPECT_FALSE(f->Ed_Numero->isReadOnly());
  f->Ed_Numero->setText("NOVA01");
  ScriptedDialogs dlg;
  Ok("11/03/2025", "08:00:00", "123");
  ASSERT_TRUE(f->Concluido());
  EXPECT_EQ(w().Ecf.NumeroSerie, "NOVA01");
  Abre(core::dlgCaixa);
  Ok("11/03/2025", "18:00:00", "123");
  ASSERT_TRUE(f->Concluido());
  EXPECT_EQ(LinhasCxp(),
            (std::vector<std::string>{"1|A|11/03/25|08:00:00|7|0|0|ANTIGA|", "2|F|11/03/25|18:00:00|7|0|0|NOVA01|"}));
}

TEST_F(Caixa, KeysByControlName) {
  ScriptedDialogs dlg;
  Abre(core::dlgFechamentoForcado);
  // Enter in the date checks it; the focus stays on a bad one.
  f->Ed_Data->SetText("12/03/2025");
  // 12/03 is after today, so Enter in the date brings up kDataInvalida and the focus stays on the
  // date.
  dlg.expect(kDataInvalida, ModalResult::OK);
  QTest::keyClick(f->Ed_Data, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), f->Ed_Data);
  f->Ed_Data->SetText("10/03/2025");
  QTest::keyClick(f->Ed_Data, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), f->Ed_Hora);
  // Up moves back from the hour to the date.
  QTest::keyClick(f->Ed_Hora, Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), f->Ed_Data);
  QTest::keyClick(f->Ed_Data, Qt::Key_Return);
  QTest::keyClick(f->Ed_Hora, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), f->Ed_Operador);
  QTest::keyClick(f->Ed_Operador, Qt::Key_Return);
  QTest::keyClicks(f->Ed_Senha, "123");
  // Enter through the fields ends on Ok, and Enter there closes the day.
  for (int i = 0; i < 3 && f->isVisible(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(f->Concluido());
  EXPECT_EQ(LinhasCxp().size(), 1u);
  // Esc cancels.
  w().CaixaAberto = true;
  Abre(core::dlgFechamentoForcado);
  // Escape is handled through vcl::KeyFilter, so its installation is checked before the test
  // relies on it.
  ASSERT_TRUE(vcl::KeyFilter::installed());
  QTest::keyClick(f->Ed_Hora, Qt::Key_Escape);
  EXPECT_FALSE(f->isVisible());
  EXPECT_FALSE(f->Concluido());
  EXPECT_EQ(w().CodigoDialogo, core::dlgCancelado);
  // So does the close box.
  Abre(core::dlgFechamentoForcado);
  // Closing the window cancels the same way Escape does, leaving dlgCancelado.
  f->close();
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(w().CodigoDialogo, core::dlgCancelado);
}

// A closing whose row was written by a run that stopped before VOZ.INI is not
// asked again; an older closing of the VOZ day is no such proof.
TEST_F(Caixa, TheDayCheckRecognisesAClosingAlreadyWritten) {
  // The rows are A then F for operator 7 on the VOZ day, with the till open as number 1. The day
  // check takes row 2 as the closing, so the till is closed with number 2, the VOZ day moves to
  // today, and VOZ.INI reads "11/03/25 fechado 2".
  Linhas(TbCxp, {{"nop_cxp=1", "ope_cxp=7", "flg_cxp=A", "dta_cxp=10/03/25"},
                 {"nop_cxp=2", "ope_cxp=7", "flg_cxp=F", "dta_cxp=10/03/25"}});
  w().CaixaAberto = true;
  w().NumeroCaixa = 1;
  {
    ScriptedDialogs dlg;
    EXPECT_TRUE(form->VerificaMudancaDia());
  }
  EXPECT_EQ(w().CaixaAberto, 0);
  EXPECT_EQ(w().NumeroCaixa, 2);
  EXPECT_EQ(w().DataPdv, w().DataHoje);
  EXPECT_EQ(Chaves(), "11/03/25 fechado 2");
  // The period already past that closing: the day is still open, and asked.
  w().DataPdv = rtl::EncodeDate(2025, 3, 10);
  w().CaixaAberto = true;
  w().NumeroCaixa = 2;
  // Modal dialogs are shown and cancelled instead of run, so the unconfirmed closing leaves the
  // till open.
  core::Ganchos.ExecutaModal = [](QDialog& d) {
    d.show();
    d.findChild<QPushButton*>("btCancelar")->click();
  };
  ScriptedDialogs dlg;
  dlg.expect("Foi detectado que o fechamento do dia anterior não foi feito.\r\nExecutar fechamento", ModalResult::OK);
  EXPECT_FALSE(form->VerificaMudancaDia());
  EXPECT_EQ(w().CaixaAberto, 1);
}

// A station that dies between the closing row and VOZ.INI: the next start
// finds the row, asks nothing and closes nothing twice.
TEST_F(Caixa, AClosingKilledBeforeVozIniIsNotAskedAgain) {
  // GravaPdvIni writes the open state, so that after the child dies VOZ.INI still reads "10/03/25
  // aberto 1" while TbCxp already holds the F row.
  Linhas(TbCxp,
         {{"nop_cxp=1", "ope_cxp=7", "flg_cxp=A", "dta_cxp=10/03/25", "tim_cxp=08:00:00", "ncu_cxp=0", "vgt_cxp=0"}});
  core::GravaPdvIni(core::GrupoPdvIni::FechamentoTela, w());
  ASSERT_TRUE(MorreAposLinhaFechamento(core::dlgFechamentoForcado, "10/03/2025", "23:59:00"))
      << "the closing did not reach the gate";
  const std::vector<std::string> linhas{"1|A|10/03/25|08:00:00|7|0|0||", "2|F|10/03/25|23:59:00|7|0|0||"};
  EXPECT_EQ(LinhasCxp(), linhas);
  EXPECT_EQ(Chaves(), "10/03/25 aberto 1");
  // The next start: the day check recognises the closing.
  int dialogos = 0;
  // Counts any modal dialog. The check must recognise the row without asking.
  core::Ganchos.ExecutaModal = [&](QDialog&) { ++dialogos; };
  ScriptedDialogs dlg;
  EXPECT_TRUE(form->VerificaMudancaDia());
  EXPECT_EQ(dialogos, 0);
  EXPECT_EQ(Chaves(), "11/03/25 fechado 2");
  // The rows are unchanged, so no second closing row was written.
  EXPECT_EQ(LinhasCxp(), linhas);
}

// The same on the VOZ day itself, an ordinary closing (F9): the next start
// takes the till as the tables left it, closed under the closing's number,
// so F9 offers the opening and no second closing row or X reading is made.
TEST_F(Caixa, ASameDayClosingKilledBeforeVozIniIsNotDoneTwice) {
  // This time the VOZ day is today, and GravaChavesCaixa writes the keys before the child closes
  // the till.
  w().DataPdv = w().DataHoje;
  venda::GravaChavesCaixa(w());
  Linhas(TbCxp,
         {{"nop_cxp=1", "ope_cxp=7", "flg_cxp=A", "dta_cxp=11/03/25", "tim_cxp=08:00:00", "ncu_cxp=0", "vgt_cxp=0"}});
  ASSERT_TRUE(MorreAposLinhaFechamento(core::dlgCaixa, "11/03/2025", "18:00:00"))
      << "the closing did not reach the gate";
  const std::vector<std::string> linhas{"1|A|11/03/25|08:00:00|7|0|0||", "2|F|11/03/25|18:00:00|7|0|0||"};
  ASSERT_EQ(LinhasCxp(), linhas);
  ASSERT_EQ(Chaves(), "11/03/25 aberto 1");
  {
    ScriptedDialogs dlg;
    EXPECT_TRUE(form->VerificaMudancaDia());
  }
  EXPECT_EQ(w().CaixaAberto, 0);
  EXPECT_EQ(w().NumeroCaixa, 2);
  EXPECT_EQ(Chaves(), "11/03/25 fechado 2");
  std::string titulo;
  core::Ganchos.ExecutaModal = [&](QDialog& d) {
    d.show();
    titulo = d.windowTitle().toStdString();
    d.findChild<QPushButton*>("btCancelar")->click();
  };
  // With the till closed as number 2, F9 offers the opening. Cancelling it leaves the two rows as
  // they were, with no second closing row.
  EXPECT_EQ(form->TrataTeclaFuncao(Qt::Key_F9, false), 0);
  EXPECT_EQ(titulo, "Abertura de Caixa");
  EXPECT_EQ(LinhasCxp(), linhas);
}

// On the VOZ day the till stays open unless its own closing is in the
// tables: a closing of an earlier period, another operator's, or one of
// another day proves nothing.
TEST_F(Caixa, ASameDayStartKeepsAnOpenTillWithoutItsClosing) {
  // Each case puts operator 7's open till 3 on the VOZ day next to an F row that proves nothing.
  // That F is either row 2, below till 3, or operator 8's, or dated 10/03.
  struct Caso {
    const char* nome;
    std::vector<std::vector<std::string>> linhas;
  } casos[] = {
      {"fechamento anterior",
       {{"nop_cxp=1", "ope_cxp=7", "flg_cxp=A", "dta_cxp=11/03/25"},
        {"nop_cxp=2", "ope_cxp=7", "flg_cxp=F", "dta_cxp=11/03/25"},
        {"nop_cxp=3", "ope_cxp=7", "flg_cxp=A", "dta_cxp=11/03/25"}}},
      {"outro operador",
       {{"nop_cxp=3", "ope_cxp=7", "flg_cxp=A", "dta_cxp=11/03/25"},
        {"nop_cxp=4", "ope_cxp=8", "flg_cxp=F", "dta_cxp=11/03/25"}}},
      {"outro dia",
       {{"nop_cxp=3", "ope_cxp=7", "flg_cxp=A", "dta_cxp=11/03/25"},
        {"nop_cxp=4", "ope_cxp=7", "flg_cxp=F", "dta_cxp=10/03/25"}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Refreshed before emptying, so rows written through other handles in the previous pass are
    // seen and deleted.
    TbCxp.Refresh();
    while (!TbCxp.IsEmpty()) {
      TbCxp.First();
      TbCxp.Delete();
    }
    Linhas(TbCxp, c.linhas);
    w().DataPdv = w().DataHoje;
    w().CaixaAberto = true;
    w().NumeroCaixa = 3;
    // VOZ.INI gets the open till 3 that the check must keep.
    venda::GravaChavesCaixa(w());
    ScriptedDialogs dlg;
    EXPECT_TRUE(form->VerificaMudancaDia());
    EXPECT_EQ(w().CaixaAberto, 1);
    EXPECT_EQ(w().NumeroCaixa, 3);
    EXPECT_EQ(Chaves(), "11/03/25 aberto 3");
  }
}

TEST_F(Caixa, F9OpensTheDialogOnlyWithoutAnOpenSale) {
  w().DataPdv = w().DataHoje;
  w().CaixaAberto = false;
  // Counts the dialogs F9 runs and cancels each one.
  int abertos = 0;
  core::Ganchos.ExecutaModal = [&](QDialog& d) {
    ++abertos;
    d.show();
    EXPECT_EQ(d.windowTitle().toStdString(), "Abertura de Caixa");
    d.findChild<QPushButton*>("btCancelar")->click();
  };
  EXPECT_EQ(form->TrataTeclaFuncao(Qt::Key_F9, false), 0);
  EXPECT_EQ(abertos, 1);
  // A cancelled opening leaves CodigoDialogo at dlgNenhum.
  EXPECT_EQ(w().CodigoDialogo, core::dlgNenhum);
  w().Venda.Aberta = true;
  ScriptedDialogs dlg;
  // With a sale open, F9 only shows this message and runs no dialog, so abertos stays at 1.
  dlg.expect("Existe Venda/Pedido em aberto !!!", ModalResult::OK);
  EXPECT_EQ(form->TrataTeclaFuncao(Qt::Key_F9, false), 0);
  EXPECT_EQ(abertos, 1);
}

// What F9 did stays said on the sale screen's bottom line: the till opened, or
// closed with the X reading printed, declined, or no printer in use.
TEST_F(Caixa, TheSaleScreenSaysWhatF9Did) {
  // Four cases: opening, closing without a printer, and closing with the X reading printed or
  // declined. Each case expects its own text on the bottom line.
  struct Caso {
    bool aberto, impressora, imprimeX;
    const char* aviso;
  };
  for (const Caso& c : {Caso{false, false, false, "Caixa aberto"}, Caso{true, false, false, "Caixa fechado"},
                        Caso{true, true, true, "Caixa fechado - Leitura X impressa"},
                        Caso{true, true, false, "Caixa fechado - Leitura X não impressa"}}) {
    SCOPED_TRACE(c.aviso);
    ImpressoraX ecf;
    ecf.imprimeX = c.imprimeX;
    venda::GanchosVenda.Impressora = c.impressora ? &ecf : nullptr;
    w().Ecf.EmUso = c.impressora;
    w().DataPdv = w().DataHoje;
    w().CaixaAberto = c.aberto;
    // An earlier notice is shown first, so the test sees F9's text replace it.
    form->MostraAviso("Venda gravada");
    core::Ganchos.ExecutaModal = [&](QDialog& d) {
      // The reference dynamic_cast throws std::bad_cast if F9 runs any dialog other than TForF9.
      auto& f9 = dynamic_cast<venda::TForF9&>(d);
      f9.show();
      f9.Ed_Data->SetText("11/03/2025");
      // 18:00 is used for a closing and 08:00 for an opening, both on today 11/03.
      f9.Ed_Hora->SetText(c.aberto ? "18:00:00" : "08:00:00");
      f9.Ed_Senha->setText("123");
      f9.btOk->click();
    };
    ScriptedDialogs dlg;
    EXPECT_EQ(form->TrataTeclaFuncao(Qt::Key_F9, false), 0);
    EXPECT_EQ(w().CaixaAberto, !c.aberto);
    EXPECT_EQ(form->Ed_PainelInferior->text().toStdString(), c.aviso);
    EXPECT_FALSE(form->Ed_PainelInferior->isHidden());
    venda::GanchosVenda.Impressora = nullptr;
  }
}

}  // namespace
