/*
 * Tests ShowMessage, MessageDlg and MessageBox in two ways: through ScriptedDialogs, and through
 * the real QMessageBox. While a ScriptedDialogs is in scope it stands in as the dialog service,
 * records each call and answers from its queue of expected results. When it goes, it puts back the
 * service that was in force before it. The real-box tests cannot press a button from the test's
 * own code, because MessageDlg blocks in the box's modal loop. So OnBox starts a polling timer
 * before the call; the timer runs inside that loop and acts once the box is the active modal
 * widget.
 */
#include "platform/vcl/dialogs.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <set>

#include "platform/vcl/cursors.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace vcl {
namespace {

using testing::ScriptedDialogs;

// The three answers are used in the order they were scripted; an expect that gives only a result
// is matched here by a ShowMessage whose text it never names.
TEST(ScriptedDialogsTest, RecordsEachDialogAndAnswersFromTheScript) {
  ScriptedDialogs dlg;
  dlg.expect(ModalResult::OK)
      .expect("Deseja cancelar?", DlgType::Confirmation, DlgButtons::YesNo, ModalResult::No)
      .expect(ModalResult::Abort);

  // ShowMessage takes no kind or buttons; its record shows it as Information with OK and the
  // default caption.
  ShowMessage("Operador não encontrado : ANA");
  EXPECT_EQ(MessageDlg("Deseja cancelar?", DlgType::Confirmation, DlgButtons::YesNo), ModalResult::No);
  EXPECT_EQ(MessageBox("Tentar de novo?", "Semáforo", DlgType::Warning, DlgButtons::YesNoAbort), ModalResult::Abort);

  ASSERT_EQ(dlg.calls().size(), 3u);
  const DialogCall& show = dlg.calls()[0];
  EXPECT_EQ(show.type, DlgType::Information);
  EXPECT_EQ(show.buttons, DlgButtons::OK);
  EXPECT_EQ(show.caption, defaultCaption());
  EXPECT_EQ(show.text, "Operador não encontrado : ANA");
  // MessageDlg has no caption argument, so its caption follows the kind, while MessageBox's own
  // caption is kept as given.
  EXPECT_EQ(dlg.calls()[1].caption, "Confirmação");
  EXPECT_EQ(dlg.calls()[2].caption, "Semáforo");
  EXPECT_EQ(dlg.calls()[2].type, DlgType::Warning);
  // pending counts the scripted answers not yet used; zero means every expect was matched.
  EXPECT_EQ(dlg.pending(), 0u);
}

TEST(ScriptedDialogsTest, PutsThePreviousServiceBack) {
  // Whatever service is in force before the test, real or scripted, must be back once both
  // scripted ones have ended, inner one first.
  DialogService* before = &dialogs();
  {
    ScriptedDialogs outer;
    {
      ScriptedDialogs inner;
      EXPECT_EQ(&dialogs(), &inner);
    }
    EXPECT_EQ(&dialogs(), &outer);
  }
  EXPECT_EQ(&dialogs(), before);
}

// Each block must report a nonfatal gtest failure containing the given text: a dialog with no
// script, a different text, a different kind, an answer the buttons do not offer, and an expect
// left unused.
TEST(ScriptedDialogsTest, FailsTheTestOnADialogOutsideTheScript) {
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedDialogs dlg;
        // Unscripted: answered as if closed without a button.
        EXPECT_EQ(MessageDlg("Sair?", DlgType::Confirmation, DlgButtons::YesNo), ModalResult::No);
      },
      "Unexpected dialog: Confirmation/YesNo \"Sair?\"");
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedDialogs dlg;
        dlg.expect("Registro gravado.", ModalResult::OK);
        ShowMessage("Registro excluído.");
      },
      "Dialog text differs");
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedDialogs dlg;
        dlg.expect("Erro", DlgType::Warning, DlgButtons::OK, ModalResult::OK);
        MessageDlg("Erro", DlgType::Error, DlgButtons::OK);
      },
      "Dialog kind Error, expected Warning");
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedDialogs dlg;
        dlg.expect(ModalResult::Cancel);
        MessageDlg("Continuar?", DlgType::Confirmation, DlgButtons::YesNo);
      },
      "does not offer");
  // The block only scripts and never shows, so the unused answer can be reported only when dlg is
  // destroyed at the block's end.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedDialogs dlg;
        dlg.expect("Nunca mostrado", ModalResult::OK);
      },
      "never appeared: \"Nunca mostrado\"");
}

// The real boxes: Portuguese captions, icon by kind, the pressed button as the
// answer, Esc as Cancel, else No, else OK.
struct BoxCase {
  DlgButtons buttons;
  // The button texts the box must show, compared as a set so their order does not matter.
  std::set<QString> captions;
  const char* press;  // caption of the button to press
  ModalResult pressed;
  // The answer Esc must give: Cancel when the set offers it, else No, else OK.
  ModalResult escape;
};

class QtDialogsTest : public ::testing::TestWithParam<BoxCase> {};

// Runs `act` on the message box once it is on screen.
void OnBox(std::function<void(QMessageBox*)> act) {
  // The timer outlives OnBox's return and keeps firing every 5 ms through MessageDlg's modal loop
  // until a box appears; deleteLater then frees it.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    // Until the box is up, the active modal widget is null or no QMessageBox, so the tick does
    // nothing.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      // Stopped before act runs, so the same box is never acted on twice.
      poll->stop();
      poll->deleteLater();
      act(box);
    }
  });
  poll->start(5);
}

TEST_P(QtDialogsTest, ShowsPortugueseButtonsAndAnswersThePressedOne) {
  const BoxCase& c = GetParam();
  std::set<QString> seen;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // Runs inside MessageDlg's modal loop: records what the box shows, then clicks the button whose
  // text is c.press.
  OnBox([&](QMessageBox* box) {
    for (QAbstractButton* b : box->buttons()) seen.insert(b->text());
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    for (QAbstractButton* b : box->buttons())
      if (b->text() == QString::fromUtf8(c.press)) b->click();
  });
  // The CRLF in the text reaches the box as a single LF, as the text check below shows.
  EXPECT_EQ(MessageDlg("Linha 1\r\nLinha 2", DlgType::Warning, c.buttons), c.pressed);
  EXPECT_EQ(seen, c.captions);
  EXPECT_EQ(title, "Aviso");
  EXPECT_EQ(text, "Linha 1\nLinha 2");
  EXPECT_EQ(icon, QMessageBox::Warning);

  // Esc on a box of kind Error must give c.escape; for YesNoAbort, which has no Cancel, that is
  // No.
  OnBox([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
  EXPECT_EQ(MessageBox("Texto", "Título", DlgType::Error, c.buttons), c.escape);
}

INSTANTIATE_TEST_SUITE_P(
    ButtonSets, QtDialogsTest,
    ::testing::Values(
        BoxCase{DlgButtons::OK, {"OK"}, "OK", ModalResult::OK, ModalResult::OK},
        BoxCase{DlgButtons::YesNo, {"Sim", "Não"}, "Sim", ModalResult::Yes, ModalResult::No},
        BoxCase{DlgButtons::YesNoCancel, {"Sim", "Não", "Cancelar"}, "Não", ModalResult::No, ModalResult::Cancel},
        BoxCase{DlgButtons::YesCancel, {"Sim", "Cancelar"}, "Sim", ModalResult::Yes, ModalResult::Cancel},
        BoxCase{DlgButtons::OKCancel, {"OK", "Cancelar"}, "Cancelar", ModalResult::Cancel, ModalResult::Cancel},
        BoxCase{DlgButtons::YesNoAbort, {"Sim", "Não", "Abortar"}, "Abortar", ModalResult::Abort, ModalResult::No}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(testing::ToString(info.param.buttons)); });

// Enter presses the button the caller names, the first of the set when it
// names none or one the set does not offer; the scripted dialogs see it.
TEST(QtDialogsDefault, EnterPressesTheNamedButtonElseTheFirst) {
  // named is the default button passed to MessageDlg; enter is what Return must answer. Abort is
  // not in YesNo, so Return falls back to Yes, the set's first button.
  const struct {
    DlgButtons buttons;
    ModalResult named, enter;
  } cases[] = {{DlgButtons::YesNo, ModalResult::None, ModalResult::Yes},
               {DlgButtons::YesNo, ModalResult::No, ModalResult::No},
               {DlgButtons::YesNo, ModalResult::Yes, ModalResult::Yes},
               {DlgButtons::YesNoCancel, ModalResult::Cancel, ModalResult::Cancel},
               {DlgButtons::OKCancel, ModalResult::Cancel, ModalResult::Cancel},
               {DlgButtons::YesNo, ModalResult::Abort, ModalResult::Yes},
               {DlgButtons::OK, ModalResult::None, ModalResult::OK}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(testing::ToString(c.buttons)) + " " + testing::ToString(c.named));
    QString marked;
    OnBox([&](QMessageBox* box) {
      // The box must mark some button as default in every case, even when the caller named None.
      if (QPushButton* b = box->defaultButton()) marked = b->text();
      QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(MessageDlg("Emitir?", DlgType::Confirmation, c.buttons, c.named), c.enter);
    EXPECT_FALSE(marked.isEmpty());
    {
      // The scripted service gets the named default as passed, not the button it resolves to: for
      // YesNo with Abort it records Abort.
      ScriptedDialogs dlg;
      dlg.expect(c.enter);
      EXPECT_EQ(MessageDlg("Emitir?", DlgType::Confirmation, c.buttons, c.named), c.enter);
      ASSERT_EQ(dlg.calls().size(), 1u);
      EXPECT_EQ(dlg.calls()[0].defaultButton, c.named);
    }
  }
  // Callers that name none keep the first button.
  ScriptedDialogs dlg;
  dlg.expect(ModalResult::Yes);
  MessageDlg("Emitir?", DlgType::Confirmation, DlgButtons::YesNo);
  // With no fourth argument, MessageDlg passes None as the default button.
  EXPECT_EQ(dlg.calls()[0].defaultButton, ModalResult::None);
}

TEST(QtDialogsKinds, IconAndTitleFollowTheKind) {
  const struct {
    DlgType type;
    QMessageBox::Icon icon;
    QString title;
  } cases[] = {{DlgType::Information, QMessageBox::Information, "Informação"},
               {DlgType::Warning, QMessageBox::Warning, "Aviso"},
               {DlgType::Error, QMessageBox::Critical, "Erro"},
               {DlgType::Confirmation, QMessageBox::Question, "Confirmação"}};
  for (const auto& k : cases) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    OnBox([&](QMessageBox* box) {
      icon = box->icon();
      title = box->windowTitle();
      // Any button ends the box; only its icon and title matter here.
      box->buttons().front()->click();
    });
    MessageDlg("x", k.type, DlgButtons::OK);
    EXPECT_EQ(icon, k.icon) << k.title.toStdString();
    EXPECT_EQ(title, k.title);
  }
}

}  // namespace
}  // namespace vcl

namespace vcl {
namespace {

TEST(QtDialogsCursor, AQuestionAskedUnderTheHourglassShowsTheArrow) {
  HourglassCursor busy;
  Qt::CursorShape during = Qt::WaitCursor;
  OnBox([&](QMessageBox* box) {
    // during starts as WaitCursor, so a box shown with no override cursor at all would leave it so
    // and fail.
    if (const QCursor* c = QGuiApplication::overrideCursor()) during = c->shape();
    box->buttons().front()->click();
  });
  MessageDlg("Continuar?", DlgType::Confirmation, DlgButtons::YesNo);
  EXPECT_EQ(during, Qt::ArrowCursor);
  // The hourglass level held by busy is still in force after the box has gone.
  EXPECT_TRUE(hourglassShown());
}

}  // namespace
}  // namespace vcl
