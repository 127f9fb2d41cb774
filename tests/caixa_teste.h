#pragma once
// The till on the demo: a day left open with an order, and the dialogs of
// the forced closing answered as the cashier does.
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <string>

#include "pdv/core/Uniliberar.h"
#include "pdv/sale/UniF9.h"
#include "platform/ini/inifile.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/vcl/password_edit.h"
#include "tests/roda_programa.h"

namespace venda_test {

// ADMIN opened the till yesterday (period 1) and the day was never closed.
inline void DiaAbertoOntem(const std::string& pdv, const std::string& voz_ini) {
  const std::string ontem = rtl::DateToStr(rtl::Date() - 1);
  AcrescentaLinha(pdv, "TbCxp",
                  {{"NOP_CXP", "1"}, {"FLG_CXP", "A"}, {"DTA_CXP", ontem}, {"TIM_CXP", "08:00:00"}, {"OPE_CXP", "1"}});
  ini::TIniFile(voz_ini).WriteStrings(
      {{"gerais", "data_pdv", ontem}, {"gerais", "modo_caixa", "aberto"}, {"gerais", "numero_caixa", "1"}});
}

// An order of yesterday, recorded with its receivable and not transferred.
inline void PedidoDeOntem(const std::string& pdv) {
  const std::string ontem = rtl::DateToStr(rtl::Date() - 1);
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

// The till dialog answered with the password and Enter through its fields.
inline void Senha1234(QDialog& d) {
  auto* f = dynamic_cast<venda::TForF9*>(&d);
  if (!f) return (void)d.exec();
  f->show();
  QApplication::setActiveWindow(f);
  f->Ed_Senha->setFocus();
  QTest::keyClicks(f->Ed_Senha, "1234");
  for (int i = 0; i < 4 && f->isVisible(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

// The first run ended without closing its session: the next one enters.
inline bool EntraNaSessao(QDialog& d) {
  auto* liberar = dynamic_cast<core::TForLiberar*>(&d);
  if (!liberar) return false;
  liberar->Rd_Liberar->button(2)->setChecked(true);
  liberar->btOk->click();
  return true;
}

}  // namespace venda_test
