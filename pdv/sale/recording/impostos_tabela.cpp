/*
 * Connects the temporary sale table to the in-memory tax computation. LeModeloTributario copies
 * the tax model row the dataset stands on. CalculaImpostosItens reads every table row into a
 * LinhaVenda, runs the in-memory CalculaImpostosItens, then returns to each row by bookmark to
 * write PRO_TMP and the taxes through EscreveImpostos. Discount and surcharge shares go back to
 * the caller keyed by SEQ_TMP, not into the table.
 */
#include "pdv/sale/recording/impostos_tabela.h"

#include <vector>

#include "pdv/core/registros.h"
#include "pdv/sale/recording/campos_linha.h"
#include "platform/bde/dataset.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"

namespace recording {

ModeloTributario LeModeloTributario(bde::TDataSet& t) {
  // The row read is whichever one the dataset is positioned on, so the caller locates it first.
  auto n = [&](const char* campo) { return t.FieldByName(campo)->AsFloat(); };
  auto s = [&](const char* campo) { return t.FieldByName(campo)->AsString(); };
  ModeloTributario m;
  m.IND_MTE = n("IND_MTE");
  m.sit_mte = s("SIT_MTE");
  m.IIC_MTE = s("IIC_MTE");
  m.OUT_MTE = s("OUT_MTE");
  m.dvp_mte = s("DVP_MTE");
  m.dvc_mte = s("DVC_MTE");
  m.RED_MTE = n("RED_MTE");
  m.ICM_MTE = n("ICM_MTE");
  m.SUB_MTE = n("SUB_MTE");
  m.ISS_MTE = n("ISS_MTE");
  m.IPI_MTE = n("IPI_MTE");
  m.DIF_MTE = n("DIF_MTE");
  m.FCP_MTE = n("FCP_MTE");
  m.SPI_MTE = s("SPI_MTE");
  m.SCO_MTE = s("SCO_MTE");
  m.PIS_MTE = n("PIS_MTE");
  m.COF_MTE = n("COF_MTE");
  return m;
}

namespace {

void EscreveImpostos(CamposLinha& t, const ImpostosLinha& r) {
  auto n = [&](const char* campo, double v) { t(campo)->SetAsFloat(v); };
  auto c = [&](const char* campo, Currency v) { t(campo)->SetAsFloat(v.ToDouble()); };
  t("SIT_TMP")->SetAsString(r.SIT_TMP);
  n("PIP_TMP", r.PIP_TMP);
  n("PIC_TMP", r.PIC_TMP);
  n("RED_TMP", r.RED_TMP);
  c("BIP_TMP", r.BIP_TMP);
  c("IPI_TMP", r.IPI_TMP);
  c("VII_TMP", r.VII_TMP);
  c("VOI_TMP", r.VOI_TMP);
  c("BIC_TMP", r.BIC_TMP);
  c("ICM_TMP", r.ICM_TMP);
  c("VIC_TMP", r.VIC_TMP);
  c("VOC_TMP", r.VOC_TMP);
  c("BST_TMP", r.BST_TMP);
  c("VST_TMP", r.VST_TMP);
  n("PIS_TMP", r.PIS_TMP);
  n("DIF_TMP", r.DIF_TMP);
  n("AFC_TMP", r.AFC_TMP);
  t("SPI_TMP")->SetAsString(r.SPI_TMP);
  c("BPIS_TMP", r.BPIS_TMP);
  n("PPIS_TMP", r.PPIS_TMP);
  c("VPIS_TMP", r.VPIS_TMP);
  t("SCO_TMP")->SetAsString(r.SCO_TMP);
  c("BCOF_TMP", r.BCOF_TMP);
  n("PCOF_TMP", r.PCOF_TMP);
  c("VCOF_TMP", r.VCOF_TMP);
}

}  // namespace

std::map<int64_t, Rateio> CalculaImpostosItens(bde::TTable& tb, const ItemEhServico& servico,
                                               const LocalizaModelo& modelo, const TArredondamento& arredondamento,
                                               Currency desconto, Currency acrescimo) {
  std::vector<LinhaVenda> linhas;
  std::vector<bde::TBookmark> marcas;
  std::vector<int64_t> sequencias;
  CamposLinha campos(tb);
  // Refreshing first makes the walk see rows posted since the table was last read.
  tb.Refresh();
  for (tb.First(); !tb.Eof(); tb.Next()) {
    LinhaVenda l;
    l.STA_TMP = static_cast<int>(campos("STA_TMP")->AsInteger());
    l.QTD_TMP = campos("QTD_TMP")->AsFloat();
    l.VUN_TMP = campos("VUN_TMP")->AsFloat();
    l.VDE_TMP = campos("VDE_TMP")->AsFloat();
    l.MTE_TMP = static_cast<int>(campos("MTE_TMP")->AsInteger());
    // Cancelled lines and lines without a model skip the lookups but are still pushed, so indices
    // stay aligned with marcas and sequencias.
    if (l.STA_TMP != kLinhaCancelada && l.MTE_TMP != 0) {
      l.Servico = servico(campos("ITE_TMP")->AsString());
      l.Modelo = modelo(l.MTE_TMP);
    }
    linhas.push_back(std::move(l));
    marcas.push_back(tb.GetBookmark());
    sequencias.push_back(campos("SEQ_TMP")->AsInteger());
  }

  CalculaImpostosItens(linhas, arredondamento, desconto, acrescimo);
  std::map<int64_t, Rateio> rateio;
  for (size_t i = 0; i < linhas.size(); ++i) rateio[sequencias[i]] = {linhas[i].Desconto, linhas[i].Acrescimo};

  for (size_t i = 0; i < linhas.size(); ++i) {
    const LinhaVenda& l = linhas[i];
    if (!l.PRO_TMP && !l.Impostos) continue;
    tb.GotoBookmark(marcas[i]);
    // A row that cannot be put in edit is skipped without Post, yet its share stays in the
    // returned map.
    if (!core::AlteraRegistro(tb)) continue;
    if (l.PRO_TMP) campos("PRO_TMP")->SetAsFloat(l.PRO_TMP->ToDouble());
    if (l.Impostos) EscreveImpostos(campos, *l.Impostos);
    tb.Post();
  }
  return rateio;
}

}  // namespace recording
