#pragma once
// A sale ready to be recorded: the tables a recording touches, in the four
// folders of an installation (standard tables, point of sale, registries,
// company), a company that controls its stock, three items (two goods, one
// service) and a cancelled line, a client with a credit limit, and the 30/60/90
// plan of the sale built from its condition.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdv/core/tests/tabelas_fixture.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/ganchos_gravacao.h"
#include "pdv/sale/recording/gravacao.h"
#include "pdv/sale/recording/lista_presentes.h"
#include "pdv/sale/recording/tests/sempre_sim.h"
#include "platform/bde/table.h"
#include "platform/vcl/dialogs.h"

namespace gravacao_test {

// A printing double: answers as told and counts its calls.
class ImpressaoDupla : public recording::ImpressaoDocumento {
 public:
  bool resposta = true;
  std::string recusa;  // not empty: raised as the component's refusal
  bool nfce = false;   // the document printed is an NFC-e
  int chamadas = 0;
  bool ImprimeNotaFiscal(core::TWinPdv&, recording::TabelasVenda&) override {
    ++chamadas;
    if (!recusa.empty()) throw std::runtime_error(recusa);
    return resposta;
  }
  bool EmitiuNFCe() const override { return nfce && resposta; }
};

using venda_test::SempreSim;

// What the tables hold, in the few numbers a recording changes.
struct Estado {
  int cabecalhos = 0, itens = 0, lancamentos = 0, cheques = 0;
  std::string status;  // of the first header
  int64_t pen_emp = 0;
  double lcu_cli = 0;
  double sfi1 = 0, sre1 = 0, sfi2 = 0;
  bool operator==(const Estado&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Estado& e);

class Gravacao : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // Opens (or reopens) every table and points the recording at them.
  void Abre();
  void Fecha();
  Estado Le();
  // The sale recorded on the open tables, the operator answering Yes and its document printed.
  bool Grava();
  // A kill sweep's step: the tables opened and the sale recorded, else it throws.
  void AbreEGrava();
  // The session of the sale: mode, client 7, the plan of condition 3.
  void PreparaVenda(core::TModoOperacao modo);
  // The temporary table of another terminal, with the same lines.
  void CriaTerminal(const std::string& terminal);
  // Gift lists: `casais` couples, each with a list of items 001 and 002
  // (1 000 asked, none sold), the bonus rate 5 %; `presentes` points at them.
  void CriaListasPresentes(int casais);

  // Every hook a test changes goes back when the fixture goes.
  core::TGuardaGanchos ganchos;
  recording::TGuardaGanchosGravacao ganchosGravacao;
  std::string padrao, pdv, central, empresa;
  std::string terminal = "001";  // this station's; Abre opens its table
  bde::TTable TbEmp, TbMted, TbSt, TbTmp, TbVen, TbMsp, TbLan, TbChq, TbLcp, TbIte, TbCli, TbSit, TbNFCE;
  bde::TTable TbNoivos, TbLnv, TbLnvD, TbEnt, TbEntD;
  recording::TabelasPresentes presentes;  // set by CriaListasPresentes
  recording::TabelasVenda t;
  recording::ContextoGravacao ctx;
  core::TWinPdv w;
  std::unique_ptr<core_test::InstalacaoTabelas> inst;
  const double totalVenda = 98;
};

}  // namespace gravacao_test
