/*
 * Holds the library's single data module. PreparaTabPadroes creates it on first use and points
 * TbPr and TbEmp at the current company's database and session. LiberaTabPadroes destroys it. TbPr
 * is kept behind a pointer so UsaSessao can replace it, re-pointing its pipeline and data source.
 */
#include "zuduzaver/UniTabPadroes.h"

#include <QLabel>

#include "zuduzaver/UniDeclara.h"

namespace zz {

namespace {
std::unique_ptr<TTabPadroes>& Instance() {
  static std::unique_ptr<TTabPadroes> module;
  return module;
}
}  // namespace

// PipePr and PipeEmp are built from TbPr and TbEmp, which are declared before them, so both tables
// already exist when they are bound.
TTabPadroes::TTabPadroes() : TbPr(std::make_unique<bde::TTable>()), PipePr(TbPr.get()), PipeEmp(&TbEmp) {
  TbPr->Name = "TbPr";
  TbPr->TableName = "TbPr.db";
  TbEmp.Name = "TbEmp";
  TbEmp.TableName = "TbEmp.db";
  TbJur.Name = "TbJur";
  TbJur.TableName = "TbJur.db";
  TbCla.Name = "TbCla";
  TbCla.TableName = "TbCla.db";
  TbTra.Name = "TbTra";
  TbTra.TableName = "TbTra.db";
  DsEmp.DataSet = &TbEmp;
  dsPr.DataSet = TbPr.get();
  DsJuros.DataSet = &TbJur;
  DsCla.DataSet = &TbCla;
  DsTra.DataSet = &TbTra;
  PF = std::make_unique<TPrintFast>();
  PF->SetPreviewFormStyle(TFormStyle::fsNormal);
  PF->CheckPrinterStatus = true;
}

TTabPadroes::~TTabPadroes() = default;

void TTabPadroes::UsaSessao(bde::TSession* session) {
  // The same session keeps the current table. While session_ is still nullptr, a null session
  // leaves the table made in the constructor in place.
  if (session == session_) return;
  auto novo = std::make_unique<bde::TTable>(session);
  novo->Name = TbPr->Name;
  novo->TableName = TbPr->TableName;
  novo->DatabaseName = TbPr->DatabaseName;
  // The move destroys the old table, so the pipeline and data source must be re-pointed right
  // after, before anything reads them.
  TbPr = std::move(novo);
  PipePr.setDataSet(TbPr.get());
  dsPr.DataSet = TbPr.get();
  session_ = session;
}

TTabPadroes* TabPadroes() { return Instance().get(); }

void PreparaTabPadroes() {
  auto& module = Instance();
  if (!module) module = std::make_unique<TTabPadroes>();
  // TbPr is closed first so the database change takes effect on its next open.
  module->TbPr->Close();
  const std::string banco = DatabaseNameOf(Pool().EmpresaAtual);
  module->TbPr->DatabaseName = banco;
  // A company in another folder: TbEmp must follow it, so it is closed first
  // (the report header opens it again).
  if (module->TbEmp.DatabaseName != banco) {
    module->TbEmp.Close();
    module->TbEmp.DatabaseName = banco;
  }
  // This runs after the database name is set, so a replacement table copies the new name.
  module->UsaSessao(Pool().SessaoAtual);
}

void LiberaTabPadroes() { Instance().reset(); }

void MostraMensagem(QWidget* control, const std::string& text) {
  // Any control that is not a QLabel, including nullptr, is left unchanged.
  if (auto* label = qobject_cast<QLabel*>(control)) label->setText(QString::fromStdString(text));
}

}  // namespace zz
