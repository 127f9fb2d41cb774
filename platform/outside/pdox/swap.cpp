#include "platform/outside/pdox/swap.h"

#include <cctype>

#include "platform/paradox/format/table.h"
#include "platform/paradox/storage/errors.h"

namespace pdox {

namespace {

std::string Upper(std::string s) {
  for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool ExtensaoDaFamilia(const std::string& ext) {
  const std::string e = Upper(ext);
  return e == "DB" || e == "PX" || e == "MB" || e == "VAL" || (e.size() == 3 && (e[0] == 'X' || e[0] == 'Y'));
}

std::string Extensao(const std::string& nome) { return nome.substr(nome.rfind('.')); }

void Escreve(paradox::Env& env, const std::string& path, const std::string& texto) {
  auto f = env.open(path, true, false);
  f->truncate(0);
  f->write(0, texto.data(), texto.size());
  f->sync();
}

std::string Le(paradox::Env& env, const std::string& path) {
  auto f = env.open(path, false, true);
  std::string s(f->size(), '\0');
  s.resize(f->read(0, s.data(), s.size()));
  return s;
}

// Engine companions of a table nobody else opens (its lock file, with the journal in it).
void RemoveCompanheiros(paradox::Env& env, const std::string& dbPath) {
  paradox::Table::RemoveEngineFiles(dbPath, &env);
}

void RemoveFamilia(paradox::Env& env, const std::string& pasta, const std::string& stem) {
  for (const auto& n : Familia(env, pasta, stem)) env.remove(pasta + "/" + n);
}

}  // namespace

std::vector<std::string> Familia(paradox::Env& env, const std::string& pasta, const std::string& stem) {
  std::vector<std::string> out;
  const std::string alvo = Upper(stem);
  for (const auto& n : env.listDir(pasta)) {
    const size_t dot = n.rfind('.');
    if (dot == std::string::npos || Upper(n.substr(0, dot)) != alvo) continue;
    if (ExtensaoDaFamilia(n.substr(dot + 1))) out.push_back(n);
  }
  return out;
}

void DescartaNova(paradox::Env& env, const NomesTabela& n) {
  // a batch that was being written: its rollback also drops the transaction's super-journal
  paradox::Table::RollBackAbandoned(n.Nova(), &env);
  RemoveFamilia(env, n.pasta, n.stem + "$N");
  RemoveCompanheiros(env, n.Nova());
}

void Troca(paradox::Env& env, const NomesTabela& n) {
  // The marker lists the extensions of both families as they are now.
  std::string marca = "velha";
  for (const auto& f : Familia(env, n.pasta, n.stem)) marca += " " + Extensao(f);
  marca += "\nnova";
  for (const auto& f : Familia(env, n.pasta, n.stem + "$N")) marca += " " + Extensao(f);
  marca += "\n";
  RemoveFamilia(env, n.pasta, n.stem + "$O");
  const std::string tmp = n.Marca() + ".tmp";
  Escreve(env, tmp, marca);
  env.rename(tmp, n.Marca());
  env.syncDir(n.pasta);
  Recupera(env, n);
}

void Recupera(paradox::Env& env, const NomesTabela& n) {
  env.remove(n.Marca() + ".tmp");
  if (!env.exists(n.Marca())) {
    // no marker: a build that did not finish, or old files not yet deleted
    DescartaNova(env, n);
    RemoveFamilia(env, n.pasta, n.stem + "$O");
    return;
  }
  const std::string texto = Le(env, n.Marca());
  const size_t nl = texto.find('\n');
  if (texto.rfind("velha", 0) != 0 || nl == std::string::npos || texto.find("\nnova") != nl)
    throw paradox::ECorruptTable("marcador de reestruturação ilegível: " + n.Marca());
  auto lista = [](const std::string& linha) {
    std::vector<std::string> v;
    size_t p = linha.find(' ');
    while (p != std::string::npos) {
      size_t q = linha.find(' ', p + 1);
      v.push_back(linha.substr(p + 1, q == std::string::npos ? std::string::npos : q - p - 1));
      p = q;
    }
    return v;
  };
  const auto velhas = lista(texto.substr(0, nl));
  const auto novas = lista(texto.substr(nl + 1, texto.find('\n', nl + 1) - nl - 1));
  const std::string base = n.pasta + "/" + n.stem, velha = base + "$O", nova = base + "$N";
  // 1. every old file aside (one not moved yet still has its name and no "$O" twin)
  for (const auto& e : velhas)
    if (!env.exists(velha + e) && env.exists(base + e)) env.rename(base + e, velha + e);
  // 2. every new file in place
  for (const auto& e : novas)
    if (env.exists(nova + e)) env.rename(nova + e, base + e);
  env.syncDir(n.pasta);
  env.remove(n.Marca());
  env.syncDir(n.pasta);
  RemoveFamilia(env, n.pasta, n.stem + "$O");
  RemoveCompanheiros(env, n.Nova());
  RemoveCompanheiros(env, base + "$O.DB");
}

}  // namespace pdox
