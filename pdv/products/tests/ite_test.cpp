// The product form on fixture tables: codes, the save's rows, a failed save,
// alterations under signatures, the shared product table given back.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "pdv/core/Unidireito.h"
#include "pdv/core/Unilocaliza.h"
#include "pdv/core/inicio.h"
#include "pdv/core/registro_tabelas.h"
#include "pdv/core/selecao.h"
#include "pdv/core/semaforo.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tavro_calls.h"
#include "pdv/products/UniIte.h"
#include "pdv/products/UniIte_interno.h"
#include "pdv/products/tests/ite_fixture.h"
#include "platform/bde/query.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/storage/lockfile.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/paradox/tests/fault_sweep.h"
#include "platform/paradox/tests/forwarding_env.h"
#include "platform/paradox/tests/kill_sweep.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/tests/child_process.h"
#include "platform/vcl/mask_edit.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "roredez/grid/DBGrid3D.h"

namespace {

using namespace produtos;
using produtos_test::InstalacaoProdutos;
using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

class Produtos : public ::testing::Test {
 protected:
  paradox::crashtest::SkipSyncScope skipSync_;
  void SetUp() override {
    // Pick lists choose nothing unless a test says otherwise.
    core::Ganchos.Selecao = [](const std::string&, bde::TDataSet*, std::vector<std::string>, std::vector<std::string>,
                               bool, rtl::TStringList*&, bde::TField*) {};
  }
  void TearDown() override {
    form.reset();
    paradox::crashtest::failAtOwnWrite(0);
  }
  // A forked child never paints: the parent's painting threads are not in it.
  TForIte& Abre(bool mostra = true) {
    form = std::make_unique<TForIte>();
    if (mostra) {
      form->show();
      QApplication::processEvents();
    } else {
      form->FormActivate();
    }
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
  // One supplier typed on the first row and a kit of one component.
  void FornecedorEKit(int fornecedor, const std::string& componente, const std::string& quantidade) {
    TForIte& f = *form;
    f.PoeCelula(f.GradeFor, 0, 0, std::to_string(fornecedor));
    f.GradeFor->setCurrentCell(0, 0);
    f.TrataEnterFornecedor(0);
    f.Cb_Kit->setChecked(true);
    f.GradeComp->setCurrentCell(0, 0);
    f.PoeCelula(f.GradeComp, 0, 0, componente);
    f.TrataEnterComposicao(0);
    f.PoeCelula(f.GradeComp, 0, 2, quantidade);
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

  core::TGuardaGanchos ganchos;
  InstalacaoProdutos inst;
  std::unique_ptr<TForIte> form;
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

// A stock row left under the next code by a product deleted elsewhere (the back office shares the
// tables) belongs to no product here: it stays as stored and the include takes the code after it,
// with a stock row of its own, every time.
TEST_F(Produtos, AStockRowLeftUnderTheNextCodeIsSkipped) {
  inst.Acrescenta("TbSit", {{"ite_sit=001.000200008", "sfi_sit=7", "sre_sit=2", "vl1_sit=5"},
                            {"ite_sit=001.000200009", "sfi_sit=3", "sre_sit=0", "vl1_sit=0"}});
  TForIte& f = Abre();
  f.BtIte1Click();
  for (const char* codigo : {"001.000200010", "001.000200011"}) {
    SCOPED_TRACE(codigo);
    Preenche("1", "2", std::string("R") + codigo);
    ScriptedDialogs dlg;
    f.GravaProduto();
    EXPECT_EQ(Linha("TbIte", "cdi_ite;cdr_ite", codigo), std::string("cdi_ite=") + codigo + " cdr_ite=R" + codigo);
    EXPECT_EQ(Linha("TbSit", "ite_sit;sfi_sit;sre_sit;vl1_sit", codigo),
              std::string("ite_sit=") + codigo + " sfi_sit=0 sre_sit=0 vl1_sit=1234,56");
  }
  EXPECT_EQ(CodigosDoSubgrupo("001.0002").size(), 4u);
  EXPECT_EQ(Linha("TbSit", "ite_sit;sfi_sit;sre_sit;vl1_sit", "001.000200008"),
            "ite_sit=001.000200008 sfi_sit=7 sre_sit=2 vl1_sit=5");
  EXPECT_EQ(Linha("TbSit", "ite_sit;sfi_sit;sre_sit;vl1_sit", "001.000200009"),
            "ite_sit=001.000200009 sfi_sit=3 sre_sit=0 vl1_sit=0");
}

TEST_F(Produtos, AnIncludeWritesTheProductItsStockSuppliersAndKit) {
  TForIte& f = Abre();
  f.BtIte1Click();
  Preenche("1", "2", "900", std::string(50, 'N'));
  f.Ed_Barra->setText("7891234567895");
  f.Ed_Marca->setText("MARCA");
  f.CodigoModeloNF = 1;
  // Suppliers: code 1 typed; an unknown code, then the second from the pick list.
  core::Ganchos.Selecao = [](const std::string& titulo, bde::TDataSet*, std::vector<std::string>,
                             std::vector<std::string>, bool, rtl::TStringList*& lista, bde::TField*) {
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
    core::Ganchos.Selecao = [](const std::string&, bde::TDataSet*, std::vector<std::string>, std::vector<std::string>,
                               bool, rtl::TStringList*&, bde::TField*) {};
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
  const auto antes =
      std::vector<size_t>{Le("TbIte", "cdi_ite").size(), Le("TbSit", "ite_sit").size(), Le("TbRif", "num_rif").size()};
  int falhas = 0;
  bool gravou = false;
  std::optional<ScriptedDialogs> dlg;
  fault_sweep::Run(fault_sweep::DiskSweep{
      .prepare =
          [&] {
            prepara();
            dlg.emplace();
            dlg->expect(vcl::ModalResult::OK);  // the failure's message, whatever the step
          },
      .body = [&] { f.GravaProduto(); },
      .check =
          [&](const fault_sweep::Trial&) {
            if (dlg->pending() == 1) {
              // No failure: every write was made (the scripted answer goes unused).
              gravou = true;
              vcl::ShowMessage("fim");
              dlg.reset();
              EXPECT_EQ(Le("TbIte", "cdi_ite").size(), antes[0] + 1);
              return;
            }
            dlg.reset();
            ++falhas;
            EXPECT_EQ((std::vector<size_t>{Le("TbIte", "cdi_ite").size(), Le("TbSit", "ite_sit").size(),
                                           Le("TbRif", "num_rif").size()}),
                      antes);
            EXPECT_EQ(f.Ed_Codigo->text().toStdString(), "900");
            EXPECT_EQ(f.Modo, TModo::Inclusao);
          },
      .maxWrites = 200,
      .stopWhen = [&] { return gravou; }});
  EXPECT_GT(falhas, 3);
  EXPECT_EQ(Le("TbRif", "num_rif;for_rif"), std::vector<std::string>{"num_rif=1 for_rif=1"});
}

}  // namespace

namespace {

const char kAtualiza[] = "ERRO DE ATUALIZAÇÃO\r\nNão foi possível completar esta alteração.\r\nRegistro já modificado ";
const char kRecarrega[] =
    "\r\nPara recarregar o registro escolha \"Sim\".\r\nPara cancelar a operação escolha \"Cancelar\".";

class Alteracao : public Produtos {
 protected:
  // A step on a product's row from another process, as another station would.
  void NaOutraEstacao(const std::string& cdi, const std::function<void(bde::TTable&)>& passo) {
    NaOutraEstacao("TbIte", "cdi_ite", bde::Variant(cdi), passo);
  }
  // The same on the row of `tabela` whose `campo` holds `chave`.
  void NaOutraEstacao(const std::string& tabela, const std::string& campo, const bde::Variant& chave,
                      const std::function<void(bde::TTable&)>& passo) {
    const std::string pasta = inst.Empresa();
    ASSERT_EQ(rtl_test::RunInChild([&] {
                bde::TTable t;
                t.DatabaseName = pasta;
                t.TableName = tabela;
                t.Open();
                if (!t.Locate(campo, chave)) return false;
                passo(t);
                return true;
              }),
              0);
  }
  void Assina(const std::string& cdi, int codigo) {
    NaOutraEstacao(cdi, [codigo](bde::TTable& t) {
      t.Edit();
      t.FieldByName("ass_opr")->SetAsInteger(codigo);
      t.Post();
    });
  }
  std::string Assinatura(const std::string& cdi) { return Linha("TbIte", "cdi_ite;ass_opr", cdi); }
  // Alterar on the product, as the grid's Enter does.
  void Altera(const std::string& cdi) {
    bde::TTable* ite = form->Tabelas().TbIte;
    ite->Refresh();
    ASSERT_TRUE(ite->Locate("cdi_ite", bde::Variant(cdi)));
    form->BtIte2Click();
  }
  void Supervisor(const std::string& nome, const std::string& senha) {
    core::Ganchos.ExecutaModal = [nome, senha](QDialog& d) {
      auto& f = dynamic_cast<core::TForDireito&>(d);
      f.show();
      f.Ed_Nome->setCurrentIndex(f.Ed_Nome->findText(QString::fromStdString(nome)));
      f.Ed_senha->setText(QString::fromStdString(senha));
      f.BtSen1->click();
      f.hide();
    };
  }
};

TEST_F(Alteracao, ACashierAltersUnderASupervisorAndTheRowIsSignedMeanwhile) {
  const std::string kit = "001.000400001";
  inst.Acrescenta("TbCit", {{"num_cit=1", "cip_cit=" + kit, "cif_cit=001.000200007", "qtd_cit=1500"}});
  inst.Acrescenta("TbSit", {{"ite_sit=" + kit, "vl1_sit=1234,56", "sfi_sit=4"}});
  inst.Loga("CAIXA");
  TForIte& f = Abre();
  Supervisor("GERENTE", "2222");
  Altera(kit);
  ASSERT_EQ(f.Modo, TModo::Alteracao);
  EXPECT_EQ(Assinatura(kit), "cdi_ite=" + kit + " ass_opr=3");
  // Shown with thousands separators; read back unchanged.
  EXPECT_EQ(f.Ed_Preco[0]->text().toStdString(), "1.234,56");
  EXPECT_EQ(f.Celula(f.GradeComp, 0, 2), "1.500,00");
  f.Ed_Nome->setText("KIT RENOMEADO");
  {
    ScriptedDialogs dlg;
    f.GravaProduto();
  }
  EXPECT_EQ(f.Modo, TModo::Consulta);
  EXPECT_EQ(Linha("TbIte", "cdi_ite;nom_ite;tip_ite;ass_opr", kit),
            "cdi_ite=" + kit + " nom_ite=KIT RENOMEADO tip_ite=2 ass_opr=0");
  EXPECT_EQ(Linha("TbSit", "ite_sit;vl1_sit;sfi_sit", kit), "ite_sit=" + kit + " vl1_sit=1234,56 sfi_sit=4");
  EXPECT_EQ(Le("TbCit", "cip_cit;cif_cit;qtd_cit"),
            std::vector<std::string>{"cip_cit=" + kit + " cif_cit=001.000200007 qtd_cit=1500"});
  EXPECT_TRUE(Le("TbCustos", "ite_cus").empty());

  // A changed cost keeps the old one in the history.
  const std::string macarrao = "001.000200001";
  Altera(macarrao);
  ASSERT_EQ(f.Modo, TModo::Alteracao);
  EXPECT_EQ(f.Ed_Custo->text().toStdString(), "2,50");
  f.Ed_Custo->setText("3,1");
  {
    ScriptedDialogs dlg;
    f.GravaProduto();
  }
  EXPECT_EQ(Le("TbCustos", "ite_cus;cus_cus"), std::vector<std::string>{"ite_cus=" + macarrao + " cus_cus=2,5"});
  EXPECT_EQ(Linha("TbIte", "cdi_ite;cus_ite;ass_opr", macarrao), "cdi_ite=" + macarrao + " cus_ite=3,1 ass_opr=0");

  // Sair and the close box leave no signature behind.
  Altera(macarrao);
  EXPECT_EQ(Assinatura(macarrao), "cdi_ite=" + macarrao + " ass_opr=3");
  f.BtIte7Click();
  EXPECT_EQ(f.Modo, TModo::Consulta);
  EXPECT_EQ(Assinatura(macarrao), "cdi_ite=" + macarrao + " ass_opr=0");
  Altera(macarrao);
  EXPECT_EQ(Assinatura(macarrao), "cdi_ite=" + macarrao + " ass_opr=3");
  f.close();
  EXPECT_EQ(Assinatura(macarrao), "cdi_ite=" + macarrao + " ass_opr=0");
}

TEST_F(Alteracao, SignaturesOfOtherStations) {
  const std::string cdi = "001.000200007";
  const std::string gerente = "pelo usuário GERENTE", outro = "por outro usuário.";
  struct Caso {
    const char* nome;
    int inicial;                  // ass_opr at Alterar
    ModalResult respostaInicial;  // to the question at Alterar (when asked)
    int meioTempo;                // written before the save (-1: nothing)
    ModalResult respostaSalvar;   // to the question at the save (when asked)
    std::string perguntaInicial, perguntaSalvar;
    bool gravado;
    TModo modo;
    int assinaturaFinal;
  };
  const std::vector<Caso> casos = {
      {"livre", 0, ModalResult::None, -1, ModalResult::None, "", "", true, TModo::Consulta, 0},
      {"gerente, cancelar", 2, ModalResult::Cancel, -1, ModalResult::None, gerente, "", false, TModo::Consulta, 2},
      {"gerente, sim", 2, ModalResult::Yes, -1, ModalResult::None, gerente, "", true, TModo::Consulta, 0},
      {"sumido, sim", 99, ModalResult::Yes, -1, ModalResult::None, outro, "", true, TModo::Consulta, 0},
      {"tomado, cancelar", 0, ModalResult::None, 2, ModalResult::Cancel, "", gerente, false, TModo::Consulta, 2},
      {"tomado, sim", 0, ModalResult::None, 2, ModalResult::Yes, "", gerente, false, TModo::Alteracao, 1},
      {"tomado e gravado", 0, ModalResult::None, 0, ModalResult::Cancel, "", outro, false, TModo::Consulta, 0},
  };
  TForIte& f = Abre();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Assina(cdi, c.inicial);
    Linha("TbIte", "cdi_ite", cdi);
    const std::string nome = std::string("NOME ") + c.nome;
    {
      ScriptedDialogs dlg;
      if (!c.perguntaInicial.empty())
        dlg.expect(kAtualiza + c.perguntaInicial + kRecarrega, vcl::DlgType::Warning, vcl::DlgButtons::YesCancel,
                   c.respostaInicial);
      Altera(cdi);
      dlg.verify();
    }
    if (f.Modo != TModo::Alteracao) {
      EXPECT_EQ(Assinatura(cdi), "cdi_ite=" + cdi + " ass_opr=" + std::to_string(c.assinaturaFinal));
      continue;
    }
    EXPECT_EQ(Assinatura(cdi), "cdi_ite=" + cdi + " ass_opr=1");
    if (c.meioTempo >= 0) Assina(cdi, c.meioTempo);
    f.Ed_Nome->setText(QString::fromStdString(nome));
    {
      ScriptedDialogs dlg;
      if (!c.perguntaSalvar.empty())
        dlg.expect(kAtualiza + c.perguntaSalvar + kRecarrega, vcl::DlgType::Warning, vcl::DlgButtons::YesCancel,
                   c.respostaSalvar);
      f.GravaProduto();
    }
    EXPECT_EQ(f.Modo, c.modo);
    EXPECT_EQ(Linha("TbIte", "cdi_ite;nom_ite", cdi) == "cdi_ite=" + cdi + " nom_ite=" + nome, c.gravado);
    EXPECT_EQ(Assinatura(cdi), "cdi_ite=" + cdi + " ass_opr=" + std::to_string(c.assinaturaFinal));
    if (f.Modo == TModo::Alteracao) f.BtIte7Click();
  }
}

}  // namespace

namespace {

using produtos::ValorCfop;

TEST_F(Produtos, FieldRulesOnEnterAndOnLeaving) {
  TForIte& f = Abre();
  f.BtIte1Click();
  auto enter = [&](QLineEdit* e, const std::string& texto) {
    e->setFocus();
    e->setText(QString::fromStdString(texto));
    QTest::keyClick(e, Qt::Key_Return);
  };
  struct Caso {
    QLineEdit* campo;
    std::string texto, mensagem;
    QLabel* rotulo;
    std::string nome;
  };
  const std::vector<Caso> casos = {
      {f.Ed_Grupo, "", "Código do grupo inválido!", nullptr, ""},
      {f.Ed_Grupo, "2", "Não há subgrupo neste grupo para cadastrar produtos!", nullptr, ""},
      {f.Ed_Grupo, "7", "", f.Lb_Grupo, "SETE"},
      {f.Ed_Sub, "0", "Impossível cadastrar produtos sem subgrupo!", nullptr, ""},
      {f.Ed_Sub, "0000", "Impossível cadastrar produtos sem subgrupo!", nullptr, ""},
      {f.Ed_Sub, "9", "SubGrupo não encontrado!", nullptr, ""},
      {f.Ed_Sub, "15", "", f.Lb_Sub, "QUINZE"},
      {f.Ed_Codigo, "  ", "Código inválido!", nullptr, ""},
      {f.Ed_Codigo, "27", "Código já cadastrado!", nullptr, ""},
      {f.Ed_Barra, "7890000000021", "Código já cadastrado!", nullptr, ""},
      {f.Ed_Preco[0], "12.5", "Valor inválido!", nullptr, ""},
      {f.Ed_EstMax, "1", "Estoque máximo não pode ser menor do que mínimo!", nullptr, ""},
      {f.Ed_Mte, "9", "Código de Modelo tributário não encontrado", nullptr, ""},
      {f.Ed_Clas, "123", "Classificação fiscal não encontrada!", nullptr, ""},
  };
  f.Ed_EstMin->setText("5");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.campo->objectName().toStdString() + " '" + c.texto + "'");
    ScriptedDialogs dlg;
    if (!c.mensagem.empty()) dlg.expect(c.mensagem, ModalResult::OK);
    enter(c.campo, c.texto);
    dlg.verify();
    // A refusal keeps the focus; an accepted value moves on.
    EXPECT_EQ(QApplication::focusWidget() == c.campo, !c.mensagem.empty());
    if (c.rotulo) {
      EXPECT_EQ(c.rotulo->text().toStdString(), c.nome);
    }
  }
  EXPECT_EQ(f.GrupoSubgrupo, "007.0015");
  // Left with the mouse: no check runs (the save repeats them).
  {
    ScriptedDialogs dlg;
    f.Ed_Grupo->setText("2");
    f.SaidaPorEnter = false;
    EXPECT_TRUE(f.SaiDoCampo(f.Ed_Grupo));
  }
  // Tax model by number, shown by name; fiscal class by number.
  enter(f.Ed_Mte, "1");
  EXPECT_EQ(f.Ed_Mte->text().toStdString(), "TRIBUTADO ICMS 17%");
  EXPECT_EQ(f.CodigoModeloNF, 1);
  enter(f.Ed_Mtc, "ISENTO");
  EXPECT_EQ(f.CodigoModeloCupom, 2);
}

// Each record control's row: Up goes back a field and Enter on, each field types by its own
// rule (digits only, a number, upper case), the tab bar takes no letter.
TEST_F(Produtos, EachControlsKeysGoWhereItsRowSendsThem) {
  TForIte& f = Abre();
  f.BtIte1Click();
  struct Caso {
    const char* oque;
    QWidget* campo;
    Qt::Key key;
    QWidget* foco;
    const char* texto;  // the field's text after, when it is an edit
  };
  const std::vector<Caso> casos = {
      {"Up from the name", f.Ed_Nome, Qt::Key_Up, f.Ed_Barra, ""},
      {"Up from the bar code", f.Ed_Barra, Qt::Key_Up, f.Ed_Codigo, ""},
      {"Enter in the application", f.Ed_Aplic, Qt::Key_Return, f.Ed_Marca, ""},
      {"the other Enter in the brand", f.Ed_Marca, Qt::Key_Enter, f.Ed_Modelo, ""},
      {"a letter in the group", f.Ed_Grupo, Qt::Key_X, f.Ed_Grupo, ""},
      {"a digit in the group", f.Ed_Grupo, Qt::Key_4, f.Ed_Grupo, "4"},
      {"a lower-case letter in the name", f.Ed_Nome, Qt::Key_A, f.Ed_Nome, "A"},
      {"a letter in the cost", f.Ed_Custo, Qt::Key_A, f.Ed_Custo, ""},
      {"a point in the cost", f.Ed_Custo, Qt::Key_Period, f.Ed_Custo, ","},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.oque);
    ScriptedDialogs dlg;
    auto* e = qobject_cast<QLineEdit*>(c.campo);
    if (e) e->clear();
    c.campo->setFocus();
    QTest::keyClick(c.campo, c.key);  // with its text, as a keyboard sends it
    dlg.verify();
    EXPECT_EQ(QApplication::focusWidget(), c.foco);
    if (e) {
      EXPECT_EQ(e->text().toStdString(), c.texto);
    }
  }
}

TEST_F(Produtos, NumbersAreTypedThroughTheKeyRulesAndFormattedOnLeaving) {
  TForIte& f = Abre();
  f.BtIte1Click();
  struct Caso {
    QLineEdit* campo;
    const char* teclas;
    const char* depois;  // after Enter
  };
  const std::vector<Caso> casos = {
      {f.Ed_Preco[0], "12.5", "12,50"},  // "." typed is the decimal comma
      {f.Ed_Custo, "1234", "1234,00"},
      {f.Ed_Preco[1], "", "0"},
      {f.Ed_Desc, "12,", "12,00"},
      {f.Ed_Com, "ab7", "7"},             // letters refused
      {f.Ed_PesoLiq, "1,2345", "1,234"},  // three places
      {f.Ed_EstMin, "", "0"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.campo->objectName().toStdString());
    ScriptedDialogs dlg;
    c.campo->clear();
    c.campo->setFocus();
    QTest::keyClicks(c.campo, c.teclas);
    QTest::keyClick(c.campo, Qt::Key_Return);
    EXPECT_EQ(c.campo->text().toStdString(), c.depois);
  }
  // Paste goes around the key rules: refused where only numbers are taken.
  QApplication::clipboard();
  f.Ed_Grupo->setText("1");
  f.Ed_Grupo->setFocus();
  QTest::keyClick(f.Ed_Grupo, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClicks(f.Ed_Grupo, "x2");
  EXPECT_EQ(f.Ed_Grupo->text().toStdString(), "12");
  // The discount is capped at the save.
  {
    ScriptedDialogs dlg;
    dlg.expect("Código do grupo inválido!", ModalResult::OK);
    f.Ed_Grupo->clear();
    f.Ed_Desc->setText("150");
    f.GravaProduto();
  }
  EXPECT_EQ(f.Ed_Desc->text().toStdString(), "100");
}

TEST_F(Produtos, CfopValuesRoundTrip) {
  for (const auto& [texto, valor] : std::vector<std::pair<std::string, std::string>>{
           {"X.102. ", "102"}, {"X.102.1", "102.1"}, {"X.   . ", ""}, {"", ""}, {"X.   .", ""}})
    EXPECT_EQ(ValorCfop(texto), valor) << texto;
  TForIte& f = Abre();
  // A stored 102 shows as X.102. and is found as 5.102.
  f.Tabelas().TbIte->Locate("cdi_ite", bde::Variant(std::string("001.000200001")));
  f.CodigoInterno.clear();
  f.MostraPagina(f.Ficha);
  f.MostraProduto();
  EXPECT_EQ(f.Ed_Cfop->Text(), "X.102. ");
  f.BtIte2Click();
  ASSERT_EQ(f.Modo, TModo::Alteracao);
  for (const auto& [texto, achado] : std::vector<std::pair<std::string, bool>>{
           {"X.102. ", true}, {"X.108. ", true}, {"X.999. ", false}, {"X.   . ", true}}) {
    SCOPED_TRACE(texto);
    ScriptedDialogs dlg;
    if (!achado)
      dlg.expect("Natureza de Operação não encontrada!", vcl::DlgType::Warning, vcl::DlgButtons::OK, ModalResult::OK);
    f.Ed_Cfop->SetText(texto);
    f.Ed_Cfop->setFocus();
    QTest::keyClick(f.Ed_Cfop, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget() == f.Ed_Cfop, !achado);
  }
  f.Ed_Cfop->SetText("X.108. ");
  {
    ScriptedDialogs dlg;
    f.GravaProduto();
  }
  EXPECT_EQ(Linha("TbIte", "cdi_ite;nat_ite;naf_ite", "001.000200001"),
            "cdi_ite=001.000200001 nat_ite=108 naf_ite=102");
}

TEST_F(Produtos, TheSharedProductTableIsGivenBackAndOnlyClosedTablesAreOpened) {
  bde::TTable* ite = inst.empresa->Tabela("TbIte");
  ite->DatabaseName = inst.Empresa();
  ite->TableName = "TbIte";
  ite->Open();
  inst.padroes->TbMte.Open();
  for (int fecha = 0; fecha < 3; ++fecha) {
    SCOPED_TRACE(fecha);
    ite->SetIndexFieldNames(fecha == 1 ? "" : "nom_ite");
    ite->SetFilter("tip_ite = '3'");
    ite->SetFiltered(fecha == 2);
    TForIte& f = Abre();
    for (const auto& info : core::lstInfo) EXPECT_TRUE(info->tabela != ite && info->tabela != &inst.padroes->TbMte);
    EXPECT_TRUE(inst.empresa->Tabela("TbSit")->Active());
    // An include and a component look-up change order and filter.
    f.BtIte1Click();
    Preenche("1", "2", "Z" + std::to_string(fecha));
    {
      ScriptedDialogs dlg;
      f.GravaProduto();
    }
    EXPECT_TRUE(ite->Filtered());
    f.BtIte7Click();
    if (fecha == 0) f.BtIte7Click();
    if (fecha == 1) f.close();
    if (fecha == 2) QTest::keyClick(static_cast<QWidget*>(f.DBGrid1), Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    form.reset();
    EXPECT_EQ(ite->IndexFieldNames(), fecha == 1 ? "" : "nom_ite");
    EXPECT_EQ(ite->Filter(), "tip_ite = '3'");
    EXPECT_EQ(ite->Filtered(), fecha == 2);
    EXPECT_TRUE(ite->Active());
    EXPECT_TRUE(inst.padroes->TbMte.Active());
    EXPECT_FALSE(inst.empresa->Tabela("TbSit")->Active());  // the form's own
  }
}

TEST_F(Produtos, AProductIsNeverAComponentOfItself) {
  TForIte& f = Abre();
  f.Tabelas().TbIte->Locate("cdi_ite", bde::Variant(std::string("001.000200007")));
  f.BtIte2Click();
  ASSERT_EQ(f.Modo, TModo::Alteracao);
  f.Cb_Kit->setChecked(true);
  f.GradeComp->setCurrentCell(0, 0);
  f.PoeCelula(f.GradeComp, 0, 0, "27");
  ScriptedDialogs dlg;
  dlg.expect("Atenção. O produto não pode ser componente do próprio kit!", ModalResult::OK);
  f.TrataEnterComposicao(0);
  EXPECT_EQ(f.Celula(f.GradeComp, 0, 0), "");
  EXPECT_TRUE(f.Componentes.empty());
}

}  // namespace

namespace {

// Two stations include into one subgroup at once, with and without the
// semaphore: every code is distinct and every child row belongs to its own.
TEST_F(Produtos, TwoStationsIncludingAtOnceNeverShareACodeOrARowNumber) {
  inst.Acrescenta("TbGru", {{"cod_gru=001.0006", "nom_gru=NOVO"}});
  const int kCada = 12;
  for (bool travamento : {false, true}) {
    SCOPED_TRACE(travamento);
    core::TravamentoAtivo = travamento;
    std::vector<pid_t> filhos;
    for (int estacao = 0; estacao < 2; ++estacao) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        int gravados = 0;
        try {
          TForIte& f = Abre(false);
          f.BtIte1Click();
          for (int i = 0; i < kCada; ++i) {
            Preenche("1", "6", "E" + std::to_string(travamento) + std::to_string(estacao) + "-" + std::to_string(i));
            FornecedorEKit(estacao + 1, "27", "1");
            ScriptedDialogs dlg;
            f.GravaProduto();
            gravados += f.Ed_Codigo->text().isEmpty() ? 1 : 0;
          }
          form.reset();
        } catch (...) {
        }
        _exit(gravados == kCada ? 0 : 1);
      }
      filhos.push_back(pid);
    }
    for (pid_t pid : filhos) {
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
  }
  core::TravamentoAtivo = false;
  const auto codigos = CodigosDoSubgrupo("001.0006");
  EXPECT_EQ(codigos.size(), 4u * kCada);
  EXPECT_EQ(std::set<std::string>(codigos.begin(), codigos.end()).size(), codigos.size());
  // Each product's stock, supplier and kit rows under its own code; its
  // supplier is the one its station typed.
  std::map<std::string, std::string> estacao;
  for (const auto& l : Le("TbIte", "cdi_ite;cdr_ite")) estacao[l.substr(8, 13)] = l.substr(30, 3);
  std::set<std::string> numeros;
  for (const auto& l : Le("TbRif", "num_rif;ite_rif;for_rif")) {
    numeros.insert(l.substr(0, l.find(' ')));
    const std::string cdi = l.substr(l.find("ite_rif=") + 8, 13);
    EXPECT_EQ(l.back() - '1', estacao[cdi][2] - '0') << l;
  }
  EXPECT_EQ(numeros.size(), 4u * kCada);
  std::set<std::string> kits, numerosCit;
  for (const auto& l : Le("TbCit", "num_cit;cip_cit")) {
    numerosCit.insert(l.substr(0, l.find(' ')));
    kits.insert(l.substr(l.find("cip_cit=") + 8));
  }
  EXPECT_EQ(numerosCit.size(), 4u * kCada);
  EXPECT_EQ(kits, std::set<std::string>(codigos.begin(), codigos.end()));
  int estoques = 0;
  for (const auto& l : Le("TbSit", "ite_sit"))
    if (l.rfind("ite_sit=001.0006", 0) == 0) ++estoques;
  EXPECT_EQ(estoques, 4 * kCada);
}

}  // namespace

namespace {

// A save killed at each of its writes in turn: when the tables are opened
// again each holds all of the save's rows or none of them.
class Queda : public Produtos {
 protected:
  std::string Estado() {
    std::string s;
    for (const auto& [tabela, campos] :
         std::vector<std::pair<std::string, std::string>>{{"TbIte", "cdi_ite;cdr_ite;nom_ite;cus_ite;tip_ite"},
                                                          {"TbSit", "ite_sit;vl1_sit;max_sit"},
                                                          {"TbRif", "num_rif;ite_rif;for_rif"},
                                                          {"TbCit", "num_cit;cip_cit;cif_cit;qtd_cit"},
                                                          {"TbCustos", "ite_cus;cus_cus"}})
      for (const auto& l : Le(tabela, campos)) s += tabela + ": " + l + "\n";
    return s;
  }
  void Copia(const std::string& de, const std::string& para) {
    std::filesystem::remove_all(para);
    std::filesystem::copy(de, para, std::filesystem::copy_options::recursive);
  }
  // The save in a child of its own, as a station that dies in it; a failed
  // save is the form's to report, so it ends the child as a finished one.
  void Salva(const std::function<void(TForIte&)>& salva) {
    try {
      ScriptedDialogs dlg;
      salva(Abre(false));
      form.reset();
    } catch (...) {
    }
  }
  void Varredura(const std::function<void(TForIte&)>& salva) {
    const std::string pasta = inst.Empresa(), copia = inst.inst.dir.path() + "/copia";
    Copia(pasta, copia);
    const std::string nenhum = Estado();
    ASSERT_FALSE(kill_sweep::KilledAt(0, [&] { Salva(salva); }));
    const std::string todos = Estado();
    ASSERT_NE(todos, nenhum);
    int mortes = 0;
    kill_sweep::Run({
        .prepare = [&] { Copia(copia, pasta); },
        .op = [&] { Salva(salva); },
        .check =
            [&](long, bool morto) {
              const std::string agora = Estado();
              EXPECT_TRUE(agora == nenhum || agora == todos) << agora;
              mortes += morto;
            },
        .maxWrites = 300,
    });
    EXPECT_GT(mortes, 5);
  }
};

TEST_F(Queda, AnIncludeKilledAtEachWrite) {
  Varredura([this](TForIte& f) {
    f.BtIte1Click();
    Preenche("1", "2", "900");
    FornecedorEKit(1, "27", "2");
    f.GravaProduto();
  });
}

TEST_F(Queda, AnAlterationKilledAtEachWrite) {
  inst.Acrescenta("TbRif", {{"num_rif=1", "ite_rif=001.000200001", "for_rif=2"}});
  Varredura([this](TForIte& f) {
    f.Tabelas().TbIte->Locate("cdi_ite", bde::Variant(std::string("001.000200001")));
    f.BtIte2Click();
    f.Ed_Nome->setText("NOVO NOME");
    f.Ed_Custo->setText("9,99");
    f.Ed_Preco[0]->setText("5");
    f.GravaProduto();
  });
}

}  // namespace

namespace {

TEST_F(Alteracao, VanishedSuppliersAndComponentsKeepTheirRowsAndMarkedRowsGo) {
  const std::string kit = "001.000400001";
  // Supplier 9 and component 001.000999999 exist nowhere any more.
  inst.Acrescenta("TbRif", {{"num_rif=1", "ite_rif=" + kit, "for_rif=9", "cif_rif=A9", "cus_rif=3"},
                            {"num_rif=2", "ite_rif=" + kit, "for_rif=2", "cif_rif=B2"},
                            {"num_rif=3", "ite_rif=" + kit, "for_rif=1", "cif_rif=C1"}});
  inst.Acrescenta("TbCit", {{"num_cit=1", "cip_cit=" + kit, "cif_cit=001.000999999", "qtd_cit=4"},
                            {"num_cit=2", "cip_cit=" + kit, "cif_cit=001.000200007", "qtd_cit=1500"}});
  TForIte& f = Abre();
  Altera(kit);
  ASSERT_EQ(f.Modo, TModo::Alteracao);
  EXPECT_EQ(f.Celula(f.GradeFor, 0, 1), "(não encontrado)");
  EXPECT_EQ(f.Celula(f.GradeFor, 1, 1), "FORNECEDOR DOIS");
  EXPECT_EQ(f.Celula(f.GradeComp, 0, 1), "(não encontrado)");
  EXPECT_EQ(f.Celula(f.GradeComp, 1, 2), "1.500,00");
  // Ctrl+Delete marks a row, twice unmarks it; a marked row is not written.
  f.GradeFor->setFocus();
  f.GradeFor->setCurrentCell(2, 0);
  QTest::keyClick(f.GradeFor, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(f.Celula(f.GradeFor, 2, 4), "*");
  f.GradeFor->setCurrentCell(1, 0);
  QTest::keyClick(f.GradeFor, Qt::Key_Delete, Qt::ControlModifier);
  QTest::keyClick(f.GradeFor, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(f.Celula(f.GradeFor, 1, 4), "");
  {
    ScriptedDialogs dlg;
    f.GravaProduto();
  }
  EXPECT_EQ(f.Modo, TModo::Consulta);
  EXPECT_EQ(Le("TbRif", "ite_rif;for_rif;cif_rif;cus_rif"),
            (std::vector<std::string>{"ite_rif=" + kit + " for_rif=9 cif_rif=A9 cus_rif=3",
                                      "ite_rif=" + kit + " for_rif=2 cif_rif=B2 cus_rif="}));
  EXPECT_EQ(Le("TbCit", "cip_cit;cif_cit;qtd_cit"),
            (std::vector<std::string>{"cip_cit=" + kit + " cif_cit=001.000999999 qtd_cit=4",
                                      "cip_cit=" + kit + " cif_cit=001.000200007 qtd_cit=1500"}));
}

TEST_F(Produtos, ABranchWritesTheProductCentrallyAndItsStockInItsOwnFolder) {
  const std::string filial = inst.Padroes() + "/002";
  for (const char* t : {"TbSit", "TbTit", "TbDRS", "TbRent"}) core_test::CriaDoDicionario(t, filial, "", false);
  core_test::AcrescentaLinhas(inst.padroes->TbEmp, {{"cod_emp=2", "nom_emp=FILIAL", "cen_emp=1",
                                                     "cfg_emp=" + std::string(100, 'N'), "cdq_emp=3", "cdv_emp=2"}});
  core::DiretorioEmpresa = filial;
  TForIte& f = Abre();
  f.BtIte1Click();
  Preenche("1", "2", "F1");
  {
    ScriptedDialogs dlg;
    f.GravaProduto();
  }
  EXPECT_EQ(Linha("TbIte", "cdi_ite;cdr_ite", "001.000200008"), "cdi_ite=001.000200008 cdr_ite=F1");
  EXPECT_EQ(inst.Le(filial, "TbSit", "ite_sit"), std::vector<std::string>{"ite_sit=001.000200008"});
  EXPECT_EQ(Linha("TbSit", "ite_sit", "001.000200008"), "");
}

// The form's window is never shown nor activated: no focus event arrives, and
// the rules still run on Enter.
TEST_F(Produtos, AnIncludeInAWindowNeverActivated) {
  TForIte& f = Abre(false);
  f.BtIte1Click();
  QTest::keyClicks(f.Ed_Grupo, "1");
  QTest::keyClick(f.Ed_Grupo, Qt::Key_Return);
  EXPECT_EQ(f.Lb_Grupo->text().toStdString(), "MERCEARIA");
  QTest::keyClicks(f.Ed_Sub, "2");
  QTest::keyClick(f.Ed_Sub, Qt::Key_Return);
  EXPECT_EQ(f.Lb_Sub->text().toStdString(), "MASSAS");
  QTest::keyClicks(f.Ed_Codigo, "27");
  {
    ScriptedDialogs dlg;
    dlg.expect("Código já cadastrado!", ModalResult::OK);
    QTest::keyClick(f.Ed_Codigo, Qt::Key_Return);
  }
  f.Ed_Codigo->setText("2700");
  QTest::keyClick(f.Ed_Codigo, Qt::Key_Return);
  QTest::keyClick(f.Ed_Barra, Qt::Key_Return);
  QTest::keyClicks(f.Ed_Nome, "sem janela");
  EXPECT_EQ(f.Ed_Nome->text().toStdString(), "SEM JANELA");  // typed letters in capitals
  {
    ScriptedDialogs dlg;
    QTest::keyClick(f.Ed_Nome, Qt::Key_PageDown);
  }
  EXPECT_EQ(Linha("TbIte", "cdi_ite;cdr_ite;nom_ite", "001.000200008"),
            "cdi_ite=001.000200008 cdr_ite=2700 nom_ite=SEM JANELA");
}

TEST_F(Produtos, ValidationChecksInOrderAndTheBrowseGridDeletesNothing) {
  TForIte& f = Abre();
  const int antes = f.Tabelas().TbIte->RecordCount();
  QTest::keyClick(static_cast<QWidget*>(f.DBGrid1), Qt::Key_Delete);
  EXPECT_EQ(f.Tabelas().TbIte->RecordCount(), antes);
  f.BtIte1Click();
  struct Caso {
    const char *grupo, *sub, *codigo, *nome, *minimo, *maximo, *mensagem;
    QWidget* foco;
  };
  // An empty subgroup is told as such, on the subgroup.
  for (const Caso& c : std::vector<Caso>{
           {"", "2", "X", "N", "", "", "Código do grupo inválido!", f.Ed_Grupo},
           {"1", "", "X", "N", "", "", "Impossível cadastrar produtos sem subgrupo!", f.Ed_Sub},
           {"1", "2a", "X", "N", "", "", "Caractere inválido no subgrupo!", f.Ed_Sub},
           {"1a", "2", "X", "N", "", "", "Caractere inválido no grupo!", f.Ed_Grupo},
           {"2", "1", "X", "N", "", "", "Não há subgrupo neste grupo para cadastrar produtos!", f.Ed_Grupo},
           {"1", "9", "X", "N", "", "", "SubGrupo não encontrado!", f.Ed_Sub},
           {"1", "2", " ", "N", "", "", "Código inválido!", f.Ed_Codigo},
           {"1", "2", "21", "N", "", "", "Código reduzido já cadastrado!", f.Ed_Codigo},
           {"1", "2", "X", " ", "", "", "Nome do produto é obrigatório!", f.Ed_Nome},
           {"1", "2", "X", "N", "5", "2", "Estoque máximo não pode ser menor do que mínimo!", f.Ed_EstMax},
       }) {
    SCOPED_TRACE(c.mensagem);
    f.Ed_Grupo->setText(c.grupo);
    f.Ed_Sub->setText(c.sub);
    f.Ed_Codigo->setText(c.codigo);
    f.Ed_Nome->setText(c.nome);
    f.Ed_EstMin->setText(c.minimo);
    f.Ed_EstMax->setText(c.maximo);
    ScriptedDialogs dlg;
    dlg.expect(c.mensagem, ModalResult::OK);
    f.GravaProduto();
    EXPECT_EQ(f.PaginaAtiva(), f.Ficha);
    EXPECT_EQ(QApplication::focusWidget(), c.foco);
  }
  EXPECT_EQ(f.Tabelas().TbIte->RecordCount(), antes);
}

}  // namespace

namespace {

TEST_F(Produtos, ATextThatIsNoNumberIsRefusedAtTheSaveToo) {
  TForIte& f = Abre();
  f.BtIte1Click();
  Preenche("1", "2", "V1");
  f.Ed_Vlc->setText("1.23");  // a field with no exit rule of its own
  {
    ScriptedDialogs dlg;
    dlg.expect("Valor inválido!", ModalResult::OK);
    f.GravaProduto();
  }
  EXPECT_EQ(QApplication::focusWidget(), f.Ed_Vlc);
  f.Ed_Vlc->setText("1,23");
  FornecedorEKit(1, "27", "1,2,3");
  {
    ScriptedDialogs dlg;
    dlg.expect("Valor inválido!", ModalResult::OK);
    f.GravaProduto();
  }
  EXPECT_EQ(f.PaginaAtiva(), f.Composicao);
  EXPECT_TRUE(CodigosDoSubgrupo("001.0002").size() == 2u);
  f.PoeCelula(f.GradeComp, 0, 2, "1.500,00");
  {
    ScriptedDialogs dlg;
    f.GravaProduto();
  }
  EXPECT_EQ(Le("TbCit", "cif_cit;qtd_cit"), std::vector<std::string>{"cif_cit=001.000200007 qtd_cit=1500"});
}

// Item entry takes a typed code as a bar code or a reduced code: a code
// another product holds in either field is refused by the save of an include
// and of an alteration, however the field was left (no Enter here): nothing
// is written and the field that would repeat it has the focus. A product
// keeps its own bar code, and may carry its own reduced code as its bar
// code. MACARRAO (001.000200001): reduced 21, bar 7890000000021; LASANHA
// (001.000200007): reduced 27.
TEST_F(Alteracao, ACodeAnotherProductHoldsInEitherFieldIsRefusedAtTheSave) {
  const std::string cdi = "001.000200007";
  TForIte& f = Abre();
  struct Caso {
    const char* nome;
    const char* altera;  // nullptr: an include
    const char* reduzido;
    const char* barra;
    bool recusado;
    bool focoBarra;
  } casos[] = {
      {"include, the bar code of another", nullptr, "B1", "7890000000021", true, true},
      {"include, the reduced code another's bar code", nullptr, "7890000000021", nullptr, true, false},
      {"include, the bar code another's reduced code", nullptr, "B1", "27", true, true},
      {"alteration, the bar code of another", "001.000200007", nullptr, " 7890000000021", true, true},
      {"alteration, the reduced code another's bar code", "001.000200007", "7890000000021", nullptr, true, false},
      {"alteration, the bar code another's reduced code", "001.000200007", nullptr, "21", true, true},
      {"alteration, a bar code of none", "001.000200007", nullptr, "7890000000277", false, false},
      {"alteration of the product that holds it, left alone", "001.000200001", nullptr, nullptr, false, false},
      {"alteration, its own reduced code as its bar code", "001.000200001", nullptr, "21", false, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto ite = Le("TbIte", "cdi_ite;cdr_ite;cdb_ite;nom_ite");
    if (!c.altera) {
      f.BtIte1Click();
      Preenche("1", "2", c.reduzido);
    } else {
      Altera(c.altera);
      ASSERT_EQ(f.Modo, TModo::Alteracao);
      f.Ed_Nome->setText("NOVO NOME");
      if (c.reduzido) f.Ed_Codigo->setText(c.reduzido);
    }
    if (c.barra) f.Ed_Barra->setText(c.barra);
    ScriptedDialogs dlg;
    if (c.recusado) dlg.expect("Código já cadastrado!", ModalResult::OK);
    f.GravaProduto();
    EXPECT_EQ(dlg.texts().size(), c.recusado ? 1u : 0u);
    if (c.recusado) {
      EXPECT_EQ(Le("TbIte", "cdi_ite;cdr_ite;cdb_ite;nom_ite"), ite);
      EXPECT_EQ(f.Modo, c.altera ? TModo::Alteracao : TModo::Inclusao);
      EXPECT_EQ(f.PaginaAtiva(), f.Ficha);
      EXPECT_EQ(QApplication::focusWidget(), c.focoBarra ? f.Ed_Barra : f.Ed_Codigo);
      f.BtIte7Click();
    } else {
      EXPECT_EQ(f.Modo, TModo::Consulta);
      EXPECT_EQ(Linha("TbIte", "cdi_ite;nom_ite", c.altera), "cdi_ite=" + std::string(c.altera) + " nom_ite=NOVO NOME");
      if (c.barra) {
        EXPECT_EQ(Linha("TbIte", "cdi_ite;cdb_ite", c.altera),
                  "cdi_ite=" + std::string(c.altera) + " cdb_ite=" + rtl::Trim(c.barra));
      }
    }
  }
  EXPECT_EQ(Assinatura(cdi), "cdi_ite=" + cdi + " ass_opr=0");
}

// An installation whose dictionary predates the index rows: the sort menu
// still shows each index by its field's caption and orders by it.
TEST_F(Produtos, TheSortMenuWithAnOlderDictionary) {
  inst.inst.Linhas(inst.Padroes() + "/TbStr.db",
                   {{"tab_str=TBITE", "ord_str=1", "cam_str=CDI_ITE", "des_str=A13        Código interno"},
                    {"tab_str=TBITE", "ord_str=2", "cam_str=CDR_ITE", "des_str=A20        Código reduzido"},
                    {"tab_str=TBITE", "ord_str=3", "cam_str=CDB_ITE", "des_str=A20        Código de barra"},
                    {"tab_str=TBITE", "ord_str=4", "cam_str=NOM_ITE", "des_str=A50        Descrição"}});
  bde::TQuery& q = inst.padroes->QDesCampo;
  q.DatabaseName = inst.Padroes();
  q.SQL.SetText("SELECT tab_str, cam_str, des_str FROM TbStr");
  q.Open();
  TForIte& f = Abre();
  std::vector<std::string> legendas, ordens;
  for (QAction* a : f.Idx_Menu->actions())
    if (!a->isSeparator() && a->isEnabled()) {
      legendas.push_back(a->text().toStdString());
      a->trigger();
      ordens.push_back(f.Tabelas().TbIte->IndexFieldNames());
    }
  EXPECT_EQ(legendas, (std::vector<std::string>{"Código interno", "Código reduzido", "Código de barra", "Descrição"}));
  EXPECT_EQ(ordens, (std::vector<std::string>{"", "CDR_ITE", "CDB_ITE", "NOM_ITE"}));
  q.Close();
}

}  // namespace

namespace {

TEST_F(Produtos, EscLeavesIncludeModeOnceAndPagesFollowTheMode) {
  TForIte& f = Abre();
  f.BtIte1Click();
  // The Tabela page is not offered while a product is entered, nor Composição
  // for a product that is not a kit.
  {
    ScriptedDialogs dlg;
    dlg.expect("Código do grupo inválido!", ModalResult::OK);
    f.AtivaPagina(f.Tabela);
  }
  EXPECT_EQ(f.PaginaAtiva(), f.Ficha);
  Preenche("1", "2", "P1");
  f.AtivaPagina(f.Tabela);
  EXPECT_EQ(f.PaginaAtiva(), f.Ficha);
  f.AtivaPagina(f.Composicao);
  EXPECT_EQ(f.PaginaAtiva(), f.Ficha);
  f.Cb_Kit->setChecked(true);
  f.AtivaPagina(f.Composicao);
  EXPECT_EQ(f.PaginaAtiva(), f.Composicao);
  // A page left with a failing validation stays.
  {
    ScriptedDialogs dlg;
    dlg.expect("Nome do produto é obrigatório!", ModalResult::OK);
    f.AtivaPagina(f.Ficha);  // Composição passes before any save attempt
    f.Ed_Nome->clear();
    f.AtivaPagina(f.DescricaoLonga);
  }
  EXPECT_EQ(f.PaginaAtiva(), f.Ficha);
  // The supplier grid's name and mark columns are not selected while editing.
  f.GradeFor->setCurrentCell(0, 1);
  EXPECT_EQ(f.GradeFor->currentColumn(), 2);
  // One Esc: include mode ends and the form stays; a second closes it.
  QTest::keyClick(f.Ed_Nome, Qt::Key_Escape);
  EXPECT_EQ(f.Modo, TModo::Consulta);
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.PaginaAtiva(), f.Tabela);
  QTest::keyClick(static_cast<QWidget*>(f.DBGrid1), Qt::Key_Escape);
  EXPECT_FALSE(f.isVisible());
  EXPECT_TRUE(Le("TbIte", "cdr_ite").size() == 6u);
}

}  // namespace

namespace {

// Dialogs from a script, with a step run as each one appears (what another
// station does while the operator reads a message).
class DialogosComAcao : public ScriptedDialogs {
 public:
  std::function<void(const vcl::DialogCall&)> acao;
  ModalResult show(const vcl::DialogCall& c) override {
    if (acao) acao(c);
    return ScriptedDialogs::show(c);
  }
};

// An alteration writes back only what the operator edited: kit rows keep
// their input mark and quantities, stored values their decimals, and a
// simple product keeps the rows of its inputs.
TEST_F(Alteracao, WhatTheFormDidNotEditStaysAsStored) {
  const std::string simples = "001.000300006", kit = "001.000400001";
  inst.Acrescenta("TbIte", {{"cdi_ite=" + simples, "cdr_ite=36", "nom_ite=ARROZ", "tip_ite=1", "cus_ite=2,3456",
                             "liq_ite=1,23456", "uvc_ite=0,005", "ass_opr=0"}});
  inst.Acrescenta("TbSit", {{"ite_sit=" + simples, "vl1_sit=1,995", "des_sit=12,345", "max_sit=7,5", "sfi_sit=4"}});
  inst.Acrescenta("TbCit", {{"num_cit=1", "cip_cit=" + simples, "cif_cit=001.000300005", "qtd_cit=2", "tip_cit=S"},
                            {"num_cit=2", "cip_cit=" + kit, "cif_cit=001.000200007", "qtd_cit=0,125", "tip_cit=N"},
                            {"num_cit=3", "cip_cit=" + kit, "cif_cit=001.000300005", "qtd_cit=1", "tip_cit=S"}});
  inst.Acrescenta("TbRif", {{"num_rif=1", "ite_rif=" + simples, "for_rif=1", "cus_rif=3,5", "dat_rif=01/02/2024"},
                            {"num_rif=2", "ite_rif=" + simples, "for_rif=2"}});
  const char kIte[] = "cdi_ite;nom_ite;cus_ite;liq_ite;uvc_ite;tip_ite";
  const char kSit[] = "ite_sit;vl1_sit;des_sit;max_sit;sfi_sit";
  const char kCit[] = "num_cit;cip_cit;cif_cit;qtd_cit;tip_cit";
  const char kRif[] = "for_rif;cus_rif;dat_rif";
  TForIte& f = Abre();
  auto salva = [&](const std::string& cdi, const std::function<void()>& edita) {
    Altera(cdi);
    ASSERT_EQ(f.Modo, TModo::Alteracao);
    edita();
    ScriptedDialogs dlg;
    f.GravaProduto();
    EXPECT_EQ(f.Modo, TModo::Consulta);
  };

  // A new name only: every other stored value and row stays as it was.
  const auto cit = Le("TbCit", kCit);
  salva(simples, [&] {
    EXPECT_EQ(f.Ed_Custo->text().toStdString(), "2,35");
    f.Ed_Nome->setText("ARROZ NOVO");
    // Passing through the cost reformats it without changing its value.
    f.Ed_Custo->setFocus();
    QTest::keyClick(f.Ed_Custo, Qt::Key_Return);
  });
  EXPECT_EQ(Linha("TbIte", kIte, simples),
            "cdi_ite=" + simples + " nom_ite=ARROZ NOVO cus_ite=2,3456 liq_ite=1,23456 uvc_ite=0,005 tip_ite=1");
  EXPECT_EQ(Linha("TbSit", kSit, simples),
            "ite_sit=" + simples + " vl1_sit=1,995 des_sit=12,345 max_sit=7,5 sfi_sit=4");
  EXPECT_EQ(Le("TbCit", kCit), cit);
  EXPECT_TRUE(Le("TbCustos", "ite_cus").empty());
  EXPECT_EQ(Le("TbRif", kRif),
            (std::vector<std::string>{"for_rif=1 cus_rif=3,5 dat_rif=01/02/24", "for_rif=2 cus_rif= dat_rif="}));
  salva(kit, [&] { f.Ed_Nome->setText("KIT NOVO"); });
  EXPECT_EQ(Le("TbCit", kCit), cit);

  // What is edited is saved at the places shown; the old cost is kept.
  salva(simples, [&] {
    f.Ed_Custo->setText("2,5");
    f.Ed_Preco[0]->setText("3,14159");
  });
  EXPECT_EQ(Linha("TbIte", kIte, simples),
            "cdi_ite=" + simples + " nom_ite=ARROZ NOVO cus_ite=2,5 liq_ite=1,23456 uvc_ite=0,005 tip_ite=1");
  EXPECT_EQ(Linha("TbSit", kSit, simples), "ite_sit=" + simples + " vl1_sit=3,14 des_sit=12,345 max_sit=7,5 sfi_sit=4");
  EXPECT_EQ(Le("TbCustos", "ite_cus;cus_cus"), std::vector<std::string>{"ite_cus=" + simples + " cus_cus=2,3456"});

  // A kit quantity edited keeps its row's number and input mark; a supplier
  // typed here is dated 0.
  salva(kit, [&] {
    EXPECT_EQ(f.Celula(f.GradeComp, 0, 2), "0,13");
    f.PoeCelula(f.GradeComp, 1, 2, "1,5");
    f.PoeCelula(f.GradeFor, 0, 0, "2");
    f.GradeFor->setCurrentCell(0, 0);
    f.TrataEnterFornecedor(0);
  });
  EXPECT_EQ(Le("TbCit", kCit),
            (std::vector<std::string>{cit[0], cit[1],
                                      "num_cit=3 cip_cit=" + kit + " cif_cit=001.000300005 qtd_cit=1,5 tip_cit=S"}));
  {
    bde::TTable rif;
    rif.DatabaseName = inst.Empresa();
    rif.TableName = "TbRif";
    rif.Open();
    ASSERT_TRUE(rif.Locate("ite_rif", bde::Variant(kit)));
    EXPECT_FALSE(rif.FieldByName("dat_rif")->IsNull());
    EXPECT_EQ(rif.FieldByName("dat_rif")->AsDateTime(), 0);
  }

  // A kit made simple loses its components and keeps its inputs.
  salva(kit, [&] { f.Cb_Kit->setChecked(false); });
  EXPECT_EQ(Le("TbCit", kCit), (std::vector<std::string>{cit[0], "num_cit=3 cip_cit=" + kit +
                                                                     " cif_cit=001.000300005 qtd_cit=1,5 tip_cit=S"}));
}

// The tax model typed is the one saved, though another has the same name.
TEST_F(Produtos, ATaxModelIsLookedUpOncePerEnter) {
  inst.inst.Linhas(inst.Padroes() + "/TbMte.db", {{"cod_mte=3", "nom_mte=ISENTO"}});
  TForIte& f = Abre();
  f.BtIte1Click();
  for (QLineEdit* e : {f.Ed_Mte, f.Ed_Mtc}) {
    SCOPED_TRACE(e->objectName().toStdString());
    e->setFocus();
    e->setText("3");
    ScriptedDialogs dlg;
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(e->text().toStdString(), "ISENTO");
  }
  EXPECT_EQ(f.CodigoModeloNF, 3);
  EXPECT_EQ(f.CodigoModeloCupom, 3);
}

// Two stations include one reduced code at once: both forms checked it
// before either saved; the one that takes the lock second is refused.
TEST_F(Produtos, TwoStationsIncludingOneReducedCode) {
  core::TravamentoAtivo = true;
  TForIte& f = Abre(false);
  f.BtIte1Click();
  Preenche("1", "2", "DUP");
  // The other station holds the include lock as this one starts to save.
  ASSERT_EQ(rtl_test::RunInChild([] {
              core::OperadorLogado.Codigo = 2;
              return core::TravaTabelas({"TbIte"});
            }),
            0);
  int outra = -1;
  core::Ganchos.Espera = [&](int) {
    if (outra >= 0) return;
    // Meanwhile the other station saves the same code and lets go.
    outra = rtl_test::RunInChild([this] {
      inst.Loga("GERENTE");
      auto g = std::make_unique<TForIte>();
      g->FormActivate();
      g->BtIte1Click();
      g->Ed_Grupo->setText("1");
      g->Ed_Sub->setText("3");
      g->Ed_Codigo->setText("DUP");
      g->Ed_Nome->setText("DA OUTRA");
      ScriptedDialogs dlg;
      g->GravaProduto();
      return g->Ed_Codigo->text().isEmpty();
    });
  };
  {
    ScriptedDialogs dlg;
    dlg.expect("Código reduzido já cadastrado!", ModalResult::OK);
    f.GravaProduto();
  }
  core::Ganchos.Espera = nullptr;
  core::TravamentoAtivo = false;
  EXPECT_EQ(outra, 0);
  std::vector<std::string> dup;
  for (const auto& l : Le("TbIte", "cdr_ite;nom_ite"))
    if (l.rfind("cdr_ite=DUP ", 0) == 0) dup.push_back(l);
  EXPECT_EQ(dup, std::vector<std::string>{"cdr_ite=DUP nom_ite=DA OUTRA"});
  EXPECT_EQ(f.Modo, TModo::Inclusao);
  EXPECT_EQ(f.Ed_Codigo->text().toStdString(), "DUP");
  EXPECT_EQ(f.PaginaAtiva(), f.Ficha);
  // The lock is free again for the other station.
  EXPECT_EQ(rtl_test::RunInChild([] {
              core::OperadorLogado.Codigo = 2;
              return core::TravaTabelas({"TbIte"});
            }),
            0);
}

// A new reduced code taken by another product, and the product itself gone
// while the operator reads that: each step says its own failure.
TEST_F(Alteracao, TheProductGoneAfterARefusedReducedCode) {
  const std::string cdi = "001.000200007";
  TForIte& f = Abre();
  Altera(cdi);
  ASSERT_EQ(f.Modo, TModo::Alteracao);
  f.Ed_Codigo->setText("21");
  DialogosComAcao dlg;
  dlg.acao = [&](const vcl::DialogCall& c) {
    if (c.text == "Código reduzido já cadastrado!") NaOutraEstacao(cdi, [](bde::TTable& t) { t.Delete(); });
  };
  dlg.expect("Código reduzido já cadastrado!", ModalResult::OK);
  dlg.expect("Atenção. Não foi possível localizar o produto original a ser alterado. Alteração cancelada!",
             ModalResult::OK);
  f.GravaProduto();
  dlg.verify();
  EXPECT_EQ(f.Modo, TModo::Consulta);
}

// The file layer of this station: another station acts at the moment this one
// starts to ask for the write lock of a table (the save's lock).
class AntesDoLock : public paradox::ForwardingEnv {
 public:
  // Once, at the next write lock of `tabela` (its file name in lower case).
  void Arma(const std::string& tabela, std::function<void()> passo) {
    tabela_ = tabela + ".vozlock";
    passo_ = std::move(passo);
  }
  std::unique_ptr<paradox::File> open(const std::string& p, bool create, bool readOnly) override {
    auto f = base_.open(p, create, readOnly);
    return std::make_unique<Arquivo>(std::move(f), *this);
  }

 private:
  class Arquivo : public paradox::File {
   public:
    Arquivo(std::unique_ptr<paradox::File> f, AntesDoLock& env) : f_(std::move(f)), env_(env) { path_ = f_->path(); }
    size_t read(uint64_t off, void* buf, size_t n) override { return f_->read(off, buf, n); }
    void write(uint64_t off, const void* buf, size_t n) override { f_->write(off, buf, n); }
    uint64_t size() override { return f_->size(); }
    void truncate(uint64_t n) override { f_->truncate(n); }
    void sync() override { f_->sync(); }
    bool tryLock(uint64_t off, uint64_t len, bool ex) override {
      // A lock of the table's own (no row's): the first exclusive one is the
      // write lock's queue.
      using L = paradox::TableLockFile;
      if (ex && off >= L::kOpenRegion && off < L::kRecordBase && env_.passo_ &&
          rtl::LowerCase(paradox::BaseName(path_)) == env_.tabela_) {
        auto passo = std::move(env_.passo_);
        env_.passo_ = nullptr;
        passo();
      }
      return f_->tryLock(off, len, ex);
    }
    void unlock(uint64_t off, uint64_t len) override { f_->unlock(off, len); }
    const volatile uint8_t* mapHead(size_t len) override { return f_->mapHead(len); }
    bool stamp(paradox::FileStamp& out) override { return f_->stamp(out); }

   private:
    std::unique_ptr<paradox::File> f_;
    AntesDoLock& env_;
  };
  std::string tabela_;
  std::function<void()> passo_;
};

class Concorrencia : public Alteracao {
 protected:
  // The process's tables go through `env` from here on (kept for the whole
  // run: a closed table's loaded state may outlive it).
  AntesDoLock& Estacao() {
    static AntesDoLock* env = new AntesDoLock;
    std::vector<bde::TTable*> padroes = {&inst.padroes->TbEmp, &inst.padroes->TbOpr, &inst.padroes->TbNiv};
    for (bde::TTable* t : padroes) t->Close();
    bde::Session().SetEnv(env);
    for (bde::TTable* t : padroes) t->Open();
    return *env;
  }
  // A step of another station on `tabela`, in a session of its own: this
  // process may be inside a transaction when it runs.
  void OutraEstacao(const std::string& tabela, const std::function<bool(bde::TTable&)>& passo) {
    const std::string pasta = inst.Empresa();
    EXPECT_EQ(rtl_test::RunInChild([&] {
                bde::TSession sessao;
                bde::TTable t(&sessao);
                t.DatabaseName = pasta;
                t.TableName = tabela;
                t.Open();
                return passo(t);
              }),
              0);
  }
  void TearDown() override {
    Alteracao::TearDown();
    inst.empresa.reset();
    inst.padroes.reset();
    bde::Session().SetEnv(nullptr);
  }
};

// Another station takes the reduced code or the bar code typed here after the
// form checked it and before the save holds the product table: the save, on
// include and on alteration, refuses it under the lock, writes nothing and
// holds no lock while the operator reads why.
TEST_F(Concorrencia, ACodeTakenElsewhereJustBeforeTheSave) {
  const std::string cdi = "001.000200007", outro = "001.000300005";
  AntesDoLock& env = Estacao();
  TForIte& f = Abre();
  int n = 0;
  for (const bool barra : {false, true})
    for (const bool inclui : {true, false}) {
      SCOPED_TRACE(std::string(inclui ? "inclusão" : "alteração") + (barra ? ", código de barras" : ""));
      const std::string codigo = std::to_string(77 + n++);
      const char* campo = barra ? "cdb_ite" : "cdr_ite";
      QLineEdit* digitado = barra ? f.Ed_Barra : f.Ed_Codigo;
      if (inclui) {
        f.BtIte1Click();
        Preenche("1", "2", barra ? "B" + codigo : codigo);
      } else {
        Altera(cdi);
        ASSERT_EQ(f.Modo, TModo::Alteracao);
        f.Ed_Nome->setText("LASANHA NOVA");
      }
      digitado->setText(QString::fromStdString(codigo));
      const auto ite = Le("TbIte", "cdi_ite;cdr_ite;cdb_ite;nom_ite");
      env.Arma("tbite", [&] {
        OutraEstacao("TbIte", [&](bde::TTable& t) {
          if (!t.Locate("cdi_ite", bde::Variant(outro))) return false;
          t.Edit();
          t.FieldByName(campo)->SetAsString(codigo);
          t.Post();
          return true;
        });
      });
      DialogosComAcao dlg;
      // The product row can be written elsewhere while the message is shown.
      dlg.acao = [&](const vcl::DialogCall&) {
        OutraEstacao("TbIte", [&](bde::TTable& t) {
          paradox::SetLockWait(std::chrono::milliseconds(50));
          if (!t.Locate("cdi_ite", bde::Variant(inclui ? outro : cdi))) return false;
          t.Edit();
          t.Post();
          return true;
        });
      };
      dlg.expect(barra ? "Código já cadastrado!" : "Código reduzido já cadastrado!", ModalResult::OK);
      f.GravaProduto();
      dlg.verify();
      // Only the other station's write stands.
      const auto depois = Le("TbIte", "cdi_ite;cdr_ite;cdb_ite;nom_ite");
      ASSERT_EQ(depois.size(), ite.size());
      for (size_t i = 0; i < ite.size(); ++i)
        if (ite[i].rfind("cdi_ite=" + outro + " ", 0) == 0)
          EXPECT_NE(depois[i].find(std::string(campo) + "=" + codigo + " "), std::string::npos) << depois[i];
        else
          EXPECT_EQ(depois[i], ite[i]);
      EXPECT_EQ(f.Modo, inclui ? TModo::Inclusao : TModo::Alteracao);
      EXPECT_EQ(digitado->text().toStdString(), codigo);
      EXPECT_EQ(f.PaginaAtiva(), f.Ficha);
      EXPECT_EQ(QApplication::focusWidget(), digitado);
      f.BtIte7Click();
    }
  EXPECT_EQ(Assinatura(cdi), "cdi_ite=" + cdi + " ass_opr=0");
}

// A stock row another station makes after the form showed the product, before
// the save or as it starts, is the one the alteration edits: no second row, no
// failed save, and what was not edited here stays.
TEST_F(Concorrencia, AStockRowMadeElsewhereIsEditedNotMadeAgain) {
  AntesDoLock& env = Estacao();
  TForIte& f = Abre();
  for (const bool aoGravar : {false, true}) {
    SCOPED_TRACE(aoGravar ? "ao gravar" : "antes");
    const std::string cdi = aoGravar ? "001.000300005" : "001.000200007";
    Altera(cdi);
    ASSERT_EQ(f.Modo, TModo::Alteracao);
    EXPECT_TRUE(f.Ed_Preco[0]->text().isEmpty());
    auto cria = [&] {
      OutraEstacao("TbSit", [&](bde::TTable& t) {
        core_test::AcrescentaLinhas(t, {{"ite_sit=" + cdi, "sfi_sit=5", "vl1_sit=2", "vl2_sit=3", "max_sit=9"}});
        return true;
      });
    };
    if (aoGravar)
      env.Arma("tbsit", cria);
    else
      cria();
    f.Ed_Preco[0]->setText("4,5");
    {
      ScriptedDialogs dlg;
      f.GravaProduto();
    }
    EXPECT_EQ(f.Modo, TModo::Consulta);
    std::vector<std::string> linhas;
    for (const auto& l : Le("TbSit", "ite_sit;sfi_sit;vl1_sit;vl2_sit;max_sit"))
      if (l.rfind("ite_sit=" + cdi + " ", 0) == 0) linhas.push_back(l);
    EXPECT_EQ(linhas, std::vector<std::string>{"ite_sit=" + cdi + " sfi_sit=5 vl1_sit=4,5 vl2_sit=3 max_sit=9"});
  }
}

// Another station changes the product's texts and validity after the form
// showed it: the save here writes what the operator edited and keeps the rest
// as the other station left it (its reduced code too, without a refusal).
TEST_F(Concorrencia, WhatAnotherStationChangedStaysUnlessEditedHere) {
  const std::string cdi = "001.000200007";
  const char kIte[] = "cdi_ite;cdr_ite;cdb_ite;nom_ite;mar_ite;uni_ite;cve_ite;ncm_ite;lot_ite;vde_ite";
  TForIte& f = Abre();
  Altera(cdi);
  ASSERT_EQ(f.Modo, TModo::Alteracao);
  OutraEstacao("TbIte", [&](bde::TTable& t) {
    if (!t.Locate("cdi_ite", bde::Variant(cdi))) return false;
    t.Edit();
    const std::pair<const char*, const char*> textos[] = {{"cdr_ite", "99"},
                                                          {"cdb_ite", "7890000000999"},
                                                          {"nom_ite", "LASANHA DE LA"},
                                                          {"mar_ite", "MARCA B"},
                                                          {"uni_ite", "CX"},
                                                          {"cve_ite", "B2"},
                                                          {"ncm_ite", "19023000"},
                                                          {"lot_ite", "L2"}};
    for (const auto& [campo, valor] : textos) t.FieldByName(campo)->SetAsString(valor);
    t.FieldByName("vde_ite")->SetAsDateTime(rtl::EncodeDate(2027, 12, 31));
    t.Post();
    return true;
  });
  f.Ed_Marca->setText("MARCA AQUI");
  f.Ed_Preco[0]->setText("4,5");
  {
    ScriptedDialogs dlg;
    f.GravaProduto();
  }
  EXPECT_EQ(f.Modo, TModo::Consulta);
  EXPECT_EQ(Linha("TbIte", kIte, cdi), "cdi_ite=" + cdi +
                                           " cdr_ite=99 cdb_ite=7890000000999 nom_ite=LASANHA DE LA mar_ite=MARCA AQUI "
                                           "uni_ite=CX cve_ite=B2 ncm_ite=19023000 lot_ite=L2 vde_ite=31/12/27");
}

}  // namespace

namespace {

// The browse grid shows each column whole, an empty one no wider than its
// title; the find box opens over the grid, wherever the form stands.
TEST_F(Produtos, TheBrowseGridFitsItsContentAndTheFindBoxOpensOverIt) {
  inst.Acrescenta("TbIte", {{"cdi_ite=001.000300007", "cdr_ite=37", "cdb_ite=7890000000379",
                             "nom_ite=" + std::string(50, 'W'), "tip_ite=1", "ass_opr=0"}});
  TForIte& f = Abre();
  QAbstractItemModel* m = f.DBGrid1->model();
  const QFontMetrics celula = f.DBGrid1->fontMetrics(), titulo = f.DBGrid1->horizontalHeader()->fontMetrics();
  for (int c = 0; c < m->columnCount(); ++c) {
    const QString nome = m->headerData(c, Qt::Horizontal).toString();
    SCOPED_TRACE(nome.toStdString());
    int texto = 0;
    for (int r = 0; r < m->rowCount(); ++r)
      texto = std::max(texto, celula.horizontalAdvance(m->data(m->index(r, c)).toString()));
    const int largura = f.DBGrid1->columnWidth(c);
    EXPECT_GT(largura, texto);
    EXPECT_GE(largura, titulo.horizontalAdvance(nome));
    if (texto == 0) {
      EXPECT_LE(largura, titulo.horizontalAdvance(nome) + 40);
    }
  }

  f.move(200, 150);
  QApplication::processEvents();
  f.DBGrid1->SetSelectedIndex(1);
  QRect caixa;
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<core::TForLocaliza*>(QApplication::activeModalWidget());
    if (!d) return;
    caixa = d->frameGeometry();
    d->BtSair->click();
  });
  f.BtIte6Click();
  const QRect grade(f.DBGrid1->mapToGlobal(QPoint(0, 0)), f.DBGrid1->size());
  EXPECT_TRUE(grade.contains(caixa.center())) << caixa.x() << "," << caixa.y() << " " << grade.x() << "," << grade.y();
}

}  // namespace

namespace {

// Reduced codes are typed as numbers: after a find on "Código", and ordered
// by its title, the grid shows them in the order of their numbers, and the
// find lands on the code typed. The table's order comes back with the form's close.
TEST_F(Produtos, TheBrowseGridOrdersReducedCodesByTheirNumbers) {
  inst.Acrescenta("TbIte", {{"cdi_ite=001.000200002", "cdr_ite=3", "nom_ite=TRES", "tip_ite=1", "ass_opr=0"},
                            {"cdi_ite=001.000200003", "cdr_ite=100", "nom_ite=CEM", "tip_ite=1", "ass_opr=0"},
                            {"cdi_ite=001.000200004", "cdr_ite=1", "nom_ite=UM", "tip_ite=1", "ass_opr=0"},
                            {"cdi_ite=001.000200005", "cdr_ite=10", "nom_ite=DEZ", "tip_ite=1", "ass_opr=0"}});
  // Codes of digits without leading zeros: by their length, then as text.
  std::vector<std::string> esperados;
  for (const auto& l : Le("TbIte", "cdr_ite")) esperados.push_back(l.substr(8));
  std::sort(esperados.begin(), esperados.end(),
            [](const std::string& a, const std::string& b) { return std::pair(a.size(), a) < std::pair(b.size(), b); });
  ASSERT_GE(esperados.size(), 8u);
  for (const bool pelaBusca : {true, false}) {
    SCOPED_TRACE(pelaBusca ? "find" : "title");
    TForIte& f = Abre();
    bde::TTable* ite = f.Tabelas().TbIte;
    if (pelaBusca) {
      f.DBGrid1->SetSelectedIndex(0);
      QTimer::singleShot(0, [] {
        auto* d = dynamic_cast<core::TForLocaliza*>(QApplication::activeModalWidget());
        if (!d) return;
        d->Edit->setText("10");
        d->BtSair->click();
      });
      f.BtIte6Click();
      EXPECT_EQ(ite->FieldByName("cdr_ite")->AsString(), "10");
    } else {
      f.DBGrid1TitleClick(0);
    }
    EXPECT_EQ(ite->IndexFieldNames(), "CDR_ITE");
    QAbstractItemModel* m = f.DBGrid1->model();
    std::vector<std::string> grade;
    for (int r = 0; r < m->rowCount(); ++r) grade.push_back(m->data(m->index(r, 0)).toString().toStdString());
    EXPECT_EQ(grade, esperados);
    form.reset();
    EXPECT_EQ(ite->IndexFieldNames(), "");
    EXPECT_EQ(ite->NumericOrder(), "");
  }
}

// Saved from the long description while another station changed the row:
// "Sim" reloads the product on the Ficha page, and the next save keeps the
// other station's name.
TEST_F(Alteracao, AReloadFromAnotherPageShowsTheRowAsStored) {
  const std::string cdi = "001.000200007";
  TForIte& f = Abre();
  Altera(cdi);
  ASSERT_EQ(f.Modo, TModo::Alteracao);
  f.MDescrLonga->setPlainText("LONGA");
  f.AtivaPagina(f.DescricaoLonga);
  ASSERT_EQ(f.PaginaAtiva(), f.DescricaoLonga);
  NaOutraEstacao(cdi, [](bde::TTable& t) {
    t.Edit();
    t.FieldByName("nom_ite")->SetAsString("DA OUTRA ESTACAO");
    t.FieldByName("ass_opr")->SetAsInteger(2);
    t.Post();
  });
  {
    ScriptedDialogs dlg;
    dlg.expect(ModalResult::Yes);
    f.GravaProduto();
  }
  ASSERT_EQ(f.Modo, TModo::Alteracao);
  EXPECT_EQ(f.PaginaAtiva(), f.Ficha);
  EXPECT_EQ(f.Ed_Nome->text().toStdString(), "DA OUTRA ESTACAO");
  {
    ScriptedDialogs dlg;
    f.GravaProduto();
  }
  EXPECT_EQ(Linha("TbIte", "cdi_ite;nom_ite;ass_opr", cdi), "cdi_ite=" + cdi + " nom_ite=DA OUTRA ESTACAO ass_opr=0");
}

}  // namespace

namespace {

// An alteration writes the kind and the long description only when they were
// edited: the form shows only whether a product is a kit, so a service stays
// one, and a long description kept with CR LF is not rewritten.
TEST_F(Alteracao, TheKindAndTheLongDescriptionChangeOnlyWhenEdited) {
  const std::string servico = "007.001500001", simples = "001.000300006";
  inst.Acrescenta("TbIte", {{"cdi_ite=" + simples, "cdr_ite=36", "nom_ite=ARROZ", "tip_ite=1",
                             "dlo_ite=LINHA 1\r\nLINHA 2", "ass_opr=0"}});
  struct Caso {
    const char* nome;
    std::string cdi;
    bool marca;         // ticks "Produto Composto"
    const char* longa;  // typed into the long description, or null
    std::string tipo, dlo;
  };
  const std::vector<Caso> casos = {
      {"servico", servico, false, nullptr, "3", ""},
      {"simples", simples, false, nullptr, "1", "LINHA 1\r\nLINHA 2"},
      {"kit", simples, true, nullptr, "2", "LINHA 1\r\nLINHA 2"},
      {"longa", simples, true, "NOVA\nLONGA", "2", "NOVA\r\nLONGA"},
  };
  TForIte& f = Abre();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Altera(c.cdi);
    ASSERT_EQ(f.Modo, TModo::Alteracao);
    f.Ed_Nome->setText(QString::fromStdString(std::string("NOME ") + c.nome));
    if (c.marca && !f.Cb_Kit->isChecked()) {
      f.Cb_Kit->setChecked(true);
      f.GradeComp->setCurrentCell(0, 0);
      f.PoeCelula(f.GradeComp, 0, 0, "35");
      f.TrataEnterComposicao(0);
      f.PoeCelula(f.GradeComp, 0, 2, "1");
    }
    if (c.longa) f.MDescrLonga->setPlainText(c.longa);
    {
      ScriptedDialogs dlg;
      f.GravaProduto();
    }
    EXPECT_EQ(f.Modo, TModo::Consulta);
    EXPECT_EQ(Linha("TbIte", "cdi_ite;nom_ite;tip_ite", c.cdi),
              "cdi_ite=" + c.cdi + " nom_ite=NOME " + c.nome + " tip_ite=" + c.tipo);
    EXPECT_EQ(Linha("TbIte", "cdi_ite;dlo_ite", c.cdi), "cdi_ite=" + c.cdi + " dlo_ite=" + c.dlo);
  }
}

// The supplier rows of an altered product change in place: each keeps its
// number and what the operator did not edit, and what another station wrote
// since the product was shown stays.
TEST_F(Alteracao, SupplierRowsKeepWhatTheFormDidNotEdit) {
  const std::string cdi = "001.000200007", outro = "001.000200001";
  inst.Acrescenta(
      "TbRif",
      {{"num_rif=1", "ite_rif=" + cdi, "for_rif=1", "cus_rif=3,5", "dat_rif=01/02/2024", "cif_rif=A1", "dif_rif=DA"},
       {"num_rif=2", "ite_rif=" + cdi, "for_rif=2", "cus_rif=4", "dat_rif=01/03/2024", "cif_rif=B2"},
       {"num_rif=3", "ite_rif=" + outro, "for_rif=1", "cus_rif=1", "cif_rif=DO OUTRO"}});
  TForIte& f = Abre();
  Altera(cdi);
  ASSERT_EQ(f.Modo, TModo::Alteracao);
  ASSERT_EQ(f.Celula(f.GradeFor, 1, 2), "B2");
  // Meanwhile another station records a purchase from supplier 2 and links
  // a third supplier to the product.
  NaOutraEstacao("TbRif", "num_rif", bde::Variant(int64_t{2}), [&](bde::TTable& t) {
    t.Edit();
    t.FieldByName("cus_rif")->SetAsCurrency(rtl::Currency::FromDouble(4.75));
    t.FieldByName("dat_rif")->SetAsDateTime(rtl::EncodeDate(2024, 4, 1));
    t.Post();
    t.Append();
    t.FieldByName("num_rif")->SetAsInteger(4);
    t.FieldByName("ite_rif")->SetAsString(cdi);
    t.FieldByName("for_rif")->SetAsInteger(9);
    t.FieldByName("cus_rif")->SetAsCurrency(rtl::Currency::FromInt(2));
    t.FieldByName("cif_rif")->SetAsString("C9");
    t.Post();
  });
  // The operator changes supplier 1's own code of the product only.
  f.PoeCelula(f.GradeFor, 0, 2, "A1X");
  {
    ScriptedDialogs dlg;
    f.GravaProduto();
  }
  EXPECT_EQ(f.Modo, TModo::Consulta);
  EXPECT_EQ(Le("TbRif", "num_rif;ite_rif;for_rif;cus_rif;dat_rif;cif_rif;dif_rif"),
            (std::vector<std::string>{
                "num_rif=1 ite_rif=" + cdi + " for_rif=1 cus_rif=3,5 dat_rif=01/02/24 cif_rif=A1X dif_rif=DA",
                "num_rif=2 ite_rif=" + cdi + " for_rif=2 cus_rif=4,75 dat_rif=01/04/24 cif_rif=B2 dif_rif=",
                "num_rif=3 ite_rif=" + outro + " for_rif=1 cus_rif=1 dat_rif= cif_rif=DO OUTRO dif_rif=",
                "num_rif=4 ite_rif=" + cdi + " for_rif=9 cus_rif=2 dat_rif= cif_rif=C9 dif_rif="}));
}

// A supplier or kit row another station deleted while the operator edited
// it: the save writes nothing and asks, as for a product row changed
// meanwhile. A deleted row the operator left alone or marked stays deleted.
TEST_F(Alteracao, ARowEditedHereAndDeletedElsewhere) {
  const std::string simples = "001.000200007", kit = "001.000400001";
  struct Caso {
    const char* nome;
    bool fornecedor;                      // TbRif, else TbCit
    std::function<void(TForIte&)> edita;  // on grid row 2, the deleted one
    ModalResult resposta;                 // None: no question, the save goes through
    TModo modo;
  };
  auto marca = [](QTableWidget* g) {
    g->setCurrentCell(1, 0);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
  };
  const std::vector<Caso> casos = {
      {"codigo, cancelar", true, [](TForIte& f) { f.PoeCelula(f.GradeFor, 1, 2, "B2X"); }, ModalResult::Cancel,
       TModo::Consulta},
      {"descricao, sim", true, [](TForIte& f) { f.PoeCelula(f.GradeFor, 1, 3, "DESC"); }, ModalResult::Yes,
       TModo::Alteracao},
      {"fornecedor intocado", true, [](TForIte&) {}, ModalResult::None, TModo::Consulta},
      {"fornecedor marcado", true,
       [&](TForIte& f) {
         f.PoeCelula(f.GradeFor, 1, 3, "DESC");
         marca(f.GradeFor);
       },
       ModalResult::None, TModo::Consulta},
      {"quantidade, cancelar", false, [](TForIte& f) { f.PoeCelula(f.GradeComp, 1, 2, "5,00"); }, ModalResult::Cancel,
       TModo::Consulta},
      {"componente intocado", false, [](TForIte&) {}, ModalResult::None, TModo::Consulta},
      {"componente marcado", false, [&](TForIte& f) { marca(f.GradeComp); }, ModalResult::None, TModo::Consulta},
  };
  TForIte& f = Abre();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string cdi = c.fornecedor ? simples : kit;
    const std::string tabela = c.fornecedor ? "TbRif" : "TbCit", numero = c.fornecedor ? "num_rif" : "num_cit";
    const char* campos = c.fornecedor ? "num_rif;ite_rif;for_rif;cif_rif;dif_rif" : "num_cit;cip_cit;cif_cit;qtd_cit";
    if (c.fornecedor)
      inst.Acrescenta("TbRif", {{"num_rif=1", "ite_rif=" + cdi, "for_rif=1", "cif_rif=A1"},
                                {"num_rif=2", "ite_rif=" + cdi, "for_rif=2", "cif_rif=B2"}});
    else
      inst.Acrescenta("TbCit", {{"num_cit=1", "cip_cit=" + cdi, "cif_cit=001.000200007", "qtd_cit=1"},
                                {"num_cit=2", "cip_cit=" + cdi, "cif_cit=001.000300005", "qtd_cit=3"}});
    Altera(cdi);
    ASSERT_EQ(f.Modo, TModo::Alteracao);
    ASSERT_EQ(f.Celula(c.fornecedor ? f.GradeFor : f.GradeComp, 1, 2), c.fornecedor ? "B2" : "3,00");
    NaOutraEstacao(tabela, numero, bde::Variant(int64_t{2}), [](bde::TTable& t) { t.Delete(); });
    const auto antes = Le(tabela, campos);
    const std::string nome = std::string("NOME ") + c.nome;
    f.Ed_Nome->setText(QString::fromStdString(nome));
    c.edita(f);
    {
      ScriptedDialogs dlg;
      if (c.resposta != ModalResult::None)
        dlg.expect(kAtualiza + std::string("por outro usuário.") + kRecarrega, vcl::DlgType::Warning,
                   vcl::DlgButtons::YesCancel, c.resposta);
      f.GravaProduto();
    }
    EXPECT_EQ(f.Modo, c.modo);
    const bool gravado = c.resposta == ModalResult::None;
    EXPECT_EQ(Linha("TbIte", "cdi_ite;nom_ite", cdi) == "cdi_ite=" + cdi + " nom_ite=" + nome, gravado);
    EXPECT_EQ(Le(tabela, campos), antes);
    if (f.Modo == TModo::Alteracao) {
      // Reloaded as stored, still signed for this alteration.
      EXPECT_EQ(Linha("TbIte", "cdi_ite;nom_ite", cdi),
                "cdi_ite=" + cdi + " nom_ite=" + f.Ed_Nome->text().toStdString());
      EXPECT_EQ(f.Fornecedores.size(), 1u);
      EXPECT_EQ(Assinatura(cdi), "cdi_ite=" + cdi + " ass_opr=1");
      f.BtIte7Click();
    }
    EXPECT_EQ(Assinatura(cdi), "cdi_ite=" + cdi + " ass_opr=0");
    NaOutraEstacao(tabela, numero, bde::Variant(int64_t{1}), [](bde::TTable& t) { t.Delete(); });
  }
}

// Enter on a kit row whose code was cleared ends the kit's entry without
// taking another component's row off the grid, so no quantity is lost.
TEST_F(Alteracao, AKitRowLeftWithoutACodeTakesNoOtherRowWithIt) {
  const std::string kit = "001.000400001";
  inst.Acrescenta("TbCit", {{"num_cit=1", "cip_cit=" + kit, "cif_cit=001.000200001", "qtd_cit=1"},
                            {"num_cit=2", "cip_cit=" + kit, "cif_cit=001.000200007", "qtd_cit=2"},
                            {"num_cit=3", "cip_cit=" + kit, "cif_cit=001.000300005", "qtd_cit=3"}});
  const char kCit[] = "num_cit;cip_cit;cif_cit;qtd_cit";
  const auto antes = Le("TbCit", kCit);
  TForIte& f = Abre();
  for (int linha : {1, 2}) {
    SCOPED_TRACE(linha);
    Altera(kit);
    ASSERT_EQ(f.Modo, TModo::Alteracao);
    ASSERT_EQ(f.GradeComp->rowCount(), 3);
    f.GradeComp->setCurrentCell(linha, 0);
    f.PoeCelula(f.GradeComp, linha, 0, "");
    f.TrataEnterComposicao(0);
    EXPECT_EQ(f.PaginaAtiva(), f.DescricaoLonga);
    EXPECT_EQ(f.GradeComp->rowCount(), 3);
    {
      ScriptedDialogs dlg;
      f.GravaProduto();
    }
    EXPECT_EQ(f.Modo, TModo::Consulta);
    EXPECT_EQ(Le("TbCit", kCit), antes);
  }
}

// A kit row whose component another station changed meanwhile keeps that
// component unless the operator chose another one here.
TEST_F(Alteracao, AComponentChangedElsewhereStaysUnlessChangedHere) {
  const std::string kit = "001.000400001";
  struct Caso {
    const char* nome;
    std::function<void(TForIte&)> edita;  // on the kit row
    const char* linha;                    // cif_cit and qtd_cit afterwards
  };
  const std::vector<Caso> casos = {
      {"nome", [](TForIte&) {}, "cif_cit=001.000200001 qtd_cit=1"},
      {"quantidade", [](TForIte& f) { f.PoeCelula(f.GradeComp, 0, 2, "4"); }, "cif_cit=001.000200001 qtd_cit=4"},
      {"componente",
       [](TForIte& f) {
         f.GradeComp->setCurrentCell(0, 0);
         f.PoeCelula(f.GradeComp, 0, 0, "001.000300005");
         f.TrataEnterComposicao(0);
       },
       "cif_cit=001.000300005 qtd_cit=1"},
  };
  TForIte& f = Abre();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    inst.Acrescenta("TbCit", {{"num_cit=1", "cip_cit=" + kit, "cif_cit=001.000200007", "qtd_cit=1"}});
    Altera(kit);
    ASSERT_EQ(f.Modo, TModo::Alteracao);
    ASSERT_EQ(f.Componentes.size(), 1u);
    NaOutraEstacao("TbCit", "num_cit", bde::Variant(int64_t{1}), [](bde::TTable& t) {
      t.Edit();
      t.FieldByName("cif_cit")->SetAsString("001.000200001");
      t.Post();
    });
    f.Ed_Nome->setText("KIT NOVO");
    c.edita(f);
    {
      ScriptedDialogs dlg;
      f.GravaProduto();
    }
    EXPECT_EQ(f.Modo, TModo::Consulta);
    EXPECT_EQ(Le("TbCit", "num_cit;cip_cit;cif_cit;qtd_cit"),
              std::vector<std::string>{"num_cit=1 cip_cit=" + kit + " " + c.linha});
    NaOutraEstacao("TbCit", "num_cit", bde::Variant(int64_t{1}), [](bde::TTable& t) { t.Delete(); });
  }
}

}  // namespace

namespace {

// The tax models, the fiscal class and the CFOPs of an altered product change
// only when the operator changed them: a blank code stays blank, and a CFOP
// stored in a shape the field's mask cannot hold is not rewritten.
TEST_F(Alteracao, CodesLeftAloneKeepWhatIsStored) {
  const std::string cdi = "001.000300006";
  inst.Acrescenta("TbIte", {{"cdi_ite=" + cdi, "cdr_ite=36", "nom_ite=ARROZ", "tip_ite=1", "nat_ite=5.102",
                             "naf_ite=1025", "ass_opr=0"}});
  const char kIte[] = "cdi_ite;nom_ite;cla_ite;mte_ite;mtc_ite;nat_ite;naf_ite";
  struct Caso {
    const char* nome;
    std::function<void(TForIte&)> edita;
    std::string esperado;  // the row after the save, from cla_ite on
  };
  // Typed into a field and left with Enter, as the operator does.
  auto digita = [](QLineEdit* e, const char* texto) {
    e->setFocus();
    e->setText(texto);
    QTest::keyClick(e, Qt::Key_Return);
  };
  const std::vector<Caso> casos = {
      {"nada", [](TForIte&) {}, "cla_ite= mte_ite= mtc_ite= nat_ite=5.102 naf_ite=1025"},
      {"cupom", [&](TForIte& f) { digita(f.Ed_Mtc, "2"); }, "cla_ite= mte_ite= mtc_ite=2 nat_ite=5.102 naf_ite=1025"},
      {"cfop", [](TForIte& f) { f.Ed_CfopNFCe->SetText("X.108. "); },
       "cla_ite= mte_ite= mtc_ite=2 nat_ite=5.102 naf_ite=108"},
      {"classe", [&](TForIte& f) { digita(f.Ed_Clas, "8471"); },
       "cla_ite=5 mte_ite= mtc_ite=2 nat_ite=5.102 naf_ite=108"},
      {"sem cupom", [&](TForIte& f) { digita(f.Ed_Mtc, ""); },
       "cla_ite=5 mte_ite= mtc_ite=0 nat_ite=5.102 naf_ite=108"},
  };
  TForIte& f = Abre();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Altera(cdi);
    ASSERT_EQ(f.Modo, TModo::Alteracao);
    f.Ed_Nome->setText(QString::fromStdString(std::string("NOME ") + c.nome));
    c.edita(f);
    {
      ScriptedDialogs dlg;
      f.GravaProduto();
    }
    EXPECT_EQ(f.Modo, TModo::Consulta);
    EXPECT_EQ(Linha("TbIte", kIte, cdi), "cdi_ite=" + cdi + " nom_ite=NOME " + c.nome + " " + c.esperado);
  }
}

}  // namespace

namespace {

// Enter at the end of a row without a supplier goes back to its code: a row
// opened below it would take the next supplier's entry out of step with the
// grid, and the supplier would be written with another row's codes.
TEST_F(Alteracao, ASupplierIsWrittenWithTheCodesOfItsOwnRow) {
  const std::string cdi = "001.000200007";
  inst.Acrescenta("TbRif", {{"num_rif=1", "ite_rif=" + cdi, "for_rif=1", "cif_rif=A1"}});
  struct Caso {
    const char* nome;
    bool inclui;
    int linha;  // the first row without a supplier
    std::vector<std::string> esperado;
  };
  const std::vector<Caso> casos = {
      {"inclusao", true, 0, {"ite_rif=001.000300001 for_rif=2 cif_rif=B2 dif_rif=DOIS"}},
      {"alteracao",
       false,
       1,
       {"ite_rif=" + cdi + " for_rif=1 cif_rif=A1 dif_rif=", "ite_rif=" + cdi + " for_rif=2 cif_rif=B2 dif_rif=DOIS"}},
  };
  TForIte& f = Abre();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    if (c.inclui) {
      f.BtIte1Click();
      Preenche("1", "3", "77");
    } else {
      Altera(cdi);
      ASSERT_EQ(f.Modo, TModo::Alteracao);
      f.GradeFor->setCurrentCell(0, 3);
      f.TrataEnterFornecedor(3);
    }
    // Codes typed before the supplier, then Enter to the end of the row.
    ASSERT_EQ(f.GradeFor->currentRow(), c.linha);
    f.GradeFor->setCurrentCell(c.linha, 2);
    f.PoeCelula(f.GradeFor, c.linha, 2, "X");
    f.TrataEnterFornecedor(2);
    f.PoeCelula(f.GradeFor, c.linha, 3, "Y");
    f.TrataEnterFornecedor(3);
    // The supplier and its codes where the cursor stands now.
    const int r = f.GradeFor->currentRow();
    f.PoeCelula(f.GradeFor, r, 0, "2");
    f.TrataEnterFornecedor(0);
    f.PoeCelula(f.GradeFor, r, 2, "B2");
    f.PoeCelula(f.GradeFor, r, 3, "DOIS");
    {
      ScriptedDialogs dlg;
      f.GravaProduto();
    }
    std::vector<std::string> gravado;
    for (const auto& l : Le("TbRif", "ite_rif;for_rif;cif_rif;dif_rif"))
      if (l.find(c.inclui ? "001.000300001" : cdi) != std::string::npos) gravado.push_back(l);
    EXPECT_EQ(gravado, c.esperado);
    if (f.Modo != TModo::Consulta) f.BtIte7Click();
  }
}

}  // namespace

namespace {

// A validity that is no date is refused with a message, at its Enter and at
// the save, and what was typed stays; a date or a blank is saved.
TEST_F(Produtos, AValidityThatIsNoDateIsRefusedWithAMessage) {
  struct Caso {
    const char* texto;
    bool valida;
    std::string vde;  // vde_ite saved
  };
  const std::vector<Caso> casos = {
      {"31/02/2031", false, ""},
      {"15/13/2031", false, ""},
      {"15/03/2031", true, "15/03/31"},
      {"", true, ""},
  };
  TForIte& f = Abre();
  f.BtIte1Click();
  int codigo = 80;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    const std::string cdr = std::to_string(codigo++);
    Preenche("1", "3", cdr);
    f.Ed_Validade->setFocus();
    f.Ed_Validade->SetEditMask("!99/99/9999;1;_");
    f.Ed_Validade->SetText(c.texto);
    {
      ScriptedDialogs dlg;
      if (!c.valida) dlg.expect("Data inválida!", ModalResult::OK);
      QTest::keyClick(f.Ed_Validade, Qt::Key_Return);
      dlg.verify();
      EXPECT_EQ(QApplication::focusWidget() == f.Ed_Validade, !c.valida);
    }
    {
      ScriptedDialogs dlg;
      if (!c.valida) dlg.expect("Data inválida!", ModalResult::OK);
      f.GravaProduto();
      dlg.verify();
    }
    EXPECT_EQ(f.Modo, TModo::Inclusao);
    if (!c.valida) {
      EXPECT_EQ(f.PaginaAtiva(), f.Ficha);
      EXPECT_EQ(QApplication::focusWidget(), f.Ed_Validade);
      EXPECT_EQ(f.Ed_Validade->Text(), c.texto);
      EXPECT_EQ(f.Ed_Codigo->text().toStdString(), cdr);
      f.Ed_Validade->SetText("");
      ScriptedDialogs dlg;
      f.GravaProduto();
    }
    std::string vde = "?";
    for (const auto& l : Le("TbIte", "cdr_ite;vde_ite"))
      if (l.rfind("cdr_ite=" + cdr + " ", 0) == 0) vde = l.substr(l.find("vde_ite=") + 8);
    EXPECT_EQ(vde, c.vde);
  }
}

}  // namespace

namespace {

// A long description is written with the CR LF line breaks of the stored
// rows, whether typed on an include or edited on an alteration.
TEST_F(Alteracao, ALongDescriptionKeepsItsLineBreaks) {
  const std::string cdi = "001.000300006";
  inst.Acrescenta("TbIte", {{"cdi_ite=" + cdi, "cdr_ite=36", "nom_ite=ARROZ", "tip_ite=1", "dlo_ite=LINHA 1\r\nLINHA 2",
                             "ass_opr=0"}});
  TForIte& f = Abre();
  struct Caso {
    const char* nome;
    bool inclui;
    std::string esperado;
  };
  const std::vector<Caso> casos = {
      {"alteracao", false, "dlo_ite=LINHA 1\r\nLINHA 2\r\nLINHA 3"},
      {"inclusao", true, "dlo_ite=UMA\r\nDUAS"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    std::string chave = cdi;
    if (c.inclui) {
      f.BtIte1Click();
      Preenche("1", "3", "88");
      f.MDescrLonga->setPlainText("UMA\nDUAS");
      chave = "001.000300001";
    } else {
      Altera(cdi);
      ASSERT_EQ(f.Modo, TModo::Alteracao);
      // The operator adds a line at the end.
      f.MDescrLonga->moveCursor(QTextCursor::End);
      f.MDescrLonga->insertPlainText("\nLINHA 3");
    }
    {
      ScriptedDialogs dlg;
      f.GravaProduto();
    }
    EXPECT_EQ(Linha("TbIte", "cdi_ite;dlo_ite", chave), "cdi_ite=" + chave + " " + c.esperado);
  }
}

}  // namespace
