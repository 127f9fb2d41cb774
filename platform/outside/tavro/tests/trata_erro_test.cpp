/*
 * Checks that TrataErro shows one error box per call. With an exception, its text follows the
 * message after "\r\n". Inside a catch block the current exception's text is used, and an empty
 * what() or a non-std exception leaves the message alone. Each expected box is answered with OK.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "interfaces/tavro.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace tavro {
namespace {

using vcl::DlgButtons;
using vcl::DlgType;
using vcl::ModalResult;

TEST(TrataErroTest, ShowsTheMessageWithTheErrorTextAndReturns) {
  vcl::testing::ScriptedDialogs dlg;
  dlg.expect("Não foi possível gravar registro!\r\nRegistro travado por outro usuário.", DlgType::Error, DlgButtons::OK,
             ModalResult::OK);
  dlg.expect("Não foi possível abrir tabelas para o form  FORITE", DlgType::Error, DlgButtons::OK, ModalResult::OK);
  dlg.expect("Erro na liberação do objeto lstInfo!", DlgType::Error, DlgButtons::OK, ModalResult::OK);

  TrataErro("Não foi possível gravar registro!", std::runtime_error("Registro travado por outro usuário."));
  try {
    throw std::runtime_error("");
  } catch (...) {
    TrataErro("Não foi possível abrir tabelas para o form  FORITE");
  }
  try {
    throw 5;
  } catch (...) {
    TrataErro("Erro na liberação do objeto lstInfo!");
  }
}

}  // namespace
}  // namespace tavro
