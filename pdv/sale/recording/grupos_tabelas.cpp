/*
 * Opens the table groups under the open-table registry. Each folder is built from the session
 * object and VOZ.INI settings by CalculaPastas. Each group is a list of component, file and folder
 * entries that Abre resolves to table components and hands to the registry under a form name.
 * Session objects that are not yet created fall back to company "000" and to absent components.
 */
#include "pdv/sale/recording/grupos_tabelas.h"

#include <exception>
#include <vector>

#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/registro_tabelas.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tela_venda.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/recording/ganchos_gravacao.h"
#include "platform/bde/table.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"

namespace recording {

namespace {

struct Entrada {
  const char* componente;
  std::string arquivo;
  std::string pasta;
};

// TbNat belongs to the defaults object and every other name to the company object. Null when the
// owning object does not exist, which Abre turns into an exception.
bde::TTable* Componente(const char* nome) {
  if (rtl::SameText(nome, "TbNat")) return core::TabPadroes ? &core::TabPadroes->TbNat : nullptr;
  return core::TabEmpresa ? core::TabEmpresa->Tabela(nome) : nullptr;
}

// Hands the group to the registry under `form`; an error clears the message
// line and passes on.
// False when a table did not open (the registry showed why).
bool Abre(const std::string& form, const std::vector<Entrada>& grupo, bool limpa) {
  // Every component is resolved before anything is opened, so a missing one throws with no table
  // of the group opened by this call.
  core::TListaTabelas pedidos;
  for (const auto& e : grupo) {
    bde::TTable* t = Componente(e.componente);
    if (!t) throw std::runtime_error(std::string("Tabela sem componente: ") + e.componente);
    pedidos.push_back(std::make_unique<core::TTabela>(core::TTabela{t, e.arquivo, rtl::ExcluiBarra(e.pasta)}));
  }
  bool ok = false;
  try {
    ok = core::AbreTabelasForm(form, pedidos);
  } catch (...) {
    // The request list is freed on both paths. After an error the message line is always cleared,
    // but after success only when `limpa` asks for it.
    core::LiberaListaTabelas(pedidos);
    if (GanchosGravacao.LimpaLinhaMensagem) GanchosGravacao.LimpaLinhaMensagem();
    throw;
  }
  core::LiberaListaTabelas(pedidos);
  if (limpa && GanchosGravacao.LimpaLinhaMensagem) GanchosGravacao.LimpaLinhaMensagem();
  return ok;
}

std::string Empresa() { return core::WinPdv ? core::WinPdv->Empresa : std::string("000"); }
std::string EmpresaItens() { return core::WinPdv ? core::WinPdv->EmpresaItens : std::string("000"); }

void Informa(const std::string& texto) { vcl::MessageDlg(texto, vcl::DlgType::Information, vcl::DlgButtons::OK); }

const char* const kSemTabelasVoz = "Não foi possível abrir as tabelas do VOZ no caminho: \r\n";

}  // namespace

// In LOCAL mode start-up took the data from path_pdv: the stock and the
// dictionary are there, not under the unwritable LOCAL.
bool ModoLocal() { return core::WinPdv && core::WinPdv->GravacaoLocal && !core::DiretorioDados.empty(); }

PastasGrupos CalculaPastas(bool registros) {
  const auto& g = core::ParamGerais;
  // In local mode the folder comes from DiretorioDados, otherwise from LOCAL. Either way
  // "Tabelas/" is appended.
  const std::string local = rtl::IncluiBarra(ModoLocal() ? core::DiretorioDados : g.LOCAL) + "Tabelas/";
  // A non-numeric or zero items company means the items share the company folder. For example,
  // "000" gives 0, so `itens` equals `empresa`.
  const bool itensProprios = rtl::StrToIntDef(EmpresaItens(), 0) > 0;
  PastasGrupos p;
  p.empresa = local + Empresa() + "/";
  p.itens = itensProprios ? local + EmpresaItens() + "/" : p.empresa;
  p.pdv = rtl::IncluiBarra(g.path_pdv) + "Tabelas/" + Empresa() + "/";
  p.dicionario = local;
  if (!registros) return p;
  std::string base;
  // The registries need a writable base: LOCAL is preferred, then path_pdv. If neither is
  // writable, `registros` stays empty, and AbreGrupoRegistros takes that as its failure.
  if (core::TestaDiretorioGravavel(g.LOCAL))
    base = g.LOCAL;
  else if (core::TestaDiretorioGravavel(g.path_pdv))
    base = g.path_pdv;
  if (!base.empty())
    p.registros = rtl::IncluiBarra(base) + "Tabelas/" + (itensProprios ? EmpresaItens() : Empresa()) + "/";
  return p;
}

bool AbreGrupoEstoque(int modo) {
  // The LOCAL check is skipped in local mode, where the stock folder is DiretorioDados instead.
  if (!ModoLocal() && !core::TestaDiretorioGravavel(core::ParamGerais.LOCAL)) {
    Informa(kSemTabelasVoz + core::ParamGerais.LOCAL);
    return false;
  }
  const PastasGrupos p = CalculaPastas();
  // Abre's result is not looked at here, so true only means the folder check passed.
  Abre(std::to_string(modo), {{"TbSit", "TbSit", p.empresa}, {"TbIte", "TbIte", p.itens}}, false);
  return true;
}

bool AbreGrupoPdv(const std::string& form) {
  if (!core::TestaDiretorioGravavel(core::ParamGerais.path_pdv)) {
    Informa(kSemTabelasVoz + core::ParamGerais.path_pdv);
    return false;
  }
  const PastasGrupos p = CalculaPastas();
  const std::string terminal = core::WinPdv ? core::WinPdv->Terminal : std::string("000");
  return Abre(form,
              {{"TbCxp", "TbCxp", p.pdv},
               {"TbTmpPdv", "TbTmp" + terminal, p.pdv},
               {"TbLcp", "TbLcp", p.pdv},
               {"TbMspPdv", "TbMspPDV", p.pdv},
               {"TbVenPdv", "TbVenPDV", p.pdv},
               {"TbChqRecPdv", "TbChqRecPDV", p.pdv},
               {"TbLanRecPdv", "TbLanRecPDV", p.pdv}},
              true);
}

bool AbreGrupoPdv(int modo) { return AbreGrupoPdv(std::to_string(modo)); }

bool AbreGrupoRegistros(int modo) {
  const PastasGrupos p = CalculaPastas();
  if (p.registros.empty()) {
    Informa(kSemTabelasVoz + core::ParamGerais.LOCAL + " ou " + "\r\n" + core::ParamGerais.path_pdv);
    core::SolicitaFim();
    return false;
  }
  // The dictionary table TbNat comes from the LOCAL Tabelas folder, while the eleven registry
  // tables come from the chosen base.
  std::vector<Entrada> g{{"TbNat", "TbNat", p.dicionario}};
  for (const char* nome :
       {"TbCla", "TbTra", "TbHis", "TbRed", "TbBan", "TbCond", "TbCen", "TbGru", "TbVen", "TbCli", "TbCli2"})
    g.push_back({nome, nome, p.registros});
  Abre(std::to_string(modo), g, true);
  return true;
}

bool AbreTabelasRetaguarda() {
  if (!core::TestaDiretorioGravavel(core::ParamGerais.LOCAL)) {
    Informa("Não foi possível abrir as tabelas do sistema Vuzavudov no caminho: \r\n" + core::ParamGerais.LOCAL);
    return false;
  }
  // False, so only the folders are computed and neither base is probed for writing.
  const PastasGrupos p = CalculaPastas(false);
  std::string cfg;
  if (core::TabPadroes && core::TabPadroes->TbEmp.Active())
    cfg = core::TabPadroes->TbEmp.FieldByName("cfg_emp")->AsString();
  // rtl::Copy counts from 1, so this takes the 61st character of cfg_emp. If TbEmp is not active,
  // cfg stays empty and the standard receivables and cheque tables are used.
  const bool com = rtl::Copy(cfg, 61, 1) == "S";
  // A transfer must not run on a set that opened in part.
  return Abre(kFormRetaguarda,
              {{"TbVenda", "TbVenda", p.empresa},
               {"TbMPag", "TbMPag", p.empresa},
               {"TbCan", "TbCan", p.empresa},
               {"TbMsp", "TbMsp", p.empresa},
               {"TbCanD", "TbCanD", p.empresa},
               {"TbLanRec", com ? "TbLanRecCom" : "TbLanRec", p.empresa},
               {"TbChqRec", com ? "TbChqRecCom" : "TbChqRec", p.empresa}},
              false);
}

}  // namespace recording
