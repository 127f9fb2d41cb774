/*
 * Tests reading and writing of the VOZ.INI settings file. LePdvIni fills the global ParamGerais
 * and ParamLocais records, the global Termica and the fields of a TWinPdv from the file in the
 * test installation's program folder. GravaPdvIni writes back the keys of one GrupoPdvIni group.
 * Each test builds a fresh core_test::Instalacao, writes the file, reads it, and then checks
 * either the fields or the file text. Retrato turns every field the read fills into one string, so
 * two whole reads can be compared at once. ScriptedDialogs scripts the dialogs the code shows.
 */
#include "pdv/core/parametros.h"

#include <gtest/gtest.h>

#include "pdv/core/tests/fixture.h"
#include "pdv/core/winpdv.h"
#include "platform/ini/inifile.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/testing/scripted_dialogs.h"

namespace {

using namespace core;
using vcl::testing::ScriptedDialogs;

// Every field the read fills, as one comparable text.
std::string Retrato(const TWinPdv& w) {
  const auto& g = ParamGerais;
  const auto& l = ParamLocais;
  std::string s;
  // Each text field is followed by "|", so an empty field still takes its own slot and two
  // neighbouring values cannot run together into one.
  for (const std::string* t : {&g.LOCAL,
                               &g.path_pdv,
                               &g.usar_ecf,
                               &g.porta_ecf,
                               &g.pega_porta,
                               &g.pega_condicao,
                               &g.pega_vendedor,
                               &g.pega_cliente,
                               &g.pega_vasilhame,
                               &g.canhoto,
                               &g.texto_final,
                               &g.imprimir_texto,
                               &g.imprimir_pedido,
                               &g.Tela_financeiro,
                               &g.Limpar_Dados,
                               &g.Campos_Valor,
                               &g.cnpj_instituicaopagamento,
                               &g.codigoautorizacao,
                               &l.propaganda,
                               &l.relogio,
                               &l.imagem_produtos,
                               &l.logotipo,
                               &l.logo_transp,
                               &l.imagem,
                               &w.Terminal})
    s += *t + "|";
  // Flags, numbers, colours, enums and the date are all cast to long long, so one loop prints
  // them. Retrato reads the globals, so it shows whichever read filled them last.
  for (long long n : {(long long)g.HorarioVerao,
                      (long long)g.vendedor_padrao,
                      (long long)g.condicao_padrao,
                      (long long)g.cliente_padrao,
                      (long long)g.condicao_dinh,
                      (long long)g.condicao_cheque,
                      (long long)g.condicao_conven,
                      (long long)Termica,
                      (long long)l.tipo_fundo,
                      (long long)l.cor_letra,
                      (long long)l.cor_solido,
                      (long long)l.estilo_solido,
                      (long long)l.cor_inicio,
                      (long long)l.cor_fim,
                      (long long)l.estilo_degrade,
                      (long long)l.estilo_imagem,
                      (long long)w.Modo,
                      (long long)w.DataPdv,
                      (long long)w.CaixaAberto,
                      (long long)w.NumeroCaixa,
                      (long long)w.Subtotal,
                      (long long)w.Ecf.Modelo})
    s += std::to_string(n) + "|";
  return s;
}

// A file holding only an empty [funcionamento] section is still accepted, and every field falls
// back to its built-in default.
TEST(VozIni, MissingKeysReadAsTheirDefaults) {
  core_test::Instalacao inst;
  inst.escreveProg("VOZ.INI", "[funcionamento]\r\n");
  TWinPdv w;
  // LePdvIni returns true only when the file was found and accepted. Every check below depends on
  // that.
  ASSERT_TRUE(LePdvIni(w));
  const auto& g = ParamGerais;
  EXPECT_EQ(g.LOCAL, "/");
  EXPECT_EQ(g.path_pdv, "/");
  EXPECT_EQ(g.usar_ecf, "nao");
  EXPECT_EQ(g.porta_ecf, "com2");
  EXPECT_FALSE(g.HorarioVerao);
  EXPECT_EQ(g.vendedor_padrao, 1);
  EXPECT_EQ(g.condicao_padrao, 1);
  EXPECT_EQ(g.cliente_padrao, 1);
  EXPECT_EQ(g.condicao_dinh, 1);
  EXPECT_EQ(g.condicao_cheque, 2);
  EXPECT_EQ(g.condicao_conven, 2);
  EXPECT_EQ(g.pega_porta, "nao");
  EXPECT_EQ(g.pega_condicao, "nao");
  EXPECT_EQ(g.pega_vendedor, "sim");
  EXPECT_EQ(g.pega_cliente, "sim");
  EXPECT_EQ(g.pega_vasilhame, "nao");
  EXPECT_EQ(g.Tela_financeiro, "nao");
  EXPECT_EQ(g.Campos_Valor, "nao");
  EXPECT_EQ(g.Limpar_Dados, "nao");
  EXPECT_FALSE(Termica);
  EXPECT_EQ(g.cnpj_instituicaopagamento, "");
  EXPECT_EQ(g.codigoautorizacao, "");
  EXPECT_EQ(g.canhoto, "nao");
  EXPECT_EQ(g.texto_final, "");
  EXPECT_EQ(g.imprimir_texto, "nao");
  EXPECT_EQ(g.imprimir_pedido, "sim");
  const auto& l = ParamLocais;
  EXPECT_EQ(l.tipo_fundo, 2);
  EXPECT_EQ(l.cor_letra, 0xFFFFFFu);
  EXPECT_EQ(l.propaganda, "");
  EXPECT_EQ(l.relogio, "sim");
  EXPECT_EQ(l.imagem_produtos, "sim");
  EXPECT_EQ(l.logotipo, "");
  EXPECT_EQ(l.logo_transp, "sim");
  EXPECT_EQ(l.cor_solido, 0u);
  EXPECT_EQ(l.estilo_solido, 0);
  EXPECT_EQ(l.cor_inicio, 0u);
  EXPECT_EQ(l.cor_fim, 0u);
  EXPECT_EQ(l.estilo_degrade, 0);
  EXPECT_EQ(l.estilo_imagem, 3);  // "tile" is no word of the table: tiled
  EXPECT_EQ(w.Modo, modoConsulta);
  // An absent data_pdv gives rtl::kNoDate, not a zero date.
  EXPECT_EQ(w.DataPdv, rtl::kNoDate);
  EXPECT_EQ(w.CaixaAberto, 0);
  EXPECT_EQ(w.NumeroCaixa, 0);
  // The terminal is held as three digits with leading zeros, so an absent value reads as "000".
  EXPECT_EQ(w.Terminal, "000");
  EXPECT_EQ(w.Subtotal, 0);
  EXPECT_EQ(w.Ecf.Modelo, tiNenhuma);
}

// The file as the program writes it: lower-case sections and keys, LF line ends, lower-case words,
// and paths with or without a trailing slash.
const char kEscritoPeloPrograma[] =
    "[BD]\nLOCAL=/srv/Voz/Dados/\n"
    "[funcionamento]\npath_pdv=/srv/Pdv\nusar_ecf=sim\nporta_ecf=com3\nHorarioVerao=1\n"
    "modelo_ecf=tiSweda\nvendedor_padrao=4\ncondicao_padrao=5\ncliente_padrao=6\n"
    "condicao_dinh=7\ncondicao_cheque=8\ncondicao_conven=9\npega_porta=sim\n"
    "pega_condicao=sim\npega_vendedor=nao\npega_cliente=nao\npega_vasilhame=sim\n"
    "Tela_financeiro=sim\nCampos_Valor=sim\nLimpar_Dados=sim\nTermica=sim\n"
    "cnpj_instituicaopagamento=12.345.678/0001-95\ncodigoautorizacao=AB123\nmodo=pedido\n"
    "[impressao]\ncanhoto=sim\ntexto_final=obrigado\nimprimir_texto=sim\nimprimir_pedido=nao\n"
    "[gerais]\ndata_pdv=05/03/26\nmodo_caixa=aberto\nnumero_caixa=12\nterminal=7\nsubtotal=3\n"
    "[aparencia]\ntipo_fundo=degrade\ncor_letra=yellow\npropaganda=Ofertas da Semana\n"
    "relogio=nao\nimagem_produtos=nao\n"
    "[logotipo]\nlogo_transp=nao\n"
    "[solido]\ncor_solido=navy\nestilo_solido=cruz\n"
    "[degrade]\ncor_inicio=red\ncor_fim=blue\nestilo=elipse\n"
    "[imagem]\nestilo=centralizado\n";

// The same settings as kEscritoPeloPrograma, but with other letter case in sections, keys and word
// values, CRLF line ends, spaces around one "=", and the trailing slashes of the two paths
// swapped.
const char kEscritoAMao[] =
    "[bd]\r\nlocal = /srv/Voz/Dados\r\n"
    "[FUNCIONAMENTO]\r\nPATH_PDV=/srv/Pdv/\r\nUSAR_ECF=SIM\r\nPorta_Ecf=COM3\r\nhorarioverao=1\r\n"
    "MODELO_ECF=tiSweda\r\nVENDEDOR_PADRAO=4\r\nCONDICAO_PADRAO=5\r\nCLIENTE_PADRAO=6\r\n"
    "CONDICAO_DINH=7\r\nCONDICAO_CHEQUE=8\r\nCONDICAO_CONVEN=9\r\nPEGA_PORTA=Sim\r\n"
    "PEGA_CONDICAO=SIM\r\nPEGA_VENDEDOR=NAO\r\nPEGA_CLIENTE=Nao\r\nPEGA_VASILHAME=SIM\r\n"
    "TELA_FINANCEIRO=SIM\r\ncampos_valor=SIM\r\nlimpar_dados=SIM\r\nTERMICA=Sim\r\n"
    "CNPJ_INSTITUICAOPAGAMENTO=12.345.678/0001-95\r\nCODIGOAUTORIZACAO=AB123\r\nMODO=PEDIDO\r\n"
    "[Impressao]\r\nCANHOTO=SIM\r\nTEXTO_FINAL=OBRIGADO\r\nIMPRIMIR_TEXTO=SIM\r\nIMPRIMIR_PEDIDO=NAO\r\n"
    "[Gerais]\r\nDATA_PDV=05/03/26\r\nMODO_CAIXA=ABERTO\r\nNUMERO_CAIXA=12\r\nTERMINAL=7\r\nSUBTOTAL=3\r\n"
    "[Aparencia]\r\nTIPO_FUNDO=DEGRADE\r\nCOR_LETRA=Yellow\r\nPROPAGANDA=Ofertas da Semana\r\n"
    "RELOGIO=NAO\r\nIMAGEM_PRODUTOS=NAO\r\n"
    "[LOGOTIPO]\r\nLOGO_TRANSP=NAO\r\n"
    "[Solido]\r\nCOR_SOLIDO=Navy\r\nESTILO_SOLIDO=CRUZ\r\n"
    "[DEGRADE]\r\nCOR_INICIO=RED\r\nCOR_FIM=BLUE\r\nESTILO=ELIPSE\r\n"
    "[IMAGEM]\r\nESTILO=CENTRALIZADO\r\n";

// Each file is read in its own scope, so its Instalacao is torn down before the next one is made.
// Only the two Retrato strings leave the scopes.
TEST(VozIni, HandWrittenFileWithOtherCaseAndCrLfReadsTheSame) {
  std::string programa, mao;
  {
    core_test::Instalacao inst;
    inst.escreveProg("VOZ.INI", kEscritoPeloPrograma);
    TWinPdv w;
    ASSERT_TRUE(LePdvIni(w));
    programa = Retrato(w);
    // Read from "/srv/Voz/Dados/" here. The hand-written "/srv/Voz/Dados" must come out equal for
    // the final comparison to hold, so a trailing slash is added when missing.
    EXPECT_EQ(ParamGerais.LOCAL, "/srv/Voz/Dados/");  // letter case of paths kept
    EXPECT_EQ(ParamGerais.cnpj_instituicaopagamento, "12.345.678/0001-95");
    EXPECT_EQ(ParamLocais.propaganda, "Ofertas da Semana");
    EXPECT_EQ(w.Modo, modoPedido);
    // data_pdv is read day first, then month, then a two-digit year placed in the 2000s.
    EXPECT_EQ(w.DataPdv, rtl::EncodeDate(2026, 3, 5));
    // terminal=7 is padded to three digits.
    EXPECT_EQ(w.Terminal, "007");
    EXPECT_EQ(w.Ecf.Modelo, tiSweda);
    EXPECT_TRUE(Termica);
    // Style words map to numbers: solido "cruz" to 6, degrade "elipse" to 3 and imagem
    // "centralizado" to 1.
    EXPECT_EQ(ParamLocais.estilo_solido, 6);
    EXPECT_EQ(ParamLocais.estilo_degrade, 3);
    EXPECT_EQ(ParamLocais.estilo_imagem, 1);
  }
  {
    core_test::Instalacao inst;
    // The name is written in lower case, so finding the file must not depend on the letter case of
    // its name.
    inst.escreveProg("voz.ini", kEscritoAMao);
    TWinPdv w;
    ASSERT_TRUE(LePdvIni(w));
    mao = Retrato(w);
  }
  // Equal portraits show that key and section case, CRLF, spaces around "=", trailing slashes and
  // the case of words and texto_final all vanish on reading.
  EXPECT_EQ(programa, mao);
}

TEST(VozIni, ShortTextsAreCutAndWordsFollowTheirRules) {
  struct Caso {
    const char* linha;
    const char* esperado;
  };
  core_test::Instalacao inst;
  // Each key exercises one rule: an over-long word, a port and a code that are too long, an
  // upper-case mode, a short terminal, a non-numeric count, a colour name and unknown style words.
  inst.escreveProg("VOZ.INI",
                   "[funcionamento]\nusar_ecf=SIMSIM\nporta_ecf=com12345678901\nmodo=VENDA\n"
                   "codigoautorizacao=123456789012345678901234\n[gerais]\nterminal=12\n"
                   "numero_caixa=abc\n[aparencia]\ncor_letra=LtGray\ntipo_fundo=xyz\n"
                   "[degrade]\nestilo=diagonal\n[solido]\nestilo_solido=xadrez\n");
  TWinPdv w;
  ASSERT_TRUE(LePdvIni(w));
  // "SIMSIM" is cut and lower-cased to "sim".
  EXPECT_EQ(ParamGerais.usar_ecf, "sim");
  // The port keeps its first 10 characters: com12345678901 becomes com1234567.
  EXPECT_EQ(ParamGerais.porta_ecf, "com1234567");
  // The authorization code keeps its first 20 of 24 characters.
  EXPECT_EQ(ParamGerais.codigoautorizacao, "12345678901234567890");
  EXPECT_EQ(w.Modo, modoVenda);
  EXPECT_EQ(w.Terminal, "012");
  // A non-numeric numero_caixa reads as 0 and is not refused.
  EXPECT_EQ(w.NumeroCaixa, 0);
  // LtGray is 192 in each of the three bytes.
  EXPECT_EQ(ParamLocais.cor_letra, 192u | (192u << 8) | (192u << 16));
  // Unknown words fall to a numeric default: tipo_fundo "xyz" gives 0, while "diagonal" and
  // "xadrez" give 1.
  EXPECT_EQ(ParamLocais.tipo_fundo, 0);
  EXPECT_EQ(ParamLocais.estilo_degrade, 1);
  EXPECT_EQ(ParamLocais.estilo_solido, 1);
  // Written back, LtGray is "silver".
  GravaPdvIni(GrupoPdvIni::AjustesGerais, w);
  // The colour is written back by the name chosen for its value, not by the word it was read from.
  EXPECT_EQ(ini::TIniFile(inst.prog() + "VOZ.INI").ReadString("aparencia", "cor_letra", ""), "silver");
}

// A terminal that does not fit three digits would be cut into another
// station's (1234 into 123): the file is refused with a message, and nothing
// is read or written back.
TEST(VozIni, ATerminalOutOfRangeIsRefused) {
  struct Caso {
    const char* valor;
    const char* terminal;  // nullptr: refused
  };
  // Over three digits, a negative number and trailing letters are refused. 999 is the largest
  // value kept, " 0 " is trimmed to "000", and an empty value is also "000".
  for (const Caso& c : {Caso{"1234", nullptr}, Caso{"-1", nullptr}, Caso{"12a", nullptr}, Caso{"999", "999"},
                        Caso{" 0 ", "000"}, Caso{"", "000"}}) {
    SCOPED_TRACE(c.valor);
    core_test::Instalacao inst;
    const std::string conteudo = std::string("[funcionamento]\nmodo=venda\n[gerais]\nterminal=") + c.valor + "\n";
    inst.escreveProg("VOZ.INI", conteudo);
    TWinPdv w;
    // Preset values that the file does not hold, so a refused read can be seen to leave w
    // untouched.
    w.Modo = modoPedido;
    w.Terminal = "555";
    ScriptedDialogs dlg;
    if (!c.terminal)
      dlg.expect("Terminal inválido no arquivo VOZ.INI: " + rtl::Trim(c.valor) +
                     "\r\nInforme em [gerais] terminal um número de 0 a 999.",
                 vcl::DlgType::Error, vcl::DlgButtons::OK, vcl::ModalResult::OK);
    EXPECT_EQ(LePdvIni(w), c.terminal != nullptr);
    EXPECT_EQ(w.Terminal, c.terminal ? c.terminal : "555");
    EXPECT_EQ(w.Modo, c.terminal ? modoVenda : modoPedido);
    // The file is byte for byte what was written, so a refusal writes nothing back.
    EXPECT_EQ(inst.leProg("VOZ.INI"), conteudo);
  }
}

// A missing or empty terminal is read as terminal 000 and noted, for the
// start to tell; a number given is not.
TEST(VozIni, AMissingOrEmptyTerminalIsTerminalZeroAndNoted) {
  struct Caso {
    const char* nome;
    const char* gerais;
    bool naoInformado;
    const char* terminal;
  } casos[] = {{"sem a seção", "", true, "000"},
               {"sem a chave", "[gerais]\nnumero_caixa=3\n", true, "000"},
               {"vazia", "[gerais]\nterminal=\n", true, "000"},
               {"em branco", "[gerais]\nterminal=   \n", true, "000"},
               {"zero", "[gerais]\nterminal=0\n", false, "000"},
               {"sete", "[gerais]\nterminal=7\n", false, "007"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    core_test::Instalacao inst;
    inst.escreveProg("VOZ.INI", std::string("[funcionamento]\nmodo=venda\n") + c.gerais);
    TWinPdv w;
    w.Terminal = "555";
    ScriptedDialogs dlg;
    ASSERT_TRUE(LePdvIni(w));
    // TerminalNaoInformado reports what the last LePdvIni found.
    EXPECT_EQ(TerminalNaoInformado(), c.naoInformado);
    EXPECT_EQ(w.Terminal, c.terminal);
  }
}

TEST(VozIni, MissingFileIsReportedAndNeverCreated) {
  core_test::Instalacao inst;
  ScriptedDialogs dlg;
  // With no VOZ.INI the read shows this message, returns false and leaves Modo as it was.
  dlg.expect("Arquivo VOZ.INI não localizado", vcl::ModalResult::OK);
  TWinPdv w;
  w.Modo = modoPedido;
  EXPECT_FALSE(LePdvIni(w));
  EXPECT_EQ(w.Modo, modoPedido);
  // Even the write of every group must then create neither VOZ.INI nor BEMAFI32.ini.
  GravaPdvIni(GrupoPdvIni::Tudo, w);
  EXPECT_FALSE(rtl::FileExists(inst.prog() + "VOZ.INI"));
  EXPECT_FALSE(rtl::FileExists(inst.prog() + "BEMAFI32.ini"));
}

TEST(VozIni, EachGroupWritesOnlyItsKeysAndThePortAlways) {
  core_test::Instalacao inst;
  const std::string arquivo =
      inst.escreveProg("VOZ.INI", "[funcionamento]\nporta_ecf=com2\nmodo=venda\nextra=mantido\n[Minha]\nchave=1\n");
  TWinPdv w;
  ASSERT_TRUE(LePdvIni(w));
  w.Modo = modoCaixa;
  w.CaixaAberto = true;
  w.NumeroCaixa = 9;
  w.Terminal = "005";
  w.DataPdv = rtl::EncodeDate(2026, 12, 1);
  // The Modo group writes the mode, the cash-register state, the register number and the terminal.
  GravaPdvIni(GrupoPdvIni::Modo, w);
  ini::TIniFile ini(arquivo);
  EXPECT_EQ(ini.ReadString("funcionamento", "modo", ""), "caixa");
  EXPECT_EQ(ini.ReadString("gerais", "modo_caixa", ""), "aberto");
  EXPECT_EQ(ini.ReadString("gerais", "numero_caixa", ""), "9");
  // The terminal is written without padding, so "005" becomes "5".
  EXPECT_EQ(ini.ReadString("gerais", "terminal", ""), "5");
  EXPECT_FALSE(ini.ValueExists("gerais", "data_pdv"));  // only the screen-close group
  EXPECT_FALSE(ini.ValueExists("funcionamento", "usar_ecf"));
  EXPECT_FALSE(ini.SectionExists("aparencia"));
  // Keys and sections that the program does not know are kept through a group's write.
  EXPECT_EQ(ini.ReadString("funcionamento", "extra", ""), "mantido");
  EXPECT_EQ(ini.ReadString("Minha", "chave", ""), "1");
  // Whatever the group, the ECF port goes to BEMAFI32.ini [Sistema] Porta in upper case.
  EXPECT_EQ(ini::TIniFile(inst.prog() + "BEMAFI32.ini").ReadString("Sistema", "Porta", ""), "COM2");

  GravaPdvIni(GrupoPdvIni::FechamentoTela, w);
  // FechamentoTela writes the date as dd/mm/yy.
  EXPECT_EQ(ini.ReadString("gerais", "data_pdv", ""), "01/12/26");
  w.DataPdv = rtl::kNoDate;
  // kNoDate is written as an empty value, which reads back as kNoDate.
  GravaPdvIni(GrupoPdvIni::FechamentoTela, w);
  EXPECT_EQ(ini.ReadString("gerais", "data_pdv", "x"), "");
  TWinPdv relido;
  ASSERT_TRUE(LePdvIni(relido));
  EXPECT_EQ(relido.DataPdv, rtl::kNoDate);

  w.Venda.Aberta = false;
  w.Venda.Pedido = 77;
  w.Venda.Vendedor = 3;
  w.Venda.Condicao = 2;
  w.Venda.Cliente = 1;
  w.GravacaoLocal = true;
  // CondicaoCarregada saves the sale state under [salvo]: GravacaoLocal is written as arquivo=1,
  // and with modoCaixa the mode is written as 4.
  GravaPdvIni(GrupoPdvIni::CondicaoCarregada, w);
  EXPECT_EQ(ini.ReadString("salvo", "pedido", ""), "77");
  EXPECT_EQ(ini.ReadString("salvo", "arquivo", ""), "1");
  EXPECT_EQ(ini.ReadString("salvo", "modo_pdv", ""), "4");
  // VendaConcluida resets every saved sale key to 0 and sets venda to -1.
  GravaPdvIni(GrupoPdvIni::VendaConcluida, w);
  for (const char* chave : {"arquivo", "pedido", "vendedor", "condicao", "cliente", "modo_pdv"})
    EXPECT_EQ(ini.ReadString("salvo", chave, ""), "0") << chave;
  EXPECT_EQ(ini.ReadString("salvo", "venda", ""), "-1");
}

// A group is one replace of the file: a key that cannot be written leaves
// the others of its group unwritten too.
TEST(VozIni, AGroupIsWrittenWholeOrNotAtAll) {
  core_test::Instalacao inst;
  const std::string arquivo = inst.escreveProg("VOZ.INI", "[funcionamento]\nporta_ecf=com2\nmodo=venda\n");
  TWinPdv w;
  ASSERT_TRUE(LePdvIni(w));
  const std::string antes = ini::TIniFile(arquivo).ReadString("funcionamento", "modo", "");
  ParamGerais.Tela_financeiro = "sim";
  // A value with a line break cannot be stored as one INI value, so the write throws.
  ParamLocais.propaganda = "duas\r\nlinhas";  // after the general keys of the group
  EXPECT_THROW(GravaPdvIni(GrupoPdvIni::AjustesGerais, w), ini::EIniFileException);
  ini::TIniFile ini(arquivo);
  // Tela_financeiro comes before propaganda in the group, yet it is not written either, and the
  // existing modo is unchanged.
  EXPECT_FALSE(ini.ValueExists("funcionamento", "Tela_financeiro"));
  EXPECT_FALSE(ini.SectionExists("aparencia"));
  EXPECT_EQ(ini.ReadString("funcionamento", "modo", ""), antes);
  ParamLocais.propaganda = "uma linha";
  // With a one-line value the whole group goes through.
  GravaPdvIni(GrupoPdvIni::AjustesGerais, w);
  EXPECT_EQ(ini.ReadString("funcionamento", "Tela_financeiro", ""), "sim");
  EXPECT_EQ(ini.ReadString("aparencia", "propaganda", ""), "uma linha");
}

TEST(VozIni, GroupZeroWritesEverythingAndReadsBackTheSame) {
  core_test::Instalacao inst;
  inst.escreveProg("VOZ.INI", kEscritoPeloPrograma);
  TWinPdv w;
  ASSERT_TRUE(LePdvIni(w));
  const std::string antes = Retrato(w);
  // Written whole over an empty file, then read again.
  inst.escreveProg("VOZ.INI", "");
  GravaPdvIni(GrupoPdvIni::Tudo, w);
  TWinPdv relido;
  ASSERT_TRUE(LePdvIni(relido));
  // codigoautorizacao and the CNPJ are written as digits only.
  EXPECT_EQ(ParamGerais.cnpj_instituicaopagamento, "12345678000195");
  // Only digits are kept, so "AB123" is saved as "123".
  EXPECT_EQ(ParamGerais.codigoautorizacao, "123");
  // relido's read overwrote the globals, so the original text values are restored here.
  // Retrato(relido) then compares everything else to the first read.
  ParamGerais.cnpj_instituicaopagamento = "12.345.678/0001-95";
  ParamGerais.codigoautorizacao = "AB123";
  EXPECT_FALSE(Termica);  // read only: never written
  Termica = true;
  EXPECT_EQ(Retrato(relido), antes);
  ini::TIniFile ini(inst.prog() + "VOZ.INI");
  EXPECT_EQ(ini.ReadString("degrade", "estilo", ""), "elipse");
  EXPECT_EQ(ini.ReadString("imagem", "estilo", ""), "centralizado");
  EXPECT_EQ(ini.ReadString("funcionamento", "HorarioVerao", ""), "1");
  EXPECT_EQ(ini.ReadString("funcionamento", "modelo_ecf", ""), "tiSweda");
  // The Tudo group also writes [salvo] venda as -1.
  EXPECT_EQ(ini.ReadString("salvo", "venda", ""), "-1");
}

// The printer settings' save keeps a model name this program does not know
// (it reads as none); a model the session changed is written.
TEST(VozIni, AnUnknownPrinterModelKeepsItsNameUntilChanged) {
  core_test::Instalacao inst;
  const std::string arquivo = inst.escreveProg("VOZ.INI", "[funcionamento]\nporta_ecf=com2\nmodelo_ecf=tiFuturo_X\n");
  TWinPdv w;
  ASSERT_TRUE(LePdvIni(w));
  // A model name that the program does not know reads as tiNenhuma.
  EXPECT_EQ(w.Ecf.Modelo, tiNenhuma);
  GravaPdvIni(GrupoPdvIni::Impressora, w);
  // The Impressora save writes back the unknown name it found, not tiNenhuma.
  EXPECT_EQ(ini::TIniFile(arquivo).ReadString("funcionamento", "modelo_ecf", ""), "tiFuturo_X");
  w.Ecf.Modelo = tiSweda;
  // Once the session sets a known model, that model's name replaces the unknown one.
  GravaPdvIni(GrupoPdvIni::Impressora, w);
  EXPECT_EQ(ini::TIniFile(arquivo).ReadString("funcionamento", "modelo_ecf", ""), "tiSweda");
}

TEST(VozIni, PicturesThatDoNotExistKeepTheirNames) {
  core_test::Instalacao inst;
  const std::string logo = inst.escreveProg("Bitmaps/Logo.bmp", "BM");
  const std::string fundo = inst.prog() + "fundo.bmp";
  // The logo file exists, but the background picture is never created.
  inst.escreveProg("VOZ.INI", "[logotipo]\nlogotipo=" + logo + "\n[imagem]\nimagem=" + fundo + "\n");
  TWinPdv w;
  ASSERT_TRUE(LePdvIni(w));
  // Both names are kept as given, whether or not the picture exists.
  EXPECT_EQ(ParamLocais.logotipo, logo);
  EXPECT_EQ(ParamLocais.imagem, fundo);
}

}  // namespace
