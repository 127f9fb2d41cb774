#pragma once
// The customer listing: nine models, four orders, filters, a date line given
// as day, month and year parts, situations, selections of customers, sellers,
// products and services, and six reports, two of which can list under each
// customer the products and services it acquired.
#include "platform/rtl/stringlist.h"
#include "zuduzaver/forms/UniCfCliSql.h"
#include "zuduzaver/listing_form.h"

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;

namespace zz {

class TForCfCli : public TListingForm {
  Q_OBJECT
 public:
  TForCfCli();
  ~TForCfCli() override;

  TRadioGroup* Rd_Tipo;
  QLineEdit *Ed_Muni, *Ed_Bairro, *Ed_Rota, *Ed_estado, *Ed_LimiteCredito, *Ed_Filtro1, *Ed_Filtro2;
  QLabel *Lb_Filtro1, *Lb_Filtro2, *Label8, *Lb_a;
  QLineEdit *Ed_Dia1, *Ed_Mes1, *Ed_Ano1, *Ed_Dia2, *Ed_Mes2, *Ed_Ano2;
  QGroupBox *GbProdutos, *GB_Geral, *GB_Roredez, *GB_Situacao;
  QCheckBox *CbListaProd, *CbSelecProd, *CbListaServ, *CbSelecServ, *Cb_LimiteUtilizado, *Cb_SelCli, *Cb_SelVen;
  QListWidget* ClbSituacao;

  rtl::TStringList SelClientes, SelVendedores, SelProdutos, SelServicos;

  bde::TQuery QProdutos, QServicos, Qcampos;
  DataSetSource PipeProdutos{&QProdutos}, PipeServicos{&QServicos}, PipeTitulos{&Qcampos};
  reports::Report ppReport_FichaCli, ppReport_Normal, ppReport_Comp, ppReport_Aniversariantes, ppReport_Simples,
      ppReport_Email;

  void FormActivate() override;
  void Rd_TipoClick();
  void CbListaProdClick();
  void CbListaServClick();
  // The options as the run reads them.
  OpcoesCli Opcoes() const;
  // The shape of the last run.
  FormaCli Forma() const { return consulta_.forma; }
  // The report a model prints.
  reports::Report& RelatorioDoModelo(int modelo);

 protected:
  std::string QueryDatabaseName() override;
  void MontaSQL(bde::TQuery& q) override;
  std::string LinhaOrdem(int) override { return {}; }
  TOpenVariant Variante() const override { return TOpenVariant::MessageThenLog; }
  std::string MensagemErro() const override { return "Não foi possível abrir consulta de dados!"; }
  bool ResetBotoesAntes() const override { return true; }
  bool Executa() const override { return consulta_.forma != FormaCli::Nenhuma; }
  void AbreConsultas() override;
  void GravaErrosExtras() override;
  void PoeEmpresa(const std::string& nome) override;
  reports::Report& RelatorioAtual() override;
  bool Encaixa() const override { return consulta_.forma == FormaCli::Simples; }
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // Layout: one builder per group box, in the order the form shows them.
  QGroupBox* ConstroiFiltros();
  QHBoxLayout* ConstroiDatas(QGroupBox* filtros);
  QGroupBox* ConstroiProdutos();
  QHBoxLayout* ConstroiOpcoes();
  void FormCreate();
  void RegistraTabelas();
  bool TestaProdutos();
  void Seleciona(QCheckBox* box);
  bool TeclaData(QLineEdit* ed, QKeyEvent* k);
  void SaiData(QLineEdit* ed);
  void EntraData(QLineEdit* ed);
  void MontaRelatorios();
  void MontaFicha();
  void MontaNormal();
  void MontaComp();
  void MontaLinhaUnica(reports::Report& r, const char* titulo, const char* rotuloEmpresa, reports::Label*& empresa,
                       const std::vector<std::pair<const char*, const char*>>& colunas);
  std::string CampoCodigo() const;
  bool TemTitulos() const;
  void VisibilidadeComplemento();

  ConsultaCli consulta_;
  bool validando_ = false;
  // Company labels and the parts the handlers switch.
  reports::Label *RbLb_EmpresaFicha = nullptr, *RbLb_EmpresaNormal = nullptr, *RbLb_EmpresaComp = nullptr,
                 *ppLb_NomeEmpresa = nullptr, *ppLb_NomeEmpresaSimples = nullptr, *ppLb_NomeEmpresaEmail = nullptr;
  reports::Label *ppLbTitulo = nullptr, *ppLab_LimiteUtil = nullptr;
  reports::DBText* DB_LCU = nullptr;
  reports::Region *ppRegiao_Principal = nullptr, *ppRegiao_Comp = nullptr;
  reports::Region *ppRegiaoProdutoeServico = nullptr, *ppRegiaoProduto = nullptr, *ppRegiaoServico = nullptr;
  reports::Region *ppRegiaoServicoDetalhe = nullptr, *ppRegiaoServicoDetalhe1 = nullptr;
  reports::Line* ppLineCabecalho_Normal = nullptr;
  reports::SubReport *ppProdutos = nullptr, *ppServicos = nullptr, *ppProdutos_Com = nullptr, *ppServicos_Com = nullptr;
  reports::Region* ppRegion_Linha[5] = {};
  reports::Element* linhaEntrada_[10][3] = {};  // title, " : ", value of each field
  std::vector<reports::DBText*> codigos_;       // the code column of every report
  reports::Group* grupoVendedor_ = nullptr;
};

extern TForCfCli* ForCfCli;

}  // namespace zz
