#include "pdv/sale/recording/itens_venda.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "pdv/fiscal/Arredondamento.h"
#include "pdv/sale/recording/impostos_tabela.h"
#include "pdv/sale/reservas.h"
#include "platform/bde/dataset.h"
#include "platform/bde/errors.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/rtl/strings.h"

namespace recording {

namespace {


bde::Variant Inteiro(int64_t v) { return bde::Variant(v); }
bde::Variant Texto(const std::string& v) { return bde::Variant(v); }

double F(bde::TDataSet& t, const char* campo) { return t.FieldByName(campo)->AsFloat(); }
std::string S(bde::TDataSet& t, const char* campo) { return t.FieldByName(campo)->AsString(); }
int64_t I(bde::TDataSet& t, const char* campo) { return t.FieldByName(campo)->AsInteger(); }

// The state whose tax model row applies: the client's, or the company's in
// price enquiry or without a client.
std::string UfDaVenda(TabelasGravacao& t, const core::TWinPdv& w, const DadosEmpresa& empresa) {
  if (w.Modo != core::modoConsulta && w.Venda.Cliente >= 1 && t.TbCli &&
      t.TbCli->Locate("COD_CLI", Inteiro(w.Venda.Cliente)))
    return S(*t.TbCli, "UF_CLI");
  return empresa.uf_emp;
}

bool LocalizaItem(TabelasGravacao& t, const std::string& item) {
  return t.TbIte && t.TbIte->Locate("CDI_ITE", Texto(item));
}

}  // namespace

bool DadosEmpresa::Flag(int n) const { return Caractere(n) == "S"; }

std::string DadosEmpresa::Caractere(int n) const { return rtl::Copy(cfg_emp, n, 1); }

bool LeEmpresa(bde::TTable& tbEmp, int empresa, DadosEmpresa& dados) {
  tbEmp.Refresh();
  if (!tbEmp.Locate("COD_EMP", Inteiro(empresa))) return false;
  dados.cfg_emp = S(tbEmp, "CFG_EMP");
  dados.uf_emp = rtl::Trim(S(tbEmp, "UF_EMP"));
  return true;
}

bool LinhaDeItem(bde::TDataSet& tmp, int modo) {
  const int64_t sta = I(tmp, "STA_TMP");
  if (sta != 5 && sta != 8) return false;
  return modo != core::modoCaixa || I(tmp, "FLG_TMP") != 0;
}

void GravaItensVenda(TabelasGravacao& t, const core::TWinPdv& w, const ContextoGravacao& ctx) {
  DadosEmpresa empresa;
  if (t.TbEmp) LeEmpresa(*t.TbEmp, ctx.empresa, empresa);
  bde::TTable& tmp = *t.TbTmpPdv;
  bde::TTable& msp = *t.TbMspPdv;

  // Taxes first: every line gets its share and its taxes.
  const std::string uf = UfDaVenda(t, w, empresa);
  if (t.TbIte) t.TbIte->SetIndexFieldNames("CDI_ITE");
  // A sale repeats its goods, tax models and situations: each is looked up once.
  struct Item {
    bool achou = false;
    bool servico = false;
    std::string naf;
  };
  std::map<std::string, Item> itens;
  auto dadosItem = [&](const std::string& codigo) -> const Item& {
    auto it = itens.find(codigo);
    if (it == itens.end()) {
      Item i;
      i.achou = LocalizaItem(t, codigo);
      if (i.achou) {
        i.servico = S(*t.TbIte, "TIP_ITE") == "3";
        i.naf = S(*t.TbIte, "NAF_ITE");
      }
      it = itens.emplace(codigo, std::move(i)).first;
    }
    return it->second;
  };
  std::map<int, std::optional<ModeloTributario>> modelos;
  const fiscal::TArredondamento arredondamento;
  CalculaImpostosItens(
      tmp, [&](const std::string& item) { return dadosItem(item).servico; },
      [&](int modelo) -> std::optional<ModeloTributario> {
        if (!t.TbMted) return std::nullopt;
        auto it = modelos.find(modelo);
        if (it != modelos.end()) return it->second;
        if (!rtl::SameText(t.TbMted->IndexFieldNames(), "COD_MTE;UF_MTE"))
          t.TbMted->SetIndexFieldNames("COD_MTE;UF_MTE");
        std::optional<ModeloTributario> m;
        if (t.TbMted->Locate("COD_MTE;UF_MTE", {Inteiro(modelo), Texto(uf)})) m = LeModeloTributario(*t.TbMted);
        modelos.emplace(modelo, m);
        return m;
      },
      arredondamento);

  msp.SetIndexFieldNames("NUM_MSP");
  ctx.Status("");
  const bool locais = w.GravacaoLocal != 0;

  // The destination of the items, for their own CFOP.
  DestinoItem destino;
  destino.CfopPorItem = empresa.Flag(45);
  destino.UfEmpresa = empresa.uf_emp;
  if (destino.CfopPorItem && t.TbCli && t.TbCli->Locate("COD_CLI", Inteiro(w.Venda.Cliente))) {
    destino.PaisCliente = rtl::Trim(S(*t.TbCli, "PAI_CLI"));
    destino.UfCliente = rtl::Trim(S(*t.TbCli, "UF_CLI"));
  }
  if (t.TbSt) t.TbSt->SetIndexFieldNames("COD_ST");
  // The legal code of each situation ("" and not found: not in the table).
  std::map<std::string, std::optional<std::string>> situacoes;
  auto codigoLegal = [&](const std::string& situacao) -> const std::optional<std::string>& {
    auto it = situacoes.find(situacao);
    if (it == situacoes.end()) {
      std::optional<std::string> lg;
      if (t.TbSt && t.TbSt->Locate("COD_ST", Texto(situacao))) lg = rtl::Trim(S(*t.TbSt, "LG_ST"));
      it = situacoes.emplace(situacao, std::move(lg)).first;
    }
    return it->second;
  };

  tmp.Refresh();
  for (tmp.First(); !tmp.Eof(); tmp.Next()) {
    const std::string item = S(tmp, "ITE_TMP");
    ctx.Status("Gravando Itens Vendidos " + item);
    if (!LinhaDeItem(tmp, w.Modo)) continue;

    std::string baixa = "N", reserva = "N";
    if (locais || w.Modo != core::modoVenda) {
      reserva = locais ? "L" : "S";
    } else {
      const int64_t sta = I(tmp, "STA_TMP");
      if (sta == 1 || sta == 3 || sta == 4 || sta == 5) baixa = "S";
    }

    const Item& dados = dadosItem(item);
    const bool servico = dados.servico;
    const std::string& naf = dados.naf;

    msp.Append();
    try {
      auto n = [&](const char* campo, double v) { msp.FieldByName(campo)->SetAsFloat(v); };
      auto copia = [&](const char* campo, const char* origem) { n(campo, F(tmp, origem)); };
      const int64_t numero = msp.NextNumber("NUM_MSP");
      msp.FieldByName("NUM_MSP")->SetAsInteger(numero);
      msp.FieldByName("PED_MSP")->SetAsInteger(w.Venda.Pedido);
      msp.FieldByName("COD_MSP")->SetAsString(item);
      msp.FieldByName("OBS_MSP")->SetAsString("");
      const double qtd = F(tmp, "QTD_TMP"), vun = F(tmp, "VUN_TMP"), vde = F(tmp, "VDE_TMP");
      n("QTD_MSP", qtd);
      n("VLR_MSP", vun);
      msp.FieldByName("NOI_MSP")->SetAsInteger(I(tmp, "NOI_TMP"));
      msp.FieldByName("ENT_MSP")->SetAsString(S(tmp, "ENT_TMP"));
      // A discount is kept as a percentage of the line; a line worth nothing
      // has none to give.
      n("DES_MSP", vde > 0 && vun * qtd > 0 ? vde * 100 / (vun * qtd) : 0);
      if (servico) {
        for (const char* campo : {"ICM_MSP", "IPI_MSP", "VIC_MSP", "VIP_MSP", "BIC_MSP"}) n(campo, 0);
        copia("ISS_MSP", "PIC_TMP");
        copia("VIS_MSP", "ICM_TMP");
        copia("DIF_MSP", "DIF_TMP");
      } else {
        copia("ICM_MSP", "PIC_TMP");
        copia("IPI_MSP", "PIP_TMP");
        copia("VIC_MSP", "ICM_TMP");
        copia("VIP_MSP", "IPI_TMP");
        copia("BIC_MSP", "BIC_TMP");
        n("ISS_MSP", 0);
        n("VIS_MSP", 0);
      }
      copia("AFC_MSP", "AFC_TMP");
      copia("ASU_MSP", "PIS_TMP");
      copia("RED_MSP", "RED_TMP");
      copia("ISU_MSP", "VST_TMP");
      copia("BSU_MSP", "BST_TMP");
      msp.FieldByName("SIT_MSP")->SetAsString(S(tmp, "SIT_TMP"));
      msp.FieldByName("SPI_MSP")->SetAsString(S(tmp, "SPI_TMP"));
      copia("BPIS_MSP", "BPIS_TMP");
      copia("PPIS_MSP", "PPIS_TMP");
      copia("VPIS_MSP", "VPIS_TMP");
      msp.FieldByName("SCO_MSP")->SetAsString(S(tmp, "SCO_TMP"));
      copia("BCOF_MSP", "BCOF_TMP");
      copia("PCOF_MSP", "PCOF_TMP");
      copia("VCOF_MSP", "VCOF_TMP");
      msp.FieldByName("BAI_MSP")->SetAsString(baixa);
      msp.FieldByName("RSV_MSP")->SetAsString(reserva);
      copia("IIC_MSP", "VIC_TMP");
      copia("IIP_MSP", "VII_TMP");
      copia("OIC_MSP", "VOC_TMP");
      copia("OIP_MSP", "VOI_TMP");
      copia("BIP_MSP", "BIP_TMP");
      copia("PRO_MSP", "PRO_TMP");

      // Retained substitution for situations 41 and 60; a situation that is
      // not in the table leaves the three fields empty.
      if (const std::optional<std::string>& legal = codigoLegal(S(tmp, "SIT_TMP"))) {
        rtl::Currency base, icms, icmsSubst;
        const std::string& lg = *legal;
        if ((lg == "41" || lg == "60") && t.BuscaBaseSubstituicao)
          t.BuscaBaseSubstituicao(item, qtd, base, icms, icmsSubst);
        n("VBCSTRET_MSP", base.ToDouble());
        n("VICMSSUBSTITUTO_MSP", icms.ToDouble());
        n("VICMSSTRET_MSP", icmsSubst.ToDouble());
      }
      msp.FieldByName("NAT_MSP")->SetAsString(NaturezaItem(destino, naf, w.Venda.Cfop));
      msp.Post();
    } catch (...) {
      msp.Cancel();
      throw;
    }
  }
  ctx.Status("");
}

bool BaixaEstoqueItem(TabelasGravacao& t, const DadosEmpresa& empresa, const std::string& item,
                      std::string& baixa, std::string& reserva, double quantidade, double reservado) {
  if (!empresa.Flag(15)) return false;
  bde::TTable& ite = *t.TbIte;
  bde::TTable& sit = *t.TbSit;
  // Changing the order costs a pass over the index; most calls find it set.
  if (!rtl::SameText(ite.IndexFieldNames(), "CDI_ITE")) ite.SetIndexFieldNames("CDI_ITE");
  if (!rtl::SameText(sit.IndexFieldNames(), "ITE_SIT")) sit.SetIndexFieldNames("ITE_SIT");
  auto falha = [&] {
    if (sit.State() == bde::TDataSetState::dsEdit) sit.Cancel();
    if (ite.State() == bde::TDataSetState::dsEdit) ite.Cancel();
    baixa = "N";
    reserva = "N";
    return false;
  };
  try {
    // The item row's edit is the lock on the item while its stock changes.
    if (!ite.Locate("CDI_ITE", Texto(item))) return falha();
    ite.Edit();
    if (!sit.Locate("ITE_SIT", Texto(item))) return falha();
    sit.Edit();
  } catch (const bde::ERecordLocked&) {
    return falha();
  }
  if (baixa == "S") sit.FieldByName("SFI_SIT")->SetAsFloat(F(sit, "SFI_SIT") - quantidade);
  const double sre = F(sit, "SRE_SIT");
  if (reserva == "S")
    sit.FieldByName("SRE_SIT")->SetAsFloat(sre + quantidade);
  else if (baixa == "S" && reservado > 0)
    sit.FieldByName("SRE_SIT")->SetAsFloat(std::max(0.0, sre - reservado));
  sit.Post();
  ite.Cancel();
  return true;
}

bool BaixaItensVendidos(TabelasGravacao& t, const core::TWinPdv& w, const ContextoGravacao& ctx,
                        const DadosEmpresa* lida) {
  if (w.GravacaoLocal != 0) return true;
  bde::TTable& msp = *t.TbMspPdv;
  bde::TTable& tmp = *t.TbTmpPdv;
  DadosEmpresa empresa;
  if (lida)
    empresa = *lida;
  else if (t.TbEmp)
    LeEmpresa(*t.TbEmp, ctx.empresa, empresa);

  // The order's rows by key, in the order they were written.
  struct Linha {
    bde::TBookmark marca;
    std::string item;
  };
  std::vector<Linha> linhas;
  msp.Refresh();
  msp.SetIndexFieldNames("PED_MSP");
  msp.SetRange({Inteiro(w.Venda.Pedido)}, {Inteiro(w.Venda.Pedido)});
  for (msp.First(); !msp.Eof(); msp.Next()) linhas.push_back({msp.GetBookmark(), S(msp, "COD_MSP")});
  msp.CancelRange();
  if (linhas.empty()) return false;
  if (t.TbSit) t.TbSit->Refresh();

  size_t k = 0;
  tmp.Refresh();
  for (tmp.First(); !tmp.Eof() && k < linhas.size(); tmp.Next()) {
    const std::string item = S(tmp, "ITE_TMP");
    ctx.Status("Baixando Itens Vendidos " + item);
    if (!LinhaDeItem(tmp, w.Modo)) continue;
    const Linha& linha = linhas[k++];
    std::string baixa = "S", reserva = "N";
    // A row of another item means the two tables no longer match: that line
    // is left alone rather than writing off the wrong stock.
    if (linha.item != item) {
      baixa = reserva = "N";
    } else {
      const double reservado = venda::ReservaDaLinha(tmp);
      // Given back with the write-off: the line no longer holds it.
      if (BaixaEstoqueItem(t, empresa, item, baixa, reserva, F(tmp, "QTD_TMP"), reservado) && baixa == "S" &&
          reservado > 0) {
        tmp.Edit();
        tmp.FieldByName(venda::kCampoReserva)->SetAsFloat(0);
        tmp.Post();
      }
    }
    msp.GotoBookmark(linha.marca);
    msp.Edit();
    msp.FieldByName("RSV_MSP")->SetAsString(reserva);
    msp.FieldByName("BAI_MSP")->SetAsString(baixa);
    msp.Post();
  }
  ctx.Status("");
  return true;
}

}  // namespace recording
