#include "pdv/sale/recording/itens_venda.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "pdv/sale/recording/Arredondamento.h"
#include "pdv/sale/recording/campos_linha.h"
#include "pdv/sale/recording/impostos_tabela.h"
#include "pdv/sale/recording/razao_venda.h"
#include "pdv/sale/recording/reservas.h"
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
std::string UfDaVenda(TabelasVenda& t, const core::TWinPdv& w, const DadosEmpresa& empresa) {
  if (w.Modo != core::modoConsulta && w.Venda.Cliente >= 1 && t.TbCli &&
      t.TbCli->Locate("COD_CLI", Inteiro(w.Venda.Cliente)))
    return S(*t.TbCli, "UF_CLI");
  return empresa.uf_emp;
}

// A recalled order's row in the terminal's table.
constexpr int64_t kLinhaPedido = 8;

bool LocalizaItem(TabelasVenda& t, const std::string& item) {
  return t.TbIte && t.TbIte->Locate("CDI_ITE", Texto(item));
}

}  // namespace

bool DadosEmpresa::Flag(int n) const {
  // The write-off asks once an item: with only ASCII up to the flag, as
  // settings are, its character is its byte and no text is built.
  const size_t i = n < 1 ? 0 : static_cast<size_t>(n) - 1;
  for (size_t k = 0; k <= i && k < cfg_emp.size(); ++k)
    if (static_cast<unsigned char>(cfg_emp[k]) >= 0x80) return Caractere(n) == "S";
  return i < cfg_emp.size() && cfg_emp[i] == 'S';
}

std::string DadosEmpresa::Caractere(int n) const { return rtl::Copy(cfg_emp, n, 1); }

bool LeEmpresa(bde::TTable& tbEmp, int empresa, DadosEmpresa& dados) {
  tbEmp.Refresh();
  if (!tbEmp.Locate("COD_EMP", Inteiro(empresa))) return false;
  dados.cfg_emp = S(tbEmp, "CFG_EMP");
  dados.uf_emp = rtl::Trim(S(tbEmp, "UF_EMP"));
  return true;
}

DadosEmpresa EmpresaDaGravacao(TabelasVenda& t, const ContextoGravacao& ctx) {
  if (ctx.empresaLida) return *ctx.empresaLida;
  DadosEmpresa dados;
  if (t.TbEmp) LeEmpresa(*t.TbEmp, ctx.empresa, dados);
  return dados;
}

ContextoGravacao ComEmpresaLida(TabelasVenda& t, const ContextoGravacao& ctx, DadosEmpresa& lida) {
  lida = EmpresaDaGravacao(t, ctx);
  ContextoGravacao c = ctx;
  c.empresaLida = &lida;
  return c;
}

bool LinhaDeItem(bde::TDataSet& tmp, int modo) {
  const int64_t sta = I(tmp, "STA_TMP");
  if (sta != 5 && sta != 8) return false;
  return modo != core::modoCaixa || I(tmp, "FLG_TMP") != 0;
}

namespace {

// A sale repeats its goods, tax models and situations: each is looked up once.
class ConsultasVenda {
 public:
  struct Item {
    bool achou = false;
    bool servico = false;
    std::string naf;
  };

  // `uf`: the state whose tax model rows apply.
  ConsultasVenda(TabelasVenda& t, std::string uf) : t_(t), uf_(std::move(uf)) {}

  const Item& DadosItem(const std::string& codigo) {
    auto it = itens_.find(codigo);
    if (it == itens_.end()) {
      Item i;
      i.achou = LocalizaItem(t_, codigo);
      if (i.achou) {
        i.servico = S(*t_.TbIte, "TIP_ITE") == "3";
        i.naf = S(*t_.TbIte, "NAF_ITE");
      }
      it = itens_.emplace(codigo, std::move(i)).first;
    }
    return it->second;
  }

  std::optional<ModeloTributario> Modelo(int modelo) {
    if (!t_.TbMted) return std::nullopt;
    auto it = modelos_.find(modelo);
    if (it != modelos_.end()) return it->second;
    if (!rtl::SameText(t_.TbMted->IndexFieldNames(), "COD_MTE;UF_MTE")) t_.TbMted->SetIndexFieldNames("COD_MTE;UF_MTE");
    std::optional<ModeloTributario> m;
    if (t_.TbMted->Locate("COD_MTE;UF_MTE", {Inteiro(modelo), Texto(uf_)})) m = LeModeloTributario(*t_.TbMted);
    modelos_.emplace(modelo, m);
    return m;
  }

  // The legal code of a situation ("" and not found: not in the table).
  const std::optional<std::string>& CodigoLegal(const std::string& situacao) {
    auto it = situacoes_.find(situacao);
    if (it == situacoes_.end()) {
      std::optional<std::string> lg;
      if (t_.TbSt && t_.TbSt->Locate("COD_ST", Texto(situacao))) lg = rtl::Trim(S(*t_.TbSt, "LG_ST"));
      it = situacoes_.emplace(situacao, std::move(lg)).first;
    }
    return it->second;
  }

 private:
  TabelasVenda& t_;
  const std::string uf_;
  std::map<std::string, Item> itens_;
  std::map<int, std::optional<ModeloTributario>> modelos_;
  std::map<std::string, std::optional<std::string>> situacoes_;
};

// Every line of the temporary table gets its share and its taxes, on its
// value with its part of the sale's discount and surcharge; that part of the
// discount, by SEQ_TMP.
std::map<int64_t, Rateio> CalculaImpostosVenda(TabelasVenda& t, const core::TWinPdv& w, ConsultasVenda& consultas) {
  if (t.TbIte) t.TbIte->SetIndexFieldNames("CDI_ITE");
  const TArredondamento arredondamento;
  return CalculaImpostosItens(
      *t.TbTmpPdv, [&](const std::string& item) { return consultas.DadosItem(item).servico; },
      [&](int modelo) { return consultas.Modelo(modelo); }, arredondamento, ValorEmCentavos(w.Venda.Desconto),
      ValorEmCentavos(w.Venda.Acrescimo));
}

// The destination of the items, for their own CFOP.
DestinoItem DestinoDaVenda(TabelasVenda& t, const core::TWinPdv& w, const DadosEmpresa& empresa) {
  DestinoItem destino;
  destino.CfopPorItem = empresa.Flag(45);
  destino.UfEmpresa = empresa.uf_emp;
  if (destino.CfopPorItem && t.TbCli && t.TbCli->Locate("COD_CLI", Inteiro(w.Venda.Cliente))) {
    destino.PaisCliente = rtl::Trim(S(*t.TbCli, "PAI_CLI"));
    destino.UfCliente = rtl::Trim(S(*t.TbCli, "UF_CLI"));
  }
  return destino;
}

// BAI_MSP and RSV_MSP of a new line: the LOCAL tables and the modes other than
// "venda" reserve; a direct sale writes the stock off later.
struct MarcasEstoque {
  std::string baixa = "N";
  std::string reserva = "N";
};
MarcasEstoque MarcasEstoqueLinha(bde::TDataSet& tmp, const core::TWinPdv& w) {
  MarcasEstoque m;
  const bool locais = w.GravacaoLocal;
  if (locais || w.Modo != core::modoVenda) {
    m.reserva = locais ? "L" : "S";
  } else {
    const int64_t sta = I(tmp, "STA_TMP");
    if (sta == 1 || sta == 3 || sta == 4 || sta == 5) m.baixa = "S";
  }
  return m;
}

// Writes fields of the new TbMspPDV row, mostly from the temporary row.
struct LinhaItem {
  LinhaItem(bde::TTable& itens, bde::TDataSet& temporaria) : msp(itens), tmp(temporaria), m(itens), t(temporaria) {}
  bde::TTable& msp;
  bde::TDataSet& tmp;
  CamposLinha m, t;
  void Valor(const char* campo, double v) { m(campo)->SetAsFloat(v); }
  void Copia(const char* campo, const char* origem) { Valor(campo, t(origem)->AsFloat()); }
  void CopiaTexto(const char* campo, const char* origem) { m(campo)->SetAsString(t(origem)->AsString()); }
  void Texto(const char* campo, const std::string& v) { m(campo)->SetAsString(v); }
};

// The row's discount: the line's own and its part of the sale's (`rateado`),
// kept as a percentage of the line; a line worth nothing has none to give.
void PreencheDesconto(LinhaItem& l, rtl::Currency rateado) {
  const double qtd = l.t("QTD_TMP")->AsFloat(), vun = l.t("VUN_TMP")->AsFloat();
  const double vde = (rtl::Currency::FromDouble(l.t("VDE_TMP")->AsFloat()) + rateado).ToDouble();
  l.Valor("DES_MSP", vde > 0 && vun * qtd > 0 ? vde * 100 / (vun * qtd) : 0);
}

// Number, order, item, quantity, price and discount: the line's own and its
// part of the sale's (`rateado`).
void PreencheItem(LinhaItem& l, const core::TWinPdv& w, const std::string& item, rtl::Currency rateado) {
  bde::TTable& msp = l.msp;
  const int64_t numero = msp.NextNumber("NUM_MSP");
  l.m("NUM_MSP")->SetAsInteger(numero);
  l.m("PED_MSP")->SetAsInteger(w.Venda.Pedido);
  l.Texto("COD_MSP", item);
  l.Texto("OBS_MSP", "");
  l.Valor("QTD_MSP", l.t("QTD_TMP")->AsFloat());
  l.Valor("VLR_MSP", l.t("VUN_TMP")->AsFloat());
  l.m("NOI_MSP")->SetAsInteger(l.t("NOI_TMP")->AsInteger());
  l.CopiaTexto("ENT_MSP", "ENT_TMP");
  PreencheDesconto(l, rateado);
}

// The taxes the computation left on the temporary row; a service pays ISS in
// place of ICMS and IPI.
void PreencheImpostos(LinhaItem& l, bool servico) {
  if (servico) {
    for (const char* campo : {"ICM_MSP", "IPI_MSP", "VIC_MSP", "VIP_MSP", "BIC_MSP"}) l.Valor(campo, 0);
    l.Copia("ISS_MSP", "PIC_TMP");
    l.Copia("VIS_MSP", "ICM_TMP");
    l.Copia("DIF_MSP", "DIF_TMP");
  } else {
    l.Copia("ICM_MSP", "PIC_TMP");
    l.Copia("IPI_MSP", "PIP_TMP");
    l.Copia("VIC_MSP", "ICM_TMP");
    l.Copia("VIP_MSP", "IPI_TMP");
    l.Copia("BIC_MSP", "BIC_TMP");
    l.Valor("ISS_MSP", 0);
    l.Valor("VIS_MSP", 0);
  }
  l.Copia("AFC_MSP", "AFC_TMP");
  l.Copia("ASU_MSP", "PIS_TMP");
  l.Copia("RED_MSP", "RED_TMP");
  l.Copia("ISU_MSP", "VST_TMP");
  l.Copia("BSU_MSP", "BST_TMP");
  l.CopiaTexto("SIT_MSP", "SIT_TMP");
  l.CopiaTexto("SPI_MSP", "SPI_TMP");
  l.Copia("BPIS_MSP", "BPIS_TMP");
  l.Copia("PPIS_MSP", "PPIS_TMP");
  l.Copia("VPIS_MSP", "VPIS_TMP");
  l.CopiaTexto("SCO_MSP", "SCO_TMP");
  l.Copia("BCOF_MSP", "BCOF_TMP");
  l.Copia("PCOF_MSP", "PCOF_TMP");
  l.Copia("VCOF_MSP", "VCOF_TMP");
  l.Copia("IIC_MSP", "VIC_TMP");
  l.Copia("IIP_MSP", "VII_TMP");
  l.Copia("OIC_MSP", "VOC_TMP");
  l.Copia("OIP_MSP", "VOI_TMP");
  l.Copia("BIP_MSP", "BIP_TMP");
  l.Copia("PRO_MSP", "PRO_TMP");
}

// Retained substitution for situations 41 and 60; a situation that is not in
// the table leaves the three fields empty.
void PreencheSubstituicaoRetida(LinhaItem& l, TabelasVenda& t, ConsultasVenda& consultas, const std::string& item) {
  const std::optional<std::string>& legal = consultas.CodigoLegal(l.t("SIT_TMP")->AsString());
  if (!legal) return;
  rtl::Currency base, icms, icmsSubst;
  const std::string& lg = *legal;
  if ((lg == "41" || lg == "60") && t.BuscaBaseSubstituicao)
    t.BuscaBaseSubstituicao(item, l.t("QTD_TMP")->AsFloat(), base, icms, icmsSubst);
  l.Valor("VBCSTRET_MSP", base.ToDouble());
  l.Valor("VICMSSUBSTITUTO_MSP", icms.ToDouble());
  l.Valor("VICMSSTRET_MSP", icmsSubst.ToDouble());
}

// Appends the TbMspPDV row of the temporary row the table stands on.
void GravaLinhaItem(TabelasVenda& t, const core::TWinPdv& w, ConsultasVenda& consultas, const DestinoItem& destino,
                    LinhaItem& l, const std::string& item, rtl::Currency rateado) {
  bde::TTable& msp = l.msp;
  const MarcasEstoque marcas = MarcasEstoqueLinha(l.tmp, w);
  const ConsultasVenda::Item& dados = consultas.DadosItem(item);
  msp.Append();
  try {
    PreencheItem(l, w, item, rateado);
    PreencheImpostos(l, dados.servico);
    l.Texto("BAI_MSP", marcas.baixa);
    l.Texto("RSV_MSP", marcas.reserva);
    PreencheSubstituicaoRetida(l, t, consultas, item);
    l.Texto("NAT_MSP", NaturezaItem(destino, dados.naf, w.Venda.Cfop));
    msp.Post();
  } catch (...) {
    msp.Cancel();
    throw;
  }
}

}  // namespace

void GravaItensVenda(TabelasVenda& t, const core::TWinPdv& w, const ContextoGravacao& ctx) {
  DadosEmpresa empresa;
  if (t.TbEmp) LeEmpresa(*t.TbEmp, ctx.empresa, empresa);
  ConsultasVenda consultas(t, UfDaVenda(t, w, empresa));
  const std::map<int64_t, Rateio> rateio = CalculaImpostosVenda(t, w, consultas);

  t.TbMspPdv->SetIndexFieldNames("NUM_MSP");
  ctx.Status("");
  const DestinoItem destino = DestinoDaVenda(t, w, empresa);
  if (t.TbSt) t.TbSt->SetIndexFieldNames("COD_ST");

  bde::TTable& tmp = *t.TbTmpPdv;
  LinhaItem linha(*t.TbMspPdv, tmp);
  tmp.Refresh();
  for (tmp.First(); !tmp.Eof(); tmp.Next()) {
    const std::string item = linha.t("ITE_TMP")->AsString();
    ctx.Status("Gravando Itens Vendidos " + item);
    if (!LinhaDeItem(tmp, w.Modo)) continue;
    const auto r = rateio.find(tmp.FieldByName("SEQ_TMP")->AsInteger());
    GravaLinhaItem(t, w, consultas, destino, linha, item, r == rateio.end() ? rtl::Currency() : r->second.Desconto);
  }
  ctx.Status("");
}

std::vector<bde::TBookmark> LinhasDoPedido(bde::TTable& msp, int pedido) {
  std::vector<bde::TBookmark> linhas;
  msp.Refresh();
  msp.SetIndexFieldNames("PED_MSP");
  msp.SetRange({Inteiro(pedido)}, {Inteiro(pedido)});
  for (msp.First(); !msp.Eof(); msp.Next()) linhas.push_back(msp.GetBookmark());
  msp.CancelRange();
  return linhas;
}

void RateiaItensPedido(TabelasVenda& t, const core::TWinPdv& w, const ContextoGravacao& ctx) {
  if (ValorEmCentavos(w.Venda.Desconto) == rtl::Currency() && ValorEmCentavos(w.Venda.Acrescimo) == rtl::Currency())
    return;
  if (!t.TbMspPdv || !t.TbTmpPdv) return;
  const DadosEmpresa empresa = EmpresaDaGravacao(t, ctx);
  ConsultasVenda consultas(t, UfDaVenda(t, w, empresa));
  const std::map<int64_t, Rateio> rateio = CalculaImpostosVenda(t, w, consultas);
  bde::TTable& msp = *t.TbMspPdv;
  bde::TTable& tmp = *t.TbTmpPdv;
  const std::vector<bde::TBookmark> linhas = LinhasDoPedido(msp, w.Venda.Pedido);
  LinhaItem linha(msp, tmp);
  size_t k = 0;
  tmp.Refresh();
  for (tmp.First(); !tmp.Eof() && k < linhas.size(); tmp.Next()) {
    if (I(tmp, "STA_TMP") != kLinhaPedido) continue;
    msp.GotoBookmark(linhas[k++]);
    const std::string item = S(tmp, "ITE_TMP");
    if (S(msp, "COD_MSP") != item) continue;
    const auto r = rateio.find(I(tmp, "SEQ_TMP"));
    msp.Edit();
    try {
      PreencheDesconto(linha, r == rateio.end() ? rtl::Currency() : r->second.Desconto);
      PreencheImpostos(linha, consultas.DadosItem(item).servico);
      msp.Post();
    } catch (...) {
      msp.Cancel();
      throw;
    }
  }
}

bool BaixaEstoqueItem(TabelasVenda& t, const DadosEmpresa& empresa, const std::string& item, std::string& baixa,
                      std::string& reserva, double quantidade, double reservado) {
  // Without stock control nothing is written off: the row must not say it was.
  if (!empresa.Flag(15)) {
    baixa = "N";
    reserva = "N";
    return false;
  }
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

bool BaixaItensVendidos(TabelasVenda& t, const core::TWinPdv& w, const ContextoGravacao& ctx) {
  if (w.GravacaoLocal) return true;
  bde::TTable& msp = *t.TbMspPdv;
  bde::TTable& tmp = *t.TbTmpPdv;
  const DadosEmpresa empresa = EmpresaDaGravacao(t, ctx);

  // The order's rows by key, in the order they were written, with their marks.
  struct Linha {
    bde::TBookmark marca;
    std::string item, reserva, baixa;
  };
  std::vector<Linha> linhas;
  msp.Refresh();
  msp.SetIndexFieldNames("PED_MSP");
  msp.SetRange({Inteiro(w.Venda.Pedido)}, {Inteiro(w.Venda.Pedido)});
  for (msp.First(); !msp.Eof(); msp.Next())
    linhas.push_back({msp.GetBookmark(), S(msp, "COD_MSP"), S(msp, "RSV_MSP"), S(msp, "BAI_MSP")});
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
    // A row already marked as the write-off went is left as it stands.
    if (linha.reserva == reserva && linha.baixa == baixa) continue;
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
