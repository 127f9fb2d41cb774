/*
 * Builds and opens the logged company's table set. The constructor creates one named table
 * component per entry of kComponentes, keyed by upper-case name, and puts DonoEmpresa in front of
 * the previous semaphore-owner hook; the destructor undoes both. TabEmpresaCreate needs
 * TabPadroes->TbEmp on the company's row. It derives PastaL, PastaP and PastaC from the company
 * and central codes, checks each table's structure, and opens the groups the operation mode needs
 * through AbreGrupo. BuscaBaseSubstituicao reuses the QBuscaBase query for each item it looks up.
 */
#include "pdv/core/tabempresa.h"

#include "pdv/core/tela_venda.h"

#include <exception>

#include "pdv/core/estrutura.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/registro_tabelas.h"
#include "pdv/core/semaforo.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tavro_calls.h"
#include "pdv/core/tela_venda.h"
#include "pdv/core/utilitarios.h"
#include "pdv/core/winpdv.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatfloat.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/dialogs.h"

namespace core {

TTabEmpresa* TabEmpresa = nullptr;
unsigned GeracaoModulos = 0;

namespace {

const char* const kComponentes[] = {
    "TbVenPdv", "TbMspPdv", "TbCxp",    "TbLcp",    "TbTmpPdv", "TbLanRecPdv", "TbChqRecPdv", "TbPla",
    "TbPlaG",   "TbHis",    "TbBan",    "TbCli",    "TbCli2",   "TbCen",       "TbIte",       "TbGru",
    "TbSit",    "TbVen",    "TbCond",   "TbLanRec", "TbChqRec", "TbVenda",     "TbMsp",       "TbFcf",
    "TbRed",    "TbCan",    "TbCanD",   "TbCla",    "TbTra",    "TbPlaM",      "TbPlaGM",     "TbCor",
    "TbEnt",    "TbEntD",   "TbNoivos", "TbLnv",    "TbLnvD",   "TbCustos",    "TbRif",       "TbFor",
    "TbCit",    "TbTit",    "TbDRS",    "TbRent",   "TbPlag2",  "TbPla2",      "TbNFCE",      "TbMPag"};

// Owners of the semaphore names: a company table belongs to the company in
// the last three characters of its folder.
int (*DonoAnterior)(const std::string&) = nullptr;
// Reads the owner from the folder in the component's DatabaseName. ExcluiBarra drops a trailing
// separator, so ".../Tabelas/007/" ends in "007" and gives 7, while a folder ending in non-digits
// gives 0. Names that are not company components go to the hook this one replaced, and -2 means no
// owner is known.
int DonoEmpresa(const std::string& nome) {
  if (TabEmpresa) {
    if (bde::TTable* t = TabEmpresa->Tabela(nome)) {
      const std::string pasta = rtl::ExcluiBarra(t->DatabaseName);
      const std::string fim = pasta.size() >= 3 ? pasta.substr(pasta.size() - 3) : pasta;
      return rtl::StrToIntDef(fim, 0);
    }
  }
  return DonoAnterior ? DonoAnterior(nome) : -2;
}

// Zero-padded three-digit code text: 7 gives "007". It is the folder name under Tabelas and also
// WinPdv's company text.
std::string Tres(int n) { return rtl::FormatFloat("000", n); }

}  // namespace

TTabEmpresa::TTabEmpresa() {
  // Keys are upper-cased, so Tabela and operator[] find a component whatever the case of the name
  // asked for.
  for (const char* nome : kComponentes) {
    auto t = std::make_unique<bde::TTable>();
    t->Name = nome;
    tabelas_[rtl::UpperCase(nome)] = std::move(t);
  }
  (*this)["TbTmpPdv"].Exclusive = true;
  (*this)["TbSit"].AfterOpen = [](bde::TDataSet& ds) {
    // These formats are applied again on every open. ite_sit is fetched with FieldByName, while
    // the other fields are formatted only when FindField finds them in the file.
    ds.FieldByName("ite_sit")->Required = true;
    for (const char* f : {"vl1_sit", "vl2_sit", "vl3_sit", "vl4_sit", "vl5_sit"})
      if (auto* c = ds.FindField(f)) c->DisplayFormat = "##,###,##0.00";
    for (const char* f : {"des_sit", "com_sit"})
      if (auto* c = ds.FindField(f)) c->DisplayFormat = "##0.00";
  };
  for (const char* nome : {"TbVenPdv", "TbVenda"})
    (*this)[nome].AfterOpen = [](bde::TDataSet& ds) {
      if (auto* c = ds.FindField("tot_msa")) c->DisplayFormat = "#,0.00;-#,0.00";
    };
  QBuscaBase.Name = "QBuscaBase";
  TabEmpresa = this;
  ++GeracaoModulos;
  // The check keeps a second module from saving DonoEmpresa as its own predecessor, which would
  // make the fallback call itself. The replaced hook is kept so that names belonging to other
  // modules still resolve.
  if (Ganchos.DonoComponente != DonoEmpresa) {
    DonoAnterior = Ganchos.DonoComponente;
    Ganchos.DonoComponente = DonoEmpresa;
  }
}

TTabEmpresa::~TTabEmpresa() {
  // Each step undoes only what is still this instance's: the global and the hook are reset only
  // while they point here. GeracaoModulos advances so that table lookups made against this module
  // are redone.
  if (TabEmpresa == this) TabEmpresa = nullptr;
  ++GeracaoModulos;
  if (Ganchos.DonoComponente == DonoEmpresa) Ganchos.DonoComponente = DonoAnterior;
  DonoAnterior = nullptr;
}

bde::TTable* TTabEmpresa::Tabela(const std::string& nome) const {
  auto it = tabelas_.find(rtl::UpperCase(nome));
  return it == tabelas_.end() ? nullptr : it->second.get();
}

bde::TTable& TTabEmpresa::operator[](const std::string& nome) const { return *Tabela(nome); }

bool TTabEmpresa::TabEmpresaCreate() {
  // The hourglass lives until the function returns, so it covers every early return too.
  vcl::HourglassCursor ampulheta;
  const auto& g = ParamGerais;
  std::string baseL;
  // The back-office base prefers LOCAL and falls back to path_pdv, while the point-of-sale base
  // can only be path_pdv. Both must be writable; otherwise the message names both paths and the
  // end is requested.
  if (TestaDiretorioGravavel(g.LOCAL))
    baseL = g.LOCAL;
  else if (TestaDiretorioGravavel(g.path_pdv))
    baseL = g.path_pdv;
  const std::string baseP = TestaDiretorioGravavel(g.path_pdv) ? g.path_pdv : "";
  if (baseP.empty() || baseL.empty()) {
    vcl::MessageDlg(
        "Não foi possível abrir os arquivos do VOZ no caminho: \r\n" + g.LOCAL + " ou " + "\r\n" + g.path_pdv,
        vcl::DlgType::Information, vcl::DlgButtons::OK);
    SolicitaFim();
    return false;
  }
  // TbEmp must already be open on the logged company's row. Its code, central code and
  // configuration text decide the folders and the table variants.
  bde::TTable& emp = TabPadroes->TbEmp;
  const int codigo = static_cast<int>(emp.FieldByName("cod_emp")->AsInteger());
  const int central = static_cast<int>(emp.FieldByName("cen_emp")->AsInteger());
  const std::string cfg = emp.FieldByName("cfg_emp")->AsString();
  if (WinPdv) {
    WinPdv->Empresa = Tres(codigo);
    WinPdv->EmpresaItens = central > 0 ? Tres(central) : "000";
  }
  // Example: base "/dados", company 7 and central 3 give PastaL "/dados/Tabelas/007/" and PastaC
  // "/dados/Tabelas/003/". With central 0 the registries live in PastaL and EmpresaItens is "000".
  PastaL = IncluiBarra(baseL) + "Tabelas/" + Tres(codigo) + "/";
  PastaP = IncluiBarra(baseP) + "Tabelas/" + Tres(codigo) + "/";
  PastaC = central > 0 ? IncluiBarra(baseL) + "Tabelas/" + Tres(central) + "/" : PastaL;

  // When the character at position 61 of cfg_emp, as rtl::Copy counts it, is "S", the receivable
  // and cheque tables checked in PastaL are their Com files. The component names stay the same
  // either way.
  const bool com = rtl::Copy(cfg, 61, 1) == "S";
  const std::string terminal = WinPdv ? WinPdv->Terminal : "000";
  // Each entry pairs a file name with the dictionary structure it must match and a reference to
  // the folder member. For example, terminal "003" has its temporary table checked as TbTmp003
  // against TbTmpPDV in PastaP.
  const struct {
    std::string tabela;
    const char* estrutura;
    const std::string& pasta;
  } verificacoes[] = {{"TbLanRecPDV", "TbLanRec", PastaP},
                      {"TbTmp" + terminal, "TbTmpPDV", PastaP},
                      {"TbLcp", "TbLcp", PastaP},
                      {"TbMspPDV", "TbMsp", PastaP},
                      {"TbCxp", "TbCxp", PastaP},
                      {"TbVenPDV", "TbVenda", PastaP},
                      {"TbChqRecPDV", "TbChqRec", PastaP},
                      {"TbSit", "TbSit", PastaL},
                      {"TbHis", "TbHis", PastaC},
                      {"TbBan", "TbBan", PastaC},
                      {"TbCond", "TbCond", PastaC},
                      {"TbCen", "TbCen", PastaC},
                      {"TbIte", "TbIte", PastaC},
                      {"TbGru", "TbGru", PastaC},
                      {"TbVenda", "TbVenda", PastaL},
                      {"TbMsp", "TbMsp", PastaL},
                      {"TbVen", "TbVen", PastaC},
                      {"TbCli", "TbCli", PastaC},
                      {"TbCli2", "TbCli2", PastaC},
                      {com ? "TbLanRecCom" : "TbLanRec", "TbLanRec", PastaL},
                      {com ? "TbChqRecCom" : "TbChqRec", "TbChqRec", PastaL},
                      {"TbFcf", "TbFcf", PastaL},
                      {"TbCan", "TbCan", PastaL},
                      {"TbCanD", "TbCanD", PastaL},
                      {"TbCla", "TbCla", PastaC},
                      {"TbSt", "TbSt", PastaC},
                      {"TbTra", "TbTra", PastaC},
                      {"TbNoivos", "TbNoivos", PastaC},
                      {"TbEntD", "TbEntD", PastaC},
                      {"TbEnt", "TbEnt", PastaC},
                      {"TbLnvD", "TbLnvD", PastaC},
                      {"TbLnv", "TbLnv", PastaC},
                      {"TbCustos", "TbCustos", PastaC},
                      {"TbRif", "TbRif", PastaC},
                      {"TbFor", "TbFor", PastaC},
                      {"TbCit", "TbCit", PastaC},
                      {"TbTit", "TbTit", PastaL},
                      {"TbDRS", "TbDRS", PastaL},
                      {"TbRent", "TbRent", PastaL},
                      {"TbNFCE", "TbNFCE", PastaL},
                      {"TbMPag", "TbMPag", PastaL}};
  // The verification log goes to the data folder, the one file the results
  // window reads.
  const std::string raiz = DiretorioDados.empty() ? RaizCaminho(PastaL) : DiretorioDados;
  // Checks stop at the first failure. Each folder is passed without its trailing separator,
  // together with the log root.
  for (const auto& v : verificacoes) {
    if (!VerificaEstruturaTabela(v.tabela, v.estrutura, rtl::ExcluiBarra(v.pasta), raiz)) {
      SolicitaFim();
      return false;
    }
  }
  try {
    // Without WinPdv the mode is taken as 0. Only modoConsulta and the modes from modoVenda to
    // modoCaixa open tables; any other mode opens none and still returns true.
    const int modo = WinPdv ? WinPdv->Modo : 0;
    if (modo == modoConsulta) {
      AbreTabelasEstoque();
    } else if (modo >= modoVenda && modo <= modoCaixa) {
      // In sale or cashier mode with the register open, the fiscal printer is loaded first when
      // the hook is set. If it refuses, the creation ends before any company table opens.
      if ((modo == modoVenda || modo == modoCaixa) && WinPdv->CaixaAberto && Ganchos.CarregaECF &&
          !Ganchos.CarregaECF()) {
        SolicitaFim();
        return false;
      }
      AbreTabelasEstoque();
      AbreTabelasPDV();
      AbreTabelasCadastros();
    }
    LimpaLinhaMensagem();
  } catch (const std::exception& e) {
    TrataErro("Erro na abertura das tabelas\r\nNão será possível prosseguir!", e);
    SolicitaFim();
    return false;
  }
  return true;
}

namespace {
// Opens one group with a single call to AbreTabelasForm, passing the mode as text. Each pair holds
// the component and its (file name, folder without trailing separator). The request list is freed
// and the message line cleared on both paths, and a failure is rethrown for TabEmpresaCreate to
// report.
void AbreGrupo(const std::vector<std::pair<bde::TTable*, std::pair<std::string, std::string>>>& g) {
  TListaTabelas pedidos;
  for (const auto& [t, nomePasta] : g)
    pedidos.push_back(std::make_unique<TTabela>(TTabela{t, nomePasta.first, nomePasta.second}));
  try {
    AbreTabelasForm(std::to_string(WinPdv ? WinPdv->Modo : 0), pedidos);
  } catch (...) {
    LiberaListaTabelas(pedidos);
    LimpaLinhaMensagem();
    throw;
  }
  LiberaListaTabelas(pedidos);
  LimpaLinhaMensagem();
}
}  // namespace

// TbSit is read from PastaL and TbIte from PastaC.
void TTabEmpresa::AbreTabelasEstoque() {
  AbreGrupo(
      {{Tabela("TbSit"), {"TbSit", rtl::ExcluiBarra(PastaL)}}, {Tabela("TbIte"), {"TbIte", rtl::ExcluiBarra(PastaC)}}});
}

// The TbTmpPdv component, made exclusive in the constructor, opens this terminal's own file: TbTmp
// followed by the terminal text, or "000" without WinPdv. That is the same file TabEmpresaCreate
// checked.
void TTabEmpresa::AbreTabelasPDV() {
  const std::string p = rtl::ExcluiBarra(PastaP);
  AbreGrupo({{Tabela("TbCxp"), {"TbCxp", p}},
             {Tabela("TbTmpPdv"), {"TbTmp" + (WinPdv ? WinPdv->Terminal : std::string("000")), p}},
             {Tabela("TbLcp"), {"TbLcp", p}},
             {Tabela("TbMspPdv"), {"TbMspPDV", p}},
             {Tabela("TbVenPdv"), {"TbVenPDV", p}},
             {Tabela("TbChqRecPdv"), {"TbChqRecPDV", p}},
             {Tabela("TbLanRecPdv"), {"TbLanRecPDV", p}}});
}

// Each registry table is read from PastaC, using its component name as the file name.
void TTabEmpresa::AbreTabelasCadastros() {
  const std::string c = rtl::ExcluiBarra(PastaC);
  std::vector<std::pair<bde::TTable*, std::pair<std::string, std::string>>> g;
  for (const char* nome :
       {"TbCla", "TbTra", "TbHis", "TbRed", "TbBan", "TbCond", "TbCen", "TbGru", "TbVen", "TbCli", "TbCli2"})
    g.push_back({Tabela(nome), {nome, c}});
  AbreGrupo(g);
}

void TTabEmpresa::BuscaBaseSubstituicao(const std::string& item, rtl::Currency& baseSubst, rtl::Currency& icms,
                                        rtl::Currency& icmsSubst, double quantidade) {
  // The outputs are zeroed first, so every early return, including the case of no usable purchase,
  // leaves zeros.
  baseSubst = icms = icmsSubst = rtl::Currency();
  QBuscaBase.Close();
  QBuscaBase.SQL.Clear();
  // A zero quantity gives no value instead of a division error; the item
  // comes in as a parameter.
  for (const std::string& linha :
       {std::string("SELECT CAST(\"E\" AS CHAR(1)) AS TIPO,"), std::string("       DAT_MEN AS DATA,"),
        std::string("       CAST(\"N\" AS CHAR(1)) AS BALANCO,"), std::string("       MEP.COD_MEP  AS REDUZIDO,"),
        std::string("       ITE.NOM_ITE  AS DESCRICAO,"), std::string("       MEP.QTD_MEP  AS QUANTIDADE,"),
        std::string("       (MEP.BSU_MEP / NULLIF(MEP.QTD_MEP, 0))  AS VALOR_BASE_SUBST,"),
        std::string("       (MEP.ISU_MEP / NULLIF(MEP.QTD_MEP, 0))  AS VALOR_ICMS_SUBST,"),
        std::string("       (MEP.VIC_MEP / NULLIF(MEP.QTD_MEP, 0))  AS VALOR_ICMS,"),
        std::string("       ITE.CUS_ITE  AS CUSTO"), "FROM ((\"" + DiretorioEmpresa + "/TBCOMP.DB\" COMPRAS left join",
        "       \"" + DiretorioEmpresa + "/TBMEP.DB\" MEP ON MEP.PED_MEP = COMPRAS.PED_MEN) left join",
        "       \"" + DiretorioCentral + "/TBITE.DB\" ITE ON MEP.COD_MEP = ITE.CDI_ITE)",
        std::string("WHERE (COMPRAS.DAT_MEN <= :Data1 )"),
        std::string("AND ( (COMPRAS.NNF_MEN > 0) OR (COMPRAS.FAT_MEN = 'S'))"),
        std::string("AND ( ITE.CDI_ITE = :Item)"), std::string("ORDER BY DATA,REDUZIDO")})
    QBuscaBase.SQL.Add(linha);
  // Data1 is set to today, so purchases dated later are left out.
  QBuscaBase.ParamByName("data1")->SetAsDate(rtl::Date());
  QBuscaBase.ParamByName("Item")->SetAsString(item);
  QBuscaBase.Open();
  auto valor = [this](const char* campo) { return QBuscaBase.FieldByName(campo)->AsFloat(); };
  // Rows are sorted by date and item code. Walking back from the last row therefore finds the most
  // recent purchase with any positive per-unit value, and rows with none are passed over. Example:
  // BSU_MEP 30 and QTD_MEP 3 give a base of 10 per unit, and quantidade 2 yields 20.
  for (QBuscaBase.Last(); !QBuscaBase.Bof(); QBuscaBase.Prior()) {
    if (valor("VALOR_BASE_SUBST") > 0 || valor("VALOR_ICMS") > 0 || valor("VALOR_ICMS_SUBST") > 0) {
      baseSubst = rtl::Currency::FromDouble(valor("VALOR_BASE_SUBST") * quantidade);
      icms = rtl::Currency::FromDouble(valor("VALOR_ICMS") * quantidade);
      icmsSubst = rtl::Currency::FromDouble(valor("VALOR_ICMS_SUBST") * quantidade);
      return;
    }
    // Stops once the first row has been examined, so the walk never moves before it.
    if (QBuscaBase.RecNo() <= 1) return;
  }
}

}  // namespace core
