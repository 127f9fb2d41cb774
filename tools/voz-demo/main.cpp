// voz-demo DIR [--station N --shared DIR1]: builds a demo installation.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/rtl/files.h"
#include "tools/voz-demo/installer.h"

namespace {

// Prints the usage text and returns 2, the exit code for any bad command line; a failed or
// incomplete installation exits 1 instead.
int Uso() {
  std::fprintf(stderr,
               "uso: voz-demo PASTA [--station N --shared PASTA1]\n"
               "  cria em PASTA a pasta de programa de uma estação, com VOZ.INI, os dados\n"
               "  (PASTA/dados) e a pasta do PDV (PASTA/pdv). Com --shared, a estação N usa\n"
               "  os dados da instalação em PASTA1.\n");
  return 2;
}

std::string PastaDoPrograma() {
  char buf[PATH_MAX];
  // readlink adds no terminator, so the length n bounds the path; when the link can't be read, the
  // current folder is used as the programs folder.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  return std::filesystem::path(std::string(buf, size_t(n))).parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
  // Runs before anything is created, so it applies to every file and folder Instala makes.
  rtl::RestrictCreationMask();
  demo::Opcoes o;
  o.programas = PastaDoPrograma();
  o.impressoraFiscal = true;
  o.dados = VOZ_DATA_DIR;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--station" && i + 1 < argc) {
      char* fim = nullptr;
      const long n = std::strtol(argv[++i], &fim, 10);
      // The whole argument must be a number from 1 to 999: "12a" leaves fim on 'a' and "0" fails
      // the range, and both end in the usage text.
      if (*fim || n < 1 || n > 999) return Uso();
      o.estacao = int(n);
    } else if (a == "--shared" && i + 1 < argc) {
      o.partilha = argv[++i];
    } else if (a == "--data" && i + 1 < argc) {
      o.dados = argv[++i];
    } else if (!a.empty() && a[0] != '-' && o.pasta.empty()) {
      o.pasta = a;
    } else {
      return Uso();
    }
  }
  // Without --shared new data is made, and that is accepted only for station 1.
  if (o.pasta.empty() || (o.partilha.empty() && o.estacao != 1)) return Uso();
  try {
    const demo::Resumo r = demo::Instala(o);
    std::printf(r.falhas.empty() ? "Instalação de demonstração criada.\n"
                                 : "Instalação de demonstração incompleta: há tabelas não criadas.\n");
    std::printf("  pasta do programa: %s\n", std::filesystem::absolute(o.pasta).string().c_str());
    std::printf("  VOZ.INI:           %s\n", r.ini.c_str());
    std::printf("  dados (LOCAL):     %s\n", r.local.c_str());
    std::printf("  PDV (path_pdv):    %s\n", r.pathPdv.c_str());
    std::printf("  estação:           %d\n", o.estacao);
    std::printf("  tabelas criadas:   %zu, linhas de demonstração: %d\n", r.tabelas.size(), r.linhas);
    std::printf("Login de demonstração: operador ADMIN, senha 1234 (empresa 001).\n");
    for (const auto& f : r.falhas) std::fprintf(stderr, "voz-demo: tabela não criada: %s\n", f.c_str());
    if (!r.falhas.empty())
      std::fprintf(stderr, "voz-demo: %zu tabela(s) não criada(s); o motivo está em %sTabelas/Pdox.log\n",
                   r.falhas.size(), r.local.c_str());
    // An incomplete installation still prints its summary but exits 1, like an exception.
    return r.falhas.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "voz-demo: %s\n", e.what());
    return 1;
  }
}
