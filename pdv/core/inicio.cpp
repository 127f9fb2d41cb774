#include "pdv/core/inicio.h"

#include <QDialog>
#include <QWidget>

#include <fstream>
#include <memory>

#include "pdv/core/Uniapr.h"
#include "pdv/core/Uniliberar.h"
#include "pdv/core/caminhos.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/parametros.h"
#include "pdv/core/programa.h"
#include "pdv/core/registro_tabelas.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tabempresa.h"
#include "pdv/core/tabmend_import.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/utilitarios.h"
#include "pdv/core/winpdv.h"
#include "platform/bde/session.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"

namespace core {

std::string NomeLogSessao() { return IncluiBarra(DiretorioTemp()) + "VOZ" + ".log"; }

namespace {
std::string PrimeiraLinha(const std::string& arquivo) {
  std::ifstream in(rtl::ResolvePath(arquivo), std::ios::binary);
  std::string linha;
  std::getline(in, linha);
  if (!linha.empty() && linha.back() == '\r') linha.pop_back();
  return linha;
}

// A log left by an earlier session, which the operator is asked about.
bool PerguntaSobreLog() { return rtl::FileExists(NomeLogSessao()) && ModoVerificacao == 0; }
}  // namespace

bool PreparaLogSessao() {
  const std::string nome = NomeLogSessao();
  if (PerguntaSobreLog()) {
    TForLiberar form(PrimeiraLinha(nome));
    Ganchos.ExecutaModal(form);
    return !FimSolicitado();
  }
  std::ofstream out(rtl::ResolveForCreate(nome), std::ios::binary | std::ios::trunc);
  out << rtl::DateTimeToStr(rtl::Now()) << "\r\n";
  out.close();
  if (!out) {
    vcl::MessageDlg("Impossível Criar Arquivo de Log de sessão.\r\nAplicação será encerrada.", vcl::DlgType::Error,
                    vcl::DlgButtons::OK);
    SolicitaFim();
    return false;
  }
  return true;
}

void ApagaLogSessao() {
  const std::string nome = NomeLogSessao();
  if (rtl::FileExists(nome)) rtl::DeleteFile(nome);
}

void InicializaNucleo() {
  rtl::Settings().DateSeparator = '/';
  rtl::Settings().ShortDateFormat = "dd/mm/yy";
  LeCaminhoBase();
  // The session starts even after a failed base check; the main sequence
  // stops at its first test of the end request.
  IniciaSessaoBanco();
}

void FinalizaNucleo() {
  delete TabEmpresa;
  LiberaRegistroTabelas();
  delete TabPadroes;
  EncerraSessaoBanco();
}

namespace {

int Sequencia(int argc, char** argv, const PartesPrograma& partes, std::unique_ptr<TWinPdv>& sessao, bool& logProprio) {
  auto* app = vcl::Application::instance();
  // A library that refuses the engine ends the run before anything is read.
  if (!(partes.InicializaVerificacao ? partes.InicializaVerificacao() : TabmendInicializa())) {
    SolicitaFim();
    return 1;
  }
  InicializaNucleo();
  if (partes.CriaTelaVenda) {
    if (QWidget* tela = partes.CriaTelaVenda()) {
      tela->hide();
      if (app) app->setMainForm(tela);
    }
  }
  // Without the sale screen the session object and its settings still exist;
  // a screen that refused VOZ.INI has said why once already.
  if (!WinPdv) {
    sessao = std::make_unique<TWinPdv>();
    WinPdv = sessao.get();
    if (!FimSolicitado()) LePdvIni(*WinPdv);
  }
  ModoVerificacao = ModoVerificacaoDaLinhaDeComando(argc, argv);
  // The steps so far ask the operator nothing: an end requested by them is a
  // start that failed, and the exit code says so.
  if (FimSolicitado()) return 1;
  // A station without its own number works unseen on terminal 000's tables.
  if (TerminalNaoInformado()) vcl::MessageDlg(kTerminalNaoInformado, vcl::DlgType::Warning, vcl::DlgButtons::OK);
  const bool pergunta = PerguntaSobreLog();
  logProprio = PreparaLogSessao();
  // Leaving at the question about the last session is the operator's choice.
  if (FimSolicitado()) return pergunta ? 0 : 1;
  vcl::ProcessMessages();
  int codigo = 0;
  if (!FimSolicitado()) {
    auto* login = new TForApr;
    login->setAttribute(Qt::WA_DeleteOnClose);
    login->show();
    login->repaint();
    auto* modulo = new TTabPadroes;
    modulo->TabPadroesCreate();
    OperadorLogado.Nome.clear();
    OperadorLogado.Senha.clear();
    // The standard tables ask nothing either: their end request is a failure.
    const bool falhou = FimSolicitado();
    if (ForApr && TabPadroes && !falhou) ForApr->PreparaLogin(bde::Session().NetUserName());
    if (falhou)
      codigo = 1;
    else if (app)
      codigo = app->Run();
    if (ForApr) delete ForApr;
  }
  return codigo;
}

}  // namespace

int SequenciaPrincipal(int argc, char** argv, const PartesPrograma& partes) {
  std::unique_ptr<TWinPdv> sessao;
  bool logProprio = false;  // the session log this run wrote
  int codigo = 0;
  try {
    codigo = Sequencia(argc, argv, partes, sessao, logProprio);
  } catch (const std::exception& e) {
    // A step that failed outside the event loop: shown as any error is, and
    // the program ends with its session closed and its locks given back.
    if (auto* app = vcl::Application::instance())
      app->ShowException(e);
    else
      vcl::MessageDlg(e.what(), vcl::DlgType::Error, vcl::DlgButtons::OK);
    SolicitaFim();
    delete ForApr;
    if (logProprio && ModoVerificacao == 0) ApagaLogSessao();
    codigo = 1;
  }
  FinalizaNucleo();
  if (WinPdv == sessao.get()) WinPdv = nullptr;
  return codigo;
}

}  // namespace core
