#pragma once
// The product registry in three models: normal (with each product's kit and
// inputs below it), card and simplified. Selections of products, groups or
// subgroups, brands and models; services are never listed.
#include <map>
#include <string>
#include <vector>

#include "platform/bde/table.h"
#include "platform/rtl/stringlist.h"
#include "zuduzaver/listing_form.h"

class QCheckBox;
class QListWidget;

namespace zz {

// Rows kept by a key; each open() shows the rows of the key given as the
// parameter (a product's kit or inputs under that product).
class TFonteAgrupada : public reports::RowSource {
 public:
  TFonteAgrupada(std::vector<std::string> campos, std::string parametro);
  void Limpa() { grupos_.clear(); }
  void Adiciona(const std::string& chave, std::vector<reports::Value> linha);
  int Quantidade() const;

  void open() override;
  void first() override { pos_ = 0; }
  void next() override;
  bool eof() const override { return !linhas_ || pos_ >= linhas_->size(); }
  int fieldIndex(std::string_view name) const override;
  int fieldCount() const override { return int(campos_.size()); }
  reports::Value value(int index) const override;

 private:
  std::vector<std::string> campos_;
  std::string parametro_;
  std::map<std::string, std::vector<std::vector<reports::Value>>> grupos_;
  const std::vector<std::vector<reports::Value>>* linhas_ = nullptr;
  size_t pos_ = 0;
};

class TForCfItem : public TListingForm {
 public:
  TForCfItem();
  ~TForCfItem() override;

  TRadioGroup* Rg_Tipo;
  QCheckBox *Cb_LisCom, *CB_AgruparGrupo, *Cb_Insumos, *Cb_SelItem, *Cb_SelGru;
  QListWidget *ClbMarca, *ClbModelo;
  rtl::TStringList ProdutosSelecionados, GruposSelecionados;
  int QtdMarcas = 0, QtdModelos = 0;
  bool ExibeSaldos = false;

  bde::TQuery& QProd = Query;
  bde::TQuery QInsumo;
  bde::TTable TbCit;
  TFonteAgrupada PipeInsumos, PipeCit;

  reports::Report& ppListItens = Report;
  reports::Report ppFichaItens, ppListItensSimp;
  reports::SubReport *ppInsumos, *Composicao;
  reports::Shape* ppFundo;  // the simplified line's background

  void Cb_SelItemClick();
  void Cb_SelGruClick();
  void ClbMarcaClickCheck(int row);
  void ClbModeloClickCheck(int row);
  // The count of MontaConsulta: the inputs' rows, else the products'.
  int Contagem() const { return contagem_; }

 protected:
  std::string QueryDatabaseName() override { return {}; }
  void MontaSQL(bde::TQuery& q) override;
  std::string LinhaOrdem(int index) override;
  TOpenVariant Variante() const override { return TOpenVariant::LogThenMessage; }
  std::string MensagemErro() const override { return "Não foi possível realizar consulta."; }
  std::string MensagemVazio() const override {
    return "Nenhum registro foi avaliado nestas condições para a impressão!";
  }
  TVazio TipoVazio() const override { return TVazio::Aviso; }
  bool FechaQuandoVazio() const override { return false; }
  bool ResetBotoesDepois() const override { return true; }
  void AbreConsultas() override;
  bool ConsultasProntas() const override { return prontas_; }
  bool SemLinhas() override { return contagem_ == 0; }
  void PreparaImpressao() override;
  reports::Report& RelatorioAtual() override;
  void AposAtivacao() override;

 private:
  void RegistraTabelas();
  void MontaNormal();
  void MontaFicha();
  void MontaSimplificada();
  void LeSubRelatorios();
  std::string Campo(const char* nome) const;
  reports::Value Disponivel() const;
  reports::Variable& Calculo(reports::Elements& band, reports::Box b, const std::string& nome,
                             std::function<reports::Value()> calc);
  std::vector<reports::Element*> saldos_;  // physical and reserved stock, captions and values
  std::vector<reports::Element*> cabecalhoGrupos_;
  std::vector<reports::TextElement*> valores_, valoresFicha_, quantidadesFicha_;
  bool prontas_ = true;
  int contagem_ = 0;
};

extern TForCfItem* ForCfItem;

}  // namespace zz
