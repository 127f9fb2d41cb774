#pragma once
// TabPadroes: the library's data module. TbEmp with its pipeline PipeEmp is
// where every report header takes the company's logo; TbPr holds the report
// parameters; TbJur, TbCla and TbTra are registry tables the members hand to
// the host. One instance for the library, made by PreparaTabPadroes.
#include <memory>
#include <string>

#include "platform/bde/table.h"
#include "zuduzaver/PrintFast.h"
#include "zuduzaver/dataset_source.h"
#include "zuduzaver/host_api.h"

class QWidget;

namespace zz {

class TTabPadroes {
 public:
  TTabPadroes();
  ~TTabPadroes();

  std::unique_ptr<bde::TTable> TbPr;
  DataSetSource PipePr;
  bde::TTable TbEmp;
  DataSetSource PipeEmp;
  bde::TTable TbJur, TbCla, TbTra;
  TDataSource DsEmp, dsPr, DsJuros, DsCla, DsTra;
  // The text-mode print component of the account plan's text run.
  std::unique_ptr<TPrintFast> PF;

  // TbPr follows the host's session: a new session means a new table object.
  void UsaSessao(bde::TSession* session);

 private:
  bde::TSession* session_ = nullptr;
};

// The instance, nullptr until the first export.
TTabPadroes* TabPadroes();

// Creates the module once and binds TbPr and TbEmp to the current company's
// database (the pool's EmpresaAtual) and TbPr to the host's session.
void PreparaTabPadroes();

// Frees the module (library unload).
void LiberaTabPadroes();

// The status text of a form's panel.
void MostraMensagem(QWidget* control, const std::string& text);

}  // namespace zz
