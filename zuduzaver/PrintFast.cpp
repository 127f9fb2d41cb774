/*
 * Runs a text report through one process-wide document. AbreImpressao picks a mode (save, preview,
 * spool file, port or default queue) and opens up to three files: the printer stream, a copy with
 * control words in place of control strings, and, for preview and save, a plain text copy.
 * Imprime, ImprimeCabecalho, EnviaControle and EjetaPagina write to these files and track line,
 * column and page in the shared Documento. FechaImpressao closes the files and finishes according
 * to the mode. Between those two calls, writes to a closed document show a message and write
 * nothing; optional hooks replace status reading, queue sending, file choice and default queue
 * lookup.
 */
#include "zuduzaver/PrintFast.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QProcess>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/rtl/codepage.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/vcl/dialogs.h"
#include "zuduzaver/PFPrev.h"
#include "zuduzaver/art_cipher.h"

namespace zz {

namespace {

// One file of the document, written as it goes.
struct Arquivo {
  // The path, which is set before cria; fd stays -1 until cria opens it and again after fecha.
  std::string nome;
  int fd = -1;
  bool aberto() const { return fd >= 0; }
  // Exclusive: a name that exists already is refused, so a document never
  // writes into a file it did not make.
  bool cria(bool exclusivo) {
    // Mode 0600 keeps the copies private; O_TRUNC empties a device or spool file that is reused.
    fd = ::open(nome.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (exclusivo ? O_EXCL : 0), 0600);
    return fd >= 0;
  }
  // A file that was never opened takes nothing, so Imprime can write to all three files even when
  // the text copy has no name. A short write carries on from where it stopped, and a failed write
  // throws with the file's name.
  void escreve(const std::string& bytes) {
    if (fd < 0) return;
    size_t feito = 0;
    while (feito < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + feito, bytes.size() - feito);
      if (n < 0) throw std::runtime_error("Erro de entrada/saída em " + nome);
      feito += static_cast<size_t>(n);
    }
  }
  void fecha() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// AbreImpressao checks these in order: SalvaEmArquivo gives Salva, Preview gives Visualiza,
// ImprimeEmArquivo gives Spool, and anything else gives Direto.
enum class Modo { Direto, Spool, Visualiza, Salva };

// topo marks a fresh page, so the next header does not eject again; noCabecalho blocks the header
// from running inside itself.
struct Documento {
  Arquivo impressora, texto, codigos;
  Modo modo = Modo::Direto;
  bool aberta = false;
  int pagina = 1, linha = 0, coluna = 0;
  bool topo = true;
  bool noCabecalho = false;
  std::string porta, endereco;
  bool fila = false;     // the stream goes to a print queue at the close
  std::string nomeFila;  // "" = the default queue
  std::vector<Trecho> trechos;
  TPFPreview* janela = nullptr;
};

// Every TPrintFast shares this single document, and each AbreImpressao resets it.
Documento& Doc() {
  static Documento d;
  return d;
}

// A piece of the printer stream kept for the preview window's reprint; a
// document that goes to the printer keeps nothing (it may be long).
void Guarda(Documento& d, bool controle, const std::string& bytes) {
  if (d.modo != Modo::Visualiza) return;
  d.trechos.push_back({controle, bytes});
}

// The name offered by the save dialog, set from Title1 at each save-mode open.
std::string& NomePadrao() {
  static std::string n;
  return n;
}

// An empty hook means the native way is used: ioctl status, lp, the file dialog or the printer
// info.
LeitorStatusPorta& Leitor() {
  static LeitorStatusPorta f;
  return f;
}
EnviadorFila& Enviador() {
  static EnviadorFila f;
  return f;
}
EscolhaArquivo& Escolha() {
  static EscolhaArquivo f;
  return f;
}
FilaPadrao& Padrao() {
  static FilaPadrao f;
  return f;
}

// The private folder, made on first use and removed with what it holds when
// the library goes.
struct Pasta {
  std::string caminho;
  ~Pasta() {
    if (caminho.empty()) return;
    QDir(QString::fromStdString(caminho)).removeRecursively();
  }
};
Pasta& PastaDoProcesso() {
  static Pasta p;
  return p;
}

// Returns nullopt when the device cannot be opened or the ioctl fails, and EstadoPorta then asks
// the user whether to go on.
std::optional<uint8_t> StatusLp(int porta) {
  const std::string dev = "/dev/lp" + std::to_string(porta);
  const int fd = ::open(dev.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  int status = 0;
  const int r = ::ioctl(fd, LPGETSTATUS, &status);
  ::close(fd);
  if (r < 0) return std::nullopt;
  return static_cast<uint8_t>(status);
}

// With an empty queue no "-d" is passed, so lp uses its default destination; "-o raw" sends the
// bytes unfiltered, and only an exit code of 0 counts as sent.
bool EnviaLp(const std::string& fila, const std::string& arquivo) {
  QStringList args;
  if (!fila.empty()) args << "-d" << QString::fromStdString(fila);
  args << "-o"
       << "raw" << QString::fromStdString(arquivo);
  return QProcess::execute("lp", args) == 0;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// "LPT1".."LPT9": the parallel port number 0..8; -1 otherwise.
int NumeroLpt(const std::string& porta) {
  const std::string p = Upper(porta);
  // "lpt3" becomes "LPT3" and gives 2; "LPT0" and "LPT10" give -1.
  if (p.size() == 4 && p.compare(0, 3, "LPT") == 0 && p[3] >= '1' && p[3] <= '9') return p[3] - '1';
  return -1;
}

// The native path of a printer address.
std::string Dispositivo(const std::string& endereco) {
  const int n = NumeroLpt(endereco);
  return n >= 0 ? "/dev/lp" + std::to_string(n) : endereco;
}

// A text as the printer gets it: Windows-1252, "?" for what it lacks.
std::string Cp1252(const std::string& utf8) {
  // A text that fits whole is converted in one step. Otherwise each code point is tried on its
  // own, and a surrogate pair is kept together, so a character outside the BMP becomes one "?" and
  // not two.
  if (rtl::FitsCp1252(utf8)) return rtl::Utf8ToCp1252(utf8);
  std::string out;
  const QString s = QString::fromStdString(utf8);
  for (qsizetype i = 0; i < s.size(); ++i) {
    QString um(s.at(i));
    if (s.at(i).isHighSurrogate() && i + 1 < s.size()) um += s.at(++i);
    const std::string u = um.toStdString();
    out += rtl::FitsCp1252(u) ? rtl::Utf8ToCp1252(u) : "?";
  }
  return out;
}

void ErroBox(const std::string& texto) { vcl::MessageDlg(texto, vcl::DlgType::Error, vcl::DlgButtons::OK); }

std::string LeArquivo(const std::string& nome) {
  std::ifstream in(nome, std::ios::binary);
  // The file is read in binary, so the "\r\n" line ends and control bytes come back unchanged.
  if (!in) throw std::runtime_error("Não foi possível ler " + nome);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

void EscreveArquivo(const std::string& nome, const std::string& bytes) {
  // Truncates any existing file, so a save replaces a file with the same name.
  std::ofstream out(nome, std::ios::binary | std::ios::trunc);
  out << bytes;
  // What stayed in the buffer reaches the disk at the close: a full disk
  // shows only there.
  out.close();
  if (!out) throw std::runtime_error("Não foi possível gravar " + nome);
}

namespace {

// Copies a file to a printer address: a queue when the address is empty.
void CopiaParaImpressora(const std::string& arquivo, const std::string& endereco) {
  // An empty address sends the file to the default queue through the hook or lp, and a refusal
  // throws.
  if (endereco.empty()) {
    const EnviadorFila& f = Enviador();
    if (!(f ? f("", arquivo) : EnviaLp("", arquivo)))
      throw std::runtime_error("A fila de impressão recusou " + arquivo);
    return;
  }
  // The device exists already, so it is opened without O_EXCL; the Fecha guard closes it even when
  // the write throws.
  Arquivo destino{Dispositivo(endereco)};
  if (!destino.cria(false)) throw std::runtime_error("Não foi possível abrir " + destino.nome);
  struct Fecha {
    Arquivo& a;
    ~Fecha() { a.fecha(); }
  } fecha{destino};
  destino.escreve(LeArquivo(arquivo));
}

// Numbers each open, which gives distinct names inside the private folder.
int contador = 0;

}  // namespace

TControles& Controles() {
  static TControles c;
  return c;
}

void SetLeitorStatusPorta(LeitorStatusPorta f) { Leitor() = std::move(f); }
void SetEnviadorFila(EnviadorFila f) { Enviador() = std::move(f); }
void SetEscolhaArquivo(EscolhaArquivo f) { Escolha() = std::move(f); }
void SetFilaPadrao(FilaPadrao f) { Padrao() = std::move(f); }

// Makes the folder again if it was removed since the last call. mkdtemp fills in the XXXXXX, and
// chmod 0700 leaves the folder to this user.
std::string PastaPrivada() {
  Pasta& p = PastaDoProcesso();
  if (!p.caminho.empty() && QDir(QString::fromStdString(p.caminho)).exists()) return p.caminho;
  std::string modelo = QDir::tempPath().toStdString() + "/voz-pf-XXXXXX";
  if (!::mkdtemp(modelo.data())) throw std::runtime_error("Não foi possível ler diretório temporário!");
  ::chmod(modelo.c_str(), 0700);
  p.caminho = modelo;
  return p.caminho;
}

const std::string& ArquivoCodigos() { return Doc().codigos.nome; }
const std::string& NomePadraoArquivo() { return NomePadrao(); }

// Builds the control strings for a printer model. The first switch fills the six compression and
// elite strings per model, and the second replaces the negrito, expand and line-spacing strings
// for some models. Models not named in the second switch keep the common strings set above it, and
// pulo "1/6" swaps which spacing string opens and which closes.
TControles ControlesDe(TPrinterName m, const std::string& pulo) {
  const std::string ESC = "\x1B", SI = "\x0F", DC2 = "\x12", RS = "\x1E", NUL(1, '\0'), SOH = "\x01", ENQ = "\x05",
                    LF = "\x0A", DC1 = "\x11", DC4 = "\x14";
  TControles c;
  c.Ejetar = "\x0C";
  c.plinpage = ESC + "C";
  c.pnegrito = ESC + "E";
  c.tnegrito = ESC + "F";
  c.pexpand = ESC + "W" + SOH;
  c.texpand = ESC + "W" + NUL;
  const bool seis = pulo == "1/6";
  c.p8linpol = ESC + (seis ? "0" : "2");
  c.t8linpol = ESC + (seis ? "2" : "0");
  // The arguments in order: pcompr175, tcompr175, pcompr20, tcompr20, pelite12, telite12.
  auto seis_ = [&](std::string a, std::string b, std::string cc, std::string d, std::string e, std::string f) {
    c.pcompr175 = std::move(a), c.tcompr175 = std::move(b), c.pcompr20 = std::move(cc), c.tcompr20 = std::move(d),
    c.pelite12 = std::move(e), c.telite12 = std::move(f);
  };
  const std::string s10 = ESC + "(s10H";
  switch (m) {
    case pfPadraoIBM:
    case pfRima:
    case pfEmiliaPS:
      seis_(SI, DC2, RS + "5", RS + "0", RS + "2", RS + "0");
      break;
    case pfDeskjet500:
      seis_(ESC + "(s16.67H", s10, ESC + "(s16.67H", s10, ESC + "(s12H", s10);
      break;
    case pfDeskjet600:
    case pfLexmarkZ11:
    case pfLaserJet1100:
      seis_(ESC + "(s16.67H", s10, ESC + "(s20H", s10, ESC + "(s12H", s10);
      break;
    case pfEpson9pinos:
    case pfEpson24pinos:
      seis_(SI, DC2, ESC + "M" + SI, ESC + "P" + DC2, ESC + "M" + DC2, ESC + "P" + DC2);
      break;
    case pfEpsonStylusC2:
    case pfCanonBJC4000:
      seis_(SI, DC2, ESC + "M" + SI, ESC + "P", ESC + "M", ESC + "P");
      break;
    case pfXerox3006:
      seis_("", s10, ESC + "(s20H", s10, s10, s10);
      break;
    case pfXeroxDC220230:
      seis_(ESC + "&k2S", ESC + "&k0S", ESC + "&k2S", ESC + "&k0S", ESC + "&k4S", ESC + "&k0S");
      break;
    case pfOlivia:
      seis_(RS + "5" + ESC + "M", ESC + "@", RS + "5", ESC + "@", RS + "5" + ESC + "M", ESC + "@");
      break;
    case pfOlivetti:
      seis_(ESC + "P" + SI, ESC + "P" + DC2, ESC + "M" + SI, ESC + "P" + DC2, ESC + "M" + DC2, ESC + "P" + DC2);
      break;
    case pfLadyII:
      seis_(ESC + "[6w", ESC + "[4w", ESC + "[7w", ESC + "[4w", ESC + "[6w", ESC + "[4w");
      break;
    case pfLaserJet5L:
      seis_(ESC + "&k2S", NUL, ESC + "&k2S", NUL, ESC + "&k2S", NUL);
      break;
    case pfDeskJet692C:
      seis_(ESC + "(s17H", s10, ESC + "(s17H", s10, ESC + "(s17H", s10);
      break;
    case pfDeskJet680C:
      seis_(ESC + "(s20H", s10, ESC + "(s20H", s10, ESC + "(s20H", s10);
      break;
    case pfDeskJet560C:
      seis_(s10, s10, s10, s10, s10, s10);
      break;
    case pfDeskJet590: {
      const std::string p = ESC + "(s" + DC4 + "H", t = ESC + "(s" + LF + "H";
      seis_(p, t, p, t, p, t);
      break;
    }
    case pfDeskJet500C: {
      const std::string p = ESC + "(s" + DC1 + "H", t = ESC + "(s" + LF + "H";
      seis_(p, t, p, t, p, t);
      break;
    }
    case pfFujtsu:
      seis_(ESC + SI, DC2, ESC + SI, DC2, ESC + SI, DC2);
      break;
    case pfEmiliaPC:
      seis_(RS + "4", RS + "0", RS + "5", RS + "0", RS + ".", RS + "0");
      break;
    case pfAmelia250: {
      const std::string p = ESC + "[" + ENQ + DC4 + "w", t = ESC + "[" + SOH + LF + "w";
      seis_(p, t, p, t, p, t);
      break;
    }
    case pfAmeliaPC:
      seis_(ESC + "[7w", ESC + "[4w", ESC + "[7w", ESC + "[4w", ESC + "[7w", ESC + "[4w");
      break;
    case pfLazerJet1200:
    case pfLexmark1106:
      seis_(ESC + "(s17H", s10, ESC + "(s20H", s10, ESC + "(s12H", s10);
      break;
    case pfNenhuma:
      seis_("", "", "", "", "", "");
      break;
  }
  // Any case missing here keeps what was set before the first switch.
  switch (m) {
    case pfDeskjet500:
    case pfDeskjet600:
    case pfLexmarkZ11:
    case pfLaserJet1100:
      c.pnegrito = c.pexpand = ESC + "(s3B";
      c.tnegrito = c.texpand = ESC + "(s-3B";
      c.p8linpol = ESC + "(s1P";
      c.t8linpol = ESC + "(s0P";
      break;
    case pfRima:
    case pfEmiliaPS:
    case pfEmiliaPC:
      c.pnegrito = ESC + "g";
      c.tnegrito = ESC + "h";
      break;
    case pfLazerJet1200:
      c.pnegrito = ESC + "(s3B";
      c.tnegrito = ESC + "(s0B";
      c.pexpand = c.texpand = "";
      break;
    case pfLexmark1106:
      c.pexpand = c.texpand = "";
      break;
    case pfNenhuma:
      c.pnegrito = c.tnegrito = c.pexpand = c.texpand = "";
      break;
    default:
      break;
  }
  return c;
}

TPrintFast::TPrintFast() = default;

TPrintFast::~TPrintFast() {
  // Only what this component made: another program's "PF" files stay.
  if (!ArquivoImpressao.empty()) std::remove(ArquivoImpressao.c_str());
  // criados_ holds the private files named at each open, except the copies of a preview, whose
  // window deletes them itself.
  for (const std::string& f : criados_) std::remove(f.c_str());
}

void TPrintFast::SetPreviewFormStyle(TFormStyle s) {
  // MDI and stay-on-top are refused with a message, and the style stays as it was.
  if (s == TFormStyle::fsMDIForm || s == TFormStyle::fsStayOnTop) {
    vcl::MessageDlg("Valor inválido para esta propriedade!", vcl::DlgType::Information, vcl::DlgButtons::OK);
    return;
  }
  previewFormStyle_ = s;
}

bool TPrintFast::PortaAberta() const { return Doc().aberta; }
int TPrintFast::LinhaAtual() { return Doc().linha; }
int TPrintFast::ColunaAtual() { return Doc().coluna; }
int TPrintFast::PaginaAtual() { return Doc().pagina; }
size_t TPrintFast::TrechosGuardados() { return Doc().trechos.size(); }

void TPrintFast::Repete(char c, int quantidade, std::string& resultado) {
  // A count below 1 gives an empty string, so a PageWidth of zero or less prints an empty rule.
  resultado = quantidade < 1 ? std::string() : std::string(static_cast<size_t>(quantidade), c);
}

void TPrintFast::CarregaControles() { Controles() = ControlesDe(PrinterName, Pulodelinha); }

void TPrintFast::ConverteCaracteres(const std::string& texto, std::string& resultado) {
  // Any value but "S" replaces "&"; an empty value is stored as "N".
  if (CaracterEspecial.empty()) CaracterEspecial = "N";
  static const char* const pares[][2] = {
      {"á", "a"}, {"Á", "A"}, {"ã", "a"}, {"Ã", "A"}, {"â", "a"}, {"Â", "A"}, {"ä", "a"}, {"Ä", "A"},
      {"à", "a"}, {"À", "A"}, {"é", "e"}, {"É", "E"}, {"ê", "e"}, {"Ê", "E"}, {"ë", "e"}, {"Ë", "E"},
      {"í", "i"}, {"Í", "I"}, {"î", "i"}, {"Î", "I"}, {"ï", "i"}, {"Ï", "I"}, {"ó", "o"}, {"Ó", "O"},
      {"õ", "o"}, {"Õ", "O"}, {"ô", "o"}, {"Ô", "O"}, {"ö", "o"}, {"Ö", "O"}, {"ú", "u"}, {"Ú", "U"},
      {"û", "u"}, {"Û", "U"}, {"ü", "u"}, {"Ü", "U"}, {"ç", "c"}, {"Ç", "C"}, {"º", "o"}, {"ª", "a"},
      {"&", "e"}, {"§", " "}, {"´", " "}, {"`", " "}, {"^", " "}, {"~", " "}, {"'", " "}};
  QString s = QString::fromStdString(texto);
  // Each pair replaces every occurrence of the letter in turn. For example "Ação & Cia" becomes
  // "Acao e Cia", and with CaracterEspecial "S" it becomes "Acao & Cia".
  for (const auto& p : pares) {
    if (p[0][0] == '&' && CaracterEspecial == "S") continue;
    s.replace(QString::fromUtf8(p[0]), QString::fromUtf8(p[1]));
  }
  resultado = s.toStdString();
}

bool TPrintFast::CriaPastas(const std::string& caminho) {
  // Relative paths, queue names and empty strings have nothing to create and count as success.
  if (caminho.empty() || caminho[0] != '/') return true;
  const size_t barra = caminho.rfind('/');
  const std::string pasta = caminho.substr(0, barra);
  // "/x" has its only slash at 0, so there is no folder part and the call fails without a message.
  if (pasta.empty()) return false;
  // For "/var/spool/r.txt" this makes "/var/spool"; for "/dev/lp0" it finds "/dev" already there.
  if (QDir().mkpath(QString::fromStdString(pasta))) return true;
  ErroBox("Não foi possivel criar diretório!");
  return false;
}

int TPrintFast::EstadoPorta() {
  // Only the first four characters are read, so "LPT1:" works; any other port is checked as port
  // 0.
  int porta = NumeroLpt(PrinterPort.substr(0, 4));
  if (porta < 0) porta = 0;
  const LeitorStatusPorta& leitor = Leitor();
  const std::optional<uint8_t> status = leitor ? leitor(porta) : StatusLp(porta);
  if (!status) {
    const std::string q =
        "Erro na verificação do estado da impressora.\r\n\r\n"
        "Para desabilitar esta verificação acesse Arquivos / Configurações / Impressoras\r\n"
        "e desmarque a opção \"Verificar estado da impressora\".\r\n\r\n"
        "Deseja continuar a impressão mesmo sem testar o estado atual da impressora?";
    const vcl::ModalResult r = vcl::MessageDlg(q, vcl::DlgType::Error, vcl::DlgButtons::YesCancel);
    // Returns 0 for ready and 3 for not ready; when the status cannot be read, choosing Yes goes
    // on as if ready.
    return r == vcl::ModalResult::Yes ? 0 : 3;
  }
  // Not busy and selected.
  return (*status & 0x80) && (*status & 0x10) ? 0 : 3;
}

bool TPrintFast::AbreImpressao() {
  Documento& d = Doc();
  try {
    if (PrinterPort.empty()) {
      const FilaPadrao& f = Padrao();
      // With no port, the default queue name serves as both port and address.
      d.porta = d.endereco = f ? f() : QPrinterInfo::defaultPrinterName().toStdString();
    } else {
      d.porta = PrinterPort;
      d.endereco = PrinterAdr;
    }
    d.fila = false;
    d.nomeFila.clear();
    const std::string pasta = PastaPrivada() + "/";
    std::string base;
    d.texto = {};
    d.codigos = {};
    d.impressora = {};
    d.trechos.clear();
    d.janela = nullptr;
    // Save names also carry the day, month and time, so a saved report's name shows when it was
    // made; the other modes use only the number.
    const int n = ++contador;
    if (SalvaEmArquivo) {
      d.modo = Modo::Salva;
      NomePadrao() = HeaderData.Title1;
      const rtl::TDateTime agora = rtl::Now();
      base = pasta + "PF" + rtl::FormatDateTime("ddmm", agora) + rtl::FormatDateTime("hhnnss", agora) + "_" +
             std::to_string(n);
      d.impressora.nome = base + ".txt";
    } else if (Preview) {
      d.modo = Modo::Visualiza;
      // Previews of the same report name close before the new one is made, and the window stays
      // hidden until FechaImpressao fills it.
      FechaPreviews(NomeRelatorio);
      d.janela = CriaPreview(*this);
      base = pasta + "PF" + std::to_string(n);
      d.impressora.nome = base + ".txt";
    } else if (ImprimeEmArquivo) {
      d.modo = Modo::Spool;
      if (!CriaPastas(ArquivoImpressao) || !CriaPastas(d.endereco)) return false;
      d.impressora.nome = ArquivoImpressao;
      base = pasta + "PF" + std::to_string(n);
    } else {
      d.modo = Modo::Direto;
      if (!CriaPastas(d.endereco)) return false;
      if (PrinterPort.empty()) {
        // The default queue gets the document when it closes.
        d.fila = true;
        d.nomeFila = d.endereco;
        base = pasta + "PF" + std::to_string(n);
        d.impressora.nome = base + ".txt";
      } else {
        d.impressora.nome = Dispositivo(d.endereco);
        base = pasta + "PF" + std::to_string(n);
      }
    }
    // Codes and text copies share the base name, with "3" and "2" before ".txt"; the text copy
    // exists only in preview and save modes.
    d.codigos.nome = base + "3.txt";
    if (d.modo == Modo::Visualiza || d.modo == Modo::Salva) d.texto.nome = base + "2.txt";

    // The status is checked only when printing directly to a port; a preview, a spool file and a
    // queue skip the check.
    if (!Preview && !ImprimeEmArquivo && CheckPrinterStatus && !d.fila && EstadoPorta() != 0) {
      d.aberta = false;
      return false;
    }
    d.aberta = true;
    // Private names are new; a device or a spool file is rewritten.
    const bool privado = d.impressora.nome.rfind(pasta, 0) == 0;
    if (!d.impressora.cria(privado)) {
      ErroBox(d.modo == Modo::Visualiza ? "Não foi possível criar arquivo:\r\n" + d.impressora.nome
                                        : "Não foi possível iniciar impressora especificada em:\r\n" + d.endereco);
      d.aberta = false;
      return false;
    }
    if (privado) criados_.push_back(d.impressora.nome);
    // The copies are always new files, so a name already present is refused instead of
    // overwritten.
    for (Arquivo* a : {&d.codigos, &d.texto}) {
      if (a->nome.empty()) continue;
      if (!a->cria(true)) {
        ErroBox("Não foi possível criar arquivo:\r\n" + a->nome);
        d.impressora.fecha();
        d.codigos.fecha();
        d.aberta = false;
        return false;
      }
      // The preview's window deletes its own copies when it closes.
      if (d.modo != Modo::Visualiza) criados_.push_back(a->nome);
    }
    // The page starts at FirstPage, and topo makes the first header skip the eject.
    d.coluna = 0;
    d.pagina = HeaderData.FirstPage;
    d.linha = 0;
    d.topo = true;
    d.noCabecalho = false;
    // The control strings are reloaded at every open, so a change to PrinterName or Pulodelinha
    // takes effect at the next document.
    CarregaControles();
    return true;
  } catch (const std::exception& e) {
    ErroBox(std::string("Erro ao imprimir! ") + e.what());
    d.aberta = false;
    return false;
  }
}

// The prefix is a control string and goes only to the printer and codes streams, never to the text
// copy. Spaces pad up to the column. For example, with the line at column 5, coluna 10 and "abc"
// write five spaces and leave the column at 13, while coluna 3 adds no spaces and leaves it at 8.
void TPrintFast::Imprime(const std::string& prefixo, const std::string& texto, int coluna, bool salta) {
  Documento& d = Doc();
  if (!d.aberta) {
    vcl::ShowMessage("Porta de impressão está fechada!");
    return;
  }
  std::string convertido;
  ConverteCaracteres(texto, convertido);
  const std::string bytes = Cp1252(convertido);
  // On a fresh line the header comes first; its own calls back into Imprime return at once because
  // of noCabecalho.
  if (PageHeader && d.linha == 0) ImprimeCabecalho();
  const std::string filler(coluna > d.coluna ? static_cast<size_t>(coluna - d.coluna) : 0, ' ');
  d.impressora.escreve(prefixo + filler + bytes);
  d.codigos.escreve(prefixo + filler + bytes);
  d.texto.escreve(filler + bytes);
  if (!prefixo.empty()) Guarda(d, true, prefixo);
  Guarda(d, false, filler + bytes);
  // A column already passed writes where the line stands: the next columns count from there.
  d.coluna = std::max(coluna, d.coluna) + static_cast<int>(bytes.size());
  if (!salta) return;
  for (Arquivo* a : {&d.impressora, &d.codigos, &d.texto}) a->escreve("\r\n");
  Guarda(d, false, "\r\n");
  ++d.linha;
  d.coluna = 0;
  // Past the line end the header acts only once the line count exceeds QtLines, which ejects the
  // page and starts a new one there.
  if (PageHeader) ImprimeCabecalho();
}

void TPrintFast::ImprimeCabecalho() {
  Documento& d = Doc();
  if (!d.aberta) {
    vcl::ShowMessage("Porta de impressão está fechada!");
    return;
  }
  // The header's own line ends call here again: they do nothing.
  if (d.noCabecalho) return;
  if (d.linha != 0 && d.linha <= QtLines) return;
  d.noCabecalho = true;
  struct Fim {
    Documento& d;
    ~Fim() { d.noCabecalho = false; }
  } fim{d};
  if (!(d.linha == 0 && d.topo)) {
    EjetaPagina();
    ++d.pagina;
  }
  d.linha = 1;
  const int W = PageWidth;
  auto C = [&](const std::string& t) { return W / 2 - static_cast<int>(Cp1252(t).size()) / 2; };
  auto len = [](const std::string& t) { return static_cast<int>(Cp1252(t).size()); };
  const rtl::TDateTime agora = rtl::Now();
  char pagina[16];
  std::snprintf(pagina, sizeof pagina, "%04d", d.pagina);
  const THeaderData& h = HeaderData;
  // A text at `col` cut to end a space before `ate`, where the next item of the line stands.
  auto corta = [](const std::string& t, int col, int ate) {
    const QString q = QString::fromStdString(t);
    const int n = std::max(0, ate - 1 - col);
    return q.size() > n ? q.left(n).toStdString() : t;
  };
  Imprime("", rtl::DateToStr(agora), 0, false);
  Imprime("", rtl::TimeToStr(agora), 11, false);
  const int c1 = std::max(C(h.Title1), 20);
  Imprime("", corta(h.Title1, c1, W - 12), c1, false);
  // With W 80, "Pagina:" fills columns 68 to 74, and the four-digit page number starts at column
  // 76.
  Imprime("", "Pagina:", W - 12, false);
  Imprime("", pagina, W - 4, true);
  // The right part is cut to W characters at most; the left part is cut so it ends before the
  // right part starts.
  const std::string r2 = corta(h.Right2, 0, W + 1);
  const std::string l2 = corta(h.Left2, 0, W - len(r2));
  const int c2 = std::max(C(h.Title2), l2.empty() ? 0 : len(l2) + 1);
  Imprime("", l2, 0, false);
  Imprime("", corta(h.Title2, c2, W - len(r2)), c2, false);
  Imprime("", r2, W - len(r2), true);
  ++d.linha;
  // A third or fourth line whose sides are both empty is left out.
  for (auto [l, r] : {std::pair{&h.Left3, &h.Right3}, std::pair{&h.Left4, &h.Right4}}) {
    if (l->empty() && r->empty()) continue;
    const std::string direita = corta(*r, 0, W + 1);
    Imprime("", corta(*l, 0, W - len(direita)), 0, false);
    Imprime("", direita, W - len(direita), true);
    ++d.linha;
  }
  Imprime("", " ", 0, true);
  // "Codigo,0;Nome,10;Valor,60" prints the three captions at columns 0, 10 and 60 and ends the
  // line after "Valor". An item without a comma goes to column 0, and a column that is not a
  // number reads as 0.
  for (const std::string* ch : {&h.ColHeader1, &h.ColHeader2, &h.ColHeader3}) {
    if (ch->empty()) continue;
    size_t inicio = 0;
    while (true) {
      const size_t fim = ch->find(';', inicio);
      const std::string item = ch->substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
      // A ";" after the last item leaves the line open.
      if (fim == std::string::npos && item.empty()) break;
      // The caption may hold commas: the column follows the last one.
      const size_t virgula = item.rfind(',');
      const std::string caption = virgula == std::string::npos ? item : item.substr(0, virgula);
      const int col = virgula == std::string::npos ? 0 : std::atoi(item.c_str() + virgula + 1);
      Imprime("", caption, col, fim == std::string::npos);
      if (fim == std::string::npos) break;
      inicio = fim + 1;
    }
    ++d.linha;
  }
  // The rule of W dashes closes the header; after it, topo is false, so the next header ejects the
  // page.
  std::string regua;
  Repete('-', W, regua);
  Imprime("", regua, 0, true);
  ++d.linha;
  d.topo = false;
}

void TPrintFast::EnviaControle(const std::string& codigo) {
  Documento& d = Doc();
  if (!d.aberta) {
    vcl::ShowMessage("Porta de impressão está fechada!");
    return;
  }
  // The code goes raw to the printer and is kept as a control piece for the preview's reprint; the
  // column does not move.
  d.impressora.escreve(codigo);
  Guarda(d, true, codigo);
  const TControles& c = Controles();
  const std::pair<const std::string*, const char*> ordem[] = {
      {&c.pcompr175, "@pcompr175"}, {&c.pcompr20, "@pcompr20"}, {&c.tcompr175, "@tcompr175"},
      {&c.tcompr20, "@tcompr20"},   {&c.pelite12, "@pelite12"}, {&c.telite12, "@telite12"},
      {&c.pnegrito, "@pnegrito"},   {&c.tnegrito, "@tnegrito"}, {&c.pexpand, "@pexpand"},
      {&c.texpand, "@texpand"},     {&c.p8linpol, "@p8linpol"}, {&c.t8linpol, "@t8linpol"},
      {&c.plinpage, "@plinpage"}};
  // The first slot equal to the code gives the word, so a model whose strings are all the same,
  // such as pfDeskJet560C, always writes "@pcompr175". A code that matches no slot leaves the
  // codes copy untouched.
  for (const auto& [slot, palavra] : ordem)
    if (*slot == codigo) {
      d.codigos.escreve(std::string(palavra) + "\r\n");
      return;
    }
}

// There is no open check, and writes to closed files do nothing. Resetting the line to 0 with topo
// set lets the next Imprime print the header without a second eject.
void TPrintFast::EjetaPagina() {
  Documento& d = Doc();
  d.impressora.escreve(Controles().Ejetar);
  Guarda(d, true, Controles().Ejetar);
  d.codigos.escreve("@Ejetar\r\n");
  d.linha = 0;
  d.topo = true;
}

void TPrintFast::FechaImpressao() {
  Documento& d = Doc();
  if (!d.aberta) return;
  // The printer file is closed first, so the queue, the spool copy or the preview reads complete
  // bytes.
  d.impressora.fecha();
  d.aberta = false;
  // The window takes the pieces; nothing stays with the closed document.
  struct Solta {
    std::vector<Trecho>& t;
    ~Solta() { std::vector<Trecho>().swap(t); }
  } solta{d.trechos};
  // Callers close from destructors: a failure is told here, never thrown.
  try {
    {
      struct Fecha {
        Documento& d;
        ~Fecha() {
          d.codigos.fecha();
          d.texto.fecha();
        }
      } fecha{d};
      // The codes copy ends with two "@Fim" lines and is closed by the guard before any mode step
      // reads it.
      d.codigos.escreve("@Fim\r\n@Fim\r\n");
    }
    switch (d.modo) {
      case Modo::Salva:
        SalvaArquivo();
        break;
      case Modo::Visualiza:
        if (d.janela)
          MostraPreview(d.janela, LeArquivo(d.texto.nome), std::move(d.trechos), d.texto.nome, d.codigos.nome);
        d.janela = nullptr;
        break;
      case Modo::Spool:
        // The copy ends before the close returns, so nothing deletes the
        // spool file under it.
        if (QFile::exists(QString::fromStdString(ArquivoImpressao)))
          CopiaParaImpressora(ArquivoImpressao, PrinterAdr.empty() ? std::string() : PrinterAdr);
        break;
      case Modo::Direto:
        if (d.fila) {
          const EnviadorFila& f = Enviador();
          // The queue reads the printer stream from its private file, which the destructor removes
          // later.
          if (!(f ? f(d.nomeFila, d.impressora.nome) : EnviaLp(d.nomeFila, d.impressora.nome)))
            throw std::runtime_error("A fila de impressão recusou o documento.");
        }
        break;
    }
  } catch (const std::exception& e) {
    ErroBox(std::string("Erro ao imprimir! ") + e.what());
  }
}

void TPrintFast::SalvaArquivo() {
  // SalvaEmArquivo goes back to false on every exit, cancel included, so the next open is in save
  // mode only when it is set again.
  struct Fim {
    bool& flag;
    ~Fim() { flag = false; }
  } fim{SalvaEmArquivo};
  std::string nome = EscolheArquivoSalvar(NomePadrao());
  // An empty name means the dialog was cancelled, and nothing is written.
  if (nome.empty()) return;
  try {
    SalvaDocumento(nome, LeArquivo(Doc().texto.nome), Doc().codigos.nome);
    vcl::ShowMessage("Arquivo salvo com sucesso!");
  } catch (const std::exception&) {
    ErroBox("Não foi possível salvar arquivo!");
  }
}

std::string EscolheArquivoSalvar(const std::string& nome) {
  // Both the hook and the dialog start in the "Arquivos" folder next to the executable; the filter
  // comes preselected on ".art".
  const std::string pasta = QCoreApplication::applicationDirPath().toStdString() + "/Arquivos";
  if (const EscolhaArquivo& escolha = Escolha()) return escolha(nome, pasta);
  QString filtro = "Arquivo Relatório (*.art)";
  return QFileDialog::getSaveFileName(nullptr, QString(), QString::fromStdString(pasta + "/" + nome),
                                      "Arquivos Texto (*.txt);;Arquivo Relatório (*.art)", &filtro)
      .toStdString();
}

void SalvaDocumento(std::string& nome, const std::string& texto, const std::string& codigos) {
  // nome may be changed, because an extension is appended when it has none.
  std::string ext = nome.size() >= 4 ? Upper(nome.substr(nome.size() - 4)) : std::string();
  // A name without extension gets the default one.
  if (QFileInfo(QString::fromStdString(nome)).suffix().isEmpty()) nome += ".txt", ext = ".TXT";
  // Only ".ART" writes the codes copy through TextoArt; every other extension gets the plain text.
  if (ext == ".ART")
    EscreveArquivo(nome, TextoArt(LeArquivo(codigos)));
  else
    EscreveArquivo(nome, texto);
}

}  // namespace zz
