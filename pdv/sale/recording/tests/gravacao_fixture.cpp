/*
 * Builds a test installation for recording a sale, with a company, customers, items, stock and tax
 * models spread over the standard, company, central and terminal folders, plus a terminal table
 * with four lines. SetUp creates and fills the tables, calls CriaTerminal and then Abre, which
 * opens every table and points the table set t at them, and then PreparaVenda, which sets up the
 * sale state w with its installment plan and the context ctx. CriaListasPresentes adds the
 * gift-list tables and reopens through Abre, which opens them too once presentes is set. Grava
 * records through GravaVendaPedido with a printing double and dialogs that always answer yes, and
 * Le reads back counts, the header status, the company counter, credit and stock into an Estado.
 * TearDown closes every table and clears presentes.
 */
#include "pdv/sale/recording/tests/gravacao_fixture.h"

#include <ostream>
#include <stdexcept>

#include "pdv/sale/recording/parcelas.h"
#include "pdv/sale/recording/reservas.h"
#include "platform/bde/dataset.h"
#include "platform/bde/field.h"
#include "platform/paradox/format/table.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"

namespace gravacao_test {

namespace {

// The terminal's temporary table as the dictionary has it, with the column
// that keeps each line's reservation even where the dictionary lacks it.
void CriaTemporaria(const std::string& pasta, const std::string& nome) {
  using paradox::FieldType;
  // The columns and key come from the dictionary entry TBTMPPDV.
  const auto& e = core_test::Dicionario().at("TBTMPPDV");
  paradox::TableDef def;
  bool reserva = false;
  for (const auto& c : e.campos) {
    // Type codes other than 'A', 'I' and '+' become an 8-byte Number.
    FieldType tipo = FieldType::Number;
    int tamanho = 8;
    switch (c.tipo) {
      case 'A':
        tipo = FieldType::Alpha;
        tamanho = c.tamanho;
        break;
      case 'I':
        tipo = FieldType::Long;
        tamanho = 4;
        break;
      case '+':
        tipo = FieldType::AutoInc;
        tamanho = 4;
        break;
      default:
        break;
    }
    def.fields.push_back({c.nome, tipo, tamanho});
    // Names are compared in upper case, so the dictionary's spelling does not matter and the
    // reservation column is never added twice.
    reserva = reserva || rtl::UpperCase(c.nome) == venda::kCampoReserva;
  }
  if (!reserva) def.fields.push_back({venda::kCampoReserva, FieldType::Number, 8});
  def.keyFields = e.chave;
  paradox::Table::Create(rtl::IncluiBarra(pasta) + nome + ".db", def);
}

}  // namespace

// Lets gtest messages print an Estado.
std::ostream& operator<<(std::ostream& os, const Estado& e) {
  return os << "{cab " << e.cabecalhos << " '" << e.status << "', itens " << e.itens << ", lan " << e.lancamentos
            << ", chq " << e.cheques << ", pen " << e.pen_emp << ", lcu " << e.lcu_cli << ", sfi1 " << e.sfi1
            << ", sre1 " << e.sre1 << ", sfi2 " << e.sfi2 << "}";
}

void Gravacao::SetUp() {
  terminal = "001";
  inst = std::make_unique<core_test::InstalacaoTabelas>();
  padrao = inst->dados() + "Tabelas";
  empresa = inst->dados() + "Tabelas/001";
  central = inst->dados() + "Tabelas/central";
  pdv = inst->pdv() + "Tabelas/001";
  // Each entry names a dictionary structure, its folder, and a file name; TbMteD is created as the
  // file TbMted, the name Abre opens.
  struct {
    const char* estrutura;
    std::string* pasta;
    const char* arquivo;
  } lista[] = {{"TbEmp", &padrao, ""},    {"TbMteD", &padrao, "TbMted"}, {"TbSt", &padrao, ""},
               {"TbVenPDV", &pdv, ""},    {"TbMspPDV", &pdv, ""},        {"TbLanRecPDV", &pdv, ""},
               {"TbChqRecPDV", &pdv, ""}, {"TbLcp", &pdv, ""},           {"TbIte", &central, ""},
               {"TbCli", &central, ""},   {"TbSit", &empresa, ""},       {"TbNFCE", &empresa, ""}};
  for (auto& e : lista) core_test::CriaDoDicionario(e.estrutura, *e.pasta, e.arquivo, false);
  auto Linhas = [&](const std::string& pasta, const char* tabela, const std::vector<std::vector<std::string>>& linhas) {
    inst->Linhas(pasta + "/" + tabela + ".db", linhas);
  };

  // Stock controlled (15), the settled situation "A" (22), a CFOP per item (45).
  std::string cfg(100, 'N');
  // The index is one less than the position in the comment above: position 15 is index 14, 22 is
  // 21 and 45 is 44.
  cfg[14] = 'S';
  cfg[21] = 'A';
  cfg[44] = 'S';
  Linhas(padrao, "TbEmp", {{"cod_emp=1", "nom_emp=MERCADO BOA VISTA", "uf_emp=RS", "pen_emp=0", "cfg_emp=" + cfg}});
  // Customer 7 starts with 100 used of a 1000 limit; Le reads that used value back.
  Linhas(central, "TbCli",
         {{"cod_cli=7", "nom_cli=GAUCHO", "uf_cli=RS", "pai_cli=BRASIL", "lcm_cli=1000", "lcu_cli=100"},
          {"cod_cli=2", "nom_cli=LOJA PAULISTA", "uf_cli=SP", "lcm_cli=0", "lcu_cli=0"}});
  Linhas(central, "TbIte",
         {{"cdi_ite=001", "nom_ite=ARROZ", "tip_ite=1", "naf_ite=102"},
          {"cdi_ite=002", "nom_ite=REFRIGERANTE", "tip_ite=1", "naf_ite=   ."},
          {"cdi_ite=003", "nom_ite=INSTALACAO", "tip_ite=3", "naf_ite=933"}});
  // Item 001 has 10 in stock with 2 reserved, matching the reservation of 2 on the terminal's
  // first line; Le reads both for 001 and the stock for 002.
  Linhas(empresa, "TbSit", {{"ite_sit=001", "sfi_sit=10", "sre_sit=2"}, {"ite_sit=002", "sfi_sit=5", "sre_sit=0"}});
  // Model 1: ICMS 18 on a base reduced by 20, PIS and COFINS; model 2: ISS 5;
  // model 3: substitution already paid (situation 060).
  Linhas(padrao, "TbMted",
         {{"cod_mte=1", "uf_mte=RS", "sit_mte=020", "icm_mte=18", "red_mte=20", "pis_mte=1,65", "cof_mte=7,6",
           "spi_mte=01", "sco_mte=01"},
          {"cod_mte=2", "uf_mte=RS", "sit_mte=000", "iss_mte=5"},
          {"cod_mte=3", "uf_mte=RS", "sit_mte=060"}});
  Linhas(padrao, "TbSt", {{"cod_st=020", "lg_st=20"}, {"cod_st=060", "lg_st=60"}, {"cod_st=000", "lg_st=00"}});
  CriaTerminal("001");
  Abre();
  PreparaVenda(core::modoVenda);
}

// The table is named "TbTmp" followed by the code, the same name Abre builds from terminal.
void Gravacao::CriaTerminal(const std::string& codigo) {
  const std::string nome = "TbTmp" + codigo;
  CriaTemporaria(pdv, nome);
  // Three items and a cancelled line; the first line reserved 2 at entry.
  inst->Linhas(pdv + "/" + nome + ".db",
               {{"sta_tmp=5", "ite_tmp=001", "vun_tmp=10", "qtd_tmp=3", "vde_tmp=0", "vto_tmp=30", "mte_tmp=1",
                 std::string(venda::kCampoReserva) + "=2"},
                {"sta_tmp=6", "ite_tmp=002", "vun_tmp=20", "qtd_tmp=1", "vde_tmp=0", "vto_tmp=20", "mte_tmp=3"},
                {"sta_tmp=5", "ite_tmp=002", "vun_tmp=20", "qtd_tmp=1", "vde_tmp=2", "vto_tmp=18", "mte_tmp=3"},
                {"sta_tmp=5", "ite_tmp=003", "vun_tmp=50", "qtd_tmp=1", "vde_tmp=0", "vto_tmp=50", "mte_tmp=2"}});
}

// Creates the five tables in the central folder and reopens everything, then adds, for couples 1
// to n, a couple, its list and two lines for items 001 and 002 with 1000 wanted and 0 given.
void Gravacao::CriaListasPresentes(int casais) {
  for (const char* nome : {"TbNoivos", "TbLnv", "TbLnvD", "TbEnt", "TbEntD"})
    core_test::CriaDoDicionario(nome, central, "", false);
  presentes = {&TbTmp, &TbEmp, &TbNoivos, &TbLnv, &TbLnvD, &TbEnt, &TbEntD};
  Abre();
  for (int c = 1; c <= casais; ++c) {
    const std::string n = std::to_string(c);
    core_test::AcrescentaLinhas(TbNoivos, {{"cod_noi=" + n, "noa_noi=NOIVA " + n, "noo_noi=NOIVO " + n}});
    core_test::AcrescentaLinhas(TbLnv, {{"cod_lnc=" + n, "noi_lnc=" + n}});
    for (const char* item : {"001", "002"})
      core_test::AcrescentaLinhas(TbLnvD, {{"num_lnv=" + std::to_string(TbLnvD.RecordCount() + 1), "con_lnv=" + n,
                                            std::string("ite_lnv=") + item, "qtv_lnv=0", "qtd_lnv=1000"}});
  }
  // PBO_EMP is set to 5 on the first company row.
  TbEmp.First();
  TbEmp.Edit();
  TbEmp.FieldByName("PBO_EMP")->SetAsFloat(5);
  TbEmp.Post();
}

void Gravacao::TearDown() {
  Fecha();
  // Clearing presentes keeps the next Abre from opening the gift-list tables.
  presentes = {};
}

// The printing double and the always-yes dialogs exist only for this call.
bool Gravacao::Grava() {
  ImpressaoDupla impressao;
  SempreSim dlg;
  return recording::GravaVendaPedido(t, w, ctx, impressao);
}

void Gravacao::AbreEGrava() {
  Abre();
  // Throws, so a test that needs a recorded sale stops at once when recording fails.
  if (!Grava()) throw std::runtime_error("not recorded");
}

// Each table is closed before its folder and name are set, so a reopen picks up a changed
// terminal; only the terminal table is opened exclusive.
void Gravacao::Abre() {
  struct {
    bde::TTable* t;
    std::string* pasta;
    const char* nome;
  } lista[] = {{&TbEmp, &padrao, "TbEmp"},    {&TbMted, &padrao, "TbMted"},  {&TbSt, &padrao, "TbSt"},
               {&TbTmp, &pdv, nullptr},       {&TbVen, &pdv, "TbVenPDV"},    {&TbMsp, &pdv, "TbMspPDV"},
               {&TbLan, &pdv, "TbLanRecPDV"}, {&TbChq, &pdv, "TbChqRecPDV"}, {&TbLcp, &pdv, "TbLcp"},
               {&TbIte, &central, "TbIte"},   {&TbCli, &central, "TbCli"},   {&TbSit, &empresa, "TbSit"},
               {&TbNFCE, &empresa, "TbNFCE"}};
  for (auto& e : lista) {
    e.t->Close();
    e.t->DatabaseName = *e.pasta;
    e.t->TableName = e.nome ? std::string(e.nome) : "TbTmp" + terminal;
    e.t->Exclusive = e.t == &TbTmp;
    e.t->Open();
  }
  if (presentes.TbNoivos)
    for (auto [tb, nome] : {std::pair{&TbNoivos, "TbNoivos"},
                            {&TbLnv, "TbLnv"},
                            {&TbLnvD, "TbLnvD"},
                            {&TbEnt, "TbEnt"},
                            {&TbEntD, "TbEntD"}}) {
      tb->Close();
      tb->DatabaseName = central;
      tb->TableName = nome;
      tb->Open();
    }
  // t is reset first, so any field not assigned below keeps its default.
  t = {};
  t.TbEmp = &TbEmp;
  t.TbMted = &TbMted;
  t.TbSt = &TbSt;
  t.TbTmpPdv = &TbTmp;
  t.TbVenPdv = &TbVen;
  t.TbMspPdv = &TbMsp;
  t.TbLanRecPdv = &TbLan;
  t.TbChqRecPdv = &TbChq;
  t.TbLcp = &TbLcp;
  t.TbIte = &TbIte;
  t.TbCli = &TbCli;
  t.TbSit = &TbSit;
  t.TbNFCE = &TbNFCE;
  // The latest purchase paid 1,50 of base, 0,27 of ICMS and 0,10 of ST per unit.
  t.BuscaBaseSubstituicao = [](const std::string&, double q, rtl::Currency& base, rtl::Currency& icms,
                               rtl::Currency& st) {
    base = rtl::Currency::FromDouble(1.5 * q);
    icms = rtl::Currency::FromDouble(0.27 * q);
    st = rtl::Currency::FromDouble(0.10 * q);
  };
}

void Gravacao::Fecha() {
  // All eighteen tables are closed, the gift-list ones too.
  for (bde::TTable* tb : {&TbEmp, &TbMted, &TbSt, &TbTmp, &TbVen, &TbMsp, &TbLan, &TbChq, &TbLcp, &TbIte, &TbCli,
                          &TbSit, &TbNFCE, &TbNoivos, &TbLnv, &TbLnvD, &TbEnt, &TbEntD})
    tb->Close();
}

Estado Gravacao::Le() {
  Estado e;
  for (auto [tb, n] :
       {std::pair{&TbVen, &e.cabecalhos}, {&TbMsp, &e.itens}, {&TbLan, &e.lancamentos}, {&TbChq, &e.cheques}}) {
    // Refresh comes before each count so rows written through t are seen.
    tb->Refresh();
    *n = tb->RecordCount();
  }
  TbVen.First();
  // The status stays empty when there is no header row.
  if (!TbVen.Eof()) e.status = TbVen.FieldByName("STA_MSA")->AsString();
  TbEmp.Refresh();
  TbEmp.First();
  e.pen_emp = TbEmp.FieldByName("PEN_EMP")->AsInteger();
  TbCli.Refresh();
  TbCli.Locate("COD_CLI", bde::Variant(int64_t{7}));
  e.lcu_cli = TbCli.FieldByName("LCU_CLI")->AsFloat();
  TbSit.Refresh();
  TbSit.Locate("ITE_SIT", bde::Variant(std::string("001")));
  e.sfi1 = TbSit.FieldByName("SFI_SIT")->AsFloat();
  e.sre1 = TbSit.FieldByName("SRE_SIT")->AsFloat();
  TbSit.Locate("ITE_SIT", bde::Variant(std::string("002")));
  e.sfi2 = TbSit.FieldByName("SFI_SIT")->AsFloat();
  return e;
}

// Starts from a fresh TWinPdv with empty payment lists and an open sale for customer 7, condition
// 3 and seller 5, then builds condition 3's plan of three installments dated 10/03/2025.
void Gravacao::PreparaVenda(core::TModoOperacao modo) {
  w = core::TWinPdv();
  w.Modo = modo;
  w.Terminal = terminal;
  w.Empresa = "001";
  w.Parcelas = std::make_unique<core::TListaPagamentos<core::TParcelas>>();
  w.Cheques = std::make_unique<core::TListaPagamentos<core::TCheque>>();
  w.Cartoes = std::make_unique<core::TListaPagamentos<core::TCartao>>();
  w.MeiosPagamento = std::make_unique<core::TListaPagamentos<core::TMeioPagamentoTEF>>();
  w.Venda.Aberta = true;
  w.Venda.Cliente = 7;
  w.Venda.Condicao = 3;
  w.Venda.Vendedor = 5;
  w.Venda.Cfop = "5.405";
  w.Venda.Serie = "1";
  w.Venda.Total = totalVenda;
  recording::CondicaoPagamento cond;
  cond.COD_CON = 3;
  cond.PAR_CON = 3;
  cond.AMO_CON = "0";
  cond.INT_CON = "030030030";
  cond.IFX_CON = "N";
  cond.pag_con = "NNN";
  cond.sla_con = "NNN";
  cond.ban_con = 1;
  cond.cfn_con = 2;
  cond.his_con = "VENDA A PRAZO";
  recording::TPlanoPagamento plano;
  // An ASSERT in a void helper returns only from PreparaVenda when the plan is not built.
  ASSERT_TRUE(plano.MontaParcelas(w, cond, rtl::EncodeDate(2025, 3, 10)));
  ctx = {};
  ctx.empresa = 1;
  // The recording time is 10/03/2025 at 14:30, with period 4.
  ctx.agora = rtl::EncodeDate(2025, 3, 10) + rtl::EncodeTime(14, 30, 0, 0);
  ctx.periodo = 4;
}

}  // namespace gravacao_test
