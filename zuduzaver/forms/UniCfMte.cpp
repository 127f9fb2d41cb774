/*
 * Prints tax models in landscape from the host's FonteModelosDetalhe source, one row per model.
 * The constructor hand-adds what plain columns cannot hold: grouped header captions, a description
 * variable, exemption checkboxes, and five setting checkboxes under the letters A to E. A summary
 * legend explains those letters. Each row's description comes from Var_DescricaoCalc, which looks
 * the row's code up in the host's models table; PreparaImpressao indexes that table by cod_mte
 * before printing.
 */
#include "zuduzaver/forms/UniCfMte.h"

#include "platform/bde/field.h"
#include "platform/bde/table.h"

namespace zz {

TForCfMte* ForCfMte = nullptr;

namespace {
// Positive and negative sections, both with thousands grouping and two decimals.
const char* const kPercentual = "#,0.00;-#,0.00";

const TDescricaoListagem kMte{
    .classe = "TForCfMte",
    .curto = "Mte",
    .caption = "Listagem de Modelos Tributários",
    .titulo = "Listagem de Modelos Tributários",
    .documento = "ListMte",
    .consulta = "QueryMte",
    .vazio = TVazio::Aviso,
    .mensagemVazio = "Nenhum modelo tributário cadastrado para a impressão!",
    .ativacaoCompleta = false,
    .soltura = TSoltura::Depois,
    .paisagem = true,
    .alturaCabecalho = 27.5,
    .alturaDetalhe = 5,
    .colunas = {{{0, 14, "Código", "COD_MTE", true},
                 {88, 18, "UF / País", "UF_MTE"},
                 {108, 10, "ST", "SIT_MTE", true},
                 {120, 18, "Alíquota", "ICM_MTE", true, kPercentual},
                 {140, 18, "Redução", "RED_MTE", true, kPercentual},
                 {172, 18, "Alíquota", "SUB_MTE", true, kPercentual},
                 {192, 18, "% Cálculo", "IND_MTE", true, kPercentual},
                 {212, 18, "Alíquota", "IPI_MTE", true, kPercentual},
                 {246, 18, "Alíquota", "ISS_MTE", true, kPercentual}}},
    .total = nullptr,
    .fonte = [] { return Pool().FonteModelosDetalhe; },
    .tabelaHost = &TPool::TabModelosTributarios,
    .rodape = TRodape::Todas,
};
}  // namespace

TForCfMte::TForCfMte() : TListagemDescrita(kMte) {
  using namespace reports;
  Band& h = Report.pageHeader;
  auto rotulo = [&h](double x, double y, double w, const char* t) {
    h.add<Label>(Box{x, y, w, 4}, t).font.bold = true;
  };
  // Captions at height 14 name the tax groups; those at 18 are single sub-captions such as
  // Descrição and Isento.
  rotulo(16, 18, 70, "Descrição");
  rotulo(120, 14, 40, "ICMS");
  rotulo(160, 18, 10, "Isento");
  rotulo(172, 14, 40, "SUBST. TRIBUTÁRIA");
  rotulo(212, 14, 30, "IPI");
  rotulo(232, 18, 12, "Isento");
  rotulo(246, 14, 18, "ISSQN");
  // Over the five settings' boxes, centred; wider than they are, so it reads at 6 pt at least.
  auto& config = h.add<Label>(Box{262, 14, 22, 4}, "CONFIGURAÇÕES");
  config.font.bold = true;
  config.align = Align::Center;
  Var_Descricao = &Report.detail.add<Variable>(Box{16, 0.5, 70, 4});
  Var_Descricao->name = "Var_Descricao";
  Var_Descricao->onCalc = [this](Value& v) { v = Var_DescricaoCalc(); };
  // "S" ticks, "N" clears.
  Report.detail.add<CheckBox>(Box{162, 0.5, 4, 4}, "IIC_MTE");
  Report.detail.add<CheckBox>(Box{234, 0.5, 4, 4}, "IIP_MTE");
  const char* letras[] = {"A", "B", "C", "D", "E"};
  const char* campos[] = {"CF1_MTE", "CF2_MTE", "CF3_MTE", "CF4_MTE", "OUT_MTE"};
  for (int k = 0; k < 5; ++k) {
    // Letters and boxes step 3.6 from 266, so E starts at 280.4 and ends at 284, the right edge of
    // the CONFIGURAÇÕES caption (262 + 22); each box is 0.2 narrower than its step.
    rotulo(266 + 3.6 * k, 18, 3.6, letras[k]);
    Report.detail.add<CheckBox>(Box{266 + 3.6 * k, 0.5, 3.4, 4}, campos[k]);
  }
  Band& s = Report.summary;
  s.height = 26;
  const char* notas[] = {"A - Somar IPI na Base de Cálculo do ICMS",
                         "B - Somar ipi na base de cálculo da subst. tributária",
                         "C - Somar frete na base de cálculo da subst. tributária",
                         "D - Diminuir \"icms do frete\" do \"icms da subst. tributária\"", "E - Lançar outras"};
  // Legend rows sit at 1, 6, 11, 16 and 21 with height 4, so the last ends at 25, inside the
  // summary height of 26 set above.
  for (int k = 0; k < 5; ++k) s.add<Label>(Box{0, 1 + 5.0 * k, 150, 4}, notas[k]);
}

void TForCfMte::PreparaImpressao() {
  TListagemDescrita::PreparaImpressao();
  if (auto* modelos = dynamic_cast<bde::TTable*>(Pool().TabModelosTributarios)) modelos->SetIndexFieldNames("cod_mte");
}

std::string TForCfMte::Var_DescricaoCalc() {
  TPool& P = Pool();
  bde::TDataSet* detalhe = P.TabModelosDetalhe;
  bde::TDataSet* modelos = P.TabModelosTributarios;
  // A missing or closed dataset, a null code or an unknown code each give an empty description
  // instead of an error.
  if (!detalhe || !modelos || !detalhe->Active() || !modelos->Active()) return {};
  bde::TField* cod = detalhe->FindField("cod_mte");
  if (!cod || cod->IsNull()) return {};
  // The host's cursor on its models moves, as the lookup always did.
  if (!modelos->Locate("cod_mte", bde::Variant(cod->AsInteger()))) return {};
  return modelos->FieldByName("nom_mte")->AsString();
}

}  // namespace zz
