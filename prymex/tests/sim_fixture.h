#pragma once
// The library driven through its exports against the fiscal printer
// simulator, in a work folder of its own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ecf/sim/sim_test_api.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/tests/temp_dir.h"
#include "prymex/core.h"
#include "prymex/prymex.h"
#include "prymex/prymex_host.h"

namespace prymextest {

class SimFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts as a freshly loaded library.
    finalizaImpressora();
    prymex::ReiniciaEstado();
    ecfsim::test::UseFolder(folder_);
    prymex::SetWorkFolder(folder_);
    prymex::SetMessageHook([this](prymex::MessageKind, const std::string& t) { boxes_.push_back(t); });
  }
  void TearDown() override {
    finalizaImpressora();
    prymex::SetMessageHook(nullptr);
  }

  // Fresh printer on a fixed day, its model selected, port 2, the four payment
  // and voucher names.
  void Start(const char* model, const std::string& printer) {
    printer_ = printer;
    ecfsim::test::Reset(printer);
    ecfsim::test::SetClock(printer, "2026-03-10 10:00:00");
    ASSERT_EQ(inicializaImpressora(model), 0) << model;
    definePortaSerial(2);
    const char* pay[] = {"DINHEIRO", "CHEQUE", "CARTAO", "CONVENIO"};
    const char* cnf[] = {"SUPRIMENTO", "SANGRIA", "PAGAMENTOS", "RECEBIMENTOS"};
    for (uint8_t i = 0; i < 4; ++i) {
      configuraCondicaoPagamento(i + 1, pay[i]);
      configuraTipoCNF(i + 1, cnf[i]);
    }
  }

  // One coupon of one item under T1700, paid in cash in full; the journal is
  // cleared afterwards.
  void SellOne(double price) {
    ecfsim::test::PreloadRates(printer_, {{'T', 1700}});
    avaliarTributos();
    abreCupomFiscal();
    insereItemVenda("1", "ARROZ", "T1700", "UN", 1, 1, price, 0);
    totalizaCupomFiscal(price);
    defineCondicaoPagamento(1, price);
    fechaCupomFiscal();
    ASSERT_EQ(codigoUltimoErro(), 0) << ErrorText();
    ecfsim::test::ClearJournal(printer_);
  }

  // The raw first argument of each call of `function` in the journal, after
  // the last ClearJournal.
  std::vector<std::string> Sent(const std::string& function) {
    std::vector<std::string> out;
    for (const auto& e : ecfsim::test::ReadJournal(printer_))
      if (e.function == function) out.push_back(e.args.empty() ? "" : e.args[0]);
    return out;
  }

  // Every call in the journal as "name(arg|arg...)".
  std::vector<std::string> Calls() {
    std::vector<std::string> out;
    for (const auto& e : ecfsim::test::ReadJournal(printer_)) {
      std::string line = e.function + "(";
      for (size_t i = 0; i < e.args.size(); ++i) line += (i ? "|" : "") + e.args[i];
      out.push_back(line + ")");
    }
    return out;
  }

  std::string ErrorText() { return rtl::Cp1252ToUtf8(obtemErro()); }

  rtl_test::TempDir tmp_;
  const std::string folder_ = tmp_.path();
  std::string printer_;
  std::vector<std::string> boxes_;
};

inline std::string Esc(const std::string& s) {
  std::string r;
  for (char c : s) r += c == '^' ? '\x1b' : c;  // '^' stands for ESC in the tables
  return r;
}

}  // namespace prymextest
