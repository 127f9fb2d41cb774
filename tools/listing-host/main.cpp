// listing-host: calls one listing export of libzuduzaver.so the way a
// back-office host does, with its company, operator, folders and routines.
//   listing-host BASE [EXPORT [COMPANY [OPERATOR [STATEMENT]]]]
// BASE is the data folder whose Tabelas holds TbEmp and TbOpr. With an export
// the program ends when its form closes; without one, the window "Listagens"
// lists the fifty listings and opens the one chosen (Enter or double click).
// STATEMENT (DRE, DELPA, DOAR, DMPL or DVCC; the window has a choice of its
// own) is the statement "Listagem de Demonstrativos" lists.
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QListWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>

#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "tools/listing-host/host_routines.h"

namespace {
int Fechamentos() { return host::counters().fechamento; }

int Menu(vcl::Application& app, void* lib, host::Sessao& sessao) {
  QWidget janela;
  janela.setObjectName("Listagens");
  janela.setWindowTitle(host::kTituloPrograma);
  QListWidget* lista = host::ListaDeListagens(&janela);
  auto* tipo = new QComboBox(&janela);
  tipo->setObjectName("Demonstrativo");
  for (const char* sigla : {"DRE", "DELPA", "DOAR", "DMPL", "DVCC"}) tipo->addItem(QString("Demonstrativo: ") + sigla);
  tipo->setCurrentIndex(sessao.tipoDemonstrativo);
  QObject::connect(tipo, &QComboBox::currentIndexChanged, &janela, [&sessao](int i) { sessao.tipoDemonstrativo = i; });
  auto* layout = new QVBoxLayout(&janela);
  layout->addWidget(tipo);
  layout->addWidget(lista);
  auto abre = [&](QListWidgetItem* item) {
    if (!item) return;
    try {
      host::ChamaExport(lib, item->data(Qt::UserRole).toString().toStdString(), sessao);
    } catch (const std::exception& e) {
      app.ShowException(e);
    }
  };
  QObject::connect(lista, &QListWidget::itemActivated, &janela, abre);
  lista->setCurrentRow(0);
  janela.resize(480, 640);
  app.setMainForm(&janela);
  janela.show();
  return app.Run();
}
}  // namespace

int main(int argc, char** argv) {
  vcl::Application app(argc, argv);
  host::PoeTituloDoPrograma();
  if (argc < 2) {
    std::fprintf(stderr,
                 "uso: listing-host PASTA_BASE [fListagem_Xxx [EMPRESA [OPERADOR [DRE|DELPA|DOAR|DMPL|DVCC]]]]\n");
    return 2;
  }
  const std::string base = QDir(QString::fromLocal8Bit(argv[1])).absolutePath().toStdString() + "/";
  const std::string nome = argc > 2 ? argv[2] : "";
  const int empresa = argc > 3 ? std::atoi(argv[3]) : 1;
  const int operador = argc > 4 ? std::atoi(argv[4]) : 1;
  const int demonstrativo = argc > 5 ? host::TipoDemonstrativo(argv[5]) : 0;
  if (demonstrativo < 0) {
    std::fprintf(stderr, "listing-host: demonstrativo %s desconhecido (DRE, DELPA, DOAR, DMPL ou DVCC)\n", argv[5]);
    return 2;
  }
  try {
    const std::string pasta = QCoreApplication::applicationDirPath().toStdString();
    host::SetErrorLogFolder(pasta);
    void* lib = host::CarregaBiblioteca(pasta);
    host::Sessao sessao;
    sessao.Abre(base, empresa, operador);
    sessao.tipoDemonstrativo = demonstrativo;
    if (nome.empty()) return Menu(app, lib, sessao);
    if (!host::ChamaExport(lib, nome, sessao)) {
      std::fprintf(stderr, "listing-host: %s não existe na biblioteca\n", nome.c_str());
      return 2;
    }
    // The form ends the run when it closes (ProcFechamento); a listing that
    // opened no form ends it at once.
    if (QApplication::topLevelWidgets().isEmpty() || Fechamentos() > 0) return 0;
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
    return app.Run();
  } catch (const std::exception& e) {
    vcl::MessageDlg(e.what(), vcl::DlgType::Error, vcl::DlgButtons::OK);
    return 1;
  }
}
