#include "pdv/fiscal/ecf.h"

#include <dlfcn.h>

#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "interfaces/bemafi32.h"
#include "pdv/core/modelo_ecf.h"
#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/tela_venda.h"
#include "pdv/core/utilitarios.h"
#include "pdv/core/vocabulario.h"
#include "pdv/core/winpdv.h"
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

struct Ligacao {
  const char* nome;
  void** slot;
};

void* modulo = nullptr;
Entradas e;
std::string pastaTrabalho;

// The direct library: its last return, judged by VerificaRetornoBematech.
int ultimoRetorno = 1;
int Retorno(int codigo) { return ultimoRetorno = codigo; }
// The texts of the last refusal shown, with the status words read after it;
// whether the printer (or VOZ before sending) certainly did not act on it.
std::string ultimaRecusa;
bool passoRecusado = false;
bool Direto() { return core::Termica; }

// The printer's payment names, programmed at the day's start, by slot.
const char* const kNomesPagamento[venda::kPagamentosECF] = {"DINHEIRO", "CHEQUE", "CARTAO", "CONVENIO", "PIX"};

// Each path's own check after a step.
bool Falhou() { return Direto() ? VerificaRetornoBematech() : VerificaErroECF(); }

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

// Texts to the library are Windows-1252; its answers are copied at once.
std::string Cp(const std::string& utf8) { return rtl::Utf8ToCp1252(utf8); }
std::string Texto(const char* cp1252) { return cp1252 ? rtl::Cp1252ToUtf8(cp1252) : std::string(); }

// A zero-filled buffer of 1024 bytes holding the text, as the library reads it.
struct Buffer {
  char b[1024] = {};
  explicit Buffer(const std::string& utf8) {
    const std::string t = Cp(utf8);
    std::memcpy(b, t.data(), std::min(t.size(), sizeof b - 1));
  }
};

bool NaoAtiva() {
  passoRecusado = true;
  vcl::ShowMessage("ECF não ativa!");
  return false;
}

// The fiscal work folder, found as the makers' libraries find it but from
// VOZ's own program folder (the installation's, links and all): VOZ_ECF_DIR,
// else the "dir=" line of vozecf.ini there, else the current folder.
std::string PastaFiscal() {
  if (std::string pasta = ecf::WorkFolderSetting(core::PastaPrograma()); !pasta.empty()) return pasta;
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

// Host hooks live in the library's C++ side; the same toolchain builds both.
void LigaHospedeiro() {
  using Gancho = void (*)(prymex::MessageHook);
  using Pasta = void (*)(const std::string&);
  auto gancho = reinterpret_cast<Gancho>(
      dlsym(modulo,
            "_ZN6prymex14SetMessageHookESt8functionIFvNS_11MessageKindERKNSt7__cxx1112basic_stringIcSt11char_"
            "traitsIcESaIcEEEEE"));
  auto pasta = reinterpret_cast<Pasta>(
      dlsym(modulo, "_ZN6prymex13SetWorkFolderERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"));
  if (gancho)
    gancho([](prymex::MessageKind k, const std::string& texto) {
      vcl::MessageDlg(texto, k == prymex::MessageKind::Error ? vcl::DlgType::Error : vcl::DlgType::Information,
                      vcl::DlgButtons::OK);
    });
  if (pasta) pasta(pastaTrabalho);
}

core::TWinPdv& W() { return *core::WinPdv; }

int Inteiro(const std::string& texto) { return rtl::StrToIntDef(rtl::Trim(texto), 0); }

// The serial X reading's text: the line of the grand total, cents last.
bool TotalDoTexto(const std::string& texto, double& total) {
  std::string linha;
  auto confere = [&](const std::string& l) {
    if (l.compare(0, 17, "TOTALIZADOR GERAL") != 0) return false;
    std::string d;
    for (char c : l)
      if (c >= '0' && c <= '9') d += c;
    if (d.size() < 2) d.insert(0, 2 - d.size(), '0');
    total = rtl::StrToFloatDef(d.substr(0, d.size() - 2) + "," + d.substr(d.size() - 2), 0);
    return true;
  };
  for (char c : texto + "\n") {
    if (c == '\r' || c == '\n' || c == '|') {
      if (confere(linha)) return true;
      linha.clear();
    } else {
      linha += c;
    }
  }
  return false;
}

}  // namespace

bool Ligada() { return modulo != nullptr; }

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

bool Bematech(core::TTipoImpressora m) {
  return m == core::tiBematech_I || m == core::tiBematech_II || m == core::tiBematech_II3 || m == core::tiBematech_IIM;
}

// Families whose status is the printer's own reply: paper, drawer, cover,
// document, day.
bool StatusCru(core::TTipoImpressora m) { return Bematech(m) || m == core::tiNCR_I || m == core::tiNCR_II; }

std::vector<std::string> PalavrasDoStatusCru(const std::string& s) {
  std::vector<std::string> r;
  if (s.size() != 5 || s.find_first_not_of("0123456789") != std::string::npos) return r;
  if (s[0] == '2') r.push_back("Impressora sem papel");
  if (s[0] == '1') r.push_back("Impressora com pouco papel");
  if (s[2] == '1') r.push_back("Tampa aberta");
  if (s[4] == '3') r.push_back("Necessita redução Z");
  return r;
}

// What the printer's status says of a refusal, read right after it: the
// family's words, without those that only tell the sale's own progress.
std::vector<std::string> PalavrasDoStatus() {
  const std::string status = rtl::Trim(Texto(e.lerStatus()));
  if (StatusCru(W().Ecf.Modelo)) return PalavrasDoStatusCru(status);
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
  for (const char* causa : {"SEM PAPEL", "FIM DO PAPEL", "FIM PAPEL", "TAMPA ABERTA", "REDUÇÃO Z"})
    if (t.find(causa) != std::string::npos) return true;
  return false;
}

std::string ComPalavras(std::string texto, const std::vector<std::string>& palavras) {
  for (const std::string& p : palavras) texto += "\r\n" + p;
  return texto;
}

}  // namespace

bool VerificaErroECF() {
  if (!modulo) return false;
  const int codigo = e.codigoUltimoErro();
  if (codigo == 0) {
    ultimaRecusa.clear();
    passoRecusado = false;
    return false;
  }
  std::string texto = Texto(e.obtemErro());
  if (TextoSemCausa(codigo, texto)) texto = ComPalavras(texto, PalavrasDoStatus());
  ultimaRecusa = texto;
  passoRecusado = NomeiaCausa(texto);
  vcl::MessageDlg("Erro na impressora fiscal:\r\n" + std::to_string(codigo) + " - " + texto, vcl::DlgType::Error,
                  vcl::DlgButtons::OK);
  return true;
}

bool RecusaPedeReducaoZ() { return rtl::AnsiUpperCase(ultimaRecusa).find("REDUÇÃO Z") != std::string::npos; }

bool RecusaComCausa() { return passoRecusado; }

bool VerificaRetornoBematech() {
  struct Mensagem {
    int codigo;
    const char* texto;
    bool erro;
  };
  static const Mensagem tabela[] = {
      {0, "Erro de Comunicação !", true},
      {-1, "Erro de Execução na Função. Verifique!", true},
      {-2, "Parâmetro Inválido !", true},
      {-3, "Alíquota não programada !", false},
      {-4, "Arquivo BEMAFI32.INI não encontrado. Verifique!", false},
      {-5, "Erro ao Abrir a Porta de Comunicação", true},
      {-6, "Impressora Desligada ou Desconectada", false},
      {-7, "Banco Não Cadastrado no Arquivo BEMAFI32.ini", false},
      {-8, "Erro ao Criar ou Gravar no Arquivo Retorno.txt ou Status.txt", true},
      {-18, "Não foi possível abrir arquivo INTPOS.001 !", false},
      {-19, "Parâmetro diferentes !", false},
      {-20, "Transação cancelada pelo Operador !", false},
      {-21, "A Transação não foi aprovada !", false},
      {-22, "Não foi possível terminal a Impressão !", false},
      {-23, "Não foi possível terminal a Operação !", false},
      {-24, "Forma de pagamento não programada.", false},
      {-25, "Totalizador não fiscal não programado.", false},
      {-26, "Transação já Efetuada !", false},
      {-28, "Não há Informações para serem Impressas !", false},
  };
  ultimaRecusa.clear();
  // Only a call without an answer may have been carried out.
  passoRecusado = ultimoRetorno != 0;
  if (ultimoRetorno == 1) return false;
  for (const Mensagem& m : tabela)
    if (m.codigo == ultimoRetorno) {
      std::string texto = m.texto;
      // A refusal in the printer's state says which only in the status.
      if (ultimoRetorno == -1) {
        int ack = 0, st1 = 0, st2 = 0;
        if (Bematech_FI_VerificaEstadoImpressora(&ack, &st1, &st2) == 1) {
          std::vector<std::string> palavras;
          if (st1 & 128) palavras.push_back("Impressora sem papel");
          if (st1 & 64) palavras.push_back("Impressora com pouco papel");
          if (st2 & 8) palavras.push_back("Necessita redução Z");
          texto = ComPalavras(texto, palavras);
        }
      }
      ultimaRecusa = texto;
      vcl::MessageDlg(texto, m.erro ? vcl::DlgType::Error : vcl::DlgType::Information, vcl::DlgButtons::OK);
    }
  return true;
}

int UltimoRetornoBematech() { return ultimoRetorno; }
void DefineRetornoBematech(int codigo) { ultimoRetorno = codigo; }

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

// ---- the printer of the sale road ----

bool TImpressoraECF::Carregada() const { return Ligada(); }

bool TImpressoraECF::InicializaECF(bool configura) {
  if (!modulo) return NaoAtiva();
  core::TWinPdv& w = W();
  if (Direto()) {
    std::string porta;
    if (!rtl::Trim(core::ParamGerais.porta_ecf).empty()) core::PortaBematech(core::ParamGerais.porta_ecf, porta);
    w.Ecf.NumeroSerie = NumeroSerieECF();
    if (VerificaRetornoBematech()) return false;
  } else {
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
    if (e.codigoUltimoErro() != 0) return false;
  }

  bool iniciado = false;
  if (core::TabEmpresa) {
    if (bde::TTable* cxp = core::TabEmpresa->Tabela("TbCxp"); cxp && cxp->Active()) {
      cxp->Refresh();
      const bde::Variant hoje(static_cast<double>(w.DataHoje));
      const bde::Variant serie(w.Ecf.NumeroSerie);
      iniciado = cxp->Locate("dta_cxp;maq_cxp;flg_cxp", {hoje, serie, bde::Variant(std::string("A"))});
      if (iniciado && cxp->Locate("dta_cxp;maq_cxp;flg_cxp;sta_cxp",
                                  {hoje, serie, bde::Variant(std::string("F")), bde::Variant(std::string("S"))})) {
        w.Ecf.Encerrada = true;
        w.Ecf.Ativa = false;
        vcl::MessageDlg("ECF já foi encerrada para este dia!", vcl::DlgType::Information, vcl::DlgButtons::OK);
        FechaPortaECF();
        e.finalizaImpressora();
        return false;
      }
    }
  }
  if (iniciado || !configura) {
    if (configura) {
      ConfiguraCondicoesECF();
      ConfiguraTiposCNFECF();
      if (!Direto()) {
        e.atualizaTipoCNF();
        e.avaliarTributos();
      }
    }
    return true;
  }
  if (!Direto()) {
    e.horarioDeVerao(core::ParamGerais.HorarioVerao ? 1 : 0);
    if (VerificaErroECF()) return false;
  } else if (core::ParamGerais.HorarioVerao) {
    Retorno(Bematech_FI_ProgramaHorarioVerao());
    if (VerificaRetornoBematech()) return false;
  }
  ConfiguraCondicoesECF();
  if (Falhou()) return false;
  ConfiguraTiposCNFECF();
  if (Falhou()) return false;
  // The synchronisation judges each rate it programs itself; what the
  // library keeps after it may be its reading's, and some families end a
  // complete reading of the rate table with an error.
  if (!SincronizaAliquotasECF()) return false;
  // The direct printer has no day-opening command.
  if (!Direto()) e.iniciaDia(Cp(core::OperadorLogado.Nome).c_str());
  return !VerificaErroECF();
}

bool TImpressoraECF::ConfiguraCondicoesECF() {
  for (int i = 0; i < venda::kPagamentosECF; ++i)
    e.configuraCondicaoPagamento(static_cast<uint8_t>(i + 1), kNomesPagamento[i]);
  return true;
}

bool TImpressoraECF::ConfiguraTiposCNFECF() {
  static const char* const nomes[] = {"SUPRIMENTO", "SANGRIA", "PAGAMENTOS", "RECEBIMENTOS"};
  for (uint8_t i = 0; i < 4; ++i) e.configuraTipoCNF(i + 1, nomes[i]);
  return true;
}

bool TImpressoraECF::SincronizaAliquotasECF() {
  const core::TTipoImpressora modelo = W().Ecf.Modelo;
  std::string texto;
  if (Direto()) {
    // Room for all 16 positions: four digits and a separator each.
    char lista[81];
    std::memset(lista, ' ', 80);
    lista[80] = '\0';
    Retorno(Bematech_FI_RetornoAliquotas(lista));
    if (VerificaRetornoBematech()) return false;
    texto = Texto(lista);
  } else {
    // Not judged here: some families report an empty rate table as an error.
    e.consultarTributosStr();
    texto = Texto(e.consultarTributosStr());
  }
  // Every rate the printer lists holds a position, a zero rate included. The
  // direct printer's entries are digits then a separator, with no kind.
  const size_t deslocamento = Direto() ? 0 : 1;
  std::vector<TAliquota> presentes;
  for (size_t i = 0; i + 5 <= texto.size(); i += 5) {
    const std::string d = texto.substr(i + deslocamento, 4);
    if (!std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    // This family's reading lists all its registers, an unused one as 0000.
    if (modelo == core::tiElgin && d == "0000") continue;
    const char tipo = Direto() ? 'T' : texto[i] == 'S' ? 'S' : texto[i] == 'T' ? 'T' : ' ';
    presentes.push_back({tipo, std::stoi(d)});
  }
  std::vector<TAliquota> desejadas;
  auto deseja = [&](char tipo, double taxa) {
    const TAliquota a{tipo, static_cast<int>(std::lround(taxa * 100))};
    if (std::find(desejadas.begin(), desejadas.end(), a) == desejadas.end()) desejadas.push_back(a);
  };
  if (core::TabPadroes && core::TabPadroes->TbMted.Active()) {
    bde::TTable& m = core::TabPadroes->TbMted;
    for (m.First(); !m.Eof(); m.Next()) {
      deseja('T', m.FieldByName("icm_mte")->AsFloat());
      const double iss = m.FieldByName("iss_mte")->AsFloat();
      if (iss > 0) deseja('S', iss);
    }
  }
  // These readings give every rate as ICMS: an ISS rate is known by value.
  const bool semTipo = Direto() || modelo == core::tiElgin || modelo == core::tiUrano || modelo == core::tiSchalter_24;
  std::vector<TAliquota> faltam;
  for (const TAliquota& a : desejadas) {
    const bool ha = std::any_of(presentes.begin(), presentes.end(), [&](const TAliquota& p) {
      return p.Centesimos == a.Centesimos && (p.Tipo == a.Tipo || (semTipo && a.Tipo == 'S'));
    });
    if (!ha) faltam.push_back(a);
  }
  if (!faltam.empty() && 16 - static_cast<int>(presentes.size()) < static_cast<int>(faltam.size())) {
    vcl::MessageDlg(
        "Problemas na inicialização da Impressora Fiscal\r\nExistem alíquotas cadastradas nos Modelos "
        "Tributários\r\nque não poderão ser cadastradas na ECF porque o limite\r\nmáximo de alíquotas da "
        "ECF já foi ou sería excedido!",
        vcl::DlgType::Information, vcl::DlgButtons::OK);
    return false;
  }
  for (const TAliquota& a : faltam) {
    if (a.Tipo == 'S' && modelo == core::tiNCR_I) continue;
    const std::string digitos = rtl::FormatFloat("0000", a.Centesimos);
    if (Direto()) {
      const std::string taxa = digitos.substr(0, 2) + "," + digitos.substr(2);
      Retorno(Bematech_FI_ProgramaAliquota(taxa.c_str(), a.Tipo == 'S' ? 1 : 0));
      if (VerificaRetornoBematech()) return false;
    } else {
      // The library keeps only its last call's error: a rate refused before
      // others were taken would otherwise pass for programmed.
      e.cadastraTributo((std::string(1, a.Tipo) + digitos).c_str());
      if (VerificaErroECF()) return false;
    }
  }
  return true;
}

bool TImpressoraECF::AbreCupomECF() {
  if (!modulo) return NaoAtiva();
  W().Ecf.ItensCupom = 0;
  W().Ecf.ItensCancelados = 0;
  descontoDireto_ = acrescimoDireto_ = 0;
  e.limpaInformePublicitario();
  if (!Direto()) {
    e.abreCupomFiscal();
    return !VerificaErroECF();
  }
  const venda::ConsumidorECF& c = Consumidor;
  const std::string nome = rtl::Copy(c.Nome, 1, 30);
  const std::string endereco =
      rtl::Copy(core::RetiraAcentos(c.Endereco) + " " + c.Numero + " " + c.Cidade + " " + c.UF, 1, 80);
  DocumentoCupom = !rtl::Trim(c.Documento).empty() ? rtl::Trim(c.Documento) : !rtl::Trim(c.CGC).empty() ? c.CGC : c.CPF;
  Retorno(Bematech_FI_AbreCupomMFD(Cp(DocumentoCupom).c_str(), Cp(nome).c_str(), Cp(endereco).c_str()));
  Consumidor.Documento.clear();
  if (VerificaRetornoBematech()) return false;
  return !VerificaErroECF();
}

bool TImpressoraECF::VendeItemECF(const venda::ItemFiscal& item) {
  if (!modulo) return NaoAtiva();
  std::string aliquota;
  if (!Direto() && !TributacaoBiblioteca(item.Tributacao, aliquota)) {
    passoRecusado = true;
    vcl::MessageDlg("Código de tributação inválido: " + item.Tributacao, vcl::DlgType::Error, vcl::DlgButtons::OK);
    return false;
  }
  if (Direto()) {
    // The sale's own tax code; quantity with up to four decimals.
    const std::string quantidade = rtl::CurrToStr(rtl::Currency::FromDouble(item.Quantidade));
    const std::string preco = rtl::FormatCurr("#,##.00", rtl::Currency::FromDouble(item.Unitario));
    const std::string desconto = rtl::FormatCurr("#0.00", rtl::Currency::FromDouble(item.Desconto));
    Retorno(Bematech_FI_VendeItem(Cp(item.Codigo).c_str(), Cp(rtl::Copy(item.Nome, 1, 29)).c_str(),
                                  Cp(item.Tributacao).c_str(), "I", quantidade.c_str(), 2, preco.c_str(), "$",
                                  desconto.c_str()));
    if (VerificaRetornoBematech()) return false;
  } else {
    Buffer codigo(item.Codigo), descricao(item.Nome), tributo(aliquota), unidade(item.Unidade);
    e.insereItemVenda(codigo.b, descricao.b, tributo.b, unidade.b, 1, item.Quantidade, item.Unitario, item.Desconto);
    if (VerificaErroECF()) return false;
  }
  ++W().Ecf.ItensCupom;
  return true;
}

bool TImpressoraECF::CancelaItemECF(const std::string& Numero, const std::string& Codigo, const std::string& Descricao,
                                    const std::string& Aliquota, int Ocorrencia, double Valor) {
  if (!modulo) return NaoAtiva();
  if (Direto()) {
    Retorno(Bematech_FI_CancelaItemGenerico(Cp(Numero).c_str()));
    if (VerificaRetornoBematech()) return false;
    ++W().Ecf.ItensCancelados;
    return true;
  }
  std::string aliquota;
  if (!TributacaoBiblioteca(Aliquota, aliquota)) {
    passoRecusado = true;
    vcl::MessageDlg("Código de tributação inválido: " + Aliquota, vcl::DlgType::Error, vcl::DlgButtons::OK);
    return false;
  }
  Buffer numero(Numero), codigo(Codigo), descricao(Descricao), tributo(aliquota);
  e.cancelaDeterminadoItem(numero.b, codigo.b, descricao.b, tributo.b, static_cast<uint8_t>(Ocorrencia), Valor);
  if (VerificaErroECF()) return false;
  ++W().Ecf.ItensCancelados;
  return true;
}

bool TImpressoraECF::CancelaCupomECF(double valor) {
  if (!modulo) return NaoAtiva();
  const core::TWinPdv& w = W();
  // The direct printer cancels the open coupon, or else the last one; the
  // library's abort would never reach it.
  if (Direto()) return CancelaDireto();
  // An open sale's coupon is aborted on every model: closing it would record
  // as sold a coupon the sale records as cancelled.
  if (w.Ecf.Ativa && w.Venda.Aberta)
    e.abortaCupomFiscal();
  else
    e.cancelaCupomFiscal(valor);
  return !VerificaErroECF();
}

bool TImpressoraECF::CancelaDireto() {
  const venda::ConsumidorECF& c = Consumidor;
  const std::string endereco = core::RetiraAcentos(c.Endereco) + " " + c.Numero;
  Retorno(Bematech_FI_CancelaCupomMFD(Cp(DocumentoCupom).c_str(), Cp(c.Nome).c_str(), Cp(endereco).c_str()));
  return !VerificaRetornoBematech();
}

bool TImpressoraECF::AbortaCupomECF() {
  if (!modulo) return NaoAtiva();
  if (Direto()) return CancelaDireto();
  e.abortaCupomFiscal();
  return !VerificaErroECF();
}

bool TImpressoraECF::DescontoSubtotalECF(double valor) {
  if (!modulo) return NaoAtiva();
  if (Direto()) {
    // Sent with the total, as one step of the direct printer.
    descontoDireto_ = valor;
    return true;
  }
  e.insereDesconto(valor);
  return !VerificaErroECF();
}

bool TImpressoraECF::AcrescimoSubtotalECF(double valor) {
  if (!modulo) return NaoAtiva();
  if (Direto()) {
    acrescimoDireto_ = valor;
    return true;
  }
  e.insereAcrescimo(valor);
  return !VerificaErroECF();
}

bool TImpressoraECF::TotalizaCupomECF(double total) {
  if (!modulo) return NaoAtiva();
  if (Direto()) {
    const std::string desconto = rtl::FormatCurr("#0.00", rtl::Currency::FromDouble(descontoDireto_));
    const std::string acrescimo = rtl::FormatCurr("#0.00", rtl::Currency::FromDouble(acrescimoDireto_));
    Retorno(Bematech_FI_TotalizaCupomMFD(desconto.c_str(), acrescimo.c_str()));
    if (VerificaRetornoBematech()) return false;
    descontoDireto_ = acrescimoDireto_ = 0;
    return true;
  }
  e.totalizaCupomFiscal(total);
  return !VerificaErroECF();
}

bool TImpressoraECF::PagamentoCupomECF(venda::PagamentoECF forma, double valor) {
  if (!modulo) return NaoAtiva();
  if (Direto()) {
    const std::string v = rtl::FormatCurr("#0.00", rtl::Currency::FromDouble(valor));
    Retorno(Bematech_FI_PagamentoCupomMFD(kNomesPagamento[static_cast<int>(forma) - 1], v.c_str()));
    return !VerificaRetornoBematech();
  }
  e.defineCondicaoPagamento(static_cast<uint8_t>(forma), valor);
  return !VerificaErroECF();
}

bool TImpressoraECF::FechaCupomECF(bool avisa) {
  if (!modulo) return avisa ? NaoAtiva() : false;
  if (Direto()) {
    Retorno(Bematech_FI_FechaCupomMFD());
    return avisa ? !VerificaRetornoBematech() : ultimoRetorno == 1;
  }
  e.fechaCupomFiscal();
  if (!avisa) return e.codigoUltimoErro() == 0;
  return !VerificaErroECF();
}

int TImpressoraECF::NumeroCupomECF() {
  if (!modulo) return NaoAtiva();
  if (Direto()) {
    char numero[] = "      ";
    Retorno(Bematech_FI_NumeroCupom(numero));
    if (VerificaRetornoBematech()) return 0;
    return Inteiro(numero);
  }
  const std::string t = Texto(e.obtemNumeroCupom());
  if (VerificaErroECF()) return 0;
  return Inteiro(t);
}

namespace {

// The open coupon as the family's status text tells it: 1 open, 0 not, -1
// the family does not say.
int CupomAbertoNoStatus(core::TTipoImpressora modelo, const std::string& status) {
  switch (modelo) {
    case core::tiBematech_I:
    case core::tiBematech_II:
    case core::tiBematech_II3:
    case core::tiBematech_IIM:
      // The printer's own reply: paper, drawer, cover, document, day.
      if (status.size() != 5 || status.find_first_not_of("0123456789") != std::string::npos) return -1;
      return status[3] == '1' ? 1 : 0;
    case core::tiSchalter_24:
    case core::tiSchalter_30:
      for (const char* t : {"Em venda", "Cupom fiscal aberto", "Em pagamento"})
        if (status.find(t) != std::string::npos) return 1;
      for (const char* t : {"Impressora livre", "Em período de venda"})
        if (status.find(t) != std::string::npos) return 0;
      return -1;
    default:
      return -1;
  }
}

}  // namespace

namespace {

// Digits only, of the length asked; -1 otherwise.
int64_t Digitos(const std::string& texto, size_t tamanho) {
  const std::string t = rtl::Trim(texto);
  if (t.empty() || t.size() > tamanho || t.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoll(t);
}

// The open coupon's progress in the Bematech family's variables.
void AndamentoBematech(venda::EstadoCupomECF& r) {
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

// The direct printer's coupon counter, status and open coupon, read without
// touching the return a step left.
venda::EstadoCupomECF EstadoDireto() {
  venda::EstadoCupomECF r;
  char numero[] = "      ";
  int ack = 0, st1 = 0, st2 = 0;
  if (Bematech_FI_NumeroCupom(numero) != 1 || Digitos(numero, 6) < 0) return r;
  if (Bematech_FI_VerificaEstadoImpressora(&ack, &st1, &st2) != 1 || ack != 6) return r;
  r.Lido = true;
  r.Coo = static_cast<int>(Digitos(numero, 6));
  r.Aberto = (st1 & 2) != 0;
  if (!r.Aberto) return r;
  char item[] = "    ";
  char subtotal[] = "              ", pago[] = "              ";
  if (Bematech_FI_UltimoItemVendido(item) != 1 || Bematech_FI_SubTotal(subtotal) != 1 ||
      Bematech_FI_ValorPagoCupomMFD(pago) != 1)
    return r;
  const int64_t i = Digitos(item, 4), s = Digitos(subtotal, 14), p = Digitos(pago, 14);
  if (i < 0 || s < 0 || p < 0) return r;
  r.Andamento = true;
  r.Itens = static_cast<int>(i);
  r.Subtotal = s;
  r.Pago = p;
  return r;
}

}  // namespace

venda::EstadoCupomECF TImpressoraECF::EstadoCupom() {
  venda::EstadoCupomECF r;
  if (!modulo) return r;
  if (Direto()) return EstadoDireto();
  const std::string numero = rtl::Trim(Texto(e.obtemNumeroCupom()));
  if (e.codigoUltimoErro() != 0 || numero.empty() || numero.find_first_not_of("0123456789") != std::string::npos)
    return r;
  const std::string status = rtl::Trim(Texto(e.lerStatus()));
  if (e.codigoUltimoErro() != 0) return r;
  const int aberto = CupomAbertoNoStatus(W().Ecf.Modelo, status);
  if (aberto < 0) return r;
  r.Lido = true;
  r.Coo = Inteiro(numero);
  r.Aberto = aberto == 1;
  if (r.Aberto && Bematech(W().Ecf.Modelo)) AndamentoBematech(r);
  return r;
}

std::string TImpressoraECF::NumeroSerieECF() {
  if (!modulo) return NaoAtiva(), std::string();
  if (Direto()) {
    // The caller judges the return.
    char serie[21];
    std::memset(serie, ' ', 20);
    serie[20] = '\0';
    Retorno(Bematech_FI_NumeroSerieMFD(serie));
    return rtl::Trim(Texto(serie));
  }
  const std::string t = rtl::Trim(Texto(e.obtemNumeroSerie()));
  if (VerificaErroECF()) return {};
  return t;
}

int TImpressoraECF::NumeroImpressoraECF() {
  if (!modulo) return NaoAtiva();
  const std::string t = Texto(e.obtemNumeroImpressora());
  if (VerificaErroECF()) return 0;
  return Inteiro(t);
}

bool TImpressoraECF::EmiteLeituraX() {
  if (vcl::MessageDlg("Confirma a impressão da \"Leitura X\" ?", vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo) !=
      vcl::ModalResult::Yes)
    return false;
  if (!modulo) return NaoAtiva();
  if (Direto()) {
    Retorno(Bematech_FI_LeituraX());
    return !VerificaRetornoBematech();
  }
  e.leituraX();
  return !VerificaErroECF();
}

void TImpressoraECF::EmiteReducaoZ() {
  if (vcl::MessageDlg("Confirma a emissão da \"Redução Z\" ?", vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo) !=
      vcl::ModalResult::Yes)
    return;
  if (!modulo) {
    NaoAtiva();
    return;
  }
  if (Direto()) {
    Retorno(Bematech_FI_ReducaoZ(nullptr, nullptr));
    VerificaRetornoBematech();
    return;
  }
  e.reducaoZ();
  VerificaErroECF();
}

int TImpressoraECF::ReducaoZPendente() {
  if (!modulo || Direto()) return -1;
  const std::string status = Texto(e.lerStatus());
  if (e.codigoUltimoErro() != 0) return -1;
  if (status.find("Necessita redução Z") != std::string::npos) return 1;
  // The families whose status text names the pending Z; the printer's raw
  // reply (Bematech, NCR) is not read here.
  const core::TTipoImpressora m = W().Ecf.Modelo;
  const bool diz = m == core::tiSweda || m == core::tiSchalter_24 || m == core::tiSchalter_30 || m == core::tiElgin ||
                   (m >= core::tiZanthus_2e && m <= core::tiZanthus_QZ_1000);
  return diz ? 0 : -1;
}

void TImpressoraECF::LeTotalizadorGeral(double& total, const std::string&) {
  total = 0;
  if (!modulo) {
    vcl::MessageDlg("Não foi possível executar leitura X na impressora fiscal.\r\nECF não está ativa!",
                    vcl::DlgType::Information, vcl::DlgButtons::OK);
    return;
  }
  if (Direto()) {
    LeRetornoBematech(total);
    return;
  }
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

// The direct printer's serial X reading, whose total is in Retorno.txt of
// BEMAFI32.ini's Path; an earlier reading's file is never taken.
void TImpressoraECF::LeRetornoBematech(double& total) {
  std::string pasta;
  core::CaminhoBematech("", pasta);
  const std::filesystem::path arquivo = std::filesystem::path(pasta) / "Retorno.txt";
  std::error_code ec;
  std::filesystem::remove(arquivo, ec);
  Retorno(Bematech_FI_LeituraXSerial());
  if (VerificaRetornoBematech() || !std::filesystem::exists(arquivo, ec)) return;
  std::ifstream f(arquivo, std::ios::binary);
  if (!f) {
    vcl::MessageDlg("Erro na leitura X.\r\nNão foi possível abrir arquivo gravado pela impressora!",
                    vcl::DlgType::Error, vcl::DlgButtons::OK);
    return;
  }
  if (!TotalDoTexto(rtl::Cp1252ToUtf8(std::string(std::istreambuf_iterator<char>(f), {})), total)) total = 0;
}

void TImpressoraECF::FechaPortaECF() {
  if (Direto()) {
    Retorno(Bematech_FI_FechaPortaSerial());
    VerificaRetornoBematech();
    return;
  }
  if (modulo) e.fechaPortaSerial();
}

void TImpressoraECF::LiberaECF() { fiscal::LiberaECF(); }

TImpressoraECF& Impressora() {
  static TImpressoraECF i;
  return i;
}

}  // namespace fiscal
