#pragma once
// The chart of accounts as a tree: structural code, reduced code, description
// indented by level and the link to the head office's chart. The graphic run
// writes the chosen accounts to a delimited text file and reports it; the
// text run (the fiscal chart only) prints them on a character printer.
#include <functional>
#include <memory>

#include "platform/reports/row_source.h"
#include "platform/rtl/stringlist.h"
#include "zuduzaver/listing_form.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;

namespace zz {

// One account of the graphic run.
struct TConta {
  int CodigoReduzido = 0;
  std::string Reduzido, Estrutural, Descricao, Matriz;
};

// What the two account forms share.
class TPlanoBase : public TListingForm {
  Q_OBJECT
 public:
  TPlanoBase(const std::string& className, const std::string& caption, const std::string& titulo);
  ~TPlanoBase() override;

  QGroupBox *GroupBox2, *Gb_Imprimir;
  QCheckBox *Cb_Contas, *Cb_Matriz;
  rtl::TStringList ContasSelecionadas;
  std::string ArquivoPlano;
  std::unique_ptr<reports::MemorySource> PipePlano;
  reports::Variable *ppEstrutural, *ppReduzido, *ppDescricao, *ppMatriz;
  reports::Label* ppLblMatriz;

  bool ContaSelecionada(const std::string& codigo) const;
  bool ContaNoRamo(const std::string& escolhida, const std::string& codigo) const;
  // The delimited file of a list of accounts (byte 191 between fields).
  static std::string TextoPlano(const std::vector<TConta>& contas);
  std::vector<TConta> Contas();  // the chosen accounts in the table's current order

 protected:
  virtual bde::TDataSet* Tabela() const = 0;
  virtual const char* NomeTabela() const = 0;
  virtual void Ordena(std::vector<TConta>& contas, int ordem) = 0;
  virtual void PreparaTabela(bde::TDataSet& t) = 0;
  // The graphic run (both forms).
  void ListagemGrafica();
  void RegistraTabelas();
  std::string QueryDatabaseName() override { return {}; }
  void MontaSQL(bde::TQuery&) override {}
  std::string LinhaOrdem(int) override { return {}; }
  TOpenVariant Variante() const override { return TOpenVariant::MessageOnly; }
  reports::RowSource* Fonte() override { return PipePlano.get(); }
  void ApagaArquivo();
  void MontaRelatorio(const std::string& titulo);
  QVBoxLayout* opcoes_;
};

class TForCfPla : public TPlanoBase {
  Q_OBJECT
 public:
  TForCfPla();
  void ImprimeRelatorio() override;
  TRadioGroup *Rg_Modo, *Rg_Tipo;
  QLineEdit *Ed_Data, *Ed_Pag;
  reports::Label* ppLabel8;
  reports::Variable* ppVar_Pag;
  void ListagemTexto();

 protected:
  bde::TDataSet* Tabela() const override;
  const char* NomeTabela() const override { return "TbPla"; }
  void Ordena(std::vector<TConta>& contas, int ordem) override;
  void PreparaTabela(bde::TDataSet& t) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void CabecalhoTexto();
  void ImprimeLinha(const std::string& texto, int coluna, bool termina);
  int linhaTexto_ = 0, paginaTexto_ = 0;
  std::string emissao_, linha1_, linha2_;
};

// Accents and signs a character printer lacks, as the text listing writes them.
std::string RemoveAcentos(const std::string& text);
// Orders the accounts within their own parent: the analytic children of each
// by `menor` (stable), each followed by its own branch; synthetic children
// keep their places, so the chart stays a tree.
void OrdenaNoPai(std::vector<TConta>& contas, const std::vector<bool>& analitica,
                 const std::function<bool(const TConta&, const TConta&)>& menor);
// The analytic accounts in order within their parents: by description (1) or reduced code (2).
void OrdenaAnaliticas(std::vector<TConta>& contas, int modo);

extern TForCfPla* ForCfPla;

}  // namespace zz
