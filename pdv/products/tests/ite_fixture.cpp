/*
 * Builds a product test installation: default and company folders get tables made from the data
 * dictionary and seeded with operators, access levels, groups, products and prices. It then points
 * the core globals at those folders and logs in an operator. The destructor drops the company
 * tables before the default ones and frees the table registry. Acrescenta and Le let a test add
 * rows and read back what the form saved.
 */
#include "pdv/products/tests/ite_fixture.h"

#include <map>

#include "interfaces/tavro.h"
#include "pdv/core/registro_tabelas.h"
#include "pdv/core/sessao.h"
#include "platform/bde/table.h"
#include "platform/rtl/paths.h"

namespace produtos_test {

namespace {
// Company config of 100 'N' characters, with the three flag characters placed at positions 5, 13
// and 44; flags must hold at least three characters.
std::string Cfg(const std::string& flags) {
  std::string cfg(100, 'N');
  cfg[5] = flags[0];
  cfg[13] = flags[1];
  cfg[44] = flags[2];
  return cfg;
}
// One hash per password for the whole run: each costs a login's rounds.
const std::string& Hash(const std::string& senha) {
  // The cache is static and so outlives each fixture; reuse across fixtures relies on every
  // fixture writing the same salt.
  static std::map<std::string, std::string> feitos;
  auto it = feitos.find(senha);
  if (it == feitos.end()) it = feitos.emplace(senha, tavro::Converte(senha, 8)).first;
  return it->second;
}
}  // namespace

InstalacaoProdutos::InstalacaoProdutos(const std::string& flags) {
  const std::string p = Padroes(), e = Empresa();
  rtl::ForceDirectories(e);
  // One salt for every fixture, so the hashes are made once per run.
  inst.dir.write("dados/Tabelas/" + std::string(tavro::kSaltFileName), "00112233445566778899aabbccddeeff\n");
  tavro::SetSaltFolder(p);
  // Each table is made from the dictionary in the given folder; rows are written only when some
  // are given, so an empty list leaves an empty table.
  auto cria = [&](const char* nome, const std::string& pasta, const Linhas& linhas) {
    core_test::CriaDoDicionario(nome, pasta, "", false);
    if (!linhas.empty()) inst.Linhas(pasta + "/" + nome + ".db", linhas);
  };
  cria("TbEmp", p, {{"cod_emp=1", "nom_emp=MERCADO", "cen_emp=1", "cfg_emp=" + Cfg(flags), "cdq_emp=3", "cdv_emp=2"}});
  cria("TbOpr", p,
       {{"cod_opr=1", "nom_opr=ADMIN", "sen_opr=" + Hash("1234"), "niv_opr=0", "emp_opr=1"},
        {"cod_opr=2", "nom_opr=GERENTE", "sen_opr=" + Hash("2222"), "niv_opr=1", "emp_opr=1"},
        {"cod_opr=3", "nom_opr=CAIXA", "sen_opr=" + Hash("3333"), "niv_opr=2", "emp_opr=1"}});
  // Level 1 gets SSSS on CAD_ITE and level 2 gets SNNN; level 0, ADMIN's, has no row.
  cria("TbNiv", p,
       {{"cod_niv=1", "mod_niv=CAD_ITE", "ace_niv=SSSS"}, {"cod_niv=2", "mod_niv=CAD_ITE", "ace_niv=SNNN"}});
  cria("TbMod", p, {{"cod_mod=CAD_ITE", "des_mod=PRODUTOS"}});
  cria("TbMte", p, {{"cod_mte=1", "nom_mte=TRIBUTADO ICMS 17%"}, {"cod_mte=2", "nom_mte=ISENTO"}});
  cria("TbNat", p, {{"cod_nat=5.102", "nom_nat=VENDA"}, {"cod_nat=6.108", "nom_nat=VENDA FORA"}});
  cria("TbGru", e,
       {{"cod_gru=001.0000", "nom_gru=MERCEARIA"},
        {"cod_gru=001.0002", "nom_gru=MASSAS"},
        {"cod_gru=001.0003", "nom_gru=GRAOS"},
        {"cod_gru=001.0004", "nom_gru=CHEIO"},
        {"cod_gru=002.0000", "nom_gru=SEM SUB"},
        {"cod_gru=007.0000", "nom_gru=SETE"},
        {"cod_gru=007.0015", "nom_gru=QUINZE"}});
  cria("TbIte", e,
       {{"cdi_ite=001.000200001", "cdr_ite=21", "cdb_ite=7890000000021", "nom_ite=MACARRAO", "tip_ite=1", "cus_ite=2,5",
         "mte_ite=1", "nat_ite=102", "naf_ite=102", "ass_opr=0"},
        {"cdi_ite=001.000200007", "cdr_ite=27", "nom_ite=LASANHA", "tip_ite=1", "ass_opr=0"},
        {"cdi_ite=001.000300005", "cdr_ite=35", "nom_ite=FEIJAO", "tip_ite=1", "ass_opr=0"},
        {"cdi_ite=001.000499999", "cdr_ite=49", "nom_ite=ULTIMO", "tip_ite=1", "ass_opr=0"},
        {"cdi_ite=001.000400001", "cdr_ite=41", "nom_ite=PRIMEIRO", "tip_ite=2", "ass_opr=0"},
        {"cdi_ite=007.001500001", "cdr_ite=255", "nom_ite=ENTREGA", "tip_ite=3", "ass_opr=0"}});
  cria("TbSit", e,
       {{"ite_sit=001.000200001", "sfi_sit=10", "sre_sit=2", "spe_sit=1", "vl1_sit=1234,56", "vl2_sit=3", "des_sit=10",
         "com_sit=1"}});
  cria("TbTit", e, {{"cod_tit=1", "p01_tit=VAREJO", "p02_tit=ATACADO"}});
  cria("TbCustos", e, {});
  cria("TbCla", e, {{"cod_cla=5", "num_cla=8471"}});
  cria("TbRif", e, {});
  cria("TbFor", e, {{"cod_for=1", "nom_for=FORNECEDOR UM"}, {"cod_for=2", "nom_for=FORNECEDOR DOIS"}});
  cria("TbCit", e, {});
  cria("TbDRS", e, {});
  cria("TbRent", e, {});

  // Company 1 becomes both the current and the central company, and both company folders are the
  // same path.
  core::DiretorioDados = inst.dados();
  core::DiretorioEmpresa = e;
  core::DiretorioCentral = e;
  core::EmpresaAtual = 1;
  core::EmpresaCentral = 1;
  padroes = std::make_unique<core::TTabPadroes>();
  // TbEmp, TbOpr and TbNiv are opened here; TbMod, TbMte and TbNat only get their folder and stay
  // closed.
  for (bde::TTable* t : {&padroes->TbEmp, &padroes->TbOpr, &padroes->TbNiv}) {
    t->DatabaseName = p;
    t->Open();
  }
  for (bde::TTable* t : {&padroes->TbMod, &padroes->TbMte, &padroes->TbNat}) t->DatabaseName = p;
  empresa = std::make_unique<core::TTabEmpresa>();
  empresa->PastaL = empresa->PastaC = empresa->PastaP = e + "/";
  Loga("ADMIN");
}

InstalacaoProdutos::~InstalacaoProdutos() {
  empresa.reset();
  padroes.reset();
  core::LiberaRegistroTabelas();
}

void InstalacaoProdutos::Loga(const std::string& nome) {
  // Each name maps to the code and level of its TbOpr row; an unknown name leaves OperadorLogado
  // unchanged.
  const std::vector<std::pair<std::string, std::pair<int, int>>> ops = {
      {"ADMIN", {1, 0}}, {"GERENTE", {2, 1}}, {"CAIXA", {3, 2}}};
  for (const auto& [n, cn] : ops)
    if (n == nome) {
      const char* senha = n == "ADMIN" ? "1234" : n == "GERENTE" ? "2222" : "3333";
      core::OperadorLogado = {n, Hash(senha), cn.first, cn.second};
    }
}

// When the company module has the table open, rows go through that cursor so it sees them;
// otherwise they are written straight into the .db file.
void InstalacaoProdutos::Acrescenta(const std::string& tabela, const Linhas& linhas) {
  bde::TTable* t = empresa->Tabela(tabela);
  if (t && t->Active()) {
    core_test::AcrescentaLinhas(*t, linhas);
    return;
  }
  inst.Linhas(Empresa() + "/" + tabela + ".db", linhas);
}

std::vector<std::string> InstalacaoProdutos::Le(const std::string& pasta, const std::string& tabela,
                                                const std::string& campos) {
  bde::TTable t;
  t.DatabaseName = pasta;
  t.TableName = tabela;
  t.Open();
  std::vector<std::string> nomes;
  // Names are split on ';'; running to campos.size() keeps the name after the last ';', and an
  // empty campos yields one empty name.
  for (size_t i = 0; i <= campos.size();) {
    const size_t fim = std::min(campos.find(';', i), campos.size());
    nomes.push_back(campos.substr(i, fim - i));
    i = fim + 1;
  }
  std::vector<std::string> linhas;
  for (t.First(); !t.Eof(); t.Next()) {
    std::string l;
    // Each row becomes name=value pairs joined by single spaces, e.g. "cod_for=1
    // nom_for=FORNECEDOR UM".
    for (const auto& n : nomes) l += (l.empty() ? "" : " ") + n + "=" + t.FieldByName(n)->AsString();
    linhas.push_back(l);
  }
  return linhas;
}

}  // namespace produtos_test
