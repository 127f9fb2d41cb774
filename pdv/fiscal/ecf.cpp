#include "pdv/fiscal/ecf.h"

#include <dlfcn.h>

#include <QLineEdit>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "pdv/core/modelo_ecf.h"
#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tela_venda.h"
#include "pdv/core/vocabulario.h"
#include "pdv/core/winpdv.h"
#include "pdv/fiscal/ecf_comum.h"
#include "pdv/fiscal/ecf_direto.h"
#include "platform/ecf/include/ecf_work_folder.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/formatfloat.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "prymex/prymex.h"
#include "prymex/prymex_host.h"

namespace fiscal {

namespace {

const char* const kBiblioteca = "PRYMEX.DLL";
const char* const kArquivo = "libprymex.so";

struct Ligacao {
  const char* nome;
  void** slot;
};

void* modulo = nullptr;
Entradas e;
std::string pastaTrabalho;

// The slots in binding order.
std::vector<Ligacao> Ligacoes() {
  std::vector<Ligacao> l;
// clang-format off
#define VOZ_LIGA(nome) l.push_back({#nome, reinterpret_cast<void**>(&e.nome)});
  VOZ_LIGA(abortaCupomFiscal) VOZ_LIGA(abreCupomFiscal) VOZ_LIGA(abreGaveta) VOZ_LIGA(addLinhaCNFVinculado)
  VOZ_LIGA(atualizaTipoCNF) VOZ_LIGA(avancaLinha) VOZ_LIGA(avaliarTributos) VOZ_LIGA(cadastraTributo)
  VOZ_LIGA(cancelaCupomFiscal) VOZ_LIGA(cancelaDeterminadoItem) VOZ_LIGA(cancelaItemVenda)
  VOZ_LIGA(configuraCondicaoPagamento) VOZ_LIGA(configuraTipoCNF) VOZ_LIGA(codigoUltimoErro)
  VOZ_LIGA(consultarTributosStr) VOZ_LIGA(defineCondicaoPagamento) VOZ_LIGA(definePortaSerial)
  VOZ_LIGA(emiteCNF) VOZ_LIGA(emiteCNFVinculado) VOZ_LIGA(fechaCupomFiscal) VOZ_LIGA(fechaPortaSerial)
  VOZ_LIGA(fechaRelatorioGerencial) VOZ_LIGA(finalizaImpressora) VOZ_LIGA(horarioDeVerao)
  VOZ_LIGA(imprimeCheque) VOZ_LIGA(imprimeTextoNaoFiscal) VOZ_LIGA(informePublicitario) VOZ_LIGA(iniciaDia)
  VOZ_LIGA(inicializaImpressora) VOZ_LIGA(insereAcrescimo) VOZ_LIGA(insereDesconto) VOZ_LIGA(insereItemVenda)
  VOZ_LIGA(leituraMemoriaFiscal) VOZ_LIGA(leituraImpressaMemoriaFiscal) VOZ_LIGA(leituraX)
  VOZ_LIGA(leituraXSerial) VOZ_LIGA(lerStatus) VOZ_LIGA(leVariavel) VOZ_LIGA(limpaInformePublicitario) VOZ_LIGA(obtemErro)
  VOZ_LIGA(obtemNumeroCupom) VOZ_LIGA(obtemNumeroImpressora) VOZ_LIGA(obtemNumeroSerie) VOZ_LIGA(reducaoZ)
  VOZ_LIGA(relatorioGerencial) VOZ_LIGA(totalizaCupomFiscal) VOZ_LIGA(truncarArredondar)
#undef VOZ_LIGA
      // clang-format on
      return l;
}

void Mensagem(const std::string& texto) {
  if (core::TTelaVenda* t = core::TelaVenda()) {
    if (QLineEdit* l = t->Controles.LinhaMensagem) {
      l->setText(QString::fromStdString(texto));
      if (t->Controles.Tela) t->Controles.Tela->repaint();
    }
  }
  vcl::ProcessMessages();
}

void Solta() {
  if (modulo) dlclose(modulo);
  modulo = nullptr;
  e = Entradas{};
}

// A zero-filled buffer of 1024 bytes holding the text, as the library reads it.
struct Buffer {
  char b[1024] = {};
  explicit Buffer(const std::string& utf8) {
    const std::string t = Cp(utf8);
    std::memcpy(b, t.data(), std::min(t.size(), sizeof b - 1));
  }
};

// The fiscal work folder, found as the makers' libraries find it but from
// VOZ's own program folder (the installation's, links and all): VOZ_ECF_DIR,
// else the "dir=" line of vozecf.ini there, else the current folder.
std::string PastaFiscal() {
  if (std::string pasta = ecf::WorkFolderSetting(core::PastaPrograma()); !pasta.empty()) return pasta;
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

// The library's host side, one C entry declared for both (prymex_host.h): its
// boxes become VOZ's dialogs, and its work folder is VOZ's. A stand-in library
// without it keeps its messages on standard error.
void LigaHospedeiro() {
  auto liga = reinterpret_cast<decltype(&prymexLigaHospedeiro)>(dlsym(modulo, "prymexLigaHospedeiro"));
  if (!liga) return;
  liga(
      [](prymex::MessageKind k, const char* texto) {
        vcl::MessageDlg(texto, k == prymex::MessageKind::Error ? vcl::DlgType::Error : vcl::DlgType::Information,
                        vcl::DlgButtons::OK);
      },
      pastaTrabalho.c_str());
}

}  // namespace

bool Ligada() { return modulo != nullptr; }

const Entradas& Biblioteca() { return e; }

bool CarregaECF() {
  if (rtl::UpperCase(core::ParamGerais.usar_ecf) != "SIM" || modulo) return true;
  const std::string arquivo = core::PastaPrograma() + kArquivo;
  if (!rtl::FileExists(arquivo)) {
    vcl::MessageDlg(std::string("Arquivo '") + kBiblioteca +
                        "' necessário para o funcionamento da ECF não foi encontrado.\r\nECF não disponível!",
                    vcl::DlgType::Information, vcl::DlgButtons::OK);
    return false;
  }
  Mensagem("Inicializando biblioteca para ECF...");
  // Fixed now, and handed to every library and program the printer's makers
  // start, so a later change of the current folder does not split its files.
  std::error_code ec;
  pastaTrabalho = std::filesystem::absolute(PastaFiscal(), ec).lexically_normal().string();
  setenv("VOZ_ECF_DIR", pastaTrabalho.c_str(), 1);
  // The direct library reads the same BEMAFI32.ini that VOZ writes.
  setenv("VOZ_PASTA_PROGRAMA", core::PastaPrograma().c_str(), 1);
  modulo = dlopen(arquivo.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!modulo) {
    Mensagem("");
    vcl::MessageDlg(std::string("Erro na carga da DLL ") + kBiblioteca, vcl::DlgType::Error, vcl::DlgButtons::OK);
    return false;
  }
  Mensagem("Disponibilizando funções da ECF...");
  std::string falta;
  for (const Ligacao& l : Ligacoes()) {
    *l.slot = dlsym(modulo, l.nome);
    if (!*l.slot) {
      falta = l.nome;
      break;
    }
  }
  Mensagem("");
  if (!falta.empty()) {
    vcl::MessageDlg("Erro na carga da função " + falta + "\r\nda biblioteca " + kBiblioteca, vcl::DlgType::Error,
                    vcl::DlgButtons::OK);
    Solta();
    return false;
  }
  LigaHospedeiro();
  return true;
}

void LiberaECF() {
  if (!modulo) return;
  Mensagem("Liberando bibliotecas da ECF...");
  e.finalizaImpressora();
  Solta();
}

namespace {

const core::TPerfilECF& Perfil() { return core::PerfilECF(W().Ecf.Modelo); }

// The printer's own reply: paper, drawer, cover, document, day.
bool Digitos5(const std::string& s) { return s.size() == 5 && s.find_first_not_of("0123456789") == std::string::npos; }

std::vector<std::string> PalavrasDoStatusCru(const std::string& s) {
  std::vector<std::string> r;
  if (!Digitos5(s)) return r;
  if (s[0] == '2') r.push_back("Impressora sem papel");
  if (s[0] == '1') r.push_back("Impressora com pouco papel");
  if (s[2] == '1') r.push_back("Tampa aberta");
  if (s[4] == '3') r.push_back("Necessita redução Z");
  // Without a cause of its own, what the printer is in says why.
  if (r.empty() && s[3] == '1') r.push_back("Cupom fiscal aberto");
  if (r.empty() && s[3] != '0') r.push_back("Documento aberto na impressora");
  if (r.empty() && s[4] == '2') r.push_back("Redução Z já emitida hoje: a impressora só volta a vender amanhã");
  return r;
}

// What the printer's status says of a refusal, read right after it: the
// family's words, without those that only tell the sale's own progress.
std::vector<std::string> PalavrasDoStatus() {
  const std::string status = rtl::Trim(Texto(e.lerStatus()));
  if (Perfil().Status == core::TStatusECF::Digitos) return PalavrasDoStatusCru(status);
  static const char* const kNeutras[] = {
      "Status OK",    "Impressora livre",    "Em venda",      "Em período de venda",
      "Em pagamento", "Cupom fiscal aberto", "Gaveta aberta", "Horário de verão configurado"};
  std::vector<std::string> r;
  size_t i = 0;
  while (i <= status.size()) {
    size_t j = status.find(" | ", i);
    if (j == std::string::npos) j = status.size();
    const std::string p = rtl::Trim(status.substr(i, j - i));
    if (!p.empty() && std::find(std::begin(kNeutras), std::end(kNeutras), p) == std::end(kNeutras)) r.push_back(p);
    i = j + 3;
  }
  return r;
}

// A text that names no cause: the library's for a code the family's table
// lacks, or the printer's raw refusal.
bool TextoSemCausa(int codigo, const std::string& texto) {
  return texto.empty() || texto == "Erro não documentado" || texto == "Erro na impressora. Verifique status" ||
         texto == "Erro " + std::to_string(codigo) + " da impressora fiscal" || texto.rfind(".-", 0) == 0;
}

// A refusal that names what kept the printer from acting.
bool NomeiaCausa(const std::string& texto) {
  const std::string t = rtl::AnsiUpperCase(texto);
  for (const char* causa :
       {"SEM PAPEL", "FIM DO PAPEL", "FIM PAPEL", "TAMPA ABERTA", "REDUÇÃO Z", "FECHAMENTO NAO REALIZADO"})
    if (t.find(causa) != std::string::npos) return true;
  return false;
}

}  // namespace

bool VerificaErroECF() {
  if (!modulo) return false;
  const int codigo = e.codigoUltimoErro();
  if (codigo == 0) {
    UltimaRecusa() = {};
    return false;
  }
  std::string texto = Texto(e.obtemErro());
  // No answer: the status would get none either.
  if (codigo == -1 && TextoSemCausa(codigo, texto))
    texto = ComPalavras(texto, {"Impressora não responde"});
  else if (TextoSemCausa(codigo, texto))
    texto = ComPalavras(texto, PalavrasDoStatus());
  UltimaRecusa() = {texto, NomeiaCausa(texto)};
  vcl::MessageDlg("Erro na impressora fiscal:\r\n" + std::to_string(codigo) + " - " + texto, vcl::DlgType::Error,
                  vcl::DlgButtons::OK);
  return true;
}

bool TributacaoBiblioteca(const std::string& codigo, std::string& convertido) {
  auto digitos = [](const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (codigo.size() == 5 && codigo[2] == ',' && digitos(codigo.substr(0, 2)) && digitos(codigo.substr(3))) {
    convertido = "T" + codigo.substr(0, 2) + codigo.substr(3);
    return true;
  }
  if (codigo.size() == 5 && codigo[0] == 'S' && digitos(codigo.substr(1))) {
    convertido = codigo;
    return true;
  }
  if (codigo == "FF" || codigo == "II" || codigo == "NN") {
    convertido = codigo.substr(0, 1);
    return true;
  }
  if (codigo == "SN") {
    convertido = "N";
    return true;
  }
  return false;
}

// ---- the library path ----

namespace {

// The coupons and reports through the fiscal library, for the model VOZ.INI
// names.
class TImpressoraECF : public TImpressoraComum {
 public:
  bool AbreCupomECF() override;
  bool VendeItemECF(const venda::ItemFiscal& item) override;
  bool CancelaItemECF(const std::string& Numero, const std::string& Codigo, const std::string& Descricao,
                      const std::string& Aliquota, int Ocorrencia, double Valor) override;
  bool CancelaCupomECF(double valor) override;
  bool AbortaCupomECF() override;
  bool DescontoSubtotalECF(double valor) override;
  bool AcrescimoSubtotalECF(double valor) override;
  bool TotalizaCupomECF(double total) override;
  bool PagamentoCupomECF(venda::PagamentoECF forma, double valor) override;
  bool FechaCupomECF(bool avisa = true) override;
  std::string SemCupomFiscal() override;
  int NumeroCupomECF() override;
  venda::EstadoCupomECF EstadoCupom() override;
  std::string NumeroSerieECF() override;
  int ReducaoZPendente() override;
  void FechaPortaECF() override;

 protected:
  bool IdentificaECF() override;
  bool Falhou() override { return VerificaErroECF(); }
  bool ProgramaHorarioVeraoECF() override;
  void AtualizaTabelasECF() override;
  bool IniciaDiaECF() override;
  bool AliquotasECF(std::vector<TAliquota>& presentes, bool& semTipo) override;
  bool ProgramaAliquotaECF(const TAliquota& aliquota) override;
  bool LeituraXECF() override;
  bool ReducaoZECF() override;
  void LeituraXSerialECF(double& total) override;
};

// The item's tax code in the library's form; a code it cannot take is
// refused before anything is sent.
bool AliquotaDoItem(const std::string& codigo, std::string& aliquota) {
  if (TributacaoBiblioteca(codigo, aliquota)) return true;
  UltimaRecusa().ComCausa = true;
  vcl::MessageDlg("Código de tributação inválido: " + codigo, vcl::DlgType::Error, vcl::DlgButtons::OK);
  return false;
}

}  // namespace

bool TImpressoraECF::IdentificaECF() {
  core::TWinPdv& w = W();
  const std::string nome = core::NomeModeloECF(w.Ecf.Modelo);
  if (e.inicializaImpressora(Cp(nome).c_str()) != 0) {
    VerificaErroECF();
    return false;
  }
  e.definePortaSerial(static_cast<uint8_t>(core::NumeroPorta(core::ParamGerais.porta_ecf)));
  if (VerificaErroECF()) return false;
  // The printer rounds each line as the sale does.
  e.truncarArredondar(1);
  if (VerificaErroECF()) return false;
  // Each reading shows its own failure; judged one by one, so the serial's
  // success does not hide a failed printer number (recorded with every
  // sale) and no failure is shown twice.
  w.Ecf.NumeroImpressora = NumeroImpressoraECF();
  if (e.codigoUltimoErro() != 0) return false;
  w.Ecf.NumeroSerie = NumeroSerieECF();
  return e.codigoUltimoErro() == 0;
}

bool TImpressoraECF::ProgramaHorarioVeraoECF() {
  e.horarioDeVerao(core::ParamGerais.HorarioVerao ? 1 : 0);
  return !VerificaErroECF();
}

void TImpressoraECF::AtualizaTabelasECF() {
  e.atualizaTipoCNF();
  e.avaliarTributos();
}

bool TImpressoraECF::IniciaDiaECF() {
  e.iniciaDia(Cp(core::OperadorLogado.Nome).c_str());
  return !VerificaErroECF();
}

bool TImpressoraECF::AliquotasECF(std::vector<TAliquota>& presentes, bool& semTipo) {
  // Not judged here: some families report an empty rate table as an error.
  e.consultarTributosStr();
  presentes = ListaAliquotas(Texto(e.consultarTributosStr()), true);
  semTipo = Perfil().AliquotasSemTipo;
  return true;
}

bool TImpressoraECF::ProgramaAliquotaECF(const TAliquota& a) {
  e.cadastraTributo((std::string(1, a.Tipo) + rtl::FormatFloat("0000", a.Centesimos)).c_str());
  return !VerificaErroECF();
}

std::string TImpressoraECF::SemCupomFiscal() {
  if (!Perfil().SemCupom) return {};
  return "A impressora fiscal " + core::NomeModeloECF(W().Ecf.Modelo) + " não emite cupom fiscal pela biblioteca " +
         kBiblioteca + ": nenhuma venda pode ser feita com ela.\r\nInforme outro modelo de impressora fiscal.";
}

bool TImpressoraECF::AbreCupomECF() {
  // Refused before anything is sent: the library would take the coupon's
  // steps without printing them.
  if (const std::string motivo = SemCupomFiscal(); !motivo.empty()) {
    UltimaRecusa() = {motivo, true};
    vcl::MessageDlg(motivo, vcl::DlgType::Error, vcl::DlgButtons::OK);
    return false;
  }
  if (!ComecaCupom()) return false;
  e.abreCupomFiscal();
  return !VerificaErroECF();
}

bool TImpressoraECF::VendeItemECF(const venda::ItemFiscal& item) {
  if (!modulo) return NaoAtiva();
  std::string aliquota;
  if (!AliquotaDoItem(item.Tributacao, aliquota)) return false;
  Buffer codigo(item.Codigo), descricao(item.Nome), tributo(aliquota), unidade(item.Unidade);
  e.insereItemVenda(codigo.b, descricao.b, tributo.b, unidade.b, 1, item.Quantidade, item.Unitario, item.Desconto);
  if (VerificaErroECF()) return false;
  ++W().Ecf.ItensCupom;
  return true;
}

bool TImpressoraECF::CancelaItemECF(const std::string& Numero, const std::string& Codigo, const std::string& Descricao,
                                    const std::string& Aliquota, int Ocorrencia, double Valor) {
  if (!modulo) return NaoAtiva();
  std::string aliquota;
  if (!AliquotaDoItem(Aliquota, aliquota)) return false;
  Buffer numero(Numero), codigo(Codigo), descricao(Descricao), tributo(aliquota);
  e.cancelaDeterminadoItem(numero.b, codigo.b, descricao.b, tributo.b, static_cast<uint8_t>(Ocorrencia), Valor);
  if (VerificaErroECF()) return false;
  ++W().Ecf.ItensCancelados;
  return true;
}

bool TImpressoraECF::CancelaCupomECF(double valor) {
  if (!modulo) return NaoAtiva();
  const core::TWinPdv& w = W();
  // An open sale's coupon is aborted on every model: closing it would record
  // as sold a coupon the sale records as cancelled.
  if (w.Ecf.Ativa && w.Venda.Aberta)
    e.abortaCupomFiscal();
  else
    e.cancelaCupomFiscal(valor);
  return !VerificaErroECF();
}

bool TImpressoraECF::AbortaCupomECF() {
  if (!modulo) return NaoAtiva();
  e.abortaCupomFiscal();
  return !VerificaErroECF();
}

bool TImpressoraECF::DescontoSubtotalECF(double valor) {
  if (!modulo) return NaoAtiva();
  e.insereDesconto(valor);
  return !VerificaErroECF();
}

bool TImpressoraECF::AcrescimoSubtotalECF(double valor) {
  if (!modulo) return NaoAtiva();
  e.insereAcrescimo(valor);
  return !VerificaErroECF();
}

bool TImpressoraECF::TotalizaCupomECF(double total) {
  if (!modulo) return NaoAtiva();
  e.totalizaCupomFiscal(total);
  return !VerificaErroECF();
}

bool TImpressoraECF::PagamentoCupomECF(venda::PagamentoECF forma, double valor) {
  if (!modulo) return NaoAtiva();
  e.defineCondicaoPagamento(static_cast<uint8_t>(forma), valor);
  return !VerificaErroECF();
}

bool TImpressoraECF::FechaCupomECF(bool avisa) {
  if (!modulo) return avisa ? NaoAtiva() : false;
  e.fechaCupomFiscal();
  if (!avisa) return e.codigoUltimoErro() == 0;
  return !VerificaErroECF();
}

int TImpressoraECF::NumeroCupomECF() {
  contadorLido_ = false;
  if (!modulo) return NaoAtiva();
  const std::string t = rtl::Trim(Texto(e.obtemNumeroCupom()));
  if (VerificaErroECF()) return 0;
  // A family that gives no number gives no counter either.
  contadorLido_ = !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
  return Inteiro(t);
}

namespace {

// The open coupon as the model's status text tells it: 1 open, 0 not, -1
// the model does not say.
int CupomAbertoNoStatus(const core::TPerfilECF& perfil, const std::string& status) {
  if (!perfil.DizCupomAberto) return -1;
  if (perfil.Status == core::TStatusECF::Digitos) return !Digitos5(status) ? -1 : status[3] == '1' ? 1 : 0;
  for (const char* t : {"Em venda", "Cupom fiscal aberto", "Em pagamento"})
    if (status.find(t) != std::string::npos) return 1;
  for (const char* t : {"Impressora livre", "Em período de venda"})
    if (status.find(t) != std::string::npos) return 0;
  return -1;
}

// The open coupon's progress in the library's variables.
void AndamentoEmVariaveis(venda::EstadoCupomECF& r) {
  auto variavel = [](const char* nome, size_t tamanho) {
    const std::string v = Texto(e.leVariavel(nome));
    return e.codigoUltimoErro() == 0 ? Digitos(v, tamanho) : -1;
  };
  const int64_t itens = variavel("35|12", 4), subtotal = variavel("35|30", 14), pago = variavel("35|31", 14);
  if (itens < 0 || subtotal < 0 || pago < 0) return;
  r.Andamento = true;
  r.Itens = static_cast<int>(itens);
  r.Subtotal = subtotal;
  r.Pago = pago;
}

}  // namespace

venda::EstadoCupomECF TImpressoraECF::EstadoCupom() {
  venda::EstadoCupomECF r;
  if (!modulo) return r;
  const std::string numero = rtl::Trim(Texto(e.obtemNumeroCupom()));
  if (e.codigoUltimoErro() != 0 || numero.empty() || numero.find_first_not_of("0123456789") != std::string::npos)
    return r;
  const std::string status = rtl::Trim(Texto(e.lerStatus()));
  if (e.codigoUltimoErro() != 0) return r;
  const core::TPerfilECF& perfil = Perfil();
  const int aberto = CupomAbertoNoStatus(perfil, status);
  if (aberto < 0) return r;
  r.Lido = true;
  r.Coo = Inteiro(numero);
  r.Aberto = aberto == 1;
  if (r.Aberto && perfil.AndamentoEmVariaveis) AndamentoEmVariaveis(r);
  return r;
}

std::string TImpressoraECF::NumeroSerieECF() {
  if (!modulo) return NaoAtiva(), std::string();
  const std::string t = rtl::Trim(Texto(e.obtemNumeroSerie()));
  if (VerificaErroECF()) return {};
  return t;
}

bool TImpressoraECF::LeituraXECF() {
  e.leituraX();
  return !VerificaErroECF();
}

bool TImpressoraECF::ReducaoZECF() {
  e.reducaoZ();
  return !VerificaErroECF();
}

int TImpressoraECF::ReducaoZPendente() {
  if (!modulo) return -1;
  // Judged by its text: some families leave the last step's error standing.
  const std::string status = rtl::Trim(Texto(e.lerStatus()));
  if (status.empty() || status.find("Impressora não responde") != std::string::npos) return -1;
  const core::TPerfilECF& perfil = Perfil();
  // The printer's own reply ends with its day: 3 an earlier day's Z owed.
  if (perfil.Status == core::TStatusECF::Digitos) return !Digitos5(status) ? -1 : status[4] == '3' ? 1 : 0;
  if (status.find("Necessita redução Z") != std::string::npos) return 1;
  return perfil.DizReducaoPendente ? 0 : -1;
}

void TImpressoraECF::LeituraXSerialECF(double& total) {
  // Families that answer in a file leave the buffer empty; an earlier
  // reading's file must never be taken for this one.
  const std::filesystem::path arquivo = std::filesystem::path(pastaTrabalho) / "leituraX.fis";
  std::error_code ec;
  std::filesystem::remove(arquivo, ec);
  std::vector<char> buffer(1024, '\0');
  e.leituraXSerial(buffer.data());
  if (VerificaErroECF()) return;
  std::string texto = Texto(buffer.data());
  if (texto.empty()) {
    std::ifstream f(arquivo, std::ios::binary);
    texto = rtl::Cp1252ToUtf8(std::string(std::istreambuf_iterator<char>(f), {}));
  }
  if (!TotalDoTexto(texto, total)) {
    total = 0;
    vcl::MessageDlg("Não foi possível ler o totalizador geral da impressora fiscal.", vcl::DlgType::Information,
                    vcl::DlgButtons::OK);
  }
}

void TImpressoraECF::FechaPortaECF() {
  if (modulo) e.fechaPortaSerial();
}

// ---- the program's printer ----

namespace {

// The path VOZ.INI's Termica names, looked up here only: the direct
// library's, or the fiscal library's.
class TImpressoraPrograma final : public venda::ImpressoraRepassada {
 protected:
  venda::ImpressoraFiscal& Alvo() const override {
    static TImpressoraECF biblioteca;
    static TImpressoraBematech direta;
    if (core::Termica) return direta;
    return biblioteca;
  }
};

}  // namespace

venda::ImpressoraFiscal& Impressora() {
  static TImpressoraPrograma i;
  return i;
}

}  // namespace fiscal
