#pragma once
// A small installation in a temporary folder: the program folder with its
// INI files and, where a test needs them, the table folders.
#include <string>

#include "pdv/core/programa.h"
#include "pdv/core/sessao.h"
#include "platform/rtl/tests/temp_dir.h"

namespace core_test {

class Instalacao {
 public:
  Instalacao() {
    core::DefinePastaPrograma(dir.path() + "/prog");
    core::DefineNomePrograma("VOZ");
    core::LimpaFimSolicitado();
    core::ModoVerificacao = 0;
    core::CaminhoBase.clear();
    core::DiretorioDados.clear();
    core::EmpresaAtual = 0;
    core::EmpresaCentral = 0;
    core::DiretorioEmpresa.clear();
    core::DiretorioCentral.clear();
    core::OperadorLogado = {};
    core::TravamentoAtivo = false;
  }
  ~Instalacao() { core::LimpaFimSolicitado(); }

  std::string prog() const { return dir.path() + "/prog/"; }
  std::string escreveProg(const std::string& rel, const std::string& conteudo) const {
    return dir.write("prog/" + rel, conteudo);
  }
  std::string leProg(const std::string& rel) const { return dir.read("prog/" + rel); }

  rtl_test::TempDir dir;
};

}  // namespace core_test
