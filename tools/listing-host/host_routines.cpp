/*
 * Loads a shared library of listings, finds one of its exports by name and calls it with datasets
 * held in a Sessao and callback routines defined here. Sessao::Abre must run before any call: it
 * opens the company and operator tables and sets the base, data and registry folders and the text
 * printer file that the callbacks and dispatchers read. ChamaExport uses the Listagens table to
 * pick how arguments are passed: a customers shape, a chart shape, a management-chart shape, a
 * standard shape, or a per-export dispatcher in ChamaListagemPropria. The callbacks record
 * activity in one process-wide Counters object, and file-local statics carry state from setup
 * calls to the callbacks.
 */
#include "tools/listing-host/host_routines.h"

#include <dlfcn.h>

#include <QDate>
#include <QGuiApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QString>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <type_traits>

#include "platform/bde/errors.h"
#include "platform/bde/query.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"
#include "roredez/binding/ChamaRoredez.h"
#include "zuduzaver/PrintFast.h"
#include "zuduzaver/UniDeclara.h"

namespace host {

namespace {
// A function-local static, so it is set up on first use and kept across calls; it stays "." until
// SetErrorLogFolder replaces it.
std::string& LogFolder() {
  static std::string folder = ".";
  return folder;
}
}  // namespace

void SetErrorLogFolder(const std::string& folder) { LogFolder() = folder; }
// The file name is appended with a slash: folder "/tmp/x" gives "/tmp/x/ErrosSQL.txt".
std::string ErrorLogPath() { return LogFolder() + "/ErrosSQL.txt"; }

// One Counters object per process, built on first call; the callbacks below increment its fields
// and store the last error and the names of opened tables in it.
Counters& counters() {
  static Counters c;
  return c;
}

// Always returns 0, whatever the library asks.
intptr_t FuncAtivacao() { return 0; }
void ProcAtivacao(intptr_t) { ++counters().ativacao; }
void ProcIconeForm(const std::string&, std::string& fileName) { fileName.clear(); }

// Counts the call and keeps both the message and the exception text before showing them, joined by
// CRLF, in a modal error dialog with an OK button.
void ProcTrataErro(const std::string& msg, const std::exception& e) {
  ++counters().trataErro;
  counters().lastError = msg;
  counters().lastErrorWhat = e.what();
  vcl::MessageDlg(msg + "\r\n" + e.what(), vcl::DlgType::Error, vcl::DlgButtons::OK);
}

// The log is truncated on each call, so the file holds only the latest query: its component name
// on the first line, then its SQL. Lone LF become CRLF and existing CRLF are kept, so "a\nb" is
// written as "a\r\nb" and "a\r\nb" stays as it is. The form name is not used.
void ProcGravaErroSQL(bde::TQuery& query, const std::string& formName) {
  ++counters().gravaErroSQL;
  std::ofstream out(ErrorLogPath(), std::ios::binary | std::ios::trunc);
  std::string sql;
  for (char c : query.Text()) {
    if (c == '\n' && (sql.empty() || sql.back() != '\r')) sql += '\r';
    sql += c;
  }
  out << query.Name << "\r\n" << sql << "\r\n";
  (void)formName;
}

void ProcAntesConsulta() { ++counters().antesConsulta; }

// Lowercases the whole text, then uppercases the first character at the start and after any
// whitespace: "MARIA da COSTA" becomes "Maria Da Costa". Runs of spaces are kept as they are.
void ProcPrimeiraLetraMaiuscula(std::string& result, const std::string& text) {
  QString s = QString::fromStdString(text).toLower();
  bool inicio = true;
  for (QChar& c : s) {
    if (c.isSpace()) {
      inicio = true;
    } else if (inicio) {
      c = c.toUpper();
      inicio = false;
    }
  }
  result = s.toStdString();
}

// Only the dd/MM/yyyy pattern is tried, and QDate also rejects days that do not exist, such as day
// 31 of a 30-day month.
bool ProcTestaData(const std::string& text) {
  return QDate::fromString(QString::fromStdString(text), "dd/MM/yyyy").isValid();
}

// Every entry is recorded as "table@database", even one whose dataset is not a bde::TTable. Only
// TTable entries are opened, and only when not already active, taking their name and folder from
// the entry.
void ProcAbreTabelasForm(const std::string&, zz::TabelaList& list) {
  for (zz::TTabela* t : list) {
    counters().tabelasAbertas.push_back(t->NomeTabela + "@" + t->NomeBanco);
    auto* table = dynamic_cast<bde::TTable*>(t->Tabela);
    if (!table) continue;
    if (!table->Active()) {
      table->TableName = t->NomeTabela;
      table->DatabaseName = t->NomeBanco;
      table->Open();
    }
  }
}

// Does nothing; tables opened by ProcAbreTabelasForm stay open.
void ProcFechaTabelasForm(const std::string&) {}

namespace {
// Filled by LeSituacoesClientes and read by ProcPreencheSituacoes, which the library calls later.
std::vector<std::string>& SituacoesClientes() {
  static std::vector<std::string> nomes;
  return nomes;
}
}  // namespace

// Cleared first so names from a previous call never remain; an inactive dataset leaves the list
// empty. Only rows whose tip_situa is "C" are kept, in dataset order, and the cursor is left at
// the end.
void LeSituacoesClientes(bde::TDataSet& situacoes) {
  std::vector<std::string>& nomes = SituacoesClientes();
  nomes.clear();
  if (!situacoes.Active()) return;
  for (situacoes.First(); !situacoes.Eof(); situacoes.Next())
    if (situacoes.FieldByName("tip_situa")->AsString() == "C")
      nomes.push_back(situacoes.FieldByName("nom_situa")->AsString());
}

// Rebuilds the list from the stored names, keeping the tick on any item whose text was ticked
// before; ticked names not in the store are dropped. A null list is ignored and the other
// arguments are not used.
void ProcPreencheSituacoes(void*, QListWidget* list, void*, int) {
  if (!list) return;
  QStringList marcados;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->checkState() == Qt::Checked) marcados << list->item(i)->text();
  // clear() deletes the old items, so their ticked texts must be collected before this line.
  list->clear();
  for (const std::string& n : SituacoesClientes()) {
    auto* it = new QListWidgetItem(QString::fromStdString(n), list);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(marcados.contains(it->text()) ? Qt::Checked : Qt::Unchecked);
  }
}

// The list owns its entries: each is deleted and the list is left empty.
void ProcLiberaListaTabelas(zz::TabelaList& list) {
  for (zz::TTabela* t : list) delete t;
  list.clear();
}

void ProcFechamento() { ++counters().fechamento; }

// The address of the caller's list is passed, so what ChamaRoredez writes through it lands in that
// list.
void ProcRoredez(const std::string& caption, bde::TDataSet* dataSet, const std::vector<std::string>& fieldNames,
                 const std::vector<std::string>& titles, bool variasLinhas, rtl::TStringList& list,
                 bde::TField* keyField) {
  rtl::TStringList* lista = &list;
  ChamaRoredez(caption, dataSet, fieldNames, titles, variasLinhas, lista, keyField);
}

namespace {
// The answer to every products/services question: true until SetProdutosServicos changes it.
bool& ProdutosServicos() {
  static bool yes = true;
  return yes;
}
}  // namespace

// Records the question text in the counters and returns the preset answer.
bool FuncProdutosServicos(const std::string& text) {
  counters().perguntasProdutos.push_back(text);
  return ProdutosServicos();
}
void SetProdutosServicos(bool yes) { ProdutosServicos() = yes; }

// Splits on dots into at most 30 parts: "1.02.003" gives "1", "02", "003" with count 3. Empty
// segments are kept, so "1..2" gives three parts with an empty middle. The 30th part stops at the
// next dot and anything after it is dropped. An empty code gives count 0 rather than one empty
// part.
void ProcPartesConta(const std::string& code, std::array<std::string, 30>& parts, int& count) {
  count = 0;
  size_t inicio = 0;
  while (count < 30) {
    const size_t ponto = code.find('.', inicio);
    parts[size_t(count++)] = code.substr(inicio, ponto == std::string::npos ? std::string::npos : ponto - inicio);
    if (ponto == std::string::npos) break;
    inicio = ponto + 1;
  }
  if (code.empty()) count = 0;
}

uint8_t FuncNivelConta(const std::string& code) {
  // A code of digits alone (a statement's item) has a level per digit: 100, 110, 111.
  if (!code.empty() && code.find_first_not_of("0123456789") == std::string::npos) {
    // Worked cases: "1230" has its last non-zero digit at index 2, so level 3; "0000" has none, so
    // level 1.
    const size_t ultimo = code.find_last_not_of('0');
    return static_cast<uint8_t>(ultimo == std::string::npos ? 1 : ultimo + 1);
  }
  // Dotted codes take their part count as level: "1.02.003" is level 3, "" is level 0.
  std::array<std::string, 30> parts;
  int n = 0;
  ProcPartesConta(code, parts, n);
  return static_cast<uint8_t>(n);
}

// Takes the acronym in any letter case or its index as text: "doar" and "2" both give 2; anything
// else gives -1.
int TipoDemonstrativo(const std::string& sigla) {
  static const char* const siglas[] = {"DRE", "DELPA", "DOAR", "DMPL", "DVCC"};
  for (int i = 0; i < 5; ++i)
    if (rtl::UpperCase(sigla) == siglas[i] || sigla == std::to_string(i)) return i;
  return -1;
}

// True for levels 0 to 2: "1.02" and the digit code "1200" (level 2) pass, "1.02.003" does not,
// and an empty code (level 0) passes.
bool FuncTestaConta(const std::string& code) { return FuncNivelConta(code) < 3; }

// Returns the code as given; the two integer arguments are ignored.
void ProcFormataConta(const std::string& code, int, int, std::string& result) { result = code; }

void ProcFormataReduzido(int value, std::string& result) { result = std::to_string(value); }

void ProcFormataTexto(std::string& result, const std::string& text, int width, const std::string&,
                      const std::string& side) {
  // Widths count 8-bit characters, as the printer does.
  const QString t = QString::fromStdString(text).left(width);
  // The text is cut to width first. With "AB" and width 5, side "R" gives "   AB", "C" gives " AB
  // " (the odd space goes right), and any other side pads on the right to "AB   ".
  const int falta = width - static_cast<int>(t.size());
  QString r;
  if (side == "R")
    r = QString(falta, ' ') + t;
  else if (side == "C")
    r = QString(falta / 2, ' ') + t + QString(falta - falta / 2, ' ');
  else
    r = t + QString(falta, ' ');
  result = r.toStdString();
}

namespace {
// Set by Sessao::Abre; empty before it runs.
std::string& ArquivoTexto() {
  static std::string f;
  return f;
}
}  // namespace

std::string TextPrinterFile() { return ArquivoTexto(); }

// A null printer is left alone. The port and address both point at the text file, so printing goes
// to that file, and the status check is switched off.
void ProcPreparaImpressora(zz::TPrintFast*& pf) {
  if (!pf) return;
  pf->PrinterName = zz::pfEpson9pinos;
  pf->PrinterPort = pf->PrinterAdr = TextPrinterFile();
  pf->CheckPrinterStatus = false;
}

// Must run before any Chama* call. A trailing slash is added so "/d" becomes "/d/" and tables live
// in "/d/Tabelas". Throws EDatabaseError when the company or operator code is not found; both
// tables stay open on the located row, which the listings receive.
void Sessao::Abre(const std::string& base, int codEmpresa, int codOperador) {
  diretorioBase = base;
  if (!diretorioBase.empty() && diretorioBase.back() != '/') diretorioBase += '/';
  const std::string tabelas = diretorioBase + "Tabelas";
  empresa.Name = "TbEmp";
  empresa.DatabaseName = tabelas;
  empresa.TableName = "TbEmp";
  empresa.Open();
  if (!empresa.Locate("cod_emp", bde::Variant(int64_t{codEmpresa})))
    throw bde::EDatabaseError("Empresa " + std::to_string(codEmpresa) + " não encontrada.");
  operador.Name = "TbOpr";
  operador.DatabaseName = tabelas;
  operador.TableName = "TbOpr";
  operador.Open();
  if (!operador.Locate("cod_opr", bde::Variant(int64_t{codOperador})))
    throw bde::EDatabaseError("Operador " + std::to_string(codOperador) + " não encontrado.");
  // The registries are the central company's (the company's own when it
  // names none).
  auto pasta = [&](int64_t cod) {
    // The code modulo 1000, zero-padded to three digits: 1 gives "001", 1234 gives "234"; the
    // buffer of 8 leaves room for these.
    char num[8];
    std::snprintf(num, sizeof num, "%03d", static_cast<int>(cod % 1000));
    return tabelas + "/" + num;
  };
  // The data folder is always the company's own, while the registry folder follows a positive
  // cen_emp: company 2 with cen_emp 1 gives data ".../Tabelas/002" and registries
  // ".../Tabelas/001". A missing or null field, or a value of 0 or less, uses the company's own
  // folder.
  diretorioDados = pasta(codEmpresa);
  ArquivoTexto() = diretorioBase + "ImpressoraTexto.prn";
  const bde::TField* cen = empresa.FindField("cen_emp");
  const int64_t central = cen && !cen->IsNull() ? cen->AsInteger() : 0;
  nomeBanco = pasta(central > 0 ? central : codEmpresa);
}

// The library takes pointers to dataset pointers; the locals hold them and live for the whole
// call.
void ChamaExportPadrao(zz::TStandardExport fn, Sessao& s) {
  bde::TDataSet* operador = &s.operador;
  bde::TDataSet* empresa = &s.empresa;
  bde::TSession* sessao = s.sessao;
  fn(&operador, &empresa, &sessao, s.codigoModulo, ProcAtivacao, ProcIconeForm, s.nomeBanco, ProcTrataErro,
     ProcGravaErroSQL, ProcAntesConsulta, ProcPrimeiraLetraMaiuscula, s.diretorioBase, ProcTestaData, s.diretorioDados,
     ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento);
}

namespace {
// The price titles' row: TbTit of the company folder.
void AbreTitulos(Sessao& s) {
  // Opened once per session; later calls reuse the open table.
  if (s.titulos.Active()) return;
  s.titulos.Name = "TbTit";
  s.titulos.DatabaseName = s.diretorioDados;
  s.titulos.TableName = "TbTit";
  s.titulos.Open();
}
}  // namespace

// Only TbTit is opened here; the other datasets are passed in whatever state the Sessao holds
// them.
void ChamaListagemCli(TExportCli fn, Sessao& s) {
  AbreTitulos(s);
  bde::TDataSet* operador = &s.operador;
  bde::TDataSet* empresa = &s.empresa;
  bde::TDataSet* titulos = &s.titulos;
  bde::TDataSet* situacoes = &s.situacoes;
  bde::TDataSet* clientes = &s.clientes;
  bde::TDataSet* vendedores = &s.vendedores;
  bde::TDataSet* produtos = &s.produtos;
  bde::TDataSet* servicos = &s.servicos;
  bde::TSession* sessao = s.sessao;
  fn(&operador, &titulos, &situacoes, &clientes, &vendedores, &empresa, &produtos, &servicos, &sessao, s.codigoModulo,
     s.nomeBanco, s.parametroProdutos1, s.parametroProdutos2, ProcIconeForm, ProcTrataErro, ProcGravaErroSQL,
     ProcRoredez, ProcAtivacao, ProcAntesConsulta, ProcPrimeiraLetraMaiuscula, FuncProdutosServicos,
     ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento);
}

// Each item shows the title, plus the distinction in parentheses when there is one, such as
// "Listagem de Lotes (contábeis)", and keeps the export name under Qt::UserRole. Items follow the
// order of Listagens.
QListWidget* ListaDeListagens(QWidget* parent) {
  auto* lista = new QListWidget(parent);
  lista->setObjectName("Lista");
  for (const Listagem& l : Listagens()) {
    QString texto = QString::fromUtf8(l.titulo);
    if (l.distincao) texto += QStringLiteral(" (%1)").arg(QString::fromUtf8(l.distincao));
    auto* item = new QListWidgetItem(texto, lista);
    item->setData(Qt::UserRole, QString::fromUtf8(l.exportName));
  }
  // The toolkit's default style draws the bars' handles lighter than their
  // tracks, as if upside down; the classic style draws the handle raised.
  for (QScrollBar* barra : {lista->verticalScrollBar(), lista->horizontalScrollBar()})
    if (QStyle* estilo = QStyleFactory::create(QStringLiteral("Windows"))) {
      // Parented to the bar so it is deleted with it; when the style cannot be created, the bar
      // keeps the default style.
      estilo->setParent(barra);
      barra->setStyle(estilo);
    }
  return lista;
}

// Each entry holds the export name, the title, how arguments are passed, and an optional
// distinction for titles that repeat. The order here is the display order. Each entry marked
// Propria has a dispatcher in ChamaListagemPropria; a new Propria entry without one gets the
// warning in ChamaExport.
const std::vector<Listagem>& Listagens() {
  static const std::vector<Listagem> lista = {
      {"fListagem_Beneficios", "Listagem GIA 5 - Benefícios - Anexo III", Argumentos::Propria},
      {"fListagem_Isentas", "Listagem GIA 5 - Isentas - Anexo V-A", Argumentos::Propria},
      {"fListagem_Outras", "Listagem GIA 5 - Outras - Anexo V-B", Argumentos::Propria},
      {"fListagem_Transferencias", "Listagem GIA 5 - Tranferências - Anexo II e Anexo VI", Argumentos::Propria},
      {"fListagem_Selic", "Listagem da Selic", Argumentos::Padrao},
      {"fListagem_Descontos", "Listagem da Tabela de Descontos EPP", Argumentos::Padrao},
      {"fListagem_Simples", "Listagem da Tabela do Simples", Argumentos::Padrao},
      {"fListagem_Dum", "Listagem da tabela de descontos de umidade", Argumentos::Padrao},
      {"fListagem_Tab", "Listagem das Tabelas de Recolhimento", Argumentos::Propria},
      {"fListagem_Cen", "Listagem de Centros de Custos", Argumentos::Padrao},
      {"fListagem_Clas", "Listagem de Classificações Fiscais", Argumentos::Propria},
      {"fListagem_Cli", "Listagem de Clientes", Argumentos::Clientes},
      {"fListagem_Cond", "Listagem de Condições de Pagamentos", Argumentos::Padrao},
      {"fListagem_Ctd", "Listagem de Contadores", Argumentos::Padrao},
      {"fListagem_Ban", "Listagem de Contas Bancárias", Argumentos::Padrao},
      {"fListagem_Cor", "Listagem de Contas Orçamentárias", Argumentos::Padrao},
      {"fListagem_Demo", "Listagem de Demonstrativos", Argumentos::Propria},
      {"fListagem_Emp", "Listagem de Empresas", Argumentos::Padrao},
      {"fListagem_For", "Listagem de Fornecedores", Argumentos::Propria},
      {"fListagem_Grupos", "Listagem de Grupos / Subgrupos", Argumentos::Padrao},
      {"fListagem_His", "Listagem de Históricos Padrões", Argumentos::Padrao},
      {"fListagem_Lot", "Listagem de Lotes", Argumentos::Padrao, "contábeis"},
      {"fListagem_Fnl", "Listagem de Lotes", Argumentos::Propria, "financeiros"},
      {"fListagem_ModTrib", "Listagem de Modelos Tributários", Argumentos::Propria},
      {"fListagem_Naturezas", "Listagem de Naturezas de Operações", Argumentos::Padrao},
      {"fListagem_Niv", "Listagem de Níveis de Acesso", Argumentos::Padrao},
      {"fListagem_Obs", "Listagem de Observações Padronizadas", Argumentos::Propria},
      {"fListagem_Opr", "Listagem de Operadores", Argumentos::Padrao},
      {"fListagem_Paises", "Listagem de Países", Argumentos::Propria},
      {"fListagem_Proc", "Listagem de Procedimentos Padrões", Argumentos::Padrao},
      {"fListagem_Processos", "Listagem de Processos", Argumentos::Propria},
      {"fListagem_Produtos_CM", "Listagem de Produtos", Argumentos::Propria, "completa"},
      {"fListagem_Produtos", "Listagem de Produtos", Argumentos::Propria, "resumida"},
      {"fListagem_Protocolos", "Listagem de Protocolos", Argumentos::Propria},
      {"fListagem_ReD", "Listagem de Receitas e Despesas", Argumentos::Padrao},
      {"fListagem_Servicos", "Listagem de Serviços", Argumentos::Propria},
      {"fListagem_SitTrib", "Listagem de Situações Tributárias", Argumentos::Padrao},
      {"fListagem_Juros", "Listagem de Tabelas de Juros", Argumentos::Propria},
      {"fListagem_Tra", "Listagem de Transportadores", Argumentos::Propria},
      {"fListagem_Upf", "Listagem de UPF´s", Argumentos::Padrao},
      {"fListagem_Ufir", "Listagem de Ufir´s", Argumentos::Padrao},
      {"fListagem_Ven", "Listagem de Vendedores", Argumentos::Padrao},
      {"fListagem_Rastreamento", "Listagem de lançamentos alterados", Argumentos::Propria},
      {"fListagem_Locais", "Listagem de locais de armazenagem", Argumentos::Padrao},
      {"fListagem_QuebTec", "Listagem de tabelas de quebra técnica", Argumentos::Padrao},
      {"fListagem_Cae", "Listagem do C.A.E.", Argumentos::Padrao},
      {"fListagem_Cnae", "Listagem do C.N.A.E.", Argumentos::Padrao},
      {"fListagem_Pla", "Listagem do Plano de Contas", Argumentos::Plano},
      {"fListagem_PlaG", "Listagem do Plano de Contas Gerencial", Argumentos::PlanoGerencial},
      {"fListagem_Orgaos", "Listagem Órgãos / Entidades", Argumentos::Propria}};
  return lista;
}

namespace {
// A chart of accounts opened in the registries folder, with "codigo".
void AbrePlano(bde::TTable& t, const char* nome, const Sessao& s) {
  // Opened once per session. The calculated field is added only when missing; it holds cdr_pla as
  // decimal text when that is positive and is empty otherwise: 57 gives "57", null or 0 gives "".
  // Open throws when the table is missing, which ChamaDemo catches.
  if (t.Active()) return;
  t.Name = nome;
  t.DatabaseName = s.nomeBanco;
  t.TableName = nome;
  if (!t.FindField("codigo")) {
    t.AddCalculatedField("codigo", bde::TFieldType::ftString, 15);
    t.OnCalcFields = [](bde::TDataSet& ds) {
      std::string r;
      const bde::TField* cdr = ds.FieldByName("cdr_pla");
      if (!cdr->IsNull() && cdr->AsInteger() > 0) ProcFormataReduzido(static_cast<int>(cdr->AsInteger()), r);
      ds.FieldByName("codigo")->SetAsString(r);
    };
  }
  t.Open();
}
}  // namespace

// Opens TbPla from the registry folder first; the matrix-link flag is passed as 1 or 0.
void ChamaListagemPla(TListagemPla* fn, Sessao& s) {
  AbrePlano(s.plano, "TbPla", s);
  bde::TDataSet* empresa = &s.empresa;
  bde::TDataSet* operador = &s.operador;
  bde::TDataSet* plano = &s.plano;
  bde::TSession* sessao = s.sessao;
  fn(&empresa, &operador, &plano, &sessao, s.codigoModulo, s.mostraVinculoMatriz ? 1 : 0, s.numeroArquivoPlano,
     s.diretorioDados, FuncTestaConta, ProcPartesConta, ProcFormataReduzido, ProcTrataErro, ProcRoredez,
     ProcFormataConta, FuncNivelConta, ProcAtivacao, ProcAntesConsulta, ProcPrimeiraLetraMaiuscula, ProcAbreTabelasForm,
     ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento, ProcFormataTexto,
     ProcPreparaImpressora);
}

// Same as the chart call over TbPlaG, but this export takes no FuncTestaConta, ProcFormataTexto or
// ProcPreparaImpressora.
void ChamaListagemPlaG(TListagemPlaG* fn, Sessao& s) {
  AbrePlano(s.planoGerencial, "TbPlaG", s);
  bde::TDataSet* empresa = &s.empresa;
  bde::TDataSet* operador = &s.operador;
  bde::TDataSet* plano = &s.planoGerencial;
  bde::TSession* sessao = s.sessao;
  fn(&empresa, &operador, &plano, &sessao, s.codigoModulo, s.mostraVinculoMatriz ? 1 : 0, s.numeroArquivoPlano,
     s.diretorioDados, ProcPartesConta, ProcFormataReduzido, ProcTrataErro, ProcRoredez, ProcFormataConta,
     FuncNivelConta, ProcAtivacao, ProcAntesConsulta, ProcPrimeiraLetraMaiuscula, ProcAbreTabelasForm,
     ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento);
}

void PoeTituloDoPrograma() { QGuiApplication::setApplicationDisplayName(QString::fromUtf8(kTituloPrograma)); }

void ProcCriacaoForm() { ++counters().criacoes; }

// Two places give "#,0.00", zero places give "#,0"; the first argument is ignored.
std::string FuncFormatoDecimal(uint8_t, uint8_t casas) { return casas ? "#,0." + std::string(casas, '0') : "#,0"; }

// Cached by name: the first call creates and opens the table, and later calls return that object
// even when a different folder is passed. An open failure is swallowed, so the closed table is
// still returned and stays cached.
bde::TTable& Sessao::Tabela(const std::string& nome, const std::string& pasta) {
  auto& t = abertas[nome];
  if (!t) {
    t = std::make_unique<bde::TTable>();
    t->Name = nome;
    t->DatabaseName = pasta;
    t->TableName = nome;
    try {
      t->Open();
    } catch (const std::exception&) {
      // The listing meets a closed table as an empty one.
    }
  }
  return *t;
}

// One data source per name, over the cached table from Tabela; as there, the first folder given
// wins.
zz::TDataSource* Sessao::Fonte(const std::string& nome, const std::string& pasta) {
  auto& f = fontes[nome];
  if (!f) f = std::make_unique<zz::TDataSource>(zz::TDataSource{&Tabela(nome, pasta)});
  return f.get();
}

namespace {

// What most listings take: the company, the operator, an absent table, the session, the standard
// folder.
struct Comuns {
  // padrao is base plus "Tabelas", the folder where Abre found TbEmp. nada is a null dataset
  // pointer whose address fills slots for datasets a listing does not get here.
  explicit Comuns(Sessao& s) : emp(&s.empresa), opr(&s.operador), ses(s.sessao), padrao(s.diretorioBase + "Tabelas") {}
  bde::TDataSet* emp;
  bde::TDataSet* opr;
  bde::TDataSet* nada = nullptr;
  bde::TSession* ses;
  std::string padrao;
};

void ChamaRastreamento(void* sym, Sessao& s) {
  const Comuns c(s);
  using F = decltype(fListagem_Rastreamento);
  // Each dispatcher casts the symbol to the declared type of its export and passes pointers to
  // pointers; nothing checks at run time that the library's function has that signature.
  reinterpret_cast<F*>(sym)(&c.emp, &c.ses, s.codigoModulo, s.diretorioDados, s.nomeBanco, ProcTrataErro,
                            ProcGravaErroSQL, ProcAntesConsulta, ProcPrimeiraLetraMaiuscula, ProcTestaData,
                            FuncAtivacao, ProcFechamento);
}

void ChamaJuros(void* sym, Sessao& s) {
  const Comuns c(s);
  using F = decltype(fListagem_Juros);
  reinterpret_cast<F*>(sym)(&c.emp, &c.opr, &c.nada, &c.nada, &c.ses, s.codigoModulo, s.nomeBanco, s.diretorioBase,
                            s.diretorioDados, ProcIconeForm, ProcAtivacao, ProcAntesConsulta,
                            ProcPrimeiraLetraMaiuscula, ProcAbreTabelasForm, ProcFechaTabelasForm,
                            ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento);
}

void ChamaServicos(void* sym, Sessao& s) {
  const Comuns c(s);
  using F = decltype(fListagem_Servicos);
  reinterpret_cast<F*>(sym)(&c.opr, &c.emp, &c.ses, s.codigoModulo, ProcAtivacao, ProcIconeForm, s.nomeBanco,
                            ProcTrataErro, ProcGravaErroSQL, ProcAntesConsulta, ProcPrimeiraLetraMaiuscula,
                            s.diretorioDados, ProcCriacaoForm, FuncFormatoDecimal, ProcAbreTabelasForm,
                            ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento);
}

void ChamaFor(void* sym, Sessao& s) {
  const Comuns c(s);
  // The situations dataset is passed as the Sessao holds it, without being filled or opened here.
  bde::TDataSet* sit = &s.situacoes;
  using F = decltype(fListagem_For);
  reinterpret_cast<F*>(sym)(&c.opr, &sit, &c.emp, &c.ses, s.codigoModulo, s.nomeBanco, ProcIconeForm, ProcAtivacao,
                            ProcAntesConsulta, ProcPrimeiraLetraMaiuscula, ProcAbreTabelasForm, ProcFechaTabelasForm,
                            ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento);
}

void ChamaOrgaos(void* sym, Sessao& s) {
  const Comuns c(s);
  bde::TDataSet* org = &s.orgaos;
  using F = decltype(fListagem_Orgaos);
  reinterpret_cast<F*>(sym)(&org, &c.emp, &c.ses, s.codigoModulo, ProcTrataErro, ProcGravaErroSQL, ProcAntesConsulta,
                            ProcPrimeiraLetraMaiuscula, ProcRoredez, s.diretorioBase, ProcAbreTabelasForm,
                            ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento);
}

void ChamaProtocolos(void* sym, Sessao& s) {
  const Comuns c(s);
  bde::TDataSet* cli = &s.clientes;
  bde::TDataSet* sit = &s.situacoes;
  // The store must be filled before the call, since the library later calls ProcPreencheSituacoes,
  // which only reads it; TbSitua comes from the registry folder.
  LeSituacoesClientes(s.Tabela("TbSitua", s.nomeBanco));
  using F = decltype(fListagem_Protocolos);
  reinterpret_cast<F*>(sym)(&c.emp, &cli, &sit, &c.ses, s.codigoModulo, ProcTrataErro, ProcGravaErroSQL,
                            ProcAntesConsulta, ProcPrimeiraLetraMaiuscula, ProcRoredez, ProcPreencheSituacoes,
                            ProcTestaData, s.diretorioDados, s.nomeBanco, ProcAbreTabelasForm, ProcFechaTabelasForm,
                            ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento);
}

void ChamaProcessos(void* sym, Sessao& s) {
  const Comuns c(s);
  bde::TDataSet* cli = &s.clientes;
  bde::TDataSet* org = &s.orgaos;
  bde::TDataSet* sit = &s.situacoes;
  // Same preparation as for Protocolos: situations read from the registry folder's TbSitua before
  // the call.
  LeSituacoesClientes(s.Tabela("TbSitua", s.nomeBanco));
  using F = decltype(fListagem_Processos);
  reinterpret_cast<F*>(sym)(&c.emp, &cli, &org, &sit, &c.ses, s.codigoModulo, ProcTrataErro, ProcGravaErroSQL,
                            ProcAntesConsulta, ProcPrimeiraLetraMaiuscula, ProcRoredez, ProcPreencheSituacoes,
                            ProcTestaData, s.diretorioDados, s.nomeBanco, s.diretorioBase, ProcAbreTabelasForm,
                            ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento);
}

void ChamaDemo(void* sym, Sessao& s) {
  const Comuns c(s);
  // The statements are read where the listing queries them: the company's folder.
  bde::TDataSet* t[10];
  // Master and detail tables, M then D, for each acronym in the same order as TipoDemonstrativo's
  // list.
  const char* nomes[10] = {"TbDreM",  "TbDreD",  "TbDelpaM", "TbDelpaD", "TbDoarM",
                           "TbDoarD", "TbDmplM", "TbDmplD",  "TbDvccM",  "TbDvccD"};
  // Tabela swallows open failures, so a missing statement table is passed as a closed dataset.
  for (int i = 0; i < 10; ++i) t[i] = &s.Tabela(nomes[i], s.diretorioDados);
  try {
    AbrePlano(s.plano, "TbPla", s);  // the links are named from the chart
  } catch (const std::exception&) {
    // No chart: the links go unnamed.
  }
  bde::TDataSet* pla = &s.plano;
  using F = decltype(fListagem_Demo);
  reinterpret_cast<F*>(sym)(&c.emp, &t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &t[6], &t[7], &t[8], &t[9], &pla, &c.ses,
                            s.codigoModulo, s.diretorioDados, ProcAntesConsulta, ProcPrimeiraLetraMaiuscula,
                            ProcTrataErro, ProcGravaErroSQL, FuncNivelConta, s.tipoDemonstrativo, ProcAbreTabelasForm,
                            ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento);
}

void ChamaProdutosCM(void* sym, Sessao& s) {
  const Comuns c(s);
  AbreTitulos(s);
  // Distinct non-empty brands and models from TBITE, sorted; each query runs only while closed,
  // and a failure leaves it closed.
  for (auto [q, campo] : {std::pair{&s.marcas, "MAR_ITE"}, std::pair{&s.modelos, "MOD_ITE"}})
    if (!q->Active()) {
      q->DatabaseName = s.nomeBanco;
      q->SQL.Clear();
      q->SQL.Add(std::string("SELECT DISTINCT ") + campo + " FROM TBITE WHERE " + campo + " <> '' ORDER BY 1");
      try {
        q->Open();
      } catch (const std::exception&) {
        // No products: no brands or models to tick.
      }
    }
  bde::TDataSet* gru = &s.grupos;
  bde::TDataSet* mte = &s.Tabela("TbMte", c.padrao);
  bde::TDataSet* tit = &s.titulos;
  bde::TDataSet* pro = &s.produtos;
  bde::TDataSet* est = &s.Tabela("TbSit", s.diretorioDados);
  bde::TDataSet* mar = &s.marcas;
  bde::TDataSet* mod = &s.modelos;
  // Stock columns, decimals of values and of quantities: the company's settings.
  const std::string cfg = s.empresa.FieldByName("cfg_emp")->AsString();
  // The 14th character of cfg_emp turns stock columns on when it is 'S'; a shorter setting string
  // gives 0.
  const int saldos = cfg.size() >= 14 && cfg[13] == 'S';
  const int casasValores = int(s.empresa.FieldByName("cdv_emp")->AsInteger());
  const int casasQuantidades = int(s.empresa.FieldByName("cdq_emp")->AsInteger());
  using F = decltype(fListagem_Produtos_CM);
  reinterpret_cast<F*>(sym)(&c.emp, &c.opr, &gru, &mte, &tit, &pro, &est, &mar, &mod, &c.ses, s.codigoModulo,
                            ProcTrataErro, ProcGravaErroSQL, ProcAntesConsulta, ProcPrimeiraLetraMaiuscula, ProcRoredez,
                            ProcAtivacao, ProcIconeForm, FuncFormatoDecimal, ProcCriacaoForm, s.nomeBanco,
                            s.diretorioDados, saldos, casasValores, casasQuantidades, ProcAbreTabelasForm,
                            ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento);
}

void ChamaProdutos(void* sym, Sessao& s) {
  const Comuns c(s);
  bde::TDataSet* pro = &s.produtos;
  bde::TDataSet* gru = &s.grupos;
  using F = decltype(fListagem_Produtos);
  reinterpret_cast<F*>(sym)(&c.emp, &pro, &gru, &c.ses, s.codigoModulo, ProcTrataErro, ProcGravaErroSQL,
                            ProcAntesConsulta, ProcPrimeiraLetraMaiuscula, ProcRoredez, s.nomeBanco,
                            ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao,
                            ProcFechamento);
}

// The small registries, each over one table of the standard folder.
void ChamaAnexo(void* sym, Sessao& s, const char* tabela) {
  const Comuns c(s);
  using F = decltype(fListagem_Beneficios);
  // One cast serves five exports only because they share a signature; this fails the build if any
  // declaration drifts.
  static_assert(std::is_same_v<F, decltype(fListagem_Isentas)> && std::is_same_v<F, decltype(fListagem_Outras)> &&
                std::is_same_v<F, decltype(fListagem_Paises)> && std::is_same_v<F, decltype(fListagem_Transferencias)>);
  // The table name comes from the dispatcher map, opened from the standard folder and wrapped in a
  // data source.
  reinterpret_cast<F*>(sym)(&c.emp, &c.ses, s.codigoModulo, s.Fonte(tabela, c.padrao), ProcAntesConsulta,
                            ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao,
                            ProcFechamento);
}

void ChamaFnl(void* sym, Sessao& s) {
  const Comuns c(s);
  // Lots come from the company's data folder, not the standard one.
  zz::TDataSource* lotes = s.Fonte("TbFnl", s.diretorioDados);
  using F = decltype(fListagem_Fnl);
  reinterpret_cast<F*>(sym)(&c.emp, &lotes, &c.ses, s.codigoModulo, ProcAbreTabelasForm, ProcFechaTabelasForm,
                            ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento);
}

void ChamaClas(void* sym, Sessao& s) {
  const Comuns c(s);
  // Classifications come from the registry folder.
  bde::TDataSet* cla = &s.Tabela("TbCla", s.nomeBanco);
  using F = decltype(fListagem_Clas);
  reinterpret_cast<F*>(sym)(&c.emp, &c.opr, &cla, &c.nada, &c.ses, s.codigoModulo, s.nomeBanco, s.diretorioBase,
                            s.diretorioDados, ProcIconeForm, ProcAtivacao, ProcAntesConsulta,
                            ProcPrimeiraLetraMaiuscula, ProcAbreTabelasForm, ProcFechaTabelasForm,
                            ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento);
}

void ChamaTra(void* sym, Sessao& s) {
  const Comuns c(s);
  bde::TDataSet* tra = &s.Tabela("TbTra", s.nomeBanco);
  using F = decltype(fListagem_Tra);
  reinterpret_cast<F*>(sym)(&c.opr, &c.emp, &tra, &c.nada, &c.ses, s.codigoModulo, s.nomeBanco, s.diretorioBase,
                            s.diretorioDados, ProcAtivacao, ProcIconeForm, ProcTrataErro, ProcGravaErroSQL,
                            ProcAntesConsulta, ProcPrimeiraLetraMaiuscula, ProcAbreTabelasForm, ProcFechaTabelasForm,
                            ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento);
}

void ChamaObs(void* sym, Sessao& s) {
  const Comuns c(s);
  bde::TDataSet* obs = &s.Tabela("TbObs", s.nomeBanco);
  using F = decltype(fListagem_Obs);
  reinterpret_cast<F*>(sym)(&c.opr, &c.emp, &obs, &c.ses, s.codigoModulo, ProcAtivacao, ProcAntesConsulta,
                            ProcIconeForm, s.nomeBanco, ProcTrataErro, ProcGravaErroSQL, ProcPrimeiraLetraMaiuscula,
                            ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao,
                            ProcFechamento);
}

void ChamaModTrib(void* sym, Sessao& s) {
  const Comuns c(s);
  bde::TDataSet* mte = &s.Tabela("TbMte", c.padrao);
  bde::TDataSet* mted = &s.Tabela("TbMteD", c.padrao);
  // TbMteD goes in twice, as a dataset and as a data source, both over the same cached table.
  zz::TDataSource* fonte = s.Fonte("TbMteD", c.padrao);
  using F = decltype(fListagem_ModTrib);
  reinterpret_cast<F*>(sym)(&c.emp, &mte, &mted, &fonte, &c.ses, s.codigoModulo, ProcAntesConsulta,
                            ProcPrimeiraLetraMaiuscula, ProcAbreTabelasForm, ProcFechaTabelasForm,
                            ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento);
}

void ChamaTab(void* sym, Sessao& s) {
  const Comuns c(s);
  bde::TDataSet* rec = &s.Tabela("TbRec", c.padrao);
  zz::TDataSource* fonte = s.Fonte("TbRec", c.padrao);
  using F = decltype(fListagem_Tab);
  reinterpret_cast<F*>(sym)(&c.opr, &c.emp, &rec, &fonte, &c.ses, s.codigoModulo, s.diretorioDados, ProcIconeForm,
                            ProcAtivacao, ProcAntesConsulta, ProcPrimeiraLetraMaiuscula, ProcAbreTabelasForm,
                            ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento);
}

}  // namespace

// The map is built once; an unknown name returns false so the caller can warn.
bool ChamaListagemPropria(void* sym, const std::string& name, Sessao& s) {
  using Chamada = void (*)(void*, Sessao&);
  static const std::map<std::string, Chamada> chamadas{
      {"fListagem_Rastreamento", ChamaRastreamento},
      {"fListagem_Juros", ChamaJuros},
      {"fListagem_Servicos", ChamaServicos},
      {"fListagem_For", ChamaFor},
      {"fListagem_Orgaos", ChamaOrgaos},
      {"fListagem_Protocolos", ChamaProtocolos},
      {"fListagem_Processos", ChamaProcessos},
      {"fListagem_Demo", ChamaDemo},
      {"fListagem_Produtos_CM", ChamaProdutosCM},
      {"fListagem_Produtos", ChamaProdutos},
      {"fListagem_Fnl", ChamaFnl},
      {"fListagem_Clas", ChamaClas},
      {"fListagem_Tra", ChamaTra},
      {"fListagem_Obs", ChamaObs},
      {"fListagem_ModTrib", ChamaModTrib},
      {"fListagem_Tab", ChamaTab},
      {"fListagem_Beneficios", [](void* f, Sessao& s) { ChamaAnexo(f, s, "TbBen"); }},
      {"fListagem_Isentas", [](void* f, Sessao& s) { ChamaAnexo(f, s, "TbIse"); }},
      {"fListagem_Outras", [](void* f, Sessao& s) { ChamaAnexo(f, s, "TbOut"); }},
      {"fListagem_Paises", [](void* f, Sessao& s) { ChamaAnexo(f, s, "TbPai"); }},
      {"fListagem_Transferencias", [](void* f, Sessao& s) { ChamaAnexo(f, s, "TbTrans"); }},
  };
  // Each key matches an export name in Listagens marked Propria.
  const auto it = chamadas.find(name);
  if (it == chamadas.end()) return false;
  it->second(sym, s);
  return true;
}

// Returns false only when the library lacks the symbol; otherwise true, even when only the warning
// was shown. A name absent from Listagens is called with the standard shape.
bool ChamaExport(void* lib, const std::string& name, Sessao& s) {
  void* sym = dlsym(lib, name.c_str());
  if (!sym) return false;
  const auto& l = Listagens();
  auto it = std::find_if(l.begin(), l.end(), [&](const Listagem& x) { return name == x.exportName; });
  const Argumentos a = it == l.end() ? Argumentos::Padrao : it->argumentos;
  if (a == Argumentos::Clientes)
    ChamaListagemCli(reinterpret_cast<TExportCli>(sym), s);
  else if (a == Argumentos::Plano)
    ChamaListagemPla(reinterpret_cast<TListagemPla*>(sym), s);
  else if (a == Argumentos::PlanoGerencial)
    ChamaListagemPlaG(reinterpret_cast<TListagemPlaG*>(sym), s);
  else if (a == Argumentos::Padrao)
    ChamaExportPadrao(reinterpret_cast<zz::TStandardExport>(sym), s);
  else if (!ChamaListagemPropria(sym, name, s))
    vcl::MessageDlg(std::string("A \"") + it->titulo + "\" ainda não pode ser chamada por este programa.",
                    vcl::DlgType::Warning, vcl::DlgButtons::OK);
  return true;
}

void* CarregaBiblioteca(const std::string& programFolder) {
  const std::string path = programFolder + "/libzuduzaver.so";
  // Relative folders are refused: "bin" gives "bin/libzuduzaver.so" and throws.
  if (path.empty() || path[0] != '/') throw std::runtime_error("A pasta do programa deve ser absoluta: " + path);
  // RTLD_NOW resolves every symbol at load, so unresolved dependencies fail here with dlerror's
  // text, and RTLD_LOCAL keeps the library's symbols out of the global namespace.
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) throw std::runtime_error(dlerror());
  return lib;
}

zz::TStandardExport ExportPadrao(void* lib, const std::string& name) {
  // Yields null when the name is not exported; callers must check before calling.
  return reinterpret_cast<zz::TStandardExport>(dlsym(lib, name.c_str()));
}

}  // namespace host
