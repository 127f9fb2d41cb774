/*
 * Builds a demo installation in a folder that holds no earlier one. Instalador::Executa drives the
 * steps and keeps the shared state: the loaded dictionary, the Resumo of paths, created tables,
 * failures and loaded rows, the three-digit terminal, and TbVerEstru, which every created table is
 * registered in. New data gets the dictionary tables first, then every other table the dictionary
 * lists, then the demo rows. Shared data only opens that folder's TbVerEstru. Both cases then
 * create the point-of-sale tables, copy the data next to them, copy reports, link programs, write
 * VOZ.INI and, if asked, set up the printer. Instala turns any other std::exception into
 * EInstalacao.
 */
#include "tools/voz-demo/installer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "interfaces/pdox.h"
#include "interfaces/tavro.h"
#include "platform/bde/session.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
#include "platform/outside/pdox/dictionary.h"
#include "platform/outside/pdox/restructure.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"
#include "tools/voz-demo/demo_text.h"

namespace demo {

namespace {

namespace fs = std::filesystem;

const char* const kEmpresas[] = {"001", "002"};
const char* const kCentral = "001";  // central company of both (002's registries live in 001)

// Casting to unsigned char keeps UTF-8 bytes out of toupper's undefined negative range.
std::string Upper(std::string s) {
  for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Barra(const std::string& p) { return rtl::IncluiBarra(p); }

// The name is compared without regard to case. Because an error_code is passed, a missing or
// unreadable folder yields false instead of throwing.
bool ExisteSemCaixa(const fs::path& pasta, const std::string& nome) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(pasta, ec))
    if (Upper(e.path().filename().string()) == Upper(nome)) return true;
  return false;
}

// "hoje", "hoje-10", "ano", "ano+1": an offset from the install day (days)
// or its year, so the demo's dated rows stay in the listings' default periods.
bool Relativo(const std::string& v, const char* base, int* deslocamento) {
  // "hoje-10" parses "-10" and gives -10, and "hoje" alone gives 0. "hojex", "hoje+" and "hoje+5x"
  // are not relative and return false.
  const size_t n = std::strlen(base);
  if (v.compare(0, n, base) != 0) return false;
  if (v.size() == n) {
    *deslocamento = 0;
    return true;
  }
  if (v[n] != '+' && v[n] != '-') return false;
  char* fim = nullptr;
  const long x = std::strtol(v.c_str() + n, &fim, 10);
  if (fim != v.c_str() + v.size() || v.size() == n + 1) return false;
  *deslocamento = int(x);
  return true;
}

// Sets a field from the demo text's form: numbers with '.', dates yyyy-mm-dd,
// times hh:mm:ss, timestamps "yyyy-mm-dd hh:mm:ss"; dates and years relative
// to the install day as Relativo reads them.
void PoeValor(bde::TField& f, const std::string& v, const std::string& onde) {
  // An empty text leaves the field cleared, not zero or blank.
  if (v.empty()) {
    f.Clear();
    return;
  }
  auto falha = [&] { throw EInstalacao(onde + ": valor \"" + v + "\" inválido para " + f.FieldName()); };
  int y = 0, m = 0, d = 0, hh = 0, mi = 0, ss = 0, delta = 0;
  rtl::TDateTime dt = 0;
  switch (f.DataType()) {
    case bde::TFieldType::ftSmallint:
    case bde::TFieldType::ftInteger:
    case bde::TFieldType::ftAutoInc: {
      // Integer fields also accept the year form, so "ano+1" stores the install year plus one.
      if (Relativo(v, "ano", &delta)) {
        int ano = 0, mes = 0, dia = 0;
        rtl::DecodeDate(rtl::Date(), ano, mes, dia);
        f.SetAsInteger(ano + delta);
        return;
      }
      size_t n = 0;
      // std::stoll throws on text with no leading number, and Instala turns that into EInstalacao;
      // a check on the parsed length rejects trailing characters, as in "12abc".
      long long x = std::stoll(v, &n);
      if (n != v.size()) falha();
      f.SetAsInteger(x);
      return;
    }
    case bde::TFieldType::ftFloat:
    case bde::TFieldType::ftCurrency:
    case bde::TFieldType::ftBCD: {
      size_t n = 0;
      double x = std::stod(v, &n);
      if (n != v.size()) falha();
      f.SetAsFloat(x);
      return;
    }
    case bde::TFieldType::ftBoolean:
      // Only "S", "1", "true" and "T" mean true; every other text stores false.
      f.SetAsBoolean(v == "S" || v == "1" || v == "true" || v == "T");
      return;
    case bde::TFieldType::ftDate:
      if (Relativo(v, "hoje", &delta)) {
        // The offset is added as whole days, so "hoje-10" is ten days before the install day.
        f.SetAsDateTime(rtl::Date() + delta);
        return;
      }
      // TryEncodeDate rejects dates that do not exist, such as 2023-02-30, even though sscanf
      // reads three numbers from them.
      if (std::sscanf(v.c_str(), "%d-%d-%d", &y, &m, &d) != 3 || !rtl::TryEncodeDate(y, m, d, dt)) falha();
      f.SetAsDateTime(dt);
      return;
    case bde::TFieldType::ftTime:
      if (std::sscanf(v.c_str(), "%d:%d:%d", &hh, &mi, &ss) != 3 || !rtl::TryEncodeTime(hh, mi, ss, 0, dt)) falha();
      f.SetAsDateTime(dt);
      return;
    case bde::TFieldType::ftDateTime: {
      rtl::TDateTime t = 0;
      // Three fields are enough, so "2024-05-01" alone is stored at midnight, because the unread
      // hour, minute and second stay at 0.
      if (std::sscanf(v.c_str(), "%d-%d-%d %d:%d:%d", &y, &m, &d, &hh, &mi, &ss) < 3 ||
          !rtl::TryEncodeDate(y, m, d, dt) || !rtl::TryEncodeTime(hh, mi, ss, 0, t))
        falha();
      f.SetAsDateTime(dt + t);
      return;
    }
    default:
      // Any type not handled above is stored as the text itself.
      f.SetAsString(v);
  }
}

class Instalador {
 public:
  explicit Instalador(const Opcoes& o) : o_(o) {}

  Resumo Executa() {
    const fs::path dir = fs::absolute(o_.pasta).lexically_normal();
    // An existing installation is refused before anything is written, so a second run cannot
    // overwrite it.
    if (fs::exists(dir) && !fs::is_directory(dir)) throw EInstalacao(dir.string() + " não é uma pasta.");
    if (fs::exists(dir) &&
        (ExisteSemCaixa(dir, "VOZ.INI") || ExisteSemCaixa(dir, "dados") || ExisteSemCaixa(dir, "pdv")))
      throw EInstalacao("Já existe uma instalação em " + dir.string() +
                        ". Nada foi alterado; escolha uma pasta vazia.");
    dic_ = pdox::CarregaFonte(o_.dados + "/dictionary");
    bool novosDados = o_.partilha.empty();
    // Shared data is resolved before the folder is created, so a wrong share path fails without
    // leaving a folder behind.
    if (!novosDados) resumo_.local = Barra(DadosPartilhados());
    fs::create_directories(dir);
    if (novosDados) resumo_.local = Barra((dir / "dados").string());
    resumo_.pathPdv = Barra((dir / "pdv").string());
    char t[16];
    // The station is kept to three digits: station 7 gives "007" and station 1234 gives "234".
    std::snprintf(t, sizeof t, "%03d", o_.estacao % 1000);
    terminal_ = t;
    if (novosDados) {
      CriaDados();
    } else {
      AbreVerEstru();
    }
    CriaPdv();
    // TbVerEstru is closed before CopiaLocal copies the folder it lives in.
    verEstru_.reset();
    CopiaLocal();
    CopiaRelatorios(dir, novosDados);
    LigaProgramas(dir);
    // EscreveIni sets resumo_.ini, which LigaImpressora then opens, so it must come first.
    EscreveIni(dir);
    if (o_.impressoraFiscal) LigaImpressora(dir);
    return resumo_;
  }

 private:
  // The shared data folder of `--shared`: another station's program folder
  // (its VOZ.INI names it) or the data folder itself.
  std::string DadosPartilhados() {
    // A VOZ.INI whose LOCAL folder holds Tabelas/TbStr.db wins; otherwise the folder itself must
    // hold that file, or the install stops.
    const fs::path p = fs::absolute(o_.partilha);
    if (ExisteSemCaixa(p, "VOZ.INI")) {
      ini::TIniFile ini(rtl::ResolvePath((p / "VOZ.INI").string()));
      const std::string local = ini.ReadString("BD", "LOCAL", "");
      if (!local.empty() && rtl::FileExists(Barra(local) + "Tabelas/TbStr.db")) return rtl::ExcluiBarra(local);
    }
    if (rtl::FileExists((p / "Tabelas" / "TbStr.db").string())) return p.string();
    throw EInstalacao("Não há dados de uma instalação em " + p.string() + ".");
  }

  // resumo_.local always ends with the separator Barra adds, so "Tabelas" is appended directly.
  std::string Tabelas() const { return resumo_.local + "Tabelas"; }

  // The key is the upper-cased folder and name with ".DB", stored with the dictionary's version.
  // verEstru_ must already be open.
  void Registra(const std::string& pasta, const std::string& nome) {
    const std::string chave = Upper(Barra(pasta)) + Upper(nome) + ".DB";
    verEstru_->Append();
    verEstru_->FieldByName("tab_est")->SetAsString(chave);
    verEstru_->FieldByName("ver_est")->SetAsInteger(dic_.versao);
    verEstru_->Post();
    resumo_.tabelas.push_back(rtl::ResolvePath(Barra(pasta) + nome + ".db"));
  }

  // A table that cannot be created is listed in falhas and the install goes on; registration is
  // skipped only for TbVerEstru itself, which is not open yet at that point.
  void Cria(const pdox::Estrutura& e, const std::string& pasta, const std::string& nome, bool registra = true) {
    rtl::ForceDirectories(pasta);
    if (!CriaTabela(e.nome.c_str(), pasta.c_str(), resumo_.local.c_str(), nome.c_str(), false)) {
      resumo_.falhas.push_back(Barra(pasta) + (nome.empty() ? e.nome : nome) + ".db");
      return;
    }
    if (registra) Registra(pasta, nome.empty() ? e.nome : nome);
  }

  void AbreVerEstru() {
    verEstru_ = std::make_unique<bde::TTable>();
    verEstru_->DatabaseName = Tabelas();
    verEstru_->TableName = "TbVerEstru.db";
    verEstru_->Open();
  }

  void CriaDados() {
    rtl::ForceDirectories(Tabelas());
    // the dictionary's own tables come from the source; every other from them
    for (const char* nome : {"TbStr", "TbStrD"}) {
      const pdox::Estrutura* e = dic_.Procura(nome);
      if (!e) throw EInstalacao(std::string("O dicionário não descreve ") + nome + ".");
      pdox::CriaArquivo(Tabelas() + "/" + nome + ".db", *e);
      Carrega(o_.dados + "/demo/Tabelas/" + nome + ".txt", Tabelas(), nome);
    }
    // Every other table is registered in TbVerEstru, so failing to create it stops the install.
    Cria(*dic_.Procura("TbVerEstru"), Tabelas(), "", false);
    if (!resumo_.falhas.empty())
      throw EInstalacao("Não foi possível criar TbVerEstru (veja " + Tabelas() + "/Pdox.log).");
    AbreVerEstru();
    Registra(Tabelas(), "TbStr");
    Registra(Tabelas(), "TbStrD");
    Registra(Tabelas(), "TbVerEstru");
    tavro::SetSaltFolder(Tabelas());
    for (const auto& e : dic_.tabelas) {
      for (const auto& k : e.pastas) {
        // The three tables already created above are skipped. "company" tables go into each
        // company folder, and "central" tables only into 001 unless they are also company tables.
        if (k == "standard" && Upper(e.nome) != "TBSTR" && Upper(e.nome) != "TBSTRD" && Upper(e.nome) != "TBVERESTRU")
          Cria(e, Tabelas(), "");
        if (k == "company")
          for (const char* emp : kEmpresas) Cria(e, Tabelas() + "/" + emp, "");
        if (k == "central" && !(Contem(e.pastas, "company"))) Cria(e, Tabelas() + "/" + kCentral, "");
      }
    }
    // The root folder is loaded first, then each company folder.
    CarregaPasta(o_.dados + "/demo/Tabelas", Tabelas());
    for (const char* emp : kEmpresas) CarregaPasta(o_.dados + "/demo/Tabelas/" + emp, Tabelas() + "/" + emp);
  }

  static bool Contem(const std::vector<std::string>& v, const std::string& s) {
    for (const auto& x : v)
      if (x == s) return true;
    return false;
  }

  void CriaPdv() {
    for (const char* emp : kEmpresas) {
      const std::string pasta = resumo_.pathPdv + "Tabelas/" + emp;
      for (const auto& e : dic_.tabelas)
        if (Contem(e.pastas, "pos")) Cria(e, pasta, Upper(e.nome) == "TBTMPPDV" ? "TbTmp" + terminal_ : "");
    }
  }

  // A station that cannot write the shared folder works on its own folder
  // (LOCAL mode): its copies of the dictionary, the standard tables and the
  // registries, beside its own point-of-sale tables, which are kept.
  void CopiaLocal() {
    const fs::path origem = Tabelas(), destino = fs::path(resumo_.pathPdv) / "Tabelas";
    for (const auto& e : fs::recursive_directory_iterator(origem)) {
      const fs::path alvo = destino / fs::relative(e.path(), origem);
      if (e.is_directory()) {
        fs::create_directories(alvo);
        continue;
      }
      // Lock files belong to the folder they lock.
      const std::string ext = Upper(e.path().extension().string());
      if (ext == ".LCK" || ext == ".VOZLOCK" || ext == ".VOZSUPER") continue;
      // With skip_existing set, the point-of-sale tables that CriaPdv made in the destination are
      // kept rather than overwritten.
      fs::copy_file(e.path(), alvo, fs::copy_options::skip_existing);
    }
  }

  void CarregaPasta(const std::string& origem, const std::string& destino) {
    std::vector<fs::path> arquivos;
    for (const auto& e : fs::directory_iterator(origem))
      if (e.is_regular_file() && e.path().extension() == ".txt") arquivos.push_back(e.path());
    // Sorting makes the load order the same on every run.
    std::sort(arquivos.begin(), arquivos.end());
    for (const auto& a : arquivos) {
      const std::string nome = a.stem().string();
      // TbStr and TbStrD were already loaded from source in CriaDados.
      if (Upper(nome) == "TBSTR" || Upper(nome) == "TBSTRD") continue;
      if (!rtl::FileExists(destino + "/" + nome + ".db")) continue;  // listed in falhas
      Carrega(a.string(), destino, nome);
    }
  }

  // Loads one demo file into its table through the dataset layer, in one transaction.
  void Carrega(const std::string& arquivo, const std::string& pasta, const std::string& nome) {
    const Arquivo a = LeArquivoDe(arquivo);
    bde::TTable t;
    t.DatabaseName = pasta;
    t.TableName = nome;
    t.Open();
    // Only TbOpr has its SEN_OPR values passed through tavro::Converte before they are stored.
    const bool senhas = Upper(nome) == "TBOPR";
    std::vector<bde::TField*> campos;
    for (const auto& c : a.campos) campos.push_back(t.FieldByName(c));
    bde::Session().StartTransaction();
    try {
      int n = 1;
      for (const auto& linha : a.linhas) {
        ++n;
        t.Append();
        for (size_t i = 0; i < campos.size(); ++i) {
          std::string v = linha[i];
          if (senhas && Upper(a.campos[i]) == "SEN_OPR" && !v.empty()) v = tavro::Converte(v, 8);
          PoeValor(*campos[i], v, arquivo + ":" + std::to_string(n));
        }
        t.Post();
        ++resumo_.linhas;
      }
      bde::Session().Commit();
    } catch (...) {
      // A row still being appended is cancelled before the rollback, and the error is re-thrown
      // unchanged.
      if (t.State() != bde::TDataSetState::dsBrowse) t.Cancel();
      bde::Session().Rollback();
      throw;
    }
    t.Close();
  }

  // The program folder's Reports (the NFC-e settings) and, for new shared
  // data, its Reports (the invoice model files).
  void CopiaRelatorios(const fs::path& dir, bool novosDados) {
    CopiaPasta(fs::path(o_.dados) / "demo" / "Reports", dir / "Reports");
    if (novosDados) CopiaPasta(fs::path(o_.dados) / "demo" / "dados" / "Reports", fs::path(resumo_.local) / "Reports");
  }
  // Existing files in the destination are left as they are.
  static void CopiaPasta(const fs::path& origem, const fs::path& destino) {
    fs::create_directories(destino);
    for (const auto& e : fs::directory_iterator(origem))
      if (e.is_regular_file()) fs::copy_file(e.path(), destino / e.path().filename(), fs::copy_options::skip_existing);
  }

  void LigaProgramas(const fs::path& dir) {
    if (o_.programas.empty()) return;
    for (const auto& e : fs::directory_iterator(o_.programas)) {
      if (!e.is_regular_file()) continue;
      const fs::path alvo = dir / e.path().filename();
      // symlink_status also detects a dangling link, so no existing entry is ever replaced.
      if (fs::exists(fs::symlink_status(alvo))) continue;
      fs::create_symlink(fs::absolute(e.path()), alvo);
    }
  }

  // Every fiscal library finds the printer's files through vozecf.ini beside
  // it (the links of the program folder), wherever VOZ is started from.
  void LigaImpressora(const fs::path& dir) {
    const fs::path ecf = dir / "ECF";
    fs::create_directories(ecf);
    {
      std::ofstream f(dir / "vozecf.ini", std::ios::binary);
      f << "dir=" << ecf.string() << "\n";
    }
    // Every other station's printer has a serial of its own: the coupons of
    // the shared back office are told apart by it.
    if (o_.estacao != 1) {
      std::ofstream f(ecf / "simulador.ini", std::ios::binary);
      // Station 7 gets the serial "-007".
      f << "serie=-" << terminal_ << "\n";
    }
    // The VOZ.INI written by EscreveIni is reopened, and the printer settings replace its
    // defaults.
    ini::TIniFile ini(resumo_.ini);
    ini.WriteString("funcionamento", "usar_ecf", "sim");
    ini.WriteString("funcionamento", "modelo_ecf", "tiBematech_II");
    ini.WriteString("funcionamento", "Termica", "NAO");
    ini.WriteString("gerais", "modo_caixa", "aberto");
    ini.WriteString("gerais", "data_pdv", rtl::DateToStr(rtl::Date()));
  }

  void EscreveIni(const fs::path& dir) {
    resumo_.ini = (dir / "VOZ.INI").string();
    ini::TIniFile ini(resumo_.ini);
    const std::vector<std::tuple<const char*, const char*, std::string>> chaves = {
        {"BD", "LOCAL", resumo_.local},
        {"funcionamento", "path_pdv", resumo_.pathPdv},
        {"funcionamento", "usar_ecf", "nao"},
        {"funcionamento", "porta_ecf", "com2"},
        {"funcionamento", "HorarioVerao", "0"},
        {"funcionamento", "modelo_ecf", "tiNenhuma"},
        {"funcionamento", "vendedor_padrao", "1"},
        {"funcionamento", "condicao_padrao", "1"},
        {"funcionamento", "cliente_padrao", "1"},
        {"funcionamento", "condicao_dinh", "1"},
        {"funcionamento", "condicao_cheque", "2"},
        {"funcionamento", "condicao_conven", "2"},
        {"funcionamento", "pega_porta", "nao"},
        {"funcionamento", "pega_condicao", "nao"},
        {"funcionamento", "pega_vendedor", "sim"},
        {"funcionamento", "pega_cliente", "sim"},
        {"funcionamento", "pega_vasilhame", "nao"},
        {"funcionamento", "Tela_financeiro", "nao"},
        {"funcionamento", "Campos_Valor", "nao"},
        {"funcionamento", "Limpar_Dados", "nao"},
        {"funcionamento", "Termica", "NAO"},
        {"funcionamento", "cnpj_instituicaopagamento", ""},
        {"funcionamento", "codigoautorizacao", ""},
        {"funcionamento", "modo", "venda"},
        {"impressao", "canhoto", "nao"},
        {"impressao", "texto_final", "obrigado pela preferencia"},
        {"impressao", "imprimir_texto", "nao"},
        {"impressao", "imprimir_pedido", "sim"},
        {"gerais", "data_pdv", ""},
        {"gerais", "modo_caixa", "fechado"},
        {"gerais", "numero_caixa", "0"},
        {"gerais", "terminal", std::to_string(o_.estacao)},
        {"gerais", "subtotal", "0"},
        {"aparencia", "tipo_fundo", "solido"},
        {"aparencia", "cor_letra", "white"},
        {"aparencia", "propaganda", "Mercado Boa Vista: ofertas toda semana"},
        {"aparencia", "relogio", "sim"},
        {"aparencia", "imagem_produtos", "sim"},
        {"logotipo", "logotipo", ""},
        {"logotipo", "logo_transp", "sim"},
        {"solido", "cor_solido", "navy"},
        {"solido", "estilo_solido", "solido"},
        {"degrade", "cor_inicio", "navy"},
        {"degrade", "cor_fim", "black"},
        {"degrade", "estilo", "horizontal"},
        {"imagem", "imagem", ""},
        {"imagem", "estilo", "lado a lado"},
        {"salvo", "venda", "-1"},
        {"salvo", "arquivo", "0"},
        {"salvo", "pedido", "0"},
        {"salvo", "vendedor", "0"},
        {"salvo", "condicao", "0"},
        {"salvo", "cliente", "0"},
        {"salvo", "modo_pdv", "0"},
    };
    // The keys are written in the order listed.
    for (const auto& [sec, key, val] : chaves) ini.WriteString(sec, key, val);
  }

  Opcoes o_;
  pdox::Dicionario dic_;
  // Filled in across every step and returned by Executa.
  Resumo resumo_;
  std::string terminal_;
  // Open from AbreVerEstru until Executa resets it; Registra relies on it being open.
  std::unique_ptr<bde::TTable> verEstru_;
};

}  // namespace

// EInstalacao passes through unchanged, and other standard exceptions are reworded as a failed
// install.
Resumo Instala(const Opcoes& o) {
  try {
    return Instalador(o).Executa();
  } catch (const EInstalacao&) {
    throw;
  } catch (const std::exception& e) {
    throw EInstalacao(std::string("A instalação falhou: ") + e.what());
  }
}

}  // namespace demo
