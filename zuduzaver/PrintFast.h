#pragma once
// TPrintFast: plain text for character printers. A document is opened, texts
// are written at columns of the current line, control strings (condensed,
// bold, expanded, spacing) and page ejects are sent, and the close finishes
// it: left at the printer, copied from a spool file, previewed or saved.
// Three copies are kept: the printer stream, a plain copy without control
// strings and a coded copy with a code word ("@pnegrito") for each control
// string. One document is open at a time in the whole library.
//
// Where it goes: "LPT1".."LPT9" (any case) are the parallel printers
// /dev/lp0../dev/lp8; an empty port is the system's default print queue (the
// stream is handed to lp when the document closes); any other address is a
// path (a file, /dev/usb/lp0). Streams and copies are Windows-1252; a
// character the code page lacks is written as "?".
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace zz {

class TPFPreview;

enum TPrinterName : uint8_t {
  pfPadraoIBM,
  pfDeskjet500,
  pfDeskjet600,
  pfRima,
  pfEpson9pinos,
  pfEmiliaPS,
  pfEpsonStylusC2,
  pfCanonBJC4000,
  pfEpson24pinos,
  pfXerox3006,
  pfXeroxDC220230,
  pfOlivia,
  pfOlivetti,
  pfLadyII,
  pfLaserJet5L,
  pfDeskJet692C,
  pfDeskJet680C,
  pfDeskJet560C,
  pfDeskJet590,
  pfDeskJet500C,
  pfFujtsu,
  pfEmiliaPC,
  pfAmelia250,
  pfAmeliaPC,
  pfLazerJet1200,
  pfLexmark1106,
  pfLexmarkZ11,
  pfLaserJet1100,
  pfNenhuma
};

enum class TFormStyle : uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

struct THeaderData {
  int FirstPage = 1;
  std::string Title1, Title2, Right2, Left2, Right3, Left3, Right4, Left4, ColHeader1, ColHeader2, ColHeader3;
};

// The control table of the open document's model.
struct TControles {
  std::string pcompr175, tcompr175, pcompr20, tcompr20, pelite12, telite12, pnegrito, tnegrito, pexpand, texpand,
      p8linpol, t8linpol, plinpage, Ejetar;
};
TControles& Controles();
// The table of a model (what CarregaControles loads).
TControles ControlesDe(TPrinterName model, const std::string& pulodelinha);

// A piece of the printer stream: a control string (sent as it is) or text.
struct Trecho {
  bool controle;
  std::string bytes;
  bool operator==(const Trecho&) const = default;
};

// ---- what the platform gives, replaceable by tests ----
// The status byte of parallel port n (0 = LPT1); nullopt when it cannot be read.
using LeitorStatusPorta = std::function<std::optional<uint8_t>(int porta)>;
void SetLeitorStatusPorta(LeitorStatusPorta f);  // unset: LPGETSTATUS on /dev/lp<n>
// Hands a file to a print queue ("" = the default one); false on failure.
using EnviadorFila = std::function<bool(const std::string& fila, const std::string& arquivo)>;
void SetEnviadorFila(EnviadorFila f);  // unset: lp -d <fila> -o raw <arquivo>
// The save dialog: the chosen file, "" when cancelled.
using EscolhaArquivo = std::function<std::string(const std::string& nome, const std::string& pasta)>;
void SetEscolhaArquivo(EscolhaArquivo f);  // unset: the toolkit's save dialog
// The name of the default print queue.
using FilaPadrao = std::function<std::string()>;
void SetFilaPadrao(FilaPadrao f);

// The folder, private to this process, that holds the documents' files
// (owner-only, in the system temporary folder, removed at unload).
std::string PastaPrivada();

class TPrintFast {
 public:
  TPrintFast();
  ~TPrintFast();
  TPrintFast(const TPrintFast&) = delete;
  TPrintFast& operator=(const TPrintFast&) = delete;

  bool PageHeader = false;
  TPrinterName PrinterName = pfNenhuma;
  THeaderData HeaderData;
  bool Preview = false;
  int QtLines = 60;
  int PageWidth = 80;
  bool CheckPrinterStatus = false;
  std::function<void()> AoFecharVisualizacao, AoAtivarVisualizacao;
  std::string NomeRelatorio;
  std::string Pulodelinha = "1/6";
  std::string CaracterEspecial;
  int DadoAposImprimir = 0;
  int ValorAposImprimir = 0;
  bool ImprimeEmArquivo = false;
  std::string ArquivoImpressao;
  std::string PrinterPort = "LPT1";
  std::string PrinterAdr = "LPT1";
  bool SalvaEmArquivo = false;
  std::function<void(int dado, int& valor, QWidget* janela)> AposImprimir;

  TFormStyle PreviewFormStyle() const { return previewFormStyle_; }
  // fsMDIForm and fsStayOnTop are refused with a message; the value stays.
  void SetPreviewFormStyle(TFormStyle s);
  bool PortaAberta() const;

  bool AbreImpressao();
  void Imprime(const std::string& prefixo, const std::string& texto, int coluna, bool salta);
  void EnviaControle(const std::string& codigo);
  void EjetaPagina();
  void ImprimeCabecalho();
  void FechaImpressao();
  static void Repete(char c, int quantidade, std::string& resultado);
  void CarregaControles();
  // The text with the letters the printers lack replaced (UTF-8 in and out).
  void ConverteCaracteres(const std::string& texto, std::string& resultado);
  int EstadoPorta();
  bool ImpressoraPronta() const { return true; }
  bool CriaPastas(const std::string& caminho);

  // The open document's numbers (for tests and callers that lay out pages).
  static int LinhaAtual();
  static int ColunaAtual();
  static int PaginaAtual();
  // Pieces of the printer stream the library holds: only a document open for
  // a preview keeps them, for the window's reprint; a printed one goes as it comes.
  static size_t TrechosGuardados();

 private:
  void SalvaArquivo();
  TFormStyle previewFormStyle_ = TFormStyle::fsMDIChild;
  std::vector<std::string> criados_;  // files this component made (deleted at its end)
};

// A save of a document: ".art" (any case) holds the enciphered coded copy read
// from `codigos`, any other name the plain text; a name without extension
// gets ".txt". Throws on failure.
void SalvaDocumento(std::string& nome, const std::string& texto, const std::string& codigos);

// A whole file written anew; throws when any of it did not reach the disk.
void EscreveArquivo(const std::string& nome, const std::string& bytes);

// The save dialog (or the chooser a test set) with the default name.
std::string EscolheArquivoSalvar(const std::string& nome);

// The open (or last) document's file names, as the preview and the save use them.
const std::string& ArquivoCodigos();
const std::string& NomePadraoArquivo();

}  // namespace zz
