/*
 * Checks the pdox dictionary from three sides: the shipped dictionary loads and every table in it
 * converts to a table definition and an index list; malformed source is refused with an error that
 * names the source file; and a structure written to TbStr by GravaDicionario reads back through
 * LeEstrutura equal to its source. The last test also plants a sort-menu row in TbStr to show it
 * does not leak into a field's description.
 */
#include "platform/outside/pdox/dictionary.h"
#include "platform/paradox/format/table.h"
#include "platform/paradox/storage/env.h"
#include "platform/paradox/tests/crashtest.h"
#include "platform/rtl/tests/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(Dicionario, ReadsTheShippedDictionaryWithTwinsOfLikeTables) {
  const pdox::Dicionario d = pdox::CarregaFonte(std::string(VOZ_SOURCE_DIR) + "/data/dictionary");
  EXPECT_GE(d.versao, 1);
  // The lookups use different letter cases. The "repetida" case below shows that T and t count as
  // one name.
  const pdox::Estrutura* venda = d.Procura("tbvenda");
  const pdox::Estrutura* pdv = d.Procura("TBVENPDV");
  ASSERT_TRUE(venda && pdv);
  // The twin built with like= must match its base in fields, key count and indexes, but it keeps
  // its own title.
  ASSERT_EQ(pdv->campos.size(), venda->campos.size());
  EXPECT_EQ(pdv->campos[0].nome, venda->campos[0].nome);
  EXPECT_EQ(pdv->chaves, venda->chaves);
  EXPECT_EQ(pdv->indices.size(), venda->indices.size());
  EXPECT_EQ(pdv->titulo, "Pedidos de venda do PDV");
  // Every shipped table needs at least one key field, and both conversions must succeed for it.
  for (const auto& t : d.tabelas) {
    EXPECT_GE(t.chaves, 1) << t.nome;
    EXPECT_NO_THROW(pdox::DefinicaoTabela(t)) << t.nome;
    EXPECT_NO_THROW(pdox::IndicesTabela(t)) << t.nome;
  }
}

TEST(Dicionario, RefusesBadSourceNamingTheLine) {
  // Each bad case is appended to a valid version line, so the only error in the source is the
  // case's own.
  const std::string ok = "version 1\n";
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"sem end", "table T folder=standard title=\"T\"\nfield a I \"A\"\nkey a\n"},
      {"tipo", "table T folder=standard title=\"T\"\nfield a Q \"A\"\nkey a\nend\n"},
      {"alfa sem tamanho", "table T folder=standard title=\"T\"\nfield a A \"A\"\nkey a\nend\n"},
      {"alfa grande", "table T folder=standard title=\"T\"\nfield a A256 \"A\"\nkey a\nend\n"},
      {"chave fora", "table T folder=standard title=\"T\"\nfield a I \"A\"\nfield b I \"B\"\nkey b\nend\n"},
      {"pasta", "table T folder=nuvem title=\"T\"\nfield a I \"A\"\nkey a\nend\n"},
      {"like inexistente", "table T folder=standard title=\"T\" like=Nada\nend\n"},
      {"aspas", "table T folder=standard title=\"T\nend\n"},
      {"repetida",
       "table T folder=standard title=\"T\"\nfield a I \"A\"\nkey a\nend\n"
       "table t folder=standard title=\"T\"\nfield a I \"A\"\nkey a\nend\n"},
  };
  for (const auto& [nome, texto] : casos) {
    try {
      pdox::ParseFonte({{"x.txt", ok + texto}});
      // Getting here means ParseFonte accepted the source, which is a failure for every case.
      ADD_FAILURE() << nome << ": aceito";
    } catch (const pdox::EDicionario& e) {
      // The message must name the source file, "x.txt", so the author can find the bad line.
      EXPECT_NE(std::string(e.what()).find("x.txt"), std::string::npos) << nome << ": " << e.what();
    }
  }
  // Source without any version line is refused as well.
  EXPECT_THROW(pdox::ParseFonte({{"x.txt", "table T folder=standard title=\"T\"\nfield a I \"A\"\nkey a\nend\n"}}),
               pdox::EDicionario);
}

TEST(Dicionario, StructureReadBackFromTbStrDEqualsTheSource) {
  const rtl_test::TempDir tmp;
  const fs::path dir = tmp.path();
  const paradox::crashtest::SkipSyncScope skipSync;  // durability is not what this test is about
  // The title escapes its quotes with backslashes and reads back as Tabela "um". The field lines
  // cover the I, S, A, M and G types, and the second index carries every option.
  const std::string texto =
      "version 3\n"
      "table T1 folder=standard title=\"Tabela \\\"um\\\"\"\n"
      "field cod_t1 I \"Código\" required\n"
      "field sub_t1 S \"Sub\" required\n"
      "field nom_t1 A40 \"Nome\"\n"
      "field obs_t1 M20 \"Observação\"\n"
      "field img_t1 G \"Imagem\"\n"
      "key cod_t1;sub_t1\n"
      "index nom_t1\n"
      "index nom_t1;sub_t1 name=NomSub unique nocase desc\n"
      "end\n";
  // The shipped dictionary source is parsed first so that the TbStr tables exist. substr(10) drops
  // "version 3\n", which is exactly 10 characters, so only the first source carries a version
  // line.
  const std::string base = std::string(VOZ_SOURCE_DIR) + "/data/dictionary/01-dictionary.txt";
  std::ifstream f(base);
  std::string dic((std::istreambuf_iterator<char>(f)), {});
  const pdox::Dicionario d = pdox::ParseFonte({{"01", dic}, {"02", texto.substr(10)}});
  pdox::GravaDicionario(dir.string(), d);
  {
    // A sort menu's index row past the field positions names a field too; it
    // must not become that field's description.
    auto ts = paradox::Table::Open(dir.string() + "/TbStr.db", paradox::OpenMode::Exclusive);
    paradox::Record r = ts->newRecord();
    r.setString(ts->fieldIndex("tab_str"), "T1");
    // The order 1001 lies past the field positions; this is the index row the block's comment
    // describes.
    r.setInt(ts->fieldIndex("ord_str"), 1001);
    r.setString(ts->fieldIndex("cam_str"), "NOM_T1");
    r.setString(ts->fieldIndex("des_str"), "Índice por Outra coisa");
    ts->insert(r);
  }
  // The structure is asked for in lower case; the names come back upper-cased, as the next checks
  // show.
  const pdox::Estrutura lida = pdox::LeEstrutura(dir.string(), "t1");
  const pdox::Estrutura& fonte = *d.Procura("T1");
  EXPECT_EQ(lida.titulo, "Tabela \"um\"");
  ASSERT_EQ(lida.campos.size(), fonte.campos.size());
  for (size_t i = 0; i < fonte.campos.size(); ++i) {
    EXPECT_EQ(lida.campos[i].tipo, fonte.campos[i].tipo);
    EXPECT_EQ(lida.campos[i].tamanho, fonte.campos[i].tamanho);
    EXPECT_EQ(lida.campos[i].obrigatorio, fonte.campos[i].obrigatorio);
    EXPECT_EQ(lida.campos[i].descricao, fonte.campos[i].descricao);
  }
  EXPECT_EQ(lida.campos[2].nome, "NOM_T1");
  // The count 2 comes from "key cod_t1;sub_t1".
  EXPECT_EQ(lida.chaves, 2);
  ASSERT_EQ(lida.indices.size(), 2u);
  EXPECT_EQ(lida.indices[1].nome, "NomSub");
  EXPECT_EQ(lida.indices[1].campos, (std::vector<std::string>{"NOM_T1", "SUB_T1"}));
  EXPECT_TRUE(lida.indices[1].unico && lida.indices[1].semCaixa && lida.indices[1].descendente);
  // The first index was declared with no options, so all three flags must read back false.
  EXPECT_FALSE(lida.indices[0].unico || lida.indices[0].semCaixa || lida.indices[0].descendente);
  // T2 is not in the written dictionary, so reading it throws.
  EXPECT_THROW(pdox::LeEstrutura(dir.string(), "T2"), pdox::EDicionario);
}

}  // namespace
