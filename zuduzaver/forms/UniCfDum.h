#pragma once
// The humidity discount tables: one page a table, its humidity and discount
// pairs in four columns. Both tables are copied into the form's lists and
// served to the report through two pipelines of their own.
#include <functional>
#include <string>
#include <vector>

#include "zuduzaver/listagem_descrita.h"

namespace zz {

struct TCabecalho {
  int32_t cod = 0;
  std::string des;  // at most 50 characters
  std::string ite;  // product name, at most 13 characters
};

struct TDetalhe {
  int32_t cod = 0;
  double umidade = 0;
  double desconto = 0;
};

// A report pipeline over one of the form's lists: a position (-1 before the
// first entry) and the list's count, its values asked by field name.
class TPipeLista : public reports::RowSource {
 public:
  TPipeLista(std::vector<std::string> campos, const int& contagem,
             std::function<reports::Value(const std::string&)> valor);
  int posicao = -1;
  void open() override { posicao = 0; }
  void first() override { posicao = 0; }
  void next() override;
  bool eof() const override { return posicao >= contagem_; }
  int fieldIndex(std::string_view name) const override;
  int fieldCount() const override { return int(campos_.size()); }
  reports::Value value(int index) const override;
  void close() { posicao = -1; }

 private:
  std::vector<std::string> campos_;
  const int& contagem_;
  std::function<reports::Value(const std::string&)> valor_;
};

class TForCfDum : public TListagemDescrita {
 public:
  TForCfDum();
  bde::TQuery QDumD;
  std::vector<TCabecalho> Cabecalhos;
  std::vector<TDetalhe> Detalhes;  // the current table's rows after a selection
  std::vector<TDetalhe> Sobras;    // the rows of the other tables
  int QtdCabecalhos = 0;
  int QtdDetalhes = 0;
  TPipeLista PipeDumC;
  TPipeLista PipeDumD;

  void ImprimeRelatorio() override;
  reports::Value ValorCampoCabecalho(const std::string& nome) const;
  reports::Value ValorCampoDetalhe(const std::string& nome) const;
  // The current table's rows into Detalhes, by humidity.
  void SelecionaDetalhes();
  // Sorts Detalhes[first..last] on the humidity: mode 0 ascending, 1 descending.
  static void OrdenaLista(std::vector<TDetalhe>& lista, int first, int last, int mode);
  void OrdenaDetalhes() { OrdenaLista(Detalhes, 0, int(Detalhes.size()) - 1, 0); }

 protected:
  void AbreConsultas() override;
  bool ConsultasProntas() const override { return detalhesAbertos_; }
  void PreparaImpressao() override;
  reports::RowSource* Fonte() override { return &PipeDumC; }

 private:
  void LiberaListas();
  bool detalhesAbertos_ = true;
};

extern TForCfDum* ForCfDum;

}  // namespace zz
