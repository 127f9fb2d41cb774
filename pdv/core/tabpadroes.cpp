/*
 * Builds and opens the standard tables that belong to no company and provides lookups over them.
 * The constructor names each component and its file, puts DonoPadroes in front of the previous
 * semaphore-owner hook and sets the operator-data hook; the destructor undoes each only while it
 * is still this instance's. TabPadroesCreate picks the data folder with the writable-folder probe.
 * It then opens the dictionary, the caption query and the structure-version table in order, checks
 * the other structures and opens the rest, adding a default operator when TbOpr is empty. The
 * Localiza methods search by name or code and fall back to a pick list.
 */
#include "pdv/core/tabpadroes.h"

#include <fcntl.h>
#include <unistd.h>

#include <exception>
#include <random>
#include <vector>

#include "interfaces/tavro.h"
#include "pdv/core/dados_util.h"
#include "pdv/core/dicionario.h"
#include "pdv/core/estrutura.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/selecao.h"
#include "pdv/core/semaforo.h"
#include "pdv/core/sessao.h"
#include "pdv/core/status.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabmend_import.h"
#include "pdv/core/tavro_calls.h"
#include "pdv/core/utilitarios.h"
#include "pdv/core/winpdv.h"
#include "platform/ini/inifile.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/dialogs.h"

namespace core {

TTabPadroes* TabPadroes = nullptr;
// Both stay 0 until LeCasasDecimais reads the company's places.
uint8_t CasasDecimaisQuantidade = 0;
uint8_t CasasDecimaisValor = 0;
// Stays "0.00" until TabPadroesCreate sets it from VersaoArquivo.
std::string VersaoPrograma = "0.00";

namespace {

// The probe name joins the resolved folder, the digits of the current time, the host, the process
// id and a random number, so parallel processes do not pick the same name. O_EXCL turns an
// existing name into a failure instead of reusing that file. On success the probe is closed and
// deleted.
bool SondaReal(const std::string& pasta) {
  // Creating the file is the test: a folder that is missing, is not a folder or is out of reach
  // refuses it.
  static const std::string host = [] {
    // The host name is read once per process. The buffer keeps its last byte zero, so a truncated
    // name stays terminated.
    char h[64] = {0};
    gethostname(h, sizeof h - 1);
    return std::string(h);
  }();
  thread_local std::random_device rd;
  const std::string nome = rtl::ResolvePath(IncluiBarra(pasta)) +
                           SomenteDigitos(rtl::FormatDateTime("yyyymmddhhnnss", rtl::Now())) + "-" + host + "-" +
                           std::to_string(getpid()) + "-" + std::to_string(rd()) + ".txt";
  const int fd = ::open(nome.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(nome.c_str());
  return true;
}

// Owners of the semaphore names: the standard tables belong to no company.
int DonoPadroes(const std::string& nome);
int (*DonoAnterior)(const std::string&) = nullptr;

// Standard tables own their semaphore names as owner 0. Any other name goes to the hook the
// constructor replaced, or gives -2 when there is none.
int DonoPadroes(const std::string& nome) {
  if (TabPadroes && TabPadroes->Componente(nome)) return 0;
  return DonoAnterior ? DonoAnterior(nome) : -2;
}

// Installed as Ganchos.DadosOperador. It returns false while the module is missing, TbOpr is
// closed or the code is absent. Otherwise nom_opr, dep_opr and fon_opr fill the outputs, and the
// table is left on that row.
bool DadosOperadorPadroes(int codigo, std::string& nome, std::string& dep, std::string& ramal) {
  if (!TabPadroes || !TabPadroes->TbOpr.Active()) return false;
  bde::TTable& t = TabPadroes->TbOpr;
  if (!t.Locate("cod_opr", bde::Variant(int64_t{codigo}))) return false;
  nome = t.FieldByName("nom_opr")->AsString();
  dep = t.FieldByName("dep_opr")->AsString();
  ramal = t.FieldByName("fon_opr")->AsString();
  return true;
}

// Callers return right after this, so nothing runs past the requested end.
void Fim(const std::string& mensagem, const std::exception& e) {
  TrataErro(mensagem, e);
  SolicitaFim();
}

}  // namespace

bool TestaDiretorioGravavel(const std::string& pasta) {
  return Ganchos.SondaGravavel ? Ganchos.SondaGravavel(pasta) : SondaReal(pasta);
}

// Reads the program INI on each call and gives "MASTER" when the key is missing.
std::string PalavraOperadorPadrao() {
  return ini::TIniFile(ArquivoIniPrograma()).ReadString("CONFIG", "OPERADOR_PADRAO", "MASTER");
}

TTabPadroes::TTabPadroes() {
  struct {
    bde::TTable* t;
    const char* nome;
    const char* arquivo;
  } componentes[] = {{&TbEmp, "TbEmp", "TbEmp.db"},          {&TbOpr, "TbOpr", "TbOpr.db"},
                     {&TbCtd, "TbCtd", "TbCtd.db"},          {&TbNiv, "TbNiv", "TbNiv.db"},
                     {&TbNat, "TbNat", "TbNat.db"},          {&TbStr, "TbStr", "TbStr.db"},
                     {&TbMod, "TbMod", "TbMod.db"},          {&TbMte, "TbMte", "TbMte.db"},
                     {&TbMted, "TbMted", "TbMted.db"},       {&TbVerEstru, "TbVerEstru", "TbVerEstru.db"},
                     {&TbOprLog, "TbOprLog", "TbOprLog.db"}, {&TbOprLog1, "TbOprLog1", "TbOprLog.db"},
                     {&TbStrD, "TbStrD", "TbStrD.db"},       {&TbSt, "TbSt", "TbSt.db"}};
  // TbOprLog and TbOprLog1 are two components on the same file, TbOprLog.db.
  for (auto& c : componentes) {
    c.t->Name = c.nome;
    c.t->TableName = c.arquivo;
  }
  QDesCampo.Name = "QDesCampo";
  TbEmp.AfterOpen = [this](bde::TDataSet&) { TbEmpAfterOpen(); };
  TabPadroes = this;
  ++GeracaoModulos;
  // The check keeps the hook from becoming its own predecessor when a second module is made. The
  // operator hook below, by contrast, is overwritten unconditionally.
  if (Ganchos.DonoComponente != DonoPadroes) {
    DonoAnterior = Ganchos.DonoComponente;
    Ganchos.DonoComponente = DonoPadroes;
  }
  Ganchos.DadosOperador = DadosOperadorPadroes;
}

TTabPadroes::~TTabPadroes() {
  if (TabPadroes == this) TabPadroes = nullptr;
  ++GeracaoModulos;
  // Hooks are put back only while they still point to this module's functions, so a hook installed
  // by a later module survives.
  if (Ganchos.DonoComponente == DonoPadroes) Ganchos.DonoComponente = DonoAnterior;
  DonoAnterior = nullptr;
  if (Ganchos.DadosOperador == DadosOperadorPadroes) Ganchos.DadosOperador = nullptr;
}

// The search matches the component Name, not the file name, so "TbOprLog1" is found even though it
// shares TbOprLog.db.
bde::TTable* TTabPadroes::Componente(const std::string& nome) {
  for (bde::TTable* t : {&TbEmp, &TbOpr, &TbCtd, &TbNiv, &TbNat, &TbStr, &TbMod, &TbMte, &TbMted, &TbVerEstru,
                         &TbOprLog, &TbOprLog1, &TbStrD, &TbSt})
    if (rtl::SameText(t->Name, nome)) return t;
  return nullptr;
}

void TTabPadroes::TbEmpAfterOpen() {
  if (auto* f = TbEmp.FindField("cod_emp")) f->DisplayFormat = "000";
}

void TTabPadroes::TabPadroesCreate() {
  VersaoPrograma = VersaoArquivo();
  vcl::HourglassCursor ampulheta;
  MostraStatus("Verificando modo de abertura dos arquivos...");
  std::string dados;
  int local = 0;
  // LOCAL is preferred; falling back to path_pdv sets WinPdv's GravacaoLocal to 1. When neither is
  // writable, the empty text after the message ends the status run.
  if (TestaDiretorioGravavel(ParamGerais.LOCAL)) {
    dados = ParamGerais.LOCAL;
  } else if (TestaDiretorioGravavel(ParamGerais.path_pdv)) {
    dados = ParamGerais.path_pdv;
    local = 1;
  } else {
    vcl::MessageDlg("Não foi possível abrir os arquivos do VOZ no caminho: \r\n" + ParamGerais.path_pdv,
                    vcl::DlgType::Information, vcl::DlgButtons::OK);
    SolicitaFim();
    MostraStatus("");
    return;
  }
  if (WinPdv) WinPdv->GravacaoLocal = local;
  // TabEmpresaCreate writes its verification log under this folder when it is set.
  DiretorioDados = dados;
  tavro::SetSaltFolder(dados + "Tabelas");
  MostraStatus("");

  const std::string tabelas = dados + "Tabelas";
  // The dictionary and its detail.
  struct Dicionario {
    bde::TTable* t;
    const char* arquivo;
    const char* status;
    const char* falha;
  } dicionarios[] = {{&TbStr, "TbStr.db", "Abrindo Dicionário de Dados",
                      "Não foi possível abrir Dicionário de Dados. Impossível continuar a aplicação!"},
                     {&TbStrD, "TbStrD.db", "Abrindo Dicionário de Dados Detalhe",
                      "Não foi possível abrir Dicionário de Dados Detalhe. Impossível continuar a aplicação!"}};
  // TbStr is handled before TbStrD. For each, a missing file stops with one message; otherwise the
  // file check runs and then the open. VersaoDicionario comes from the first row of TbStr.
  for (const auto& d : dicionarios) {
    if (!rtl::FileExists(tabelas + "/" + d.arquivo)) {
      vcl::ShowMessage("Não foi possível localizar Dicionário de Dados em " + dados + "Tabelas." + "\r\n" +
                       " Impossível continuar a aplicação!");
      SolicitaFim();
      return;
    }
    d.t->DatabaseName = tabelas;
    if (!VerificaArquivoTabela(tabelas + "/" + d.arquivo, dados)) {
      SolicitaFim();
      return;
    }
    MostraStatus(d.status);
    try {
      d.t->Open();
    } catch (const std::exception& e) {
      Fim(d.falha, e);
      return;
    }
    if (d.t == &TbStr) {
      TbStr.First();
      VersaoDicionario = static_cast<int>(TbStr.FieldByName("ver_str")->AsInteger());
    }
  }
  // Field and index captions (DescricaoCampo, NomeCampo); without them the
  // captions are empty and nothing else stops.
  QDesCampo.Close();
  QDesCampo.DatabaseName = tabelas;
  QDesCampo.SQL.SetText("SELECT tab_str, cam_str, des_str FROM TbStr");
  // The exception is swallowed, which leaves QDesCampo closed.
  try {
    QDesCampo.Open();
  } catch (const std::exception&) {
  }

  // Structure versions.
  if (!rtl::FileExists(tabelas + "/TbVerEstru.db") &&
      !Ganchos.Pdox.CriaTabela("TbVerEstru", tabelas.c_str(), dados.c_str(), "", false)) {
    vcl::MessageDlg("Erro de criação de" + TituloTabela("TbVerEstru") + "\r\n" + "Caminho: " + tabelas + "\r\n" +
                        "Verifique se o caminho é valido e se há espaço suficiente em disco." + "\r\n" +
                        "A aplicação será terminada",
                    vcl::DlgType::Error, vcl::DlgButtons::OK);
    SolicitaFim();
    return;
  }
  TbVerEstru.DatabaseName = tabelas;
  if (!VerificaArquivoTabela(tabelas + "/TbVerEstru.db", dados)) {
    SolicitaFim();
    return;
  }
  MostraStatus("Abrindo Tabelas Verificadas");
  try {
    TbVerEstru.Open();
  } catch (const std::exception& e) {
    Fim("Não foi possível abrir Tabelas Verificadas. Impossível continuar a aplicação!", e);
    return;
  }

  // Only structures are checked here, and the first failure ends the creation.
  for (const char* nome : {"TbEmp", "TbNiv", "TbCtd", "TbOprLog", "TbOpr", "TbNat", "TbMte", "TbMteD", "TbSt"}) {
    if (!VerificaEstruturaTabela(nome, nome, tabelas, dados)) {
      SolicitaFim();
      return;
    }
  }

  // Opens a standard table in shared mode from the Tabelas folder. On failure it reports the
  // table's caption, requests the end and returns false so the caller stops.
  auto abre = [&](bde::TTable& t, bool comStatus) {
    const std::string titulo = TituloComponenteTabela(t);
    if (comStatus) MostraStatus("Abrindo " + titulo);
    t.DatabaseName = tabelas;
    t.Exclusive = false;
    try {
      t.Open();
      return true;
    } catch (const std::exception& e) {
      Fim("Não foi possível abrir " + titulo + ". Impossível continuar a aplicação!", e);
      return false;
    }
  };
  if (!abre(TbOpr, true)) return;
  TbOpr.SetIndexFieldNames("Nom_Opr;Sen_Opr");
  // An empty operator table gets one operator with code 1, level 0 and company 0. Its name is the
  // INI word, and its password is that word passed through tavro::Converte with 8. FlushBuffers
  // writes the row before the warning appears.
  if (TbOpr.IsEmpty()) {
    const std::string palavra = PalavraOperadorPadrao();
    TbOpr.Append();
    TbOpr.FieldByName("nom_opr")->SetAsString(palavra);
    TbOpr.FieldByName("sen_opr")->SetAsString(tavro::Converte(palavra, 8));
    TbOpr.FieldByName("lpt_opr")->SetAsString("LPT1");
    TbOpr.FieldByName("emp_opr")->SetAsInteger(0);
    TbOpr.FieldByName("niv_opr")->SetAsInteger(0);
    TbOpr.FieldByName("cod_opr")->SetAsInteger(1);
    TbOpr.Post();
    TbOpr.FlushBuffers();
    vcl::MessageDlg(TituloComponenteTabela(TbOpr) + " foi criado novamente." + "\r\n" + "Somente o operador padrão " +
                        palavra + " está disponível: troque a senha dele no primeiro acesso.",
                    vcl::DlgType::Warning, vcl::DlgButtons::OK);
  }
  // The remaining tables open in this order; TbNat opens only in sale or cashier mode, and without
  // a status text.
  for (bde::TTable* t : {&TbOprLog, &TbOprLog1, &TbEmp, &TbMte, &TbMted, &TbSt, &TbNiv})
    if (!abre(*t, true)) return;
  if (WinPdv && (WinPdv->Modo == modoVenda || WinPdv->Modo == modoCaixa))
    if (!abre(TbNat, false)) return;
  // The empty text ends the status run started by the first opening.
  MostraStatus("");
}

namespace {

// The text's integer value, 0 when it is not a number.
int64_t ValorInteiro(const std::string& texto) {
  // Example: " 42 " gives 42 after trimming, and "12a" gives 0.
  long long v = 0;
  return rtl::TryStrToInt64(rtl::Trim(texto), v) ? v : 0;
}
bde::Variant Inteiro(const std::string& texto) { return bde::Variant(ValorInteiro(texto)); }

// Nothing found: the table near the text in the name's order, then the pick
// list; a chosen row is located by its code.
bool PelaSelecao(bde::TTable& t, const std::string& texto, const char* nome, const char* codigo,
                 const std::string& titulo, const std::vector<std::string>& campos,
                 const std::vector<std::string>& titulos) {
  // FindNearest puts the table at the name nearest the text, so the pick list opens there. An
  // empty choice returns false; otherwise the chosen text is located as an integer code.
  t.SetIndexFieldNames(nome);
  t.FindNearest({bde::Variant(texto)});
  const std::string escolhido = EscolheUmaLinha(titulo, t, campos, titulos);
  if (escolhido.empty()) return false;
  return t.Locate(codigo, Inteiro(escolhido));
}

bde::TTable* TabelaAberta(bde::TTable* t) { return t && t->Active() ? t : nullptr; }

// The exact name (letter case counts) when the text is no number, else the code.
bool PorNomeOuCodigo(bde::TTable& t, const std::string& texto, const char* nome, const char* codigo) {
  // The index is switched to the searched field first. A numeric text is located as an integer
  // code, so "007" finds code 7.
  const bool porNome = EString(texto);
  t.SetIndexFieldNames(porNome ? nome : codigo);
  return t.Locate(porNome ? nome : codigo, porNome ? bde::Variant(texto) : Inteiro(texto));
}

}  // namespace

bool TTabPadroes::LocalizaNoivos(const std::string& texto) {
  // A closed or absent company table gives false without showing any pick list.
  bde::TTable* t = TabelaAberta(TabEmpresa ? TabEmpresa->Tabela("TbNoivos") : nullptr);
  if (!t) return false;
  if (PorNomeOuCodigo(*t, texto, "NOA_NOI", "COD_NOI")) return true;
  return PelaSelecao(*t, texto, "NOA_NOI", "COD_NOI", "Pesquisa de Cadastro de Noivos",
                     {"COD_NOI", "NOA_NOI", "NOO_NOI"}, {"Código", "Nome da Noiva", "Nome do Noivo"});
}

bool TTabPadroes::LocalizaClassificacao(const std::string& texto) {
  bde::TTable* t = TabelaAberta(TabEmpresa ? TabEmpresa->Tabela("TbCla") : nullptr);
  if (!t) return false;
  if (PorNomeOuCodigo(*t, texto, "num_cla", "cod_cla")) return true;
  // Here a numeric text has already failed as a code, and it is tried again as a classification
  // number.
  if (!EString(texto)) {
    // The classification's number as the integer reads it ("08471" is 8471).
    t->SetIndexFieldNames("num_cla");
    if (t->Locate("num_cla", bde::Variant(std::to_string(ValorInteiro(texto))))) return true;
  }
  return PelaSelecao(*t, texto, "num_cla", "cod_cla", "Pesquisa de Classificações Fiscais", {"cod_cla", "num_cla"},
                     {"Código", "Número"});
}

bool TTabPadroes::LocalizaModeloTributario(const std::string& texto) {
  // TbMte is a standard table, so this search needs no company module.
  if (!TbMte.Active()) return false;
  if (PorNomeOuCodigo(TbMte, texto, "nom_mte", "cod_mte")) return true;
  return PelaSelecao(TbMte, texto, "nom_mte", "cod_mte", "Pesquisa de Modelo Tributário", {"cod_mte", "nom_mte"},
                     {"Código", "Descrição"});
}

void TTabPadroes::LeCasasDecimais() {
  // Another company's places are never taken: without the company they stay.
  if (!ReposicionaEmpresa()) return;
  // The values are narrowed to uint8_t, which keeps them modulo 256.
  CasasDecimaisQuantidade = static_cast<uint8_t>(TbEmp.FieldByName("cdq_emp")->AsInteger());
  CasasDecimaisValor = static_cast<uint8_t>(TbEmp.FieldByName("cdv_emp")->AsInteger());
}

}  // namespace core
