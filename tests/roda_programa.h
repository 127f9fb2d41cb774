#pragma once
// The whole program for end-to-end tests: a demo installation made by the
// demo installer, and VOZ run through its real start-up on it: `operador`
// logs in, `naTela` works on the sale screen, then the program ends.
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pdv/core/Uniapr.h"
#include "pdv/core/ganchos.h"
#include "pdv/core/inicio.h"
#include "pdv/core/programa.h"
#include "pdv/core/tests/entra_no_login.h"
#include "pdv/core/tests/fixture.h"
#include "pdv/sale/Unipri.h"
#include "pdv/sale/recording/impressao_documento.h"
#include "pdv/sale/recording/tests/sempre_sim.h"
#include "pdv/sale/sale_entry.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"
#include "platform/vcl/dialogs.h"
#include "tools/voz-demo/installer.h"

namespace venda_test {

// The document road's double: prints nothing, says it did, counts.
class ImpressaoFeita : public recording::ImpressaoDocumento {
 public:
  bool ImprimeNotaFiscal(core::TWinPdv&, recording::TabelasVenda&) override {
    ++vezes;
    return true;
  }
  int vezes = 0;
};

// Enter on a control, then the message loop, as between two keys at the desk.
inline void Enter(QWidget* e) {
  QTest::keyClick(e, Qt::Key_Return);
  QCoreApplication::processEvents();
}
// A text typed into an edit emptied first, then Enter.
inline void Digita(QLineEdit* e, const std::string& t) {
  e->clear();
  QTest::keyClicks(e, QString::fromStdString(t));
  Enter(e);
}

// An item by its code or bar code: Enter through the value fields open,
// the quantity typed.
inline void VendeItem(venda::TForPri& tela, const std::string& codigo, const std::string& quantidade) {
  Digita(tela.Ed_Codigo, codigo);
  for (QLineEdit* e : {tela.Ed_Unit, tela.Ed_Desconto, tela.Ed_Quant}) {
    if (!e->isEnabled()) continue;
    if (e == tela.Ed_Quant)
      Digita(e, quantidade);
    else
      Enter(e);
  }
}

// The rows of a table as "f1;f2;..." of the fields asked, sorted; with
// `filtro`, only the rows whose field `filtro` reads `valor`.
inline std::vector<std::string> LinhasTabela(const std::string& pasta, const char* tabela,
                                             const std::vector<const char*>& campos, const char* filtro = nullptr,
                                             const std::string& valor = "") {
  bde::TTable t;
  t.DatabaseName = pasta;
  t.TableName = tabela;
  t.Open();
  std::vector<std::string> r;
  for (t.First(); !t.Eof(); t.Next()) {
    if (filtro && t.FieldByName(filtro)->AsString() != valor) continue;
    std::string l;
    for (const char* c : campos) l += (l.empty() ? "" : ";") + t.FieldByName(c)->AsString();
    r.push_back(l);
  }
  std::sort(r.begin(), r.end());
  return r;
}

// How many rows a table holds.
inline int ContaLinhas(const std::string& pasta, const char* tabela) {
  bde::TTable t;
  t.DatabaseName = pasta;
  t.TableName = tabela;
  t.Open();
  return t.RecordCount();
}

// One row appended, its fields given as texts.
inline void AcrescentaLinha(const std::string& pasta, const char* tabela,
                            const std::vector<std::pair<const char*, std::string>>& campos) {
  bde::TTable t;
  t.DatabaseName = pasta;
  t.TableName = tabela;
  t.Open();
  t.Append();
  for (const auto& [campo, valor] : campos) t.FieldByName(campo)->SetAsString(valor);
  t.Post();
}

// The demo as a shop gets it, with its simulated fiscal printer, in the
// program folder `pasta`, linking the libraries of `programas`.
inline demo::Resumo InstalaDemoComImpressora(const std::string& pasta, const std::string& programas) {
  demo::Opcoes o;
  o.pasta = pasta;
  o.programas = programas;
  o.dados = std::string(VOZ_SOURCE_DIR) + "/data";
  o.impressoraFiscal = true;
  demo::Resumo resumo = demo::Instala(o);
  EXPECT_TRUE(resumo.falhas.empty());
  return resumo;
}

// A demo installation in the test's folder: the program folder "prog" links
// `bibliotecas` of the build (and holds empty stand-ins of the program and
// Pdox). With `modo`, VOZ.INI starts in that mode without the fiscal printer.
inline demo::Resumo InstalaDemo(core_test::Instalacao& inst, const std::vector<std::string>& bibliotecas = {},
                                const std::string& modo = "venda") {
  inst.dir.write("bin/VOZ", "");
  inst.dir.write("bin/libpdox.so", "");
  for (const std::string& b : bibliotecas)
    std::filesystem::create_symlink(std::string(VOZ_BIN_DIR) + "/" + b, inst.dir.path() + "/bin/" + b);
  demo::Opcoes o;
  o.pasta = inst.dir.path() + "/prog";
  o.programas = inst.dir.path() + "/bin";
  o.dados = std::string(VOZ_SOURCE_DIR) + "/data";
  const demo::Resumo resumo = demo::Instala(o);
  EXPECT_TRUE(resumo.falhas.empty());
  if (!modo.empty()) {
    ini::TIniFile ini(resumo.ini);
    ini.WriteString("funcionamento", "modo", modo);
    ini.WriteString("funcionamento", "usar_ecf", "nao");
  }
  return resumo;
}

inline void RodaPrograma(const std::string& operador, const std::string& senha,
                         const std::function<void(venda::TForPri&)>& naTela) {
  // A new start, as a new process: the previous run's end request is gone.
  core::LimpaFimSolicitado();
  core::TGuardaGanchos ganchos;
  QPointer<venda::TForPri> tela;
  core::PartesPrograma partes;
  partes.CriaTelaVenda = [&tela]() -> QWidget* {
    QWidget* w = venda::CriaTelaVenda();
    tela = qobject_cast<venda::TForPri*>(w);
    return w;
  };
  core::Ganchos.MostraTelaVenda = [&] {
    venda::MostraTelaVenda();
    if (!tela) {
      ADD_FAILURE() << "no sale screen after the login";
      core::SolicitaFim();
      return;
    }
    naTela(*tela);
    // Closed as the program closes it when the operator leaves, so that the
    // next start is a clean one.
    if (tela) tela->FormClose();
    core::SolicitaFim();
  };
  QTimer digitacao;
  core_test::EntraQuandoPronto(digitacao, operador, senha);
  static std::string nome = "VOZ";
  char* argv[] = {nome.data()};
  EXPECT_EQ(core::SequenciaPrincipal(1, argv, partes), 0);
}

}  // namespace venda_test
