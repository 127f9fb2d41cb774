/*
 * Turns the dictionary's text source into table structures and moves them in and out of the TbStr
 * and TbStrD Paradox tables. CarregaFonte reads the .txt files of a folder in name order and hands
 * their texts to ParseFonte, which builds a Dicionario of Estrutura entries (fields, key count,
 * indexes) and then fills each like= table from its base. GravaDicionario creates TbStr and TbStrD
 * and writes rows for each table, field and index, and LeEstrutura reads one table back from those
 * rows. DefinicaoTabela and IndicesTabela turn an Estrutura into the Paradox definitions used to
 * create a table; names are compared without regard to case throughout.
 */
#include "platform/outside/pdox/dictionary.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "platform/paradox/storage/errors.h"
#include "platform/rtl/strings.h"

namespace pdox {

namespace {

// ASCII upper-casing; the unsigned char cast keeps toupper defined for bytes above 127.
std::string Upper(std::string s) {
  for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool Iguais(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

// Keeps empty pieces: "A;;B" gives {"A", "", "B"} and an empty string gives {""}.
std::vector<std::string> Divide(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// Words split at blanks; double quotes group, with \" and \\ inside them.
std::vector<std::string> Palavras(const std::string& linha, const std::string& onde) {
  std::vector<std::string> out;
  std::string cur;
  // tem marks that a word has begun, so a quoted "" still yields an empty word; outside quotes a
  // backslash is an ordinary character. Example: field Nome A40 "Nome \"fantasia\"" gives four
  // words, the last being Nome "fantasia".
  bool tem = false, aspas = false;
  for (size_t i = 0; i < linha.size(); ++i) {
    char c = linha[i];
    if (aspas) {
      if (c == '\\' && i + 1 < linha.size() && (linha[i + 1] == '"' || linha[i + 1] == '\\')) {
        cur += linha[++i];
      } else if (c == '"') {
        aspas = false;
      } else {
        cur += c;
      }
    } else if (c == '"') {
      aspas = tem = true;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (tem) out.push_back(cur);
      cur.clear();
      tem = false;
    } else {
      cur += c;
      tem = true;
    }
  }
  if (aspas) throw EDicionario(onde + ": aspas sem fim");
  if (tem) out.push_back(cur);
  return out;
}

// One to 25 characters, a letter first, then letters, digits or underscores; table names are
// further held to 20 where they are declared.
bool NomeValido(const std::string& n) {
  if (n.empty() || n.size() > 25 || !std::isalpha(static_cast<unsigned char>(n[0]))) return false;
  return std::all_of(n.begin(), n.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// A, M, B and G take a size of up to three digits: A from 1 to 255 and required, M from 1 to 240,
// B and G from 0 to 240, and M, B or G without a size get 10. Examples: "a30" gives A/30, "M"
// gives M/10, while "A" and "A300" are errors.
void Tipo(const std::string& t, Campo& c, const std::string& onde) {
  if (t.empty()) throw EDicionario(onde + ": tipo vazio");
  const char l = char(std::toupper(static_cast<unsigned char>(t[0])));
  const std::string resto = t.substr(1);
  if (l == 'A' || l == 'M' || l == 'B' || l == 'G') {
    int lo = l == 'A' || l == 'M' ? 1 : 0, hi = l == 'A' ? 255 : 240;
    if (resto.empty()) {
      if (l == 'A') throw EDicionario(onde + ": campo alfa sem tamanho");
      c.tipo = l;
      c.tamanho = 10;
      return;
    }
    // stoi runs only after the digit and length tests pass, so it never meets text it cannot
    // convert or that overflows.
    if (!std::all_of(resto.begin(), resto.end(), ::isdigit) || resto.size() > 3 || std::stoi(resto) < lo ||
        std::stoi(resto) > hi)
      throw EDicionario(onde + ": tamanho inválido em " + t);
    c.tipo = l;
    c.tamanho = std::stoi(resto);
    return;
  }
  // Unlike the sized letters, these one-letter types are matched as written, without upper-casing,
  // and store size 0.
  if (t.size() == 1 && std::string("SIN$DT@L+").find(t[0]) != std::string::npos) {
    c.tipo = t[0];
    c.tamanho = 0;
    return;
  }
  throw EDicionario(onde + ": tipo desconhecido " + t);
}

// Reads the words from index from as key=value options; a word without '=' is a flag with an empty
// value, such as unique. Unknown or repeated keys throw.
std::map<std::string, std::string> Opcoes(const std::vector<std::string>& w, size_t from,
                                          const std::vector<std::string>& permitidas, const std::string& onde) {
  std::map<std::string, std::string> o;
  for (size_t i = from; i < w.size(); ++i) {
    const size_t eq = w[i].find('=');
    std::string k = w[i].substr(0, eq), v = eq == std::string::npos ? "" : w[i].substr(eq + 1);
    if (std::find(permitidas.begin(), permitidas.end(), k) == permitidas.end())
      throw EDicionario(onde + ": opção desconhecida " + k);
    if (!o.emplace(k, v).second) throw EDicionario(onde + ": opção repetida " + k);
  }
  return o;
}

// Puts the key fields first as the key statement orders them.
void AplicaChave(Estrutura& t, const std::vector<std::string>& chave, const std::string& onde) {
  // Nothing is moved: the key names must equal, without regard to case, the first fields in
  // declaration order, and only their count is stored. Fields Cod, Seq, Nome with key Cod;Seq give
  // chaves 2; key Seq alone is an error.
  for (size_t i = 0; i < chave.size(); ++i)
    if (i >= t.campos.size() || !Iguais(t.campos[i].nome, chave[i]))
      throw EDicionario(onde + ": a chave de " + t.nome + " deve ser formada pelos primeiros campos");
  t.chaves = int(chave.size());
}

}  // namespace

// Linear search, first match without regard to case; the pointer stays valid only while tabelas is
// not resized.
const Estrutura* Dicionario::Procura(const std::string& nome) const {
  for (const auto& t : tabelas)
    if (Iguais(t.nome, nome)) return &t;
  return nullptr;
}

// Reads the files in the order given, with t holding the open table between table and end, and
// onde naming file and line for each error. version must appear exactly once across all files,
// outside any table; a table may not span files; like= tables are completed only after every file
// is read.
Dicionario ParseFonte(const std::vector<std::pair<std::string, std::string>>& arquivos) {
  Dicionario d;
  bool temVersao = false;
  std::map<std::string, std::string> origem;  // table -> where it was declared
  for (const auto& [nomeArquivo, texto] : arquivos) {
    std::istringstream in(texto);
    std::string linha;
    int n = 0;
    std::optional<Estrutura> t;
    std::vector<std::string> chave;
    std::string ondeTabela;
    while (std::getline(in, linha)) {
      ++n;
      const std::string onde = nomeArquivo + ":" + std::to_string(n);
      const std::string limpa = rtl::Trim(linha);
      if (limpa.empty() || limpa[0] == '#') continue;
      const auto w = Palavras(limpa, onde);
      const std::string& cmd = w[0];
      if (cmd == "version") {
        if (t || w.size() != 2 || !std::all_of(w[1].begin(), w[1].end(), ::isdigit) || w[1].empty())
          throw EDicionario(onde + ": version leva um número, fora das tabelas");
        if (temVersao) throw EDicionario(onde + ": version repetida");
        d.versao = std::stoi(w[1]);
        temVersao = true;
      } else if (cmd == "table") {
        if (t) throw EDicionario(onde + ": tabela " + t->nome + " sem end");
        if (w.size() < 2 || !NomeValido(w[1]) || w[1].size() > 20)
          throw EDicionario(onde + ": nome de tabela inválido");
        // folder and title are required; folder is a comma list drawn from standard, company, pos
        // and central, as in folder=company,pos.
        auto o = Opcoes(w, 2, {"folder", "title", "like"}, onde);
        if (!o.count("folder") || !o.count("title")) throw EDicionario(onde + ": table pede folder= e title=");
        t.emplace();
        t->nome = w[1];
        t->titulo = o["title"];
        t->pastas = Divide(o["folder"], ',');
        for (const auto& k : t->pastas)
          if (k != "standard" && k != "company" && k != "pos" && k != "central")
            throw EDicionario(onde + ": pasta desconhecida " + k);
        t->like = o.count("like") ? o["like"] : "";
        chave.clear();
        ondeTabela = onde;
      } else if (cmd == "field") {
        if (!t) throw EDicionario(onde + ": field fora de tabela");
        if ((w.size() != 4 && w.size() != 5) || (w.size() == 5 && w[4] != "required"))
          throw EDicionario(onde + ": field NOME TIPO \"Descrição\" [required]");
        if (!NomeValido(w[1])) throw EDicionario(onde + ": nome de campo inválido " + w[1]);
        Campo c;
        c.nome = w[1];
        Tipo(w[2], c, onde);
        c.descricao = w[3];
        c.obrigatorio = w.size() == 5;
        t->campos.push_back(c);
      } else if (cmd == "key") {
        if (!t || w.size() != 2) throw EDicionario(onde + ": key F1;F2 dentro de uma tabela");
        if (!chave.empty()) throw EDicionario(onde + ": key repetida");
        chave = Divide(w[1], ';');
      } else if (cmd == "index") {
        if (!t || w.size() < 2) throw EDicionario(onde + ": index F1;F2 dentro de uma tabela");
        // Index options are name= and the flags unique, nocase and desc; field names are kept as
        // written and resolved to positions only in IndicesTabela.
        auto o = Opcoes(w, 2, {"name", "unique", "nocase", "desc"}, onde);
        Indice ix;
        ix.campos = Divide(w[1], ';');
        ix.nome = o.count("name") ? o["name"] : "";
        ix.unico = o.count("unique") > 0;
        ix.semCaixa = o.count("nocase") > 0;
        ix.descendente = o.count("desc") > 0;
        t->indices.push_back(ix);
      } else if (cmd == "end") {
        if (!t || w.size() != 1) throw EDicionario(onde + ": end sem tabela");
        // A like= table takes everything from its base, so it may declare no fields, key or
        // indexes of its own.
        if (!t->like.empty() && (!t->campos.empty() || !chave.empty() || !t->indices.empty()))
          throw EDicionario(ondeTabela + ": " + t->nome + " tem like= e campos próprios");
        if (t->like.empty()) AplicaChave(*t, chave, ondeTabela);
        // Duplicates are found across all files without regard to case; the error points at the
        // later declaration.
        if (d.Procura(t->nome)) throw EDicionario(ondeTabela + ": tabela repetida " + t->nome);
        origem[t->nome] = ondeTabela;
        d.tabelas.push_back(std::move(*t));
        t.reset();
      } else {
        throw EDicionario(onde + ": comando desconhecido " + cmd);
      }
    }
    if (t) throw EDicionario(nomeArquivo + ": tabela " + t->nome + " sem end");
  }
  if (!temVersao) throw EDicionario("dicionário sem version");
  // Run after all files, so a base may be declared later or in another file. The base must itself
  // be plain, so like never chains; fields, key count and indexes are copied, while title and
  // folders stay the table's own.
  for (auto& t : d.tabelas) {
    if (t.like.empty()) continue;
    const Estrutura* base = d.Procura(t.like);
    if (!base || !base->like.empty())
      throw EDicionario(origem[t.nome] + ": like=" + t.like + " não é uma tabela simples");
    t.campos = base->campos;
    t.chaves = base->chaves;
    t.indices = base->indices;
  }
  return d;
}

// Takes only regular .txt files directly in the folder, sorted as plain strings so the result does
// not depend on directory order: "10.txt" comes before "2.txt".
Dicionario CarregaFonte(const std::string& pasta) {
  namespace fs = std::filesystem;
  std::vector<std::string> nomes;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(pasta, ec))
    if (e.is_regular_file() && e.path().extension() == ".txt") nomes.push_back(e.path().filename());
  if (ec) throw EDicionario("não foi possível ler " + pasta + ": " + ec.message());
  std::sort(nomes.begin(), nomes.end());
  std::vector<std::pair<std::string, std::string>> arquivos;
  for (const auto& n : nomes) {
    std::ifstream f(fs::path(pasta) / n, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    if (!f) throw EDicionario("não foi possível ler " + n);
    arquivos.emplace_back(n, s.str());
  }
  return ParseFonte(arquivos);
}

// TbStrD is required and gives fields, key and indexes; TbStr is optional and adds only the title
// and field descriptions. The name is trimmed and upper-cased, matching the upper-case names
// GravaDicionario writes.
Estrutura LeEstrutura(const std::string& pastaTabelas, const std::string& nome) {
  using paradox::Table;
  const std::string alvo = Upper(rtl::Trim(nome));
  Estrutura e;
  e.nome = alvo;
  {
    auto t = Table::Open(pastaTabelas + "/TbStrD.db", paradox::OpenMode::ReadOnly);
    const int fTab = t->fieldIndex("tab_std"), fEsp = t->fieldIndex("esp_std"), fSeq = t->fieldIndex("seq_std"),
              fCam = t->fieldIndex("cam_std"), fTip = t->fieldIndex("tip_std"), fTam = t->fieldIndex("tam_std"),
              fChv = t->fieldIndex("chv_std"), fObr = t->fieldIndex("obr_std"), fNom = t->fieldIndex("nom_std"),
              fOpc = t->fieldIndex("opc_std");
    // tab_std must be the first field and the table keyed, so the lookup by table name can go
    // through the key and the loop can stop at the first row of another table.
    if (std::min({fTab, fEsp, fSeq, fCam, fTip, fTam, fChv, fObr, fNom, fOpc}) < 0 || fTab != 0 ||
        t->keyFieldCount() < 1)
      throw EDicionario("TbStrD sem os campos do dicionário");
    Table::ReadScope leitura(*t);
    paradox::Record chave = t->newRecord();
    chave.setString(fTab, alvo);
    std::map<int, std::pair<Campo, int>> campos;  // seq -> field, key position
    std::map<int, Indice> indices;
    for (int64_t row = t->seek(0, chave, 1, paradox::SeekMode::Exact); row >= 0 && row < int64_t(t->recordCount());
         ++row) {
      paradox::Record r = t->readRow(0, uint32_t(row));
      if (r.getString(fTab) != alvo) break;
      const int seq = int(r.getInt(fSeq));
      if (r.getString(fEsp) == "C") {
        Campo c;
        c.nome = r.getString(fCam);
        const std::string tip = r.getString(fTip);
        c.tipo = tip.size() == 1 ? tip[0] : '?';
        c.tamanho = int(r.getInt(fTam));
        c.obrigatorio = r.getString(fObr) == "S";
        campos[seq] = {c, int(r.getInt(fChv))};
      } else if (r.getString(fEsp) == "I") {
        Indice ix;
        ix.campos = Divide(r.getString(fCam), ';');
        ix.nome = r.getString(fNom);
        const std::string op = r.getString(fOpc);
        ix.unico = op.find('U') != std::string::npos;
        ix.semCaixa = op.find('I') != std::string::npos;
        ix.descendente = op.find('D') != std::string::npos;
        indices[seq] = ix;
      }
    }
    if (campos.empty()) throw EDicionario("estrutura " + alvo + " não encontrada no dicionário");
    int chaves = 0;
    for (auto& [seq, cc] : campos) {
      // The stored type and size go through the same rules as the source text, on a copy that is
      // then dropped; a type longer than one letter was read as '?' and fails here.
      Campo probe = cc.first;
      try {
        Tipo(probe.tipo == 'A' || probe.tipo == 'M' || probe.tipo == 'B' || probe.tipo == 'G'
                 ? std::string(1, probe.tipo) + std::to_string(probe.tamanho)
                 : std::string(1, probe.tipo),
             probe, "TbStrD " + alvo);
      } catch (const EDicionario&) {
        throw EDicionario("TbStrD: tipo inválido no campo " + cc.first.nome + " de " + alvo);
      }
      // chv_std must number the key fields 1, 2, ... from the first field without gaps: seq 1 chv
      // 1, seq 2 chv 2, seq 3 chv 0 gives chaves 2, while a key on the second field after a
      // non-key first is an error.
      if (cc.second > 0) {
        // key fields come first, in key order
        if (cc.second != int(e.campos.size()) + 1 || chaves != int(e.campos.size()))
          throw EDicionario("TbStrD: chave de " + alvo + " fora dos primeiros campos");
        ++chaves;
      }
      e.campos.push_back(cc.first);
    }
    e.chaves = chaves;
    for (auto& [seq, ix] : indices) e.indices.push_back(ix);
  }
  {
    auto t = Table::Open(pastaTabelas + "/TbStr.db", paradox::OpenMode::ReadOnly);
    const int fTab = t->fieldIndex("tab_str"), fOrd = t->fieldIndex("ord_str"), fNom = t->fieldIndex("nom_str"),
              fCam = t->fieldIndex("cam_str"), fDes = t->fieldIndex("des_str");
    // When TbStr lacks this layout it is skipped, and title and descriptions stay empty.
    if (fTab == 0 && fOrd == 1 && fNom >= 0 && t->keyFieldCount() >= 2) {
      Table::ReadScope leitura(*t);
      paradox::Record chave = t->newRecord();
      chave.setString(fTab, alvo);
      for (int64_t row = t->seek(0, chave, 1, paradox::SeekMode::Exact); row >= 0 && row < int64_t(t->recordCount());
           ++row) {
        paradox::Record r = t->readRow(0, uint32_t(row));
        if (r.getString(fTab) != alvo) break;
        if (r.getInt(fOrd) == 0) {
          e.titulo = r.getString(fNom);
          continue;
        }
        // Rows past the field positions describe indexes, not fields.
        if (r.getInt(fOrd) > int64_t(e.campos.size())) continue;
        // des_str holds the type padded to 11 characters before the description, so "A30", eight
        // blanks and "Nome" gives "Nome"; a value of 11 characters or fewer leaves the description
        // empty. Fields are matched by cam_str name, not by position.
        const std::string des = fDes >= 0 ? r.getString(fDes) : "";
        for (auto& c : e.campos)
          if (fCam >= 0 && Iguais(c.nome, r.getString(fCam)) && des.size() > 11) c.descricao = des.substr(11);
      }
    }
  }
  return e;
}

// Both tables are created from their own entries in d and opened exclusively with their indexes;
// then rows for every table of d are written, and both are flushed at the end.
void GravaDicionario(const std::string& pastaTabelas, const Dicionario& d) {
  const Estrutura* str = d.Procura("TbStr");
  const Estrutura* strd = d.Procura("TbStrD");
  if (!str || !strd) throw EDicionario("o dicionário não descreve TbStr e TbStrD");
  auto cria = [&](const Estrutura& e) {
    const std::string path = pastaTabelas + "/" + e.nome + ".db";
    paradox::Table::Create(path, DefinicaoTabela(e));
    auto t = paradox::Table::Open(path, paradox::OpenMode::Exclusive);
    for (const auto& ix : IndicesTabela(e)) t->addIndex(ix);
    return t;
  };
  auto ts = cria(*str);
  auto td = cria(*strd);
  auto poe = [](paradox::Table& t, paradox::Record& r, const char* campo, const std::string& v) {
    r.setString(t.fieldIndex(campo), v);
  };
  auto poeN = [](paradox::Table& t, paradox::Record& r, const char* campo, int64_t v) {
    r.setInt(t.fieldIndex(campo), v);
  };
  for (const auto& e : d.tabelas) {
    const std::string tab = Upper(e.nome);
    paradox::Record r = ts->newRecord();
    // Each table gets a title row with ord 0 and then one row per field numbered from 1; every row
    // carries the dictionary version.
    poe(*ts, r, "tab_str", tab);
    poeN(*ts, r, "ord_str", 0);
    poe(*ts, r, "nom_str", e.titulo);
    poeN(*ts, r, "ver_str", d.versao);
    ts->insert(r);
    for (size_t i = 0; i < e.campos.size(); ++i) {
      const Campo& c = e.campos[i];
      const bool comTamanho = c.tipo == 'A' || c.tipo == 'M' || c.tipo == 'B' || c.tipo == 'G';
      std::string tipo = std::string(1, c.tipo) + (comTamanho ? std::to_string(c.tamanho) : "");
      // Padding puts the description at a fixed offset of 11, where LeEstrutura cuts it: "A30"
      // becomes "A30" plus eight blanks.
      tipo.resize(11, ' ');
      r = ts->newRecord();
      poe(*ts, r, "tab_str", tab);
      poeN(*ts, r, "ord_str", int64_t(i + 1));
      poe(*ts, r, "cam_str", Upper(c.nome));
      poe(*ts, r, "nom_str", e.titulo);
      poe(*ts, r, "des_str", tipo + c.descricao);
      poeN(*ts, r, "ver_str", d.versao);
      ts->insert(r);
      paradox::Record q = td->newRecord();
      poe(*td, q, "tab_std", tab);
      poe(*td, q, "esp_std", "C");
      poeN(*td, q, "seq_std", int64_t(i + 1));
      poe(*td, q, "cam_std", Upper(c.nome));
      poe(*td, q, "tip_std", std::string(1, c.tipo));
      poeN(*td, q, "tam_std", c.tamanho);
      poeN(*td, q, "dec_std", 0);
      // The first chaves fields get their 1-based position, the rest 0, which is the numbering
      // LeEstrutura checks.
      poeN(*td, q, "chv_std", int(i) < e.chaves ? int64_t(i + 1) : 0);
      poe(*td, q, "obr_std", c.obrigatorio ? "S" : "N");
      poeN(*td, q, "ver_std", d.versao);
      td->insert(q);
    }
    for (size_t i = 0; i < e.indices.size(); ++i) {
      const Indice& ix = e.indices[i];
      std::string campos;
      // Index fields are upper-cased and joined with ';', options written as letters: fields
      // Nome;Cod with unique and nocase give "NOME;COD" and "UI".
      for (const auto& c : ix.campos) campos += (campos.empty() ? "" : ";") + Upper(c);
      paradox::Record q = td->newRecord();
      poe(*td, q, "tab_std", tab);
      poe(*td, q, "esp_std", "I");
      poeN(*td, q, "seq_std", int64_t(i + 1));
      poe(*td, q, "cam_std", campos);
      poeN(*td, q, "tam_std", 0);
      poeN(*td, q, "dec_std", 0);
      poeN(*td, q, "chv_std", 0);
      poe(*td, q, "nom_std", ix.nome);
      poe(*td, q, "opc_std", std::string(ix.unico ? "U" : "") + (ix.semCaixa ? "I" : "") + (ix.descendente ? "D" : ""));
      poeN(*td, q, "ver_std", d.versao);
      td->insert(q);
    }
  }
  ts->flush();
  td->flush();
}

// Maps each type letter to the Paradox type, keeping a size only for A, M, B and G; keyFields is a
// count, so it relies on the key fields being the first ones.
paradox::TableDef DefinicaoTabela(const Estrutura& e) {
  paradox::TableDef def;
  for (const auto& c : e.campos) {
    paradox::FieldDef f;
    f.name = c.nome;
    if (!paradox::TypeFromLetter(c.tipo, &f.type)) throw EDicionario("tipo desconhecido no campo " + c.nome);
    f.size = (c.tipo == 'A' || c.tipo == 'M' || c.tipo == 'B' || c.tipo == 'G') ? c.tamanho : 0;
    def.fields.push_back(f);
  }
  def.keyFields = e.chaves;
  return def;
}

// Turns index field names into field positions without regard to case: with fields Cod, Nome, an
// index on "nome" gives {1}. A name matching no field throws.
std::vector<paradox::IndexDef> IndicesTabela(const Estrutura& e) {
  std::vector<paradox::IndexDef> out;
  for (const auto& ix : e.indices) {
    paradox::IndexDef d;
    d.name = ix.nome;
    for (const auto& n : ix.campos) {
      int k = -1;
      for (size_t i = 0; i < e.campos.size(); ++i)
        if (Iguais(e.campos[i].nome, n)) k = int(i);
      if (k < 0) throw EDicionario("índice de " + e.nome + " cita campo inexistente " + n);
      d.fields.push_back(k);
    }
    d.unique = ix.unico;
    d.caseInsensitive = ix.semCaixa;
    d.descending = ix.descendente;
    out.push_back(d);
  }
  return out;
}

}  // namespace pdox
