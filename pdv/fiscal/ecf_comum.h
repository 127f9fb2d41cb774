#pragma once
// What both printer paths share: the fiscal library's entry points (the
// direct path still takes its name tables, its promotional-line reset and its
// last error from it), the last refusal shown, the texts as the libraries read
// them, and the steps both paths take the same way (TImpressoraComum).
#include <cstdint>
#include <string>
#include <vector>

#include "pdv/fiscal/ecf.h"
#include "prymex/prymex.h"

namespace core {
class TWinPdv;
}

namespace fiscal {

// The library's entry points, typed after its own declarations.
struct Entradas {
// clang-format off
#define VOZ_ENTRADA(nome) decltype(&::nome) nome = nullptr;
  VOZ_ENTRADA(abortaCupomFiscal)
  VOZ_ENTRADA(abreCupomFiscal)
  VOZ_ENTRADA(abreGaveta)
  VOZ_ENTRADA(addLinhaCNFVinculado)
  VOZ_ENTRADA(atualizaTipoCNF)
  VOZ_ENTRADA(avancaLinha)
  VOZ_ENTRADA(avaliarTributos)
  VOZ_ENTRADA(cadastraTributo)
  VOZ_ENTRADA(cancelaCupomFiscal)
  VOZ_ENTRADA(cancelaDeterminadoItem)
  VOZ_ENTRADA(cancelaItemVenda)
  VOZ_ENTRADA(configuraCondicaoPagamento)
  VOZ_ENTRADA(configuraTipoCNF)
  VOZ_ENTRADA(codigoUltimoErro)
  VOZ_ENTRADA(consultarTributosStr)
  VOZ_ENTRADA(defineCondicaoPagamento)
  VOZ_ENTRADA(definePortaSerial)
  VOZ_ENTRADA(emiteCNF)
  VOZ_ENTRADA(emiteCNFVinculado)
  VOZ_ENTRADA(fechaCupomFiscal)
  VOZ_ENTRADA(fechaPortaSerial)
  VOZ_ENTRADA(fechaRelatorioGerencial)
  VOZ_ENTRADA(finalizaImpressora)
  VOZ_ENTRADA(horarioDeVerao)
  VOZ_ENTRADA(imprimeCheque)
  VOZ_ENTRADA(imprimeTextoNaoFiscal)
  VOZ_ENTRADA(informePublicitario)
  VOZ_ENTRADA(iniciaDia)
  VOZ_ENTRADA(inicializaImpressora)
  VOZ_ENTRADA(insereAcrescimo)
  VOZ_ENTRADA(insereDesconto)
  VOZ_ENTRADA(insereItemVenda)
  VOZ_ENTRADA(leituraMemoriaFiscal)
  VOZ_ENTRADA(leituraImpressaMemoriaFiscal)
  VOZ_ENTRADA(leituraX)
  VOZ_ENTRADA(leituraXSerial)
  VOZ_ENTRADA(lerStatus)
  VOZ_ENTRADA(leVariavel)
  VOZ_ENTRADA(limpaInformePublicitario)
  VOZ_ENTRADA(obtemErro)
  VOZ_ENTRADA(obtemNumeroCupom)
  VOZ_ENTRADA(obtemNumeroImpressora)
  VOZ_ENTRADA(obtemNumeroSerie)
  VOZ_ENTRADA(reducaoZ)
  VOZ_ENTRADA(relatorioGerencial)
  VOZ_ENTRADA(totalizaCupomFiscal)
  VOZ_ENTRADA(truncarArredondar)
#undef VOZ_ENTRADA
  // clang-format on
};

// The bound library's entry points; all empty while it is not bound.
const Entradas& Biblioteca();

// Rates as the printer keeps them: a kind ('T' ICMS, 'S' ISS) and hundredths.
struct TAliquota {
  char Tipo = 'T';
  int Centesimos = 0;
  bool operator==(const TAliquota&) const = default;
};

// The last refusal shown (of either path), with the status words read after
// it; `ComCausa`: the printer (or VOZ before sending) certainly did not act.
struct TRecusa {
  std::string Texto;
  bool ComCausa = false;
};
TRecusa& UltimaRecusa();
// The last refusal shown says the printer needs its Z reduction first.
bool RecusaPedeReducaoZ();
// The last step that failed was certainly not carried out: refused before
// it was sent, or by the printer for a cause it named.
bool RecusaComCausa();

// "ECF não ativa!", a step refused before it was sent.
bool NaoAtiva();

core::TWinPdv& W();

// Texts to the libraries are Windows-1252; their answers are copied at once.
std::string Cp(const std::string& utf8);
std::string Texto(const char* cp1252);
int Inteiro(const std::string& texto);
// Digits only, of the length asked; -1 otherwise.
int64_t Digitos(const std::string& texto, size_t tamanho);
std::string ComPalavras(std::string texto, const std::vector<std::string>& palavras);
// The serial X reading's text: the line of the grand total, cents last.
bool TotalDoTexto(const std::string& texto, double& total);

// The printer's payment names, programmed at the day's start, by slot.
extern const char* const kNomesPagamento[venda::kPagamentosECF];

// The routines both paths carry out the same way, over the steps each path
// takes its own way.
class TImpressoraComum : public venda::ImpressoraFiscal {
 public:
  bool Carregada() const override;
  bool InicializaECF(bool configura) override;
  bool PedeReducaoZ() override { return RecusaPedeReducaoZ(); }
  bool RecusouPasso() override { return RecusaComCausa(); }
  bool ContadorLido() override { return contadorLido_; }
  // The direct library has no printer number: the fiscal library's on both.
  int NumeroImpressoraECF() override;
  bool EmiteLeituraX() override;
  bool EmiteReducaoZ() override;
  void LeTotalizadorGeral(double& total, const std::string& movimento) override;
  void LiberaECF() override;

  bool ConfiguraCondicoesECF();
  bool ConfiguraTiposCNFECF();
  bool SincronizaAliquotasECF();

 protected:
  // A coupon's opening on either path: the counts start again and the
  // promotional line is cleared; false (shown) when nothing is bound.
  bool ComecaCupom();

  // Selects the printer and reads its numbers into TWinPdv.
  virtual bool IdentificaECF() = 0;
  // The path's own check of the step before.
  virtual bool Falhou() = 0;
  virtual bool ProgramaHorarioVeraoECF() = 0;
  // A later start on the same day refreshes the library's tables.
  virtual void AtualizaTabelasECF() {}
  // The fiscal day opened with the operator's name.
  virtual bool IniciaDiaECF() = 0;
  // The rates the printer lists. `semTipo`: the listing gives each rate as
  // ICMS, so an ISS rate is known by its value.
  virtual bool AliquotasECF(std::vector<TAliquota>& presentes, bool& semTipo) = 0;
  virtual bool ProgramaAliquotaECF(const TAliquota& aliquota) = 0;
  virtual bool LeituraXECF() = 0;
  // True when the printer issued it.
  virtual bool ReducaoZECF() = 0;
  virtual void LeituraXSerialECF(double& total) = 0;

  // The last coupon number read was the printer's counter (ContadorLido).
  bool contadorLido_ = false;
};

// The rates of a listing of 5-character entries: a kind and four digits, or
// (`comTipo` false) four digits and a separator, each taken as ICMS.
std::vector<TAliquota> ListaAliquotas(const std::string& texto, bool comTipo);

}  // namespace fiscal
