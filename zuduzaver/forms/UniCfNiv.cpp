/*
 * Lists access levels with a hand-built TListingForm rather than a descriptor. An optional level
 * number on the configuration page restricts the query, which joins each level to its module
 * names. The report groups by COD_NIV, with a page per level. Before each detail row,
 * DireitosAcesso turns ACE_NIV into the four Sim/Não columns.
 */
#include "zuduzaver/forms/UniCfNiv.h"

#include <QVBoxLayout>

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/bde/errors.h"
#include "platform/rtl/strings.h"
#include "zuduzaver/UniDeclara.h"

namespace zz {

TForCfNiv* ForCfNiv = nullptr;

std::array<std::string, 4> DireitosAcesso(const std::string& ace) {
  std::array<std::string, 4> out;
  // Copy is 1-based and yields nothing past the end, so "SnS" gives Sim, Não, Sim, Não; a short or
  // empty string gives Não for every missing position.
  for (int k = 1; k <= 4; ++k) out[size_t(k - 1)] = rtl::AnsiUpperCase(rtl::Copy(ace, k, 1)) == "S" ? "Sim" : "Não";
  return out;
}

TForCfNiv::TForCfNiv() : TListingForm("TForCfNiv", "Niv", "Listagem de Níveis de Acesso") {
  auto* linha = new QHBoxLayout;
  auto* rotulo = new QLabel("Nível", Pg_Config);
  Ed_Nivel = new QLineEdit(Pg_Config);
  Ed_Nivel->setObjectName("Ed_Nivel");
  // Only a level number reaches the query, and as a parameter.
  Ed_Nivel->setValidator(new QIntValidator(0, 2147483647, Ed_Nivel));
  rotulo->setBuddy(Ed_Nivel);
  linha->addWidget(rotulo);
  linha->addWidget(Ed_Nivel);
  linha->addStretch();
  configLayout_->insertLayout(0, linha);
  MakeButtonsSticky();
  MontaRelatorio();
}

std::string TForCfNiv::QueryDatabaseName() { return Pool().DiretorioBase + "Tabelas"; }

void TForCfNiv::MontaSQL(bde::TQuery& q) {
  q.SQL.Add("SELECT NIVEIS.COD_NIV,");
  q.SQL.Add("       NIVEIS.ACE_NIV,");
  q.SQL.Add("       MODELOS.DES_MOD");
  q.SQL.Add("FROM TBNIV NIVEIS LEFT JOIN");
  q.SQL.Add("     TBMOD MODELOS ON (NIVEIS.MOD_NIV = MODELOS.COD_MOD)");
  const std::string nivel = rtl::Trim(Ed_Nivel->text().toStdString());
  // Blank means every level. A typed value is parsed again here and a failure throws with the
  // text; "12" becomes the integer parameter 12.
  if (!nivel.empty()) {
    bool ok = false;
    const qlonglong n = QString::fromStdString(nivel).toLongLong(&ok);
    if (!ok) throw bde::EDatabaseError("Nível inválido: " + nivel);
    q.SQL.Add("WHERE COD_NIV = :NIVEL");
    q.ParamByName("NIVEL")->SetAsInteger(n);
  }
}

// Ignores the index: the group on COD_NIV needs rows sorted by level, and the modules then follow
// by description.
std::string TForCfNiv::LinhaOrdem(int) { return "ORDER BY COD_NIV, DES_MOD"; }

TOpenVariant TForCfNiv::Variante() const { return TOpenVariant::Unguarded; }
std::string TForCfNiv::MensagemErro() const { return {}; }

void TForCfNiv::MontaRelatorio() {
  using namespace reports;
  Report.page.marginBottom = 20;
  MontaCabecalho("Listagem de Níveis de Acesso", 27);
  auto cap = [this](Box b, const char* text, Align a) {
    auto& l = Report.pageHeader.add<Label>(b, text);
    l.font.bold = true;
    l.align = a;
  };
  cap(Box{20, 18, 60, 4}, "Módulo", Align::Left);
  cap(Box{90, 18, 100, 4}, "Acesso", Align::Center);
  const char* acessos[] = {"Inclusão", "Alteração", "Exclusão", "Pesquisa"};
  // Four 25-wide captions from 90 end at 190, exactly under the 100-wide Acesso heading.
  for (int k = 0; k < 4; ++k) cap(Box{90 + 25.0 * k, 22, 25, 4}, acessos[k], Align::Center);

  Group& g = Report.addGroup("COD_NIV");
  g.name = "ppGroup1";
  // Every level starts on its own page.
  g.newPage = true;
  g.header.height = 6;
  g.header.add<Label>(Box{0, 1, 15, 4}, "NÍVEL").font.bold = true;
  g.header.add<DBText>(Box{16, 1, 20, 4}, "COD_NIV").font.bold = true;

  Report.detail.height = 4.5;
  Report.detail.add<DBText>(Box{20, 0.5, 68, 4}, "DES_MOD");
  Variable* vars[4];
  for (int k = 0; k < 4; ++k) {
    vars[k] = &Report.detail.add<Variable>(Box{90 + 25.0 * k, 0.5, 25, 4});
    vars[k]->align = Align::Center;
  }
  ppVar_Inclusao = vars[0];
  ppVar_Alteracao = vars[1];
  ppVar_Exclusao = vars[2];
  ppVar_Pesquisa = vars[3];
  ppVar_Inclusao->name = "ppVar_Inclusao";
  ppVar_Alteracao->name = "ppVar_Alteracao";
  ppVar_Exclusao->name = "ppVar_Exclusao";
  ppVar_Pesquisa->name = "ppVar_Pesquisa";
  // Runs for each detail row and reads the current row of the pipeline.
  Report.detail.beforePrint = [this] {
    const auto d = DireitosAcesso(Pipeline.field("ACE_NIV").asString());
    ppVar_Inclusao->value = d[0];
    ppVar_Alteracao->value = d[1];
    ppVar_Exclusao->value = d[2];
    ppVar_Pesquisa->value = d[3];
  };

  MontaTotal();
}

}  // namespace zz
