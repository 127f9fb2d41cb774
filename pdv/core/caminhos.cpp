/*
 * Sets up where the program finds its data. LeCaminhoBase fills CaminhoBase from the program INI,
 * and DiretorioRede falls back to CaminhoBase, so CaminhoBase must be read first.
 * IniciaSessaoBanco clears stale lock files from the private folder and reopens the database
 * session with the private and network folders. Failures show a message and then either request
 * the end through SolicitaFim or end the process through EncerraProcesso.
 */
#include "pdv/core/caminhos.h"

#include <cstdlib>
#include <exception>

#include "pdv/core/ganchos.h"
#include "pdv/core/programa.h"
#include "pdv/core/sessao.h"
#include "pdv/core/utilitarios.h"
#include "platform/bde/session.h"
#include "platform/ini/inifile.h"
#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"

namespace core {

namespace {
// A folder of the settings as a native path; a drive letter or network name
// is refused with its message (empty result).
std::string PastaNativa(const std::string& valor) {
  try {
    // rtl::NativePath throws EPath for a path it refuses. The message is shown and the empty
    // result means "no folder" to the callers.
    return rtl::NativePath(valor);
  } catch (const rtl::EPath& e) {
    vcl::MessageDlg(e.what(), vcl::DlgType::Error, vcl::DlgButtons::OK);
    return "";
  }
}
}  // namespace

void EncerraProcesso(int codigo) {
  // A host can replace std::exit by setting this hook. If the hook returns, callers carry on with
  // their own false result.
  if (Ganchos.EncerraProcesso)
    Ganchos.EncerraProcesso(codigo);
  else
    std::exit(codigo);
}

bool LeCaminhoBase() {
  std::string base;
  const std::string arquivo = ArquivoIniPrograma();
  if (rtl::FileExists(arquivo)) {
    ini::TIniFile ini(arquivo);
    const std::string local = rtl::Trim(ini.ReadString("BD", "LOCAL", ""));
    if (!local.empty()) {
      base = PastaNativa(local);
      // The trailing separator lets "Tabelas" be appended directly below.
      if (!base.empty()) base = IncluiBarra(base);
    } else {
      base = PastaPrograma();
      // The program folder is written back to the INI, so the key is no longer empty on a later
      // read.
      ini.WriteString("BD", "LOCAL", base);
      vcl::MessageDlg(
          "Não foi especificado o local do banco de dados no arquivo de inicialização.\r\n"
          "O sistema assumirá o seguinte local: \r\n" +
              base,
          vcl::DlgType::Warning, vcl::DlgButtons::OK);
    }
  } else {
    // With no INI file, the program folder is used and nothing is written.
    base = PastaPrograma();
  }
  // A base counts only if it holds a Tabelas folder, so "/dados/" needs "/dados/Tabelas". A
  // refused INI path leaves base empty and also takes the error path.
  if (!base.empty() && rtl::DirectoryExists(base + "Tabelas")) {
    CaminhoBase = base;
    return true;
  }
  // Cleared so no caller sees a base that failed the check.
  CaminhoBase.clear();
  vcl::MessageDlg("Tabelas do sistema não encontradas em: \r\n" + base + "Tabelas" + "\r\n" +
                      "Impossível continuar a execução da aplicação!",
                  vcl::DlgType::Error, vcl::DlgButtons::OK);
  SolicitaFim();
  return false;
}

std::string DiretorioRede() {
  if (rtl::FileExists(ArquivoVozIni())) {
    const std::string local = rtl::Trim(ini::TIniFile(ArquivoVozIni()).ReadString("BD", "LOCAL", ""));
    if (!local.empty()) {
      const std::string pasta = PastaNativa(local);
      // A refused VOZ.INI path falls back to CaminhoBase, the same as an empty key.
      if (!pasta.empty()) return IncluiBarra(pasta);
    }
  }
  return CaminhoBase;
}

// A program folder of "/pdv/" and a program name of "Caixa" give "/pdv/Temp/Caixa/".
std::string DiretorioPrivado() { return PastaPrograma() + "Temp/" + NomePrograma() + "/"; }

bool IniciaSessaoBanco() {
  const std::string privado = DiretorioPrivado();
  rtl::ForceDirectories(privado);
  for (const char* controle : {"Paradox.lck", "Pdoxusrs.lck"}) {
    const std::string arquivo = privado + controle;
    // A lock file that exists but cannot be deleted is taken as held by another running copy.
    if (rtl::FileExists(arquivo) && !rtl::DeleteFile(arquivo)) {
      vcl::MessageDlg(std::string("Erro na inicialização do sistema.\r\nNão foi possível apagar "
                                  "arquivo de controle: ") +
                          arquivo + "\r\n" + "Verifique se a aplicação já está em uso no mesmo computador." + "\r\n" +
                          "Se estiver, feche e deixe apenas uma cópia aberta por computador." + "\r\n" +
                          "Caso o problema persista contate o suporte técnico.",
                      vcl::DlgType::Error, vcl::DlgButtons::OK);
      SolicitaFim();
      return false;
    }
  }
  try {
    bde::TSession& s = bde::Session();
    // The folders are changed only while the session is closed, and the session is then opened
    // with them.
    s.Close();
    s.SetPrivateDir(privado);
    s.SetNetFileDir(DiretorioRede());
    s.Open();
  } catch (const std::exception& e) {
    vcl::MessageDlg(e.what(), vcl::DlgType::Error, vcl::DlgButtons::OK);
    // The return is reached only when a Ganchos hook returns instead of ending the process.
    EncerraProcesso(1);
    return false;
  }
  return true;
}

void EncerraSessaoBanco() {
  bde::TSession& s = bde::Session();
  // Closed before the folders are cleared, in the reverse order of the start.
  s.Close();
  s.SetPrivateDir("");
  s.SetNetFileDir("");
}

}  // namespace core
