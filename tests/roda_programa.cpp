/*
 * Drives the real program in end-to-end tests: it presses keys on Qt widgets and pumps the event
 * loop after each one, reads and appends rows of BDE tables in an installation folder, installs
 * the demo, and runs the main start-up sequence. RodaPrograma sets the MostraTelaVenda hook and
 * then calls ExecutaPrograma. ExecutaPrograma stores the sale screen it creates in a QPointer, so
 * that hook can run the caller's work on it, close it and request the end. GuardaAmbienteEcf keeps
 * two environment variables and puts them back when it goes out of scope.
 */
#include "tests/roda_programa.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "pdv/core/ganchos.h"
#include "pdv/core/inicio.h"
#include "pdv/core/programa.h"
#include "pdv/core/tests/entra_no_login.h"
#include "pdv/sale/screen/sale_entry.h"
#include "platform/bde/field.h"
#include "platform/bde/table.h"
#include "platform/ini/inifile.h"

namespace venda_test {

void Enter(QWidget* e) {
  QTest::keyClick(e, Qt::Key_Return);
  // Pumping events here lets the key's slots and focus changes finish before the next key is
  // pressed.
  QCoreApplication::processEvents();
}

void Digita(QLineEdit* e, const std::string& t) {
  // Emptied first so the typed text replaces what the field held instead of being appended to it.
  e->clear();
  QTest::keyClicks(e, QString::fromStdString(t));
  Enter(e);
}

void VendeItem(venda::TForPri& tela, const std::string& codigo, const std::string& quantidade) {
  Digita(tela.Ed_Codigo, codigo);
  for (QLineEdit* e : {tela.Ed_Unit, tela.Ed_Desconto, tela.Ed_Quant}) {
    // Disabled fields are skipped. Of the enabled ones, only the quantity gets typed text; the
    // unit price and discount are accepted as they stand with Enter.
    if (!e->isEnabled()) continue;
    if (e == tela.Ed_Quant)
      Digita(e, quantidade);
    else
      Enter(e);
  }
}

void ParaCadaLinha(const std::string& pasta, const char* tabela, const std::function<void(bde::TTable&)>& faz) {
  bde::TTable t;
  t.DatabaseName = pasta;
  t.TableName = tabela;
  t.Open();
  for (t.First(); !t.Eof(); t.Next()) faz(t);
}

std::vector<std::string> LinhasTabela(const std::string& pasta, const char* tabela,
                                      const std::vector<const char*>& campos, const char* filtro,
                                      const std::string& valor) {
  std::vector<std::string> r;
  ParaCadaLinha(pasta, tabela, [&](bde::TTable& t) {
    // With no filter every row is kept; otherwise the field is compared as text with `valor`.
    if (filtro && t.FieldByName(filtro)->AsString() != valor) return;
    std::string l;
    // The separator goes only between fields: campos {"A","B"} on a row with A "1" and B "x" gives
    // "1;x".
    for (const char* c : campos) l += (l.empty() ? "" : ";") + t.FieldByName(c)->AsString();
    r.push_back(l);
  });
  // Sorted so the result does not depend on the table's physical row order.
  std::sort(r.begin(), r.end());
  return r;
}

int ContaLinhas(const std::string& pasta, const char* tabela) {
  bde::TTable t;
  t.DatabaseName = pasta;
  t.TableName = tabela;
  t.Open();
  return t.RecordCount();
}

void AcrescentaLinha(const std::string& pasta, const char* tabela,
                     const std::vector<std::pair<const char*, std::string>>& campos) {
  bde::TTable t;
  t.DatabaseName = pasta;
  t.TableName = tabela;
  t.Open();
  t.Append();
  for (const auto& [campo, valor] : campos) t.FieldByName(campo)->SetAsString(valor);
  t.Post();
}

demo::Resumo InstalaDemoComImpressora(const std::string& pasta, const std::string& programas, int estacao,
                                      const std::string& partilha) {
  demo::Opcoes o;
  o.pasta = pasta;
  o.estacao = estacao;
  o.partilha = partilha;
  o.programas = programas;
  o.dados = std::string(VOZ_SOURCE_DIR) + "/data";
  o.impressoraFiscal = true;
  demo::Resumo resumo = demo::Instala(o);
  EXPECT_TRUE(resumo.falhas.empty());
  return resumo;
}

demo::Resumo InstalaDemo(core_test::Instalacao& inst, const std::vector<std::string>& bibliotecas,
                         const std::string& modo) {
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
  // With an empty `modo` the INI is left exactly as the installer wrote it.
  if (!modo.empty()) {
    ini::TIniFile ini(resumo.ini);
    ini.WriteString("funcionamento", "modo", modo);
    ini.WriteString("funcionamento", "usar_ecf", "nao");
  }
  return resumo;
}

GuardaAmbienteEcf::GuardaAmbienteEcf() {
  for (const char* nome : {"VOZ_ECF_DIR", "VOZ_PASTA_PROGRAMA"}) {
    const char* valor = std::getenv(nome);
    // The optional tells an unset variable apart from one set to an empty value.
    antes_.emplace_back(nome, valor ? std::optional<std::string>(valor) : std::nullopt);
  }
}

GuardaAmbienteEcf::~GuardaAmbienteEcf() {
  for (const auto& [nome, valor] : antes_) {
    // Overwrites the current value, or removes the variable if it was unset before.
    if (valor)
      setenv(nome, valor->c_str(), 1);
    else
      unsetenv(nome);
  }
}

int ExecutaPrograma(QPointer<venda::TForPri>& tela, const std::string& operador, const std::string& senha) {
  // A new start, as a new process: the previous run's end request is gone.
  core::LimpaFimSolicitado();
  GuardaAmbienteEcf ambiente;
  core::PartesPrograma partes;
  // Captures `tela` by reference, so the caller's QPointer sees the screen as soon as it is made.
  partes.CriaTelaVenda = [&tela]() -> QWidget* {
    QWidget* w = venda::CriaTelaVenda();
    tela = qobject_cast<venda::TForPri*>(w);
    return w;
  };
  // The timer must stay alive through SequenciaPrincipal, because the login is typed from it while
  // the loop runs.
  QTimer digitacao;
  core_test::EntraQuandoPronto(digitacao, operador, senha);
  // argv keeps a pointer into this string, and being static it outlives the call.
  static std::string nome = "VOZ";
  char* argv[] = {nome.data()};
  return core::SequenciaPrincipal(1, argv, partes);
}

void RodaPrograma(const std::string& operador, const std::string& senha,
                  const std::function<void(venda::TForPri&)>& naTela) {
  core::TGuardaGanchos ganchos;
  QPointer<venda::TForPri> tela;
  core::Ganchos.MostraTelaVenda = [&] {
    venda::MostraTelaVenda();
    // A null pointer means no sale screen was made, or it was destroyed. The run is ended instead
    // of dereferencing it.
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
  // An exit code other than 0 fails the test, but the test still goes on.
  EXPECT_EQ(ExecutaPrograma(tela, operador, senha), 0);
}

}  // namespace venda_test
