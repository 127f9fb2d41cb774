// The listings that print a host's data source or a table of the data
// module that the host opens for them: the five return attachments and
// countries, financial batches, interest tables, fiscal classifications and
// carriers. No query: the rows, their order and any filter are the data's.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <functional>

#include "platform/bde/query.h"
#include "platform/reports/preview.h"
#include "platform/reports/tests/report_fixture.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "tools/listing-host/testing/fixture.h"
#include "zuduzaver/UniDeclara.h"
#include "zuduzaver/UniTabPadroes.h"
#include "zuduzaver/exports.h"
#include "zuduzaver/forms/UniCfBenef.h"
#include "zuduzaver/forms/UniCfCla.h"
#include "zuduzaver/forms/UniCfFnl.h"
#include "zuduzaver/forms/UniCfIsent.h"
#include "zuduzaver/forms/UniCfJur.h"
#include "zuduzaver/forms/UniCfLisTab.h"
#include "zuduzaver/forms/UniCfMte.h"
#include "zuduzaver/forms/UniCfOut.h"
#include "zuduzaver/forms/UniCfPai.h"
#include "zuduzaver/forms/UniCfTra.h"
#include "zuduzaver/forms/UniCfTransf.h"

namespace {

using zz::testing::EmOrdem;
using zz::testing::Instalacao;
using zz::testing::Processa;
using Linha = Instalacao::Linha;

// Each test gets a freshly populated installation and an open host, with the host's call counters
// zeroed so counts start from this test.
class FontesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inst.Popula();
    inst.AbreHost();
    host::counters() = {};
  }
  // Frees forms and standard tables and empties the pool, so each test's exports start with no
  // stored routines.
  void TearDown() override {
    zz::LiberaForms();
    zz::LiberaTabPadroes();
    zz::Pool() = zz::TPool{};
  }
  // A host table of `folder` below Tabelas, open, with its rows.
  bde::TTable& Tabela(const std::string& nome, const std::vector<Linha>& linhas, const std::string& folder = "") {
    // Creates the table in the folder and inserts the rows before opening a dataset on it.
    inst.Cria(folder, {nome});
    inst.InsereVarias(nome, linhas, folder);
    // Each table sits behind a `unique_ptr`, so references returned earlier stay valid when the
    // vector grows.
    auto& t = tabelas.emplace_back(std::make_unique<bde::TTable>());
    // An empty folder means the Tabelas folder itself.
    t->DatabaseName = folder.empty() ? inst.tabelas : inst.tabelas + "/" + folder;
    t->TableName = nome;
    t->Open();
    return *t;
  }
  // Visualizar; the preview's texts.
  std::vector<std::string> Visualiza(zz::TListingForm* f) {
    // Bt1 is clicked as the user would, and Processa runs the queued events. The checks then
    // require the preview page, a preview docked in Pn_Parent and a restored cursor (depth 0).
    QTest::mouseClick(f->Bt1, Qt::LeftButton);
    Processa();
    EXPECT_EQ(f->CurrentPage(), "Pg_Visualizacao");
    EXPECT_NE(reports::TFPreview::dockedIn(f->Pn_Parent), nullptr);
    EXPECT_EQ(vcl::cursorDepth(), 0);
    // The texts are read while the preview is up. Escape then leaves it, so the same form can be
    // clicked again.
    auto textos = f->LastDocument().allTexts();
    f->FormKeyDown(Qt::Key_Escape);
    Processa();
    return textos;
  }
  Instalacao inst;
  std::vector<std::unique_ptr<bde::TTable>> tabelas;
};

// One return attachment. `caption` is the window title, `titulo` the report's first text, `tabela`
// the host table name and `textos` the texts expected after the title, in order.
struct Anexo {
  const char* nome;
  decltype(fListagem_Beneficios)* fn;  // the five share one argument list
  std::function<zz::TListingForm*()> form;
  const char* objeto;
  const char* caption;
  const char* titulo;
  const char* tabela;
  std::vector<Linha> linhas;
  std::vector<std::string> textos;
};

TEST_F(FontesTest, ReturnAttachmentsPrintTheHostsSourceTakenAgainAtEveryClick) {
  // Rows are inserted out of key order and expected in key order: Benef prints 10 before 20, and
  // Pai prints 0639 before 1058. The code "0639" prints as "639".
  const Anexo anexos[] = {
      {"Benef",
       fListagem_Beneficios,
       [] { return static_cast<zz::TListingForm*>(zz::ForCfBenef); },
       "ForCfBenef",
       "Listagem GIA 5 - Benefícios - Anexo III",
       "Listagem de Benefícios Gia 5",
       "TbBen",
       {{{"cod_ben", "20"}, {"des_ben", "Crédito presumido"}}, {{"cod_ben", "10"}, {"des_ben", "Isenção"}}},
       {"Código", "Descrição", "10", "Isenção", "20", "Crédito presumido"}},
      {"Isent",
       fListagem_Isentas,
       [] { return static_cast<zz::TListingForm*>(zz::ForCfIsent); },
       "ForCfIsent",
       "Listagem GIA 5 - Isentas - Anexo V-A",
       "Listagem de Isentos Gia 4",
       "TbIse",
       {{{"cod_ise", "1"}, {"des_ise", "Hortifrutigranjeiros"}}},
       {"1", "Hortifrutigranjeiros"}},
      {"Out",
       fListagem_Outras,
       [] { return static_cast<zz::TListingForm*>(zz::ForCfOut); },
       "ForCfOut",
       "Listagem GIA 5 - Outras - Anexo V-B",
       "Listagem de outros da Gia 4",
       "TbOut",
       {{{"cod_out", "3"}, {"des_out", "Diferimento"}}},
       {"3", "Diferimento"}},
      {"Pai",
       fListagem_Paises,
       [] { return static_cast<zz::TListingForm*>(zz::ForCfPai); },
       "ForCfPai",
       "Listagem de Países",
       "Listagem de Países",
       "TbPai",
       {{{"cod_pai", "1058"}, {"nom_pai", "Brasil"}, {"sig_pai", "BR"}},
        {{"cod_pai", "0639"}, {"nom_pai", "Argentina"}, {"sig_pai", "AR"}}},
       {"Sigla", "639", "Argentina", "AR", "1058", "Brasil", "BR"}},
      {"Transf",
       fListagem_Transferencias,
       [] { return static_cast<zz::TListingForm*>(zz::ForCfTransf); },
       "ForCfTransf",
       "Listagem GIA 5 - Tranferências - Anexo II e Anexo VI",
       "Listagem de Transferências Gia 4",
       "TbTrans",
       {{{"cod_tra", "7"}, {"des_tra", "Entre filiais"}, {"tip_tra", "E"}}},
       {"Tipo", "7", "Entre filiais", "E"}},
  };
  for (const Anexo& a : anexos) {
    SCOPED_TRACE(a.nome);
    // Two tables with the same name: `cheia` holds the rows, and `vazia` is empty in the "outra"
    // folder.
    bde::TTable& cheia = Tabela(a.tabela, a.linhas);
    bde::TTable& vazia = Tabela(a.tabela, {}, "outra");
    zz::TDataSource fonte{&cheia}, outra{&vazia};
    bde::TDataSet* emp = &inst.host.empresa;
    bde::TSession* ses = inst.host.sessao;
    // Only the source changes between calls. Everything else is the host's.
    auto chama = [&](zz::TDataSource* f) {
      a.fn(&emp, &ses, "AZ", f, host::ProcAntesConsulta, host::ProcAbreTabelasForm, host::ProcFechaTabelasForm,
           host::ProcLiberaListaTabelas, host::FuncAtivacao, host::ProcFechamento);
    };
    chama(&fonte);
    zz::TListingForm* f = a.form();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->objectName().toStdString(), a.objeto);
    EXPECT_EQ(f->windowTitle().toStdString(), a.caption);
    EXPECT_NE(f->findChild<QPushButton*>("Bt_Visualiza"), nullptr);
    // Activation asks FuncAtivacao only.
    f->FormActivate();
    // Activating the form leaves the host's `ativacao` count at zero.
    EXPECT_EQ(host::counters().ativacao, 0);

    auto textos = Visualiza(f);
    std::vector<std::string> esperado{a.titulo};
    esperado.insert(esperado.end(), a.textos.begin(), a.textos.end());
    // The report ends with the record count, e.g. "2" for Benef.
    esperado.insert(esperado.end(), {"Total de registros:", std::to_string(a.linhas.size())});
    EXPECT_TRUE(EmOrdem(textos, esperado));
    // This family writes no company name.
    EXPECT_FALSE(EmOrdem(textos, {"Mercado Boa Vista Ltda"}));

    // Another source given while the form is open: the next click prints it.
    chama(&outra);
    // Calling with a new source while the form is open keeps the same form.
    EXPECT_EQ(a.form(), f);
    // The source is read again at the click, so the empty table prints a count of 0 and none of
    // the first table's rows.
    textos = Visualiza(f);
    EXPECT_TRUE(EmOrdem(textos, {a.titulo, "Total de registros:", "0"}));
    EXPECT_FALSE(EmOrdem(textos, {a.textos.back()}));
    // Freed on each pass so the next attachment builds its own form.
    zz::LiberaForms();
  }
}

TEST_F(FontesTest, FinancialBatchesPrintTheHostsSourceAndCallNoUnsetRoutine) {
  // Batch 2 is inserted before batch 1. The expected texts on the next lines list 1 first,
  // following the table's key.
  bde::TTable& lotes = Tabela("TbFnl", {{{"num_fnl", "2"}, {"ini_fnl", "01/03/2005"}, {"fim_fnl", "31/03/2005"}},
                                        {{"num_fnl", "1"}, {"ini_fnl", "01/02/2005"}, {"fim_fnl", "28/02/2005"}}});
  zz::TDataSource fonte{&lotes};
  zz::TDataSource* pf = &fonte;
  bde::TDataSet* emp = &inst.host.empresa;
  bde::TSession* ses = inst.host.sessao;
  // No export stored ProcAntesConsulta: the header calls nothing.
  fListagem_Fnl(&emp, &pf, &ses, "AZ", host::ProcAbreTabelasForm, host::ProcFechaTabelasForm,
                host::ProcLiberaListaTabelas, host::FuncAtivacao, host::ProcFechamento);
  // Arguments for this export run company, source, session, a different order from the attachment
  // family.
  ASSERT_TRUE(zz::ForCfFnl);
  EXPECT_EQ(zz::ForCfFnl->windowTitle(), "Listagem de Lotes");
  auto textos = Visualiza(zz::ForCfFnl);
  // The source's own order (its key).
  EXPECT_TRUE(EmOrdem(textos, {"Listagem de Lotes Financeiro", "Número", "Data inicial", "Data final", "1",
                               "01/02/2005", "28/02/2005", "2", "01/03/2005", "31/03/2005", "Número de lotes:", "2"}));
  // No export in this test stored ProcAntesConsulta, so a zero count shows a null routine is
  // skipped, not called.
  EXPECT_EQ(host::counters().antesConsulta, 0);
}

// Tax models: the host's detail rows in its source's order, the model's
// name looked up in the host's models, the settings as check boxes.
TEST_F(FontesTest, TaxModelsWithTheirNamesAndSettingsAsCheckBoxes) {
  bde::TTable& modelos =
      Tabela("TbMte", {{{"cod_mte", "1"}, {"nom_mte", "Tributado 18%"}}, {{"cod_mte", "2"}, {"nom_mte", "Isento"}}});
  // The second detail row names model 5, which TbMte lacks, and leaves most settings unset.
  bde::TTable& detalhe = Tabela("TbMteD", {{{"cod_mte", "1"},
                                            {"uf_mte", "SP"},
                                            {"icm_mte", "18"},
                                            {"iic_mte", "N"},
                                            {"iip_mte", "S"},
                                            {"cf1_mte", "S"},
                                            {"cf2_mte", "N"},
                                            {"cf3_mte", "N"},
                                            {"cf4_mte", "N"},
                                            {"out_mte", "N"}},
                                           {{"cod_mte", "5"}, {"uf_mte", "RJ"}, {"iic_mte", "S"}}});
  zz::TDataSource fonte{&detalhe};
  zz::TDataSource* pf = &fonte;
  bde::TDataSet* emp = &inst.host.empresa;
  bde::TDataSet* mte = &modelos;
  bde::TDataSet* mted = &detalhe;
  bde::TSession* ses = inst.host.sessao;
  auto chama = [&] {
    fListagem_ModTrib(&emp, &mte, &mted, &pf, &ses, "AZ", host::ProcAntesConsulta, host::ProcPrimeiraLetraMaiuscula,
                      host::ProcAbreTabelasForm, host::ProcFechaTabelasForm, host::ProcLiberaListaTabelas,
                      host::FuncAtivacao, host::ProcFechamento);
  };
  chama();
  ASSERT_TRUE(zz::ForCfMte);
  // "18" prints as "18,00", with two decimals and a comma.
  const auto textos = Visualiza(zz::ForCfMte);
  // The second row's model 5 is missing: an empty description.
  EXPECT_TRUE(
      EmOrdem(textos, {"Listagem de Modelos Tributários", "ICMS", "SUBST. TRIBUTÁRIA", "1", "SP", "18,00",
                       "Tributado 18%", "5", "RJ", "A - Somar IPI na Base de Cálculo do ICMS", "E - Lançar outras"}));
  // Model 5's name must not be taken from another row.
  EXPECT_FALSE(EmOrdem(textos, {"5", "Isento"}));
  // Collects the check box states across all pages in print order.
  std::vector<bool> marcas;
  for (const auto& pg : zz::ForCfMte->LastDocument().pages)
    for (const auto& i : pg.items)
      if (i.kind == reports::ItemKind::CheckBox) marcas.push_back(i.checked);
  // Row 1: ICMS exempt N, IPI exempt S, A..E = S N N N N; row 2: ICMS exempt S.
  ASSERT_EQ(marcas.size(), 14u);
  // Seven boxes per row (ICMS exempt, IPI exempt, A to E) gives 14. Row 2's missing settings print
  // unchecked.
  EXPECT_EQ(marcas, (std::vector<bool>{false, true, true, false, false, false, false, true, false, false, false, false,
                                       false, false}));

  // No models at the host: the warning, and nothing prints.
  modelos.Close();
  // TbMte is reopened over an empty copy, so the check happens at the click, against the host's
  // models.
  inst.Cria("vazio", {"TbMte"});
  modelos.DatabaseName = inst.tabelas + "/vazio";
  modelos.Open();
  vcl::testing::ScriptedDialogs dlg;
  dlg.expect("Nenhum modelo tributário cadastrado para a impressão!", vcl::DlgType::Warning, vcl::DlgButtons::OK,
             vcl::ModalResult::OK);
  // BtClick(1) is the visualize action here, expected to warn instead of printing.
  zz::ForCfMte->BtClick(1);
  dlg.verify();
}

// Collection tables: the host's rows as they come, each printed once even
// when a number repeats; the table to offset looked up by number.
TEST_F(FontesTest, CollectionTablesPrintTheHostsRowsOnceEachWithTheTableToOffset) {
  // Row 1 points at table 9 to offset, which does not exist. Row 2 points at table 1.
  Tabela("TbRec", {{{"num_rec", "1"},
                    {"nom_rec", "INSS"},
                    {"tip_rec", "0"},
                    {"bas_rec", "1"},
                    {"ctc_rec", "9"},
                    {"var_rec", "S"},
                    {"slc_rec", "N"},
                    {"i01_rec", "01/01/2005"},
                    {"v12_rec", "20/01/2006"}},
                   {{"num_rec", "2"}, {"nom_rec", "PIS"}, {"tip_rec", "2"}, {"bas_rec", "4"}, {"ctc_rec", "1"}}});
  // The host's dataset with number 1 twice.
  bde::TQuery recolhimentos;
  recolhimentos.DatabaseName = inst.tabelas;
  // UNION ALL repeats row 1, so the dataset has three rows and the total reads 3. The repeated row
  // prints as its own row.
  recolhimentos.SQL.Add("SELECT * FROM TbRec UNION ALL SELECT * FROM TbRec WHERE num_rec = 1");
  recolhimentos.Open();
  zz::TDataSource fonte{&recolhimentos};
  zz::TDataSource* pf = &fonte;
  bde::TDataSet* op = &inst.host.operador;
  bde::TDataSet* emp = &inst.host.empresa;
  bde::TDataSet* rec = &recolhimentos;
  bde::TSession* ses = inst.host.sessao;
  // Runs once with the data folder and once with an empty one. The company name prints only when
  // the folder is given.
  for (const std::string& dados : {inst.host.diretorioDados, std::string()}) {
    SCOPED_TRACE(dados);
    // This export also takes operator and company plus the collection dataset.
    fListagem_Tab(&op, &emp, &rec, &pf, &ses, "AZ", dados, host::ProcIconeForm, host::ProcAtivacao,
                  host::ProcAntesConsulta, host::ProcPrimeiraLetraMaiuscula, host::ProcAbreTabelasForm,
                  host::ProcFechaTabelasForm, host::ProcLiberaListaTabelas, host::FuncAtivacao, host::ProcFechamento);
    ASSERT_TRUE(zz::ForCfLisTab);
    const auto textos = Visualiza(zz::ForCfLisTab);
    // Type 0 prints "Mensal" and 2 "Trimestral"; basis 1 prints "Base Normal" and 4 "PIS Dedução
    // Lucro Real". Row 2's offset table 1 prints as "1 - INSS".
    EXPECT_TRUE(EmOrdem(textos, {"Listagem das Tabelas de Recolhimento",
                                 "Comp.",
                                 "Vencimento",
                                 "1",
                                 "INSS",
                                 "Mensal",
                                 "Base Normal",
                                 "01",
                                 "01/01/2005",
                                 "12",
                                 "20/01/2006",
                                 "2",
                                 "PIS",
                                 "Trimestral",
                                 "PIS Dedução Lucro Real",
                                 "1 - INSS",
                                 "1",
                                 "INSS",
                                 "Total:",
                                 "3"}));
    // Table 9 is not found, so no "9 - " text appears.
    EXPECT_FALSE(EmOrdem(textos, {"9 - "}));
    EXPECT_EQ(EmOrdem(textos, {"Mercado Boa Vista Ltda"}), !dados.empty());
    zz::LiberaForms();
  }
  // Number 0 gives an empty name even when the list holds an entry for 0.
  EXPECT_EQ(zz::TabelaACompensar(0, {{0, "zero"}}), "");
}

// Interest tables, fiscal classifications and carriers: the host opens the
// data module's table from the form's request; the order sets its index.
TEST_F(FontesTest, DataModuleTablesInTheirIndexOrderAndTheHostTablesEmptinessTest) {
  const std::string dados = inst.host.diretorioDados;
  // TbCla and TbTra go under Tabelas/001. TbJur goes straight under Tabelas.
  bde::TTable& cla = Tabela("TbCla",
                            {{{"cod_cla", "2"}, {"num_cla", "1006.30.21"}},
                             {{"cod_cla", "1"}, {"num_cla", "2202.10.00"}},
                             {{"cod_cla", "3"}, {"num_cla", "0901.21.00"}}},
                            "001");
  bde::TTable& tra = Tabela("TbTra",
                            {{{"cod_tra", "1"}, {"nom_tra", "Rodovia Sul"}, {"cid_tra", "Campinas"}},
                             {{"cod_tra", "2"}, {"nom_tra", "Aérea Norte"}, {"pla_tra", "ABC1234"}}},
                            "001");
  Tabela("TbJur", {{{"cod_jur", "1"}, {"nom_jur", "Padrão"}, {"mul_jur", "2"}, {"jur_jur", "1"}},
                   {{"cod_jur", "2"}, {"nom_jur", "Atacado"}, {"mul_jur", "1,5"}, {"jur_jur", "0,5"}}});
  bde::TDataSet* emp = &inst.host.empresa;
  bde::TDataSet* opr = &inst.host.operador;
  // A null dataset is passed for the host tables an export does not receive.
  bde::TDataSet* nada = nullptr;
  bde::TDataSet* hostCla = &cla;
  bde::TDataSet* hostTra = &tra;
  bde::TSession* ses = inst.host.sessao;
  const std::string& nb = inst.host.nomeBanco;
  const std::string& db = inst.host.diretorioBase;

  // Juros gets no host table, while Clas and Tra get the host's. The Tra argument list starts
  // operator, company and carries ProcTrataErro and ProcGravaErroSQL.
  fListagem_Juros(&emp, &opr, &nada, &nada, &ses, "AZ", nb, db, dados, host::ProcIconeForm, host::ProcAtivacao,
                  host::ProcAntesConsulta, host::ProcPrimeiraLetraMaiuscula, host::ProcAbreTabelasForm,
                  host::ProcFechaTabelasForm, host::ProcLiberaListaTabelas, host::FuncAtivacao, host::ProcFechamento);
  fListagem_Clas(&emp, &opr, &hostCla, &nada, &ses, "AZ", nb, db, dados, host::ProcIconeForm, host::ProcAtivacao,
                 host::ProcAntesConsulta, host::ProcPrimeiraLetraMaiuscula, host::ProcAbreTabelasForm,
                 host::ProcFechaTabelasForm, host::ProcLiberaListaTabelas, host::FuncAtivacao, host::ProcFechamento);
  fListagem_Tra(&opr, &emp, &hostTra, &nada, &ses, "AZ", nb, db, dados, host::ProcAtivacao, host::ProcIconeForm,
                host::ProcTrataErro, host::ProcGravaErroSQL, host::ProcAntesConsulta, host::ProcPrimeiraLetraMaiuscula,
                host::ProcAbreTabelasForm, host::ProcFechaTabelasForm, host::ProcLiberaListaTabelas, host::FuncAtivacao,
                host::ProcFechamento);
  // Each request is logged as "table@folder". Juros asks for its table under the base directory
  // plus "Tabelas", and the other two ask under the data directory.
  EXPECT_EQ(host::counters().tabelasAbertas,
            (std::vector<std::string>{"TbJur@" + db + "Tabelas", "TbCla@" + dados, "TbTra@" + dados}));

  // Order 0 and 1 give two different orderings. Juros 1 prints Atacado before Padrão, Cla 1 sorts
  // by number, and Tra 1 puts Rodovia Sul first. "1,5" prints as "1,50".
  struct Caso {
    zz::TListingForm* form;
    int ordem;
    std::vector<std::string> textos;
  } casos[] = {
      {zz::ForCfJur,
       1,
       {"Listagem de Tabelas de Juros", "Atacado", "1,50", "0,50", "Padrão", "2,00", "1,00", "Total:", "2"}},
      {zz::ForCfJur, 0, {"Padrão", "Atacado", "Total:", "2"}},
      {zz::ForCfCla,
       0,
       {"Listagem de Classificações Fiscais", "Código", "Número", "Código", "Número", "1", "2202.10.00", "2",
        "1006.30.21", "3", "0901.21.00", "Número de classificações fiscais", "3"}},
      {zz::ForCfCla, 1, {"0901.21.00", "1006.30.21", "2202.10.00"}},
      {zz::ForCFTra,
       0,
       {"Listagem de Transportadores", "Aérea Norte", "ABC1234", "Rodovia Sul", "Campinas",
        "Número total de transportadores", "2"}},
      {zz::ForCFTra, 1, {"Rodovia Sul", "Aérea Norte"}},
  };
  for (const Caso& c : casos) {
    ASSERT_TRUE(c.form);
    SCOPED_TRACE(c.form->objectName().toStdString() + " " + std::to_string(c.ordem));
    // A choice is already selected when the form opens.
    EXPECT_EQ(c.form->Rg_Ordem->ItemIndex() >= 0, true);
    // The order is chosen before the click, and the click opens the table with the matching index.
    c.form->Rg_Ordem->SetItemIndex(c.ordem);
    const auto textos = Visualiza(c.form);
    EXPECT_TRUE(EmOrdem(textos, c.textos));
    EXPECT_TRUE(EmOrdem(textos, {"Mercado Boa Vista Ltda"}));
  }
  // The classifications print in two columns side by side.
  zz::ForCfCla->BtClick(1);
  const reports::Document& doc = zz::ForCfCla->LastDocument();
  // Two columns side by side, hence the repeated "Código" and "Número" headers in the texts above.
  EXPECT_EQ(zz::ForCfCla->Report.columns.count, 2);
  // PageOf returns a non-negative page when the text was printed.
  EXPECT_GE(reports::testing::PageOf(doc, "2202.10.00"), 0);
  zz::ForCfCla->FormKeyDown(Qt::Key_Escape);
  Processa();

  // An empty host table: the warning, even though the module's table has rows.
  inst.Cria("vazio", {"TbCla", "TbTra"});
  // Each host table is reopened over an empty copy while the data module's table keeps its rows.
  // The emptiness test uses the host table, warns, and keeps the form on its configuration page.
  for (auto [form, tabela, texto] : {std::tuple{static_cast<zz::TListingForm*>(zz::ForCfCla), &cla,
                                                "Não há classificações fiscais cadastrados para a impressão!"},
                                     std::tuple{static_cast<zz::TListingForm*>(zz::ForCFTra), &tra,
                                                "Nenhum transportador cadastrado para a impressão!"}}) {
    SCOPED_TRACE(texto);
    tabela->Close();
    tabela->DatabaseName = inst.tabelas + "/vazio";
    tabela->Open();
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect(texto, vcl::DlgType::Warning, vcl::DlgButtons::OK, vcl::ModalResult::OK);
    form->BtClick(1);
    dlg.verify();
    EXPECT_EQ(form->CurrentPage(), "Pg_Config");
  }
}

}  // namespace
