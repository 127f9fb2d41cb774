/*
 * Implements ScriptedDialogs: construction installs it with setDialogs and keeps the service that
 * was there, and destruction restores that one before verify reports what the script still holds.
 * Each show records the call, takes the oldest expectation, compares only the fields that were
 * given, and answers from it. Failures go through ADD_FAILURE, so the code under test keeps
 * running with an answer.
 */
#include "platform/vcl/testing/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <utility>

namespace vcl::testing {

const char* ToString(DlgType type) {
  switch (type) {
    case DlgType::Information:
      return "Information";
    case DlgType::Warning:
      return "Warning";
    case DlgType::Error:
      return "Error";
    case DlgType::Confirmation:
      return "Confirmation";
  }
  // Reached only for a value outside the enumerators, since the switch names each one; the other
  // ToString functions work the same way.
  return "?";
}

const char* ToString(DlgButtons buttons) {
  switch (buttons) {
    case DlgButtons::OK:
      return "OK";
    case DlgButtons::YesNo:
      return "YesNo";
    case DlgButtons::YesNoCancel:
      return "YesNoCancel";
    case DlgButtons::YesCancel:
      return "YesCancel";
    case DlgButtons::OKCancel:
      return "OKCancel";
    case DlgButtons::YesNoAbort:
      return "YesNoAbort";
  }
  return "?";
}

const char* ToString(ModalResult result) {
  switch (result) {
    case ModalResult::None:
      return "None";
    case ModalResult::OK:
      return "OK";
    case ModalResult::Yes:
      return "Yes";
    case ModalResult::No:
      return "No";
    case ModalResult::Cancel:
      return "Cancel";
    case ModalResult::Abort:
      return "Abort";
  }
  return "?";
}

ScriptedDialogs::ScriptedDialogs() : previous_(setDialogs(this)) {}

ScriptedDialogs::~ScriptedDialogs() {
  // Restoring first keeps nesting intact: an inner ScriptedDialogs hands the service back to the
  // outer one.
  setDialogs(previous_);
  verify();
}

ScriptedDialogs& ScriptedDialogs::expect(ModalResult answer) {
  // Every field left empty matches any dialog, so only the answer is checked, against the dialog's
  // buttons.
  return expect(Expectation{std::nullopt, std::nullopt, std::nullopt, answer});
}

ScriptedDialogs& ScriptedDialogs::expect(std::string text, ModalResult answer) {
  return expect(Expectation{std::move(text), std::nullopt, std::nullopt, answer});
}

ScriptedDialogs& ScriptedDialogs::expect(std::string text, DlgType type, DlgButtons buttons, ModalResult answer) {
  return expect(Expectation{std::move(text), type, buttons, answer});
}

ScriptedDialogs& ScriptedDialogs::expect(Expectation e) {
  script_.push_back(std::move(e));
  return *this;
}

std::vector<std::string> ScriptedDialogs::texts() const {
  std::vector<std::string> out;
  for (const DialogCall& c : calls_) out.push_back(c.text);
  return out;
}

void ScriptedDialogs::verify() {
  // Each leftover expectation is its own failure, shown as "(any)" when no text was scripted.
  for (const Expectation& e : script_)
    ADD_FAILURE() << "A scripted dialog never appeared: \"" << e.text.value_or("(any)") << "\" answered "
                  << ToString(e.answer);
  // Clearing lets verify be called during a test without the destructor reporting the same ones
  // again.
  script_.clear();
}

ModalResult ScriptedDialogs::show(const DialogCall& call) {
  calls_.push_back(call);
  const std::string seen = std::string(ToString(call.type)) + "/" + ToString(call.buttons) + " \"" + call.text +
                           "\" (caption \"" + call.caption + "\")";
  // With the script used up, the dialog fails the test and gets whatever escapeResult gives for
  // its buttons.
  if (script_.empty()) {
    ADD_FAILURE() << "Unexpected dialog: " << seen;
    return escapeResult(call.buttons);
  }
  const Expectation e = script_.front();
  // The expectation is used up even when it mismatches, so the next dialog is compared with the
  // next expectation.
  script_.pop_front();
  // Text, kind and buttons are each checked only when scripted, and a mismatch still returns the
  // scripted answer below.
  if (e.text && *e.text != call.text)
    ADD_FAILURE() << "Dialog text differs.\n  expected: \"" << *e.text << "\"\n  shown:    " << seen;
  if (e.type && *e.type != call.type)
    ADD_FAILURE() << "Dialog kind " << ToString(call.type) << ", expected " << ToString(*e.type) << ": " << seen;
  if (e.buttons && *e.buttons != call.buttons)
    ADD_FAILURE() << "Dialog buttons " << ToString(call.buttons) << ", expected " << ToString(*e.buttons) << ": "
                  << seen;
  // An answer the dialog's buttons do not offer is replaced by the escape result, so the caller
  // never gets a result the shown buttons could not give.
  if (!offers(call.buttons, e.answer)) {
    ADD_FAILURE() << "The script answers " << ToString(e.answer) << ", which the dialog does not offer: " << seen;
    return escapeResult(call.buttons);
  }
  return e.answer;
}

}  // namespace vcl::testing
