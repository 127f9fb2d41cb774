// TForF7: the printer's settings loaded from memory, applied to memory,
// VOZ.INI and BEMAFI32.ini, left alone on Cancel, and its keys.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/sale/dialogs/UniF7.h"
#include "pdv/sale/tests/venda_fixture.h"
#include "platform/ini/inifile.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

class F7 : public venda_test::Venda {
 protected:
  std::string Ini(const char* secao, const char* chave) {
    return ini::TIniFile(core::ArquivoVozIni()).ReadString(secao, chave, "?");
  }
};

TEST_F(F7, LoadsFromMemoryAndAppliesLowerCaseWithThePortCut) {
  Prepara("usar_ecf=sim\r\npega_porta=nao\r\nporta_ecf=com3\r\n");
  core::ParamGerais.imprimir_pedido = "sim";
  core::ParamGerais.HorarioVerao = true;
  {
    venda::TForF7 f;
    f.show();
    EXPECT_TRUE(f.CheckBox1->isChecked());
    EXPECT_FALSE(f.Cb_Conf_Porta->isChecked());
    EXPECT_TRUE(f.Cb_Imp_Ped->isChecked() && !f.Cb_Imp_Ped->isEnabled());
    EXPECT_TRUE(f.Cb_Horario_Verao->isChecked());
    EXPECT_EQ(f.Porta_Impressora->currentText().toStdString(), "COM3");
    f.CheckBox1->click();
    f.Cb_Conf_Porta->click();
    f.Porta_Impressora->setCurrentText("USB");
    f.btOk->click();
  }
  const auto& g = core::ParamGerais;
  EXPECT_EQ(g.usar_ecf, "nao");
  EXPECT_EQ(g.pega_porta, "sim");
  EXPECT_EQ(g.imprimir_pedido, "sim");  // its box is never enabled: left as it was
  EXPECT_EQ(g.porta_ecf, "usb");
  EXPECT_EQ(Ini("funcionamento", "usar_ecf"), "nao");
  EXPECT_EQ(Ini("funcionamento", "porta_ecf"), "usb");
  // The direct library's settings file follows the port.
  EXPECT_EQ(ini::TIniFile(core::PastaPrograma() + "BEMAFI32.ini").ReadString("Sistema", "Porta", ""), "USB");

  // A typed port longer than 10 characters is cut; "SIM" in capitals shows
  // unticked and, not changed, stays.
  core::ParamGerais.usar_ecf = "SIM";
  venda::TForF7 f;
  f.show();
  EXPECT_FALSE(f.CheckBox1->isChecked());
  f.Porta_Impressora->setCurrentText("/dev/ttyUSB0123");
  f.btAplicar->click();
  EXPECT_FALSE(f.btAplicar->isEnabled());
  EXPECT_EQ(core::ParamGerais.porta_ecf, "/dev/ttyus");
  EXPECT_EQ(core::ParamGerais.usar_ecf, "SIM");
}

// OK applies only what the operator changed: a setting the boxes cannot
// show ("SIM" in capitals, a port outside the list) or one whose box is
// disabled stays as it was, in memory and in VOZ.INI.
TEST_F(F7, OkWritesBackOnlyTheControlsTheOperatorChanged) {
  struct Caso {
    const char* nome;
    std::function<void(venda::TForF7&)> muda;  // what the operator does
    const char *usar, *porta;
    bool verao;
  };
  const Caso casos[] = {
      {"nothing", [](venda::TForF7&) {}, "SIM", "com5", false},
      {"daylight saving", [](venda::TForF7& f) { f.Cb_Horario_Verao->click(); }, "SIM", "com5", true},
      {"the printer box", [](venda::TForF7& f) { f.CheckBox1->click(); }, "sim", "com5", false},
      {"the port", [](venda::TForF7& f) { f.Porta_Impressora->setCurrentText("COM1"); }, "SIM", "com1", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Prepara("usar_ecf=sim\r\npega_porta=sim\r\nporta_ecf=com5\r\n[impressao]\r\nimprimir_pedido=sim\r\n");
    core::ParamGerais.usar_ecf = "SIM";
    core::ParamGerais.HorarioVerao = false;
    {
      venda::TForF7 f;
      f.show();
      EXPECT_EQ(f.Porta_Impressora->currentText().toStdString(), "COM5");  // the port in force
      c.muda(f);
      f.btOk->click();
    }
    const auto& g = core::ParamGerais;
    EXPECT_EQ(g.usar_ecf, c.usar);
    EXPECT_EQ(g.pega_porta, "sim");
    EXPECT_EQ(g.imprimir_pedido, "sim");
    EXPECT_EQ(g.porta_ecf, c.porta);
    EXPECT_EQ(g.HorarioVerao, c.verao);
    EXPECT_EQ(Ini("funcionamento", "porta_ecf"), c.porta);
    EXPECT_EQ(Ini("impressao", "imprimir_pedido"), "sim");
  }
}

TEST_F(F7, CancelLeavesMemoryAndTheIniAlone) {
  Prepara("usar_ecf=sim\r\nporta_ecf=com2\r\n");
  const std::string antes = Ini("funcionamento", "usar_ecf");
  venda::TForF7 f;
  f.show();
  f.CheckBox1->click();
  f.Porta_Impressora->setCurrentText("COM4");
  QTest::keyClick(f.CheckBox1, Qt::Key_Escape);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.result(), QDialog::Rejected);
  EXPECT_EQ(core::ParamGerais.usar_ecf, "sim");
  EXPECT_EQ(core::ParamGerais.porta_ecf, "com2");
  EXPECT_EQ(Ini("funcionamento", "usar_ecf"), antes);
}

TEST_F(F7, KeysByControlName) {
  Prepara("usar_ecf=nao\r\nporta_ecf=com1\r\n");
  venda::TForF7 f;
  f.show();
  QApplication::setActiveWindow(&f);
  f.CheckBox1->setFocus();
  QTest::keyClick(f.CheckBox1, Qt::Key_Up);  // nothing before the first box
  EXPECT_EQ(QApplication::focusWidget(), f.CheckBox1);
  QTest::keyClick(f.CheckBox1, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), f.Cb_Conf_Porta);
  QTest::keyClick(f.Cb_Conf_Porta, Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), f.CheckBox1);
  // Enter on the daylight-saving box goes to Aplicar while it is enabled.
  f.Cb_Horario_Verao->setFocus();
  QTest::keyClick(f.Cb_Horario_Verao, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), f.btAplicar);
  QTest::keyClick(f.btAplicar, Qt::Key_Return);  // applies, then OK has the focus
  EXPECT_FALSE(f.btAplicar->isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), f.btOk);
  f.Cb_Horario_Verao->setFocus();
  QTest::keyClick(f.Cb_Horario_Verao, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), f.btOk);
  // Up on the combo walks its items until the first.
  f.Porta_Impressora->setFocus();
  ASSERT_EQ(f.Porta_Impressora->currentIndex(), 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  EXPECT_EQ(f.Porta_Impressora->currentIndex(), 0);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  EXPECT_NE(QApplication::focusWidget(), f.Porta_Impressora->lineEdit());
  EXPECT_NE(QApplication::focusWidget(), f.Porta_Impressora);
}

}  // namespace
