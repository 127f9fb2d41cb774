/*
 * Test fixtures and dialog answerers for the demo till. The first three functions put the
 * point-of-sale folder and VOZ.INI into a known state. DiaAbertoOntem leaves a till open
 * yesterday, PedidoDeOntem adds an order of yesterday, and CaixaAbertoHoje opens the till today.
 * The rest answer the till's dialogs as a cashier would: the F9 password, the session release
 * choice, and the order number typed at the sale screen.
 */
#include "tests/caixa_teste.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "pdv/core/Uniliberar.h"
#include "pdv/sale/dialogs/UniF9.h"
#include "pdv/sale/dialogs/UniPedido.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/vcl/password_edit.h"
#include "tests/roda_programa.h"

namespace venda_test {

void DiaAbertoOntem(const std::string& pdv, const std::string& voz_ini) {
  // The till row and VOZ.INI's data_pdv both take this same date string, so the table and the file
  // agree on which day is open.
  const std::string ontem = rtl::DateToStr(rtl::Date() - 1);
  AcrescentaLinha(pdv, "TbCxp",
                  {{"NOP_CXP", "1"}, {"FLG_CXP", "A"}, {"DTA_CXP", ontem}, {"TIM_CXP", "08:00:00"}, {"OPE_CXP", "1"}});
  ini::TIniFile(voz_ini).WriteStrings(
      {{"gerais", "data_pdv", ontem}, {"gerais", "modo_caixa", "aberto"}, {"gerais", "numero_caixa", "1"}});
}

void PedidoDeOntem(const std::string& pdv) {
  const std::string ontem = rtl::DateToStr(rtl::Date() - 1);
  // The header, its line and its receivable all share order number 1 and the total 28,29.
  AcrescentaLinha(pdv, "TbVenPDV",
                  {{"PED_MSA", "1"},
                   {"FLG_MSA", "1"},
                   {"STA_MSA", "L"},
                   {"CLI_MSA", "4"},
                   {"TOT_MSA", "28,29"},
                   {"DAT_MSA", ontem}});
  AcrescentaLinha(
      pdv, "TbMspPDV",
      {{"NUM_MSP", "1"}, {"PED_MSP", "1"}, {"COD_MSP", "001.000100001"}, {"QTD_MSP", "1"}, {"VLR_MSP", "28,29"}});
  AcrescentaLinha(pdv, "TbLanRecPDV",
                  {{"NUM_LAN", "1"},
                   {"PED_LAN", "1"},
                   {"CCF_LAN", "4"},
                   {"VAL_LAN", "28,29"},
                   {"D_C_LAN", "D"},
                   {"DAT_LAN", ontem}});
}

void CaixaAbertoHoje(const std::string& pdv, const std::string& voz_ini) {
  bde::TTable t;
  t.DatabaseName = pdv;
  t.TableName = "TbCxp";
  t.Open();
  t.Append();
  // Typed setters store the date and the 08:00 time as date-times, not as text.
  t.FieldByName("NOP_CXP")->SetAsInteger(1);
  t.FieldByName("FLG_CXP")->SetAsString("A");
  t.FieldByName("DTA_CXP")->SetAsDateTime(rtl::Date());
  t.FieldByName("TIM_CXP")->SetAsDateTime(rtl::EncodeTime(8, 0, 0, 0));
  t.FieldByName("OPE_CXP")->SetAsInteger(1);
  t.Post();
  ini::TIniFile ini(voz_ini);
  ini.WriteString("funcionamento", "modo", "caixa");
  ini.WriteString("gerais", "data_pdv", rtl::DateToStr(rtl::Date()));
  ini.WriteString("gerais", "modo_caixa", "aberto");
  ini.WriteString("gerais", "numero_caixa", "1");
}

void Senha1234(QDialog& d) { SenhaNoCaixa(d, "1234"); }

void SenhaNoCaixa(QDialog& d, const std::string& senha) {
  auto* f = dynamic_cast<venda::TForF9*>(&d);
  // Any dialog other than the F9 one runs modally, as it would without this hook.
  if (!f) return (void)d.exec();
  f->show();
  QApplication::setActiveWindow(f);
  f->Ed_Senha->setFocus();
  QTest::keyClicks(f->Ed_Senha, QString::fromStdString(senha));
  // Each Enter goes to whichever widget has focus, so it moves through the fields. The loop stops
  // as soon as the dialog hides, and after at most four presses.
  for (int i = 0; i < 4 && f->isVisible(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

bool EntraNaSessao(QDialog& d) {
  auto* liberar = dynamic_cast<core::TForLiberar*>(&d);
  if (!liberar) return false;
  liberar->Rd_Liberar->button(2)->setChecked(true);
  liberar->btOk->click();
  return true;
}

void RecuperaPedido(venda::TForPri& tela, int pedido) {
  QTimer ok;
  ok.setInterval(5);
  // The timer is started before the code is typed, so it keeps firing while the order dialog
  // blocks as a modal. It stops on its first hit, so the dialog is answered only once.
  QObject::connect(&ok, &QTimer::timeout, [&] {
    if (auto* d = dynamic_cast<venda::TForPedido*>(QApplication::activeModalWidget())) {
      ok.stop();
      Enter(d->edPedido);
      // If the number is refused, the dialog stays up; Escape closes it so the sale screen does
      // not hang.
      if (d->isVisible()) QTest::keyClick(d->edPedido, Qt::Key_Escape);
    }
  });
  ok.start();
  Digita(tela.Ed_Codigo, std::to_string(pedido));
}

}  // namespace venda_test
