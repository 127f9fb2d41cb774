/*
 * Lists agencies in landscape, two rows per record, from TbOrg in the tables database. A
 * Selecionar box holds the Órgãos checkbox. Ticking it lets the user pick agency codes into
 * OrgaosSelecionados, and while it stays ticked MontaFiltro restricts the query to them. The
 * constructor asks for TbOrg through PedeTabelas, and the destructor hands the form's object name
 * to the host's table-closing procedure.
 */
#include "zuduzaver/forms/UniCfOrg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "platform/bde/dataset.h"

namespace zz {

TForCfOrg* ForCfOrg = nullptr;

namespace {
const TDescricaoListagem kOrg = TabelaDeCodigos({
    .classe = "TForCfOrg",
    .curto = "Org",
    .caption = "Listagem Órgãos / Entidades",
    .titulo = "Listagem de Orgãos / Entidades",
    .documento = "Org_Ent",
    .consulta = "QOrg",
    .banco = TBanco::Tabelas,
    .sql = {"Select * from TbOrg"},
    .ordens = {{"Código", "Order by Cod_Org"}, {"Alfabética", "Order by Nom_Org"}},
    .mensagemErro = "Não foi possível abrir consulta de Orgãos / Entidades!",
    .paisagem = true,
    .margemInferior = 7,
    .colunas = {{{0, 14, "Código", "COD_ORG", true},
                 {16, 80, "Nome", "NOM_ORG"},
                 {98, 80, "Endereço", "END_ORG"},
                 {180, 20, "Nro.", "NRO_ORG"},
                 {202, 60, "Complemento", "COM_ORG"}},
                {{16, 50, "Bairro", "BAI_ORG"},
                 {68, 50, "Cidade", "CID_ORG"},
                 {120, 10, "Uf", "UF_ORG"},
                 {132, 22, "Cep", "CEP_ORG"},
                 {156, 35, "Telefone", "FON_ORG"},
                 {193, 60, "Contato", "CON_ORG"}}},
    .rodape = TRodape::MenosUltima,
});
}  // namespace

TForCfOrg::TForCfOrg() : TListagemDescrita(kOrg) {
  auto* caixa = new QGroupBox("Selecionar", Pg_Config);
  auto* vl = new QVBoxLayout(caixa);
  CbOrgaos = new QCheckBox("Órgãos", caixa);
  CbOrgaos->setObjectName("CbOrgaos");
  vl->addWidget(CbOrgaos);
  // Index 1 places the box after the first item already on the configuration layout.
  configLayout_->insertWidget(1, caixa);
  connect(CbOrgaos, &QCheckBox::clicked, this, [this] { CbOrgaosClick(); });
  PedeTabelas({new TTabela(Pool().TabOrgaos, "TbOrg", Pasta(TBanco::Tabelas))});
}

TForCfOrg::~TForCfOrg() {
  // Called only when the host supplied the procedure.
  if (TProcFechaTabelasForm fecha = Pool().ProcFechaTabelasForm) fecha(objectName().toStdString());
}

// Ticking asks for agencies, added to those chosen before; unticking keeps them.
void TForCfOrg::CbOrgaosClick() {
  if (CbOrgaos->isChecked())
    SelecionaChaves("Seleciona Órgãos/Entidades", Pool().TabOrgaos, {"cod_org", "nom_org"}, OrgaosSelecionados);
}

void TForCfOrg::MontaFiltro(bde::TQuery& q) {
  // Opens with Where because the descriptor's SQL has no WHERE clause, unlike the processes
  // listing, which appends with AND.
  if (CbOrgaos->isChecked()) FiltroChaves(q, "Cod_Org", "Orgao", OrgaosSelecionados, "Where ", "))");
}

}  // namespace zz
