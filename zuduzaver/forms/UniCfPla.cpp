/*
 * Builds the chart-of-accounts listings for the fiscal and managerial forms. TPlanoBase lays out
 * the order and selection options, reads the table into TConta records filtered by the chosen
 * accounts, and reorders analytic accounts inside their parents through OrdenaNoPai. It writes
 * them to a delimited file and reopens that file as the report's row source, whose detail band
 * masks and indents each row. TForCfPla adds a text run that reads the table again and prints
 * fixed columns page by page on a character printer. Each subclass supplies the table, its name,
 * its preparation and how the order option maps to a sorting mode.
 */
#include "zuduzaver/forms/UniCfPla.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCollator>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "platform/bde/errors.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"
#include "zuduzaver/PrintFast.h"
#include "zuduzaver/UniDeclara.h"
#include "zuduzaver/UniTabPadroes.h"

namespace zz {

TForCfPla* ForCfPla = nullptr;

namespace {

using namespace reports;

// Field separator of the temporary file. TextoPlano blanks it out of values and ReadDelimitedText
// splits on it, so both sides must use this same byte.
const char kDelimitador = '\xBF';

// The first `n` characters (8-bit) of a text.
std::string Corta(const std::string& s, int n) { return rtl::Copy(s, 1, n); }

// A missing field reads as empty text instead of failing, so a table without one of the columns
// (such as CVM_PLA) still lists.
std::string Campo(bde::TDataSet& t, const char* nome) {
  const bde::TField* f = t.FindField(nome);
  return f ? f->AsString() : std::string();
}

// Splits a code into its parts through the pool's hook. With no hook the result is empty. The
// reported count is clamped to 0..30, so a bad count cannot reach past the 30-slot array.
std::vector<std::string> Partes(const std::string& codigo) {
  std::array<std::string, 30> partes;
  int n = 0;
  if (TProcPartesConta f = Pool().ProcPartesConta) f(codigo, partes, n);
  return {partes.begin(), partes.begin() + std::clamp(n, 0, 30)};
}

// Text that is not a whole number counts as 0, which callers treat as an empty part.
int Inteiro(const std::string& s) {
  int v = 0;
  return rtl::TryStrToInt(rtl::Trim(s), v) ? v : 0;
}

// With no hook every account is level 1, so no description gets indented.
int Nivel(const std::string& codigo) {
  TFuncNivelConta f = Pool().FuncNivelConta;
  return f ? f(codigo) : 1;
}

// Applies the pool's mask at the code's own level; with no hook the raw code comes back.
std::string FormataConta(const std::string& codigo) {
  std::string r = codigo;
  if (TProcFormataConta f = Pool().ProcFormataConta) f(codigo, Nivel(codigo), 0, r);
  return r;
}

// Fits text to a width on side "L", "C" or "R" through the pool's hook. With no hook the text
// comes back unchanged and the text columns lose their alignment.
std::string A(const std::string& t, int largura, const char* lado) {
  std::string r = t;
  if (TProcFormataTexto f = Pool().ProcFormataTexto) f(r, t, largura, "", lado);
  return r;
}

}  // namespace

// ---- shared ----

TPlanoBase::TPlanoBase(const std::string& className, const std::string& caption, const std::string& titulo)
    : TListingForm(className, "Pla", caption) {
  Bt1->setObjectName("BtVisualizar");
  Bt2->setObjectName("BtImprimir");
  Bt2->setText("&Imprimir");
  Bt3->setObjectName("BtSair");
  // Column of option rows put at the top of the config page. TForCfPla appends its own row to it
  // after this constructor has run.
  opcoes_ = new QVBoxLayout;
  // Index 0 keeps the table's structural order. Indexes 1 and 2 go to Ordena, which each form maps
  // to a sorting mode.
  Rg_Ordem = new TRadioGroup("Ordenar Contas Analíticas por:", {"Código Estrutural", "Código Reduzido", "Descrição"}, 1,
                             Pg_Config);
  Rg_Ordem->setObjectName("Rg_Ordem");
  Rg_Ordem->SetItemIndex(0);
  opcoes_->addWidget(Rg_Ordem);
  GroupBox2 = new QGroupBox("Seleções", Pg_Config);
  Cb_Contas = new QCheckBox("Contas", GroupBox2);
  Cb_Contas->setObjectName("Cb_Contas");
  (new QVBoxLayout(GroupBox2))->addWidget(Cb_Contas);
  Gb_Imprimir = new QGroupBox("Imprimir", Pg_Config);
  Gb_Imprimir->setObjectName("Gb_Imprimir");
  Cb_Matriz = new QCheckBox("Vínculo com Empresa Matriz", Gb_Imprimir);
  Cb_Matriz->setObjectName("Cb_Matriz");
  (new QVBoxLayout(Gb_Imprimir))->addWidget(Cb_Matriz);
  auto* linha = new QHBoxLayout;
  linha->addWidget(GroupBox2);
  linha->addWidget(Gb_Imprimir);
  opcoes_->addLayout(linha);
  configLayout_->insertLayout(0, opcoes_);
  // The head-office link option shows only when the pool enables it. ListagemGrafica prints the
  // link column only while this group is visible and the box is ticked.
  Gb_Imprimir->setVisible(Pool().MostraVinculoMatriz != 0);
  // Only ticking opens the chooser. Unticking keeps the chosen list, which ContaSelecionada then
  // ignores.
  connect(Cb_Contas, &QCheckBox::toggled, this, [this](bool on) {
    if (!on) return;
    ExecutaProtegido([this] {
      // Cb_ContasClick: the chosen keys are added to the list.
      TPool& P = Pool();
      bde::TDataSet* t = Tabela();
      // Without the chooser hook or a table, nothing is chosen and the list stays as it was.
      if (!P.ProcRoredez || !t) return;
      // The chooser fills ContasSelecionadas, with the table's first field passed as the key
      // field. ContaSelecionada compares the first 30 characters of each key against cde_pla.
      P.ProcRoredez("Seleciona Contas", t, {"codigo", "cde_pla", "nom_pla"}, {"Reduzido", "Estrutural", "Nome"}, true,
                    ContasSelecionadas, t->Fields(0));
    });
  });
  (void)titulo;
}

// Hands the pool's closing hook the same object name that RegistraTabelas used when opening.
TPlanoBase::~TPlanoBase() {
  if (TProcFechaTabelasForm f = Pool().ProcFechaTabelasForm) f(objectName().toStdString());
}

// Registers the form's table with the pool under its object name. Subclasses call this at the end
// of their constructors: Tabela is pure virtual and the name is set only in the subclass, so the
// base constructor cannot do it.
void TPlanoBase::RegistraTabelas() {
  TPool& P = Pool();
  TabelaList lista{new TTabela(Tabela(), NomeTabela(), P.NomeBanco)};
  if (P.ProcAbreTabelasForm) P.ProcAbreTabelasForm(objectName().toStdString(), lista);
  // The pool's hook frees the list's TTabela objects when it exists; otherwise they are deleted
  // here.
  if (P.ProcLiberaListaTabelas)
    P.ProcLiberaListaTabelas(lista);
  else
    for (TTabela* t : lista) delete t;
}

// Compares part by part and stops at the first empty or zero part of the chosen code; a zero part
// in the tested code matches anything. Example: chosen 1.2.0 against 1.2.5 matches 1 and 2, then
// stops at 0 and passes. 1.3.5 fails at the second part. A code shorter than the chosen one also
// passes, so the chosen account's ancestors are listed too.
bool TPlanoBase::ContaNoRamo(const std::string& escolhida, const std::string& codigo) const {
  const std::vector<std::string> e = Partes(escolhida), c = Partes(codigo);
  for (size_t i = 0; i < c.size(); ++i) {
    const int ve = i < e.size() ? Inteiro(e[i]) : 0;
    if (ve <= 0) break;
    const int vc = Inteiro(c[i]);
    if (ve != vc && vc > 0) return false;
  }
  return true;
}

// With the box unticked or nothing chosen, every account passes. Otherwise an account passes when
// its trimmed code equals a chosen key cut to 30 characters, or lies on that key's branch.
bool TPlanoBase::ContaSelecionada(const std::string& codigo) const {
  if (!Cb_Contas->isChecked() || ContasSelecionadas.Count() == 0) return true;
  for (int i = 0; i < ContasSelecionadas.Count(); ++i) {
    const std::string s = Corta(ContasSelecionadas[i], 30);
    if (rtl::Trim(s) == rtl::Trim(codigo) || ContaNoRamo(s, codigo)) return true;
  }
  return false;
}

// Each account becomes one line with four fields (reduced, structural, description, link) ended by
// CR LF. Values are converted to code page 1252, and the UTF-8 bytes are kept when the conversion
// throws.
std::string TPlanoBase::TextoPlano(const std::vector<TConta>& contas) {
  // A delimiter or a line end inside a value would shift or split the line.
  auto limpa = [](const std::string& utf8) {
    std::string b;
    try {
      b = rtl::Utf8ToCp1252(utf8);
    } catch (const std::exception&) {
      b = utf8;
    }
    for (char& c : b)
      if (c == kDelimitador || c == '\r' || c == '\n') c = ' ';
    return b;
  };
  std::string out;
  for (const TConta& c : contas)
    out += limpa(c.Reduzido) + kDelimitador + limpa(c.Estrutural) + kDelimitador + limpa(c.Descricao) + kDelimitador +
           limpa(c.Matriz) + "\r\n";
  return out;
}

// Walks the whole table from First and leaves it at Eof. PreparaTabela has already set the
// structural index, so accounts arrive in cde_pla order, which OrdenaNoPai's tree building needs.
std::vector<TConta> TPlanoBase::Contas() {
  bde::TDataSet& t = *Tabela();
  std::vector<TConta> contas;
  for (t.First(); !t.Eof(); t.Next()) {
    const std::string cde = Campo(t, "cde_pla");
    if (!ContaSelecionada(cde)) continue;
    TConta c;
    const bde::TField* cdr = t.FindField("cdr_pla");
    // A null or missing reduced code becomes 0. That leaves Reduzido empty and sorts first among
    // siblings in reduced-code order.
    c.CodigoReduzido = cdr && !cdr->IsNull() ? static_cast<int>(cdr->AsInteger()) : 0;
    if (c.CodigoReduzido > 0) {
      std::string r = std::to_string(c.CodigoReduzido);
      if (TProcFormataReduzido f = Pool().ProcFormataReduzido) f(c.CodigoReduzido, r);
      // Cuts to fixed widths: 15 for the reduced code, 30 for the structural code, 40 for the
      // description and 15 for the link.
      c.Reduzido = Corta(r, 15);
    }
    c.Estrutural = Corta(cde, 30);
    c.Descricao = Corta(Campo(t, "nom_pla"), 40);
    c.Matriz = Corta(Campo(t, "CVM_PLA"), 15);
    contas.push_back(std::move(c));
  }
  return contas;
}

// Drops the row source before deleting the file it reads. An empty or missing path is left alone.
void TPlanoBase::ApagaArquivo() {
  PipePlano.reset();
  if (!ArquivoPlano.empty() && QFile::exists(QString::fromStdString(ArquivoPlano)))
    QFile::remove(QString::fromStdString(ArquivoPlano));
}

// The steps run in a fixed order: prepare and read the table, sort, write the file, reopen it as
// PipePlano, fill the header, print. Any std::exception goes to the pool's error hook; with no
// hook it is dropped.
void TPlanoBase::ListagemGrafica() {
  TPool& P = Pool();
  bde::TDataSet* t = Tabela();
  // Thrown before the try, so a missing table reaches the caller instead of the error hook.
  if (!t) throw bde::EDatabaseError("A tabela do plano de contas não foi informada.");
  try {
    PreparaTabela(*t);
    std::vector<TConta> contas = Contas();
    Ordena(contas, Rg_Ordem->ItemIndex());
    // The old row source is released first so the file it was reading can be deleted.
    PipePlano.reset();
    // The station's whole number: stations 7 and 1007 share the data folder.
    char nome[32];
    // The number is printed with at least three digits: 7 gives PLANO007.TXT and 1007 gives
    // PLANO1007.TXT.
    std::snprintf(nome, sizeof nome, "/PLANO%03d.TXT", P.NumeroArquivoPlano);
    ArquivoPlano = P.DiretorioDados + nome;
    const QString arq = QString::fromStdString(ArquivoPlano);
    // If the old file cannot be deleted, the run stops after the message with no file written and
    // PipePlano left empty.
    if (QFile::exists(arq) && !QFile::remove(arq)) {
      vcl::MessageDlg("Não foi possível apagar o último arquivo temporário de listagem de plano de contas!",
                      vcl::DlgType::Error, vcl::DlgButtons::OK);
      return;
    }
    EscreveArquivo(ArquivoPlano, TextoPlano(contas));
    // These column names are what the detail band and the summary count read back.
    PipePlano = ReadDelimitedText(ArquivoPlano, std::string(1, kDelimitador),
                                  {"REDUZIDO", "ESTRUTURAL", "DESCRICAO", "MATRIZ"});
    if (P.ProcAntesConsulta) P.ProcAntesConsulta();
    std::string empresa;
    if (P.EmpresaAtual && P.EmpresaAtual->Active())
      if (bde::TField* f = P.EmpresaAtual->FindField("nom_emp")) empresa = f->AsString();
    std::string nomeEmpresa = empresa;
    // The hook writes a capitalised form of empresa into nomeEmpresa; without it the raw name is
    // used.
    if (P.ProcPrimeiraLetraMaiuscula) P.ProcPrimeiraLetraMaiuscula(nomeEmpresa, empresa);
    PoeEmpresa(nomeEmpresa);
    // isVisibleTo checks the group relative to this form, so the result does not depend on whether
    // the window is already shown.
    ppLblMatriz->visible = ppMatriz->visible = Gb_Imprimir->isVisibleTo(this) && Cb_Matriz->isChecked();
    if (DeviceType == TDeviceType::Screen) MostraVisualizacao();
    Imprime();
  } catch (const std::exception& e) {
    if (P.ProcTrataErro) P.ProcTrataErro("Erro no processamento da listagem do plano de contas.", e);
  }
}

// Adds its captions, detail variables, footer and summary to Report each time it runs, so each
// form calls it once from its constructor. Columns sit at fixed x: structural at 0, reduced
// right-aligned at 47, description at 72 and the link at the right edge.
void TPlanoBase::MontaRelatorio(const std::string& titulo) {
  Report.page.marginBottom = 20;
  MontaCabecalho(titulo, 24);
  const double w = Report.bodyWidth();
  auto cap = [&](double x, double lw, const char* t, Align a = Align::Left) {
    auto& l = Report.pageHeader.add<Label>(Box{x, 18, lw, 4}, t);
    l.font.bold = true;
    l.align = a;
    return &l;
  };
  cap(0, 45, "Estrutural");
  cap(47, 22, "Reduzido", Align::Right);
  cap(72, 95, "Descrição");
  ppLblMatriz = cap(w - 28, 28, "Vínculo na Matriz");
  ppLblMatriz->name = "ppLblMatriz";
  Report.detail.name = "ppDetalhes";
  Report.detail.height = 4.5;
  auto var = [&](double x, double lw, const char* name, Align a = Align::Left) {
    auto& v = Report.detail.add<Variable>(Box{x, 0.3, lw, 4});
    v.name = name;
    v.align = a;
    v.font.size = 8;
    return &v;
  };
  ppEstrutural = var(0, 45, "ppEstrutural");
  ppReduzido = var(47, 22, "ppReduzido", Align::Right);
  ppDescricao = var(72, 95, "ppDescricao");
  ppMatriz = var(w - 28, 28, "ppMatriz");
  // Runs for each detail row on the current PipePlano row. The code is masked at its level, and
  // the description gets five spaces per level above 1, so a level-3 account is indented ten
  // spaces.
  Report.detail.beforePrint = [this] {
    // ppDetalhesBeforePrint
    const std::string e = PipePlano->field("ESTRUTURAL").asString();
    const int nivel = Nivel(e);
    ppEstrutural->value = FormataConta(e);
    ppReduzido->value = PipePlano->field("REDUZIDO").asString();
    std::string d;
    for (int k = 1; k < nivel; ++k) d += "     ";
    ppDescricao->value = d + PipePlano->field("DESCRICAO").asString();
    ppMatriz->value = FormataConta(PipePlano->field("MATRIZ").asString());
  };
  Report.pageFooter.height = 3;
  // The footer rule is left off the last page, where the summary draws its own rule and count.
  Report.pageFooter.printOnLastPage = false;
  Report.pageFooter.add<Line>(Box{0, 1, w, 0});
  Report.summary.height = 6;
  Report.summary.add<Line>(Box{0, 0.5, w, 0});
  Report.summary.add<Label>(Box{0, 1.5, 40, 4}, "Conta(s) Listada(s)").font.bold = true;
  Report.summary.add<Label>(Box{72, 1.5, 20, 4}, "TOTAIS").font.bold = true;
  // Counts rows by the ESTRUTURAL column, so each listed account adds one to the total.
  auto& n = Report.summary.add<Calc>(Box{47, 1.5, 22, 4}, CalcKind::Count, "ESTRUTURAL");
  n.name = "ppDBCalc1";
  n.align = Align::Right;
  n.font.bold = true;
}

namespace {

// A whole part under its parent: "1.10" is not under "1.1".
bool NoRamo(const std::string& conta, const std::string& pai) {
  // Example: with pai 1.1, conta 1.1.3 matches because a dot follows the prefix, while 1.10 fails
  // because the character after 1.1 is 0.
  return conta.size() > pai.size() && conta.compare(0, pai.size(), pai) == 0 && conta[pai.size()] == '.';
}

}  // namespace

void OrdenaNoPai(std::vector<TConta>& contas, const std::vector<bool>& analitica,
                 const std::function<bool(const TConta&, const TConta&)>& menor) {
  const size_t n = contas.size();
  // The accounts come in the chart's structural order, as its table keeps it,
  // and every order keeps the synthetic ones so. Each account's children; n
  // is the root.
  std::vector<std::vector<size_t>> filhos(n + 1);
  std::vector<size_t> pilha;
  // Builds the tree with a stack of open ancestors. Each account pops entries until the top is its
  // parent by NoRamo, hangs under it (or under the root when the stack empties), and is pushed.
  // Example: 1, 1.1, 1.1.1, 1.2 puts 1.2 under 1, because 1.1.1 and 1.1 are popped first.
  for (size_t i = 0; i < n; ++i) {
    while (!pilha.empty() && !NoRamo(contas[i].Estrutural, contas[pilha.back()].Estrutural)) pilha.pop_back();
    filhos[pilha.empty() ? n : pilha.back()].push_back(i);
    pilha.push_back(i);
  }
  // The analytic children take the analytic places in order; synthetic ones stay.
  for (std::vector<size_t>& f : filhos) {
    std::vector<size_t> mov;
    for (size_t c : f)
      if (analitica[c]) mov.push_back(c);
    // With fewer than two analytic children there is nothing to reorder.
    if (mov.size() < 2) continue;
    std::stable_sort(mov.begin(), mov.end(), [&](size_t a, size_t b) { return menor(contas[a], contas[b]); });
    size_t k = 0;
    // Sorted analytic children are written back only into slots that held analytic children.
    // Example: children S1, A3, S2, A1 become S1, A1, S2, A3.
    for (size_t& c : f)
      if (analitica[c]) c = mov[k++];
  }
  std::vector<TConta> saida;
  saida.reserve(n);
  // Pre-order walk without recursion. Each account is emitted, then its whole subtree, then its
  // next sibling.
  std::vector<std::pair<size_t, size_t>> caminho{{n, 0}};  // node, next child
  while (!caminho.empty()) {
    // prox is advanced before the push below, because push_back can reallocate caminho and leave
    // these bindings dangling.
    auto& [no, prox] = caminho.back();
    if (prox == filhos[no].size()) {
      caminho.pop_back();
      continue;
    }
    const size_t c = filhos[no][prox++];
    // Each index sits in exactly one child list, so each account is moved out once.
    saida.push_back(std::move(contas[c]));
    caminho.push_back({c, 0});
  }
  contas = std::move(saida);
}

void OrdenaAnaliticas(std::vector<TConta>& contas, int modo) {
  TFuncTestaConta sintetica = Pool().FuncTestaConta;
  std::vector<bool> analitica(contas.size());
  // An account is analytic unless the pool's test calls it synthetic. With no test every account
  // counts as analytic and takes part in the sort.
  for (size_t i = 0; i < contas.size(); ++i) analitica[i] = !(sintetica && sintetica(contas[i].Estrutural));
  if (modo == 1) {
    // Descriptions compare by Brazilian Portuguese collation, ignoring case, rather than by byte
    // value. Any mode other than 1 or 2 leaves the order untouched.
    QCollator col(QLocale(QLocale::Portuguese, QLocale::Brazil));
    col.setCaseSensitivity(Qt::CaseInsensitive);
    OrdenaNoPai(contas, analitica, [&](const TConta& a, const TConta& b) {
      return col.compare(QString::fromStdString(a.Descricao), QString::fromStdString(b.Descricao)) < 0;
    });
  } else if (modo == 2) {
    OrdenaNoPai(contas, analitica,
                [](const TConta& a, const TConta& b) { return a.CodigoReduzido < b.CodigoReduzido; });
  }
}

std::string RemoveAcentos(const std::string& text) {
  static const char* const pares[][2] = {
      {"á", "A"}, {"Á", "A"}, {"ã", "A"}, {"Ã", "A"}, {"â", "A"}, {"Â", "A"}, {"ä", "A"}, {"Ä", "A"}, {"à", "A"},
      {"À", "A"}, {"é", "E"}, {"É", "E"}, {"ê", "E"}, {"Ê", "E"}, {"ë", "E"}, {"Ë", "E"}, {"í", "I"}, {"Í", "I"},
      {"î", "I"}, {"Î", "I"}, {"ï", "I"}, {"Ï", "I"}, {"ó", "O"}, {"Ó", "O"}, {"õ", "O"}, {"Õ", "O"}, {"ô", "O"},
      {"Ô", "O"}, {"ö", "O"}, {"Ö", "O"}, {"ú", "U"}, {"Ú", "U"}, {"û", "U"}, {"Û", "U"}, {"ü", "U"}, {"Ü", "U"},
      {"ç", "C"}, {"Ç", "C"}, {"º", "o"}, {"ª", "a"}, {"&", "E"}, {"§", " "}, {"´", " "}, {"`", " "}, {"^", " "},
      {"~", " "}, {"'", " "}, {"§", "o"}, {"ø", "o"}, {"°", "o"}, {"•", "o"}, {"°", "o"}, {"º", "o"}};
  QString s = QString::fromStdString(text);
  // Replaces each pair's first text everywhere with its second, pair by pair in table order, so a
  // later pair sees only what the earlier ones left. The input is read as UTF-8.
  for (const auto& p : pares) s.replace(QString::fromUtf8(p[0]), QString::fromUtf8(p[1]));
  return s.toStdString();
}

// ---- the fiscal chart ----

TForCfPla::TForCfPla() : TPlanoBase("TForCfPla", "Listagem do Plano de Contas", "") {
  setObjectName("ForCfPla");
  // Modo 0 runs the graphic listing and 1 the text listing (see ImprimeRelatorio). Tipo chooses
  // Folha or Página wording and numbering in both runs.
  Rg_Modo = new TRadioGroup("Modo", {"Gráfico", "Texto"}, 2, Pg_Config);
  Rg_Modo->setObjectName("Rg_Modo");
  Rg_Modo->SetItemIndex(0);
  Rg_Tipo = new TRadioGroup("Tipo", {"Folha", "Página"}, 2, Pg_Config);
  Rg_Tipo->setObjectName("Rg_Tipo");
  Rg_Tipo->SetItemIndex(0);
  auto* datas = new QHBoxLayout;
  auto* g3 = new QGroupBox("Dada de Emissão", Pg_Config);
  Ed_Data = new QLineEdit(g3);
  Ed_Data->setObjectName("Ed_Data");
  // The mask only shapes the input as digits in dd/mm/yyyy. The date itself is checked in
  // eventFilter when focus leaves.
  Ed_Data->setInputMask("00/00/0000;_");
  (new QVBoxLayout(g3))->addWidget(Ed_Data);
  auto* g1 = new QGroupBox("Página Inicial", Pg_Config);
  Ed_Pag = new QLineEdit(g1);
  Ed_Pag->setObjectName("Ed_Pag");
  Ed_Pag->setMaxLength(6);
  (new QVBoxLayout(g1))->addWidget(Ed_Pag);
  datas->addWidget(Rg_Modo);
  datas->addWidget(Rg_Tipo);
  datas->addWidget(g3);
  datas->addWidget(g1);
  opcoes_->addLayout(datas);
  // Enter handling, and the page field's refusal of non-digits, both happen in eventFilter.
  for (QWidget* w : {static_cast<QWidget*>(Cb_Contas), static_cast<QWidget*>(Ed_Pag), static_cast<QWidget*>(Ed_Data)})
    w->installEventFilter(this);
  Report.documentName = "PlanoFiscal";
  MontaRelatorio("Listagem do Plano de Contas Fiscal");
  // "Data:" shows the emission date and the page text is the form's own.
  for (auto& e : Report.pageHeader.items)
    if (e->kind == ElementKind::SysVar) e->visible = false;
  const double w = Report.bodyWidth();
  // Top-right label that ImprimeRelatorio fills with the emission date before each graphic run.
  ppLabel8 = &Report.pageHeader.add<Label>(Box{w - 35, 1, 35, 4}, "");
  ppLabel8->name = "ppLabel8";
  ppVar_Pag = &Report.pageHeader.add<Variable>(Box{w - 45, 6, 45, 4});
  ppVar_Pag->name = "ppVar_Pag";
  // Pages count from the start typed in Ed_Pag, or 1 when that is not a number: start 5 on report
  // page 3 shows "Folha:  7". In Página mode the first page has one space after the colon and
  // later pages two.
  Report.pageHeader.beforePrint = [this] {
    // ppCabecalhoBeforePrint
    CabecalhoBeforePrint();
    int s = 0;
    if (!rtl::TryStrToInt(rtl::Trim(Ed_Pag->text().toStdString()), s)) s = 1;
    const int p = Report.pageNo < 1 ? 1 : Report.pageNo;
    if (Rg_Tipo->ItemIndex() == 1)
      ppVar_Pag->value = p == 1 ? "Página: " + std::to_string(s) : "Página:  " + std::to_string(s + p - 1);
    else
      ppVar_Pag->value = "Folha:  " + std::to_string(s + p - 1);
  };
  // FormCreate
  RegistraTabelas();
  Ed_Data->setText(QString::fromStdString(rtl::FormatDateTime("dd/mm/yyyy", rtl::Date())));
  Ed_Pag->setText("1");
}

bde::TDataSet* TForCfPla::Tabela() const { return Pool().TabPlano; }

// Sets the structural index that tree building depends on, then refreshes the data before Contas
// reads it.
void TForCfPla::PreparaTabela(bde::TDataSet& t) {
  if (auto* tt = dynamic_cast<bde::TTable*>(&t)) tt->SetIndexFieldNames("cde_pla");
  t.Refresh();
}

// Option 1 (reduced code) maps to mode 2 and option 2 (description) to mode 1; option 0 keeps the
// structural order.
void TForCfPla::Ordena(std::vector<TConta>& contas, int ordem) {
  if (ordem == 1) OrdenaAnaliticas(contas, 2);
  if (ordem == 2) OrdenaAnaliticas(contas, 1);
}

// The text run sets preview only for the screen device and prints itself. The graphic run copies
// the emission date into the header label first.
void TForCfPla::ImprimeRelatorio() {
  if (Rg_Modo->ItemIndex() == 1) {
    if (TTabPadroes* tp = TabPadroes()) tp->PF->Preview = DeviceType == TDeviceType::Screen;
    ListagemTexto();
    return;
  }
  ppLabel8->caption = Ed_Data->text().toStdString();
  ListagemGrafica();
}

// Enter in the date moves to the page field. Enter in the accounts box or the page field moves to
// the next control.
bool TForCfPla::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (watched == Ed_Data && enter) {
      Ed_Pag->setFocus();
      return true;
    }
    if ((watched == Cb_Contas || watched == Ed_Pag) && enter) {
      focusNextChild();
      return true;
    }
    // In the page field, printable non-digits are swallowed. Backspace and keys with no text pass
    // through.
    if (watched == Ed_Pag && !k->text().isEmpty() && k->key() != Qt::Key_Backspace) {
      const QChar c = k->text().at(0);
      if (c.isPrint() && !(c >= '0' && c <= '9')) return true;
    }
  }
  // An unparsable date is cleared and refocused when focus leaves. Losing focus to another active
  // window or to a popup is exempt, so switching away does not raise the message.
  if (watched == Ed_Data && e->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent*>(e)->reason() != Qt::ActiveWindowFocusReason &&
      static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
    rtl::TDateTime d;
    if (!rtl::TryStrToDate(Ed_Data->text().toStdString(), d)) {
      vcl::MessageDlg("Data Inválida!", vcl::DlgType::Error, vcl::DlgButtons::OK);
      Ed_Data->clear();
      Ed_Data->setFocus();
    }
  }
  // Every event still reaches the base filter, including those handled above.
  return TPlanoBase::eventFilter(watched, e);
}

// Deletes the temporary file before the base close handling; TForCfPlaG does this in its
// destructor instead.
void TForCfPla::closeEvent(QCloseEvent* e) {
  ApagaArquivo();
  TPlanoBase::closeEvent(e);
}

// Only a call that ends a line counts toward linhaTexto_, which ListagemTexto checks against 59
// for page breaks.
void TForCfPla::ImprimeLinha(const std::string& texto, int coluna, bool termina) {
  TabPadroes()->PF->Imprime("", texto, coluna, termina);
  if (termina) ++linhaTexto_;
}

// Prints two title lines, a rule, the column titles and another rule: five counted lines, after
// which the page number for the next header goes up by one.
void TForCfPla::CabecalhoTexto() {
  linhaTexto_ = 0;
  ImprimeLinha(A("CONTABILIDADE", 37, "L") + "|" + A(linha1_, 54, "C") + "|" +
                   A("LISTAGEM DO PLANO DE CONTAS FISCAL", 44, "C") + "|" + A("Data..: ", 12, "R") +
                   A(emissao_, 10, "R"),
               0, true);
  char pagina[16];
  // Padded to three digits: page 7 prints 007.
  std::snprintf(pagina, sizeof pagina, "%03d", paginaTexto_);
  ImprimeLinha(A("VOZ SISTEMAS COMERCIAIS", 37, "L") + "|" + A(linha2_, 54, "C") + "|" + A("", 44, "C") + "|" +
                   A(Rg_Tipo->ItemIndex() == 1 ? "PAGINA: " : "FOLHA: ", 12, "R") + A(pagina, 10, "R"),
               0, true);
  std::string regua;
  TPrintFast::Repete('-', 160, regua);
  ImprimeLinha(regua, 0, true);
  ImprimeLinha(A("ESTRUTURAL", 10, "L"), 0, false);
  ImprimeLinha(A("REDUZIDO", 8, "L"), 33, false);
  ImprimeLinha(A("DESCRICAO", 9, "L"), 43, true);
  ImprimeLinha(regua, 0, true);
  ++paginaTexto_;
}

// Reads the accounts again straight from the table and prints three fixed columns. This run
// ignores Rg_Ordem and the link option.
void TForCfPla::ListagemTexto() {
  TPool& P = Pool();
  if (P.ProcAntesConsulta) P.ProcAntesConsulta();
  emissao_ = rtl::FormatDateTime("dd/mm/yyyy", rtl::StrToDate(Ed_Data->text().toStdString()));
  // A page field that is not a number starts at 0 here, whereas the graphic header falls back to
  // 1.
  if (!rtl::TryStrToInt(rtl::Trim(Ed_Pag->text().toStdString()), paginaTexto_)) paginaTexto_ = 0;
  TTabPadroes* tp = TabPadroes();
  TPrintFast* pf = tp->PF.get();
  if (P.ProcPreparaImpressora) P.ProcPreparaImpressora(pf);
  // If the print cannot be opened, the run ends with no output.
  if (!pf->AbreImpressao()) return;
  // The document is closed on every way out; an error then goes on to the handler.
  struct Fecha {
    TPrintFast* pf;
    ~Fecha() { pf->FechaImpressao(); }
  } fecha{pf};
  pf->EnviaControle(Controles().pcompr20);
  TEmpresa empresa;
  // The company name is split at width 54 to match the 54-wide centre column of the header.
  empresa.DivideEmLinhas(P.NomeEmpresaTexto, 54);
  linha1_ = empresa.Linha1;
  linha2_ = empresa.Linha2;
  struct Linha {
    std::string cde;
    int cdr;
    std::string nom;
  };
  std::vector<Linha> plano;
  bde::TDataSet* t = Tabela();
  // Thrown after fecha exists, so the opened document is still closed.
  if (!t) throw bde::EDatabaseError("A tabela do plano de contas não foi informada.");
  auto adiciona = [&] {
    const bde::TField* cdr = t->FindField("cdr_pla");
    plano.push_back({RemoveAcentos(Campo(*t, "cde_pla")), cdr && !cdr->IsNull() ? int(cdr->AsInteger()) : 0,
                     RemoveAcentos(Campo(*t, "nom_pla"))});
  };
  // With chosen keys, each is located by exact cde_pla and added in the order chosen. Keys that
  // are not found are skipped, and branches are not expanded as in the graphic run.
  if (ContasSelecionadas.Count() > 0 && Cb_Contas->isChecked()) {
    for (int i = 0; i < ContasSelecionadas.Count(); ++i)
      if (t->Locate("cde_pla", bde::Variant(ContasSelecionadas[i]))) adiciona();
  } else {
    for (t->First(); !t->Eof(); t->Next()) adiciona();
    // Returns the table to its first record after the walk.
    t->First();
  }
  CabecalhoTexto();
  for (const Linha& l : plano) {
    // A page holds 59 counted lines including the five header lines. The check runs before each
    // account, so a page carries at most 54 accounts.
    if (linhaTexto_ >= 59) {
      pf->EjetaPagina();
      CabecalhoTexto();
    }
    const int nivel = Nivel(l.cde);
    // Columns start at 0, 33 and 43. Here the description is indented one space per level above 1,
    // not five as in the graphic run.
    ImprimeLinha(A(RemoveAcentos(FormataConta(l.cde)), 30, "L"), 0, false);
    // A reduced code of 0 prints as a blank column.
    ImprimeLinha(A(l.cdr != 0 ? RemoveAcentos(std::to_string(l.cdr)) : "", 8, "R"), 33, false);
    ImprimeLinha(A(std::string(static_cast<size_t>(std::max(0, nivel - 1)), ' ') + RemoveAcentos(l.nom), 40, "L"), 43,
                 true);
  }
}

}  // namespace zz
