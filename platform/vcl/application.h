#pragma once
// The application frame: one QApplication for the program, with the end-of-
// program request, the exception boundary around every event handler, and the
// processing of pending events while a command is busy.
#include <QApplication>
#include <QPointer>
#include <QTranslator>
#include <QWidget>

#include <exception>
#include <string>
#include <vector>

namespace vcl {

class Application : public QApplication {
  Q_OBJECT
 public:
  Application(int& argc, char** argv);
  ~Application() override;

  // The running application when it is one of ours, else nullptr.
  static Application* instance();

  // The end-of-program request. Made before the loop starts, Run() returns at
  // once (the main sequence tests Terminated() between its steps); made inside
  // the loop, every running loop (modal windows included) ends when control
  // next returns to it.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Runs the event loop unless the end was requested; returns the exit code.
  int Run();
  // Closing this window (when the close is accepted) requests the end.
  void setMainForm(QWidget* form) { mainForm_ = form; }
  QWidget* mainForm() const { return mainForm_; }

  // Handles pending events (paint, timers, posted events) while a command runs.
  // User input (keys, mouse, the window's close box) is discarded, so nothing
  // re-enters the running command, except in widgets marked with
  // setAcceptsInputWhileBusy (and their children).
  void ProcessMessages();
  bool busy() const;

  // Whether Qt's own texts (its print and file dialogs, the buttons of its
  // boxes) were found in Brazilian Portuguese, the program's language.
  bool qtTranslated() const { return qtTranslated_; }

  // What escaped an event handler: an error box with its text.
  void ShowException(const std::exception& e);

  bool notify(QObject* receiver, QEvent* event) override;

  // For tests of the frame itself: clears the end request.
  void resetTerminatedForTests() { terminated_ = false; }

 private:
  bool refusedWhileBusy(QObject* receiver, QEvent* event) const;
  void endIfMainLoopTurns();
  // Every modal window gives the keyboard back, as it closes, to the window
  // it was opened from: the program's own step, with or without a window
  // manager and wherever the pointer rests (the window system alone would
  // hand it to the root window or to the manager's own).
  void modalShown(QWidget* window);
  void modalHidden(QWidget* window);
  QWidget* stillOpen(QWidget* window) const;

  QTranslator qtTexts_;
  bool qtTranslated_ = false;
  bool terminated_ = false;
  int runLevel_ = 0;  // event-loop level of Run()'s loop while it runs
  QPointer<QWidget> mainForm_;
  std::vector<int> busyLevels_;  // event-loop level of each running ProcessMessages
  // The modal windows open, oldest first, each with the window it came from.
  struct OpenModal {
    QPointer<QWidget> window, from;
  };
  std::vector<OpenModal> modals_;
};

// The width a window needs for its title in a window manager's title bar, and
// a window widened to it (every dialog is, as it shows).
int TitleWidth(const QWidget& window);
void FitWidthToTitle(QWidget& window);

// The frame's ProcessMessages when the application is ours; otherwise pending
// events without user input, or nothing without an application.
void ProcessMessages();

// Marks a widget (a progress window, or only its stop button) as taking user
// input while a command is busy.
void setAcceptsInputWhileBusy(QWidget* widget, bool accepts = true);

}  // namespace vcl
