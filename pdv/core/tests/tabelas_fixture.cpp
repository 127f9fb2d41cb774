/*
 * Test support that builds Paradox tables from the text dictionary, stands in for the Pdox create
 * and restructure hooks, and prepares a whole installation. Le parses the dictionary files once
 * into Dicionario(), and CriaDoDicionario turns one entry into a table definition plus secondary
 * indexes. PdoxFalso routes Ganchos.Pdox to Cria and Reestrutura, which log each call and can be
 * made to fail, throw or run a callback, through the one instance held in atual. InstalacaoTabelas
 * creates the data, pdv and program folders, VOZ.INI, TbStr and TbStrD, and fills TbStr's order-0
 * rows.
 */
#include "pdv/core/tests/tabelas_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "pdv/core/caminhos.h"
#include "pdv/core/dicionario.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/tabpadroes.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
#include "platform/paradox/format/table.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"

namespace core_test {

namespace {

// Splits on spaces outside double quotes and keeps the quotes: `a "b c" d` gives a, "b c", d.
// Empty words are never returned.
std::vector<std::string> Palavras(const std::string& linha) {
  std::vector<std::string> r;
  std::string atual;
  bool aspas = false;
  for (char c : linha) {
    if (c == '"') aspas = !aspas;
    if (c == ' ' && !aspas) {
      if (!atual.empty()) r.push_back(atual);
      atual.clear();
    } else {
      atual += c;
    }
  }
  if (!atual.empty()) r.push_back(atual);
  return r;
}

// Empty middle pieces are kept but a trailing separator adds none: "a;;b;" gives a, "", b.
std::vector<std::string> Divide(const std::string& s, char sep) {
  std::vector<std::string> r;
  std::stringstream in(s);
  std::string p;
  while (std::getline(in, p, sep)) r.push_back(p);
  return r;
}

// "table" opens an uppercased entry, "field" adds a name, type letter and size, "key" sets how
// many fields form the key, and "index" adds field positions with an optional name=. Field names
// are matched ignoring case, and names that match nothing are dropped.
std::map<std::string, Estrutura> Le() {
  std::map<std::string, Estrutura> d;
  std::map<std::string, std::string> como;
  for (const char* arq : {"01-dictionary", "02-standard", "03-company", "04-pos", "05-central"}) {
    std::ifstream in(std::string(VOZ_SOURCE_DIR) + "/data/dictionary/" + arq + ".txt");
    std::string linha, tabela;
    while (std::getline(in, linha)) {
      const auto p = Palavras(linha);
      // p[0] is never empty, so its first character can be read.
      if (p.empty() || p[0][0] == '#') continue;
      if (p[0] == "table") {
        tabela = rtl::UpperCase(p[1]);
        d[tabela];
        for (const auto& w : p)
          if (w.rfind("like=", 0) == 0) como[tabela] = rtl::UpperCase(w.substr(5));
      } else if (p[0] == "field") {
        const std::string& t = p[2];
        // A type such as A20 gives letter 'A' and size 20; a bare letter gives size 0.
        d[tabela].campos.push_back({p[1], t[0], t.size() > 1 ? std::stoi(t.substr(1)) : 0});
      } else if (p[0] == "key" || p[0] == "index") {
        auto& e = d[tabela];
        std::vector<int> campos;
        for (const auto& nome : Divide(p[1], ';'))
          for (size_t i = 0; i < e.campos.size(); ++i)
            if (rtl::SameText(e.campos[i].nome, nome)) campos.push_back(static_cast<int>(i));
        if (p[0] == "key") {
          // Paradox keys are the leading fields, so only their count is kept.
          e.chave = static_cast<int>(campos.size());
        } else {
          std::string nome;
          for (const auto& w : p)
            if (w.rfind("name=", 0) == 0) nome = w.substr(5);
          e.indices.push_back({campos, nome});
        }
      }
    }
  }
  // like= copies are made after every file is read, so a base may be defined later than its copy.
  for (const auto& [t, base] : como) d[t] = d[base];
  return d;
}

// Only A, M, B and G take their size from the dictionary; the other sizes are fixed by type, and
// an unknown letter throws.
paradox::FieldDef Def(const Estrutura::Campo& c) {
  using paradox::FieldType;
  switch (c.tipo) {
    case 'A':
      return {c.nome, FieldType::Alpha, c.tamanho};
    case 'S':
      return {c.nome, FieldType::Short, 2};
    case 'I':
      return {c.nome, FieldType::Long, 4};
    case 'N':
      return {c.nome, FieldType::Number, 8};
    case '$':
      return {c.nome, FieldType::Money, 8};
    case 'D':
      return {c.nome, FieldType::Date, 4};
    case 'T':
      return {c.nome, FieldType::Time, 4};
    case '@':
      return {c.nome, FieldType::Timestamp, 8};
    case 'L':
      return {c.nome, FieldType::Logical, 1};
    case 'M':
      return {c.nome, FieldType::Memo, c.tamanho};
    case 'B':
      return {c.nome, FieldType::Blob, c.tamanho};
    case 'G':
      return {c.nome, FieldType::Graphic, c.tamanho};
    case '+':
      return {c.nome, FieldType::AutoInc, 4};
  }
  throw std::runtime_error("tipo " + std::string(1, c.tipo));
}

// Logs "structure|folder|table" first. criaFalha returns false before creating anything, and
// criaLanca throws its text; otherwise the table is really created and aoTerminar runs.
bool Cria(const char* estrutura, const char* pasta, const char*, const char* tabela, bool gemea) {
  auto* f = PdoxFalso::atual;
  f->criadas.push_back(std::string(estrutura) + "|" + pasta + "|" + tabela);
  if (f->criaFalha) return false;
  if (!f->criaLanca.empty()) throw std::runtime_error(f->criaLanca);
  CriaDoDicionario(estrutura, pasta, tabela, gemea);
  if (f->aoTerminar) f->aoTerminar();
  return true;
}

// Never changes the table; it only logs and reports success or failure.
bool Reestrutura(const char* estrutura, const char* pasta, const char*, const char* tabela, bool) {
  auto* f = PdoxFalso::atual;
  f->reestruturadas.push_back(std::string(estrutura) + "|" + pasta + "|" + tabela);
  if (f->reestruturaFalha) return false;
  if (f->aoTerminar) f->aoTerminar();
  return true;
}

}  // namespace

const std::map<std::string, Estrutura>& Dicionario() {
  // Parsed once, on first use, and shared by every later call.
  static const auto d = Le();
  return d;
}

void CriaDoDicionario(const std::string& estrutura, const std::string& pasta, const std::string& tabela, bool gemea) {
  // at() throws for a structure that is not in the dictionary.
  const auto& e = Dicionario().at(rtl::UpperCase(estrutura));
  paradox::TableDef def;
  for (const auto& c : e.campos) def.fields.push_back(Def(c));
  def.keyFields = e.chave;
  rtl::ForceDirectories(pasta);
  // The file is named after tabela, or the structure when that is empty, with _X for the twin:
  // TbLcp gives TbLcp.db or TbLcp_X.db.
  const std::string caminho = rtl::ResolveForCreate(rtl::IncluiBarra(pasta) + (tabela.empty() ? estrutura : tabela) +
                                                    (gemea ? "_X" : "") + ".db");
  paradox::Table::Create(caminho, def);
  if (e.indices.empty()) return;
  // Indexes are added through an exclusive open after the file exists.
  auto t = paradox::Table::Open(caminho, paradox::OpenMode::Exclusive);
  for (const auto& [campos, nome] : e.indices) {
    paradox::IndexDef d;
    d.fields = campos;
    d.name = nome;
    t->addIndex(d);
  }
}

PdoxFalso* PdoxFalso::atual = nullptr;

// The newest instance becomes current; Cria and Reestrutura read their settings from it.
PdoxFalso::PdoxFalso() {
  atual = this;
  core::Ganchos.Pdox = {Cria, Reestrutura};
}

PdoxFalso::~PdoxFalso() { atual = nullptr; }

namespace {
// Any existing folder counts as writable.
bool SempreGravavel(const std::string& pasta) { return rtl::DirectoryExists(pasta); }
}  // namespace

InstalacaoTabelas::InstalacaoTabelas(int versao)
    : ganchos([](core::TGanchos& g) { g.SondaGravavel = SempreGravavel; }) {
  rtl::ForceDirectories(dados() + "Tabelas");
  rtl::ForceDirectories(pdv() + "Tabelas");
  rtl::ForceDirectories(prog() + "Tabelas");
  EscreveVozIni();
  for (const char* t : {"TbStr", "TbStrD"}) CriaDoDicionario(t, dados() + "Tabelas", "", false);
  // The table rows of the dictionary (order 0), with their display names.
  std::ifstream in(std::string(VOZ_SOURCE_DIR) + "/data/demo/Tabelas/TbStr.txt");
  std::string linha;
  // Skips the header line.
  std::getline(in, linha);
  std::vector<std::vector<std::string>> linhas;
  while (std::getline(in, linha)) {
    const auto c = Divide(linha, ';');
    // Keeps only rows with at least four columns and order 0.
    if (c.size() < 4 || c[1] != "0") continue;
    linhas.push_back({"tab_str=" + c[0], "ord_str=0", "nom_str=" + c[3], "ver_str=" + std::to_string(versao)});
  }
  Linhas(dados() + "Tabelas/TbStr.db", linhas);
  core::CaminhoBase = prog();
}

// Resets the dictionary version read while the installation was in use.
InstalacaoTabelas::~InstalacaoTabelas() { core::VersaoDicionario = 0; }

void InstalacaoTabelas::EscreveVozIni(const std::string& extra) {
  escreveProg("VOZ.INI", "[BD]\r\nLOCAL=" + dados() + "\r\n[funcionamento]\r\npath_pdv=" + pdv() + "\r\n" + extra);
  // A station of its own: the start says so of one without its number.
  ini::TIniFile ini(prog() + "VOZ.INI");
  // Terminal 0 is written only when the extra text did not set it, so tests can supply their own
  // value.
  if (!ini.ValueExists("gerais", "terminal")) ini.WriteString("gerais", "terminal", "0");
}

void InstalacaoTabelas::Linhas(const std::string& arquivo, const std::vector<std::vector<std::string>>& linhas) {
  bde::TTable t;
  t.TableName = arquivo;
  t.Open();
  AcrescentaLinhas(t, linhas);
  t.Close();
}

void AcrescentaLinhas(bde::TTable& t, const std::vector<std::vector<std::string>>& linhas) {
  for (const auto& l : linhas) {
    t.Append();
    for (const auto& par : l) {
      const size_t igual = par.find('=');
      // Each "field=value" is split at its first '=', so a value may itself contain '='.
      t.FieldByName(par.substr(0, igual))->SetAsString(par.substr(igual + 1));
    }
    t.Post();
  }
}

}  // namespace core_test
