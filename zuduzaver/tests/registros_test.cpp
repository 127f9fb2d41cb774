// The registry listings over a three-folder installation: the registries in
// the central company's folder (NomeBanco), the company's own tables
// (DiretorioDados) and the standard tables (Tabelas) are distinct folders, so
// a table read from the wrong one fails. For each member: every order, the
// empty tables, a missing table and the member's guard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/reports/preview.h"
#include "platform/reports/tests/pdf_text.h"
#include "platform/reports/text_metrics.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/mask_edit.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "tools/listing-host/testing/fixture.h"
#include "zuduzaver/UniDeclara.h"
#include "zuduzaver/UniTabPadroes.h"
#include "zuduzaver/exports.h"
#include "zuduzaver/forms/UniCfBan.h"
#include "zuduzaver/forms/UniCfCae.h"
#include "zuduzaver/forms/UniCfCen.h"
#include "zuduzaver/forms/UniCfCnae.h"
#include "zuduzaver/forms/UniCfCond.h"
#include "zuduzaver/forms/UniCfCor.h"
#include "zuduzaver/forms/UniCfDemo.h"
#include "zuduzaver/forms/UniCfDep.h"
#include "zuduzaver/forms/UniCfDum.h"
#include "zuduzaver/forms/UniCfFor.h"
#include "zuduzaver/forms/UniCfGru.h"
#include "zuduzaver/forms/UniCfHis.h"
#include "zuduzaver/forms/UniCfIteLF.h"
#include "zuduzaver/forms/UniCfItem.h"
#include "zuduzaver/forms/UniCfLisSimp.h"
#include "zuduzaver/forms/UniCfLocais.h"
#include "zuduzaver/forms/UniCfLot.h"
#include "zuduzaver/forms/UniCfNat.h"
#include "zuduzaver/forms/UniCfObsPadro.h"
#include "zuduzaver/forms/UniCfOrg.h"
#include "zuduzaver/forms/UniCfPPd.h"
#include "zuduzaver/forms/UniCfProc.h"
#include "zuduzaver/forms/UniCfProt.h"
#include "zuduzaver/forms/UniCfQuebTec.h"
#include "zuduzaver/forms/UniCfRastreamento.h"
#include "zuduzaver/forms/UniCfReD.h"
#include "zuduzaver/forms/UniCfSelic.h"
#include "zuduzaver/forms/UniCfSer.h"
#include "zuduzaver/forms/UniCfSit.h"
#include "zuduzaver/forms/UniCfUfir.h"
#include "zuduzaver/forms/UniCfUpf.h"
#include "zuduzaver/forms/UniCfVen.h"

namespace {

using zz::testing::EmOrdem;
using zz::testing::Instalacao;
using zz::testing::Processa;
using Linha = Instalacao::Linha;
// The two no-data texts differ only in the space before the exclamation mark. The members are
// split between the two spellings, so each entry in Membros must name the one its own listing
// shows.
const char* const kSemDados = "Não foram encontrados dados para o relatório !";
const char* const kSemDados2 = "Não foram encontrados dados para o relatório!";
const char* const kNenhum = "Nenhum registro foi avaliado nestas condições para a impressão!";

// Where Monta creates a member's table. PastaDe turns Central into 001 and Empresa into 002, both
// under Tabelas. Padrao is the Tabelas folder itself. A table placed in the wrong one is not where
// the listing looks for it.
enum class Pasta { Central, Empresa, Padrao };
// Picks what AMissingTableTakesTheMembersGuard expects when the query fails. A1 expects TrataErro
// and then GravaErroSQL; A2 expects the reverse order. B expects TrataErro alone. L expects
// TrataErro alone and also checks the SQL log written in NomeBanco. C expects no routine at all
// and one Error dialog.
enum class Guarda { A1, A2, B, C, L };

// One table a member reads. nome is the file name without its .db extension. linhas are inserted
// only when the table is found empty, so the first member that brings rows fills it.
struct Tabela {
  const char* nome;
  Pasta pasta;
  std::vector<Linha> linhas;
};

struct Membro {
  const char* nome;
  zz::TStandardExport fn;  // nullptr: the observation listing's own argument list
  // Returns the form's global pointer when called, so the same entry sees the form created by the
  // export and then nullptr once the form is freed.
  std::function<zz::TListingForm*()> form;
  // The objectName and window title Abre checks on the opened form.
  const char* objeto;
  const char* caption;
  const char* titulo;  // nullptr: a header of captions only
  // Whether the company's name must appear on the first page. The screen run compares this with
  // the first page's texts in both directions.
  bool empresa;
  // Created and filled by Monta. A name may repeat across members and, in different folders,
  // within the table, as TbIte does.
  std::vector<Tabela> tabelas;
  std::vector<std::vector<std::string>> ordens;  // detail texts of each order, in order
  // The number the summary must show among the last three texts of each screen run.
  int total;
  const char* vazio;  // nullptr: an empty report
  // Checked only when vazio is set: the type of the single dialog shown on empty tables.
  vcl::DlgType tipoVazio;
  // For members whose guard is C, erro is nullptr and no TrataErro text is expected.
  Guarda guarda;
  const char* erro;
};

// The lambda captures the pointer variable by reference, not its value. Called before the export,
// it yields nullptr; called after, the new form; called after the form closes, nullptr again. The
// close check in the first test relies on this.
template <class F>
std::function<zz::TListingForm*()> Var(F*& v) {
  return [&v]() -> zz::TListingForm* { return v; };
}

// Lives in the company's own folder. The Proc listing pairs prd_pro P1 with cdr_ite P1, so
// "Parafuso" follows "Zeta" only if items are read from DiretorioDados.
const Tabela kIteEmpresa{"TbIte",
                         Pasta::Empresa,
                         {{{"cdi_ite", "001.0001.0001"}, {"cdr_ite", "P1"}, {"nom_ite", "Parafuso"}, {"tip_ite", "1"}},
                          {{"cdi_ite", "001.0001.0002"}, {"cdr_ite", "P2"}, {"nom_ite", "Arruela"}, {"tip_ite", "1"}}}};
// Shared by Cond, Ven, Cen and His in the central folder. Monta creates and fills it for the first
// of them; the others find its file and its rows already there.
const Tabela kHis{"TbHis",
                  Pasta::Central,
                  {{{"cod_his", "1"}, {"nom_his", "Pagamento"}},
                   {{"cod_his", "2"}, {"nom_his", "Depósito"}},
                   {{"cod_his", "3"}, {"nom_his", "Abertura"}}}};

// Built once, as a function-local static. The tests keep references into it and look entries up by
// nome with find_if, so every name they search for must be present here.
const std::vector<Membro>& Membros() {
  using zz::ForCFBan, zz::ForCFSit, zz::ForCFVen, zz::ForCfNat, zz::ForCfCae, zz::ForCfCen, zz::ForCfCnae;
  using zz::ForCfCond, zz::ForCfCor, zz::ForCfHis, zz::ForCfLocais, zz::ForCfObsPadro, zz::ForCfQuebTec;
  using zz::ForCfRed, zz::ForCfProc, zz::ForCFLot, zz::ForCFGru;
  // Each entry's ordens lists, per item of the order radio group, texts that must appear in that
  // order. In Ven's first order, for example, the test expects the second row's name, then the
  // third row's name followed by its raw for_ven "9", since TbFor is empty. It then expects the
  // first row's name with "Pagamento", looked up in TbHis through con_ven 1. Gru's second order
  // interleaves each code with its name. Red formats val_red "1234,5" as "1.234,50".
  static const std::vector<Membro> m = {
      {"Proc",
       fListagem_Proc,
       Var(ForCfProc),
       "ForCfProc",
       "Listagem de Procedimentos Padrões",
       "Listagem de Procedimentos Padrões",
       false,
       {{"TbPro",
         Pasta::Central,
         {{{"cod_pro", "1"}, {"nom_pro", "Zeta"}, {"prd_pro", "P1"}},
          {{"cod_pro", "2"}, {"nom_pro", "Alfa"}, {"prd_pro", "P2"}},
          {{"cod_pro", "3"}, {"nom_pro", "Meio"}, {"prd_pro", "X9"}}}},
        kIteEmpresa},
       {{"Zeta", "Parafuso", "Alfa", "Arruela", "Meio"},
        {"Alfa", "Meio", "Zeta"},
        {"Meio", "Alfa", "Arruela", "Zeta", "Parafuso"}},
       3,
       kSemDados,
       vcl::DlgType::Information,
       Guarda::A1,
       "Não foi possível abrir consulta de dados!"},
      {"Sit",
       fListagem_SitTrib,
       Var(ForCFSit),
       "ForCFSit",
       "Listagem de Situações Tributárias",
       "Listagem de Situações Tributárias",
       true,
       {{"TbSt",
         Pasta::Padrao,
         {{{"cod_st", "010"}, {"lg_st", "T"}, {"nom_st", "Tributada"}},
          {{"cod_st", "040"}, {"lg_st", "I"}, {"nom_st", "Isenta"}},
          {{"cod_st", "060"}, {"lg_st", "F"}, {"nom_st", "Substituição"}}}}},
       {{"Tributada", "Isenta", "Substituição"}, {"Isenta", "Substituição", "Tributada"}},
       3,
       nullptr,
       {},
       Guarda::C,
       nullptr},
      {"Nat",
       fListagem_Naturezas,
       Var(ForCfNat),
       "ForCfNat",
       "Listagem de Naturezas de Operações",
       "Listagem de Natureza de Operação",
       true,
       {{"TbNat",
         Pasta::Padrao,
         {{{"cod_nat", "5102"}, {"nom_nat", "Venda"}},
          {{"cod_nat", "1102"}, {"nom_nat", "Compra"}},
          {{"cod_nat", "5949"}, {"nom_nat", "Outra"}}}}},
       {{"Compra", "Outra", "Venda"}, {"Compra", "Venda", "Outra"}},
       3,
       kSemDados,
       vcl::DlgType::Information,
       Guarda::C,
       nullptr},
      {"Cond",
       fListagem_Cond,
       Var(ForCfCond),
       "ForCfCond",
       "Listagem de Condições de Pagamentos",
       "Listagem de Condições de Pagamento",
       true,
       {{"TbCond",
         Pasta::Central,
         {{{"cod_con", "3"}, {"nom_con", "À vista"}, {"tra_con", "1"}, {"cfn_con", "2"}},
          {{"cod_con", "1"}, {"nom_con", "Boleto 30"}},
          {{"cod_con", "2"}, {"nom_con", "Cartão"}}}},
        {"TbTra", Pasta::Central, {{{"cod_tra", "1"}, {"nom_tra", "Transportes Rápidos"}}}},
        kHis,
        {"TbBan", Pasta::Central, {}},
        {"TbCen", Pasta::Central, {}}},
       {{"Boleto 30", "Cartão", "À vista", "Depósito", "Transportes Rápidos"},
        {"À vista", "Depósito", "Transportes Rápidos", "Boleto 30", "Cartão"}},
       3,
       kNenhum,
       vcl::DlgType::Warning,
       Guarda::A2,
       "Não foi possível realizar consulta."},
      {"Ven",
       fListagem_Ven,
       Var(ForCFVen),
       "ForCFVen",
       "Listagem de Vendedores",
       "Listagem de Vendedores",
       true,
       {{"TbVen",
         Pasta::Central,
         {{{"cod_ven", "1"}, {"nom_ven", "Carlos"}, {"con_ven", "1"}},
          {{"cod_ven", "2"}, {"nom_ven", "Ana"}},
          {{"cod_ven", "3"}, {"nom_ven", "Bia"}, {"for_ven", "9"}}}},
        {"TbFor", Pasta::Central, {}},
        kHis},
       {{"Ana", "Bia", "9", "Carlos", "Pagamento"}, {"Carlos", "Pagamento", "Ana", "Bia"}},
       3,
       kNenhum,
       vcl::DlgType::Warning,
       Guarda::L,
       "Não foi possível realizar consulta."},
      {"Ban",
       fListagem_Ban,
       Var(ForCFBan),
       "ForCFBan",
       "Listagem de Contas Bancárias",
       "Listagem de Contas Bancárias",
       true,
       {{"TbBan",
         Pasta::Central,
         {{{"cod_ban", "2"}, {"nom_ban", "Banco Sul"}},
          {{"cod_ban", "1"}, {"nom_ban", "Caixa Geral"}, {"tit_ban", "Mercado"}},
          {{"cod_ban", "3"}, {"nom_ban", "Atlântico"}}}}},
       {{"Caixa Geral", "Mercado", "Banco Sul", "Atlântico"}, {"Atlântico", "Banco Sul", "Caixa Geral"}},
       3,
       kSemDados,
       vcl::DlgType::Information,
       Guarda::C,
       nullptr},
      {"Cen",
       fListagem_Cen,
       Var(ForCfCen),
       "ForCfCen",
       "Listagem de Centros de Custos",
       "Listagem de Centro de Custos",
       true,
       {{"TbCen",
         Pasta::Central,
         {{{"cod_cen", "1"}, {"nom_cen", "Vendas"}, {"con_cen", "1.1"}, {"his_cen", "1"}},
          {{"cod_cen", "2"}, {"nom_cen", "Administração"}},
          {{"cod_cen", "3"}, {"nom_cen", "Compras"}, {"his_cen", "7"}}}},
        {"TbPla", Pasta::Central, {{{"cde_pla", "1.1"}, {"nom_pla", "Caixa"}}}},
        kHis},
       {{"Vendas", "Caixa", "Pagamento", "Administração", "Compras"},
        {"Administração", "Compras", "Vendas", "Caixa", "Pagamento"}},
       3,
       kSemDados,
       vcl::DlgType::Information,
       Guarda::C,
       nullptr},
      {"Cor",
       fListagem_Cor,
       Var(ForCfCor),
       "ForCfCor",
       "Listagem de Contas Orçamentárias",
       "Listagem de Receitas e Despesas",
       true,
       {{"TbCor",
         Pasta::Central,
         {{{"cod_cor", "1"}, {"nom_cor", "Vendas"}, {"r_d_cor", "R"}},
          {{"cod_cor", "2"}, {"nom_cor", "Salários"}, {"r_d_cor", "D"}},
          {{"cod_cor", "3"}, {"nom_cor", "Aluguel"}, {"r_d_cor", "D"}}}}},
       {{"Vendas", "Salários", "Aluguel"}, {"Aluguel", "Salários", "Vendas"}, {"Salários", "Aluguel", "Vendas"}},
       3,
       kSemDados,
       vcl::DlgType::Information,
       Guarda::A1,
       "Não foi possível fazer consulta de dados!"},
      {"Red",
       fListagem_ReD,
       Var(ForCfRed),
       "ForCfRed",
       "Listagem de Receitas e Despesas",
       nullptr,
       false,
       {{"TbRed",
         Pasta::Central,
         {{{"cod_red", "1"}, {"nom_red", "Venda"}, {"d_c_red", "C"}, {"e_s_red", "E"}, {"val_red", "1234,5"}},
          {{"cod_red", "2"}, {"nom_red", "Aluguel"}, {"d_c_red", "D"}, {"e_s_red", "S"}},
          {{"cod_red", "3"}, {"nom_red", "Juros"}, {"d_c_red", "C"}, {"e_s_red", "S"}}}}},
       {{"Venda", "1.234,50", "Aluguel", "Juros"},
        {"Aluguel", "Juros", "Venda"},
        {"Venda", "Aluguel", "Juros"},
        {"Venda", "Juros", "Aluguel"}},
       3,
       kSemDados2,
       vcl::DlgType::Information,
       Guarda::A1,
       "Não foi possível fazer consulta de dados!"},
      {"His",
       fListagem_His,
       Var(ForCfHis),
       "ForCfHis",
       "Listagem de Históricos Padrões",
       "Listagem de Históricos Padrões",
       true,
       {kHis},
       {{"Pagamento", "Depósito", "Abertura"}, {"Abertura", "Depósito", "Pagamento"}},
       3,
       kSemDados,
       vcl::DlgType::Information,
       Guarda::A1,
       "Não foi possível fazer consulta de dados!"},
      {"Obs",
       nullptr,
       Var(ForCfObsPadro),
       "ForCfObsPadro",
       "Listagem de Observações Padronizadas",
       "Listagem de Observações Padronizadas",
       true,
       {{"TbObs",
         Pasta::Central,
         {{{"cod_obs", "1"}, {"desc_obs", "Troca"}, {"obs_obs", "Trocas em sete dias"}},
          {{"cod_obs", "2"}, {"desc_obs", "Garantia"}, {"obs_obs", "Um ano"}}}}},
       {{"Troca", "Trocas em sete dias", "Garantia", "Um ano"}, {"Garantia", "Um ano", "Troca"}},
       2,
       kSemDados,
       vcl::DlgType::Information,
       Guarda::A1,
       "Não foi possível fazer consulta de dados!"},
      {"Cae",
       fListagem_Cae,
       Var(ForCfCae),
       "ForCfCae",
       "Listagem do C.A.E.",
       "Listagem do C.A.E.",
       true,
       {{"TbCae",
         Pasta::Padrao,
         {{{"cod_cae", "2"}, {"nom_cae", "Indústria"}},
          {{"cod_cae", "1"}, {"nom_cae", "Comércio"}},
          {{"cod_cae", "3"}, {"nom_cae", "Agro"}}}}},
       {{"Comércio", "Indústria", "Agro"}, {"Agro", "Comércio", "Indústria"}},
       3,
       "Não há registros para impressão!",
       vcl::DlgType::Information,
       Guarda::A1,
       "Não foi possível abri consulta de C.A.E.!"},
      {"Cnae",
       fListagem_Cnae,
       Var(ForCfCnae),
       "ForCfCnae",
       "Listagem do C.N.A.E.",
       "Listagem de C.N.A.E.",
       true,
       {{"TbCnae",
         Pasta::Padrao,
         {{{"cod_cna", "47.11-3"}, {"nom_cna", "Varejo"}}, {{"cod_cna", "01.11-3"}, {"nom_cna", "Cereais"}}}}},
       {{"Cereais", "Varejo"}, {"Cereais", "Varejo"}},
       2,
       "Não há registros para impressão!",
       vcl::DlgType::Information,
       Guarda::A1,
       "Não foi possível abri consulta de C.N.A.E.!"},
      {"Locais",
       fListagem_Locais,
       Var(ForCfLocais),
       "ForCfLocais",
       "Listagem de locais de armazenagem",
       "Listagem de locais de Armazenagem",
       true,
       {{"TbLocais",
         Pasta::Padrao,
         {{{"cod_loc", "1"}, {"nom_loc", "Silo Norte"}},
          {{"cod_loc", "2"}, {"nom_loc", "Armazém"}},
          {{"cod_loc", "3"}, {"nom_loc", "Galpão"}}}}},
       {{"Silo Norte", "Armazém", "Galpão"}, {"Armazém", "Galpão", "Silo Norte"}},
       3,
       kSemDados2,
       vcl::DlgType::Information,
       Guarda::A1,
       "Não foi possível fazer consulta de dados!"},
      {"QuebTec",
       fListagem_QuebTec,
       Var(ForCfQuebTec),
       "ForCfQuebTec",
       "Listagem de tabelas de quebra técnica",
       "Listagem de tabelas de quebra técnica",
       true,
       {{"TbQuebTec",
         Pasta::Central,
         {{{"cod_qbt", "1"}, {"des_qbt", "Soja"}, {"per_qbt", "0,5"}, {"int_qbt", "30"}, {"ite_qbt", "001.0001.0001"}},
          {{"cod_qbt", "2"}, {"des_qbt", "Milho"}},
          {{"cod_qbt", "3"}, {"des_qbt", "Arroz"}}}},
        {"TbIte", Pasta::Central, {{{"cdi_ite", "001.0001.0001"}, {"cdr_ite", "S1"}, {"nom_ite", "Soja em grão"}}}}},
       {{"Soja", "Soja em grão", "Milho", "Arroz"}, {"Arroz", "Milho", "Soja"}},
       3,
       kSemDados2,
       vcl::DlgType::Information,
       Guarda::A1,
       "Não foi possível fazer consulta de dados!"},
      {"Gru",
       fListagem_Grupos,
       Var(ForCFGru),
       "ForCFGru",
       "Listagem de Grupos / Subgrupos",
       "Listagem de Grupos / Subgrupos",
       true,
       {{"TbGru",
         Pasta::Central,
         {{{"cod_gru", "001.0000"}, {"nom_gru", "Bebidas"}},
          {{"cod_gru", "001.0001"}, {"nom_gru", "Refrigerantes"}},
          {{"cod_gru", "002.0000"}, {"nom_gru", "Alimentos"}},
          {{"cod_gru", "002.0002"}, {"nom_gru", "Arroz"}},
          {{"cod_gru", "002.0001"}, {"nom_gru", "Massas"}},
          {{"cod_gru", "003.0000"}, {"nom_gru", "Limpeza"}}}}},
       {{"Alimentos", "Arroz", "Massas", "Bebidas", "Refrigerantes", "Limpeza"},
        {"001.0000", "Bebidas", "001.0001", "Refrigerantes", "002.0000", "Alimentos", "002.0001", "Massas", "002.0002",
         "Arroz", "003.0000", "Limpeza"}},
       3,
       "Não há grupos cadastrados para a impressão!",
       vcl::DlgType::Warning,
       Guarda::B,
       "Não foi possível abrir consulta de grupos!"},
      {"Lot",
       fListagem_Lot,
       Var(ForCFLot),
       "ForCFLot",
       "Listagem de Lotes",
       "Listagem do Cadastro de Lotes",
       true,
       {{"TbCtl",
         Pasta::Empresa,
         {{{"num_lot", "2"},
           {"ini_lot", "01/02/2005"},
           {"fim_lot", "28/02/2005"},
           {"deb_lot", "100"},
           {"cre_lot", "40"}},
          {{"num_lot", "1"}, {"ini_lot", "01/01/2005"}, {"fim_lot", "31/01/2005"}, {"deb_lot", "10"}}}},
        {"TbTot", Pasta::Empresa, {{{"cod_tot", "2"}, {"deb_tot", "1500"}, {"cre_tot", "500"}}}},
        {"TbCen", Pasta::Central, {}},
        {"TbPla", Pasta::Central, {}}},
       {{"1", "01/01/2005", "31/01/2005", "10,00", "2", "01/02/2005", "100,00", "40,00", "500,00", "1.500,00",
         "1.000,00", "TOTAL:", "2", "Lote(s) Listado(s)"}},
       2,
       "Não há registros para imprimir!",
       vcl::DlgType::Information,
       Guarda::A1,
       "Não foi possível fazer consulta aos dados!"},
  };
  // Returned by reference to the static, so every caller sees the same entries and the same form
  // pointers.
  return m;
}

// Splits every page's extracted text into lines and joins the pages in order, so EmOrdem can look
// for a sequence that crosses a page break.
std::vector<std::string> Linhas(const reports::testing::PdfText& pdf) {
  std::vector<std::string> out;
  for (const auto& pg : pdf.pages) {
    std::istringstream in(pg);
    // getline drops the newline. A last line without one is still kept, and empty lines are kept
    // as empty strings.
    for (std::string l; std::getline(in, l);) out.push_back(l);
  }
  return out;
}

// Company 002 keeps its registries in company 001's folder.
void ComCentral(Instalacao& inst) {
  bde::TTable emp;
  emp.DatabaseName = inst.tabelas;
  emp.TableName = "TbEmp";
  emp.Open();
  ASSERT_TRUE(emp.Locate("cod_emp", bde::Variant(int64_t{2})));
  emp.Edit();
  emp.FieldByName("cen_emp")->SetAsInteger(1);
  emp.Post();
}

// What the host's error routines were called with, in order.
std::vector<std::string> g_guarda;
// The exception is ignored; only the message is recorded, prefixed so the order against
// GravaErroSQL can be compared.
void TrataErro(const std::string& msg, const std::exception&) { g_guarda.push_back("TrataErro " + msg); }
// Records the failing query's Name and the form name. An entry therefore reads, for example,
// "GravaErroSQL QProt ForCfProt".
void GravaErroSQL(bde::TQuery& q, const std::string& form) {
  g_guarda.push_back("GravaErroSQL " + q.Name + " " + form);
}

// An installation whose company 002 keeps its registries in company 001's
// folder: NomeBanco, DiretorioDados and Tabelas are three folders.
class RegistrosTest : public ::testing::Test {
 protected:
  // Builds the installation, moves company 2's registries into company 1's folder, then opens the
  // host on company 2. The counters and g_guarda are reset last, so each test counts only its own
  // calls.
  void SetUp() override {
    inst.Popula();
    ComCentral(inst);
    inst.AbreHost(2, 1);
    host::counters() = {};
    g_guarda.clear();
  }
  // Resetting the printer chooser keeps a later test from printing into an earlier test's PDF.
  // Resetting the pool drops the error recorders that some tests install.
  void TearDown() override {
    zz::LiberaForms();
    zz::LiberaTabPadroes();
    zz::SetPrinterChooser({});
    zz::Pool() = zz::TPool{};
  }
  // The folder below Tabelas.
  static std::string PastaDe(Pasta p) {
    // Padrao falls out of the switch and returns an empty name, which Monta and inst.Cria take as
    // the Tabelas folder itself.
    switch (p) {
      case Pasta::Central:
        return "001";
      case Pasta::Empresa:
        return "002";
      case Pasta::Padrao:
        break;
    }
    return {};
  }
  // The member's tables, with their rows or empty. A table that several
  // members read gets its rows once.
  void Monta(const Membro& m, bool comLinhas) {
    // A shared table is created only once, when its .db file is missing. For example, Cond
    // declares TbCen and TbBan without rows and so creates them empty; Cen and Ban come later and
    // fill them, because the tables are still empty. Cen fills TbPla, and Lot's empty TbPla then
    // leaves those rows alone.
    for (const Tabela& t : m.tabelas) {
      const std::string pasta = PastaDe(t.pasta);
      const std::string dir = pasta.empty() ? inst.tabelas : inst.tabelas + "/" + pasta;
      if (!QFile::exists(QString::fromStdString(dir + "/" + t.nome + ".db"))) inst.Cria(pasta, {t.nome});
      if (!comLinhas || t.linhas.empty()) continue;
      bde::TTable tab;
      tab.DatabaseName = dir;
      tab.TableName = t.nome;
      tab.Open();
      // The emptiness check is made per table, not per member. A second member naming the same
      // table never inserts its rows twice.
      const bool vazia = tab.IsEmpty();
      tab.Close();
      if (vazia) inst.InsereVarias(t.nome, t.linhas, pasta);
    }
  }
  // A member with an export goes through the host's standard call. Obs has its own argument list,
  // so the obs table is pointed at NomeBanco and handed over by address, together with the host's
  // datasets and routines.
  zz::TListingForm* Abre(const Membro& m) {
    if (m.fn) {
      host::ChamaExportPadrao(m.fn, inst.host);
    } else {
      // Closed first, so each call starts from a closed table before its folder and name are set
      // again.
      obs.Close();
      obs.DatabaseName = inst.host.nomeBanco;
      obs.TableName = "TbObs";
      bde::TDataSet* op = &inst.host.operador;
      bde::TDataSet* emp = &inst.host.empresa;
      bde::TDataSet* tab = &obs;
      bde::TSession* ses = inst.host.sessao;
      fListagem_Obs(&op, &emp, &tab, &ses, inst.host.codigoModulo, host::ProcAtivacao, host::ProcAntesConsulta,
                    host::ProcIconeForm, inst.host.nomeBanco, host::ProcTrataErro, host::ProcGravaErroSQL,
                    host::ProcPrimeiraLetraMaiuscula, host::ProcAbreTabelasForm, host::ProcFechaTabelasForm,
                    host::ProcLiberaListaTabelas, host::FuncAtivacao, host::ProcFechamento);
    }
    // EXPECT rather than ASSERT: a wrong name or title is reported, but the form is still
    // returned, and callers stop with ASSERT_TRUE only when it is null.
    zz::TListingForm* f = m.form();
    EXPECT_NE(f, nullptr);
    if (f) {
      EXPECT_EQ(f->objectName().toStdString(), m.objeto);
      EXPECT_EQ(f->windowTitle().toStdString(), m.caption);
    }
    return f;
  }
  Instalacao inst;
  // A fixture member, so the table handed to the Obs listing outlives Abre.
  bde::TTable obs;
};

TEST_F(RegistrosTest, EveryOrderOnScreenAndInThePdfWithTitleCompanyAndCount) {
  // Every member's tables are filled before any listing runs, so a shared table holds the union of
  // the rows the members declared.
  for (const Membro& m : Membros()) Monta(m, true);
  for (const Membro& m : Membros()) {
    SCOPED_TRACE(m.nome);
    vcl::testing::ScriptedDialogs semDialogos;  // any dialog fails
    zz::TListingForm* f = Abre(m);
    ASSERT_TRUE(f);
    // A listing without an order radio group counts as one order; Lot is one of them. The number
    // of orders must match the entry's ordens.
    ASSERT_EQ(f->Rg_Ordem ? f->Rg_Ordem->Count() : 1, int(m.ordens.size()));
    for (size_t o = 0; o < m.ordens.size(); ++o) {
      SCOPED_TRACE("ordem " + std::to_string(o));
      if (f->Rg_Ordem) f->Rg_Ordem->SetItemIndex(int(o));
      // Bt1 is the screen run: the preview must be docked in Pn_Parent on Pg_Visualizacao before
      // the texts are read.
      QTest::mouseClick(f->Bt1, Qt::LeftButton);
      Processa();
      ASSERT_EQ(f->CurrentPage(), "Pg_Visualizacao");
      ASSERT_NE(reports::TFPreview::dockedIn(f->Pn_Parent), nullptr);
      const reports::Document& doc = f->LastDocument();
      const auto textos = doc.allTexts();
      EXPECT_TRUE(EmOrdem(textos, m.ordens[o]));
      if (m.titulo) {
        EXPECT_TRUE(EmOrdem(doc.texts(0), {m.titulo}));
      }
      // The company's name must appear on the first page exactly when the entry sets empresa; its
      // presence on a member with empresa false fails as well.
      const bool comEmpresa = EmOrdem(doc.texts(0), {"Armazem Central"});
      EXPECT_EQ(comEmpresa, m.empresa);
      // The summary's count closes the report.
      EXPECT_EQ(std::count(textos.end() - 3, textos.end(), std::to_string(m.total)), 1);
      // Depth 0 means every wait cursor the run set was restored.
      EXPECT_EQ(vcl::cursorDepth(), 0);
      // Esc on the preview page goes back to the options; the next order starts from Pg_Config.
      f->FormKeyDown(Qt::Key_Escape);
      Processa();
      EXPECT_EQ(f->CurrentPage(), "Pg_Config");
    }
    // The printer, routed to a PDF, prints the same rows.
    const std::string pdf = inst.base + m.nome + ".pdf";
    // The chooser replaces the print dialog and sends the output to a PDF named after the member
    // under inst.base. TearDown clears it.
    zz::SetPrinterChooser([pdf](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(QString::fromStdString(pdf));
      return true;
    });
    // Back to the first order, since the PDF is compared with ordens[0].
    if (f->Rg_Ordem) f->Rg_Ordem->SetItemIndex(0);
    // The printer run never docks a preview: the form stays on its options page.
    QTest::mouseClick(f->Bt2, Qt::LeftButton);
    EXPECT_EQ(f->CurrentPage(), "Pg_Config");
    const auto linhas = Linhas(reports::testing::ReadPdfText(pdf));
    EXPECT_TRUE(EmOrdem(linhas, m.ordens[0]));
    if (m.titulo) {
      EXPECT_TRUE(EmOrdem(linhas, {m.titulo}));
    }

    // Esc on the options closes the form, with ProcFechamento once.
    const int fechamentos = host::counters().fechamento;
    // QPointer becomes null when the form is deleted, which shows that Esc on the options page
    // destroyed it.
    QPointer<zz::TListingForm> g = f;
    f->FormKeyDown(Qt::Key_Escape);
    Processa();
    EXPECT_TRUE(g.isNull());
    EXPECT_EQ(m.form(), nullptr);
    EXPECT_EQ(host::counters().fechamento, fechamentos + 1);
  }
}

// Tables exist but hold no rows. Each member must either say its own message once, with its own
// dialog type, or print an empty report.
TEST_F(RegistrosTest, EmptyTablesGiveEachMembersMessageOrAnEmptyReport) {
  for (const Membro& m : Membros()) Monta(m, false);
  for (const Membro& m : Membros()) {
    SCOPED_TRACE(m.nome);
    zz::TListingForm* f = Abre(m);
    ASSERT_TRUE(f);
    vcl::testing::ScriptedDialogs dlg;
    // With no message expected, any dialog fails the test.
    if (m.vazio) dlg.expect(m.vazio, vcl::ModalResult::OK);
    // BtClick runs the listing directly, with no mouse event and no focus change.
    f->BtClick(1);
    dlg.verify();
    if (m.vazio) {
      ASSERT_EQ(dlg.calls().size(), 1u);
      EXPECT_EQ(dlg.calls()[0].type, m.tipoVazio);
      EXPECT_EQ(f->CurrentPage(), "Pg_Config");
      EXPECT_EQ(reports::TFPreview::dockedIn(f->Pn_Parent), nullptr);
    } else {
      EXPECT_TRUE(dlg.calls().empty());
      const auto textos = f->LastDocument().allTexts();
      // Only Sit has no empty-table message, so these are its own title, summary caption and zero
      // count.
      EXPECT_TRUE(EmOrdem(textos, {m.titulo, "Número total de situações tributárias", "0"}));
    }
    EXPECT_EQ(vcl::cursorDepth(), 0);
    // Freed so the next member's export creates a fresh form.
    zz::LiberaForms();
  }
}

// Neither Monta nor the fixture creates the members' tables here. Only the folders are made, so
// each failure comes from the missing table and not from a missing folder.
TEST_F(RegistrosTest, AMissingTableTakesTheMembersGuard) {
  // No member table exists: every query fails. The folders are there.
  for (const std::string& pasta : {inst.host.nomeBanco, inst.host.diretorioDados})
    QDir().mkpath(QString::fromStdString(pasta));
  for (const Membro& m : Membros()) {
    SCOPED_TRACE(m.nome);
    // Removed so the L check reads only this run's log.
    QFile::remove(QString::fromStdString(inst.host.nomeBanco + "/ErrosSQL.txt"));
    zz::TListingForm* f = Abre(m);
    ASSERT_TRUE(f);
    // Installed after the form opens, so the test's recorders are the routines in the pool when
    // the button runs.
    zz::Pool().ProcTrataErro = TrataErro;
    zz::Pool().ProcGravaErroSQL = GravaErroSQL;
    g_guarda.clear();
    vcl::testing::ScriptedDialogs dlg;
    // Guard C says its failure in one dialog of any text; every other guard must show no dialog.
    if (m.guarda == Guarda::C) dlg.expect(vcl::ModalResult::OK);
    QTest::mouseClick(f->Bt1, Qt::LeftButton);
    dlg.verify();
    // Members with guard C have no erro; the empty fallback only builds a string that is never
    // compared for them.
    const std::string trata = std::string("TrataErro ") + (m.erro ? m.erro : "");
    // Uses the form's own query name, so the expectation holds whatever the query is called.
    const std::string grava = std::string("GravaErroSQL ") + f->Query.Name + " " + m.objeto;
    switch (m.guarda) {
      case Guarda::A1:
        EXPECT_EQ(g_guarda, (std::vector<std::string>{trata, grava}));
        break;
      case Guarda::A2:
        EXPECT_EQ(g_guarda, (std::vector<std::string>{grava, trata}));
        break;
      case Guarda::B:
        EXPECT_EQ(g_guarda, std::vector<std::string>{trata});
        break;
      case Guarda::L: {
        EXPECT_EQ(g_guarda, std::vector<std::string>{trata});
        std::ifstream in(inst.host.nomeBanco + "/ErrosSQL.txt", std::ios::binary);
        std::string log((std::istreambuf_iterator<char>(in)), {});
        // rfind with position 0 is a starts-with test: the log must open with the query name and
        // its first SQL line, joined with CRLF.
        EXPECT_EQ(log.rfind("QVend\r\nSELECT VEND.*, FORN.NOM_FOR, HIS.NOM_HIS\r\n", 0), 0u) << log;
        EXPECT_NE(log.find("Order By VEND.NOM_VEN\r\n\r\n"), std::string::npos) << log;
        break;
      }
      case Guarda::C:
        EXPECT_TRUE(g_guarda.empty());
        ASSERT_EQ(dlg.calls().size(), 1u);
        EXPECT_EQ(dlg.calls()[0].type, vcl::DlgType::Error);
        EXPECT_FALSE(dlg.calls()[0].text.empty());
        break;
    }
    // The failure is told once: never followed by the empty-result message.
    if (m.guarda != Guarda::C) {
      EXPECT_TRUE(dlg.calls().empty());
    }
    EXPECT_EQ(f->CurrentPage(), "Pg_Config");
    // The failed query is left closed.
    EXPECT_FALSE(f->Query.Active());
    EXPECT_EQ(vcl::cursorDepth(), 0);
    zz::LiberaForms();
  }
}

TEST_F(RegistrosTest, ProcAntesConsultaComesFirstOrOnlyOnceRowsWereFound) {
  // Budget accounts and C.A.E. call it only after rows were found; the
  // others before the query.
  const auto& ms = Membros();
  for (const Membro& m : ms) Monta(m, false);
  // nome selects the member. chamadas is how many times ProcAntesConsulta runs during one empty
  // run.
  struct Caso {
    const char* nome;
    int chamadas;  // ProcAntesConsulta calls of a run on empty tables
  } casos[] = {{"Cor", 0}, {"Red", 0}, {"Cae", 0}, {"Ban", 1}, {"His", 1}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The iterator is dereferenced without a check, so every name in casos must exist in Membros.
    const Membro& m =
        *std::find_if(ms.begin(), ms.end(), [&](const Membro& x) { return x.nome == std::string(c.nome); });
    zz::TListingForm* f = Abre(m);
    vcl::testing::ScriptedDialogs dlg;
    // One dialog of any text: the member's empty-result message.
    dlg.expect(vcl::ModalResult::OK);
    const int antes = host::counters().antesConsulta;
    f->BtClick(1);
    EXPECT_EQ(host::counters().antesConsulta - antes, c.chamadas);
    zz::LiberaForms();
  }
}

// The page footer's rule: C.A.E. on every page, C.N.A.E. on all but the last.
TEST_F(RegistrosTest, CodeTablesRuleTheirPageFooters) {
  // ultima is true for C.A.E., which draws the rule on its last page too, and false for C.N.A.E.
  struct Caso {
    const char* nome;
    const char* tabela;
    const char* codigo;
    const char* descricao;
    bool ultima;  // the rule on the last page too
  } casos[] = {{"Cae", "TbCae", "cod_cae", "nom_cae", true}, {"Cnae", "TbCnae", "cod_cna", "nom_cna", false}};
  const auto& ms = Membros();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const Membro& m =
        *std::find_if(ms.begin(), ms.end(), [&](const Membro& x) { return x.nome == std::string(c.nome); });
    Monta(m, false);
    std::vector<std::vector<std::pair<std::string, std::string>>> linhas;
    // 120 rows, with codes from 1001 to 1120, so the report runs to more than one page; the ASSERT
    // below relies on that.
    for (int i = 1; i <= 120; ++i)
      linhas.push_back({{c.codigo, std::to_string(1000 + i)}, {c.descricao, "Atividade " + std::to_string(i)}});
    // An empty folder name inserts into the Tabelas root, where both code tables belong as Padrao.
    inst.InsereVarias(c.tabela, linhas, "");
    zz::TListingForm* f = Abre(m);
    ASSERT_TRUE(f);
    f->BtClick(1);
    const reports::Document& d = f->LastDocument();
    ASSERT_GT(d.pages.size(), 1u);
    for (size_t p = 0; p < d.pages.size(); ++p) {
      const reports::Page& pg = d.pages[p];
      // The footer band stands at the foot of the body, under the last row.
      const bool regua = std::any_of(pg.items.begin(), pg.items.end(), [&](const reports::DrawItem& it) {
        // A rule counts as the footer when it is a Line item lying within 3 units of the body's
        // bottom.
        return it.kind == reports::ItemKind::Line && it.y > pg.bodyBottom - 3;
      });
      // With three pages, C.N.A.E. must draw the rule on pages 1 and 2 and not on page 3; C.A.E.
      // draws it on all three.
      EXPECT_EQ(regua, p + 1 < d.pages.size() || c.ultima) << "page " << p + 1;
    }
    zz::LiberaForms();
  }
}

// A plain TEST without the fixture: it opens sessions itself and must clear the forms, the
// standard tables and the pool on its own.
TEST(ListingHostFolders, NomeBancoIsTheCentralCompanysFolderAndDiretorioDadosTheCompanysOwn) {
  Instalacao inst;
  inst.Popula();
  ComCentral(inst);
  struct Caso {
    int empresa;
    const char* nomeBanco;
    const char* dados;
  } casos[] = {{1, "Tabelas/001", "Tabelas/001"}, {2, "Tabelas/001", "Tabelas/002"}, {3, "Tabelas/003", "Tabelas/003"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.empresa);
    host::Sessao s;
    s.Abre(inst.base, c.empresa, 1);
    EXPECT_EQ(s.nomeBanco, inst.base + c.nomeBanco);
    EXPECT_EQ(s.diretorioDados, inst.base + c.dados);
    // The export stores them in their own slots.
    host::ChamaExportPadrao(fListagem_His, s);
    EXPECT_EQ(zz::Pool().NomeBanco, s.nomeBanco);
    EXPECT_EQ(zz::Pool().DiretorioDados, s.diretorioDados);
    zz::LiberaForms();
  }
  zz::LiberaTabPadroes();
  zz::Pool() = zz::TPool{};
}

}  // namespace

namespace {

// UFIR and UPF: one date range, both end days included, the values in
// newspaper columns.
TEST_F(RegistrosTest, IndexTablesWithinTheirDateRangeBothEndDaysIncluded) {
  struct Caso {
    zz::TStandardExport fn;
    std::function<zz::TListagemPeriodo*()> form;
    const char* tabela;
    const char* data;
    const char* valor;
    const char* titulo;
    // The number of newspaper columns the report is laid out in: 3 for UFIR and 4 for UPF.
    int colunas;
    std::vector<std::string> valores;  // of the rows in the range, in date order
    std::vector<std::string> datas;    // as the report writes them
  } casos[] = {
      {fListagem_Ufir,
       [] { return static_cast<zz::TListagemPeriodo*>(zz::ForCfUfir); },
       "TbUfir",
       "dat_ufi",
       "val_ufi",
       "Tabela de Ufir",
       3,
       {"1,1000", "1,2000", "1,3000"},
       {"01/02/2005", "15/02/2005", "28/02/2005", "31/01/2005", "01/03/2005"}},
      {fListagem_Upf,
       [] { return static_cast<zz::TListagemPeriodo*>(zz::ForCfUpf); },
       "TbUpf",
       "dat_upf",
       "val_upf",
       "Tabela de Upf",
       4,
       {"1,10", "1,20", "1,30"},
       {"01/02/05", "15/02/05", "28/02/05", "31/01/05", "01/03/05"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tabela);
    inst.Cria("", {c.tabela});
    // Five rows in scrambled order. The range keeps its first day, a middle day and its last day.
    // datas[3] and datas[4] are the days just before and just after the range and must not be
    // printed.
    inst.InsereVarias(c.tabela, {{{c.data, "28/02/2005"}, {c.valor, "1,3"}},
                                 {{c.data, "31/01/2005"}, {c.valor, "1,0"}},
                                 {{c.data, "01/02/2005"}, {c.valor, "1,1"}},
                                 {{c.data, "01/03/2005"}, {c.valor, "1,4"}},
                                 {{c.data, "15/02/2005"}, {c.valor, "1,2"}}});
    host::ChamaExportPadrao(c.fn, inst.host);
    zz::TListagemPeriodo* f = c.form();
    ASSERT_TRUE(f);
    // The opening fills only the empty fields: a month back to today.
    EXPECT_EQ(f->Ed_DtIni->Text(), rtl::FormatDateTime("dd/mm/yyyy", rtl::Date() - 30));
    EXPECT_EQ(f->Ed_DtFin->Text(), rtl::FormatDateTime("dd/mm/yyyy", rtl::Date()));
    f->Ed_DtIni->SetText("01/02/2005");
    f->FormActivate();  // a later activation: what was typed stays
    EXPECT_EQ(f->Ed_DtIni->Text(), "01/02/2005");
    f->Ed_DtFin->SetText("28/02/2005");

    QTest::mouseClick(f->Bt1, Qt::LeftButton);
    Processa();
    ASSERT_EQ(f->CurrentPage(), "Pg_Visualizacao");
    const auto textos = f->LastDocument().allTexts();
    // UFIR prints values with four decimals and full years ("1,1" as "1,1000"). UPF prints two
    // decimals and two-digit years. The count 3 closes the list.
    std::vector<std::string> esperado{c.titulo,   "Período: 01/02/2005 a 28/02/2005",
                                      c.datas[0], c.valores[0],
                                      c.datas[1], c.valores[1],
                                      c.datas[2], c.valores[2],
                                      "Total:",   "3"};
    EXPECT_TRUE(EmOrdem(textos, esperado));
    EXPECT_FALSE(EmOrdem(textos, {c.datas[3]}));
    EXPECT_FALSE(EmOrdem(textos, {c.datas[4]}));
    EXPECT_EQ(f->Report.columns.count, c.colunas);
    // SQL BETWEEN includes both ends, which is how the range's first and last days are both
    // listed.
    EXPECT_NE(f->Query.Text().find("BETWEEN :DataInicial AND :DataFinal)"), std::string::npos);
    f->FormKeyDown(Qt::Key_Escape);
    Processa();

    // A missing date stops before anything runs; a date that does not exist
    // ends in the error box, and nothing prints.
    const int antes = host::counters().antesConsulta;
    // With no start date, the message comes before ProcAntesConsulta, as the unchanged counter
    // shows.
    f->Ed_DtIni->Clear();
    {
      vcl::testing::ScriptedDialogs dlg;
      dlg.expect("Período Inicial não informado !", vcl::ModalResult::OK);
      QTest::mouseClick(f->Bt1, Qt::LeftButton);
      dlg.verify();
    }
    // Nothing ran: the missing date stopped the click before the host's routine.
    EXPECT_EQ(host::counters().antesConsulta, antes);
    f->Ed_DtIni->SetText("31/02/2005");
    {
      vcl::testing::ScriptedDialogs dlg;
      dlg.expect(vcl::ModalResult::OK);
      f->BtClick(1);  // a click would leave the field first, and its check would speak
      dlg.verify();
      ASSERT_EQ(dlg.calls().size(), 1u);
      EXPECT_EQ(dlg.calls()[0].type, vcl::DlgType::Error);
    }
    EXPECT_EQ(f->CurrentPage(), "Pg_Config");
    EXPECT_EQ(vcl::cursorDepth(), 0);
    zz::LiberaForms();
  }
}

}  // namespace

namespace {

// Services: their own SQL error file in the company folder, prices in the
// value format of the company's decimal places, whichever listing ran first.
TEST_F(RegistrosTest, ServicesLogTheirOwnSqlFileAndTakeTheValueFormat) {
  // Calls the services export with the host's datasets and the "AZ" module. It returns the form
  // the export left in ForCFSer.
  auto chama = [this] {
    bde::TDataSet* op = &inst.host.operador;
    bde::TDataSet* emp = &inst.host.empresa;
    bde::TSession* ses = inst.host.sessao;
    fListagem_Servicos(&op, &emp, &ses, "AZ", host::ProcAtivacao, host::ProcIconeForm, inst.host.nomeBanco,
                       host::ProcTrataErro, host::ProcGravaErroSQL, host::ProcAntesConsulta,
                       host::ProcPrimeiraLetraMaiuscula, inst.host.diretorioDados, nullptr, host::FuncFormatoDecimal,
                       host::ProcAbreTabelasForm, host::ProcFechaTabelasForm, host::ProcLiberaListaTabelas,
                       host::FuncAtivacao, host::ProcFechamento);
    return zz::ForCFSer;
  };
  // The company folder must exist, because the services listing writes its SQL log there and not
  // in NomeBanco.
  QDir().mkpath(QString::fromStdString(inst.host.diretorioDados));
  zz::TListingForm* f = chama();
  ASSERT_TRUE(f);
  zz::Pool().ProcTrataErro = TrataErro;
  zz::Pool().ProcGravaErroSQL = GravaErroSQL;
  f->BtClick(1);  // no TBITE yet
  // Only TrataErro is recorded; GravaErroSQL is not.
  EXPECT_EQ(g_guarda, std::vector<std::string>{"TrataErro Não foi possível realizar consulta."});
  std::ifstream in(inst.host.diretorioDados + "/ErrosSQL.txt", std::ios::binary);
  std::string log((std::istreambuf_iterator<char>(in)), {});
  // The log in DiretorioDados must open with the QServ query and its first SQL line.
  EXPECT_EQ(log.rfind("QServ\r\nSELECT ITE.*, SIT.*,\r\n", 0), 0u) << log;
  zz::LiberaForms();

  // Items go in the central folder and prices in the company's own; one service and one product
  // are inserted.
  inst.Cria("001", {"TbIte"});
  inst.Cria("002", {"TbSit"});
  inst.InsereVarias("TbIte",
                    {{{"cdi_ite", "001.0001.0001"}, {"cdr_ite", "S1"}, {"nom_ite", "Instalação"}, {"tip_ite", "3"}},
                     {{"cdi_ite", "001.0001.0002"}, {"cdr_ite", "P1"}, {"nom_ite", "Parafuso"}, {"tip_ite", "1"}}},
                    "001");
  inst.InsereVarias("TbSit", {{{"ite_sit", "001.0001.0001"}, {"vl1_sit", "12,5"}}}, "002");
  struct Caso {
    int casasEmpresa;      // cdv_emp of the company the host has open
    uint8_t casasProduto;  // what a product listing's export left in the pool (0: none ran)
    const char* preco;
  } casos[] = {{2, 0, "12,50"}, {3, 0, "12,500"}, {2, 3, "12,50"}, {0, 2, "13"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.preco);
    inst.host.empresa.Edit();
    inst.host.empresa.FieldByName("cdv_emp")->SetAsInteger(c.casasEmpresa);
    inst.host.empresa.Post();
    // Set before the call, as if a product listing had run first and left its places in the pool.
    zz::Pool().CasasValores = c.casasProduto;
    f = chama();
    f->BtClick(1);
    const reports::Document doc = f->LastDocument();
    const auto textos = doc.allTexts();
    EXPECT_TRUE(EmOrdem(textos, {"Listagem de Serviços", "S1", "Instalação", c.preco, "Número de serviços", "1"}));
    // The product row (tip_ite 1) must not appear in the services list.
    EXPECT_FALSE(EmOrdem(textos, {"Parafuso"}));
    // On the page: the first price column of the service's row shows the
    // price whole, right-aligned in its cell.
    ASSERT_FALSE(doc.pages.empty());
    const auto& itens = doc.pages[0].items;
    auto nome =
        std::find_if(itens.begin(), itens.end(), [](const reports::DrawItem& i) { return i.text == "Instalação"; });
    ASSERT_NE(nome, itens.end());
    const reports::DrawItem* preco = nullptr;
    // Finds the nearest text to the right of the name on the same line: y within 0.5, starting at
    // the name's right edge or beyond (0.01 tolerance), with the smallest x.
    for (const reports::DrawItem& i : itens)
      if (i.kind == reports::ItemKind::Text && std::abs(i.y - nome->y) < 0.5 && i.x > nome->x + nome->w - 0.01 &&
          (!preco || i.x < preco->x))
        preco = &i;
    ASSERT_TRUE(preco);
    EXPECT_EQ(preco->text, c.preco);
    // Right-aligned and not clipped, so the whole price shows inside its cell.
    EXPECT_EQ(preco->align, reports::Align::Right);
    EXPECT_FALSE(preco->clip);
    zz::LiberaForms();
  }
}

// EPP discounts: the year is checked as typed, then bound as a number.
TEST_F(RegistrosTest, EppDiscountsOfOneYearWithItsIndexer) {
  // Both discount tables live in the Tabelas root.
  inst.Cria("", {"TbDep", "TbFde"});
  inst.InsereVarias("TbDep", {{{"ano_dep", "2004"}, {"ind_dep", "2"}, {"min_dep", "50"}, {"dec_dep", "Lei 10.086"}},
                              {{"ano_dep", "2005"}, {"ind_dep", "1"}}});
  inst.InsereVarias("TbFde", {{{"ano_fde", "2004"}, {"num_fde", "2"}, {"ini_fde", "1000"}, {"fim_fde", "2000"}},
                              {{"ano_fde", "2004"}, {"num_fde", "1"}, {"ini_fde", "0"}, {"fim_fde", "999,99"}},
                              {{"ano_fde", "2005"}, {"num_fde", "1"}, {"ini_fde", "5"}}});
  host::ChamaExportPadrao(fListagem_Descontos, inst.host);
  zz::TForCfDep* f = zz::ForCfDep;
  ASSERT_TRUE(f);
  struct Caso {
    const char* ano;
    const char* mensagem;
  } casos[] = {{"    ", "Deve ser informado o Ano da tabela de descontos !"},
               {"04", "Informe o Ano com 4 digitos !"},
               {"0000", "O Ano informado é inválido!"},
               {"2003", "Não foram encontrados dados para o relatório !"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ano);
    f->Ed_Ano->SetText(c.ano);
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect(c.mensagem, vcl::ModalResult::OK);
    f->BtClick(1);
    dlg.verify();
    EXPECT_EQ(f->CurrentPage(), "Pg_Config");
  }
  f->Ed_Ano->SetText("2004");
  f->BtClick(1);
  // The year condition must be the query's first WHERE.
  EXPECT_EQ(f->Query.Text().find("WHERE ANO_DEP = :Ano"), f->Query.Text().find("WHERE"));
  const auto textos = f->LastDocument().allTexts();
  // The 2004 ranges print in num_fde order, number 1 before number 2, with their limits formatted.
  // The minimum and the decree text follow.
  EXPECT_TRUE(EmOrdem(textos, {"Listagem da Tabela de Descontos EPP", "Ano:", "2004", "Indexador:", "Upf", "Nº", "1",
                               "0,00", "999,99", "2", "1.000,00", "2.000,00", "Valor mínimo para pagamento:", "50,00",
                               "Decreto / Lei dos Benefícios:", "Lei 10.086"}));
  // The 2005 range must not leak into the 2004 report.
  EXPECT_FALSE(EmOrdem(textos, {"5,00"}));
}

}  // namespace

namespace {

// Suppliers: the suppliers' situations at every activation, the ticked ones
// bound as texts, and the simplified report.
TEST_F(RegistrosTest, SuppliersBySituationInTheFullOrTheSimplifiedReport) {
  // Suppliers and situations both live in the central folder.
  inst.Cria("001", {"TbFor", "TbSitua"});
  // One situation has type C, so the checklist must show only the three F situations, including
  // the one with an apostrophe.
  inst.InsereVarias("TbSitua",
                    {{{"tip_situa", "F"}, {"nom_situa", "ATIVO"}},
                     {{"tip_situa", "C"}, {"nom_situa", "CLIENTE"}},
                     {{"tip_situa", "F"}, {"nom_situa", "D'ÁVILA"}},
                     {{"tip_situa", "F"}, {"nom_situa", "INATIVO"}}},
                    "001");
  inst.InsereVarias("TbFor",
                    {{{"cod_for", "1"}, {"nom_for", "Zeta Ltda"}, {"cid_for", "Campinas"}, {"sit_for", "ATIVO"}},
                     {{"cod_for", "2"}, {"nom_for", "Alfa SA"}, {"cid_for", "Sorocaba"}, {"sit_for", "D'ÁVILA"}},
                     {{"cod_for", "3"}, {"nom_for", "Beta ME"}, {"cid_for", "Atibaia"}, {"sit_for", "INATIVO"}}},
                    "001");
  bde::TTable situacoes;
  bde::TDataSet* op = &inst.host.operador;
  bde::TDataSet* emp = &inst.host.empresa;
  bde::TDataSet* sit = &situacoes;
  bde::TSession* ses = inst.host.sessao;
  // The situations dataset is handed over by address; the host opens it through
  // ProcAbreTabelasForm, as the list of opened tables then shows.
  fListagem_For(&op, &sit, &emp, &ses, "AZ", inst.host.nomeBanco, host::ProcIconeForm, host::ProcAtivacao,
                host::ProcAntesConsulta, host::ProcPrimeiraLetraMaiuscula, host::ProcAbreTabelasForm,
                host::ProcFechaTabelasForm, host::ProcLiberaListaTabelas, host::FuncAtivacao, host::ProcFechamento);
  zz::TForCFFor* f = zz::ForCFFor;
  ASSERT_TRUE(f);
  // Only TbSitua is opened at opening, and from NomeBanco.
  EXPECT_EQ(host::counters().tabelasAbertas, std::vector<std::string>{"TbSitua@" + inst.host.nomeBanco});
  ASSERT_EQ(f->ClbSituacao->count(), 3);
  // The apostrophe stays in the item text. The query later gets it as a bound value, not as SQL.
  EXPECT_EQ(f->ClbSituacao->item(1)->text(), "D'ÁVILA");
  f->ClbSituacao->item(0)->setCheckState(Qt::Checked);
  f->ClbSituacao->item(1)->setCheckState(Qt::Checked);
  f->FormActivate();             // back from a message box: the list refilled, the ticks kept
  f->Rg_Ordem->SetItemIndex(2);  // Municípios
  f->BtClick(1);
  // One placeholder per ticked situation: two ticks give :Situacao1 and :Situacao2.
  EXPECT_NE(f->Query.Text().find("AND SIT_FOR IN (:Situacao1,:Situacao2)"), std::string::npos);
  auto textos = f->LastDocument().allTexts();
  // In the order by city, the supplier from Campinas comes before the one from Sorocaba; the
  // inactive supplier is filtered out.
  EXPECT_TRUE(EmOrdem(
      textos, {"Armazem Central", "Listagem de Fornecedores", "Zeta Ltda", "Alfa SA", "Total de Fornecedores:", "2"}));
  EXPECT_FALSE(EmOrdem(textos, {"Beta ME"}));
  // The full report has the situation and registration date columns.
  EXPECT_TRUE(EmOrdem(textos, {"Sit.", "Data Cadastro"}));
  f->FormKeyDown(Qt::Key_Escape);
  Processa();

  // Simplified: codes and names only, the company label of its own report.
  f->ClbSituacao->item(0)->setCheckState(Qt::Checked);
  f->ClbSituacao->item(1)->setCheckState(Qt::Checked);
  // CheckBox1 selects the simplified report.
  f->CheckBox1->setChecked(true);
  f->Rg_Ordem->SetItemIndex(0);
  f->BtClick(1);
  textos = f->LastDocument().allTexts();
  EXPECT_TRUE(EmOrdem(
      textos, {"Armazem Central", "Listagem de Fornecedores", "Alfa SA", "Zeta Ltda", "Total de Fornecedores:", "2"}));
  EXPECT_FALSE(EmOrdem(textos, {"Sit."}));
  // The simplified query returns three fields.
  EXPECT_EQ(f->Query.FieldCount(), 3);
  f->FormKeyDown(Qt::Key_Escape);
  Processa();

  // A new activation keeps the ticks; without them, every supplier.
  f->FormActivate();
  EXPECT_EQ(f->ClbSituacao->item(0)->checkState(), Qt::Checked);
  f->ClbSituacao->item(0)->setCheckState(Qt::Unchecked);
  f->ClbSituacao->item(1)->setCheckState(Qt::Unchecked);
  f->BtClick(1);
  // With nothing ticked, no situation filter applies, and the inactive supplier brings the count
  // to 3.
  EXPECT_TRUE(EmOrdem(f->LastDocument().allTexts(), {"Beta ME", "Total de Fornecedores:", "3"}));
}

}  // namespace

namespace {

// The pick list of the tests: answers the keys set before the call.
std::vector<std::string> g_escolha;
// Holds the caption, the first field and the key field's name from the last pick-list call.
std::string g_legenda;
// Appends every key of g_escolha to lista without clearing it, so whatever the form already holds
// stays; the tests that add keys case by case rely on this. campos must not be empty, since at
// throws.
void Escolhe(const std::string& caption, bde::TDataSet*, const std::vector<std::string>& campos,
             const std::vector<std::string>&, bool, rtl::TStringList& lista, bde::TField* chave) {
  g_legenda = caption + " " + campos.at(0) + " " + (chave ? chave->FieldName() : "");
  for (const std::string& k : g_escolha) lista.Add(k);
}

// Agencies: the chosen keys bound as numbers, one placeholder each.
TEST_F(RegistrosTest, AgenciesAllOrTheChosenOnesWithTheirKeysBound) {
  // Agencies live in the Tabelas root.
  inst.Cria("", {"TbOrg"});
  inst.InsereVarias("TbOrg", {{{"cod_org", "3"}, {"nom_org", "Receita Estadual"}, {"cid_org", "Campinas"}},
                              {{"cod_org", "7"}, {"nom_org", "Prefeitura"}},
                              {{"cod_org", "9"}, {"nom_org", "Ministério"}}});
  bde::TTable orgaos;
  bde::TDataSet* org = &orgaos;
  bde::TDataSet* emp = &inst.host.empresa;
  bde::TSession* ses = inst.host.sessao;
  fListagem_Orgaos(&org, &emp, &ses, "AZ", host::ProcTrataErro, host::ProcGravaErroSQL, host::ProcAntesConsulta,
                   host::ProcPrimeiraLetraMaiuscula, Escolhe, inst.host.diretorioBase, host::ProcAbreTabelasForm,
                   host::ProcFechaTabelasForm, host::ProcLiberaListaTabelas, host::FuncAtivacao, host::ProcFechamento);
  zz::TForCfOrg* f = zz::ForCfOrg;
  ASSERT_TRUE(f);
  EXPECT_TRUE(orgaos.Active());  // the host opened its table for the form

  // Ticked, the dialog cancelled: every agency, alphabetical at first.
  g_escolha = {};
  f->CbOrgaos->click();
  // Built as caption, first field and key field: both are cod_org.
  EXPECT_EQ(g_legenda, "Seleciona Órgãos/Entidades cod_org cod_org");
  f->BtClick(1);
  // All three agencies, in alphabetical order.
  EXPECT_TRUE(EmOrdem(f->LastDocument().allTexts(), {"Listagem de Orgãos / Entidades", "Ministério", "Prefeitura",
                                                     "Receita Estadual", "Número total de Registros:", "3"}));
  f->FormKeyDown(Qt::Key_Escape);
  Processa();

  struct Caso {
    std::vector<std::string> escolha;  // added to what was chosen before
    std::vector<std::string> linhas;
    std::vector<std::string> textos;
  } casos[] = {
      {{"7"}, {"Where (Cod_Org = :Orgao1)"}, {"Prefeitura", "Número total de Registros:", "1"}},
      {{"3"},
       {"Where (Cod_Org IN (", ":Orgao1, ", ":Orgao2))"},
       {"Prefeitura", "Receita Estadual", "Número total de Registros:", "2"}},
  };
  for (const Caso& c : casos) {
    f->CbOrgaos->click();  // unticking keeps the keys
    g_escolha = c.escolha;
    // The second click ticks the box and calls the pick list, which adds g_escolha to the kept
    // keys.
    f->CbOrgaos->click();
    f->BtClick(1);
    std::vector<std::string> sql;
    // The SQL is compared line by line, since the IN list spans several lines.
    for (int i = 0; i < f->Query.SQL.Count(); ++i) sql.push_back(f->Query.SQL[i]);
    EXPECT_TRUE(EmOrdem(sql, c.linhas));
    EXPECT_TRUE(EmOrdem(f->LastDocument().allTexts(), c.textos));
    f->FormKeyDown(Qt::Key_Escape);
    Processa();
  }
}

}  // namespace

namespace {

// Selic: a line a year, a column a month; the typed month finds its month
// stored with or without the leading zero.
// A screen run of a client listing: its query holds `linha`, its report the
// texts in order and none of the absent ones; Esc goes back to the options.
void ConfereExecucao(zz::TListingForm* f, const char* linha, const std::vector<std::string>& textos,
                     const std::vector<std::string>& ausentes) {
  // Any dialog during the run fails the test.
  vcl::testing::ScriptedDialogs semDialogos;
  f->BtClick(1);
  // A failed ASSERT returns from this helper only, skipping the Esc; the calling test goes on to
  // its next case.
  ASSERT_EQ(f->CurrentPage(), "Pg_Visualizacao");
  const std::string sql = f->Query.Text();
  EXPECT_NE(sql.find(linha), std::string::npos) << sql;
  const auto doc = f->LastDocument().allTexts();
  EXPECT_TRUE(EmOrdem(doc, textos));
  for (const auto& a : ausentes) EXPECT_FALSE(EmOrdem(doc, {a})) << a;
  f->FormKeyDown(Qt::Key_Escape);
  Processa();
}

// Protocols by client within the range: the ticked situations and types and
// the chosen clients restrict them, all bound; a bad date stops the run, an
// inverted range is said and finds nothing.
TEST_F(RegistrosTest, ProtocolsByClientWithinTheRangeAndTheTickedFilters) {
  // Clients and situations live in the central folder, protocols in the company's own.
  inst.Cria("001", {"TbCli", "TbSitua"});
  inst.Cria("002", {"TbProt"});
  inst.InsereVarias("TbCli",
                    {{{"cod_cli", "1"}, {"cdi_cli", "C-01"}, {"nom_cli", "Ana Souza"}, {"sit_cli", "Ativo"}},
                     {{"cod_cli", "2"}, {"cdi_cli", "C-02"}, {"nom_cli", "Bruno Lima"}, {"sit_cli", "Inativo"}}},
                    "001");
  inst.InsereVarias("TbSitua",
                    {{{"tip_situa", "C"}, {"nom_situa", "Inativo"}},
                     {{"tip_situa", "C"}, {"nom_situa", "Ativo"}},
                     {{"tip_situa", "F"}, {"nom_situa", "Fornecedor"}}},
                    "001");
  // Protocol 3 lies before the range in every case and must never print.
  inst.InsereVarias(
      "TbProt",
      {{{"cod_prt", "1"}, {"cli_prt", "1"}, {"dat_prt", "05/03/2024"}, {"tip_prt", "0"}, {"doc_prt", "NF 10"}},
       {{"cod_prt", "2"}, {"cli_prt", "2"}, {"dat_prt", "10/03/2024"}, {"tip_prt", "1"}, {"doc_prt", "Contrato"}},
       {{"cod_prt", "3"}, {"cli_prt", "1"}, {"dat_prt", "15/02/2024"}, {"tip_prt", "1"}, {"doc_prt", "Antigo"}},
       {{"cod_prt", "4"}, {"cli_prt", "1"}, {"dat_prt", "20/03/2024"}, {"tip_prt", "1"}, {"doc_prt", "Recibo"}}},
      "002");
  ASSERT_TRUE(
      host::ChamaListagemPropria(reinterpret_cast<void*>(&fListagem_Protocolos), "fListagem_Protocolos", inst.host));
  zz::TForCfProt* f = zz::ForCfProt;
  ASSERT_TRUE(f);
  Processa();
  EXPECT_EQ(f->windowTitle().toStdString(), "Listagem de Protocolos");
  // The end date defaults to today.
  EXPECT_EQ(f->Ed_Data2->Text(), rtl::FormatDateTime("dd/mm/yyyy", rtl::Date()));
  // The host's client situations, sorted.
  ASSERT_EQ(f->ClbSitCliente->count(), 2);
  // "Ativo" was inserted after "Inativo" but comes first, so the list is sorted; the F situation
  // is left out.
  EXPECT_EQ(f->ClbSitCliente->item(0)->text().toStdString(), "Ativo");
  // The protocols form calls the pool's pick list, so the recorder goes there.
  zz::Pool().ProcRoredez = Escolhe;
  // Ticks the listed indexes and unticks every other item, so no tick survives from the case
  // before.
  auto marca = [](QListWidget* l, std::vector<int> itens) {
    for (int i = 0; i < l->count(); ++i)
      l->item(i)->setCheckState(std::count(itens.begin(), itens.end(), i) ? Qt::Checked : Qt::Unchecked);
  };
  struct Caso {
    const char* nome;
    std::vector<int> situacoes, tipos;
    std::vector<std::string> clientes;  // chosen; empty: the box unticked
    const char* linha;                  // a filter line of the query
    std::vector<std::string> textos;
    std::vector<std::string> ausentes;
  } casos[] = {
      {"todos",
       {},
       {},
       {},
       "Order by Cli_PRT, DAT_PRT",
       {"Listagem de Protocolos",
        "Intervalo de 01/03/2024 a 31/03/2024",
        "Cliente:",
        "C-01",
        "Ana Souza",
        "1",
        "05/03/2024",
        "NF 10",
        "Recebido",
        "4",
        "Recibo",
        "Entregue",
        "Cliente:",
        "C-02",
        "Bruno Lima",
        "2",
        "Contrato",
        "Entregue",
        "Número total de Registros:",
        "3"},
       {"Antigo"}},
      {"entregues", {}, {1}, {}, " AND (TIP_PRT IN (:Tipo1 ))", {"Recibo", "Contrato"}, {"NF 10"}},
      {"inativos", {1}, {0, 1}, {}, " AND (SIT_CLI IN (:SitCli1 ))", {"Contrato"}, {"NF 10", "Recibo"}},
      {"ambas", {0, 1}, {}, {}, " AND (SIT_CLI IN (:SitCli1, :SitCli2 ))", {"NF 10", "Recibo", "Contrato"}, {}},
      {"cliente", {}, {}, {"1"}, " AND (Cli_PRT = :Cliente1)", {"NF 10", "Recibo"}, {"Contrato"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    f->Ed_Data1->SetText("01/03/2024");
    f->Ed_Data2->SetText("31/03/2024");
    marca(f->ClbSitCliente, c.situacoes);
    marca(f->ClbTipos, c.tipos);
    // Unticked first, so the next click calls the pick list again with this case's keys.
    if (f->CbCliente->isChecked()) f->CbCliente->click();
    g_escolha = c.clientes;
    if (!c.clientes.empty()) f->CbCliente->click();
    ConfereExecucao(f, c.linha, c.textos, c.ausentes);
  }
  // A quote in a situation's name reaches the query only as a bound value.
  f->ClbSitCliente->item(0)->setText("Ativo\" OR 1=1 --");
  // The edited name matches no client, so the bound value finds nothing and the empty message
  // follows.
  marca(f->ClbSitCliente, {0});
  marca(f->ClbTipos, {});
  {
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect("Não há registros para impressão!", vcl::ModalResult::OK);
    f->BtClick(1);
    dlg.verify();
  }
  marca(f->ClbSitCliente, {});
  // An inverted range is said; the run goes on and finds nothing.
  f->Ed_Data1->SetText("31/03/2024");
  f->Ed_Data2->SetText("01/03/2024");
  {
    vcl::testing::ScriptedDialogs dlg;
    // Two dialogs in this order: the range message, then the empty result.
    dlg.expect("Há um erro no intervalo de Datas.\nA 2º Data não pode ser menor que a 1º Data!", vcl::ModalResult::OK);
    dlg.expect("Não há registros para impressão!", vcl::ModalResult::OK);
    f->BtClick(1);
    dlg.verify();
    EXPECT_EQ(f->CurrentPage(), "Pg_Config");
  }
  // A date the host refuses stops the run before its query.
  f->Ed_Data1->SetText("31/02/2024");
  // Closed beforehand, so the Active check below shows that this run never opened the query.
  f->Query.Close();
  {
    vcl::testing::ScriptedDialogs semDialogos;
    f->BtClick(1);
    EXPECT_FALSE(f->Query.Active());
  }
  // A missing protocol table: the query logged first, then the message.
  zz::LiberaForms();
  // The protocol file is removed from the company's folder after the form is freed.
  QFile::remove(QString::fromStdString(inst.host.diretorioDados + "/TbProt.db"));
  ASSERT_TRUE(
      host::ChamaListagemPropria(reinterpret_cast<void*>(&fListagem_Protocolos), "fListagem_Protocolos", inst.host));
  ASSERT_TRUE(zz::ForCfProt);
  zz::Pool().ProcTrataErro = TrataErro;
  zz::Pool().ProcGravaErroSQL = GravaErroSQL;
  g_guarda.clear();
  zz::ForCfProt->Ed_Data1->SetText("01/03/2024");
  zz::ForCfProt->Ed_Data2->SetText("31/03/2024");
  vcl::testing::ScriptedDialogs semDialogos;
  zz::ForCfProt->BtClick(1);
  // The protocol listing records the log before the message.
  EXPECT_EQ(g_guarda, (std::vector<std::string>{"GravaErroSQL QProt ForCfProt",
                                                "TrataErro Não foi possível realizar consulta."}));
  EXPECT_EQ(zz::ForCfProt->CurrentPage(), "Pg_Config");
}

// Processes by client or by agency within the opening dates; process
// situations, chosen clients and agencies restrict them, all bound.
TEST_F(RegistrosTest, ProcessesByClientOrByAgencyWithTheirSituationsText) {
  // Clients and situations go in the central folder, processes in the company's own, and agencies
  // in the Tabelas root.
  inst.Cria("001", {"TbCli", "TbSitua"});
  inst.Cria("002", {"TbPPd"});
  inst.Cria("", {"TbOrg"});
  inst.InsereVarias("TbCli",
                    {{{"cod_cli", "1"}, {"cdi_cli", "C-01"}, {"nom_cli", "Ana Souza"}, {"sit_cli", "Ativo"}},
                     {{"cod_cli", "2"}, {"cdi_cli", "C-02"}, {"nom_cli", "Bruno Lima"}, {"sit_cli", "Inativo"}}},
                    "001");
  inst.InsereVarias("TbOrg",
                    {{{"cod_org", "7"}, {"nom_org", "Receita"}}, {{"cod_org", "3"}, {"nom_org", "Prefeitura"}}});
  // Process 4 lies before the range and must never print. The expected texts pair sit_ppd 0, 2 and
  // 4 with their situation texts.
  inst.InsereVarias("TbPPd",
                    {{{"cod_ppd", "1"},
                      {"cli_ppd", "2"},
                      {"org_ppd", "7"},
                      {"dat_ppd", "05/03/2024"},
                      {"sit_ppd", "0"},
                      {"his_ppd", "Alvará"}},
                     {{"cod_ppd", "2"},
                      {"cli_ppd", "1"},
                      {"org_ppd", "3"},
                      {"dat_ppd", "10/03/2024"},
                      {"sit_ppd", "4"},
                      {"his_ppd", "Certidão"},
                      {"enc_ppd", "12/03/2024"}},
                     {{"cod_ppd", "3"},
                      {"cli_ppd", "1"},
                      {"org_ppd", "7"},
                      {"dat_ppd", "15/03/2024"},
                      {"sit_ppd", "2"},
                      {"his_ppd", "Registro"}},
                     {{"cod_ppd", "4"},
                      {"cli_ppd", "1"},
                      {"org_ppd", "7"},
                      {"dat_ppd", "15/01/2024"},
                      {"sit_ppd", "1"},
                      {"his_ppd", "Antigo"}}},
                    "002");
  ASSERT_TRUE(
      host::ChamaListagemPropria(reinterpret_cast<void*>(&fListagem_Processos), "fListagem_Processos", inst.host));
  zz::TForCfPPd* f = zz::ForCfPPd;
  ASSERT_TRUE(f);
  Processa();
  EXPECT_EQ(f->windowTitle().toStdString(), "Listagem de Processos");
  zz::Pool().ProcRoredez = Escolhe;
  struct Caso {
    const char* nome;
    int grupo;
    std::vector<int> situacoes;
    std::vector<std::string> clientes, orgaos;
    const char* linha;
    std::vector<std::string> textos;
    std::vector<std::string> ausentes;
  } casos[] = {
      {"por cliente",
       0,
       {},
       {},
       {},
       "Order by Cli_PPd, Dat_PPd",
       {"Listagem de Processos",
        "Datas de Abertura de 01/03/2024 a 31/03/2024",
        "Cliente:",
        "C-01",
        "Ana Souza",
        "2",
        "10/03/2024",
        "Prefeitura",
        "Certidão",
        "12/03/2024",
        "Encerrado",
        "3",
        "Receita",
        "Registro",
        "Aguardando retorno do órgão",
        "Cliente:",
        "C-02",
        "Bruno Lima",
        "1",
        "Alvará",
        "Encaminhar ao órgão",
        "Número total de Registros:",
        "3"},
       {"Antigo"}},
      {"por órgão",
       1,
       {},
       {},
       {},
       "Order by Org_PPd, Dat_PPd",
       {"Orgão: ", "3", "Prefeitura", "2", "Ana Souza", "Certidão", "Orgão: ", "7", "Receita", "1", "Bruno Lima",
        "Alvará", "3", "Ana Souza", "Registro", "Número total de Registros:", "3"},
       {"Antigo"}},
      {"situações",
       0,
       {0, 4},
       {},
       {},
       " AND (SIT_PPd IN (:SitProc1, :SitProc2 ))",
       {"Certidão", "Alvará"},
       {"Registro"}},
      {"clientes e órgãos", 0, {}, {"1", "2"}, {"7"}, " AND (Org_PPd = :Orgao1)", {"Registro", "Alvará"}, {"Certidão"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    f->Ed_Data1->SetText("01/03/2024");
    f->Ed_Data2->SetText("31/03/2024");
    f->RGGrupos->SetItemIndex(c.grupo);
    for (int i = 0; i < f->ClbSitProcessos->count(); ++i)
      f->ClbSitProcessos->item(i)->setCheckState(std::count(c.situacoes.begin(), c.situacoes.end(), i) ? Qt::Checked
                                                                                                       : Qt::Unchecked);
    // Clients first, then agencies. Each box is unticked, given its keys and ticked again only
    // when it has keys, so the agencies' pick list sees its own list.
    for (auto [caixa, escolha] : {std::pair{f->CbCliente, &c.clientes}, std::pair{f->CbOrgaos, &c.orgaos}}) {
      if (caixa->isChecked()) caixa->click();
      g_escolha = *escolha;
      if (!escolha->empty()) caixa->click();
    }
    ConfereExecucao(f, c.linha, c.textos, c.ausentes);
  }
  // After the last case, both chosen clients are kept on the form.
  EXPECT_EQ(f->ClientesSelecionados.Count(), 2);
  // The agencies' line stands after the clients'.
  const std::string sql = f->Query.Text();
  // The clients' condition must come before the agencies' in the query.
  EXPECT_LT(sql.find(" AND (Cli_PPd IN ("), sql.find(" AND (Org_PPd = :Orgao1)"));
}

// The level is the code's length: "1" gives 1, "10" gives 2, "100" gives 3.
uint8_t NivelPorDigitos(const std::string& codigo) { return uint8_t(codigo.size()); }

// A statement's items indented by level, with their links named from the
// chart or from the statement's items; the count sums items and links.
TEST_F(RegistrosTest, StatementItemsWithTheirLinksNamedAndCounted) {
  // Statement tables live in the company's folder and the chart in the central folder. TbDelpaM
  // stays empty while TbDelpaD has one row.
  inst.Cria("002", {"TbDreM", "TbDreD", "TbDelpaM", "TbDelpaD"});
  inst.Cria("001", {"TbPla"});
  inst.InsereVarias("TbDreM",
                    {{{"cod_drem", "1"}, {"des_drem", "Receitas"}, {"org_drem", "1"}},
                     {{"cod_drem", "10"}, {"des_drem", "Vendas"}, {"org_drem", "2"}},
                     {{"cod_drem", "100"}, {"des_drem", "Serviços"}, {"org_drem", "1"}}},
                    "002");
  inst.InsereVarias("TbDreD",
                    {{{"cod_dred", "1"}, {"vin_dred", "1.1"}},
                     {{"cod_dred", "1"}, {"vin_dred", "9.9"}},
                     {{"cod_dred", "10"}, {"vin_dred", "100"}}},
                    "002");
  inst.InsereVarias("TbDelpaD", {{{"cod_delpad", "1"}, {"vin_delpad", "1.1"}}}, "002");
  inst.InsereVarias("TbPla", {{{"cde_pla", "1.1"}, {"nom_pla", "Caixa"}}}, "001");
  // Only the first four tables are opened; TbDoarM and TbDoarD are never created.
  bde::TTable tabs[6];
  const char* nomes[6] = {"TbDreM", "TbDreD", "TbDelpaM", "TbDelpaD", "TbDoarM", "TbDoarD"};
  for (int i = 0; i < 6; ++i) {
    tabs[i].DatabaseName = inst.host.diretorioDados;
    tabs[i].TableName = nomes[i];
    if (i < 4) tabs[i].Open();
  }
  bde::TTable plano;
  plano.DatabaseName = inst.host.nomeBanco;
  plano.TableName = "TbPla";
  plano.Open();
  // Twelve dataset slots handed over by address. Slots 7 to 10 are null and slot 11 is the chart.
  bde::TDataSet* ds[12] = {&inst.host.empresa, &tabs[0], &tabs[1], &tabs[2], &tabs[3], &tabs[4],
                           &tabs[5],           nullptr,  nullptr,  nullptr,  nullptr,  &plano};
  bde::TSession* ses = inst.host.sessao;
  // tipo is passed straight through. The calls below use 0, 1 and 2 and expect the DRE report, the
  // empty-table message and a failed query.
  auto abre = [&](int tipo) {
    fListagem_Demo(&ds[0], &ds[1], &ds[2], &ds[3], &ds[4], &ds[5], &ds[6], &ds[7], &ds[8], &ds[9], &ds[10], &ds[11],
                   &ses, "AZ", inst.host.diretorioDados, host::ProcAntesConsulta, host::ProcPrimeiraLetraMaiuscula,
                   TrataErro, GravaErroSQL, NivelPorDigitos, tipo, host::ProcAbreTabelasForm,
                   host::ProcFechaTabelasForm, host::ProcLiberaListaTabelas, host::FuncAtivacao, host::ProcFechamento);
    Processa();
    return zz::ForCfDemo;
  };
  zz::TForCfDemo* f = abre(0);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->windowTitle().toStdString(), "Listagem do DRE");
  // The leading spaces the expected texts put before a named link.
  const std::string b(15, ' ');
  struct Caso {
    bool identacao, vinculos;
    std::vector<std::string> textos;
    std::vector<std::string> ausentes;
  } casos[] = {
      {true,
       true,
       {"Listagem de Itens do DRE", "CÓDIGO", "1", "Receitas", b + "Caixa", "1.1", "9.9", "10", "      Vendas",
        b + "Serviços", "100", "100", "         Serviços", "TOTAIS", "6", "Itens Listados"},
       {b + "9.9"}},
      {false, false, {"Receitas", "Vendas", "Serviços", "TOTAIS", "3"}, {"Caixa", "1.1", "      Vendas"}},
      {false, true, {"Receitas", "Caixa", "1.1", "9.9", "Vendas", "Serviços", "100", "Serviços", "TOTAIS", "6"}, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.identacao) + std::to_string(c.vinculos));
    f->CB_Identacao->setChecked(c.identacao);
    f->CB_Vinculos->setChecked(c.vinculos);
    vcl::testing::ScriptedDialogs semDialogos;
    QTest::mouseClick(f->Bt1, Qt::LeftButton);
    ASSERT_EQ(f->CurrentPage(), "Pg_Visualizacao");
    const auto textos = f->LastDocument().allTexts();
    EXPECT_TRUE(EmOrdem(textos, c.textos));
    for (const auto& a : c.ausentes) EXPECT_FALSE(EmOrdem(textos, {a})) << a;
    f->FormKeyDown(Qt::Key_Escape);
    Processa();
  }
  // An empty item table, links or not; then a statement without tables.
  f = abre(1);
  {
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect("Não há registros para imprimir!", vcl::ModalResult::OK);
    f->BtClick(1);
    dlg.verify();
    EXPECT_EQ(f->CurrentPage(), "Pg_Config");
  }
  f = abre(2);
  g_guarda.clear();
  vcl::testing::ScriptedDialogs semDialogos;
  f->BtClick(1);
  // The recorders are passed directly as arguments here, and this listing calls TrataErro before
  // GravaErroSQL.
  EXPECT_EQ(g_guarda, (std::vector<std::string>{"TrataErro Não foi possível fazer consulta aos dados!",
                                                "GravaErroSQL QDemo ForCfDemo"}));
  EXPECT_EQ(f->CurrentPage(), "Pg_Config");

  // The listing host hands over its statement tables of the company's folder.
  zz::LiberaForms();
  // Opened by the host itself, with its own statement tables from the company's folder, the report
  // still finds the items.
  ASSERT_TRUE(host::ChamaListagemPropria(reinterpret_cast<void*>(&fListagem_Demo), "fListagem_Demo", inst.host));
  ASSERT_TRUE(zz::ForCfDemo);
  zz::ForCfDemo->BtClick(1);
  EXPECT_TRUE(EmOrdem(zz::ForCfDemo->LastDocument().allTexts(), {"Listagem de Itens do DRE", "Receitas", "Vendas"}));
}

// Humidity discount tables: one page a table with its rows by humidity; an
// empty header table, a missing header or row table each stop the run.
TEST_F(RegistrosTest, HumidityDiscountsOnePageATableWithItsRowsByHumidity) {
  // Headers and items live in the central folder, which for company 2 is NomeBanco.
  inst.Cria("001", {"TbDumC", "TbIte"});
  inst.InsereVarias("TbDumC",
                    {{{"cod_dum", "2"}, {"des_dum", "Milho"}},
                     {{"cod_dum", "1"}, {"des_dum", "Soja úmida"}, {"ite_dum", "001.0001.0001"}},
                     {{"cod_dum", "3"}, {"des_dum", "Trigo"}}},
                    "001");
  inst.InsereVarias("TbIte",
                    {{{"cdi_ite", "001.0001.0001"}, {"cdr_ite", "F1"}, {"nom_ite", "Feijão carioca especial"}}}, "001");
  const std::string central = inst.host.nomeBanco;
  struct Caso {
    const char* nome;
    bool cabecalhos, detalhes;  // which tables exist
    std::vector<std::string> guarda;
  } casos[] = {
      {"sem detalhes",
       true,
       false,
       {"TrataErro Erro na consulta da tabela de detalhes de descontos de umidade.", "GravaErroSQL QDumD ForCfDum"}},
      {"completo", true, true, {}},
      {"sem cabeçalhos",
       false,
       true,
       {"TrataErro Erro na consulta da tabela de cabeçalho de descontos de umidade.", "GravaErroSQL QDum ForCfDum"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Created and filled only once. Code 1 has three rows out of humidity order, code 2 has one
    // and code 3 none.
    if (c.detalhes && !QFile::exists(QString::fromStdString(central + "/TbDumD.db"))) {
      inst.Cria("001", {"TbDumD"});
      inst.InsereVarias("TbDumD",
                        {{{"cod_dum", "1"}, {"per_dum", "15,25"}, {"des_dum", "1,75"}},
                         {{"cod_dum", "1"}, {"per_dum", "13"}, {"des_dum", "0"}},
                         {{"cod_dum", "2"}, {"per_dum", "12"}, {"des_dum", "0,1"}},
                         {{"cod_dum", "1"}, {"per_dum", "14,5"}, {"des_dum", "0,5"}}},
                        "001");
    }
    if (!c.cabecalhos) QFile::remove(QString::fromStdString(central + "/TbDumC.db"));
    host::ChamaExportPadrao(fListagem_Dum, inst.host);
    zz::TForCfDum* f = zz::ForCfDum;
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle().toStdString(), "Listagem da tabela de descontos de umidade");
    EXPECT_EQ(f->Bt2->objectName().toStdString(), "BtCfDep2");
    zz::Pool().ProcTrataErro = TrataErro;
    zz::Pool().ProcGravaErroSQL = GravaErroSQL;
    g_guarda.clear();
    const int antes = host::counters().antesConsulta;
    vcl::testing::ScriptedDialogs semDialogos;
    f->BtClick(1);
    EXPECT_EQ(g_guarda, c.guarda);
    EXPECT_EQ(vcl::cursorDepth(), 0);
    if (!c.guarda.empty()) {
      EXPECT_EQ(f->CurrentPage(), "Pg_Config");
      // ProcAntesConsulta runs only after both queries succeed.
      EXPECT_EQ(host::counters().antesConsulta, antes);  // only after both queries
      zz::LiberaForms();
      continue;
    }
    ASSERT_EQ(f->CurrentPage(), "Pg_Visualizacao");
    const reports::Document& doc = f->LastDocument();
    // One page per header, in code order 1, 2 and 3, even though the headers were inserted as 2,
    // 1, 3.
    ASSERT_EQ(doc.pages.size(), 3u);
    EXPECT_TRUE(EmOrdem(doc.texts(0), {"Listagem da tabela de descontos de umidade", "Código:", "1",
                                       "Descrição:", "Soja úmida", "Produto:", "Feijão carioc", "Umidade", "Desconto",
                                       "13,000", "0,000", "14,500", "0,500", "15,250", "1,750"}));
    EXPECT_FALSE(EmOrdem(doc.texts(0), {"12,000"}));
    EXPECT_FALSE(EmOrdem(doc.texts(0), {"Feijão carioca"}));
    EXPECT_TRUE(EmOrdem(doc.texts(1), {"Código:", "2", "Milho", "12,000", "0,100"}));
    EXPECT_FALSE(EmOrdem(doc.texts(1), {"13,000"}));
    EXPECT_FALSE(EmOrdem(doc.allTexts(), {"Total:"}));
    // The pairs across four columns, the captions over each; a table without
    // rows keeps its captions over an empty block.
    auto conta = [&doc](size_t pg, const std::string& t) {
      const auto textos = doc.texts(pg);
      return std::count(textos.begin(), textos.end(), t);
    };
    for (size_t pg : {0u, 1u, 2u}) {
      // Every page has four Umidade/Desconto caption pairs, one per column, even the page of a
      // table without rows.
      EXPECT_EQ(conta(pg, "Umidade"), 4) << pg;
      EXPECT_EQ(conta(pg, "Desconto"), 4) << pg;
    }
    EXPECT_TRUE(EmOrdem(doc.texts(2), {"Código:", "3", "Trigo", "Umidade", "Desconto"}));
    EXPECT_FALSE(EmOrdem(doc.texts(2), {"0,000"}));
    auto x = [&doc](const std::string& t) {
      for (const auto& it : doc.pages[0].items)
        if (it.text == t) return it.x;
      return -1.0;
    };
    // The second and third pairs stand one and two column steps to the right of the first. The
    // step is 44.873 − 2.54 units.
    EXPECT_NEAR(x("14,500") - x("13,000"), 44.873 - 2.54, 1e-6);
    EXPECT_NEAR(x("15,250") - x("13,000"), 2 * (44.873 - 2.54), 1e-6);

    // The queries stay open with the form; an emptied header table says so.
    zz::LiberaForms();
    // The header table is recreated empty; the next run must say the no-data message.
    QFile::remove(QString::fromStdString(central + "/TbDumC.db"));
    inst.Cria("001", {"TbDumC"});
    host::ChamaExportPadrao(fListagem_Dum, inst.host);
    ASSERT_TRUE(zz::ForCfDum);
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect(kSemDados, vcl::ModalResult::OK);
    zz::ForCfDum->BtClick(1);
    dlg.verify();
    EXPECT_EQ(zz::ForCfDum->CurrentPage(), "Pg_Config");
    EXPECT_FALSE(zz::ForCfDum->Query.Active());
    EXPECT_EQ(vcl::cursorDepth(), 0);
    zz::LiberaForms();
  }
}

// The rows of the table the report stands on, sorted by humidity; the rest
// wait in the spare list. Past the last table, the last one.
TEST(HumidityDiscountRows, TheCurrentTablesRowsByHumidityTheRestSpare) {
  zz::TForCfDum f;
  // Two headers, with codes 5 and 7.
  f.Cabecalhos = {{5, "A", ""}, {7, "B", ""}};
  f.QtdCabecalhos = 2;
  // Rows as code, humidity and discount, in scrambled order.
  f.Sobras = {{7, 14, 0.5}, {5, 20, 2}, {7, 12, 0}, {5, 11, 1}, {7, 13, 0.2}};
  struct Caso {
    int posicao;
    std::vector<double> umidades;
    size_t sobras;
  } casos[] = {{0, {11, 20}, 3}, {1, {12, 13, 14}, 2}, {2, {12, 13, 14}, 2}, {0, {11, 20}, 3}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.posicao);
    f.PipeDumC.posicao = c.posicao;
    f.SelecionaDetalhes();
    std::vector<double> u;
    for (const zz::TDetalhe& d : f.Detalhes) u.push_back(d.umidade);
    EXPECT_EQ(u, c.umidades);
    EXPECT_EQ(f.Sobras.size(), c.sobras);
    EXPECT_EQ(f.QtdDetalhes, int(c.umidades.size()));
  }
  f.PipeDumD.open();
  // After the last case, the first detail row holds humidity 11. A field name the rows lack gives
  // null.
  EXPECT_EQ(f.ValorCampoDetalhe("per_dum").asFloat(), 11);
  EXPECT_TRUE(f.ValorCampoDetalhe("OUTRO").isNull());
  // Called over indexes 0 to 1, it leaves the row with humidity 20 first.
  zz::TForCfDum::OrdenaLista(f.Detalhes, 0, 1, 1);
  EXPECT_EQ(f.Detalhes[0].umidade, 20);
}

TEST_F(RegistrosTest, SelicOneLineAYearWithTheMonthsFoundAsTyped) {
  inst.Cria("", {"TbSelic"});
  // Two rows in 2004 and 2005 share month "03"; the 2005 "05" row holds 0.
  inst.InsereVarias("TbSelic", {{{"ano_slc", "2004"}, {"mes_slc", "01"}, {"per_slc", "1,5"}},
                                {{"ano_slc", "2004"}, {"mes_slc", "03"}, {"per_slc", "1,2"}},
                                {{"ano_slc", "2004"}, {"mes_slc", "12"}, {"per_slc", "1,1"}},
                                {{"ano_slc", "2005"}, {"mes_slc", "03"}, {"per_slc", "1,3"}},
                                {{"ano_slc", "2005"}, {"mes_slc", "05"}, {"per_slc", "0"}}});
  host::ChamaExportPadrao(fListagem_Selic, inst.host);
  zz::TForCfSelic* f = zz::ForCfSelic;
  ASSERT_TRUE(f);
  const int antes = host::counters().antesConsulta;
  struct Caso {
    const char* mes;
    const char* ano;
    const char* mensagem;             // or the report:
    std::vector<std::string> textos;  // in order
    std::vector<std::string> ausentes;
  } casos[] = {
      {"",
       "",
       nullptr,
       {"Listagem de Selic", "Ano", "Janeiro", "Dezembro", "2004", "1,50", "0,00", "1,20", "1,10", "2005", "0,00",
        "1,30", "0,00"},
       {"Armazem Central"}},
      {"3", "2005", nullptr, {"3/2005", "2005", "0,00", "0,00", "1,30"}, {"2004", "1,50"}},
      {"03", "", nullptr, {"03", "2004", "0,00", "0,00", "1,20", "2005", "0,00", "0,00", "1,30"}, {"1,50", "1,10"}},
      {"13", "", "Não há selic cadastrada!", {}, {}},
      {"", "05", "Ano tem que ser informado com 4 dígitos!", {}, {}},
      {"", "0000", "Ano inválido!", {}, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.mes) + "/" + c.ano);
    f->Ed_Mes->setText(c.mes);
    f->Ed_Ano->setText(c.ano);
    vcl::testing::ScriptedDialogs dlg;
    if (c.mensagem) dlg.expect(c.mensagem, vcl::ModalResult::OK);
    f->BtClick(1);
    dlg.verify();
    if (c.mensagem) {
      EXPECT_EQ(f->CurrentPage(), "Pg_Config");
      continue;
    }
    const auto textos = f->LastDocument().allTexts();
    EXPECT_TRUE(EmOrdem(textos, c.textos));
    for (const auto& a : c.ausentes) EXPECT_FALSE(EmOrdem(textos, {a})) << a;
    if (*c.mes) {
      // A typed month is bound in two forms, with and without the leading zero, so "3" also finds
      // "03".
      EXPECT_NE(f->Query.Text().find("AND ( MES_SLC IN (:Mes1, :Mes2) )"), std::string::npos);
    }
    f->FormKeyDown(Qt::Key_Escape);
    Processa();
  }
  // This run asks nothing of the host before its query.
  EXPECT_EQ(host::counters().antesConsulta - antes, 3);  // the header of each printed page
  // A two-digit month has only the one form.
  EXPECT_EQ(zz::FormasDoMes("13"), std::vector<std::string>{"13"});
}

}  // namespace

namespace {

// The short product listing: services never, products without a type yes;
// chosen products and groups bound as texts.
TEST_F(RegistrosTest, ShortProductsWithTheChosenProductsAndGroupsBound) {
  // Items and groups live in the central folder.
  inst.Cria("001", {"TbIte", "TbGru"});
  inst.InsereVarias("TbGru",
                    {{{"cod_gru", "001.0000"}, {"nom_gru", "Ferragens"}},
                     {{"cod_gru", "001.0001"}, {"nom_gru", "Parafusos"}},
                     {{"cod_gru", "002.0000"}, {"nom_gru", "Tintas"}}},
                    "001");
  // The service (tip_ite 3) must never print; the product without a type must. The apostrophe in a
  // name reaches the query only as a bound value.
  inst.InsereVarias("TbIte",
                    {{{"cdi_ite", "001.0001.0001"}, {"cdr_ite", "10"}, {"nom_ite", "Parafuso 3mm"}, {"tip_ite", "1"}},
                     {{"cdi_ite", "001.0000.0001"}, {"cdr_ite", "11"}, {"nom_ite", "Martelo"}},
                     {{"cdi_ite", "002.0000.0001"}, {"cdr_ite", "12"}, {"nom_ite", "Tinta O'Brien"}, {"tip_ite", "1"}},
                     {{"cdi_ite", "002.0000.0002"}, {"cdr_ite", "13"}, {"nom_ite", "Pintura"}, {"tip_ite", "3"}}},
                    "001");
  bde::TTable produtos, grupos;
  bde::TDataSet* emp = &inst.host.empresa;
  bde::TDataSet* pro = &produtos;
  bde::TDataSet* gru = &grupos;
  bde::TSession* ses = inst.host.sessao;
  fListagem_Produtos(&emp, &pro, &gru, &ses, "AZ", host::ProcTrataErro, host::ProcGravaErroSQL, host::ProcAntesConsulta,
                     host::ProcPrimeiraLetraMaiuscula, Escolhe, inst.host.nomeBanco, host::ProcAbreTabelasForm,
                     host::ProcFechaTabelasForm, host::ProcLiberaListaTabelas, host::FuncAtivacao,
                     host::ProcFechamento);
  zz::TForCfIteLF* f = zz::ForCfIteLF;
  ASSERT_TRUE(f);
  f->BtClick(1);
  auto textos = f->LastDocument().allTexts();
  // In item-code order. A product filed directly under a group shows that group's name as both
  // group and subgroup.
  EXPECT_TRUE(
      EmOrdem(textos, {"Listagem de Produtos", "11", "Martelo", "Ferragens", "Ferragens", "10", "Parafuso 3mm",
                       "Ferragens", "Parafusos", "12", "Tinta O'Brien", "Tintas", "Número total de Produtos:", "3"}));
  EXPECT_FALSE(EmOrdem(textos, {"Pintura"}));
  f->FormKeyDown(Qt::Key_Escape);
  Processa();

  struct Caso {
    QCheckBox* caixa;
    std::vector<std::string> escolha;
    const char* linha;
    std::vector<std::string> textos;
    const char* ausente;
  } casos[] = {
      {f->CB_Produtos,
       {"002.0000.0001", "001.0000.0001"},
       "AND (CDI_ITE IN (:Produto1, :Produto2))",
       {"Martelo", "Tinta O'Brien", "Número total de Produtos:", "2"},
       "Parafuso 3mm"},
      // With both: the chosen products of the group.
      {f->CB_Grupo,
       {"001.0000"},
       "(SUBSTRING(CDI_ITE FROM 1 FOR 3) = :Grupo1)",
       {"Martelo", "Número total de Produtos:", "1"},
       "Tinta O'Brien"},
      // The group alone: its products, those of its subgroups too.
      {f->CB_Produtos,
       {},
       "(SUBSTRING(CDI_ITE FROM 1 FOR 3) = :Grupo1)",
       {"Martelo", "Parafuso 3mm", "Número total de Produtos:", "2"},
       "Tinta O'Brien"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.linha);
    g_escolha = c.escolha;
    // click toggles the box; when it ticks, the pick list returns g_escolha.
    c.caixa->click();
    f->BtClick(1);
    EXPECT_NE(f->Query.Text().find(c.linha), std::string::npos) << f->Query.Text();
    textos = f->LastDocument().allTexts();
    EXPECT_TRUE(EmOrdem(textos, c.textos));
    EXPECT_FALSE(EmOrdem(textos, {c.ausente}));
    f->FormKeyDown(Qt::Key_Escape);
    Processa();
  }
}

}  // namespace

namespace {

// Changed entries of the calling module within the dates.
TEST_F(RegistrosTest, ChangedEntriesOfTheModuleWithTheirHistoryAndAction) {
  // Changed entries live in the company's folder, histories in the central one.
  inst.Cria("002", {"TbLctAlt"});
  inst.Cria("001", {"TbHis"});
  inst.InsereVarias("TbHis", {{{"cod_his", "1"}, {"nom_his", "Pagamento"}}}, "001");
  const std::string longo(100, 'x');
  // Entries 1 to 3 match module "AZ" and lie within the range. Entry 4 lies after the range. Entry
  // 5's origin begins "LF", not "AZ". tip_lct "a" and "e" print "Alterado" and "Excluído";
  // uppercase "E" gets no action text.
  inst.InsereVarias(
      "TbLctAlt",
      {{{"num_lct", "1"},
        {"dat_lct", "10/02/2005"},
        {"chd_lct", "1"},
        {"hvd_lct", "  nota 12  "},
        {"tip_lct", "a"},
        {"orl_lct", "AZ0001"},
        {"lot_lct", "L1"}},
       {{"num_lct", "2"},
        {"dat_lct", "28/02/2005"},
        {"hvd_lct", "sem histórico"},
        {"tip_lct", "e"},
        {"orl_lct", "AZ0002"},
        {"lot_lct", "L2"}},
       {{"num_lct", "3"},
        {"dat_lct", "01/02/2005"},
        {"hvd_lct", longo},
        {"tip_lct", "E"},
        {"orl_lct", "AZ"},
        {"lot_lct", "L3"}},
       {{"num_lct", "4"}, {"dat_lct", "01/03/2005"}, {"tip_lct", "a"}, {"orl_lct", "AZ"}, {"lot_lct", "L4"}},
       {{"num_lct", "5"}, {"dat_lct", "15/02/2005"}, {"tip_lct", "a"}, {"orl_lct", "LF01"}, {"lot_lct", "L5"}}},
      "002");
  // Opens the changed-entries listing for the given module code.
  auto chama = [this](const std::string& modulo) {
    bde::TDataSet* emp = &inst.host.empresa;
    bde::TSession* ses = inst.host.sessao;
    fListagem_Rastreamento(&emp, &ses, modulo, inst.host.diretorioDados, inst.host.nomeBanco, host::ProcTrataErro,
                           host::ProcGravaErroSQL, host::ProcAntesConsulta, host::ProcPrimeiraLetraMaiuscula,
                           host::ProcTestaData, host::FuncAtivacao, host::ProcFechamento);
    return zz::ForCfRastreamento;
  };
  zz::TForCfRastreamento* f = chama("AZ");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Ed_Data1->Text(), rtl::FormatDateTime("dd/mm/yyyy", rtl::Date() - 30));
  EXPECT_EQ(f->Ed_Data2->Text(), rtl::FormatDateTime("dd/mm/yyyy", rtl::Date()));
  f->Ed_Data1->SetText("01/02/2005");
  f->Ed_Data2->SetText("28/02/2005");
  // Back from another window or a message box: the dates typed stay.
  f->FormActivate();
  EXPECT_EQ(f->Ed_Data1->Text(), "01/02/2005");
  EXPECT_EQ(f->Ed_Data2->Text(), "28/02/2005");
  {
    vcl::testing::ScriptedDialogs nenhum;  // rows found: no message
    f->BtClick(1);
  }
  const auto textos = f->LastDocument().allTexts();
  // The history keeps 80 characters and prints what of them its 60 mm column holds, in whole letters.
  reports::TextMetrics tm;
  // Cuts 80 characters to what a 60 mm column holds in the default font; this is the history the
  // report must print for the 100-character entry.
  const std::string historico = tm.cut(reports::FontSpec{}, std::string(80, 'x'), 60);
  EXPECT_GT(historico.size(), 20u);
  EXPECT_TRUE(EmOrdem(
      textos, {"Lançamentos contábeis modificados por", "Armazenagem de Grãos", "01/02/2005 a 28/02/2005", "L1",
               "Pagamento   nota 12", "Alterado", "L2", "sem histórico", "Excluído", "L3", historico, "Total:", "3"}));
  for (const char* fora : {"L4", "L5"}) EXPECT_FALSE(EmOrdem(textos, {fora})) << fora;
  EXPECT_EQ(zz::AcaoAlterado("E"), "");
  f->FormKeyDown(Qt::Key_Escape);
  Processa();

  // A code of another length never matches the two characters of the origin.
  f = chama("AZX");
  f->Ed_Data1->SetText("01/02/2005");
  f->Ed_Data2->SetText("28/02/2005");
  vcl::testing::ScriptedDialogs dlg;
  dlg.expect(kSemDados, vcl::ModalResult::OK);
  f->BtClick(1);
  dlg.verify();
  EXPECT_EQ(zz::TituloModulo("AZX"), "");
}

}  // namespace

namespace {

// The Simples table: a block a year, the year bound as typed.
TEST_F(RegistrosTest, SimplesTableAllYearsOrOneYearWithItsBrackets) {
  // The Simples table lives in the Tabelas root.
  inst.Cria("", {"TbSimp"});
  inst.InsereVarias("TbSimp", {{{"ano_smp", "2005"}, {"ven_smp", "20"}, {"mf1_smp", "120000"}, {"eii_smp", "7,5"}},
                               {{"ano_smp", "2004"}, {"ven_smp", "10"}, {"ef19_smp", "2400000"}}});
  host::ChamaExportPadrao(fListagem_Simples, inst.host);
  zz::TForCfLisSimp* f = zz::ForCfLisSimp;
  ASSERT_TRUE(f);
  struct Caso {
    const char* ano;
    const char* mensagem;
    std::vector<std::string> textos;
    const char* ausente;
  } casos[] = {
      {"",
       nullptr,
       {"Armazem Central", "Listagem Tabela de Recolhimento - Simples", "2004", "10", "FAIXA 19", "2.400.000,00",
        "2005", "20", "MICRO EMPRESA", "120.000,00", "EMPRESA DE PEQUENO PORTE", "ICMS / ISSQN", "7,50", "Total:", "2"},
       nullptr},
      {"2004", nullptr, {"2004", "2.400.000,00", "Total:", "1"}, "120.000,00"},
      {"04", "Ano deve ser informado com 4 dígitos!", {}, nullptr},
      {"0000", "Ano inválido!", {}, nullptr},
      {"2003", "Não há tabelas do simples cadastradas!", {}, nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ano);
    f->Ed_Ano->setText(c.ano);
    vcl::testing::ScriptedDialogs dlg;
    if (c.mensagem) dlg.expect(c.mensagem, vcl::ModalResult::OK);
    // Cleared before each run, so the check sees only this run's fill.
    f->RbLb_Empresa->caption.clear();
    const int antes = host::counters().antesConsulta;
    f->BtClick(1);
    dlg.verify();
    // A year the form takes runs the host's routine and fills the company before the query,
    // rows or none.
    const bool vazio = c.mensagem && std::string(c.mensagem).rfind("Não há", 0) == 0;
    const bool aceito = !c.mensagem || vazio;
    if (aceito)
      EXPECT_GE(host::counters().antesConsulta, antes + 1);  // the page headers call it too
    else
      EXPECT_EQ(host::counters().antesConsulta, antes);
    if (vazio) {
      EXPECT_EQ(host::counters().antesConsulta, antes + 1);
    }
    EXPECT_EQ(f->RbLb_Empresa->caption, aceito ? "Armazem Central" : "");
    if (c.mensagem) continue;
    const reports::Document doc = f->LastDocument();
    const auto textos = doc.allTexts();
    EXPECT_TRUE(EmOrdem(textos, c.textos));
    if (c.ausente) {
      EXPECT_FALSE(EmOrdem(textos, {c.ausente}));
    }
    // The brackets' limits whole in their columns: cut, 2.400.000,00 reads 400.000,00.
    reports::TextMetrics tm;
    for (const reports::Page& pg : doc.pages)
      for (const reports::DrawItem& it : pg.items)
        if (it.text == "2.400.000,00" || it.text == "120.000,00") {
          EXPECT_FALSE(it.clip) << it.text;
          // The whole formatted text must fit the item's width.
          EXPECT_LE(tm.width(it.font, it.text), it.w + 1e-6) << it.text;
        }
    EXPECT_EQ(f->CurrentPage(), "Pg_Visualizacao");  // docked in its own form
    f->FormKeyDown(Qt::Key_Escape);
    Processa();
  }
}

}  // namespace

namespace {

int g_criacoes = 0;
// Counts the calls the product listing makes to the creation routine passed to it; one is expected
// at opening.
void Criacao() { ++g_criacoes; }

// The product listing's registries: products, groups and classifications in
// the central folder, stock and prices, titles and the input rows in the
// company's, kit rows in the central folder, tax models in Tabelas.
class ProdutosTest : public RegistrosTest {
 protected:
  // Products, groups, classifications and kits go in the central folder; stock, price titles and
  // inputs in the company's; tax models in the root.
  void SetUp() override {
    RegistrosTest::SetUp();
    inst.Cria("001", {"TbIte", "TbGru", "TbCla", "TbCit"});
    inst.Cria("002", {"TbSit", "TbTit", "TbCit"});
    inst.Cria("", {"TbMte"});
    // The service and the product without a type are there to be left out. The brand values
    // include an apostrophe, double quotes and a column name, to be matched only as bound texts.
    inst.InsereVarias("TbIte",
                      {{{"cdi_ite", "001.0001.0001"},
                        {"cdr_ite", "12A"},
                        {"nom_ite", "Parafuso"},
                        {"mar_ite", "O'HARA"},
                        {"mod_ite", "M1"},
                        {"tip_ite", "1"},
                        {"cla_ite", "1"},
                        {"mte_ite", "1"},
                        {"cus_ite", "2,5"},
                        {"bru_ite", "1,5"},
                        {"cho_ite", "A"},
                        {"cve_ite", "03"},
                        {"ncm_ite", "73181500"}},
                       {{"cdi_ite", "001.0002.0001"},
                        {"cdr_ite", "ABC"},
                        {"nom_ite", "Arruela"},
                        {"mar_ite", "SUL \"DOURADO\""},
                        {"mod_ite", "M2"},
                        {"tip_ite", "2"},
                        {"mte_ite", "9"}},
                       {{"cdi_ite", "002.0001.0001"}, {"cdr_ite", "3"}, {"nom_ite", "Cimento"}, {"mar_ite", "NOM_ITE"}},
                       {{"cdi_ite", "002.0001.0002"}, {"cdr_ite", "4"}, {"nom_ite", "Pintura"}, {"tip_ite", "3"}},
                       {{"cdi_ite", "002.0000.0001"},
                        {"cdr_ite", "5"},
                        {"nom_ite", "Tijolo"},
                        {"mar_ite", "NOM_ITE"},
                        {"tip_ite", "1"}},
                       {{"cdi_ite", "003.0005.0001"},
                        {"cdr_ite", "6"},
                        {"nom_ite", "Telha"},
                        {"mar_ite", "TELHAS"},
                        {"tip_ite", "1"}}},
                      "001");
    inst.InsereVarias("TbGru",
                      {{{"cod_gru", "001.0000"}, {"nom_gru", "Ferragens"}},
                       {{"cod_gru", "001.0001"}, {"nom_gru", "Parafusos"}},
                       {{"cod_gru", "002.0000"}, {"nom_gru", "Construção"}}},
                      "001");
    inst.InsereVarias("TbCla", {{{"cod_cla", "1"}, {"num_cla", "7318.15.00"}}}, "001");
    // The central kit table: Arruela is composed of two Parafuso.
    inst.InsereVarias(
        "TbCit", {{{"num_cit", "1"}, {"cip_cit", "001.0002.0001"}, {"cif_cit", "001.0001.0001"}, {"qtd_cit", "2"}}},
        "001");
    // Parafuso has physical 10, reserved 3 and pending 1, so the report shows 7,00 available.
    // Arruela has only 2 reserved and shows -2,00.
    inst.InsereVarias("TbSit",
                      {{{"ite_sit", "001.0001.0001"},
                        {"vl1_sit", "10"},
                        {"vl3_sit", "30"},
                        {"sfi_sit", "10"},
                        {"sre_sit", "3"},
                        {"spe_sit", "1"},
                        {"des_sit", "5"}},
                       {{"ite_sit", "001.0002.0001"}, {"sre_sit", "2"}}},
                      "002");
    inst.InsereVarias("TbTit", {{{"cod_tit", "1"}, {"p01_tit", "Varejo"}}}, "002");
    inst.InsereVarias("TbMte", {{{"cod_mte", "1"}, {"nom_mte", "Tributado"}}});
    for (auto [t, nome, pasta] : {std::tuple{&estoques, "TbSit", "002"}, std::tuple{&titulos, "TbTit", "002"}}) {
      t->DatabaseName = inst.tabelas + "/" + pasta;
      t->TableName = nome;
      t->Open();
    }
    mte.DatabaseName = inst.tabelas;
    mte.TableName = "TbMte";
    mte.Open();
    // Distinct non-empty brands and models from TBITE in NomeBanco. The rows give four brands and
    // two models.
    for (auto [q, campo] : {std::pair{&marcas, "MAR_ITE"}, std::pair{&modelos, "MOD_ITE"}}) {
      q->DatabaseName = inst.host.nomeBanco;
      q->SQL.Add(std::string("SELECT DISTINCT ") + campo + " FROM TBITE WHERE " + campo + " <> '' ORDER BY 1");
      q->Open();
    }
    // The pick list and the creation count start empty for every test.
    g_escolha.clear();
    g_criacoes = 0;
  }
  // cfg_emp of the company the host has open.
  void Configuracao(const std::string& cfg) {
    inst.host.empresa.Edit();
    inst.host.empresa.FieldByName("cfg_emp")->SetAsString(cfg);
    inst.host.empresa.Post();
  }
  // Hands over the host's datasets and the fixture's tables by address, with the test's pick list
  // and creation routine.
  zz::TForCfItem* Chama() {
    bde::TDataSet* emp = &inst.host.empresa;
    bde::TDataSet* opr = &inst.host.operador;
    bde::TDataSet *gru = &grupos, *mt = &mte, *tit = &titulos, *pro = &produtos, *est = &estoques, *mar = &marcas,
                  *mod = &modelos;
    bde::TSession* ses = inst.host.sessao;
    fListagem_Produtos_CM(&emp, &opr, &gru, &mt, &tit, &pro, &est, &mar, &mod, &ses, "AZ", host::ProcTrataErro,
                          host::ProcGravaErroSQL, host::ProcAntesConsulta, host::ProcPrimeiraLetraMaiuscula, Escolhe,
                          host::ProcAtivacao, host::ProcIconeForm, host::FuncFormatoDecimal, Criacao,
                          inst.host.nomeBanco, inst.host.diretorioDados, 0, 3, 3, host::ProcAbreTabelasForm,
                          host::ProcFechaTabelasForm, host::ProcLiberaListaTabelas, host::FuncAtivacao,
                          host::ProcFechamento);
    return zz::ForCfItem;
  }
  // A run on the screen; the docked preview's texts.
  std::vector<std::string> Visualiza(zz::TForCfItem* f) {
    vcl::testing::ScriptedDialogs semDialogos;
    QTest::mouseClick(f->Bt1, Qt::LeftButton);
    Processa();
    EXPECT_EQ(f->CurrentPage(), "Pg_Visualizacao");
    EXPECT_NE(reports::TFPreview::dockedIn(f->Pn_Parent), nullptr);
    EXPECT_EQ(vcl::cursorDepth(), 0);
    std::vector<std::string> textos = f->LastDocument().allTexts();
    f->FormKeyDown(Qt::Key_Escape);
    Processa();
    return textos;
  }
  bde::TTable produtos, grupos, titulos, mte, estoques;
  bde::TQuery marcas, modelos;
};

TEST_F(ProdutosTest, TheNormalModelWithPricesStockKitsAndInputsOfEachProduct) {
  // Position 14 is "S", so stock figures are shown.
  Configuracao("NNNNNNNNNNNNNS");
  zz::TForCfItem* f = Chama();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->objectName().toStdString(), "ForCfItem");
  EXPECT_EQ(f->windowTitle().toStdString(), "Listagem de Produtos");
  EXPECT_EQ(f->Bt1->objectName().toStdString(), "BtCfItem1");
  EXPECT_EQ(f->Bt2->text().toStdString(), "&Impressora");
  EXPECT_EQ(g_criacoes, 1);
  // The opening calls ProcAntesConsulta once, before any run.
  EXPECT_EQ(host::counters().antesConsulta, 1);
  const std::string nb = inst.host.nomeBanco;
  EXPECT_EQ(host::counters().tabelasAbertas,
            (std::vector<std::string>{"TbSit@" + nb, "TbIte@" + nb, "TbGru@" + nb, "TbTit@" + nb, "TbMte@Tabelas"}));
  EXPECT_TRUE(f->ExibeSaldos);

  // Services and products without a type never; reduced codes with letters
  // sort first in the numeric order ("ABC" as 0, "12A" as 12).
  f->Rg_Ordem->SetItemIndex(2);
  auto textos = Visualiza(f);
  EXPECT_TRUE(EmOrdem(textos, {"Armazem Central",
                               "Listagem de Produtos",
                               "Varejo",
                               "Preço2",
                               "Preço3",
                               "Físico",
                               "Reservado",
                               "ABC",
                               "Arruela",
                               "SUL \"DOURADO\"",
                               "-2,00",
                               "Composição do Produto",
                               "12A",
                               "Parafuso",
                               "2,00",
                               "5",
                               "Tijolo",
                               "0,00",
                               "6",
                               "Telha",
                               "12A",
                               "Parafuso",
                               "O'HARA",
                               "Tributado",
                               "2,500",
                               "10,000",
                               "30,000",
                               "7318.15.00",
                               "7,00",
                               "1,00",
                               "10,00",
                               "3,00",
                               "Número de produtos total",
                               "4"}));
  // The service and the product without a type never print. No input report and no group caption
  // appear without their boxes.
  for (const char* nunca : {"Cimento", "Pintura", "Relatorio de Insumos", "Grupo"})
    EXPECT_FALSE(EmOrdem(textos, {nunca})) << nunca;
  // Only Arruela has a kit, so the composition block prints once.
  EXPECT_EQ(std::count(textos.begin(), textos.end(), "Composição do Produto"), 1);

  // Each product shows its own inputs only; the group captions with the grouping.
  f->Cb_Insumos->setChecked(true);
  f->Cb_LisCom->setChecked(false);
  f->CB_AgruparGrupo->setChecked(true);
  // Inputs of Parafuso in the company's TbCit, which is a file apart from the central kit table:
  // Tijolo with quantity 3, and Telha.
  inst.InsereVarias("TbCit",
                    {{{"num_cit", "1"},
                      {"cip_cit", "001.0001.0001"},
                      {"cif_cit", "002.0000.0001"},
                      {"qtd_cit", "3"},
                      {"tip_cit", "S"}},
                     {{"num_cit", "2"},
                      {"cip_cit", "001.0001.0001"},
                      {"cif_cit", "003.0005.0001"},
                      {"qtd_cit", "1"},
                      {"tip_cit", "N"}}},
                    "002");
  f->Rg_Ordem->SetItemIndex(0);
  textos = Visualiza(f);
  EXPECT_TRUE(EmOrdem(textos, {"Grupo", "SubGrupo", "Parafuso", "Relatorio de Insumos", "002.0000.0001", "Tijolo",
                               "3,00", "Arruela", "Tijolo", "Telha", "Número de produtos total", "4"}));
  // Only Parafuso has inputs, so their block prints once.
  EXPECT_EQ(std::count(textos.begin(), textos.end(), "Relatorio de Insumos"), 1);
  EXPECT_FALSE(EmOrdem(textos, {"Composição do Produto"}));
  // The inputs query reads TBITE from NomeBanco by its full quoted path.
  EXPECT_TRUE(f->QInsumo.Text().find("FROM (\"" + inst.host.nomeBanco + "\\TBITE.db\" ITE LEFT JOIN") !=
              std::string::npos);

  // With inputs somewhere but no product: no warning, an empty report.
  g_escolha = {"999.9999.9999"};
  f->Cb_SelItem->click();
  textos = Visualiza(f);
  EXPECT_TRUE(EmOrdem(textos, {"Listagem de Produtos", "Número de produtos total", "0"}));

  // The printer, routed to a PDF.
  f->Cb_SelItem->click();
  const std::string pdf = inst.base + "produtos.pdf";
  zz::SetPrinterChooser([pdf](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(pdf));
    return true;
  });
  QTest::mouseClick(f->Bt2, Qt::LeftButton);
  EXPECT_EQ(f->CurrentPage(), "Pg_Config");
  EXPECT_TRUE(
      EmOrdem(Linhas(reports::testing::ReadPdfText(pdf)), {"Listagem de Produtos", "Número de produtos total"}));

  // Without "S" at position 14 the physical and reserved stock are hidden.
  zz::LiberaForms();
  Configuracao("NNNNNNNNNNNNNNN");
  f = Chama();
  EXPECT_FALSE(f->ExibeSaldos);
  textos = Visualiza(f);
  EXPECT_FALSE(EmOrdem(textos, {"Físico"}));
  EXPECT_FALSE(EmOrdem(textos, {"Reservado"}));
  // Without the stock option, available and pending still show.
  EXPECT_TRUE(EmOrdem(textos, {"Disponível", "Pendente"}));
}

// No product and no input anywhere: the warning, nothing printed.
TEST_F(ProdutosTest, NothingFoundGivesTheWarningAndAFailedQueryItsLog) {
  zz::TForCfItem* f = Chama();
  ASSERT_TRUE(f);
  // No product matches and this test has no inputs, so the run ends in the warning.
  g_escolha = {"999.9999.9999"};
  f->Cb_SelItem->click();
  {
    vcl::testing::ScriptedDialogs dlg;
    dlg.expect(kNenhum, vcl::ModalResult::OK);
    f->BtClick(1);
    dlg.verify();
    EXPECT_EQ(dlg.calls().at(0).type, vcl::DlgType::Warning);
  }
  EXPECT_EQ(f->CurrentPage(), "Pg_Config");
  zz::Pool().ProcTrataErro = TrataErro;
  zz::Pool().ProcGravaErroSQL = GravaErroSQL;
  struct Caso {
    const char* pasta;
    const char* tabela;
    std::vector<std::string> guarda;
  } casos[] = {
      {"002",
       "TbCit.db",
       {"GravaErroSQL QInsumo ForCfItem", "TrataErro Não foi possível realizar consulta de insumos SQL."}},
      {"002", "TbSit.db", {"GravaErroSQL QProd ForCfItem", "TrataErro Não foi possível realizar consulta."}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tabela);
    const QString arq = QString::fromStdString(inst.tabelas + "/" + c.pasta + "/" + c.tabela);
    ASSERT_TRUE(QFile::rename(arq, arq + ".x"));
    g_guarda.clear();
    vcl::testing::ScriptedDialogs semDialogos;
    f->BtClick(1);
    EXPECT_EQ(g_guarda, c.guarda);
    EXPECT_EQ(f->CurrentPage(), "Pg_Config");
    EXPECT_EQ(vcl::cursorDepth(), 0);
    ASSERT_TRUE(QFile::rename(arq + ".x", arq));
  }
  // The kit table: reported without a log, nothing printed.
  zz::LiberaForms();
  // The central kit table is opened as a table: its failure gives TrataErro alone, with no SQL
  // log.
  const QString kit = QString::fromStdString(inst.tabelas + "/001/TbCit.db");
  ASSERT_TRUE(QFile::rename(kit, kit + ".x"));
  f = Chama();
  zz::Pool().ProcTrataErro = TrataErro;
  zz::Pool().ProcGravaErroSQL = GravaErroSQL;
  g_guarda.clear();
  f->BtClick(1);
  EXPECT_EQ(g_guarda, std::vector<std::string>{
                          "TrataErro Não foi possível abrir tabela de relacionamento de produtos compostos!"});
  EXPECT_EQ(f->CurrentPage(), "Pg_Config");
  ASSERT_TRUE(QFile::rename(kit + ".x", kit));
}

// Every chosen value a parameter: products, groups and subgroups, brands.
TEST_F(ProdutosTest, SelectionsAreBoundAndTheTicksStayAtActivation) {
  // The pick list adds to the keys chosen before: a new form for each case.
  struct Caso {
    QCheckBox* zz::TForCfItem::*caixa;  // nullptr: the brands ticked
    std::vector<std::string> escolha;
    std::vector<std::string> linhas;
    std::vector<std::string> produtos;
  } casos[] = {
      {&zz::TForCfItem::Cb_SelItem, {"001.0001.0001"}, {" AND ( ITE.CDI_ITE = :Produto1)"}, {"Parafuso"}},
      {&zz::TForCfItem::Cb_SelItem,
       {"001.0001.0001", "002.0000.0001", "003.0005.0001"},
       {" AND ( ITE.CDI_ITE IN (", ":Produto1, ", ":Produto2, ", ":Produto3 ) )"},
       {"Parafuso", "Telha", "Tijolo"}},
      {&zz::TForCfItem::Cb_SelGru,
       {"001.0000", "003.0005"},
       {" AND (", "(SUBSTRING(ITE.CDI_ITE FROM 1 FOR 3) = :Grupo1)", " OR ",
        "(SUBSTRING(ITE.CDI_ITE FROM 1 FOR 8) = :Grupo2)", ")"},
       {"Arruela", "Parafuso", "Telha"}},
      {nullptr,
       {"NOM_ITE", "O'HARA", "SUL \"DOURADO\""},
       {" AND ( ITE.MAR_ITE IN (:Marca1, :Marca2, :Marca3 ) )"},
       {"Arruela", "Parafuso", "Tijolo"}},
  };
  const std::vector<std::string> todos = {"Arruela", "Parafuso", "Telha", "Tijolo"};
  zz::TForCfItem* f = nullptr;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.linhas.at(0));
    // A new form per case, since the pick list adds to the keys the form kept.
    zz::LiberaForms();
    f = Chama();
    ASSERT_TRUE(f);
    // Kits off, so product names appear only in their own rows.
    f->Cb_LisCom->setChecked(false);
    g_escolha = c.escolha;
    if (c.caixa) {
      (f->*c.caixa)->click();
      EXPECT_TRUE((f->*c.caixa)->isChecked());
    } else {
      for (const std::string& m : c.escolha) {
        // Each brand must match exactly one item, quotes included.
        auto achados = f->ClbMarca->findItems(QString::fromStdString(m), Qt::MatchExactly);
        ASSERT_EQ(achados.size(), 1);
        achados[0]->setCheckState(Qt::Checked);
      }
      EXPECT_EQ(f->QtdMarcas, 3);
    }
    const auto textos = Visualiza(f);
    std::vector<std::string> sql;
    for (int i = 0; i < f->QProd.SQL.Count(); ++i) sql.push_back(f->QProd.SQL[i]);
    EXPECT_TRUE(EmOrdem(sql, c.linhas)) << f->QProd.Text();
    // Each of the four products must appear exactly when the case expects it.
    for (const std::string& p : todos)
      EXPECT_EQ(EmOrdem(textos, {p}), std::count(c.produtos.begin(), c.produtos.end(), p) == 1) << p;
    EXPECT_TRUE(EmOrdem(textos, {"Número de produtos total", std::to_string(c.produtos.size())}));
  }
  // Opening the form again from the host refills the lists and keeps the
  // ticks and the brand condition.
  f->FormActivate();
  EXPECT_EQ(f->QtdMarcas, 3);
  int marcadas = 0;
  for (int i = 0; i < f->ClbMarca->count(); ++i) marcadas += f->ClbMarca->item(i)->checkState() == Qt::Checked;
  EXPECT_EQ(marcadas, 3);
  // The two distinct models.
  EXPECT_EQ(f->ClbModelo->count(), 2);
  EXPECT_TRUE(EmOrdem(Visualiza(f), {"Número de produtos total", "3"}));
  EXPECT_NE(f->QProd.Text().find(":Marca3"), std::string::npos);
}

// The card with group names and quantities, the simplified list shaded.
TEST_F(ProdutosTest, TheCardAndTheSimplifiedModels) {
  Configuracao("NNNNNNNNNNNNNS");
  zz::TForCfItem* f = Chama();
  ASSERT_TRUE(f);
  // Type 1 is the card, laid out 210 wide.
  f->Rg_Tipo->SetItemIndex(1);
  auto textos = Visualiza(f);
  EXPECT_EQ(f->LastDocument().pages.at(0).width, 210);
  // The card shows group and subgroup codes with their names. A product filed directly under a
  // group, such as Telha's 003.0005, shows the codes without names. Stock is printed with three
  // decimals.
  EXPECT_TRUE(EmOrdem(textos, {"Ficha de Produtos",
                               "CÓDIGO REDUZIDO",
                               "ABC",
                               "GRUPO",
                               "SUBGRUPO",
                               "001.0000",
                               "Ferragens",
                               "001.0002",
                               "EST. FÍSICO",
                               "-2,000",
                               "12A",
                               "Parafuso",
                               "001.0000",
                               "Ferragens",
                               "001.0001",
                               "Parafusos",
                               "Tributado",
                               "7318.15.00",
                               "5,00",
                               "A03",
                               "10,000",
                               "3,000",
                               "1,000",
                               "7,000",
                               "CUSTO",
                               "Varejo",
                               "Preço2",
                               "Preço3",
                               "2,500",
                               "10,000",
                               "30,000",
                               "6",
                               "Telha",
                               "003.0000",
                               "003.0005",
                               "TELHAS",
                               "Número de produtos",
                               "4"}));
  EXPECT_FALSE(EmOrdem(textos, {"Armazem Central"}));  // its company label is never filled

  // Type 2 is the simplified list: the raw NCM next to the classification number.
  f->Rg_Tipo->SetItemIndex(2);
  textos = Visualiza(f);
  EXPECT_TRUE(EmOrdem(textos, {"Listagem de Produtos", "Cód. Reduzido", "NCM", "Arruela", "Parafuso", "O'HARA",
                               "7318.15.00", "73181500", "Telha", "Tijolo"}));
  std::vector<reports::Rgb> fundos;
  // The filled rectangles of the first page.
  for (const auto& it : f->LastDocument().pages.at(0).items)
    if (it.kind == reports::ItemKind::Rect && it.fill != reports::kNone) fundos.push_back(it.fill);
  // Two fills alternate over four rows.
  EXPECT_EQ(fundos, (std::vector<reports::Rgb>{0xFFB4B4B4, 0xFFFFFFFF, 0xFFB4B4B4, 0xFFFFFFFF}));
}

}  // namespace

namespace {

// The date edits of the index, batch, changed-entry, protocol and process
// listings: Enter moves on (only past a date the host accepts), Up goes
// back, and leaving the last date checks it and puts the focus back.
TEST_F(RegistrosTest, DateEditsEnterUpAndTheChecksOnLeaving) {
  inst.Cria("001", {"TbCli", "TbSitua"});
  inst.Cria("", {"TbOrg"});
  // padrao opens a listing through the standard export; propria through the host's own call by
  // name.
  auto padrao = [this](zz::TStandardExport fn) { host::ChamaExportPadrao(fn, inst.host); };
  auto propria = [this](auto* fn, const char* nome) {
    host::ChamaListagemPropria(reinterpret_cast<void*>(fn), nome, inst.host);
  };
  const char* const kDatas = "Há um erro no intervalo de Datas.\nA 2º Data não pode ser menor que a 1º Data!";
  struct Caso {
    const char* nome;
    std::function<zz::TListingForm*()> abre;
    const char* ed1;
    const char* ed2;
    const char* saidaInvalida;  // leaving the first edit with no date; nullptr: silent
    const char* texto2;         // a second date that its check refuses
    const char* mensagem;       // what it says then; nullptr: the host's check alone
  } casos[] = {
      {"Ufir",
       [&] {
         padrao(fListagem_Ufir);
         return zz::ForCfUfir;
       },
       "Ed_DtIni", "Ed_DtFin", "Data inválida!", "01/02/2024",
       "Há um erro no intervalo da Data de Vencimento.\nA 2º Data não pode ser maior que a 1º Data!"},
      {"Upf",
       [&] {
         padrao(fListagem_Upf);
         return zz::ForCfUpf;
       },
       "Ed_DtIni", "Ed_DtFin", "Data inválida!", "31/02/2024", "Data inválida!"},
      {"Lot",
       [&] {
         padrao(fListagem_Lot);
         return zz::ForCFLot;
       },
       "Ed_Inicial", "Ed_Final", nullptr, "31/02/2024", nullptr},
      {"Rastreamento",
       [&] {
         propria(fListagem_Rastreamento, "fListagem_Rastreamento");
         return zz::ForCfRastreamento;
       },
       "Ed_Data1", "Ed_Data2", nullptr, "01/02/2024", kDatas},
      {"Prot",
       [&] {
         propria(fListagem_Protocolos, "fListagem_Protocolos");
         return zz::ForCfProt;
       },
       "Ed_Data1", "Ed_Data2", nullptr, "01/02/2024", kDatas},
      {"PPd",
       [&] {
         propria(fListagem_Processos, "fListagem_Processos");
         return zz::ForCfPPd;
       },
       "Ed_Data1", "Ed_Data2", nullptr, "01/02/2024",
       "Há um erro no intervalo de Datas de Abertura.\nA 2º Data não pode ser menor que a 1º Data!"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    zz::TListingForm* f = c.abre();
    ASSERT_TRUE(f);
    // The window must be active for setFocus and key clicks to move the focus.
    QApplication::setActiveWindow(f);
    Processa();
    // The edits are found by objectName, which differs per listing.
    auto* ed1 = f->findChild<vcl::TMaskEdit*>(c.ed1);
    auto* ed2 = f->findChild<vcl::TMaskEdit*>(c.ed2);
    ASSERT_TRUE(ed1 && ed2);
    ed1->SetText("01/03/2024");
    ed2->SetText("31/03/2024");

    // Enter past a date the host refuses: the focus stays.
    ed1->setFocus();
    ed1->SetText("31/02/2024");
    {
      vcl::testing::ScriptedDialogs dlg;
      if (c.saidaInvalida) dlg.expect(c.saidaInvalida, vcl::ModalResult::OK);
      QTest::keyClick(ed1, Qt::Key_Return);
      dlg.verify();
    }
    EXPECT_EQ(f->focusWidget(), ed1);
    // A good date: Enter moves on, Up on the second date comes back.
    ed1->SetText("01/03/2024");
    {
      vcl::testing::ScriptedDialogs semDialogos;
      QTest::keyClick(ed1, Qt::Key_Return);
      EXPECT_EQ(f->focusWidget(), ed2);
      QTest::keyClick(ed2, Qt::Key_Up);
      EXPECT_EQ(f->focusWidget(), ed1);
    }
    // Leaving the second date with what its check refuses.
    ed2->setFocus();
    ed2->SetText(c.texto2);
    {
      vcl::testing::ScriptedDialogs dlg;
      if (c.mensagem) dlg.expect(c.mensagem, vcl::ModalResult::OK);
      // Tab leaves the second edit; its check refuses and puts the focus back.
      QTest::keyClick(ed2, Qt::Key_Tab);
      dlg.verify();
    }
    EXPECT_EQ(f->focusWidget(), ed2);
    EXPECT_EQ(f->CurrentPage(), "Pg_Config");
    zz::LiberaForms();
  }

  // Two of these forms open at once each keep their own keys, whichever
  // opened last and whichever closes first.
  padrao(fListagem_Ufir);
  padrao(fListagem_Upf);
  // With both forms open, Enter in each one's first date must move to that form's own second date.
  for (zz::TListagemPeriodo* f :
       {static_cast<zz::TListagemPeriodo*>(zz::ForCfUfir), static_cast<zz::TListagemPeriodo*>(zz::ForCfUpf)}) {
    QApplication::setActiveWindow(f);
    Processa();
    f->Ed_DtIni->setFocus();
    QTest::keyClick(f->Ed_DtIni, Qt::Key_Return);
    EXPECT_EQ(f->focusWidget(), f->Ed_DtFin) << f->objectName().toStdString();
  }
  // Closing UFIR first must not disturb the keys of UPF.
  zz::ForCfUfir->close();
  Processa();
  zz::TListagemPeriodo* upf = zz::ForCfUpf;
  QApplication::setActiveWindow(upf);
  Processa();
  upf->Ed_DtFin->setFocus();
  QTest::keyClick(upf->Ed_DtFin, Qt::Key_Up);
  EXPECT_EQ(upf->focusWidget(), upf->Ed_DtIni);
  zz::LiberaForms();
}

}  // namespace

namespace {

// The keys of "Composição dos Kits" and "Produtos": Enter on, Up back, Page
// Down "Visualizar", Esc "Sair"; each key swallowed.
TEST_F(ProdutosTest, TheCheckBoxKeysMoveRunAndClose) {
  zz::TForCfItem* f = Chama();
  ASSERT_TRUE(f);
  QApplication::setActiveWindow(f);
  Processa();
  f->Cb_LisCom->setFocus();
  const bool marcado = f->Cb_LisCom->isChecked();
  // Enter moves the focus without toggling the box.
  QTest::keyClick(f->Cb_LisCom, Qt::Key_Return);
  EXPECT_NE(f->focusWidget(), f->Cb_LisCom);
  EXPECT_EQ(f->Cb_LisCom->isChecked(), marcado);
  f->Cb_SelItem->setFocus();
  // Up moves back without ticking; a tick would have opened the pick list.
  QTest::keyClick(f->Cb_SelItem, Qt::Key_Up);
  EXPECT_NE(f->focusWidget(), f->Cb_SelItem);
  EXPECT_FALSE(f->Cb_SelItem->isChecked());
  {
    vcl::testing::ScriptedDialogs semDialogos;
    // Page Down runs the screen report.
    QTest::keyClick(f->Cb_SelItem, Qt::Key_PageDown);
    EXPECT_EQ(f->CurrentPage(), "Pg_Visualizacao");
    EXPECT_TRUE(EmOrdem(f->LastDocument().allTexts(), {"Listagem de Produtos", "Número de produtos total"}));
  }
  f->FormKeyDown(Qt::Key_Escape);
  Processa();
  QPointer<zz::TForCfItem> g = f;
  const int fechamentos = host::counters().fechamento;
  // Esc on a box of the options page closes the form, with ProcFechamento called once.
  QTest::keyClick(f->Cb_LisCom, Qt::Key_Escape);
  Processa();
  EXPECT_TRUE(g.isNull());
  EXPECT_EQ(host::counters().fechamento, fechamentos + 1);
}

}  // namespace
