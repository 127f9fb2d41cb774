// The look-ups of the standard tables module with their pick-list fallback,
// and the find dialog TForLocaliza.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "pdv/core/Unilocaliza.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/selecao.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tests/tabelas_fixture.h"
#include "platform/bde/table.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/key_filter.h"
#include "platform/vcl/testing/scripted_dialogs.h"

#include "roredez/binding/ChamaRoredez.h"

namespace {

using namespace core;
using Linhas = std::vector<std::vector<std::string>>;

// The pick lists the look-ups open: what they asked, where the table stood,
// and the answers given ("" = closed without a choice).
struct PickList {
  struct Pedido {
    std::string titulo;
    std::vector<std::string> campos, titulos;
    std::string linhaAtual;  // the first text field of the row the table stood on
    bool variasLinhas;
    std::string chave;  // the key field's name
  };
  std::vector<Pedido> pedidos;
  std::deque<std::string> respostas;
  TGuardaGanchos ganchos;

  PickList() {
    Ganchos.Selecao = [this](const std::string& titulo, bde::TDataSet* dados, std::vector<std::string> campos,
                             std::vector<std::string> titulos, bool varias, rtl::TStringList*& lista,
                             bde::TField* chave) {
      pedidos.push_back(
          {titulo, campos, titulos, dados->FieldByName(campos[1])->AsString(), varias, chave->FieldName()});
      const std::string r = respostas.empty() ? "" : respostas.front();
      if (!respostas.empty()) respostas.pop_front();
      if (!r.empty()) lista->Add(r);
    };
  }
};

class Localiza : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string pasta = inst.dados() + "Tabelas/001";
    rtl::ForceDirectories(pasta);
    auto cria = [&](bde::TTable& t, const char* estrutura, const Linhas& linhas) {
      core_test::CriaDoDicionario(estrutura, pasta, "", false);
      inst.Linhas(pasta + "/" + estrutura + ".db", linhas);
      t.DatabaseName = pasta;
      t.TableName = estrutura;
      t.Open();
    };
    cria(empresa["TbNoivos"], "TbNoivos",
         {{"cod_noi=1", "noa_noi=ANA", "noo_noi=PEDRO"},
          {"cod_noi=12", "noa_noi=MARIA", "noo_noi=JOAO"},
          {"cod_noi=20", "noa_noi=MARTA", "noo_noi=JOSE"},
          {"cod_noi=30", "noa_noi=Maria Clara", "noo_noi=RUI"}});
    cria(empresa["TbCla"], "TbCla",
         {{"cod_cla=5", "num_cla=8471"}, {"cod_cla=8471", "num_cla=1234"}, {"cod_cla=7", "num_cla=84713012"}});
    cria(padroes.TbMte, "TbMte",
         {{"cod_mte=1", "nom_mte=TRIBUTADO 17"},
          {"cod_mte=2", "nom_mte=ISENTO"},
          {"cod_mte=3", "nom_mte=SUBSTITUICAO"}});
  }
  core_test::InstalacaoTabelas inst;
  TTabPadroes padroes;
  TTabEmpresa empresa;
};

struct Caso {
  const char* texto;
  std::vector<std::string> respostas;  // answers of the pick list, when it opens
  bool resultado;
  int codigo;                  // the row the table is left on
  const char* linhaNaSelecao;  // where the table stood when the pick list opened; null = no pick list
};

void Confere(bde::TTable& t, const char* campoCodigo, const std::function<bool(const std::string&)>& localiza,
             const std::string& titulo, const std::vector<std::string>& campos, const std::vector<std::string>& titulos,
             const std::vector<Caso>& casos) {
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    PickList pick;
    pick.respostas.assign(c.respostas.begin(), c.respostas.end());
    vcl::testing::ScriptedDialogs dlg;  // no message of their own
    EXPECT_EQ(localiza(c.texto), c.resultado);
    EXPECT_EQ(t.FieldByName(campoCodigo)->AsInteger(), c.codigo);
    if (!c.linhaNaSelecao) {
      EXPECT_TRUE(pick.pedidos.empty());
      continue;
    }
    ASSERT_EQ(pick.pedidos.size(), 1u);
    EXPECT_EQ(pick.pedidos[0].titulo, titulo);
    EXPECT_EQ(pick.pedidos[0].campos, campos);
    EXPECT_EQ(pick.pedidos[0].titulos, titulos);
    EXPECT_FALSE(pick.pedidos[0].variasLinhas);
    EXPECT_TRUE(rtl::SameText(pick.pedidos[0].chave, campos[0]));
    EXPECT_EQ(pick.pedidos[0].linhaAtual, c.linhaNaSelecao);
  }
}

TEST_F(Localiza, NoivosByCodeOrExactNameThenThePickListNearTheName) {
  Confere(empresa["TbNoivos"], "cod_noi", [&](const std::string& t) { return padroes.LocalizaNoivos(t); },
          "Pesquisa de Cadastro de Noivos", {"COD_NOI", "NOA_NOI", "NOO_NOI"},
          {"Código", "Nome da Noiva", "Nome do Noivo"},
          {{"12", {}, true, 12, nullptr},
           {"MARTA", {}, true, 20, nullptr},
           {"Maria Clara", {}, true, 30, nullptr},
           // The exact name keeps letter case: the pick list opens near the text.
           {"MARIA CLARA", {"30"}, true, 30, "MARTA"},
           {"MARI", {"20"}, true, 20, "MARIA"},
           {"MARI", {""}, false, 12, "MARIA"},
           {"99", {"1"}, true, 1, "ANA"},
           {"MAX", {"77"}, false, 30, "Maria Clara"}});
}

TEST_F(Localiza, ClassificationByCodeThenByNumberThenThePickList) {
  Confere(empresa["TbCla"], "cod_cla", [&](const std::string& t) { return padroes.LocalizaClassificacao(t); },
          "Pesquisa de Classificações Fiscais", {"cod_cla", "num_cla"}, {"Código", "Número"},
          {{"8471", {}, true, 8471, nullptr},   // the code comes first
           {"84713012", {}, true, 7, nullptr},  // no such code: the number
           {"08471", {}, true, 8471, nullptr},
           {"8471.30", {"5"}, true, 5, "84713012"},
           {"9", {"abc"}, false, 7, "84713012"},  // a chosen key that is no number finds nothing
           {"3", {""}, false, 5, "8471"}});
}

TEST_F(Localiza, TaxModelByNameOrCodeThenThePickList) {
  Confere(padroes.TbMte, "cod_mte", [&](const std::string& t) { return padroes.LocalizaModeloTributario(t); },
          "Pesquisa de Modelo Tributário", {"cod_mte", "nom_mte"}, {"Código", "Descrição"},
          {{"2", {}, true, 2, nullptr},
           {"ISENTO", {}, true, 2, nullptr},
           {"TRIB", {"1"}, true, 1, "TRIBUTADO 17"},
           {"isento", {""}, false, 1, "TRIBUTADO 17"},
           {"99999999999999999999", {"3"}, true, 3, "ISENTO"}});
}

// The operator may sort the pick list by another column (a title click or a
// find does it on the table itself): the caller's order comes back, on the
// row chosen, so a keyed search of the chosen code still runs on its index.
TEST_F(Localiza, ThePickListGivesTheTablesOrderBack) {
  bde::TTable& t = empresa["TbNoivos"];
  t.IndexDefs.Update();
  std::string indiceNoiva;
  for (int i = 0; i < t.IndexDefs.Count(); ++i)
    if (rtl::SameText(t.IndexDefs[i].Fields, "NOA_NOI")) indiceNoiva = t.IndexDefs[i].Name;
  ASSERT_FALSE(indiceNoiva.empty());
  struct {
    std::string campos, nome;  // the caller's order: by index fields or by index name
    const char* naLista;       // the order the operator gave the pick list
    int escolhido;
  } casos[] = {{"", "", "NOA_NOI", 12},
               {"COD_NOI", "", "NOA_NOI", 20},
               {"NOA_NOI", "", "COD_NOI", 30},
               {"", indiceNoiva, "COD_NOI", 1}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.campos + "/" + c.nome + " " + c.naLista);
    TGuardaGanchos ganchos;
    Ganchos.Selecao = [&c](const std::string&, bde::TDataSet* dados, std::vector<std::string>, std::vector<std::string>,
                           bool, rtl::TStringList*& lista, bde::TField*) {
      auto* tabela = dynamic_cast<bde::TTable*>(dados);
      tabela->SetIndexFieldNames(c.naLista);
      tabela->Locate("COD_NOI", bde::Variant(int64_t{c.escolhido}));
      lista->Add(std::to_string(c.escolhido));
    };
    if (c.nome.empty())
      t.SetIndexFieldNames(c.campos);
    else
      t.SetIndexName(c.nome);
    EXPECT_EQ(EscolheUmaLinha("Pesquisa", t, {"COD_NOI", "NOA_NOI"}, {"Código", "Nome"}), std::to_string(c.escolhido));
    EXPECT_EQ(t.IndexFieldNames(), c.campos);
    EXPECT_EQ(t.IndexName(), c.nome);
    EXPECT_EQ(t.FieldByName("cod_noi")->AsInteger(), c.escolhido);
    if (c.campos == "COD_NOI") {
      EXPECT_TRUE(t.FindKey({bde::Variant(int64_t{c.escolhido})}));
    }
  }
}

TEST_F(Localiza, ClosedTablesFindNothingAndOpenNoPickList) {
  PickList pick;
  empresa["TbNoivos"].Close();
  empresa["TbCla"].Close();
  padroes.TbMte.Close();
  EXPECT_FALSE(padroes.LocalizaNoivos("ANA"));
  EXPECT_FALSE(padroes.LocalizaClassificacao("8471"));
  EXPECT_FALSE(padroes.LocalizaModeloTributario("ISENTO"));
  EXPECT_TRUE(pick.pedidos.empty());
}

TEST_F(Localiza, WithoutTheSelectionLibraryThePickSaysSoAndFindsNothing) {
  roredez::binding::ForgetLibraryForTests();
  roredez::binding::SetLibraryFolder(inst.dir.path());  // no library there
  vcl::testing::ScriptedDialogs dlg;
  dlg.expect("Erro na carga da biblioteca de seleção!", vcl::ModalResult::OK);
  dlg.expect("Erro na carga da biblioteca de seleção!", vcl::ModalResult::OK);
  EXPECT_FALSE(padroes.LocalizaModeloTributario("TRIB"));
  EXPECT_FALSE(padroes.LocalizaNoivos("Z"));  // tries to load again
  roredez::binding::SetLibraryFolder("");
}

// ---- the find dialog ----

class FindDialog : public Localiza {
 protected:
  void SetUp() override {
    Localiza::SetUp();
    // A list of gifts shows the bride's name through a look-up field.
    const std::string pasta = inst.dados() + "Tabelas/001";
    core_test::CriaDoDicionario("TbLnv", pasta, "", false);
    inst.Linhas(pasta + "/TbLnv.db",
                {{"cod_lnc=100", "noi_lnc=12"}, {"cod_lnc=101", "noi_lnc=20"}, {"cod_lnc=102", "noi_lnc=1"}});
    listas.DatabaseName = pasta;
    listas.TableName = "TbLnv";
    noiva = listas.AddLookupField("Noiva", "noi_lnc", &noivos(), "cod_noi", "noa_noi");
    listas.Open();
    noivo = noivos().AddCalculatedField("Noivo", bde::TFieldType::ftString, 40);
    noivo->Origin = "NOO_NOI";
    noivos().OnCalcFields = [](bde::TDataSet& d) {
      d.FieldByName("Noivo")->SetAsString(d.FieldByName("noo_noi")->AsString());
    };
    noivos().SetIndexFieldNames("NOA_NOI");
    noivos().First();
  }
  bde::TTable& noivos() { return empresa["TbNoivos"]; }
  bde::TTable listas;
  bde::TField* noiva = nullptr;
  bde::TField* noivo = nullptr;
};

TEST_F(FindDialog, TypingMovesTheDatasetByDataLookUpAndCalculatedFields) {
  struct {
    const char* campo;  // "noa_noi", "cod_noi", "Noivo" on TbNoivos; "Noiva" on TbLnv
    const char* digitado;
    int codigo;  // cod_noi, or cod_lnc for the list
  } casos[] = {{"noa_noi", "MART", 20}, {"noa_noi", "MARIA", 12}, {"noa_noi", "Z", 1},
               {"cod_noi", "ABC", 1},  // no number: the dataset stays
               {"Noivo", "JOS", 20},    {"Noivo", "XX", 1},       {"Noiva", "MARTA", 101},
               {"Noiva", "AN", 102},    {"Noiva", "ZZ", 100}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.campo) + " " + c.digitado);
    noivos().First();
    listas.First();
    const bool lista = std::string(c.campo) == "Noiva";
    bde::TTable& t = lista ? listas : noivos();
    TForLocaliza f(t.FieldByName(c.campo), &t, "Nome");
    f.Edit->setText(c.digitado);
    EXPECT_EQ(t.FieldByName(lista ? "cod_lnc" : "cod_noi")->AsInteger(), c.codigo);
  }
}

// Runs `acao` on the next modal dialog once it is active.
void NoProximoModal(std::function<void(TForLocaliza*)> acao) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, acao] {
    auto* d = dynamic_cast<TForLocaliza*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    d->activateWindow();
    (void)QTest::qWaitForWindowActive(d);
    acao(d);
  });
  timer->start();
}

TEST_F(FindDialog, FoundNotFoundAndCancelledThroughTheKeyboard) {
  // The hook in force before the dialog comes back after it.
  int anteriores = 0;
  vcl::KeyFilter::install([&](QObject*, QKeyEvent*) {
    ++anteriores;
    return false;
  });
  struct {
    const char* digitado;
    Qt::Key sai;  // Tab acts as Enter; Esc presses "&Sair"
    int codigo;
  } casos[] = {
      {"mart", Qt::Key_Tab, 20}, {"maria", Qt::Key_Return, 12}, {"ana", Qt::Key_Escape, 1}, {"zz", Qt::Key_Escape, 30}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.digitado);
    noivos().Last();  // Maria Clara
    std::string caption, texto;
    bool filtroDoDialogo = false;
    NoProximoModal([&](TForLocaliza* d) {
      caption = d->Lb_Campo->text().toStdString();
      const int antes = anteriores;
      QTest::keyClicks(d->Edit, c.digitado);
      texto = d->Edit->text().toStdString();
      filtroDoDialogo = anteriores == antes;
      QTest::keyClick(d->Edit, c.sai);
    });
    EXPECT_FALSE(ChamaLocaliza(noivos().FieldByName("noa_noi"), &noivos(), "Nome da noiva"));
    EXPECT_EQ(caption, "Nome da noiva");
    EXPECT_EQ(texto, QString(c.digitado).toUpper().toStdString());
    EXPECT_TRUE(filtroDoDialogo);
    EXPECT_EQ(noivos().FieldByName("cod_noi")->AsInteger(), c.codigo);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
  const int antes = anteriores;
  QKeyEvent tecla(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  vcl::KeyFilter::dispatch(nullptr, &tecla);
  EXPECT_EQ(anteriores, antes + 1);
  vcl::KeyFilter::remove();
  // Its place is kept in the program's own INI file (VOZ.INI by another letter case).
  EXPECT_NE(inst.leProg("VOZ.INI").find("[ForLocaliza]"), std::string::npos);
}

}  // namespace
