// Closing a sale on the sale screen of a demo installation without the
// printing libraries: a failed printing and the document answered No leave
// no row anywhere and the sale open;
// then, with printing by a test double, the same sale of three items on
// 30/60/90 days is recorded and reaches the back office once.
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "pdv/core/Uniapr.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/inicio.h"
#include "pdv/core/tests/entra_no_login.h"
#include "pdv/core/tests/fixture.h"
#include "pdv/core/winpdv.h"
#include "pdv/sale/dialogs/UniPedido.h"
#include "pdv/sale/recording/ganchos_gravacao.h"
#include "pdv/sale/recording/impressao_documento.h"
#include "pdv/sale/screen/Unipri.h"
#include "pdv/sale/screen/formato.h"
#include "pdv/sale/screen/mensagens.h"
#include "pdv/sale/screen/sale_entry.h"
#include "pdv/sale/tests/pagamento_teste.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "tests/caixa_teste.h"
#include "tests/nfce_xml.h"
#include "tests/roda_programa.h"
#include "tools/voz-demo/installer.h"

namespace {

using vcl::ModalResult;
using vcl::testing::ScriptedDialogs;

using venda_test::ImpressaoFeita;

using venda_test::ContaLinhas;

double Campo(const std::string& pasta, const char* tabela, const char* chave, const bde::Variant& valor,
             const char* campo) {
  bde::TTable t;
  t.DatabaseName = pasta;
  t.TableName = tabela;
  t.Open();
  if (!t.Locate(chave, valor)) return -1;
  return t.FieldByName(campo)->AsFloat();
}

// What a try to close left behind.
struct Rastro {
  int pdv = 0, retaguarda = 0;  // rows of the sale in either place
  double credito = 0;
  double estoque1 = 0;
  int aberta = 0;
};

using venda_test::InstalaDemo;

using venda_test::Digita;
using venda_test::Enter;

using venda_test::RodaPrograma;

// Seller 1, condition `condicao`, customer `cliente`, and the three items
// by bar code.
void RegistraTresItens(venda::TForPri& tela, const char* condicao, const char* cliente) {
  Digita(tela.Ed_Vend, "1");
  Digita(tela.Ed_Cond, condicao);
  Digita(tela.Ed_Cli, cliente);
  for (const char* cdb : {"7890011000013", "7890559000025", "7890148000030"}) {
    venda_test::VendeItem(tela, cdb, "1");
  }
}

TEST(FechamentoPontaAPonta, UnprintedDocumentLeavesNothingThenThePrintedSaleStands) {
  const paradox::crashtest::SkipSyncScope skipSync;  // content is checked, not durability
  core_test::Instalacao inst;
  const demo::Resumo resumo = InstalaDemo(inst);
  const std::string empresa = resumo.local + "Tabelas/001";
  const std::string pdv = resumo.pathPdv + "Tabelas/001";
  auto rastro = [&] {
    Rastro r;
    for (const char* t : {"TbVenPDV", "TbMspPDV", "TbLanRecPDV"}) r.pdv += ContaLinhas(pdv, t);
    for (const char* t : {"TbVenda", "TbMsp", "TbLanRec"}) r.retaguarda += ContaLinhas(empresa, t);
    r.credito = Campo(empresa, "TbCli", "COD_CLI", bde::Variant(int64_t{4}), "LCU_CLI");
    r.estoque1 = Campo(empresa, "TbSit", "ITE_SIT", bde::Variant(std::string("001.000100001")), "SFI_SIT");
    r.aberta = core::WinPdv ? core::WinPdv->Venda.Aberta : -1;
    return r;
  };
  const Rastro antes = rastro();

  std::vector<Rastro> tentativas;
  std::vector<std::vector<std::string>> dialogos;
  double total = 0;
  ImpressaoFeita impressao;
  RodaPrograma("ADMIN", "1234", [&](venda::TForPri& f) {
    venda::TForPri* tela = &f;
    // Seller 1, condition 3 (30/60/90 days), customer 4 (credit limit 2 500).
    RegistraTresItens(f, "3", "4");
    // Three tries at closing: the program's own printing, No, the double.
    struct Tentativa {
      std::vector<std::string> textos;
      std::vector<ModalResult> respostas;
      bool dupla;
    } tries[] = {
        {{"Confirma fechar a venda?", "Pronto para imprimir a Nota Fiscal?", "Erro na carga da DLL ZERIR.DLL",
          venda::kVendaNaoGravada},
         {ModalResult::Yes, ModalResult::Yes, ModalResult::OK, ModalResult::OK},
         false},
        {{"Confirma fechar a venda?", "Pronto para imprimir a Nota Fiscal?", venda::kVendaNaoGravada},
         {ModalResult::Yes, ModalResult::No, ModalResult::OK},
         false},
        {{"Confirma fechar a venda?", "Pronto para imprimir a Nota Fiscal?"},
         {ModalResult::Yes, ModalResult::Yes},
         true},
    };
    for (const Tentativa& t : tries) {
      if (t.dupla) recording::GanchosGravacao.Impressao = &impressao;
      Digita(tela->Ed_Codigo, "");  // the total, and the focus on the amount received
      total = core::TextoParaValor(tela->Ed_Total->text().toStdString()).ToDouble();
      ScriptedDialogs dlg;
      for (size_t i = 0; i < t.textos.size(); ++i) dlg.expect(t.textos[i], t.respostas[i]);
      venda_test::NoPagamento pagamento(venda_test::PressionaOk);
      Enter(tela->Ed_Recebido);
      EXPECT_EQ(pagamento.vezes, 1);
      dialogos.push_back(dlg.texts());
      tentativas.push_back(rastro());
      recording::GanchosGravacao.Impressao = nullptr;
    }
  });

  ASSERT_EQ(tentativas.size(), 3u);
  EXPECT_EQ(antes.pdv + antes.retaguarda, 0);
  // Printing failed, and No: not a row anywhere, the credit and the
  // stock as they were, the sale still open.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tentativas[i].pdv, 0);
    EXPECT_EQ(tentativas[i].retaguarda, 0);
    EXPECT_DOUBLE_EQ(tentativas[i].credito, antes.credito);
    EXPECT_DOUBLE_EQ(tentativas[i].estoque1, antes.estoque1);
    EXPECT_EQ(tentativas[i].aberta, 1);
  }
  // Printed: header, three items and three receivables in the back office
  // (the transfer ran after the recording), credit charged once, stock
  // written off, the sale closed.
  EXPECT_EQ(impressao.vezes, 1);
  EXPECT_EQ(tentativas[2].pdv, 0);
  EXPECT_EQ(tentativas[2].retaguarda, 1 + 3 + 3);
  EXPECT_NEAR(tentativas[2].credito, antes.credito + total, 0.005);
  EXPECT_DOUBLE_EQ(tentativas[2].estoque1, antes.estoque1 - 1);
  EXPECT_EQ(tentativas[2].aberta, 0);

  // The items' taxes (model 6 in RS: ICMS 7, PIS 0,65, COFINS 3) and CFOP.
  bde::TTable msp;
  msp.DatabaseName = empresa;
  msp.TableName = "TbMsp";
  msp.Open();
  ASSERT_EQ(msp.RecordCount(), 3);
  for (msp.First(); !msp.Eof(); msp.Next()) {
    const double valor = msp.FieldByName("QTD_MSP")->AsFloat() * msp.FieldByName("VLR_MSP")->AsFloat();
    EXPECT_DOUBLE_EQ(msp.FieldByName("ICM_MSP")->AsFloat(), 7);
    EXPECT_NEAR(msp.FieldByName("BIC_MSP")->AsFloat(), valor, 0.005);
    EXPECT_NEAR(msp.FieldByName("VIC_MSP")->AsFloat(), valor * 0.07, 0.00005);
    EXPECT_NEAR(msp.FieldByName("VPIS_MSP")->AsFloat(), std::round(valor * 0.65) / 100, 0.00005);
    EXPECT_NEAR(msp.FieldByName("VCOF_MSP")->AsFloat(), std::round(valor * 3) / 100, 0.00005);
    EXPECT_EQ(msp.FieldByName("NAT_MSP")->AsString(), "5.102");
  }
  // Three receivables 30, 60 and 90 days from today adding up to the total.
  bde::TTable lan;
  lan.DatabaseName = empresa;
  lan.TableName = "TbLanRec";
  lan.Open();
  lan.SetIndexFieldNames("NUM_LAN");
  ASSERT_EQ(lan.RecordCount(), 3);
  const double hoje = std::floor(rtl::Now());
  double soma = 0;
  int i = 1;
  for (lan.First(); !lan.Eof(); lan.Next(), ++i) {
    EXPECT_DOUBLE_EQ(lan.FieldByName("VEN_LAN")->AsDateTime(), hoje + 30 * i);
    soma += lan.FieldByName("VAL_LAN")->AsFloat();
  }
  EXPECT_NEAR(soma, total, 0.005);
}

using venda_test::SempreSim;

// The sale of company 001 gets its NFC-e from the library in the program
// folder: the consumer's CPF comes from the library, the number from the
// pool, and the document holds the recorded order. A failed generation gives
// its number back, and the retry takes it.
TEST(FechamentoPontaAPonta, SaleWithItsNFCe) {
  const paradox::crashtest::SkipSyncScope skipSync;
  core_test::Instalacao inst;
  const demo::Resumo resumo = InstalaDemo(inst, {"libnfe.so"});
  const std::string prog = inst.dir.path() + "/prog/";
  const std::string config = prog + "Reports/ConfigNFe001.ini";
  ini::TIniFile(config).WriteString("SIMULACAO", "Documento", "123.456.789-09");
  const std::string empresa = resumo.local + "Tabelas/001";

  struct Venda {
    int pedido = 0;
    bool aberta = true;
    std::vector<std::string> linha;  // the bottom line's texts while printing
  };
  std::vector<Venda> vendas;
  RodaPrograma("ADMIN", "1234", [&](venda::TForPri& tela) {
    std::vector<std::string> linha;
    QObject::connect(tela.Ed_PainelInferior, &QLineEdit::textChanged, [&linha](const QString& t) {
      if (!t.isEmpty() && (linha.empty() || linha.back() != t.toStdString())) linha.push_back(t.toStdString());
    });
    for (int i = 0; i < 4; ++i) {
      const bool falha = i == 2;
      ini::TIniFile(config).WriteString("SIMULACAO", "Falha_fGeraXMLNFCE", falha ? "1" : "0");
      if (i != 3) {  // the retry closes the failed sale again
        // The item entry of a later sale may ask about prices; only the
        // consumer's document matters here.
        SempreSim respostas;
        RegistraTresItens(tela, "3", "1");  // condition 3: 30/60/90 days
        // The last sale's notice went when this one started.
        EXPECT_NE(tela.Ed_PainelInferior->text().toStdString().rfind("Venda gravada", 0), 0u);
        ASSERT_FALSE(respostas.textos.empty());
        EXPECT_EQ(respostas.textos[0].rfind("O Cliente não possui CPF e/ou CNPJ cadastrado.", 0), 0u);
      }
      ScriptedDialogs dlg;
      EXPECT_EQ(tela.DocumentoConsumidor, "123.456.789-09");
      Digita(tela.Ed_Codigo, "");
      tela.Ed_Recebido->clear();
      QTest::keyClicks(tela.Ed_Recebido, "200");
      dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
      dlg.expect("Pronto para imprimir a Nota Fiscal?", ModalResult::Yes);
      if (falha) {
        dlg.expect("NFC-e não gerada: falha simulada.", ModalResult::OK);
        dlg.expect("A venda não foi gravada e continua aberta.", ModalResult::OK);
      }
      linha.clear();
      venda_test::NoPagamento pagamento(venda_test::PressionaOk);
      Enter(tela.Ed_Recebido);
      dlg.verify();
      Venda v;
      v.pedido = core::WinPdv->Venda.Pedido;
      v.aberta = core::WinPdv->Venda.Aberta;
      auto inicio = std::find(linha.begin(), linha.end(), "Aguarde imprimindo nota fiscal");
      v.linha.assign(inicio, inicio + std::min<long>(4, linha.end() - inicio));
      // A recorded sale says so, with its change, until the next starts.
      const core::recVenda& feita = core::WinPdv->Venda;
      EXPECT_EQ(tela.Ed_PainelInferior->text().toStdString(),
                v.aberta ? ""
                         : "Venda gravada - Total : " + venda::FormataValor(feita.Total) +
                               " - Troco : " + venda::FormataValor(feita.Troco.ToDouble()));
      EXPECT_EQ(tela.Ed_PainelInferior->isVisible(), !v.aberta);
      vendas.push_back(v);
    }
  });
  ASSERT_EQ(vendas.size(), 4u);
  EXPECT_FALSE(vendas[0].aberta);
  EXPECT_FALSE(vendas[1].aberta);
  EXPECT_TRUE(vendas[2].aberta);  // the failed one stays open
  EXPECT_FALSE(vendas[3].aberta);
  EXPECT_EQ(vendas[0].linha, (std::vector<std::string>{"Aguarde imprimindo nota fiscal", "NFC-e: lendo o pedido",
                                                       "NFC-e: gerando o documento", "NFC-e: registrando a emissão"}))
      << "then the line was emptied";

  // Numbers 1, 2, then 3 given back and taken by the retry.
  bde::TTable nfce;
  nfce.DatabaseName = empresa;
  nfce.TableName = "TbNFCE";
  nfce.Open();
  for (auto [numero, venda] : {std::pair{1, 0}, std::pair{2, 1}, std::pair{3, 3}}) {
    SCOPED_TRACE(numero);
    ASSERT_TRUE(nfce.Locate("NUM_NFCE", bde::Variant(int64_t{numero})));
    EXPECT_EQ(nfce.FieldByName("STA_NFCE")->AsString(), "Emitida");
    EXPECT_EQ(nfce.FieldByName("PED_NFCE")->AsInteger(), vendas[venda].pedido);
    EXPECT_EQ(nfce.FieldByName("COS_NFCE")->AsInteger(), 1);
  }
  EXPECT_EQ(Campo(resumo.local + "Tabelas", "TbEmp", "COD_EMP", bde::Variant(int64_t{1}), "NM4_EMP"), 4);
  const std::string eventos = inst.leProg("Temp/VOZ-eventos.log");
  for (const std::string& linha : {"NFC-e 3 do pedido " + std::to_string(vendas[2].pedido) + " reservada",
                                   "NFC-e 3 do pedido " + std::to_string(vendas[2].pedido) + " devolvida",
                                   "NFC-e 3 do pedido " + std::to_string(vendas[3].pedido) + " emitida"})
    EXPECT_NE(eventos.find(linha), std::string::npos) << linha << "\n" << eventos;

  // The first document, read back: the order, the CPF, the three items as
  // recorded and the recorded total.
  const std::string xml = prog + "NFCe/001/NFCe-001-1-" + std::to_string(vendas[0].pedido) + ".xml";
  const nfce_test::Documento doc = nfce_test::LeDocumento(xml);
  ASSERT_TRUE(doc.lido) << xml;
  auto raiz = doc.raiz;
  auto itens = doc.itens;
  EXPECT_EQ(raiz["numero"], "1");
  EXPECT_EQ(raiz["pedido"], std::to_string(vendas[0].pedido));
  EXPECT_EQ(raiz["consumidor"], "123.456.789-09");
  const double tot = Campo(empresa, "TbVenda", "PED_MSA", bde::Variant(int64_t{vendas[0].pedido}), "TOT_MSA");
  EXPECT_NEAR(std::stod(raiz["total"]), tot, 0.00005);
  bde::TTable msp;
  msp.DatabaseName = empresa;
  msp.TableName = "TbMsp";
  msp.Open();
  msp.SetIndexFieldNames("PED_MSP");
  msp.SetRange({bde::Variant(int64_t{vendas[0].pedido})}, {bde::Variant(int64_t{vendas[0].pedido})});
  ASSERT_EQ(itens.size(), 3u);
  ASSERT_EQ(msp.RecordCount(), 3);
  size_t k = 0;
  for (msp.First(); !msp.Eof(); msp.Next(), ++k) {
    EXPECT_EQ(itens[k]["codigo"], msp.FieldByName("COD_MSP")->AsString());
    EXPECT_DOUBLE_EQ(std::stod(itens[k]["quantidade"]), msp.FieldByName("QTD_MSP")->AsFloat());
  }
  // The sale went to the back office: four headers, nothing left behind.
  EXPECT_EQ(ContaLinhas(empresa, "TbVenda"), 3);
  EXPECT_EQ(ContaLinhas(resumo.pathPdv + "Tabelas/001", "TbVenPDV"), 0);
}

}  // namespace

namespace {

// The branch (company 002, FILIAL) prints invoices: a failed printing gives
// its number of series 1 back, and closing the sale again takes it, writes
// the text document and records the sale.
TEST(FechamentoPontaAPonta, SaleWithItsPrintedInvoice) {
  const paradox::crashtest::SkipSyncScope skipSync;
  core_test::Instalacao inst;
  const demo::Resumo resumo = InstalaDemo(inst, {"libzerir.so"});
  const std::string modelo = resumo.local + "Reports/NotaFiscal.ini";
  auto nm1 = [&] { return Campo(resumo.local + "Tabelas", "TbEmp", "COD_EMP", bde::Variant(int64_t{2}), "NM1_EMP"); };
  const double antes = nm1();
  std::vector<int> pedidos;
  std::vector<bool> abertas;
  RodaPrograma("FILIAL", "4444", [&](venda::TForPri& tela) {
    for (int i = 0; i < 2; ++i) {
      const bool falha = i == 0;
      ini::TIniFile(modelo).WriteString("SIMULACAO", "Falha", falha ? "1" : "0");
      if (i == 0) {
        SempreSim respostas;
        RegistraTresItens(tela, "3", "4");
      }
      Digita(tela.Ed_Codigo, "");
      ScriptedDialogs dlg;
      dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
      dlg.expect("Pronto para imprimir a Nota Fiscal?", ModalResult::Yes);
      if (falha) {
        dlg.expect("Impressão da nota fiscal recusada: falha simulada.", ModalResult::OK);
        dlg.expect("A venda não foi gravada e continua aberta.", ModalResult::OK);
      }
      venda_test::NoPagamento pagamento(venda_test::PressionaOk);
      Enter(tela.Ed_Recebido);
      dlg.verify();
      pedidos.push_back(core::WinPdv->Venda.Pedido);
      abertas.push_back(core::WinPdv->Venda.Aberta);
    }
  });
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(abertas, (std::vector<bool>{true, false}));
  // n given back by the failure and taken again.
  EXPECT_EQ(nm1(), antes + 1);
  const int n = static_cast<int>(antes) + 1;
  for (auto [numero, pedido] : {std::pair{n, pedidos[1]}}) {
    const std::string texto = inst.dir.read("prog/dados/Reports/NotasFiscais/NF-" + std::to_string(numero) + "-" +
                                            std::to_string(pedido) + ".txt");
    EXPECT_NE(texto.find("Número: " + std::to_string(numero)), std::string::npos) << texto;
    EXPECT_NE(texto.find("Pedido de origem: " + std::to_string(pedido)), std::string::npos);
    for (const char* item : {"001.000100001", "001.000100002", "001.000100003"})
      EXPECT_NE(texto.find(item), std::string::npos) << texto;
  }
  const std::string eventos = inst.leProg("Temp/VOZ-eventos.log");
  const std::string falhou = "Nota fiscal " + std::to_string(n) + " série 1 do pedido " + std::to_string(pedidos[0]);
  EXPECT_NE(eventos.find(falhou + " tomada"), std::string::npos) << eventos;
  EXPECT_NE(eventos.find(falhou + " não impressa: devolvida"), std::string::npos) << eventos;
  EXPECT_NE(eventos.find("Nota fiscal " + std::to_string(n) + " série 1 do pedido " + std::to_string(pedidos[1]) +
                         " impressa"),
            std::string::npos);
  // The three receivables of the printed sale reached the back office.
  EXPECT_EQ(ContaLinhas(resumo.local + "Tabelas/002", "TbLanRec"), 3);
}

}  // namespace

namespace {

// The branch's order recalled at its cash desk (mode "caixa") prints its
// invoice through the sale screen's own component, as an ordinary close
// does: the invoice is out and the order received once.
TEST(FechamentoPontaAPonta, ARecalledOrderOfTheBranchPrintsItsInvoice) {
  const paradox::crashtest::SkipSyncScope skipSync;
  core_test::Instalacao inst;
  const demo::Resumo resumo = InstalaDemo(inst, {"libzerir.so"}, "pedido");
  const std::string pdv = resumo.pathPdv + "Tabelas/002";
  // The order taken while the back office cannot be written, so it stays in
  // the station's tables (a transfer would carry it away at once).
  static std::string retaguarda;
  retaguarda = rtl::IncluiBarra(resumo.local);
  core::TGuardaGanchos ganchos;
  core::Ganchos.SondaGravavel = [](const std::string& pasta) {
    return rtl::DirectoryExists(pasta) && rtl::IncluiBarra(pasta).rfind(retaguarda, 0) != 0;
  };
  int pedido = 0;
  std::vector<std::string> noPedido;
  RodaPrograma("FILIAL", "4444", [&](venda::TForPri& tela) {
    venda_test::SempreSim respostas;
    RegistraTresItens(tela, "1", "4");
    Digita(tela.Ed_Codigo, "");
    tela.Ed_Recebido->clear();
    QTest::keyClicks(tela.Ed_Recebido, tela.Ed_Total->text());
    Enter(tela.Ed_Recebido);
    pedido = !core::WinPdv->Venda.Aberta ? core::WinPdv->Venda.Pedido : 0;
    noPedido = respostas.textos;
  });
  ASSERT_GT(pedido, 0) << ::testing::PrintToString(noPedido);
  core::Ganchos.SondaGravavel = nullptr;  // the back office is back
  venda_test::CaixaAbertoHoje(pdv, resumo.ini);
  bool recuperado = false, gravou = false, recusado = false;
  std::vector<std::string> textos;
  RodaPrograma("FILIAL", "4444", [&](venda::TForPri& tela) {
    {
      venda_test::SempreSim naRecuperacao;
      venda_test::RecuperaPedido(tela, pedido);
      textos = naRecuperacao.textos;
    }
    recuperado = core::WinPdv->Venda.Aberta;
    if (!recuperado) return;
    Digita(tela.Ed_Codigo, "");
    venda_test::SempreSim respostas;
    venda_test::NoPagamento pagamento(venda_test::PressionaOk);
    Digita(tela.Ed_Recebido, "1000,00");
    gravou = !core::WinPdv->Venda.Aberta;
    textos = respostas.textos;
    // Received (and carried to the back office): never recalled again.
    venda_test::SempreSim deNovo;
    venda_test::RecuperaPedido(tela, pedido);
    recusado = !core::WinPdv->Venda.Aberta && !deNovo.textos.empty();
  });
  ASSERT_TRUE(recuperado) << ::testing::PrintToString(textos);
  EXPECT_TRUE(gravou) << ::testing::PrintToString(textos);
  EXPECT_TRUE(recusado);
  EXPECT_EQ(std::count(textos.begin(), textos.end(), "Pronto para imprimir a Nota Fiscal?"), 1);
  // The invoice of the order, written by the printing library's stand-in.
  int notas = 0;
  for (const auto& e : std::filesystem::directory_iterator(inst.dir.path() + "/prog/dados/Reports/NotasFiscais")) {
    const std::string nome = e.path().filename().string();
    if (nome.size() > 4 && nome.substr(nome.size() - 4) == ".txt" &&
        nome.find("-" + std::to_string(pedido) + ".txt") != std::string::npos) {
      ++notas;
      const std::string texto = inst.dir.read("prog/dados/Reports/NotasFiscais/" + nome);
      EXPECT_NE(texto.find("Pedido de origem: " + std::to_string(pedido)), std::string::npos) << texto;
    }
  }
  EXPECT_EQ(notas, 1);
  // Received once: the cash that stayed in the till, one row of the order.
  EXPECT_EQ(venda_test::LinhasTabela(pdv, "TbLcp", {"PED_LCP"}, "PED_LCP", std::to_string(pedido)).size(), 1u);
}

}  // namespace

namespace {

// One line of a gift-list sale as the operator types it: the bar code, the
// couple (empty for none), delivered now, the quantity.
struct Presente {
  const char* cdb;
  const char* casal;
  const char* entrega;
  const char* quantidade;
};

void RegistraPresente(venda::TForPri& tela, const Presente& p) {
  Digita(tela.Ed_Codigo, p.cdb);
  for (QLineEdit* e : {tela.Ed_Unit, tela.Ed_Desconto})
    if (e->isEnabled()) Enter(e);
  Digita(tela.Ed_Noivos, p.casal);
  tela.Ed_Entrega->setText(p.entrega);
  Enter(tela.Ed_Entrega);
  Digita(tela.Ed_Quant, p.quantidade);
}

// TbLnvD of the company as "list;item;sold;asked" in line order.
std::vector<std::string> ItensDasListas(const std::string& empresa) {
  bde::TTable t;
  t.DatabaseName = empresa;
  t.TableName = "TbLnvD";
  t.Open();
  t.SetIndexFieldNames("NUM_LNV");
  std::vector<std::string> r;
  for (t.First(); !t.Eof(); t.Next())
    r.push_back(t.FieldByName("CON_LNV")->AsString() + ";" + t.FieldByName("ITE_LNV")->AsString() + ";" +
                t.FieldByName("QTV_LNV")->AsString() + ";" + t.FieldByName("QTD_LNV")->AsString());
  return r;
}

// A sale with the gift list on (the marker in the data folder): a line with
// no couple, three for the couple with a list (delivered now, more than it
// asked for, outside its list) and one for the couple without one. The sale
// recorded, each couple's bonus, list and deliveries are written once; a
// second sale adds only its own.
TEST(FechamentoPontaAPonta, AGiftListSaleCreditsEachCoupleOnce) {
  const paradox::crashtest::SkipSyncScope skipSync;
  core_test::Instalacao inst;
  const demo::Resumo resumo = InstalaDemo(inst);
  inst.dir.write("prog/dados/libnuptora.so", "");
  const std::string empresa = resumo.local + "Tabelas/001";
  ASSERT_EQ(rtl::IncluiBarra(resumo.local), inst.dir.path() + "/prog/dados/");
  const std::vector<Presente> primeira = {{"7890285000047", "", "N", "1"},
                                          {"7890011000013", "1", "S", "1"},
                                          {"7890559000025", "1", "N", "3"},
                                          {"7890833000055", "1", "N", "1"},
                                          {"7890148000061", "2", "N", "1"}};
  const std::vector<Presente> segunda = {{"7890148000061", "2", "N", "2"}};
  std::vector<std::vector<std::string>> perguntas;
  std::vector<int> pedidos;
  ImpressaoFeita impressao;
  RodaPrograma("ADMIN", "1234", [&](venda::TForPri& tela) {
    ASSERT_NE(tela.Ed_Noivos, nullptr) << "the gift list is off";
    for (const auto* venda : {&primeira, &segunda}) {
      SempreSim respostas;
      Digita(tela.Ed_Vend, "1");
      Digita(tela.Ed_Cond, "3");
      Digita(tela.Ed_Cli, "4");
      for (const Presente& p : *venda) RegistraPresente(tela, p);
      Digita(tela.Ed_Codigo, "");
      recording::GanchosGravacao.Impressao = &impressao;
      venda_test::NoPagamento pagamento(venda_test::PressionaOk);
      Enter(tela.Ed_Recebido);
      recording::GanchosGravacao.Impressao = nullptr;
      perguntas.push_back(respostas.textos);
      pedidos.push_back(!core::WinPdv->Venda.Aberta ? core::WinPdv->Venda.Pedido : -1);
    }
  });
  ASSERT_EQ(pedidos.size(), 2u);
  ASSERT_GT(pedidos[0], 0) << ::testing::PrintToString(perguntas[0]);
  ASSERT_GT(pedidos[1], 0) << ::testing::PrintToString(perguntas[1]);
  // The questions of the first sale: the quantity above the list, then an
  // item outside the list of each couple.
  auto conta = [&](const std::string& inicio) {
    return std::count_if(perguntas[0].begin(), perguntas[0].end(),
                         [&](const std::string& t) { return t.rfind(inicio, 0) == 0; });
  };
  EXPECT_EQ(conta("A quantidade informada no pedido é maior"), 1) << ::testing::PrintToString(perguntas[0]);
  EXPECT_EQ(conta("Não foram encontrados presentes relacionados"), 2) << ::testing::PrintToString(perguntas[0]);

  // Each couple's lines of the first sale, from the back office.
  std::map<int, double> linhas;  // couple -> sum of its lines
  {
    bde::TTable msp;
    msp.DatabaseName = empresa;
    msp.TableName = "TbMsp";
    msp.Open();
    std::map<std::string, double> porItem;
    for (msp.First(); !msp.Eof(); msp.Next()) {
      const double bruto = msp.FieldByName("QTD_MSP")->AsFloat() * msp.FieldByName("VLR_MSP")->AsFloat();
      porItem[msp.FieldByName("COD_MSP")->AsString() + "/" + msp.FieldByName("PED_MSP")->AsString()] +=
          bruto * (1 - msp.FieldByName("DES_MSP")->AsFloat() / 100);
    }
    const std::string p1 = "/" + std::to_string(pedidos[0]), p2 = "/" + std::to_string(pedidos[1]);
    linhas[1] = porItem["001.000100001" + p1] + porItem["001.000100002" + p1] + porItem["001.000100005" + p1];
    linhas[2] = porItem["001.000100006" + p1] + porItem["001.000100006" + p2];
  }
  // 5 % of each couple's lines, once; the second sale adds couple 2's own.
  for (int casal : {1, 2}) {
    SCOPED_TRACE(casal);
    EXPECT_NEAR(Campo(empresa, "TbNoivos", "COD_NOI", bde::Variant(int64_t{casal}), "BTO_NOI"), 0.05 * linhas[casal],
                0.011);
  }
  // Sold quantities on the list, the one answered Yes asked anew; the gifts
  // outside a list joined it asked for 0, couple 2 with a new list, where the
  // second sale's 2 more than asked was answered Yes too.
  ASSERT_EQ(perguntas[1].size(), 3u) << ::testing::PrintToString(perguntas[1]);
  EXPECT_EQ(perguntas[1][0].rfind("A quantidade informada no pedido é maior", 0), 0u);
  EXPECT_EQ(ItensDasListas(empresa),
            (std::vector<std::string>{"1;001.000100001;1;2", "1;001.000100002;3;3", "1;001.000100003;0;2",
                                      "1;001.000100005;1;0", "2;001.000100006;3;3"}));
  EXPECT_EQ(ContaLinhas(empresa, "TbLnv"), 2);
  EXPECT_EQ(ContaLinhas(empresa, "TbEnt"), 1);
  EXPECT_EQ(ContaLinhas(empresa, "TbEntD"), 1);
  EXPECT_EQ(Campo(empresa, "TbEntD", "ITE_END", bde::Variant(std::string("001.000100001")), "QTD_END"), 1);
}

}  // namespace

namespace {

// What the screen shows, as the platform keeps it between paints.
QImage NaTela(QWidget& w) { return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32); }
// What it should show, the form drawn afresh as it stands.
QImage Atual(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The two images alike outside `fora` (none: everywhere).
bool Iguais(const QImage& a, const QImage& b, const QRect& fora = QRect()) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (!fora.contains(x, y) && a.pixel(x, y) != b.pixel(x, y)) return false;
  return true;
}

// The recording paints only what changed: when it starts to write, the screen
// shows the sale as it stands with the bottom line saying it writes, and
// while the document prints, all of it as it stands.
TEST(FechamentoPontaAPonta, TheScreenShowsTheSaleWhileItIsRecorded) {
  if (QGuiApplication::platformName() != "offscreen") GTEST_SKIP() << "reads the offscreen platform's screen";
  const paradox::crashtest::SkipSyncScope skipSync;
  core_test::Instalacao inst;
  InstalaDemo(inst);
  struct Olha : recording::ImpressaoDocumento {
    venda::TForPri* tela = nullptr;
    bool igual = false;
    bool ImprimeNotaFiscal(core::TWinPdv&, recording::TabelasVenda&) override {
      igual = Iguais(NaTela(*tela), Atual(*tela));
      return true;
    }
  } olha;
  recording::GanchosGravacao.Impressao = &olha;
  QImage antes;
  bool escrevendo = false, restoIgual = false, linhaPintada = false;
  RodaPrograma("ADMIN", "1234", [&](venda::TForPri& tela) {
    olha.tela = &tela;
    RegistraTresItens(tela, "1", "4");
    Digita(tela.Ed_Codigo, "");
    tela.Ed_Recebido->clear();
    QTest::keyClicks(tela.Ed_Recebido, tela.Ed_Total->text());
    QObject::connect(tela.Ed_PainelInferior, &QLineEdit::textChanged, [&](const QString& t) {
      if (t == "Aguarde atualizando arquivos") {
        antes = NaTela(tela);
        escrevendo = true;
      } else if (escrevendo) {
        // The first step's first text is set, not yet painted.
        escrevendo = false;
        const QRect linha = tela.Ed_PainelInferior->geometry();
        const QImage agora = NaTela(tela);
        restoIgual = Iguais(agora, Atual(tela), linha);
        linhaPintada = agora.copy(linha) != antes.copy(linha);
      }
    });
    ScriptedDialogs dlg;
    dlg.expect("Confirma fechar a venda?", ModalResult::Yes);
    dlg.expect("Pronto para imprimir a Nota Fiscal?", ModalResult::Yes);
    venda_test::NoPagamento pagamento(venda_test::PressionaOk);
    Enter(tela.Ed_Recebido);
    dlg.verify();
    EXPECT_EQ(core::WinPdv->Venda.Aberta, 0);
  });
  recording::GanchosGravacao.Impressao = nullptr;
  EXPECT_TRUE(restoIgual);
  EXPECT_TRUE(linhaPintada);
  EXPECT_TRUE(olha.igual);
}

}  // namespace
