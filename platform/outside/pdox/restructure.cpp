/*
 * Brings one Paradox table to the structure the dictionary gives it. A changed table is built
 * complete under a "$N" stem and then swapped in. Aplica resolves the names, takes a per-folder
 * lock and finishes any interrupted swap. It then either creates the table or restructures it:
 * each old row is carried field by field through Carrega, and notes are gathered in Ocorrencias.
 * Rows are inserted in committed batches, and any failure discards the half-built "$N" files
 * before rethrowing, so the old table stays. RegistraLog appends the notes with a time stamp.
 */
#include "platform/outside/pdox/restructure.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <limits>

#include "platform/outside/pdox/swap.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/storage/errors.h"
#include "platform/paradox/storage/transaction.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"

namespace pdox {

namespace {

using paradox::FieldType;
using paradox::Record;
using paradox::Table;

std::string Upper(std::string s) {
  for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// One restructure or creation at a time per folder, across processes; the
// lock dies with its holder.
class TravaPasta {
 public:
  // Waits up to 30 seconds for the lock on Pdox.lck and throws when it is not granted. The lock
  // lasts as long as f_ stays open, so the object must outlive the whole operation.
  TravaPasta(paradox::Env& env, const std::string& pasta) {
    f_ = env.open(pasta + "/Pdox.lck", true, false);
    if (!f_->lockWait(0, 1, true, std::chrono::seconds(30)))
      throw EReestrutura("outra estação está reestruturando tabelas em " + pasta);
  }

 private:
  std::unique_ptr<paradox::File> f_;
};

struct Alvo {
  NomesTabela nomes;
  std::string estrutura;
  std::string descricao;  // for the log: the table file
};

// For a twin, a trailing "_X" in any case is stripped from both names and put back on the file
// name only. So "Cli_X" and "Cli" both give the file "Cli_X", while the structure stays "Cli". An
// empty folder means the current one, and a missing folder is created.
Alvo Prepara(paradox::Env& env, const Pedido& p) {
  std::string estrutura = rtl::Trim(p.estrutura), tabela = rtl::Trim(p.tabela);
  auto semSufixo = [](std::string& s) {
    if (s.size() > 2 && Upper(s.substr(s.size() - 2)) == "_X") s.resize(s.size() - 2);
  };
  if (p.gemea) {
    semSufixo(estrutura);
    semSufixo(tabela);
  }
  std::string nome = tabela.empty() ? estrutura : tabela;
  if (p.gemea) nome += "_X";
  if (!rtl::IsPlainFileName(estrutura) || !rtl::IsPlainFileName(nome))
    throw EReestrutura("nome de tabela inválido: " + nome);
  std::string pasta = rtl::ExcluiBarra(rtl::NativePath(p.pasta));
  if (pasta.empty()) pasta = ".";
  if (!rtl::ForceDirectories(pasta)) throw EReestrutura("não foi possível criar a pasta " + pasta);
  Alvo a;
  a.nomes.pasta = env.resolve(pasta);
  // an existing case variant of the file decides the stem's case
  const std::string db = env.resolve(a.nomes.pasta + "/" + nome + ".DB");
  std::string base = paradox::BaseName(db);
  // BaseName of ".../Cliente.DB" is "Cliente.DB"; dropping the three characters of ".DB" leaves
  // the stem as stored.
  a.nomes.stem = base.substr(0, base.size() - 3);
  a.estrutura = estrutura;
  a.descricao = a.nomes.Db();
  return a;
}

std::string PastaDicionario(const Pedido& p) { return rtl::IncluiBarra(rtl::NativePath(p.raiz)) + "Tabelas"; }

// Whole values below 1e15 print with no decimal point, so 3.0 gives "3". Other values use 15
// significant digits, so 0.1 gives "0.1".
std::string Numero(double v) {
  char buf[64];
  if (v == std::floor(v) && std::fabs(v) < 1e15)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else
    std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

bool Numerico(FieldType t) {
  return t == FieldType::Short || t == FieldType::Long || t == FieldType::AutoInc || t == FieldType::Number ||
         t == FieldType::Money;
}

bool Inteiro(FieldType t) { return t == FieldType::Short || t == FieldType::Long || t == FieldType::AutoInc; }

// Puts a number into a numeric field when it fits; false when it does not.
bool PoeNumero(Record& r, int j, double v) {
  const FieldType t = r.schema().fields[size_t(j)].type;
  if (!Inteiro(t)) {
    r.setDouble(j, v);
    return true;
  }
  if (v != std::floor(v)) return false;
  const double lo = t == FieldType::Short ? -32767 : -2147483647.0;
  const double hi = t == FieldType::Short ? 32767 : 2147483647.0;
  if (v < lo || v > hi || (t == FieldType::AutoInc && v < 0)) return false;
  r.setInt(j, int64_t(v));
  return true;
}

// Igual keeps the value, Convertido changes its form and is logged, Truncado loses part of it and
// is logged, and Impossivel aborts the whole restructure.
enum class Resultado { Igual, Convertido, Truncado, Impossivel };

// Carries field i of `de` into field j of `para`.
Resultado Carrega(const Record& de, int i, Record& para, int j, std::string& valor) {
  const auto& fo = de.schema().fields[size_t(i)];
  const auto& fn = para.schema().fields[size_t(j)];
  // A null source is not written, leaving the field as newRecord gave it.
  if (de.isNull(i)) return Resultado::Igual;
  // Identical type and stored size copy the raw bytes. Blobs always take the branch below, which
  // reads and writes their contents.
  if (fo.type == fn.type && !fo.isBlob() && fo.storedBytes() == fn.storedBytes()) {
    std::copy(de.fieldData(i), de.fieldData(i) + fo.storedBytes(), para.mutableFieldData(j));
    return Resultado::Igual;
  }
  if (fo.type == FieldType::Alpha && fn.type == FieldType::Alpha) {
    // Windows-1252 bytes: one byte a character, so cutting bytes cuts characters
    const int n = std::min(fo.size, fn.size);
    std::copy(de.fieldData(i), de.fieldData(i) + n, para.mutableFieldData(j));
    const uint8_t* p = de.fieldData(i);
    bool cortou = false;
    // Only bytes beyond the new size are checked, and zero padding counts as nothing lost. For
    // example, "ABCDEF" moved from A6 to A4 keeps "ABCD" and reports Truncado. Widening leaves
    // this loop empty.
    for (int k = n; k < fo.size; ++k) cortou = cortou || p[k] != 0;
    if (!cortou) return Resultado::Igual;
    valor = de.getString(i);
    return Resultado::Truncado;
  }
  if (fo.isBlob() && fn.isBlob()) {
    // Memo and formatted memo carry text, while the other blob types carry bytes. Moving text to
    // binary or back is refused.
    const bool textoO = fo.type == FieldType::Memo || fo.type == FieldType::FmtMemo;
    const bool textoN = fn.type == FieldType::Memo || fn.type == FieldType::FmtMemo;
    if (textoO && textoN)
      para.setString(j, de.getString(i));
    else if (!textoO && !textoN)
      para.setBytes(j, de.getBytes(i));
    else
      return Resultado::Impossivel;
    return fo.type == fn.type ? Resultado::Igual : Resultado::Convertido;
  }
  // valor is filled before the remaining cases so that a Convertido or Impossivel message can
  // quote the old value.
  valor = de.getString(i);
  if (Numerico(fo.type) && Numerico(fn.type)) {
    const double v = de.getDouble(i);
    return PoeNumero(para, j, v) ? Resultado::Convertido : Resultado::Impossivel;
  }
  if (Numerico(fo.type) && fn.type == FieldType::Alpha) {
    // For example, 12.5 becomes "12.5", which needs an alpha of at least 4.
    const std::string s = Numero(de.getDouble(i));
    if (int(s.size()) > fn.size) return Resultado::Impossivel;
    para.setString(j, s);
    return Resultado::Convertido;
  }
  if (fo.type == FieldType::Alpha && Numerico(fn.type)) {
    const std::string s = rtl::Trim(valor);
    char* fim = nullptr;
    const double v = std::strtod(s.c_str(), &fim);
    // The whole trimmed text must parse. " 42 " gives 42, while "42a", an empty string, inf or nan
    // is Impossivel.
    if (s.empty() || fim != s.c_str() + s.size() || !std::isfinite(v)) return Resultado::Impossivel;
    return PoeNumero(para, j, v) ? Resultado::Convertido : Resultado::Impossivel;
  }
  if (fo.type == FieldType::Date && fn.type == FieldType::Timestamp) {
    para.setTimestamp(j, double(de.getDate(i)) * 86400000.0);
    return Resultado::Convertido;
  }
  if (fo.type == FieldType::Timestamp && fn.type == FieldType::Date) {
    const double ms = de.getTimestamp(i);
    // floor keeps the right day for negative values. A non-zero remainder means the time of day
    // was dropped, which is reported as Truncado.
    para.setDate(j, int32_t(std::floor(ms / 86400000.0)));
    return std::fmod(ms, 86400000.0) == 0 ? Resultado::Convertido : Resultado::Truncado;
  }
  // Other non-logical, non-blob types go to alpha as their text when it fits.
  if (fn.type == FieldType::Alpha && fo.type != FieldType::Logical && !fo.isBlob()) {
    if (int(valor.size()) > fn.size) return Resultado::Impossivel;
    para.setString(j, valor);
    return Resultado::Convertido;
  }
  return Resultado::Impossivel;
}

// Identifies a row in messages by its key fields joined with ";". For example, keys 7 and "SP"
// give "7;SP". A table without a key uses the 1-based record number instead.
std::string Chave(const Record& r) {
  std::string s;
  const int n = r.schema().keyFields > 0 ? r.schema().keyFields : 0;
  for (int k = 0; k < n; ++k) s += (k ? ";" : "") + r.getString(k);
  if (n == 0) s = "registro " + std::to_string(r.recNo() + 1);
  return s;
}

// Gives the size as the engine's field reports it: the length for alpha, the declared bytes plus
// 10 for M, B and G, and the type's fixed size otherwise.
int TamanhoGuardado(const Campo& c) {
  if (c.tipo == 'A') return c.tamanho;
  if (c.tipo == 'M' || c.tipo == 'B' || c.tipo == 'G') return c.tamanho + 10;
  FieldType t;
  paradox::TypeFromLetter(c.tipo, &t);
  return paradox::FixedSize(t);
}

// Field count, key count, and each field's name (ignoring case), type letter and stored size must
// all match. Every expected secondary index must then find an equal one among the current ones, in
// any order. The primary index is left out, since the key count covers it.
bool MesmaEstrutura(Table& t, const Estrutura& e) {
  if (t.fieldCount() != int(e.campos.size()) || t.keyFieldCount() != e.chaves) return false;
  for (int i = 0; i < t.fieldCount(); ++i) {
    const auto& f = t.field(i);
    if (Upper(f.name) != Upper(e.campos[size_t(i)].nome) || paradox::TypeLetter(f.type) != e.campos[size_t(i)].tipo ||
        f.size != TamanhoGuardado(e.campos[size_t(i)]))
      return false;
  }
  auto esperados = IndicesTabela(e);
  std::vector<paradox::IndexDef> atuais;
  for (const auto& ix : t.indexes())
    if (!ix.primary) atuais.push_back(ix);
  if (atuais.size() != esperados.size()) return false;
  for (const auto& x : esperados) {
    // the engine names a single-field index without a name of its own after its field
    const std::string nome = x.name.empty() && x.fields.size() == 1 ? e.campos[size_t(x.fields[0])].nome : x.name;
    bool achou = false;
    for (const auto& y : atuais)
      achou = achou || (Upper(nome) == Upper(y.name) && x.fields == y.fields && x.unique == y.unique &&
                        x.descending == y.descending && x.caseInsensitive == y.caseInsensitive);
    if (!achou) return false;
  }
  return true;
}

// Creates dbPath from the structure and, when velha is given, fills it with the old rows. New
// fields with no old namesake are left unset, and old fields with no new namesake are logged as
// removed. Indexes are added after the rows. The table is then flushed and closed so Troca can
// rename its files.
void Constroi(paradox::Env& env, const std::string& dbPath, const Estrutura& e, Table* velha, const std::string& nome,
              Ocorrencias& oc) {
  Table::Create(dbPath, DefinicaoTabela(e), &env);
  auto nova = Table::Open(dbPath, paradox::OpenMode::Exclusive, &env);
  if (velha) {
    // each new field takes the old field of the same name
    std::vector<int> origem;
    for (int j = 0; j < nova->fieldCount(); ++j) origem.push_back(velha->fieldIndex(nova->field(j).name));
    for (int i = 0; i < velha->fieldCount(); ++i)
      if (nova->fieldIndex(velha->field(i).name) < 0)
        oc.linhas.push_back(nome + ": campo " + velha->field(i).name + " removido");
    // The counter starts from the old table's and is raised to the largest AutoInc value carried.
    // For example, an old counter of 100 and a carried value of 150 give 150.
    uint32_t maiorAuto = velha->autoIncCounter();
    const int fAuto = nova->autoIncField();
    const uint32_t total = velha->recordCount();
    // rows go in in batches, each one transaction: one sync a batch, not one a row
    constexpr int kLote = 4000;
    paradox::Transaction tx(env);
    int noLote = 0;
    auto abre = [&] {
      tx.begin();
      nova->join(tx);
    };
    auto fecha = [&] {
      tx.commit();
      nova->leave();
      noLote = 0;
    };
    try {
      abre();
      std::vector<Record> lote;
      // Old rows are read 256 at a time into lote.
      for (uint32_t de = 0; de < total; de += 256) {
        velha->readRows(0, de, 256, lote);
        for (const Record& r : lote) {
          Record n = nova->newRecord();
          for (int j = 0; j < nova->fieldCount(); ++j) {
            if (origem[size_t(j)] < 0) continue;
            std::string valor;
            const auto res = Carrega(r, origem[size_t(j)], n, j, valor);
            const std::string campo = nova->field(j).name;
            if (res == Resultado::Impossivel)
              throw EReestrutura(nome + ": chave " + Chave(r) + ": campo " + campo + ": valor \"" + valor +
                                 "\" não pode ser convertido");
            if (res == Resultado::Truncado)
              oc.linhas.push_back(nome + ": chave " + Chave(r) + ": campo " + campo + ": \"" + valor +
                                  "\" truncado para \"" + n.getString(j) + "\"");
            if (res == Resultado::Convertido)
              oc.linhas.push_back(nome + ": chave " + Chave(r) + ": campo " + campo + ": \"" + valor +
                                  "\" convertido para \"" + n.getString(j) + "\"");
          }
          if (fAuto >= 0 && !n.isNull(fAuto)) maiorAuto = std::max<uint32_t>(maiorAuto, uint32_t(n.getInt(fAuto)));
          try {
            nova->insert(n);
          } catch (const paradox::EKeyViolation&) {
            throw EReestrutura(nome + ": chave " + Chave(r) + " repetida na nova estrutura");
          }
          // Every 4000 inserts the batch commits and a new transaction starts; the last partial
          // batch commits after the loop.
          if (++noLote == kLote) {
            fecha();
            abre();
          }
        }
      }
      fecha();
    } catch (...) {
      // On any failure the open batch is rolled back and the table leaves the transaction before
      // the exception goes on. The caller then discards the "$N" files.
      if (tx.active()) tx.rollback();
      nova->leave();
      throw;
    }
    if (fAuto >= 0 && maiorAuto > nova->autoIncCounter()) nova->setAutoIncCounter(maiorAuto);
  }
  for (const auto& ix : IndicesTabela(e)) nova->addIndex(ix);
  nova->flush();
  nova->close();
}

// Called with the folder lock held. A leftover "$N" table is removed first, and a failed build is
// removed again, so the folder is left as it was.
void CriaSemTrava(paradox::Env& env, const Pedido& p, const Alvo& a) {
  const Estrutura e = LeEstrutura(PastaDicionario(p), a.estrutura);
  DescartaNova(env, a.nomes);
  Ocorrencias nada;
  try {
    Constroi(env, a.nomes.Nova(), e, nullptr, a.descricao, nada);
  } catch (...) {
    DescartaNova(env, a.nomes);
    throw;
  }
  Troca(env, a.nomes);
}

void ReestruturaSemTrava(paradox::Env& env, const Pedido& p, const Alvo& a, Ocorrencias& oc) {
  const Estrutura e = LeEstrutura(PastaDicionario(p), a.estrutura);
  // a table already at the structure stays usable while other stations have it open
  if (MesmaEstrutura(*Table::Open(a.nomes.Db(), paradox::OpenMode::ReadOnly, &env), e)) return;
  // Only a table that must change is opened exclusively.
  auto velha = Table::Open(a.nomes.Db(), paradox::OpenMode::Exclusive, &env);
  DescartaNova(env, a.nomes);
  try {
    Constroi(env, a.nomes.Nova(), e, velha.get(), a.descricao, oc);
  } catch (...) {
    DescartaNova(env, a.nomes);
    throw;
  }
  // the old table stays open (exclusive) until its files are out of the way
  Troca(env, a.nomes);
  velha->close();
}

}  // namespace

// No lock, swap or log: the file is built directly at dbPath, and any notes are dropped.
void CriaArquivo(const std::string& dbPath, const Estrutura& e, paradox::Env& env) {
  Ocorrencias nada;
  Constroi(env, dbPath, e, nullptr, dbPath, nada);
}

// The order matters. The lock comes before Recupera, so no other process is mid-swap. Recupera
// runs before the existence test, so an interrupted swap is finished or undone and Exists sees the
// real state.
void Aplica(const Pedido& p, Ocorrencias& oc, paradox::Env& env) {
  const Alvo a = Prepara(env, p);
  TravaPasta trava(env, a.nomes.pasta);
  Recupera(env, a.nomes);
  if (Table::Exists(a.nomes.Db(), &env))
    ReestruturaSemTrava(env, p, a, oc);
  else
    CriaSemTrava(env, p, a);
}

// Nothing is written for an empty list. Every line gets the same local stamp as day/month/year
// hour:minute:second.
void RegistraLog(const std::string& raiz, const std::vector<std::string>& linhas) {
  if (linhas.empty()) return;
  const std::string pasta = rtl::IncluiBarra(rtl::NativePath(raiz)) + "Tabelas";
  rtl::ForceDirectories(pasta);
  std::ofstream f(rtl::ResolveForCreate(pasta + "/Pdox.log"), std::ios::app);
  const std::time_t agora = std::time(nullptr);
  char quando[32];
  std::strftime(quando, sizeof quando, "%d/%m/%Y %H:%M:%S", std::localtime(&agora));
  for (const auto& l : linhas) f << quando << " " << l << "\n";
}

}  // namespace pdox
