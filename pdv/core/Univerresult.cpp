/*
 * A read-only dialog that lists the lines of the verification log and can delete that file. The
 * constructor only builds the widgets. Each showing reloads the file through FormActivate.
 * "Limpar" deletes the file and empties the view. ArquivoLogVerificacao is the one place that
 * decides the file's folder.
 */
#include "pdv/core/Univerresult.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "pdv/core/sessao.h"
#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/stringlist.h"

namespace core {

// The folder name is joined straight to the file name, so it must already end with its separator.
// For example, an empty DiretorioData and a CaminhoBase of "/base/" give "/base/VOIntDb.Log".
std::string ArquivoLogVerificacao() { return (DiretorioDados.empty() ? CaminhoBase : DiretorioDados) + "VOIntDb.Log"; }

TForVerResult::TForVerResult(QWidget* parent) : QDialog(parent) {
  setObjectName("ForVerResult");
  setWindowTitle(QString::fromUtf8("Resultado da Verificação"));
  auto* layout = new QVBoxLayout(this);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  // With no wrapping and both scroll bars always on, each log line stays on a single row.
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(Memo1);
  auto* botoes = new QHBoxLayout;
  Color95Button1 = new QPushButton(QString::fromUtf8("&Sair"), this);
  Color95Button2 = new QPushButton(QString::fromUtf8("&Limpar"), this);
  botoes->addStretch();
  botoes->addWidget(Color95Button1);
  botoes->addWidget(Color95Button2);
  layout->addLayout(botoes);
  resize(640, 420);
  connect(Color95Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Color95Button2, &QPushButton::clicked, this, [this] { Color95Button2Click(); });
}

void TForVerResult::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The view is reloaded after the base class shows the dialog, on every showing, so lines
  // appended since the last opening appear.
  FormActivate();
}

void TForVerResult::FormActivate() {
  // The view is cleared first, so a missing file shows an empty view instead of the previous
  // contents.
  Memo1->clear();
  const std::string arquivo = ArquivoLogVerificacao();
  if (!rtl::FileExists(arquivo)) return;
  try {
    rtl::TStringList linhas;
    linhas.LoadFromFile(rtl::ResolvePath(arquivo));
    for (int i = 0; i < linhas.Count(); ++i) Memo1->appendPlainText(QString::fromUtf8(linhas[i].c_str()));
  } catch (const std::exception&) {
    // A failed read leaves the view empty rather than half filled.
    Memo1->clear();
  }
}

void TForVerResult::Color95Button2Click() {
  // Once the file is gone, a later showing finds nothing and stays empty.
  rtl::DeleteFile(ArquivoLogVerificacao());
  Memo1->clear();
}

}  // namespace core
