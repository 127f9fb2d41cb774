/*
 * Checks and stores the settings of one fiscal document print, then hands them to the libzerir.so
 * library. Each setter rejects a combination with the value already stored, so the order of
 * setting is free: a coupon origin needs a sale note, fatura or duplicata, and grouped printing
 * needs a sale note and no coupon origin. Imprimir checks the numbers, the INI file and the tables
 * the document type needs. It then loads the library for that call only, fills TParametrosGerais
 * (plus TParametrosNF for notes) and calls the matching entry.
 */
#include "pdv/fiscal/cvort.h"

#include <dlfcn.h>

#include <utility>
#include <vector>

#include "interfaces/zerir.h"
#include "pdv/core/programa.h"
#include "platform/bde/table.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"

namespace fiscal {

namespace {

bool Venda(TImpressao t) { return t == tiNotaVenda; }
// The document types a fiscal coupon can be printed as; SetTipoImpressao and SetDocumentoOrigem
// both use it, so the rule holds whichever is set first.
bool DeCupom(TImpressao t) { return t == tiNotaVenda || t == tiFatura || t == tiDuplicata; }
bool Vazio(const std::string& s) { return rtl::Trim(s).empty(); }

void PastaExiste(const std::string& v) {
  if (!Vazio(v) && !rtl::DirectoryExists(rtl::NativePath(rtl::Trim(v))))
    throw EStandardError("Diretório não encontrado!");
}

// A blank name stays empty rather than becoming a name made only of the extension.
std::string NomeTabela(const std::string& v) { return Vazio(v) ? "" : rtl::ChangeFileExt(v, ".db"); }

// The library, loaded for one print and freed in every case.
class Biblioteca {
 public:
  explicit Biblioteca(const std::string& arquivo) {
    // A missing file leaves h_ null, so the constructor throws and the destructor, which would
    // dlclose, never runs for it.
    if (rtl::FileExists(arquivo)) h_ = dlopen(rtl::ResolvePath(arquivo).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h_) throw EStandardError("Erro na carga da DLL ZERIR.DLL");
  }
  ~Biblioteca() { dlclose(h_); }
  template <class F>
  F Funcao(const char* nome) const {
    // A missing entry throws while the Biblioteca local is already built, so unwinding still frees
    // the library.
    auto f = reinterpret_cast<F>(dlsym(h_, nome));
    if (!f) throw EStandardError(std::string("Erro na carga do método ") + nome + " da DLL ZERIR.DLL");
    return f;
  }

 private:
  void* h_ = nullptr;
};

}  // namespace

void TCvort::SetTipoImpressao(TImpressao v) {
  if (origem_ == tdCupomFiscal && !DeCupom(v))
    throw EStandardError(
        "Impressão a partir de cupom fiscal só pode ser feita para notas de venda, fatura ou duplicata!");
  if (agrupados_ && !Venda(v)) throw EStandardError("Impressão Agrupada só é permitido para nota de venda!");
  tipo_ = v;
}

void TCvort::SetDocumentoOrigem(TDocumentoOrigem v) {
  if (v == tdCupomFiscal && !DeCupom(tipo_))
    throw EStandardError("Cupom fiscal só pode ser impresso para notas de vendas, fatura ou duplicata!");
  if (v == tdCupomFiscal && agrupados_)
    throw EStandardError("Não é permitida impressão agrupada a partir de cupom fiscal!");
  origem_ = v;
}

void TCvort::SetNumeroDocumentoOrigem(int v) {
  if (v < 0) throw EStandardError("Número do documento não pode ser menor que zero!");
  numeroOrigem_ = v;
}

void TCvort::SetArquivoINI(const std::string& v) {
  if (!Vazio(v) && !rtl::FileExists(rtl::NativePath(rtl::Trim(v))))
    throw EStandardError("Arquivo : " + v + "  não encontrado!");
  arquivoIni_ = v;
}

void TCvort::SetImprimirAgrupados(bool v) {
  if (v && !Venda(tipo_)) throw EStandardError("Impressão agrupada só é permitida para notas fiscais de vendas!");
  if (v && origem_ == tdCupomFiscal)
    throw EStandardError("Impressão agrupada não é permitida a partir de cupom fiscal!");
  agrupados_ = v;
}

void TCvort::SetDiretorioEmpresa(const std::string& v) {
  PastaExiste(v);
  dirEmpresa_ = v;
}

void TCvort::SetDiretorioEmpresaCentral(const std::string& v) {
  PastaExiste(v);
  dirCentral_ = v;
}

void TCvort::SetDiretorioAplicacao(const std::string& v) {
  PastaExiste(v);
  dirAplicacao_ = v;
}

void TCvort::SetProximoNumero(int v) {
  if (v < 0) throw EStandardError("Número do próximo documento não pode ser menor que zero!");
  proximo_ = v;
}

void TCvort::SetTbCabecalhoName(const std::string& v) { cabecalho_ = NomeTabela(v); }
void TCvort::SetTbDetalhesName(const std::string& v) { detalhes_ = NomeTabela(v); }

std::string TCvort::ArquivoBiblioteca() const {
  // A blank LocalDLL falls back to the program folder; IncluiBarra lets LocalDLL be given with or
  // without its final separator.
  const std::string pasta = Vazio(LocalDLL) ? core::PastaPrograma() : rtl::NativePath(rtl::Trim(LocalDLL));
  return rtl::IncluiBarra(pasta) + "libzerir.so";
}

void TCvort::VerificaTabelas() const {
  using Lista = std::vector<std::pair<bde::TTable*, const char*>>;
  // Each listed table must be assigned and open; the first that is not throws with its name, so
  // later ones go unchecked.
  auto verifica = [](const Lista& lista) {
    for (const auto& [t, nome] : lista) {
      if (!t) throw EStandardError(std::string(" Tabela de ") + nome + " não foi definida!");
      if (!t->Active()) throw EStandardError(std::string(" Tabela de ") + nome + " não está aberta!");
    }
  };
  switch (tipo_) {
    case tiNotaVenda:
    case tiNotaExpedicao:
      // A grouped sale note prints from groups and the tax model, so the products table is not
      // required then.
      verifica(agrupados_ ? Lista{{TbGru, "Grupos"}, {TbMteD, "Modelo Tributário"}} : Lista{{TbIte, "Produtos"}});
      verifica({{TbCla, "Classificações Fiscais"},
                {TbSt, "Situações Tributárias"},
                {TbCliFor, "Clientes"},
                {TbCli2, "Complemento de Clientes"},
                {TbNat, "Naturezas de Operação"},
                {TbCond, "Condições de Pagamentos"}});
      // The invoice tables are optional: they are checked only when assigned, unlike those in the
      // lists.
      if (TbFatC && !TbFatC->Active()) throw EStandardError("Tabela de Cabeçalho de Faturas não está aberta!");
      if (TbFatD && !TbFatD->Active()) throw EStandardError("Tabela de Detalhes de Faturas não está aberta!");
      verifica({{TbTra, "Transportadores"}});
      break;
    case tiNotaCompra:
    case tiNotaDevolucaoCompra:
    case tiNotaSucateamento:
    case tiNotaDevolucaoVenda: {
      const bool compra = tipo_ == tiNotaCompra || tipo_ == tiNotaDevolucaoCompra;
      verifica({{TbIte, "Produtos"},
                {TbCla, "Classificações Fiscais"},
                {TbSt, "Situações Tributárias"},
                {TbCliFor, compra ? "Fornecedores" : "Cliente"},
                {TbNat, "Naturezas de Operação"},
                {TbCond, "Condições de Pagamentos"},
                {TbTra, "Transportadores"}});
      break;
    }
    case tiFatura:
    case tiDuplicata:
      verifica({{TbLan, "Lançamentos do Financeiro"}});
      break;
    // A balance note needs no table, and Imprimir returns before loading the library for it.
    case tiNotaBalanco:
      break;
  }
}

bool TCvort::Imprimir() {
  if (numeroOrigem_ == 0) throw EStandardError("Não foi definido o número do documento origem que deve ser impresso!");
  // Fatura and duplicata need no next number; every other type refuses the default of 0 once it
  // has been set to zero.
  if (proximo_ == 0 && tipo_ != tiFatura && tipo_ != tiDuplicata)
    throw EStandardError("Não foi definido o número do próximo documento que deve ser impresso!");
  if (Vazio(arquivoIni_)) throw EStandardError("Não foi especificado o arquivo de notas fiscais!");
  VerificaTabelas();
  // The balance note passes every check but prints nothing, so false comes back without the
  // library ever being loaded.
  if (tipo_ == tiNotaBalanco) return false;

  // The library and the path strings whose c_str goes into g are locals, so they stay valid until
  // the library's call returns.
  const Biblioteca lib(ArquivoBiblioteca());
  const std::string ini = rtl::NativePath(rtl::Trim(arquivoIni_));
  const std::string empresa = rtl::NativePath(dirEmpresa_), central = rtl::NativePath(dirCentral_),
                    aplicacao = rtl::NativePath(dirAplicacao_);
  zerir::TParametrosGerais g;
  g.DocumentoOrigem = static_cast<uint8_t>(origem_);
  g.NumeroDocumentoOrigem = numeroOrigem_;
  g.ProximoNumero = proximo_;
  g.ArquivoINI = ini.c_str();
  g.DiretorioEmpresa = empresa.c_str();
  g.DiretorioEmpresaCentral = central.c_str();
  g.DiretorioAplicacao = aplicacao.c_str();
  g.TbLan = TbLan;
  g.TbCliFor = TbCliFor;
  g.TbCli2 = TbCli2;
  g.TbFatC = TbFatC;
  g.TbFatD = TbFatD;
  // Fatura and duplicata share one signature and get only the general parameters. The company,
  // CodEmp and StatusImpressora are set only for notes.
  if (tipo_ == tiFatura) return lib.Funcao<TImprimeFatura>("ImprimeFatura")(&g);
  if (tipo_ == tiDuplicata) return lib.Funcao<TImprimeFatura>("ImprimeDuplicata")(&g);

  // Looked up before the note parameters are filled, so a missing ImprimeNF throws before any of
  // them is built.
  auto imprime = lib.Funcao<TImprimeNF>("ImprimeNF");
  g.TbEmp = TbEmp;
  g.CodEmp = CodEmp;
  g.StatusImpressora = StatusImpressora;
  zerir::TParametrosNF nf;
  nf.TipoImpressao = static_cast<uint8_t>(tipo_);
  nf.ImprimirAgrupados = agrupados_;
  nf.TbIte = TbIte;
  nf.TbCla = TbCla;
  nf.TbSt = TbSt;
  nf.TbGru = TbGru;
  nf.TbMteD = TbMteD;
  nf.TbNat = TbNat;
  nf.TbCond = TbCond;
  nf.TbTra = TbTra;
  nf.TbVen = TbVen;
  nf.TbCabecalhoName = cabecalho_.c_str();
  nf.TbDetalhesName = detalhes_.c_str();
  // The note's parameters reach the general ones through this pointer to the local g, which is
  // valid only during the call.
  nf.Gerais = &g;
  return imprime(&nf);
}

}  // namespace fiscal
