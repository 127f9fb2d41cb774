/*
 * Lists the companies table in a landscape report. The constructor adds an order choice to the
 * config page and lays the report out once. The query selects every column of TBEMP, adds the
 * order line for the ticked radio item and runs against the current company's database.
 */
#include "zuduzaver/forms/UniCfEmp.h"

#include <QVBoxLayout>

#include "zuduzaver/UniDeclara.h"

namespace zz {

TForCfEmp* ForCfEmp = nullptr;

TForCfEmp::TForCfEmp() : TListingForm("TForCfEmp", "Emp", "Listagem de Empresas") {
  Rg_Ordem = new TRadioGroup("Ordem", {"Alfabética", "Códigos"}, 2, Pg_Config);
  Rg_Ordem->setObjectName("Rg_Ordem");
  Rg_Ordem->SetItemIndex(0);
  configLayout_->insertWidget(0, Rg_Ordem);
  MontaRelatorio();
}

// The database name is taken from the company the pool marks as current each time it is asked, not
// fixed at construction.
std::string TForCfEmp::QueryDatabaseName() { return DatabaseNameOf(Pool().EmpresaAtual); }

void TForCfEmp::MontaSQL(bde::TQuery& q) {
  q.SQL.Add("SELECT *");
  q.SQL.Add("FROM TBEMP");
}

// Index 0, the radio's starting choice "Alfabética", orders by name and index 1 by code. Any other
// index returns an empty string.
std::string TForCfEmp::LinhaOrdem(int index) {
  switch (index) {
    case 0:
      return "ORDER BY NOM_EMP";
    case 1:
      return "ORDER BY COD_EMP";
    default:
      return {};
  }
}

TOpenVariant TForCfEmp::Variante() const { return TOpenVariant::MessageThenLog; }
std::string TForCfEmp::MensagemErro() const { return "Erro na consulta aos dados!"; }

void TForCfEmp::MontaRelatorio() {
  using namespace reports;
  Report.page.landscape = true;
  Report.page.marginBottom = 7;
  Report.passes = 2;
  MontaCabecalho("Listagem de Empresas", 31);
  Report.detail.height = 13;
  // Each inner list is one printed line of columns, given as left position, width, caption and
  // field. Only the code column carries the extra true flag.
  MontaColunas({{{0, 15, "Código", "COD_EMP", true},
                 {17, 70, "Nome", "NOM_EMP"},
                 {89, 70, "Endereço", "END_EMP"},
                 {161, 15, "Nro.", "NRO_EMP"},
                 {178, 50, "Complemento", "COM_EMP"},
                 {230, 54, "Bairro", "BAI_EMP"}},
                {{17, 70, "Cidade", "CID_EMP"},
                 {89, 25, "CEP", "CEP_EMP"},
                 {116, 10, "Uf", "UF_EMP"},
                 {128, 40, "Telefone", "FON_EMP"},
                 {170, 40, "Fax", "FAX_EMP"}},
                {{17, 45, "CNPJ", "CGC_EMP"},
                 {64, 35, "CPF", "CPF_EMP"},
                 {101, 45, "Inscrição Estadual", "INE_EMP"},
                 {148, 45, "Inscrição Municipal", "INM_EMP"}}});
  MontaTotal("Total :");
}

}  // namespace zz
