// A sale field takes every key as Qt's line edit does: the same text, cursor,
// selection, undo, signals, the same keys left to the window and to its
// shortcuts, whatever state the field is in. And it shows what Qt's line edit
// shows in its place, whatever happens to it or beneath it.
#include "pdv/sale/screen/campo_venda.h"

#include <QApplication>
#include <QClipboard>
#include <QIntValidator>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pdv/sale/tests/pintura_teste.h"

namespace {

// The window notes the keys its fields leave to it.
class Janela : public QWidget {
 public:
  // One log, in order, of the keys the window receives, the shortcuts that fire and, during
  // Digita, the field's signals and its state after each key. Because the order is kept, the
  // model's and the field's logs can be compared whole.
  std::vector<std::string> registro;

 protected:
  // Logs only keys that reached the window, that is, keys the field left unhandled.
  void keyPressEvent(QKeyEvent* ev) override {
    registro.push_back("window key " + std::to_string(ev->key()));
    QWidget::keyPressEvent(ev);
  }
};

// The text is sent with the key exactly as given, not derived from the key code.
struct Tecla {
  Qt::Key tecla;
  Qt::KeyboardModifiers modificadores;
  const char* texto;
};

struct Caso {
  const char* estado;
  // Puts the line edit into the state under test before the keys are typed.
  std::function<void(QLineEdit&)> prepara;
};

class CampoVendaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each window shortcut logs its name. The plain "A" and "Return" shortcuts show whether a
    // field that takes those keys still lets a shortcut fire.
    for (const char* atalho : {"F2", "A", "Ctrl+S", "Return"}) {
      auto* s = new QShortcut(QKeySequence(atalho), &janela);
      QObject::connect(s, &QShortcut::activated,
                       [this, atalho] { janela.registro.push_back(std::string("shortcut ") + atalho); });
    }
    // Both line edits are children of one window, so they share its shortcuts and key handling.
    modelo = new QLineEdit(&janela);
    campo = new venda::CampoVenda(&janela);
    modelo->setGeometry(10, 10, 200, 26);
    campo->setGeometry(10, 50, 200, 26);
    janela.resize(240, 100);
    janela.show();
    janela.activateWindow();
    // Keys and focus need an active window, so the test stops here if the window never becomes
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
  }

  // What `e` shows and did, key by key, after `prepara`.
  std::vector<std::string> Digita(QLineEdit& e, const Caso& c, const std::vector<Tecla>& teclas) {
    // Resets everything a Caso may change, with 32767 being QLineEdit's default length, so each
    // run starts the same whatever the last case left. The clipboard is set to "99" so a paste
    // gives known text.
    e.setReadOnly(false);
    e.setValidator(nullptr);
    e.setInputMask(QString());
    e.setMaxLength(32767);
    e.setEchoMode(QLineEdit::Normal);
    e.clear();
    e.setModified(false);
    QApplication::clipboard()->setText("99");
    c.prepara(e);
    e.setFocus();
    // Drops what the previous run logged. The signals are connected only after prepara, so its
    // changes are never logged.
    janela.registro.clear();
    std::vector<std::string>& r = janela.registro;
    // The connections belong to contexto and end when Digita returns, so later runs do not log
    // into registro through stale slots.
    QObject contexto;
    // nome is captured by an init-capture, since C++17 lambdas cannot capture structured bindings.
    for (auto [sinal, nome] :
         {std::pair{&QLineEdit::returnPressed, "return"}, std::pair{&QLineEdit::editingFinished, "finished"},
          std::pair{&QLineEdit::selectionChanged, "selection"}})
      QObject::connect(&e, sinal, &contexto, [&r, nome = nome] { r.push_back(std::string("signal ") + nome); });
    QObject::connect(&e, &QLineEdit::textEdited, &contexto,
                     [&r](const QString& t) { r.push_back("edited " + t.toStdString()); });
    QObject::connect(&e, &QLineEdit::textChanged, &contexto,
                     [&r](const QString& t) { r.push_back("changed " + t.toStdString()); });
    QObject::connect(&e, &QLineEdit::cursorPositionChanged, &contexto, [&r](int de, int para) {
      r.push_back("cursor " + std::to_string(de) + ">" + std::to_string(para));
    });
    for (const Tecla& t : teclas) {
      // A Click sends a press and a release carrying the Tecla's text and modifiers.
      QTest::sendKeyEvent(QTest::Click, &e, t.tecla, QString::fromUtf8(t.texto), t.modificadores);
      // A snapshot after each key covers the text, the display, the cursor, the selection, undo
      // and redo, the modified flag, validity, direction, focus and the clipboard.
      r.push_back("[" + e.text().toStdString() + "|" + e.displayText().toStdString() + "] at " +
                  std::to_string(e.cursorPosition()) + " sel '" + e.selectedText().toStdString() + "' undo " +
                  std::to_string(e.isUndoAvailable()) + " redo " + std::to_string(e.isRedoAvailable()) + " modified " +
                  std::to_string(e.isModified()) + " acceptable " + std::to_string(e.hasAcceptableInput()) + " dir " +
                  std::to_string(e.layoutDirection()) + " focus " + std::to_string(e.hasFocus()) + " clipboard " +
                  QApplication::clipboard()->text().toStdString());
    }
    return r;
  }

  Janela janela;
  QLineEdit* modelo = nullptr;
  QLineEdit* campo = nullptr;
};

TEST_F(CampoVendaTest, EveryKeyDoesWhatTheLineEditDoes) {
  // 32 keys take in typing, movement and selection, copy, undo and redo, paste, deletion,
  // shortcuts, Escape, Alt and the three forms of Enter.
  const std::vector<Tecla> teclas = {
      {Qt::Key_7, Qt::NoModifier, "7"},
      {Qt::Key_A, Qt::NoModifier, "a"},
      {Qt::Key_A, Qt::ShiftModifier, "A"},
      {Qt::Key_Space, Qt::NoModifier, " "},
      {Qt::Key_Comma, Qt::NoModifier, ","},
      {Qt::Key_5, Qt::KeypadModifier, "5"},
      {Qt::Key_Eacute, Qt::NoModifier, "é"},
      {Qt::Key_0, Qt::NoModifier, "0"},
      {Qt::Key_Left, Qt::NoModifier, ""},
      {Qt::Key_Left, Qt::ShiftModifier, ""},
      {Qt::Key_1, Qt::NoModifier, "1"},
      {Qt::Key_Home, Qt::NoModifier, ""},
      {Qt::Key_End, Qt::ShiftModifier, ""},
      {Qt::Key_C, Qt::ControlModifier, "\x03"},
      {Qt::Key_2, Qt::NoModifier, "2"},
      {Qt::Key_Z, Qt::ControlModifier, "\x1a"},
      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a"},
      {Qt::Key_V, Qt::ControlModifier, "\x16"},
      {Qt::Key_A, Qt::ControlModifier, "\x01"},
      {Qt::Key_3, Qt::NoModifier, "3"},
      {Qt::Key_Backspace, Qt::NoModifier, "\b"},
      {Qt::Key_Delete, Qt::NoModifier, "\x7f"},
      {Qt::Key_Right, Qt::NoModifier, ""},
      {Qt::Key_S, Qt::ControlModifier, "\x13"},
      {Qt::Key_F2, Qt::NoModifier, ""},
      {Qt::Key_Up, Qt::NoModifier, ""},
      {Qt::Key_Escape, Qt::NoModifier, "\x1b"},
      {Qt::Key_4, Qt::AltModifier, "4"},
      {Qt::Key_Return, Qt::NoModifier, "\r"},
      {Qt::Key_9, Qt::NoModifier, "9"},
      {Qt::Key_Enter, Qt::KeypadModifier, "\r"},
      {Qt::Key_Return, Qt::ShiftModifier, "\r"},
  };
  // Nine states, each typed into first on Qt's line edit and then on the sale field.
  const Caso casos[] = {
      {"empty", [](QLineEdit&) {}},
      {"a code selected",
       [](QLineEdit& e) {
         e.setText("7891");
         e.selectAll();
       }},
      {"the cursor inside",
       [](QLineEdit& e) {
         e.setText("12345");
         e.setCursorPosition(2);
       }},
      {"read-only",
       [](QLineEdit& e) {
         e.setText("0,00");
         e.setReadOnly(true);
       }},
      {"full",
       [](QLineEdit& e) {
         // The maximum is set before the text, so "1234" fills the field exactly.
         e.setMaxLength(4);
         e.setText("1234");
       }},
      {"digits only", [](QLineEdit& e) { e.setValidator(new QIntValidator(0, 99999, &e)); }},
      {"a mask", [](QLineEdit& e) { e.setInputMask("99/99;_"); }},
      {"a password", [](QLineEdit& e) { e.setEchoMode(QLineEdit::PasswordEchoOnEdit); }},
      {"right to left text", [](QLineEdit& e) { e.setText(QString::fromUtf8("שלום")); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.estado);
    const std::vector<std::string> esperado = Digita(*modelo, c, teclas);
    const std::vector<std::string> obtido = Digita(*campo, c, teclas);
    // The whole logs must match, signal by signal and state by state.
    EXPECT_EQ(obtido, esperado);
  }
}

// The item's values set again after each step leave a field as setText
// leaves it, whatever it showed and whatever was done in it.
TEST_F(CampoVendaTest, ATextSetAgainLeavesTheFieldAsSetTextDoes) {
  // Returns a prepara that types t key by key, leaving an undo history that setText would not
  // leave.
  auto digitado = [](const char* t) { return [t](QLineEdit& e) { QTest::keyClicks(&e, t); }; };
  const Caso casos[] = {
      {"the same text", [](QLineEdit& e) { e.setText("1,00"); }},
      {"another text", [](QLineEdit& e) { e.setText("2,00"); }},
      {"empty", [](QLineEdit&) {}},
      {"the same text selected",
       [](QLineEdit& e) {
         e.setText("1,00");
         e.selectAll();
       }},
      {"the same text, the cursor inside",
       [](QLineEdit& e) {
         e.setText("1,00");
         e.setCursorPosition(1);
       }},
      {"the same text typed", digitado("1,00")},
      {"the same text typed, then undone and typed again",
       [](QLineEdit& e) {
         QTest::keyClicks(&e, "1,00");
         e.undo();
         e.setText("1,00");
       }},
      {"the same text marked as edited",
       [](QLineEdit& e) {
         e.setText("1,00");
         e.setModified(true);
       }},
      {"a mask", [](QLineEdit& e) { e.setInputMask("9,99;_"); }},
      {"a mask, the same text",
       [](QLineEdit& e) {
         e.setInputMask("9,99;_");
         e.setText("1,00");
       }},
      {"a longer text cut to its length",
       [](QLineEdit& e) {
         // With a maximum of 3, the "1,00" set afterwards is cut by setText to "1,0", the same
         // text as shown.
         e.setMaxLength(3);
         e.setText("1,0");
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.estado);
    std::vector<std::string> estados[2];
    QLineEdit* campos[2] = {modelo, campo};
    for (int i = 0; i < 2; ++i) {
      QLineEdit& e = *campos[i];
      // No keys are typed, so Digita only resets the field and runs prepara.
      Digita(e, c, {});
      std::vector<std::string>& r = estados[i];
      QObject contexto;
      QObject::connect(&e, &QLineEdit::textChanged, &contexto,
                       [&r](const QString& t) { r.push_back("changed " + t.toStdString()); });
      QObject::connect(&e, &QLineEdit::selectionChanged, &contexto, [&r] { r.push_back("selection"); });
      QObject::connect(&e, &QLineEdit::cursorPositionChanged, &contexto, [&r](int de, int para) {
        r.push_back("cursor " + std::to_string(de) + ">" + std::to_string(para));
      });
      // The model takes setText, while the field goes through venda::MostraTexto. Their signals
      // and resulting state must be the same.
      if (i == 0)
        e.setText("1,00");
      else
        venda::MostraTexto(&e, "1,00");
      r.push_back("[" + e.text().toStdString() + "|" + e.displayText().toStdString() + "] at " +
                  std::to_string(e.cursorPosition()) + " sel '" + e.selectedText().toStdString() + "' undo " +
                  std::to_string(e.isUndoAvailable()) + " redo " + std::to_string(e.isRedoAvailable()) + " modified " +
                  std::to_string(e.isModified()));
      // What an undo then does.
      e.undo();
      r.push_back("undone [" + e.text().toStdString() + "]");
    }
    EXPECT_EQ(estados[1], estados[0]);
  }
}

// Three sale fields sit over a venda_test::Fundo. Each is grabbed from the screen and compared
// with a QLineEdit painted in the same place.
class AparenciaCampoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    piscar_ = QApplication::cursorFlashTime();
    // With a flash time of 0 the cursor does not blink, so a grab does not depend on its phase;
    // TearDown restores the old value.
    QApplication::setCursorFlashTime(0);
    fundo = new venda_test::Fundo(&janela);
    for (int i = 0; i < 3; ++i) {
      campos[i] = new venda::CampoVenda(&janela);
      campos[i]->setGeometry(20, 20 + 40 * i, 200, 26);
    }
    janela.resize(300, 160);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    Assenta();
  }
  void TearDown() override {
    QApplication::setCursorFlashTime(piscar_);
    delete fundo;
  }
  void Assenta() {
    // Three rounds of events, each with a 1 ms wait, let posted updates and the paints they cause
    // finish before a grab.
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QTest::qWait(1);
    }
  }
  QImage NaTela(const QRect& r) {
    // The image is converted to RGB32, so grabs compare pixel by pixel whatever the screen format.
    return QGuiApplication::primaryScreen()
        ->grabWindow(janela.winId(), r.x(), r.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
  // Qt's own line edit in the field's state and place, painted there.
  // `cursor`: where the line edit puts its cursor (from where it scrolled its
  // text when it last painted it).
  QImage Modelo(QLineEdit* c, QRect* cursor = nullptr) {
    // Copies the field's properties to a temporary QLineEdit, hides the field, and grabs the model
    // in the field's geometry. The cursor rectangle is read while the model is still shown, and
    // the field is shown and settled again before returning.
    QLineEdit modelo(&janela);
    modelo.setGeometry(c->geometry());
    modelo.setFont(c->font());
    modelo.setPalette(c->palette());
    modelo.setEnabled(c->isEnabled());
    modelo.setReadOnly(c->isReadOnly());
    modelo.setAlignment(c->alignment());
    modelo.setPlaceholderText(c->placeholderText());
    modelo.setText(c->text());
    // setText moves the cursor to the end, so the cursor and the selection are applied after it.
    modelo.setCursorPosition(c->cursorPosition());
    if (c->hasSelectedText()) modelo.setSelection(c->selectionStart(), c->selectionLength());
    c->hide();
    modelo.show();
    Assenta();
    const QImage m = NaTela(c->geometry());
    if (cursor) *cursor = modelo.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    modelo.hide();
    c->show();
    Assenta();
    return m;
  }

  // The same with the focus: Qt's line edit given it, with the field's
  // cursor and selection; the field has them back after.
  QImage ModeloFocado(QLineEdit* c) {
    // The cursor and selection are saved first, because focusing the model and refocusing the
    // field can change them. The field gets them back afterwards.
    const int cursor = c->cursorPosition(), inicio = c->selectionStart(), n = c->selectionLength();
    QLineEdit modelo(&janela);
    modelo.setGeometry(c->geometry());
    modelo.setFont(c->font());
    modelo.setPalette(c->palette());
    modelo.setReadOnly(c->isReadOnly());
    modelo.setText(c->text());
    c->hide();
    modelo.show();
    modelo.setFocus();
    modelo.setCursorPosition(cursor);
    if (n > 0) modelo.setSelection(inicio, n);
    Assenta();
    const QImage m = NaTela(c->geometry());
    modelo.hide();
    c->show();
    c->setFocus();
    c->setCursorPosition(cursor);
    if (n > 0) c->setSelection(inicio, n);
    Assenta();
    return m;
  }

  QWidget janela;
  venda_test::Fundo* fundo = nullptr;
  // Owned by janela; fundo is deleted explicitly in TearDown.
  venda::CampoVenda* campos[3] = {};
  int piscar_ = 0;
};

TEST_F(AparenciaCampoTest, AFieldShowsWhatTheLineEditShows) {
  struct Passo {
    const char* oQue;
    std::function<void()> faz;
  };
  const Passo passos[] = {
      {"texts",
       [this] {
         campos[0]->setText("28,29");
         campos[1]->setText("0,00");
       }},
      {"repainted", [this] { janela.update(); }},
      {"texts swapped",
       [this] {
         campos[0]->setText("0,00");
         campos[1]->setText("28,29");
       }},
      {"and back",
       [this] {
         campos[0]->setText("28,29");
         campos[1]->setText("0,00");
       }},
      {"the focus came and went",
       [this] {
         campos[0]->setFocus();
         Assenta();
         campos[2]->setFocus();
       }},
      {"a selection without the focus", [this] { campos[1]->setSelection(1, 2); }},
      {"no selection", [this] { campos[1]->deselect(); }},
      {"disabled", [this] { campos[1]->setEnabled(false); }},
      {"read-only", [this] { campos[0]->setReadOnly(true); }},
      {"another base colour",
       [this] {
         QPalette p = campos[0]->palette();
         p.setColor(QPalette::Base, QColor(255, 255, 200));
         campos[0]->setPalette(p);
       }},
      {"a bigger font",
       [this] {
         QFont f = campos[1]->font();
         f.setPointSize(f.pointSize() + 3);
         campos[1]->setFont(f);
       }},
      {"another colour beneath",
       [this] {
         fundo->cor = QColor(0, 96, 0);
         janela.update();
       }},
      {"wider", [this] { campos[0]->resize(240, 26); }},
      {"moved", [this] { campos[1]->move(40, 62); }},
      {"right aligned", [this] { campos[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter); }},
      {"left again", [this] { campos[0]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter); }},
      {"a text longer than the field", [this] { campos[0]->setText("1234567890" + QString(60, QChar('8')) + "END"); }},
      {"its start shown", [this] { campos[0]->setCursorPosition(0); }},
      {"its end shown", [this] { campos[0]->end(false); }},
      {"a short one again", [this] { campos[0]->setText("1,00"); }},
      // Wider at its widest characters than the field, though it fits.
      {"a bar code", [this] { campos[0]->setText("7891234567895"); }},
      {"a bar code, repainted", [this] { campos[0]->update(); }},
      {"a bar code and more", [this] { campos[0]->setText("7891234567895 7891234567895 7891234567895 FIM"); }},
      {"a bar code again", [this] { campos[0]->setText("7891234567895"); }},
      {"a hint in an empty field",
       [this] {
         campos[0]->clear();
         campos[0]->setPlaceholderText("CODIGO");
       }},
  };
  for (const Passo& p : passos) {
    SCOPED_TRACE(p.oQue);
    p.faz();
    Assenta();
    // The field with the focus is skipped, since an unfocused model could not match it.
    for (QLineEdit* c : campos) {
      if (c->hasFocus()) continue;
      // As the step left it, and painted again after Qt's was shown there.
      const QImage tela = NaTela(c->geometry());
      const QRect cursor = c->inputMethodQuery(Qt::ImCursorRectangle).toRect();
      QRect cursorModelo;
      const QImage modelo = Modelo(c, &cursorModelo);
      EXPECT_TRUE(tela == modelo) << c->geometry().y();
      EXPECT_EQ(cursor, cursorModelo) << c->geometry().y();
      // The field is grabbed again after the model was hidden over it, so it must repaint the same
      // look where the model was.
      EXPECT_TRUE(NaTela(c->geometry()) == modelo) << c->geometry().y();
    }
  }
}

// The field with the focus, as the sale screen moves it from field to field.
TEST_F(AparenciaCampoTest, AFieldWithTheFocusShowsWhatTheLineEditShows) {
  // A single field keeps the focus through these steps, except in the step that moves it away.
  QLineEdit* c = campos[1];
  struct Passo {
    const char* oQue;
    std::function<void()> faz;
  };
  const Passo passos[] = {
      {"empty, the focus in", [c] { c->setFocus(); }},
      {"a value shown and selected",
       [c] {
         c->setText("28,29");
         c->selectAll();
       }},
      {"typed over", [c] { QTest::keyClicks(c, "1,5"); }},
      {"the cursor at the start", [c] { c->setCursorPosition(0); }},
      {"part selected", [c] { c->setSelection(1, 2); }},
      {"the focus elsewhere", [this] { campos[2]->setFocus(); }},
      {"and back, all selected",
       [c] {
         c->setFocus();
         c->selectAll();
       }},
      {"the same again",
       [c] {
         c->setText("28,29");
         c->selectAll();
       }},
      {"read-only", [c] { c->setReadOnly(true); }},
      {"editable, emptied",
       [c] {
         c->setReadOnly(false);
         c->clear();
       }},
  };
  for (const Passo& p : passos) {
    SCOPED_TRACE(p.oQue);
    p.faz();
    Assenta();
    ASSERT_TRUE(c->hasFocus() || p.oQue == std::string("the focus elsewhere"));
    const QImage tela = NaTela(c->geometry());
    // The model takes the focus only when the field has it.
    const QImage modelo = c->hasFocus() ? ModeloFocado(c) : Modelo(c);
    EXPECT_TRUE(tela == modelo);
    // Painted again once the look was seen.
    c->update();
    Assenta();
    EXPECT_TRUE(NaTela(c->geometry()) == modelo);
  }
}

// A field with the focus shows a kept look while its cursor is known to be
// lit: after the blinking's tick it is painted again, and kept again from a
// key on.
TEST_F(AparenciaCampoTest, AFocusedLookIsKeptUntilTheCursorBlinks) {
  // The counting style goes on campos[0] alone, and quadros gives how many frames it saw.
  venda_test::ContaDesenhos contador;
  campos[0]->setStyle(&contador);
  // With 2000 ms the cursor toggles every 1000 ms, so the 1200 ms wait crosses the first tick.
  QApplication::setCursorFlashTime(2000);
  campos[0]->setText("0,00");
  campos[0]->setFocus();
  campos[0]->selectAll();
  Assenta();
  // Gives the number of frames painted for one update of the field.
  auto repinta = [&] {
    const int antes = contador.quadros;
    campos[0]->update();
    Assenta();
    return contador.quadros - antes;
  };
  repinta();  // the look taken in its place
  EXPECT_EQ(repinta(), 0);
  // The blinking's first tick, a second after the focus came in.
  QTest::qWait(1200);
  EXPECT_EQ(repinta(), 1);
  // A key release counts as a key, so the look is kept again from here.
  QTest::keyRelease(campos[0], Qt::Key_Shift);
  Assenta();
  EXPECT_EQ(repinta(), 0);
  EXPECT_EQ(NaTela(campos[0]->geometry()), ModeloFocado(campos[0]));
  // The style is reset before contador, a local, is destroyed.
  campos[0]->setStyle(nullptr);
}

TEST_F(AparenciaCampoTest, ALookSeenBeforeIsNotPaintedAgain) {
  venda_test::ContaDesenhos contador;
  // The focus is put elsewhere, so campos[0] paints without it.
  campos[2]->setFocus();
  campos[0]->setStyle(&contador);
  // The field sees both looks, "1,00" and "0,00", once each.
  for (const char* t : {"1,00", "0,00", "1,00"}) {
    campos[0]->setText(t);
    Assenta();
  }
  const int desenhos = contador.quadros;
  for (const char* t : {"0,00", "1,00"}) {
    campos[0]->setText(t);
    Assenta();
  }
  campos[0]->update();
  Assenta();
  // Going back to looks already seen, and then an update, paints no new frame.
  EXPECT_EQ(contador.quadros, desenhos);
  // Another colour beneath: painted again.
  fundo->cor = QColor(0, 96, 0);
  janela.update();
  Assenta();
  // A new colour beneath gives exactly one new frame, and that frame matches Qt's line edit.
  EXPECT_EQ(contador.quadros, desenhos + 1);
  EXPECT_EQ(NaTela(campos[0]->geometry()), Modelo(campos[0]));
  campos[0]->setStyle(nullptr);
}

}  // namespace
