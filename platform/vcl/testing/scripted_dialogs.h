#pragma once
// The test double of the dialogs service. It records every dialog and answers
// from a script; a dialog the script did not expect, a dialog other than the
// one expected, an answer the dialog does not offer, or a scripted dialog that
// never appeared fails the running test.
//
//   vcl::testing::ScriptedDialogs dlg;            // installed until it goes
//   dlg.expect("Operador não encontrado!", vcl::ModalResult::OK);
//   dlg.expect(vcl::ModalResult::Yes);            // any next dialog
//   ... run the code ...
//   EXPECT_EQ(dlg.calls()[0].type, vcl::DlgType::Information);
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/vcl/dialogs.h"

namespace vcl::testing {

class ScriptedDialogs : public DialogService {
 public:
  struct Expectation {
    std::optional<std::string> text;
    std::optional<DlgType> type;
    std::optional<DlgButtons> buttons;
    ModalResult answer = ModalResult::OK;
  };

  ScriptedDialogs();
  ~ScriptedDialogs() override;  // puts the previous service back; checks the script
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  ScriptedDialogs& expect(ModalResult answer);
  ScriptedDialogs& expect(std::string text, ModalResult answer);
  ScriptedDialogs& expect(std::string text, DlgType type, DlgButtons buttons, ModalResult answer);
  ScriptedDialogs& expect(Expectation e);

  const std::vector<DialogCall>& calls() const { return calls_; }
  std::vector<std::string> texts() const;
  size_t pending() const { return script_.size(); }
  // Fails the test when scripted dialogs did not appear, and forgets them.
  void verify();

  ModalResult show(const DialogCall& call) override;

 private:
  std::deque<Expectation> script_;
  std::vector<DialogCall> calls_;
  DialogService* previous_;
};

const char* ToString(DlgType type);
const char* ToString(DlgButtons buttons);
const char* ToString(ModalResult result);

}  // namespace vcl::testing
