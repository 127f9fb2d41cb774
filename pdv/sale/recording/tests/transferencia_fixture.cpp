/*
 * Builds the twelve tables the transfer touches from one fixed list of name, structure, file and
 * folder, opens each in the given session and wires them into a recording::TabelasVenda. Rows are
 * written from "FIELD=value" texts and read back as lines of field texts. Estado joins those lines
 * table by table, so two runs can be compared as plain strings.
 */
#include "pdv/sale/recording/tests/transferencia_fixture.h"

#include "platform/bde/field.h"
#include "platform/rtl/paths.h"

namespace transferencia_test {

namespace {

struct Def {
  const char* nome;  // component name
  const char* estrutura;
  const char* arquivo;
  int pasta;  // 0 point of sale, 1 company, 2 standard
};

const Def kTabelas[] = {{"TbVenPdv", "TbVenPDV", "TbVenPDV", 0},
                        {"TbMspPdv", "TbMspPDV", "TbMspPDV", 0},
                        {"TbLanRecPdv", "TbLanRecPDV", "TbLanRecPDV", 0},
                        {"TbChqRecPdv", "TbChqRecPDV", "TbChqRecPDV", 0},
                        {"TbVenda", "TbVenda", "TbVenda", 1},
                        {"TbMsp", "TbMsp", "TbMsp", 1},
                        {"TbCan", "TbCan", "TbCan", 1},
                        {"TbCanD", "TbCanD", "TbCanD", 1},
                        {"TbLanRec", "TbLanRec", "TbLanRec", 1},
                        {"TbChqRec", "TbChqRec", "TbChqRec", 1},
                        {"TbCli", "TbCli", "TbCli", 1},
                        {"TbEmp", "TbEmp", "TbEmp", 2}};

}  // namespace

Instalacao::Instalacao() {
  rtl::ForceDirectories(pastaPdv());
  rtl::ForceDirectories(pastaEmpresa());
}

Tabelas::Tabelas(const std::string& pdv, const std::string& empresa, const std::string& padrao, bde::TSession* sessao,
                 bool cria) {
  for (const Def& d : kTabelas) {
    const std::string& pasta = d.pasta == 0 ? pdv : d.pasta == 1 ? empresa : padrao;
    // With cria set, every table is created from the dictionary except TbEmp when the standard
    // folder already holds TbEmp.db; only TbEmp lives in folder 2, so a later Tabelas on the same
    // folders does not create it again.
    if (cria && !(d.pasta == 2 && rtl::FileExists(pasta + "/TbEmp.db")))
      core_test::CriaDoDicionario(d.estrutura, pasta, d.arquivo, false);
    auto tb = std::make_unique<bde::TTable>(sessao);
    tb->DatabaseName = pasta;
    tb->TableName = d.arquivo;
    tb->Open();
    // Keyed by component name for operator[] and Insere; a name missing from kTabelas makes
    // map::at throw std::out_of_range.
    abertas[d.nome] = std::move(tb);
  }
  t.TbVenPdv = abertas["TbVenPdv"].get();
  t.TbMspPdv = abertas["TbMspPdv"].get();
  t.TbLanRecPdv = abertas["TbLanRecPdv"].get();
  t.TbChqRecPdv = abertas["TbChqRecPdv"].get();
  t.TbVenda = abertas["TbVenda"].get();
  t.TbMsp = abertas["TbMsp"].get();
  t.TbCan = abertas["TbCan"].get();
  t.TbCanD = abertas["TbCanD"].get();
  t.TbLanRec = abertas["TbLanRec"].get();
  t.TbChqRec = abertas["TbChqRec"].get();
  t.TbCli = abertas["TbCli"].get();
  t.TbEmp = abertas["TbEmp"].get();
  // The tests seed company 1 (COD_EMP=1) in TbEmp.
  t.empresa = 1;
}

void Tabelas::Insere(const std::string& nome, const std::vector<Linha>& linhas) {
  transferencia_test::Insere((*this)[nome], linhas);
}

void Insere(bde::TTable& tb, const std::vector<Linha>& linhas) {
  for (const auto& l : linhas) {
    tb.Append();
    for (const auto& par : l) {
      // Splits at the first '=', so a value may itself contain '='; "OBS_MSA=" sets the field to
      // an empty string.
      const size_t igual = par.find('=');
      tb.FieldByName(par.substr(0, igual))->SetAsString(par.substr(igual + 1));
    }
    tb.Post();
  }
}

std::vector<std::string> Tabelas::Linhas(const std::string& nome) {
  bde::TTable& tb = (*this)[nome];
  // Refresh first so the dump sees rows the transfer wrote through other table objects.
  tb.Refresh();
  std::vector<std::string> r;
  for (tb.First(); !tb.Eof(); tb.Next()) {
    std::string s;
    for (int i = 0; i < tb.FieldCount(); ++i)
      if (!tb.Fields(i)->IsNull()) s += tb.Fields(i)->FieldName() + "=" + tb.Fields(i)->AsString() + ";";
    r.push_back(s);
  }
  return r;
}

std::string Tabelas::Estado() {
  std::string s;
  // A fixed table order keeps the dump deterministic. The point-of-sale tables are included so
  // that rows left behind also make two runs differ.
  for (const char* nome : {"TbVenda", "TbMsp", "TbCan", "TbCanD", "TbLanRec", "TbChqRec", "TbCli", "TbEmp", "TbVenPdv",
                           "TbMspPdv", "TbLanRecPdv", "TbChqRecPdv"}) {
    s += std::string("[") + nome + "]\n";
    for (const auto& l : Linhas(nome)) s += l + "\n";
  }
  return s;
}

}  // namespace transferencia_test
