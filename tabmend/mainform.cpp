/*
 * Shows a progress window while tables are verified, rebuilt and packed, and turns the engine's
 * progress and status callbacks into its labels and bar. One form at a time lives in gForm:
 * ShowProgressWindow creates it, HideProgressWindow hides it and FreeProgressWindow deletes it,
 * and the getters and callbacks skip it while it is null. The stop flag set by the Parar button is
 * read by the callbacks, which then return the abort code. Each callback ends in Pump, so the
 * window repaints and the button is heard during long work. Startup also sets up a work folder for
 * each process.
 */
#include "tabmend/mainform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFont>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/rtl/format.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/version.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "tabmend/callbacks.h"
#include "tabmend/checktable.h"
#include "tabmend/zelini.h"

namespace tabmend {

namespace {

// Set by the Parar button and cleared only by ShowProgressWindow, so a stop lasts until the next
// window is shown.
bool gStop = false;
// Last table name in upper case and last name with extension, so the file label is rewritten only
// when the table changes.
std::string gUpperName, gFileName;
TmainForm* gForm = nullptr;
FolderBrowser gBrowser;
std::function<void()> gHook;
// Records whether this code pushed the wait cursor, so HideProgressWindow restores it exactly
// once.
bool gOverrideCursor = false;

// Runs pending window events, then the optional hook, so a test or caller can act between callback
// steps.
void Pump() {
  vcl::ProcessMessages();
  if (gHook) gHook();
}

// Reads a little-endian signed 16-bit value; bytes 0x9C 0xFF give -100.
int16_t I16(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }

}  // namespace

TmainForm::TmainForm() {
  setObjectName("mainForm");
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8("Aguarde Verificação de Integridade"));
  setFixedSize(391, 135);
  QFont bold = font();
  bold.setBold(true);
  Label1 = new QLabel(QString::fromUtf8("Arquivo"), this);
  Label1->setFont(bold);
  Label1->setGeometry(8, 8, 120, 16);
  lbTableName = new QLabel(QString::fromUtf8("Nome do Arquivo"), this);
  lbTableName->setFrameStyle(QFrame::Panel | QFrame::Raised);
  lbTableName->setGeometry(8, 26, 375, 20);
  LMDLabel4 = new QLabel(QString::fromUtf8("Progresso"), this);
  LMDLabel4->setFont(bold);
  LMDLabel4->setGeometry(8, 52, 120, 16);
  lbStatus = new QLabel(QString::fromUtf8("Verificando..."), this);
  lbStatus->setFont(bold);
  lbStatus->setStyleSheet("color: navy");
  lbStatus->setGeometry(130, 52, 253, 16);
  Progress = new QProgressBar(this);
  Progress->setRange(0, 100);
  Progress->setGeometry(8, 72, 375, 18);
  BtParar = new QPushButton(QString::fromUtf8("&Parar"), this);
  BtParar->setGeometry(308, 100, 75, 27);
  // Only sets the flag; the running job sees it at its next callback and aborts there.
  connect(BtParar, &QPushButton::clicked, this, [] { RequestStop(); });
  // The stop button is the one input taken while the verification runs.
  vcl::setAcceptsInputWhileBusy(BtParar);
}

// Ignoring the close keeps the form alive, so gForm still points to a valid widget after the user
// closes it.
void TmainForm::closeEvent(QCloseEvent* e) {
  e->ignore();
  hide();
}

bool StopRequested() { return gStop; }
void RequestStop() { gStop = true; }
void SetProcessHook(std::function<void()> hook) { gHook = std::move(hook); }
// These read back what the window shows, and give empty text or 0 when no form exists.
std::string WindowStatusText() { return gForm ? gForm->lbStatus->text().toStdString() : ""; }
std::string WindowFileText() { return gForm ? gForm->lbTableName->text().toStdString() : ""; }
int WindowBarValue() { return gForm ? gForm->Progress->value() : 0; }
void SetWindowStatus(const std::string& text) {
  if (gForm) gForm->lbStatus->setText(QString::fromStdString(text));
}

void ShowProgressWindow() {
  gStop = false;
  gUpperName.clear();
  gFileName.clear();
  // The flags are reset first, so a stop or old name from an earlier run never leaks into this
  // one.
  if (!QApplication::instance()) return;  // headless use without an application
  // Any earlier form is replaced, so at most one exists.
  delete gForm;
  gForm = new TmainForm;
  gForm->BtParar->setEnabled(true);
  gForm->show();
  gForm->Progress->setValue(0);
  gForm->lbStatus->setText("");
  // Paired with the restore in HideProgressWindow through gOverrideCursor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  gOverrideCursor = true;
  Pump();
}

void HideProgressWindow() {
  if (!gForm) return;
  gForm->BtParar->setEnabled(false);
  if (gOverrideCursor) QApplication::restoreOverrideCursor();
  gOverrideCursor = false;
  gForm->Progress->setValue(0);
  gForm->lbStatus->setText("");
  gForm->hide();
  Pump();
}

void FreeProgressWindow() {
  delete gForm;
  gForm = nullptr;
}

// Returns the run of digits at the end of the text, or -1 if it ends in a non-digit; "Record 42"
// gives 42.
int64_t TrailingNumber(const std::string& text) {
  size_t i = text.size();
  while (i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9') --i;
  if (i == text.size()) return -1;
  // At most 18 digits are kept, which always fit in int64_t.
  std::string digits = text.substr(i, 18);
  return std::stoll(digits);
}

ProgressShown DecodeProgress(uint32_t clientData, const uint8_t* info) {
  ProgressShown s;
  // The first two bytes of info carry the progress value for every kind.
  s.value = I16(info);
  switch (clientData) {
    case kProgressVerify: {
      uint8_t kind = info[tutil::cbbuf::kObjectKind];
      if (kind == tutil::cbbuf::kObjectTableData) {
        s.statusSet = true;
        s.status = "Dados da Tabela";
      } else if (kind == tutil::cbbuf::kObjectIndex) {
        uint16_t w = uint16_t(info[tutil::cbbuf::kIndexWord] | (info[tutil::cbbuf::kIndexWord + 1] << 8));
        s.statusSet = true;
        // The index number is the signed high byte of the word plus one: a word of 0x0200 shows
        // "Índice 3".
        s.status = "Índice " + std::to_string(int(int8_t(w >> 8)) + 1);
      } else {
        // -1 marks an unknown object; the callback then shows 0.
        s.value = -1;
      }
      break;
    }
    case kProgressRebuild:
      s.statusSet = true;
      s.status.clear();
      break;
    case kProgressPack: {
      const char* text = reinterpret_cast<const char*>(info + kProgressMessageAt);
      std::string msg(text, strnlen(text, kProgressMessageSize));
      if (msg.find("Reading") != std::string::npos) {
        s.statusSet = true, s.status = "lendo registros";
      } else if (msg.find("Writing") != std::string::npos) {
        s.statusSet = true, s.status = "escrevendo registros";
      } else if (msg.find("Sorting") != std::string::npos) {
        s.statusSet = true, s.status = "ordenando registros";
      } else {
        int64_t n = TrailingNumber(msg);
        if (n >= 0) {
          s.statusSet = true;
          s.status = "concatenando registros";
          const uint8_t* c = info + kPackRecordCountAt;
          int32_t count =
              int32_t(uint32_t(c[0]) | (uint32_t(c[1]) << 8) | (uint32_t(c[2]) << 16) | (uint32_t(c[3]) << 24));
          // The trailing number becomes a percentage of the record count: 50 of 200 gives 25. With
          // no positive count the number is shown as it is.
          s.value = count > 0 ? int(std::lround(double(n) * 100.0 / count)) : int(n);
        } else {
          s.value = -1;
        }
      }
      break;
    }
    default:
      break;
  }
  return s;
}

int32_t ProgressCallback(int32_t, uint32_t clientData, void* info) {
  // Read before Pump, so a stop pressed while events are pumped below aborts at the next callback,
  // not this one.
  const bool stop = gStop;  // noted before anything else
  if (!info) return stop ? tutil::kCbAbort : tutil::kCbContinue;
  ProgressShown s = DecodeProgress(clientData, static_cast<const uint8_t*>(info));
  if (gForm) {
    if (s.statusSet) gForm->lbStatus->setText(QString::fromStdString(s.status));
    // Shown values are clamped to 0..100.
    gForm->Progress->setValue(s.value >= 0 ? std::min(s.value, 100) : 0);
  }
  Pump();
  return stop ? tutil::kCbAbort : tutil::kCbContinue;
}

int32_t StatusCallback(int32_t, uint32_t, void* record) {
  auto* r = static_cast<TCallbackRecord*>(record);
  if (r) {
    std::string upper = QString::fromStdString(r->TableName).toUpper().toStdString();
    // A new table clears the saved file name, so the label below is always rewritten for it.
    if (upper != gUpperName) {
      gFileName.clear();
      gUpperName = upper;
    }
    std::string name = r->TableName + r->Extension;
    if (name != gFileName) {
      gFileName = name;
      if (gForm) {
        gForm->lbStatus->setText("");
        gForm->lbTableName->setText(QString::fromStdString(name));
      }
    }
    // Phase texts are set only when a phase begins; later calls keep them.
    if (r->State == kStateBegin && gForm) {
      switch (r->Phase) {
        case kPhaseVerification:
          gForm->lbStatus->setText("Verificando...");
          break;
        case kPhaseRepair:
          gForm->lbStatus->setText("Reconstruindo...");
          break;
        case kPhasePack:
          gForm->lbStatus->setText("concatenando registros");
          gForm->Progress->setValue(0);
          break;
        case kPhaseOrphans:
          gForm->lbStatus->setText(QString::fromUtf8("Detectando órfãos..."));
          break;
        default:
          break;
      }
    }
  }
  Pump();
  return gStop ? tutil::kCbAbort : tutil::kCbContinue;
}

void SetFolderBrowser(FolderBrowser browser) { gBrowser = std::move(browser); }

bool BrowseForFolder(const std::string& title, const std::string& initial, const std::string& status,
                     std::string& folder) {
  // An installed browser replaces the dialog.
  if (gBrowser) return gBrowser(title, initial, status, folder);
  QString chosen = QFileDialog::getExistingDirectory(QApplication::activeWindow(), QString::fromStdString(title),
                                                     QString::fromStdString(initial), QFileDialog::ShowDirsOnly);
  if (chosen.isEmpty()) return false;
  folder = chosen.toStdString();
  return true;
}

void HeaderCallback(const std::string& tablePath, const std::string& errorText, std::string& folder) {
  folder.clear();
  std::string base = tablePath;
  // The extension is cut only when the last dot comes after the last '/': "/d/CLI.DB" gives
  // "/d/CLI", while "/d.x/CLI" stays whole.
  if (size_t dot = base.rfind('.'); dot != std::string::npos && base.find('/', dot) == std::string::npos)
    base.resize(dot);
  std::string text = rtl::Format(
      "Cabeçalho de tabela corrompido encontrado no arquivo %s (erro \"\"%s\"\") Deseja utilizar cabeçalho da "
      "tabela de backup? (Você deve indicar a tabela de backup se escolher SIM.)",
      {base, errorText});
  vcl::ModalResult r = vcl::MessageDlg(text, vcl::DlgType::Confirmation, vcl::DlgButtons::YesNoAbort);
  // Abort leaves through an exception; No leaves folder empty, which tells the caller no backup
  // header was chosen.
  if (r == vcl::ModalResult::Abort) throw EAbort();
  if (r != vcl::ModalResult::Yes) return;
  std::string chosen;
  if (BrowseForFolder("Selecione o diretório da base de dados", "", "", chosen)) folder = chosen;
}

bool CheckBDEVersion(const tutil::Version& tu, const tutil::Version& db, const std::string& hostIni) {
  // A zero major version is taken as no engine installed.
  if (db.major == 0) {
    vcl::ShowMessage("BDE não está instalado");
    return false;
  }
  if (tu.major == db.major && tu.minor == db.minor && tu.release == db.release) return true;
  // Besides an exact match, only these listed pairs are accepted without the INI; for example tu
  // 5.0.0 with db 5.1.1.
  if (tu.major == 5 && tu.minor == 0 && tu.release == 0 && db.major == 5 &&
      ((db.minor == 0 && db.release == 1) || (db.minor == 1 && db.release == 0) || (db.minor == 1 && db.release == 1)))
    return true;
  TZelIniFile ini(hostIni);
  auto v = [](const tutil::Version& x) { return rtl::Format("%d.%d.%d", {x.major, x.minor, x.release}); };
  auto b = [](const tutil::Version& x) { return rtl::Format("BDE%d%d%d", {x.major, x.minor, x.release}); };
  // The EQUALS section of hostIni maps an installed version to an accepted one, keyed by "5.1.0"
  // or by "BDE510".
  if (ini.ReadString("EQUALS", v(db), "") == v(tu)) return true;
  return ini.ReadString("EQUALS", b(db), "") == b(tu);
}

}  // namespace tabmend

// The work tables (VERIFY.DB, BACKUP.DB...) have fixed names: each process
// gets a folder of its own, named by machine and process, or two stations
// run from one program folder (or a start after a killed one) verify in each
// other's work tables. The folder goes when the process ends; those that dead
// processes of this machine left are removed at the next start, another
// machine's are left to it.
static std::string PastaDeTrabalhoDoProcesso(const std::string& program) {
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  const std::string base = rtl::ExtractFilePath(program) + "Temp/tabmend/";
  const std::string prefixo = std::string(host) + "-";
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(base, ec)) {
    const std::string nome = e.path().filename().string();
    if (nome.rfind(prefixo, 0) != 0) continue;
    char* fim = nullptr;
    const long pid = std::strtol(nome.c_str() + prefixo.size(), &fim, 10);
    // Only names of the form host-pid with a positive pid are considered.
    if (pid <= 0 || *fim != '\0') continue;
    std::error_code ignorado;
    // ESRCH means no such process, so its folder is left over; any other error, or a live pid,
    // keeps the folder.
    if (::kill(pid_t(pid), 0) == -1 && errno == ESRCH) std::filesystem::remove_all(e.path(), ignorado);
  }
  const std::string pasta = base + prefixo + std::to_string(::getpid());
  // A folder with our own pid can only be from a dead process that had the same pid, so it is
  // cleared.
  std::filesystem::remove_all(pasta, ec);
  // Being static, this is built once and removes the folder when the program exits normally.
  static const struct RemoveAoTerminar {
    std::string pasta;
    ~RemoveAoTerminar() {
      std::error_code e;
      std::filesystem::remove_all(pasta, e);
    }
  } remove{pasta};
  return pasta;
}

// The folder the program was started from is the installation, as VOZ takes
// it: the binary it links to may sit in a folder the shop's users cannot
// write.
bool TabmendInicializa() {
  const std::string program = rtl::ProgramFile();
  // The INI is the program file with its extension changed to .INI.
  return tabmend::StartLibrary(rtl::ChangeFileExt(program, ".INI"), PastaDeTrabalhoDoProcesso(program));
}
