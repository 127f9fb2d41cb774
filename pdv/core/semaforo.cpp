/*
 * Named locks shared between stations: each name is a fixed 21-byte record "NAME=code" in the
 * owner company's Semaforo.trv, and opening that file with DenyAll serialises every reader and
 * writer. TravaTabelas checks every name's owner and record size before touching any file, then
 * takes the names one by one through TomaNome, which retries a busy file or a name held by another
 * operator once a second before asking. A release writes "NAME=0" over the record in place, so
 * records are reused and never removed. Both calls do nothing while TravamentoAtivo is off.
 */
#include "pdv/core/semaforo.h"

#include <unistd.h>

#include <cstring>
#include <functional>

#include "pdv/core/ganchos.h"
#include "pdv/core/sessao.h"
#include "pdv/core/tavro_calls.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/formatfloat.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/dialogs.h"

namespace core {

namespace {

const char kPerguntaArquivo[] =
    "ERRO DE TRAVAMENTO\r\nNão foi possível acessar o controle de travamentos (semáforo)!\r\n"
    "Para continuar tentando escolha \"Sim\".\r\nPara abortar o processo escolha \"Não\".";

// Attempts before a question: about 50 s at 1000 ms apart when taking, about 1.5 s at 30 ms apart
// when releasing.
constexpr int kTentativas = 50;

// The hourglass for the length of a call; "normal" drops back to the level
// the call found.
class Cursor {
 public:
  // Remembers the depth it found, so normal() pops every hourglass pushed since, including those
  // ampulheta() adds after a question.
  Cursor() : nivel_(vcl::cursorDepth()) { vcl::pushHourglass(); }
  ~Cursor() { normal(); }
  void normal() {
    while (vcl::cursorDepth() > nivel_) vcl::popCursor();
  }
  void ampulheta() { vcl::pushHourglass(); }

 private:
  int nivel_;
};

bool Abre(const std::string& nome, bool cria, rtl::SharedFile& arquivo) {
  try {
    // DenyAll makes the open fail while another station holds the file, which is what makes the
    // file a mutex; an EFileOpen counts as a refused open.
    return rtl::SharedFile::TryOpen(nome, rtl::Access::ReadWrite, rtl::ShareMode::DenyAll, arquivo,
                                    cria ? rtl::Create::OpenOrCreate : rtl::Create::OpenExisting);
  } catch (const rtl::EFileOpen&) {
    return false;
  }
}

std::string TextoRegistro(const char* dados) {
  const size_t n = strnlen(dados, kTamanhoRegistroSemaforo);
  return rtl::Trim(std::string(dados, n));
}

void Grava(const rtl::SharedFile& arquivo, const char (&registro)[kTamanhoRegistroSemaforo], off_t posicao) {
  if (pwrite(arquivo.fd(), registro, kTamanhoRegistroSemaforo, posicao) != kTamanhoRegistroSemaforo)
    throw rtl::EFileOpen("Erro de gravação em " + arquivo.path(), errno);
}

std::string NomeNormalizado(const std::string& nome) { return rtl::UpperCase(rtl::Trim(nome)); }

}  // namespace

int EmpresaDonaTabela(const std::string& nome) {
  // These four names always belong to the logged company, even when EmpresaAtual is 0.
  if (nome == "TBVENDA" || nome == "TBBASU" || nome == "TBDECO" || nome == "TBSAIDAS") return EmpresaAtual;
  if (Ganchos.DonoComponente) {
    const int dono = Ganchos.DonoComponente(nome);
    if (dono >= 0) return dono;
  }
  // With no owner from the data modules, the logged company stands in; with none logged either,
  // the error is shown and -1 stops the caller.
  if (EmpresaAtual > 0) return EmpresaAtual;
  vcl::MessageDlg("ERRO DE TRAVAMENTO DE ARQUIVOS\r\nNão foi possível encontrar objeto " + nome, vcl::DlgType::Error,
                  vcl::DlgButtons::OK);
  return -1;
}

std::string ArquivoSemaforo(int dono) {
  // Beside the tables actually in use, also in LOCAL mode.
  std::string pasta = (DiretorioDados.empty() ? CaminhoBase : DiretorioDados) + "Tabelas/";
  // Owner 7 gives the file in Tabelas/007/; owner 0 keeps it directly in Tabelas/.
  if (dono > 0) pasta += rtl::FormatFloat("000", dono) + "/";
  return pasta + "Semaforo.trv";
}

std::string TextoOperadorSemaforo(const std::string& nome, const std::string& departamento, const std::string& ramal) {
  std::string texto = nome;
  // Blank parts are left out together with their label: ("X", "", "12") gives "X ramal 12".
  if (!rtl::Trim(departamento).empty()) texto += " do departamento " + rtl::Trim(departamento);
  if (!rtl::Trim(ramal).empty()) texto += " ramal " + rtl::Trim(ramal);
  return texto;
}

int ProcuraSemaforo(const rtl::SharedFile& arquivo, const std::string& nome, off_t& posicao) {
  char dados[kTamanhoRegistroSemaforo];
  // Reads record by record until the end of the file; the first record whose name matches wins.
  for (off_t pos = 0;; pos += kTamanhoRegistroSemaforo) {
    const ssize_t lidos = pread(arquivo.fd(), dados, sizeof dados, pos);
    if (lidos <= 0) break;
    // A trailing partial record is zero-filled so that TextoRegistro sees no bytes left from the
    // previous record.
    if (lidos < kTamanhoRegistroSemaforo) std::memset(dados + lidos, 0, sizeof dados - lidos);
    const std::string texto = TextoRegistro(dados);
    // The name before "=" must equal the lock's name: TBMSP is not TBMSPPDV.
    const size_t igual = texto.find('=');
    // Records without "=" are skipped; the comparison is exact and case-sensitive, so callers pass
    // the normalised, uppercased name.
    if (igual == std::string::npos || rtl::Trim(texto.substr(0, igual)) != nome) continue;
    posicao = pos;
    return rtl::StrToIntDef(rtl::Trim(texto.substr(igual + 1)), 0);
  }
  posicao = -1;
  return -1;
}

bool MontaRegistroSemaforo(const std::string& texto, char (&registro)[kTamanhoRegistroSemaforo]) {
  std::memset(registro, 0, sizeof registro);
  // Exactly 21 characters fit and leave no terminating zero; "TBVENDA=12345" (13 characters) fits
  // with 8 zero bytes after it.
  if (texto.size() > sizeof registro) return false;
  std::memcpy(registro, texto.data(), texto.size());
  return true;
}

namespace {

enum class Tomada { Tomado, Recusado, Recomeca };

// The question of a lock that cannot be had, asked with this call's names
// given back. Tomado here means: try this name again.
Tomada Pergunta(const std::string& texto, Cursor& cursor, int& contador, const std::function<bool()>& solta) {
  // Whether anything was given back decides if a Yes restarts the whole call or only retries this
  // name.
  const bool recomeca = solta();
  cursor.normal();
  if (vcl::MessageDlg(texto, vcl::DlgType::Warning, vcl::DlgButtons::YesNo) != vcl::ModalResult::Yes)
    return Tomada::Recusado;
  if (recomeca) return Tomada::Recomeca;
  contador = 0;
  cursor.ampulheta();
  return Tomada::Tomado;
}

// One name of a call. Before a question the names this call took are given
// back (`solta`), so no other station waits on the operator's answer; a Yes
// then starts the call again from its first name.
Tomada TomaNome(const std::string& nome, int dono, Cursor& cursor, bool& jaEra, const std::function<bool()>& solta) {
  char registro[kTamanhoRegistroSemaforo];
  MontaRegistroSemaforo(nome + "=" + std::to_string(OperadorLogado.Codigo), registro);
  const std::string arquivoNome = ArquivoSemaforo(dono);
  int contador = 0;
  for (;;) {
    rtl::SharedFile arquivo;
    if (!Abre(arquivoNome, true, arquivo)) {
      if (++contador <= kTentativas) {
        Delay(1000);
        continue;
      }
      const Tomada t = Pergunta(kPerguntaArquivo, cursor, contador, solta);
      if (t != Tomada::Tomado) return t;
      continue;
    }
    off_t posicao = -1;
    const int dono_registro = ProcuraSemaforo(arquivo, nome, posicao);
    // A record already holding this operator's code counts as taken, so a name can be locked again
    // by the same operator; a value of 0 or no record lets the write go ahead.
    if (dono_registro > 0 && dono_registro != OperadorLogado.Codigo) {
      // Closed before waiting, so the holder's station can open the file to release the name.
      arquivo.close();
      if (++contador <= kTentativas) {
        Delay(1000);
        continue;
      }
      std::string op, dep, ramal;
      if (Ganchos.DadosOperador) Ganchos.DadosOperador(dono_registro, op, dep, ramal);
      const std::string pergunta = "ERRO DE TRAVAMENTO\r\nOperador " + TextoOperadorSemaforo(op, dep, ramal) + "\r\n" +
                                   "está travando o registro desejado." + "\r\n" +
                                   "Para continuar tentando escolha \"Sim\"." + "\r\n" +
                                   "Para abortar o processo escolha \"Não\".";
      const Tomada t = Pergunta(pergunta, cursor, contador, solta);
      if (t != Tomada::Tomado) return t;
      continue;
    }
    // jaEra keeps a name held before this call out of tomados, so a later give-back does not
    // release it.
    jaEra = dono_registro == OperadorLogado.Codigo;
    // With no record for the name, the new one is appended at the end of the file; a freed record
    // of the same name is reused in place.
    if (posicao < 0) posicao = lseek(arquivo.fd(), 0, SEEK_END);
    Grava(arquivo, registro, posicao);
    return Tomada::Tomado;
  }
}

}  // namespace

bool TravaTabelas(const std::vector<std::string>& nomes) {
  if (!TravamentoAtivo) return true;
  Cursor cursor;
  // The names this call took (not those the operator held already), given
  // back, the nearest first, whenever the call asks or gives up.
  std::vector<std::string> tomados;
  const auto solta = [&tomados] {
    const bool algum = !tomados.empty();
    while (!tomados.empty()) {
      DestravaTabelas({tomados.back()});
      tomados.pop_back();
    }
    return algum;
  };
  // Every name's owner and record first: a refusal then takes nothing.
  std::vector<std::pair<std::string, int>> alvos;
  for (const std::string& original : nomes) {
    const std::string nome = NomeNormalizado(original);
    if (nome.empty()) continue;
    const int dono = EmpresaDonaTabela(nome);
    // An unknown owner has already shown its error, and nothing has been taken yet.
    if (dono == -1) return false;
    char registro[kTamanhoRegistroSemaforo];
    if (!MontaRegistroSemaforo(nome + "=" + std::to_string(OperadorLogado.Codigo), registro)) {
      cursor.normal();
      vcl::MessageDlg("ERRO DE TRAVAMENTO DE ARQUIVOS\r\nNome de travamento longo demais: " + nome, vcl::DlgType::Error,
                      vcl::DlgButtons::OK);
      return false;
    }
    alvos.emplace_back(nome, dono);
  }
  // i advances only on a take; Recomeca sets it back to 0 because every name this call took has
  // been given back.
  for (size_t i = 0; i < alvos.size();) {
    bool jaEra = false;
    switch (TomaNome(alvos[i].first, alvos[i].second, cursor, jaEra, solta)) {
      case Tomada::Tomado:
        if (!jaEra) tomados.push_back(alvos[i].first);
        ++i;
        break;
      case Tomada::Recomeca:
        cursor.ampulheta();
        i = 0;
        break;
      case Tomada::Recusado:
        // A refusal gives back what this call took; names the operator held before the call stay
        // held.
        solta();
        return false;
    }
  }
  return true;
}

bool DestravaTabelas(const std::vector<std::string>& nomes) {
  if (!TravamentoAtivo) return true;
  Cursor cursor;
  for (const std::string& original : nomes) {
    const std::string nome = NomeNormalizado(original);
    if (nome.empty()) continue;
    const int dono = EmpresaDonaTabela(nome);
    if (dono == -1) return false;
    const std::string arquivoNome = ArquivoSemaforo(dono);
    // A missing file means nothing of this owner is locked, so a release creates no file.
    if (!rtl::FileExists(arquivoNome)) continue;
    int contador = 0;
    rtl::SharedFile arquivo;
    while (!Abre(arquivoNome, false, arquivo)) {
      if (++contador <= kTentativas) {
        Delay(30);
        continue;
      }
      cursor.normal();
      // Unlike TravaTabelas, a No here leaves the remaining names locked and returns false.
      if (vcl::MessageDlg(kPerguntaArquivo, vcl::DlgType::Confirmation, vcl::DlgButtons::YesNo) !=
          vcl::ModalResult::Yes)
        return false;
      contador = 0;
      cursor.ampulheta();
    }
    off_t posicao = -1;
    ProcuraSemaforo(arquivo, nome, posicao);
    if (posicao >= 0) {
      char registro[kTamanhoRegistroSemaforo];
      // The record keeps its place with value 0, which ProcuraSemaforo reads as free.
      MontaRegistroSemaforo(nome + "=0", registro);
      Grava(arquivo, registro, posicao);
    }
  }
  return true;
}

}  // namespace core
