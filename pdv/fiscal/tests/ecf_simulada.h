#pragma once
// The program's printer bound to the simulated printers in a fiscal work
// folder and a program folder (VOZ.INI, BEMAFI32.ini) of the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/winpdv.h"
#include "pdv/fiscal/ecf.h"
#include "platform/ecf/sim/sim_test_api.h"
#include "platform/rtl/tests/temp_dir.h"

namespace fiscal_test {

class EcfSimulada : public ::testing::Test {
 protected:
  void SetUp() override {
    ecfsim::test::UseFolder(pasta_);
    core::DefinePastaPrograma(VOZ_PASTA_BIBLIOTECAS);
    core::ParamGerais.usar_ecf = "sim";
    core::ParamGerais.porta_ecf = "com2";
    core::WinPdv = &w_;
    ASSERT_TRUE(fiscal::CarregaECF());
    core::DefinePastaPrograma(pasta_);
    setenv("VOZ_PASTA_PROGRAMA", pasta_.c_str(), 1);
  }
  void TearDown() override {
    fiscal::LiberaECF();
    core::Termica = false;
    unsetenv("VOZ_PASTA_PROGRAMA");
    core::WinPdv = nullptr;
    core::DefinePastaPrograma(pastaProgramaAnterior_);
  }
  // The family's printer (tiNenhuma: the direct path, Termica "SIM"), fresh,
  // its clock on the test's day.
  void Liga(core::TTipoImpressora modelo, const char* simulador) {
    core::Termica = modelo == core::tiNenhuma;
    w_.Ecf.Modelo = modelo == core::tiNenhuma ? core::tiBematech_II : modelo;
    ecfsim::test::Reset(simulador);
    ecfsim::test::SetClock(simulador, "2026-03-10 10:00:00");
  }

  rtl_test::TempDir tmp_;
  const std::string pasta_ = tmp_.path();
  std::string pastaProgramaAnterior_ = core::PastaPrograma();
  core::TWinPdv w_;
  venda::ImpressoraFiscal& ecf_ = fiscal::Impressora();
};

}  // namespace fiscal_test
