/*
 * Builds a throwaway installation for the listing tests: a temporary folder whose Tabelas
 * subfolder holds tables made from dictionary entries, filled row by row by field name. The
 * constructor sets base and tabelas before calling Cria, so Cria, InsereVarias and AbreHost all
 * resolve paths from them. Popula writes the fixed demo rows, and AbreHost opens the host session
 * on base. EmOrdem and Processa are free helpers for checking page texts and flushing events.
 */
#include "tools/listing-host/testing/fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

#include "platform/outside/pdox/dictionary.h"
#include "platform/outside/pdox/restructure.h"

namespace zz::testing {

namespace {
const pdox::Dicionario& Dicionario() {
  // The dictionary is loaded from the source tree once per process, on first use, and every later
  // lookup reuses it.
  static const pdox::Dicionario d = pdox::CarregaFonte(std::string(VOZ_SOURCE_DIR) + "/data/dictionary");
  return d;
}
}  // namespace

Instalacao::Instalacao(const std::vector<std::string>& tables) {
  // base keeps a trailing "/", so tabelas becomes base + "Tabelas" with no separator added.
  base = dir.path().toStdString() + "/";
  tabelas = base + "Tabelas";
  Cria("", tables);
}

void Instalacao::Cria(const std::string& folder, const std::vector<std::string>& tables) {
  // An empty folder means Tabelas itself; "001" gives Tabelas/001. mkpath also creates missing
  // parents and accepts an existing folder.
  const std::string pasta = folder.empty() ? tabelas : tabelas + "/" + folder;
  QDir().mkpath(QString::fromStdString(pasta));
  for (const std::string& t : tables) {
    const pdox::Estrutura* e = Dicionario().Procura(t);
    // A name without a dictionary entry throws here; files already created for earlier names in
    // the list stay.
    if (!e) throw std::runtime_error("no dictionary entry " + t);
    pdox::CriaArquivo(pasta + "/" + t + ".db", *e);
  }
}

void Instalacao::InsereVarias(const std::string& table, const std::vector<Linha>& rows, const std::string& folder) {
  bde::TTable t;
  t.DatabaseName = folder.empty() ? tabelas : tabelas + "/" + folder;
  t.TableName = table;
  t.Open();
  for (const Linha& row : rows) {
    t.Append();
    for (const auto& [field, value] : row) t.FieldByName(field)->SetAsString(value);
    // Each row is posted on its own, so a field name the table lacks stops the insert after the
    // earlier rows are stored.
    t.Post();
  }
  t.Close();
}

// Needs TbEmp, TbOpr, TbMod, TbNiv and TbCtd to exist, as the default constructor makes them.
void Instalacao::Popula() {
  Insere("TbEmp", {{"cod_emp", "1"},
                   {"nom_emp", "MERCADO BOA VISTA LTDA"},
                   {"end_emp", "Rua das Flores"},
                   {"cid_emp", "Campinas"},
                   {"uf_emp", "SP"},
                   {"cgc_emp", "12.345.678/0001-90"}});
  Insere("TbEmp", {{"cod_emp", "2"}, {"nom_emp", "ARMAZEM CENTRAL"}, {"cid_emp", "Jundiaí"}, {"uf_emp", "SP"}});
  Insere("TbEmp", {{"cod_emp", "3"}, {"nom_emp", "BAZAR ÁGUIA"}, {"cid_emp", "Sorocaba"}, {"uf_emp", "SP"}});
  Insere("TbOpr", {{"cod_opr", "1"},
                   {"nom_opr", "Zélia Souza"},
                   {"dep_opr", "Caixa"},
                   {"niv_opr", "3"},
                   {"nas_opr", "15/03/1980"},
                   {"fon_opr", "201"},
                   {"cit_opr", "N"}});
  Insere("TbOpr", {{"cod_opr", "2"},
                   {"nom_opr", "André Lima"},
                   {"dep_opr", "Gerência"},
                   {"niv_opr", "9"},
                   {"nas_opr", "02/11/1975"},
                   {"fon_opr", "202"}});
  Insere("TbOpr", {{"cod_opr", "3"},
                   {"nom_opr", "Bruno Alves"},
                   {"dep_opr", "Almoxarifado"},
                   {"niv_opr", "1"},
                   {"nas_opr", "20/07/1990"},
                   {"fon_opr", "203"}});
  Insere("TbMod", {{"cod_mod", "VEN"}, {"des_mod", "Vendas"}});
  Insere("TbMod", {{"cod_mod", "EST"}, {"des_mod", "Estoque"}});
  Insere("TbMod", {{"cod_mod", "FIN"}, {"des_mod", "Financeiro"}});
  Insere("TbNiv", {{"cod_niv", "1"}, {"mod_niv", "VEN"}, {"ace_niv", "SNSN"}});
  Insere("TbNiv", {{"cod_niv", "1"}, {"mod_niv", "EST"}, {"ace_niv", "sns"}});
  Insere("TbNiv", {{"cod_niv", "3"}, {"mod_niv", "VEN"}, {"ace_niv", "SSSS"}});
  Insere("TbNiv", {{"cod_niv", "3"}, {"mod_niv", "FIN"}, {"ace_niv", ""}});
  Insere("TbCtd", {{"cod_ctd", "10"}, {"nom_ctd", "Carla Nunes"}, {"crc_ctd", "SP-1234"}, {"for_ctd", "Contábeis"}});
  Insere("TbCtd", {{"cod_ctd", "20"}, {"nom_ctd", "Álvaro Dias"}, {"crc_ctd", "SP-5678"}, {"for_ctd", "Técnico"}});
  Insere("TbCtd", {{"cod_ctd", "30"}, {"nom_ctd", "Beatriz Rocha"}, {"crc_ctd", "SP-9999"}});
}

// Matches are searched only after the previous one. For all {a,b,c,d}, wanted {b,d} gives true and
// {d,b} false. A repeated wanted text needs its own occurrence, and an empty wanted gives true.
bool EmOrdem(const std::vector<std::string>& all, const std::vector<std::string>& wanted) {
  auto it = all.begin();
  for (const std::string& w : wanted) {
    it = std::find(it, all.end(), w);
    if (it == all.end()) return false;
    ++it;
  }
  return true;
}

void Processa() {
  // Several rounds, so deletes posted while handling an earlier round also run.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void Instalacao::AbreHost(int empresa, int operador) { host.Abre(base, empresa, operador); }

}  // namespace zz::testing
