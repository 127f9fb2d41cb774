// The masked edit, the password edit, the key router and the radio group.
#include <gtest/gtest.h>

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "platform/rtl/convert.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/formatsettings.h"
#include "platform/vcl/key_filter.h"
#include "platform/vcl/key_router.h"
#include "platform/vcl/mask_edit.h"
#include "platform/vcl/password_edit.h"
#include "platform/vcl/radio_group_tavro.h"

namespace vcl {
namespace {

// One masked-edit case: the mask as the program sets it, the keys typed, and what Text() must give
// afterwards.
struct CasoMascara {
  const char* mascara;
  const char* teclas;  // '<' stands for Backspace
  const char* texto;
};

// Sends one key at a time, so each character goes through the edit's own key handling.
void Digita(QWidget* w, const std::string& teclas) {
  for (char c : teclas) {
    if (c == '<')
      QTest::keyClick(w, Qt::Key_Backspace);
    else
      QTest::keyClicks(w, QString(QChar(c)));
  }
}

TEST(MaskEdit, TypedKeysGiveTheTextTheProgramReads) {
  // Masks ending in ";1;_", or with no ";" part, keep their literals in Text() with spaces at open
  // positions, while ";0;_" gives only the digits typed. Letters are dropped ("1a0x032025" gives
  // 10/03/2025), a typed separator lands on its literal, digits past the last position are
  // ignored, and three Backspaces after "1003" leave only "1".
  const std::vector<CasoMascara> casos = {
      {"!99/99/0000;1;_", "", "  /  /    "},
      {"!99/99/0000;1;_", "1003", "10/03/    "},
      {"!99/99/0000;1;_", "10032025", "10/03/2025"},
      {"!99/99/0000;1;_", "10/03/2025", "10/03/2025"},
      {"!99/99/0000;1;_", "1a0x032025", "10/03/2025"},
      {"!99/99/0000;1;_", "100320251", "10/03/2025"},
      {"!99/99/0000;1;_", "1003<<<", "1 /  /    "},
      {"!90:00:00;1;_", "", "  :  :  "},
      {"!90:00:00;1;_", "0800", "08:00:  "},
      {"!90:00:00;1;_", "235900", "23:59:00"},
      {"!99/99/9999;1;_", "31122024", "31/12/2024"},
      {"!99/99/9999;1;_", "31", "31/  /    "},
      {"!99:99:99;1;_", "1234", "12:34:  "},
      {"!99:99:99;1;_", "123456", "12:34:56"},
      {"999999999-99", "", "         -  "},
      {"999999999-99", "12345", "12345    -  "},
      {"999999999-99", "12345678909", "123456789-09"},
      {"99.999.999/9999-99", "", "  .   .   /    -  "},
      {"99.999.999/9999-99", "1234567", "12.345.67 /    -  "},
      {"99.999.999/9999-99", "12345678000195", "12.345.678/0001-95"},
      {"!99.999.999/9999-99;0;_", "", ""},
      {"!99.999.999/9999-99;0;_", "1234", "1234"},
      {"!99.999.999/9999-99;0;_", "12345678000195", "12345678000195"},
  };
  for (const CasoMascara& c : casos) {
    // A fresh window and edit for each case, so no text or mask carries over from the case before.
    QWidget janela;
    auto* e = new TMaskEdit(&janela);
    e->SetEditMask(c.mascara);
    janela.show();
    e->setFocus();
    Digita(e, c.teclas);
    EXPECT_EQ(e->Text(), c.texto) << c.mascara << " typed " << c.teclas;
  }
}

TEST(MaskEdit, ShowsBlanksAndReadsBackAsDatesAndTimes) {
  // The date and time parsers read these global settings, so the separator and the dd/mm/yyyy
  // order are set before any date is parsed.
  rtl::Settings().DateSeparator = '/';
  rtl::Settings().ShortDateFormat = "dd/mm/yyyy";
  QWidget janela;
  auto* data = new TMaskEdit(&janela);
  auto* hora = new TMaskEdit(&janela);
  data->SetEditMask("!99/99/0000;1;_");
  hora->SetEditMask("!90:00:00;1;_");
  janela.show();
  // text() shows '_' at open positions, while Text() gives spaces there, as the cases above show.
  EXPECT_EQ(data->text(), "__/__/____");
  EXPECT_TRUE(data->Vazio());
  rtl::TDateTime d;
  // An all-blank date must not parse.
  EXPECT_FALSE(rtl::TryStrToDate(data->Text(), d));
  data->SetText("10/03/2025");
  EXPECT_FALSE(data->Vazio());
  EXPECT_TRUE(data->Completo());
  ASSERT_TRUE(rtl::TryStrToDate(data->Text(), d));
  EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy", d), "10/03/2025");
  hora->SetText("23:59:00");
  ASSERT_TRUE(rtl::TryStrToTime(hora->Text(), d));
  // The time comes back as a fraction of a day: 23:59:00 times 86400 gives 86340 seconds, allowed
  // half a second either way.
  EXPECT_NEAR(d * 86400, 23 * 3600 + 59 * 60, 0.5);
  hora->Clear();
  hora->setFocus();
  Digita(hora, "08");
  // "08" fills only the hours, so the field is not complete and "08:  :  " does not parse as a
  // time.
  EXPECT_FALSE(hora->Completo());
  EXPECT_FALSE(rtl::TryStrToTime(hora->Text(), d)) << hora->Text();
  // Selected positions are typed over; the rest stays.
  data->setFocus();
  // Selects "10/03". Typing 1 replaces the first digit and blanks the rest of the selection; the
  // separator stays, and the unselected year 2025 is kept.
  data->setSelection(0, 5);
  Digita(data, "1");
  EXPECT_EQ(data->Text(), "1 /  /2025");
  // A new mask empties the field.
  data->SetEditMask("999999999-99");
  EXPECT_EQ(data->Text(), "         -  ");
  // Digits only, as a ";0" field gives them, fill the open positions.
  data->SetText("12345678909");
  EXPECT_EQ(data->Text(), "123456789-09");
}

TEST(PasswordEdit, EchoesAStarWhateverTheStyle) {
  TPasswordEdit e;
  EXPECT_EQ(e.echoMode(), QLineEdit::Password);
  // The star is asked of the edit's own style, so it must hold whatever platform style is in
  // force.
  EXPECT_EQ(e.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &e), '*');
  e.show();
  QTest::keyClicks(&e, "abc");
  EXPECT_EQ(e.text(), "abc");
  EXPECT_EQ(e.displayText(), "***");
}

// The form ForTeste has three named edits, a two-item radio group on item 0, and an OK button that
// counts its clicks in cliques.
class Router : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removed at both ends of each test, so a hook left by one test cannot change another.
    KeyFilter::remove();
    form.setObjectName("ForTeste");
    auto* l = new QVBoxLayout(&form);
    for (const char* nome : {"Ed_Data", "Ed_Hora", "Ed_Senha"}) {
      auto* e = new QLineEdit(&form);
      e->setObjectName(nome);
      l->addWidget(e);
      edits.push_back(e);
    }
    grupo = new TRadioGroupTavro(&form);
    grupo->setObjectName("Rg_Tipo");
    grupo->SetItems({"CPF", "CNPJ"});
    grupo->SetColumns(2);
    grupo->SetItemIndex(0);
    l->addWidget(grupo);
    ok = new QPushButton("OK", &form);
    ok->setObjectName("btOk");
    l->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, [this] { ++cliques; });
  }
  void TearDown() override { KeyFilter::remove(); }
  // Asked after each key, because the router moves the focus between the form's controls.
  QWidget* Foco() { return QApplication::focusWidget(); }

  QDialog form;
  std::vector<QLineEdit*> edits;
  TRadioGroupTavro* grupo = nullptr;
  QPushButton* ok = nullptr;
  int cliques = 0;
};

TEST_F(Router, EnterUpAndEscByControlName) {
  auto* r = new KeyRouter(&form);
  bool cancelado = false;
  r->Cancela([&] { cancelado = true; });
  int senhas = 0;
  // The name is given in upper case while the edit is "Ed_Senha", so the match ignores case; a
  // handler that returns true keeps the key from being passed on.
  r->Caso("ED_SENHA", Qt::Key_Return, [&] {
    ++senhas;
    ok->click();
    return true;
  });
  form.show();
  QApplication::setActiveWindow(&form);
  // With the default hook kind, showing the form installs the application's key filter; hiding it
  // must remove it again.
  EXPECT_TRUE(KeyFilter::installed());
  edits[0]->setFocus();
  // Return and Enter move the focus to the next edit, Up back to the one before.
  QTest::keyClick(edits[0], Qt::Key_Return);
  EXPECT_EQ(Foco(), edits[1]);
  QTest::keyClick(edits[1], Qt::Key_Up);
  EXPECT_EQ(Foco(), edits[0]);
  QTest::keyClick(edits[0], Qt::Key_Enter);
  QTest::keyClick(edits[1], Qt::Key_Return);
  EXPECT_EQ(Foco(), edits[2]);
  // The table's case for the password: the button is clicked, the focus stays.
  QTest::keyClick(edits[2], Qt::Key_Return);
  EXPECT_EQ(senhas, 1);
  EXPECT_EQ(cliques, 1);
  EXPECT_EQ(Foco(), edits[2]);
  // Enter on the radio group goes past its other button; Enter on a button clicks it.
  grupo->setFocus();
  // Focusing the group hands the focus to its checked button, item 0.
  EXPECT_EQ(Foco(), grupo->Botao(0));
  // Return skips the group's second button and lands on OK.
  QTest::keyClick(Foco(), Qt::Key_Return);
  EXPECT_EQ(Foco(), ok);
  QTest::keyClick(ok, Qt::Key_Return);
  EXPECT_EQ(cliques, 2);
  QTest::keyClick(ok, Qt::Key_Escape);
  EXPECT_TRUE(cancelado);
  form.hide();
  EXPECT_FALSE(KeyFilter::installed()) << "the hook in force before the form comes back";
}

TEST_F(Router, GroupCasesAnswerToTheGroupsNameAndSeeItsKeys) {
  auto* r = new KeyRouter(&form);
  // The key arrives at a button of the group, yet the row named after the group answers it.
  r->Caso("RG_TIPO", Qt::Key_Return, [&] {
    edits[0]->setFocus();
    return true;
  });
  int cliquesGrupo = 0;
  grupo->OnClick = [&] { ++cliquesGrupo; };
  std::string teclas;
  // OnKeyPress gets the typed character by reference; here 'x' is set to a null QChar, and both
  // characters are still recorded.
  grupo->OnKeyPress = [&](QChar& c) {
    teclas += c.toLatin1();
    if (c == QLatin1Char('x')) c = QChar();
  };
  form.show();
  QApplication::setActiveWindow(&form);
  grupo->setFocus();
  QTest::keyClick(Foco(), Qt::Key_Return);
  EXPECT_EQ(Foco(), edits[0]);
  // The Enter taken by the router's case does not count as a click on the group.
  EXPECT_EQ(cliquesGrupo, 0);
  grupo->Botao(1)->click();
  EXPECT_EQ(grupo->ItemIndex(), 1);
  EXPECT_EQ(cliquesGrupo, 1);
  grupo->SetItemIndex(0);
  // Only a click by the user, not an item set by the program, raises OnClick.
  EXPECT_EQ(cliquesGrupo, 1) << "a checked item set by the program is no click";
  grupo->setFocus();
  QTest::keyClicks(Foco(), "ax");
  EXPECT_EQ(teclas, "ax");
  // -1 leaves no item checked, and ItemIndex reports -1.
  grupo->SetItemIndex(-1);
  EXPECT_EQ(grupo->ItemIndex(), -1);
}

// A router the form feeds itself: its table alone answers (a key case, then the control's row,
// then its named parents'), Esc cancels only where Cancela was given, and the application's hook
// stays the form's.
TEST_F(Router, FedByTheFormOnlyItsTableAnswers) {
  // PelaForma: the form hands keys to Trata itself, so showing it installs no application hook.
  auto* r = new KeyRouter(&form, KeyRouter::Gancho::PelaForma);
  std::string feito;
  r->Caso("ED_DATA", Qt::Key_Return, [&] {
    feito += "enter-data;";
    return true;
  });
  // A field row sees every key pressed on that control; here it takes every key but "a".
  r->Campo("ED_DATA", [&](QKeyEvent* k) {
    feito += "data:" + k->text().toStdString() + ";";
    return k->text() != "a";
  });
  r->Campo("RG_TIPO", [&](QKeyEvent*) {
    feito += "grupo;";
    return true;
  });
  form.show();
  QApplication::setActiveWindow(&form);
  EXPECT_FALSE(KeyFilter::installed()) << "the form keeps the application's hook";
  struct Caso {
    const char* nome;
    QWidget* controle;
    Qt::Key key;
    const char* texto;
    bool consumida;
    const char* feito;
  };
  // Each case calls Trata directly with a made-up key press; consumida is Trata's result, feito
  // the trace the handlers leave. Unlike the default router, this one does not move the focus on
  // Enter or Up.
  const Caso casos[] = {
      {"Enter's case", edits[0], Qt::Key_Return, "", true, "enter-data;"},
      {"the other Enter", edits[0], Qt::Key_Enter, "", true, "enter-data;"},
      {"the field's row, taken", edits[0], Qt::Key_B, "b", true, "data:b;"},
      {"the field's row, let through", edits[0], Qt::Key_A, "a", false, "data:a;"},
      {"no row: Enter is no move", edits[1], Qt::Key_Return, "", false, ""},
      {"no row: Up is no move", edits[1], Qt::Key_Up, "", false, ""},
      {"no Cancela: Esc passes", edits[1], Qt::Key_Escape, "", false, ""},
      {"the group's row for its button", grupo->Botao(1), Qt::Key_Return, "", true, "grupo;"},
      {"a button clicks only by itself", ok, Qt::Key_Return, "", false, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    feito.clear();
    QKeyEvent k(QEvent::KeyPress, c.key, Qt::NoModifier, QString::fromLatin1(c.texto));
    EXPECT_EQ(r->Trata(c.controle, &k), c.consumida);
    EXPECT_EQ(feito, c.feito);
  }
  EXPECT_EQ(cliques, 0);
  QWidget fora;
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // A control outside the form is refused before any row runs.
  EXPECT_FALSE(r->Trata(&fora, &enter)) << "a control of another window";
  EXPECT_EQ(feito, "");
  // Only key presses are handled: a release on a field with a case still returns false.
  QKeyEvent solta(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
  EXPECT_FALSE(r->Trata(edits[0], &solta));
  bool cancelado = false;
  // Cancela given after the form has shown takes effect on the next Esc.
  r->Cancela([&] { cancelado = true; });
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  EXPECT_TRUE(r->Trata(edits[1], &esc));
  EXPECT_TRUE(cancelado);
  form.hide();
  EXPECT_FALSE(KeyFilter::installed());
}

}  // namespace
}  // namespace vcl
