// The product form on fixture tables: codes, the save's rows, a failed save,
// alterations under signatures, the shared product table given back.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "pdv/core/Unidireito.h"
#include "pdv/core/inicio.h"
#include "pdv/core/registro_tabelas.h"
#include "pdv/core/selecao.h"
#include "pdv/core/semaforo.h"
#include "pdv/core/sessao.h"
#include "pdv/products/UniIte.h"
#include "pdv/products/tests/ite_fixture.h"
#include "platform/bde/table.h"
#include "platform/paradox/env.h"
#include "platform/paradox/lockfile.h"
#include "platform/rtl/tests/child_process.h"
#include "platform/vcl/mask_edit.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using namespace produtos;
using produtos_test::InstalacaoProdutos;
using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

class Produtos : public ::testing::Test {
 protected:
  void SetUp() override { paradox::crashtest::setSkipSync(true); }
  void TearDown() override {
    form.reset();
    core::ExecutaModal = modal;
    core::Selecao = selecao;
    paradox::crashtest::failAtWrite(0);
    paradox::crashtest::setSkipSync(false);
  }
  TForIte& Abre() {
    form = std::make_unique<TForIte>();
    form->show();
    QApplication::processEvents();
    return *form;
  }
  // An include of a simple product with the fields that matter here.
  void Preenche(const std::string& grupo, const std::string& sub, const std::string& codigo,
                const std::string& nome = "PRODUTO NOVO") {
    TForIte& f = *form;
    f.Ed_Grupo->setText(QString::fromStdString(grupo));
    f.Ed_Sub->setText(QString::fromStdString(sub));
    f.Ed_Codigo->setText(QString::fromStdString(codigo));
    f.Ed_Nome->setText(QString::fromStdString(nome));
    f.Ed_Preco[0]->setText("1234,56");
    f.Ed_Custo->setText("1234,5");
  }
  std::vector<std::string> Le(const std::string& tabela, const std::string& campos) {
    return inst.Le(inst.Empresa(), tabela, campos);
  }
  // The row of `tabela` whose first field asked is `chave`.
  std::string Linha(const std::string& tabela, const std::string& campos, const std::string& chave) {
    for (const auto& l : Le(tabela, campos))
      if (l.find("=" + chave + " ") != std::string::npos || l.ends_with("=" + chave)) return l;
    return "";
  }
  std::vector<std::string> CodigosDoSubgrupo(const std::string& prefixo) {
    std::vector<std::string> r;
    for (const auto& l : Le("TbIte", "cdi_ite"))
      if (l.rfind("cdi_ite=" + prefixo, 0) == 0) r.push_back(l.substr(8));
    return r;
  }

  InstalacaoProdutos inst;
  std::unique_ptr<TForIte> form;
  std::function<void(QDialog&)> modal = core::ExecutaModal;
  core::SelecaoFn selecao = core::Selecao;
};

TEST_F(Produtos, CodesUnderGroupAndSubgroup) {
  inst.Acrescenta("TbGru", {{"cod_gru=001.0006", "nom_gru=NOVO"}});
  TForIte& f = Abre();
  f.BtIte1Click();
  ASSERT_EQ(f.Modo, TModo::Inclusao);
  struct Caso {
    std::string grupo, sub, codigo;
  };
  // A free 00001 is used again; otherwise the highest + 1.
  for (const Caso& c : std::vector<Caso>{{"1", "6", "001.000600001"},
                                          {"1", "2", "001.000200008"},
                                          {"001", "3", "001.000300001"},
                                          {"7", "15", "007.001500002"}}) {
    SCOPED_TRACE(c.codigo);
    Preenche(c.grupo, c.sub, "R" + c.codigo);
    ScriptedDialogs dlg;
    f.GravaProduto();
    const auto codigos = CodigosDoSubgrupo(c.codigo.substr(0, 8));
    EXPECT_NE(std::find(codigos.begin(), codigos.end(), c.codigo), codigos.end());
    EXPECT_EQ(f.Modo, TModo::Inclusao);
    // Group and subgroup stay for the next product; the code is cleared.
    EXPECT_EQ(f.Ed_Sub->text().toStdString(), c.sub);
    EXPECT_TRUE(f.Ed_Codigo->text().isEmpty());
  }
  EXPECT_EQ(Le("TbSit", "ite_sit;sfi_sit;sre_sit;spe_sit;vl1_sit").size(), 5u);
  EXPECT_EQ(Linha("TbSit", "ite_sit;sfi_sit;sre_sit;spe_sit;vl1_sit", "007.001500002"),
            "ite_sit=007.001500002 sfi_sit=0 sre_sit=0 spe_sit=0 vl1_sit=1234,56");

  // A full subgroup: refused, nothing written, the form keeps what was typed,
  // and the locks are free for another station at once.
  core::TravamentoAtivo = true;
  Preenche("1", "4", "R4");
  {
    ScriptedDialogs dlg;
    dlg.expect("Não há mais códigos disponíveis neste subgrupo!", ModalResult::OK);
    f.GravaProduto();
  }
  EXPECT_EQ(CodigosDoSubgrupo("001.0004").size(), 2u);
  EXPECT_EQ(f.Ed_Codigo->text().toStdString(), "R4");
  EXPECT_EQ(f.Modo, TModo::Inclusao);
  const std::string pasta = inst.Empresa();
  EXPECT_EQ(rtl_test::RunInChild([&] {
              paradox::SetLockWait(std::chrono::milliseconds(50));
              bde::TTable t;
              t.DatabaseName = pasta;
              t.TableName = "TbIte";
              t.Open();
              t.Append();
              t.LockAllocation();
              t.Cancel();
              return core::TravaTabelas({"TbIte"});
            }),
            0);
  core::TravamentoAtivo = false;
}

TEST_F(Produtos, AnIncludeWritesTheProductItsStockSuppliersAndKit) {
  TForIte& f = Abre();
  f.BtIte1Click();
  Preenche("1", "2", "900", std::string(50, 'N'));
  f.Ed_Barra->setText("7891234567895");
  f.Ed_Marca->setText("MARCA");
  f.CodigoModeloNF = 1;
  // Suppliers: code 1 typed; an unknown code, then the second from the pick list.
  core::Selecao = [](const std::string& titulo, bde::TDataSet*, std::vector<std::string>, std::vector<std::string>,
                     bool, rtl::TStringList*& lista, bde::TField*) {
    EXPECT_EQ(titulo, "Seleciona Fornecedor");
    lista->Add("2");
  };
  f.PoeCelula(f.GradeFor, 0, 0, "1");
  f.GradeFor->setCurrentCell(0, 0);
  f.TrataEnterFornecedor(0);
  EXPECT_EQ(f.Celula(f.GradeFor, 0, 1), "FORNECEDOR UM");
  f.PoeCelula(f.GradeFor, 0, 2, "ABC");
  f.GradeFor->setCurrentCell(0, 3);
  f.TrataEnterFornecedor(3);
  ASSERT_EQ(f.GradeFor->rowCount(), 2);
  f.PoeCelula(f.GradeFor, 1, 0, "77");
  f.TrataEnterFornecedor(0);
  EXPECT_EQ(f.Celula(f.GradeFor, 1, 1), "FORNECEDOR DOIS");
  {
    ScriptedDialogs dlg;
    dlg.expect("Fornecedor já informado na linha 1", ModalResult::OK);
    f.GradeFor->setRowCount(3);
    f.GradeFor->setCurrentCell(2, 0);
    f.PoeCelula(f.GradeFor, 2, 0, "1");
    f.TrataEnterFornecedor(0);
    f.PoeCelula(f.GradeFor, 2, 0, "");
    f.TrataEnterFornecedor(0);  // an empty code ends the suppliers
    EXPECT_EQ(f.GradeFor->rowCount(), 2);
  }
  // A kit of two: by reduced code and by bar code; a kit is never a component.
  f.Cb_Kit->setChecked(true);
  f.GradeComp->setCurrentCell(0, 0);
  f.PoeCelula(f.GradeComp, 0, 0, "27");
  f.TrataEnterComposicao(0);
  f.PoeCelula(f.GradeComp, 0, 2, "1500");
  f.TrataEnterComposicao(2);
  ASSERT_EQ(f.GradeComp->rowCount(), 2);
  {
    ScriptedDialogs dlg;
    core::Selecao = [](const std::string&, bde::TDataSet*, std::vector<std::string>, std::vector<std::string>, bool,
                       rtl::TStringList*&, bde::TField*) {};
    dlg.expect("Produto não encontrado!", ModalResult::OK);
    f.PoeCelula(f.GradeComp, 1, 0, "41");  // the kit 001.000400001
    f.TrataEnterComposicao(0);
    EXPECT_EQ(f.Celula(f.GradeComp, 1, 0), "");
  }
  f.PoeCelula(f.GradeComp, 1, 0, "7890000000021");
  f.TrataEnterComposicao(0);
  EXPECT_EQ(f.Celula(f.GradeComp, 1, 1), "MACARRAO");
  f.PoeCelula(f.GradeComp, 1, 2, "1,5");
  f.MDescrLonga->setPlainText("LONGA");
  {
    ScriptedDialogs dlg;
    f.GravaProduto();
  }
  EXPECT_EQ(f.Modo, TModo::Inclusao);
  const std::string novo = "001.000200008";
  EXPECT_EQ(Linha("TbIte", "cdi_ite;cdr_ite;tip_ite;mte_ite;cus_ite;dlo_ite;ass_opr", novo),
            "cdi_ite=" + novo + " cdr_ite=900 tip_ite=2 mte_ite=1 cus_ite=1234,5 dlo_ite=LONGA ass_opr=0");
  EXPECT_EQ(Linha("TbSit", "ite_sit;sfi_sit;vl1_sit;des_sit", novo),
            "ite_sit=" + novo + " sfi_sit=0 vl1_sit=1234,56 des_sit=100");
  EXPECT_EQ(Le("TbRif", "num_rif;ite_rif;for_rif;cif_rif"),
            (std::vector<std::string>{"num_rif=1 ite_rif=" + novo + " for_rif=1 cif_rif=ABC",
                                      "num_rif=2 ite_rif=" + novo + " for_rif=2 cif_rif="}));
  EXPECT_EQ(Le("TbCit", "num_cit;cip_cit;cif_cit;qtd_cit"),
            (std::vector<std::string>{"num_cit=1 cip_cit=" + novo + " cif_cit=001.000200007 qtd_cit=1500",
                                      "num_cit=2 cip_cit=" + novo + " cif_cit=001.000200001 qtd_cit=1,5"}));
  // Kept for the next product.
  EXPECT_EQ(f.Ed_Grupo->text().toStdString(), "1");
  EXPECT_EQ(f.Ed_Marca->text().toStdString(), "MARCA");
  EXPECT_TRUE(f.Ed_Nome->text().isEmpty());
}

TEST_F(Produtos, AFailedWriteLeavesNoRowAndTheFormAsTyped) {
  TForIte& f = Abre();
  f.BtIte1Click();
  auto prepara = [&] {
    Preenche("1", "2", "900");
    f.PoeCelula(f.GradeFor, 0, 0, "1");
    f.GradeFor->setCurrentCell(0, 0);
    if (f.Fornecedores.empty()) f.TrataEnterFornecedor(0);
  };
  const auto antes = std::vector<size_t>{Le("TbIte", "cdi_ite").size(), Le("TbSit", "ite_sit").size(),
                                         Le("TbRif", "num_rif").size()};
  int falhas = 0;
  for (long n = 1; n < 200; ++n) {
    SCOPED_TRACE(n);
    prepara();
    ScriptedDialogs dlg;
    dlg.expect(vcl::ModalResult::OK);  // the failure's message, whatever the step
    paradox::crashtest::failAtWrite(n);
    f.GravaProduto();
    paradox::crashtest::failAtWrite(0);
    if (dlg.pending() == 1) {
      // No failure: every write was made (the scripted answer goes unused).
      vcl::ShowMessage("fim");
      EXPECT_EQ(Le("TbIte", "cdi_ite").size(), antes[0] + 1);
      break;
    }
    ++falhas;
    EXPECT_EQ((std::vector<size_t>{Le("TbIte", "cdi_ite").size(), Le("TbSit", "ite_sit").size(),
                                   Le("TbRif", "num_rif").size()}),
              antes);
    EXPECT_EQ(f.Ed_Codigo->text().toStdString(), "900");
    EXPECT_EQ(f.Modo, TModo::Inclusao);
  }
  EXPECT_GT(falhas, 3);
  EXPECT_EQ(Le("TbRif", "num_rif;for_rif"), std::vector<std::string>{"num_rif=1 for_rif=1"});
}

}  // namespace
