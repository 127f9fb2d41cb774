/*
 * Checks venda::PermiteOperacao against a table of expected outcomes. For each operation code,
 * each of the four modes, and a sale closed or open, the test builds a fresh TWinPdv, sets its
 * mode and open flag, and scripts the one message a refusal should show. An entry holding a
 * message text means refused with that message. OK means allowed with no dialog. NO means refused
 * without any message, so nothing is scripted for it. A second test opens the till and checks code
 * 9 alone.
 */
#include "pdv/sale/screen/operacoes.h"

#include <gtest/gtest.h>

#include "pdv/core/winpdv.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

const std::string M = "Não disponivel neste modo de operação !!!";
const std::string NA = "Não há Venda/Pedido aberto(a) !!!";
const std::string EA = "Existe Venda/Pedido em aberto !!!";
const std::string UV = "Uma venda está em andamento!";
const std::string EV = "Existe Venda em aberto !!!";
// These two are markers, not messages: the loop below never hands either of them to the scripted
// dialog.
const std::string OK = "";   // allowed
const std::string NO = "-";  // refused without a message

struct Caso {
  int codigo;
  // Outcome for modes 1..4, without and with an open sale.
  std::string fechada[4], aberta[4];
};

TEST(PermiteOperacao, EachCodeInEachModeWithAndWithoutAnOpenSale) {
  const Caso casos[] = {
      {0, {OK, OK, OK, OK}, {OK, OK, OK, OK}},  {1, {OK, OK, OK, OK}, {OK, OK, OK, OK}},
      {13, {OK, OK, OK, OK}, {OK, OK, OK, OK}}, {2, {M, NA, NA, M}, {M, OK, OK, M}},
      {3, {M, OK, M, OK}, {M, OK, M, OK}},      {4, {M, OK, OK, OK}, {M, OK, OK, OK}},
      {5, {M, OK, M, OK}, {M, UV, M, UV}},      {6, {OK, OK, OK, OK}, {EA, EA, EA, EA}},
      {7, {OK, OK, OK, OK}, {EA, EA, EA, EA}},  {8, {OK, OK, OK, OK}, {EA, EA, EA, EA}},
      {9, {M, OK, M, OK}, {M, EA, M, EA}},      {10, {M, OK, M, OK}, {M, EV, M, EV}},
      {11, {NO, NO, NO, NO}, {NO, NO, NO, NO}}, {12, {NO, NO, NO, NO}, {NO, NO, NO, NO}},
      {99, {NO, NO, NO, NO}, {NO, NO, NO, NO}},
  };
  for (const Caso& c : casos)
    for (int aberta = 0; aberta < 2; ++aberta)
      for (int modo = 1; modo <= 4; ++modo) {
        SCOPED_TRACE("code " + std::to_string(c.codigo) + " mode " + std::to_string(modo) +
                     (aberta ? " open" : " closed"));
        core::TWinPdv w;
        w.Modo = static_cast<core::TModoOperacao>(modo);
        w.Venda.Aberta = aberta;
        // Each row of the table is indexed by mode less one, so mode 1 reads element 0 of fechada
        // or aberta.
        const std::string& esperado = aberta ? c.aberta[modo - 1] : c.fechada[modo - 1];
        ScriptedDialogs dlg;
        if (esperado != OK && esperado != NO) dlg.expect(esperado, ModalResult::OK);
        EXPECT_EQ(venda::PermiteOperacao(w, c.codigo), esperado == OK);
      }
}

// With the till open, F9 is there in every mode to close it; an open sale
// still comes first.
TEST(PermiteOperacao, TheTillKeyWithTheTillOpenInEachMode) {
  for (int aberta = 0; aberta < 2; ++aberta)
    for (int modo = 1; modo <= 4; ++modo) {
      SCOPED_TRACE("mode " + std::to_string(modo) + (aberta ? " open" : " closed"));
      core::TWinPdv w;
      w.Modo = static_cast<core::TModoOperacao>(modo);
      w.CaixaAberto = true;
      w.Venda.Aberta = aberta;
      ScriptedDialogs dlg;
      // With the till open, only an open sale refuses code 9, and it does so with the same message
      // as codes 6 to 8.
      if (aberta) dlg.expect(EA, ModalResult::OK);
      EXPECT_EQ(venda::PermiteOperacao(w, 9), !aberta);
    }
}

}  // namespace
