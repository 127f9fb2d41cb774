/*
 * Brings each table file up to the dictionary's version and coordinates stations through
 * TbVerEstru. That table keeps one row per file, keyed by its upper-case path, with the version
 * the file was last built to. VerificaEstruturaTabela first checks the file through CheckTable
 * unless ModoVerificacao is 0. VerificaComLinhaTravada then skips a file whose row already holds
 * VersaoDicionario. Otherwise it takes the row's edit lock through TravaLinha, creates or
 * restructures the file through Ganchos.Pdox, and posts the new version or cancels. Every return
 * and every exception releases the lock.
 */
#include "pdv/core/estrutura.h"

#include "pdv/core/dicionario.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/programa.h"
#include "pdv/core/sessao.h"
#include "pdv/core/status.h"
#include "pdv/core/tabmend_import.h"
#include "pdv/core/tabpadroes.h"
#include "pdv/core/utilitarios.h"
#include "platform/bde/errors.h"
#include "platform/bde/table.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/dialogs.h"

namespace core {

std::string ChaveVerEstru(const std::string& pasta, const std::string& nomeEfetivo) {
  // Upper case makes differently cased paths share one row. For example, "/dados/emp001" and
  // "clientes" give "/DADOS/EMP001/CLIENTES.DB" once IncluiBarra has added the separator.
  return rtl::UpperCase(IncluiBarra(pasta)) + rtl::UpperCase(nomeEfetivo) + ".DB";
}

namespace {

enum class Trava { Editando, Atual, Cancelado };

bool Localiza(bde::TTable& t, const std::string& chave) { return t.Locate("tab_est", bde::Variant(chave)); }

int VersaoDaLinha(bde::TTable& t) { return static_cast<int>(t.FieldByName("ver_est")->AsInteger()); }

// The file's TbVerEstru row in edit mode (its record lock held), appending a
// placeholder row first when there is none, so that the lock exists before
// the file is touched. Atual: another station brought the file to the
// dictionary's version meanwhile (creating it, when it was missing).
Trava TravaLinha(bde::TTable& t, const std::string& chave, const std::string& efetivo, const std::string& arquivo) {
  // A file counts as current only with both a version of at least VersaoDicionario and the file
  // present. A posted row whose file was later deleted is therefore rebuilt.
  const auto atual = [&] { return VersaoDaLinha(t) >= VersaoDicionario && rtl::FileExists(arquivo); };
  t.Refresh();
  if (!Localiza(t, chave)) {
    try {
      t.Append();
      t.FieldByName("tab_est")->SetAsString(chave);
      // The placeholder's version of 0 keeps it from counting as current.
      t.FieldByName("ver_est")->SetAsInteger(0);
      t.Post();
    } catch (const bde::EKeyViolation&) {
      t.Cancel();  // another station appended it first
      t.Refresh();
    }
    // If the row is still missing, the exception reaches VerificaEstruturaTabela, which cancels
    // and rethrows it.
    if (!Localiza(t, chave)) throw bde::EDatabaseError("Registro de " + chave + " não encontrado");
  }
  // The loop repeats until the lock is taken, the file turns out current, or the operator cancels.
  for (;;) {
    try {
      t.Edit();
      // Checked after the lock is taken, so a file that the lock's previous holder brought current
      // is not rebuilt.
      if (atual()) {
        t.Cancel();
        return Trava::Atual;
      }
      return Trava::Editando;
    } catch (const bde::ERecordLocked&) {
      const auto r = vcl::MessageDlg("Tabela " + efetivo + " está sendo verificada por outro operador." + "\r\n" +
                                         "Deseja tentar novamente ou cancelar a execução do sistema?",
                                     vcl::DlgType::Confirmation, vcl::DlgButtons::YesCancel);
      // Any answer except Yes stops the whole check.
      if (r != vcl::ModalResult::Yes) return Trava::Cancelado;
      t.Refresh();
      Localiza(t, chave);
      // A file the other station finished while the dialog was open needs no lock.
      if (atual()) return Trava::Atual;
    }
  }
}

}  // namespace

bool VerificaArquivoTabela(const std::string& tabela, const std::string& raiz) {
  // With ModoVerificacao 0 the file check is skipped. A false result from CheckTable shows the
  // message.
  if (ModoVerificacao == 0 || CheckTable(tabela, raiz, "VOZ")) return true;
  vcl::MessageDlg("Não foi possível verificar a tabela " + tabela + ".\r\nVeja o registro da verificação em " + raiz +
                      ".\r\nNão será possível prosseguir!",
                  vcl::DlgType::Error, vcl::DlgButtons::OK);
  return false;
}

namespace {

bool VerificaComLinhaTravada(bde::TTable& t, const std::string& tabelaDada, const std::string& estruturaDada,
                             const std::string& pasta) {
  std::string tabela = tabelaDada, estrutura = estruturaDada;
  // For a twin, both names lose "_X" before the hooks get them, and the suffix returns only on the
  // effective name. For example, "CLI_X" with structure "CLI_X" gives tabela "CLI" and efetivo
  // "CLI_X".
  const bool gemea = rtl::UpperCase(tabela).ends_with("_X");
  if (gemea) {
    tabela.resize(tabela.size() - 2);
    if (estrutura.size() >= 2) estrutura.resize(estrutura.size() - 2);
  }
  // A blank table name falls back to the structure name, so "" with "PRODUTOS" gives "PRODUTOS".
  std::string efetivo = rtl::Trim(tabela).empty() ? rtl::Trim(estrutura) : rtl::Trim(tabela);
  if (gemea) efetivo += "_X";
  const std::string chave = ChaveVerEstru(pasta, efetivo);
  const std::string arquivo = IncluiBarra(pasta) + efetivo + ".DB";
  // The "_x" suffix makes TituloTabela add " excluidos" to a twin's title.
  const std::string titulo = TituloTabela(gemea ? estrutura + "_x" : estrutura);
  const bool existe = rtl::FileExists(arquivo);

  // A fast path without a lock. A missing file goes straight to the locked path, whatever its row
  // says.
  if (existe) {
    t.Refresh();
    if (Localiza(t, chave) && VersaoDaLinha(t) >= VersaoDicionario) return true;
  }
  switch (TravaLinha(t, chave, efetivo, arquivo)) {
    case Trava::Cancelado:
      return false;
    case Trava::Atual:
      return true;
    case Trava::Editando:
      break;
  }
  // The new version is set on the held row but posted only after the file is created or
  // restructured, so a failure leaves the old version in place.
  t.FieldByName("tab_est")->SetAsString(chave);
  t.FieldByName("ver_est")->SetAsInteger(VersaoDicionario);
  if (!rtl::FileExists(arquivo)) {
    MostraStatus("Criando " + titulo);
    // The hook gets the table name without "_X" together with the twin flag.
    if (Ganchos.Pdox.CriaTabela(estrutura.c_str(), pasta.c_str(), CaminhoBase.c_str(), tabela.c_str(), gemea)) {
      t.Post();
      MostraStatus("");
      return true;
    }
    t.Cancel();
    MostraStatus("");
    vcl::MessageDlg("Erro de criação de" + titulo + "\r\n" + "Caminho: " + pasta + "\r\n" +
                        "Verifique se o caminho é valido e se há espaço suficiente em disco." + "\r\n" +
                        "A aplicação será terminada",
                    vcl::DlgType::Error, vcl::DlgButtons::OK);
    return false;
  }
  MostraStatus("Verificando estrutura de " + titulo);
  if (Ganchos.Pdox.ReestruturaTabela(estrutura.c_str(), pasta.c_str(), CaminhoBase.c_str(), tabela.c_str(), gemea)) {
    t.Post();
    MostraStatus("");
    return true;
  }
  t.Cancel();
  MostraStatus("");
  vcl::MessageDlg("Não foi possível fazer mudança de estrutura de " + titulo + "\r\n" + "Caminho: " + pasta + "\r\n" +
                      "Verifique se o caminho é válido e se há espaço suficiente em disco." + "\r\n" +
                      "A aplicação será terminada.",
                  vcl::DlgType::Error, vcl::DlgButtons::OK);
  return false;
}

}  // namespace

bool VerificaEstruturaTabela(const std::string& tabela, const std::string& estrutura, const std::string& pasta,
                             const std::string& raiz) {
  // The folder is created before the file check and the building need it.
  rtl::ForceDirectories(pasta);
  if (!VerificaArquivoTabela(IncluiBarra(pasta) + tabela, raiz)) return false;
  bde::TTable& t = TabPadroes->TbVerEstru;
  try {
    return VerificaComLinhaTravada(t, tabela, estrutura, pasta);
  } catch (...) {
    // The caller shows the error and the program ends: the row's lock goes
    // first, or another station starting meanwhile finds the table busy.
    try {
      // A failing Cancel is swallowed, so the original exception is the one rethrown.
      t.Cancel();
    } catch (...) {
    }
    throw;
  }
}

}  // namespace core
