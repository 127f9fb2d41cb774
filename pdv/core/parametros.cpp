/*
 * Reads and writes VOZ.INI, moving it into and out of the globals ParamGerais, ParamLocais and
 * Termica and the session object. LePdvIni is the start-up read: it checks the terminal first,
 * then reads the general, session and local groups, then applies the appearance for the mode.
 * RelePdvIni rereads only the general and local settings and leaves the session's mode, date,
 * register and terminal alone. GravaPdvIni collects one group's keys in memory and hands them to
 * the file in a single call. PortaBematech and CaminhoBematech read or write BEMAFI32.ini beside
 * the program.
 */
#include "pdv/core/parametros.h"

#include "pdv/core/programa.h"
#include "pdv/core/tela_venda.h"
#include "pdv/core/utilitarios.h"
#include "pdv/core/winpdv.h"
#include "platform/ini/inifile.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/formatfloat.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"

namespace core {

// Filled by LeAjustesGerais and written back by GravaPdvIni.
recParametrosGerais ParamGerais;
// Filled by LeParametrosLocais; GravaPdvIni writes it back with the general preferences group.
recParametrosLocais ParamLocais;
// True only when the Termica key reads SIM in any letter case; it defaults to NAO.
bool Termica = false;

namespace {

// The section holding most operating keys, both read and written.
constexpr const char* kFunc = "funcionamento";

// Lower case, cut to n characters.
std::string Curto(const std::string& s, int n) { return rtl::Copy(rtl::LowerCase(s), 1, n); }

// A folder of the settings: native, with a trailing separator; an empty value
// is a single separator. A drive letter or network name is refused.
std::string Pasta(const std::string& valor) {
  // NativePath throws EPath for a value it refuses. The error is then shown and the root folder
  // returned, so the setting still ends with a separator; each refused key shows its own message.
  try {
    return rtl::IncluiBarra(valor.empty() ? std::string() : rtl::NativePath(valor));
  } catch (const rtl::EPath& e) {
    vcl::MessageDlg(e.what(), vcl::DlgType::Error, vcl::DlgButtons::OK);
    return "/";
  }
}

}  // namespace

// Reads only what LePdvIni and RelePdvIni both need. Yes/no flags keep their first three
// lower-case letters, so "Sim" and "SIMPLES" both read as "sim", and a flag is on only when that
// equals "sim" or whatever its users compare.
void LeAjustesGerais(const ini::TIniFile& ini) {
  auto& p = ParamGerais;
  p.LOCAL = Pasta(ini.ReadString("BD", "LOCAL", ""));
  p.path_pdv = Pasta(ini.ReadString(kFunc, "path_pdv", ""));
  p.usar_ecf = Curto(ini.ReadString(kFunc, "usar_ecf", "nao"), 3);
  p.HorarioVerao = ini.ReadBool(kFunc, "HorarioVerao", false);
  // Up to ten lower-case characters; for example "COM2" reads as "com2".
  p.porta_ecf = Curto(ini.ReadString(kFunc, "porta_ecf", "com2"), 10);
  p.vendedor_padrao = ini.ReadInteger(kFunc, "vendedor_padrao", 1);
  p.condicao_padrao = ini.ReadInteger(kFunc, "condicao_padrao", 1);
  p.cliente_padrao = ini.ReadInteger(kFunc, "cliente_padrao", 1);
  // Cut to 20 characters but not filtered here; only the digits are kept when GravaPdvIni writes
  // it back.
  p.cnpj_instituicaopagamento = rtl::Copy(ini.ReadString(kFunc, "cnpj_instituicaopagamento", ""), 1, 20);
  p.codigoautorizacao = rtl::Copy(ini.ReadString(kFunc, "codigoautorizacao", ""), 1, 20);
  p.condicao_dinh = ini.ReadInteger(kFunc, "condicao_dinh", 1);
  p.condicao_cheque = ini.ReadInteger(kFunc, "condicao_cheque", 2);
  p.condicao_conven = ini.ReadInteger(kFunc, "condicao_conven", 2);
  p.pega_porta = Curto(ini.ReadString(kFunc, "pega_porta", "nao"), 3);
  p.pega_condicao = Curto(ini.ReadString(kFunc, "pega_condicao", "nao"), 3);
  p.pega_vendedor = Curto(ini.ReadString(kFunc, "pega_vendedor", "sim"), 3);
  p.pega_cliente = Curto(ini.ReadString(kFunc, "pega_cliente", "sim"), 3);
  p.pega_vasilhame = Curto(ini.ReadString(kFunc, "pega_vasilhame", "nao"), 3);
  p.Tela_financeiro = Curto(ini.ReadString(kFunc, "Tela_financeiro", "nao"), 3);
  p.Campos_Valor = Curto(ini.ReadString(kFunc, "Campos_Valor", "nao"), 3);
  p.Limpar_Dados = Curto(ini.ReadString(kFunc, "Limpar_Dados", "nao"), 3);
  // Compared whole after upper-casing, so "sim" or "Sim" count but "simx" does not, unlike the
  // three-letter flags above.
  Termica = rtl::UpperCase(ini.ReadString(kFunc, "Termica", "NAO")) == "SIM";
  p.canhoto = Curto(ini.ReadString("impressao", "canhoto", "nao"), 3);
  // Lower-cased in full, with no length cut.
  p.texto_final = rtl::LowerCase(ini.ReadString("impressao", "texto_final", ""));
  p.imprimir_texto = Curto(ini.ReadString("impressao", "imprimir_texto", "nao"), 3);
  p.imprimir_pedido = Curto(ini.ReadString("impressao", "imprimir_pedido", "sim"), 3);
}

// Adds the session's own fields, which only the start-up read sets.
void LeParametrosGerais(const ini::TIniFile& ini, TWinPdv& w) {
  LeAjustesGerais(ini);
  // The mode text is cut to ten lower-case characters before TextoParaModo sees it.
  w.Modo = TextoParaModo(Curto(ini.ReadString(kFunc, "modo", "consulta"), 10));
  // Only the first ten characters are parsed. An empty or unparsable value gives kNoDate, which
  // GravaPdvIni writes back as an empty key.
  w.DataPdv = rtl::StrToDateDef(rtl::Copy(ini.ReadString("gerais", "data_pdv", ""), 1, 10), rtl::kNoDate);
  // Any text other than "aberto" in its first ten lower-case characters, including a missing key,
  // counts as closed.
  w.CaixaAberto = Curto(ini.ReadString("gerais", "modo_caixa", "fechado"), 10) == "aberto" ? 1 : 0;
  const std::string numero = rtl::Copy(ini.ReadString("gerais", "numero_caixa", "0"), 1, 10);
  // An empty or non-numeric value gives register 0.
  w.NumeroCaixa = numero.empty() ? 0 : rtl::StrToIntDef(numero, 0);
  // Pads to three digits: 7 becomes "007" and a missing key becomes "000". The cut to three
  // characters loses nothing for a value TerminalValido accepted.
  w.Terminal = rtl::Copy(rtl::FormatFloat("000", ini.ReadInteger("gerais", "terminal", 0)), 1, 3);
  w.Subtotal = ini.ReadInteger("gerais", "subtotal", 0);
  // An unknown or missing model name gives tiNenhuma.
  w.Ecf.Modelo = TextoParaModeloECF(ini.ReadString(kFunc, "modelo_ecf", "tiNenhuma"));
  // The printer number and serial are not kept in the file; every read starts them empty.
  w.Ecf.NumeroImpressora = 0;
  w.Ecf.NumeroSerie.clear();
}

// With no keys present, the defaults give a solid black background with white letters.
void LeParametrosLocais(const ini::TIniFile& ini) {
  auto& p = ParamLocais;
  p.tipo_fundo = TextoParaTipoFundo(ini.ReadString("aparencia", "tipo_fundo", "solido"));
  p.cor_letra = TextoParaCor(ini.ReadString("aparencia", "cor_letra", "white"));
  p.propaganda = ini.ReadString("aparencia", "propaganda", "");
  p.relogio = Curto(ini.ReadString("aparencia", "relogio", "sim"), 3);
  p.imagem_produtos = Curto(ini.ReadString("aparencia", "imagem_produtos", "sim"), 3);
  // A picture's name is kept even while its file cannot be found (a folder
  // not mounted yet): the screen shows none, and a save keeps the name.
  p.logotipo = ini.ReadString("logotipo", "logotipo", "");
  p.logo_transp = Curto(ini.ReadString("logotipo", "logo_transp", "sim"), 3);
  p.cor_solido = TextoParaCor(ini.ReadString("solido", "cor_solido", "black"));
  p.estilo_solido = TextoParaEstiloPincel(ini.ReadString("solido", "estilo_solido", "solido"));
  p.cor_inicio = TextoParaCor(ini.ReadString("degrade", "cor_inicio", "black"));
  p.cor_fim = TextoParaCor(ini.ReadString("degrade", "cor_fim", "black"));
  p.estilo_degrade = TextoParaEstiloDegrade(ini.ReadString("degrade", "estilo", "horizontal"));
  p.imagem = ini.ReadString("imagem", "imagem", "");
  p.estilo_imagem = TextoParaPosicaoImagem(ini.ReadString("imagem", "estilo", "tile"));
}

namespace {

// Set by each TerminalValido call and cleared at the start of LePdvIni; read through
// TerminalNaoInformado.
bool terminalNaoInformado = false;

// The terminal names this station's temporary sale table and marks its
// recordings: a number that does not fit three digits would be cut into
// another station's, so it is refused rather than read.
bool TerminalValido(const ini::TIniFile& ini) {
  // Trimmed, so a key holding only blanks counts as not given.
  const std::string valor = rtl::Trim(ini.ReadString("gerais", "terminal", ""));
  terminalNaoInformado = valor.empty();
  int terminal = 0;
  // An empty key passes and is later read as terminal 0. For example "12" passes, while "1000",
  // "-1" or "12a" are refused.
  if (valor.empty() || (rtl::TryStrToInt(valor, terminal) && terminal >= 0 && terminal <= 999)) return true;
  vcl::MessageDlg(
      "Terminal inválido no arquivo VOZ.INI: " + valor + "\r\n" + "Informe em [gerais] terminal um número de 0 a 999.",
      vcl::DlgType::Error, vcl::DlgButtons::OK);
  return false;
}

}  // namespace

bool TerminalNaoInformado() { return terminalNaoInformado; }

// Returns false when the file is missing or its terminal is refused, after telling the operator;
// in both cases no setting and no session field is touched.
bool LePdvIni(TWinPdv& winPdv) {
  terminalNaoInformado = false;
  if (!rtl::FileExists(ArquivoVozIni())) {
    vcl::ShowMessage("Arquivo VOZ.INI não localizado");
    return false;
  }
  ini::TIniFile ini(ArquivoVozIni());
  if (!TerminalValido(ini)) return false;
  LeParametrosGerais(ini, winPdv);
  LeParametrosLocais(ini);
  // Applied only after both reads, so the appearance sees the mode just read.
  AplicaAparencia(winPdv.Modo);
  AjustaTelaModo();
  return true;
}

// Rereads without the terminal check or the screen updates. A missing file returns false silently
// and changes nothing.
bool RelePdvIni() {
  if (!rtl::FileExists(ArquivoVozIni())) return false;
  ini::TIniFile ini(ArquivoVozIni());
  LeAjustesGerais(ini);
  LeParametrosLocais(ini);
  return true;
}

namespace {

// One key of Sistema in the BEMAFI32.ini beside the program: a blank text
// only reads it.
void ChaveBematech(const char* chave, const std::string& texto, std::string& resultado) {
  // The file is opened on each call.
  ini::TIniFile ini(PastaPrograma() + "BEMAFI32.ini");
  // A text of only blanks is a read: PortaBematech("  ") returns the file's Porta, while "com1"
  // writes and returns "COM1".
  if (rtl::Trim(texto).empty()) {
    resultado = ini.ReadString("Sistema", chave, "");
    return;
  }
  ini.WriteString("Sistema", chave, texto);
  resultado = texto;
}

}  // namespace

void PortaBematech(const std::string& porta, std::string& resultado) {
  // Trimmed and upper-cased before the write, so " com2 " is stored as "COM2".
  ChaveBematech("Porta", rtl::UpperCase(rtl::Trim(porta)), resultado);
}

// The path is written exactly as given; only a blank one makes this a read.
void CaminhoBematech(const std::string& caminho, std::string& resultado) { ChaveBematech("Path", caminho, resultado); }

void GravaPdvIni(GrupoPdvIni grupo, const TWinPdv& w) {
  // Never creates VOZ.INI: with the file missing, nothing is saved.
  if (!rtl::FileExists(ArquivoVozIni())) return;
  // The group's keys go in one replace of the file: a stop leaves all of
  // them or none, and the file is synced once, not once per key.
  struct Chaves {
    // Collects each key in call order. Its methods have the file's call shapes, so the writes
    // below read like direct writes; WriteBool stores "1" or "0".
    std::vector<ini::IniValue> valores;
    void WriteString(const char* secao, const char* chave, std::string valor) {
      valores.push_back({secao, chave, std::move(valor)});
    }
    void WriteInteger(const char* secao, const char* chave, int valor) {
      WriteString(secao, chave, rtl::IntToStr(valor));
    }
    void WriteBool(const char* secao, const char* chave, bool valor) { WriteString(secao, chave, valor ? "1" : "0"); }
  } ini;
  const auto& g = ParamGerais;
  const auto& l = ParamLocais;
  std::string porta;
  // Every save, whatever the group, also writes porta_ecf upper-cased into BEMAFI32.ini's Porta,
  // unless porta_ecf is blank.
  PortaBematech(g.porta_ecf, porta);
  // True when the requested group is among those listed, so one key can belong to several groups.
  auto em = [grupo](std::initializer_list<GrupoPdvIni> grupos) {
    for (GrupoPdvIni x : grupos)
      if (x == grupo) return true;
    return false;
  };
  using G = GrupoPdvIni;

  // Folders, default conditions and pega_vasilhame are written only by a full save.
  if (grupo == G::Tudo) {
    ini.WriteString("BD", "LOCAL", g.LOCAL);
    ini.WriteString(kFunc, "path_pdv", g.path_pdv);
    ini.WriteInteger(kFunc, "condicao_padrao", g.condicao_padrao);
    ini.WriteInteger(kFunc, "vendedor_padrao", g.vendedor_padrao);
    ini.WriteInteger(kFunc, "condicao_dinh", g.condicao_dinh);
    ini.WriteInteger(kFunc, "condicao_cheque", g.condicao_cheque);
    ini.WriteInteger(kFunc, "condicao_conven", g.condicao_conven);
    ini.WriteString(kFunc, "pega_vasilhame", rtl::LowerCase(g.pega_vasilhame));
  }
  if (em({G::Tudo, G::Modo})) ini.WriteString(kFunc, "modo", ModoParaTexto(w.Modo));
  if (em({G::Tudo, G::Impressora})) {
    ini.WriteString(kFunc, "usar_ecf", rtl::LowerCase(g.usar_ecf));
    ini.WriteString(kFunc, "porta_ecf", rtl::LowerCase(g.porta_ecf));
    ini.WriteString(kFunc, "pega_porta", rtl::LowerCase(g.pega_porta));
    ini.WriteBool(kFunc, "HorarioVerao", g.HorarioVerao);
    // A model name this program does not know reads as tiNenhuma: the file's
    // name stays unless the session's model is another one.
    const std::string modelo = ini::TIniFile(ArquivoVozIni()).ReadString(kFunc, "modelo_ecf", "");
    // Example: the file holds an unknown "tiFoo" and the session has tiNenhuma; both read as
    // tiNenhuma, so "tiFoo" stays. A session on tiSweda replaces it. The read goes to the file
    // itself, which nothing has changed yet.
    if (modelo.empty() || TextoParaModeloECF(modelo) != w.Ecf.Modelo)
      ini.WriteString(kFunc, "modelo_ecf", ModeloECFParaTexto(w.Ecf.Modelo));
    ini.WriteString("impressao", "imprimir_pedido", rtl::LowerCase(g.imprimir_pedido));
  }
  // The general preferences and the whole appearance, written from the globals as they stand.
  if (em({G::Tudo, G::AjustesGerais})) {
    ini.WriteString(kFunc, "pega_vendedor", rtl::LowerCase(g.pega_vendedor));
    ini.WriteString(kFunc, "pega_condicao", rtl::LowerCase(g.pega_condicao));
    ini.WriteString(kFunc, "pega_cliente", rtl::LowerCase(g.pega_cliente));
    ini.WriteString(kFunc, "Tela_financeiro", rtl::LowerCase(g.Tela_financeiro));
    ini.WriteString(kFunc, "Campos_Valor", rtl::LowerCase(g.Campos_Valor));
    ini.WriteString(kFunc, "Limpar_Dados", rtl::LowerCase(g.Limpar_Dados));
    ini.WriteInteger(kFunc, "condicao_padrao", g.condicao_padrao);
    ini.WriteInteger(kFunc, "vendedor_padrao", g.vendedor_padrao);
    ini.WriteInteger(kFunc, "cliente_padrao", g.cliente_padrao);
    // Only the digits of these two values are written.
    ini.WriteString(kFunc, "cnpj_instituicaopagamento", SomenteDigitos(g.cnpj_instituicaopagamento));
    ini.WriteString(kFunc, "codigoautorizacao", SomenteDigitos(g.codigoautorizacao));
    ini.WriteString("impressao", "canhoto", rtl::LowerCase(g.canhoto));
    ini.WriteString("impressao", "texto_final", rtl::LowerCase(g.texto_final));
    ini.WriteString("impressao", "imprimir_texto", rtl::LowerCase(g.imprimir_texto));
    ini.WriteString("aparencia", "tipo_fundo", TipoFundoParaTexto(l.tipo_fundo));
    ini.WriteString("aparencia", "cor_letra", CorParaTexto(l.cor_letra));
    ini.WriteString("aparencia", "propaganda", l.propaganda);
    // These three are written as stored, since reading already lower-cased and cut them.
    ini.WriteString("aparencia", "relogio", l.relogio);
    ini.WriteString("aparencia", "imagem_produtos", l.imagem_produtos);
    ini.WriteString("logotipo", "logotipo", l.logotipo);
    ini.WriteString("logotipo", "logo_transp", l.logo_transp);
    ini.WriteString("solido", "cor_solido", CorParaTexto(l.cor_solido));
    ini.WriteString("solido", "estilo_solido", EstiloPincelParaTexto(l.estilo_solido));
    ini.WriteString("degrade", "cor_inicio", CorParaTexto(l.cor_inicio));
    ini.WriteString("degrade", "cor_fim", CorParaTexto(l.cor_fim));
    ini.WriteString("degrade", "estilo", EstiloDegradeParaTexto(l.estilo_degrade));
    ini.WriteString("imagem", "imagem", l.imagem);
    ini.WriteString("imagem", "estilo", PosicaoImagemParaTexto(l.estilo_imagem));
  }
  if (em({G::Tudo, G::FechamentoTela})) {
    // "No date" is written as an empty key, which reads back as no date (the
    // date text of -1 would read back as a real day of 1999).
    ini.WriteString("gerais", "data_pdv", w.DataPdv == rtl::kNoDate ? std::string() : rtl::DateToStr(w.DataPdv));
  }
  // The register state and terminal go out with a mode change, a screen close or a full save.
  if (em({G::Tudo, G::Modo, G::FechamentoTela})) {
    ini.WriteString("gerais", "modo_caixa", w.CaixaAberto ? "aberto" : "fechado");
    ini.WriteString("gerais", "numero_caixa", std::to_string(w.NumeroCaixa));
    // Written back as a number, so "007" is stored as 7 and reads back as "007".
    ini.WriteInteger("gerais", "terminal", rtl::StrToInt(w.Terminal));
    ini.WriteInteger("gerais", "subtotal", w.Subtotal);
  }
  if (em({G::Tudo, G::VendaConcluida})) {
    // The fixed values a finished sale leaves in [salvo]; a full save writes the same values.
    ini.WriteInteger("salvo", "venda", -1);
    ini.WriteInteger("salvo", "arquivo", 0);
    ini.WriteInteger("salvo", "pedido", 0);
    ini.WriteInteger("salvo", "vendedor", 0);
    ini.WriteInteger("salvo", "condicao", 0);
    ini.WriteInteger("salvo", "cliente", 0);
    ini.WriteInteger("salvo", "modo_pdv", 0);
    ini.WriteString("gerais", "numero_caixa", std::to_string(w.NumeroCaixa));
  }
  if (em({G::FechamentoTela, G::CondicaoCarregada, G::VendaConcluida})) {
    // The order a recording of the saved sale made: named by the recording only.
    ini.WriteInteger("salvo", "gravado", 0);
  }
  if (em({G::FechamentoTela, G::CondicaoCarregada})) {
    // The open sale's fields and the current mode, taken from the session object.
    ini.WriteInteger("salvo", "venda", w.Venda.Aberta);
    ini.WriteInteger("salvo", "arquivo", w.GravacaoLocal);
    ini.WriteInteger("salvo", "pedido", w.Venda.Pedido);
    ini.WriteInteger("salvo", "vendedor", w.Venda.Vendedor);
    ini.WriteInteger("salvo", "condicao", w.Venda.Condicao);
    ini.WriteInteger("salvo", "cliente", w.Venda.Cliente);
    ini.WriteInteger("salvo", "modo_pdv", w.Modo);
    ini.WriteString("gerais", "numero_caixa", std::to_string(w.NumeroCaixa));
  }
  // The only write to VOZ.INI in this function; every collected key goes in this one call.
  ini::TIniFile(ArquivoVozIni()).WriteStrings(ini.valores);
}

}  // namespace core
