// The export layer: each argument lands in its pool slot, the slots an export
// does not name keep their values, the form is made once and freed on close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>

#include "platform/bde/table.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "tools/listing-host/testing/fixture.h"
#include "zuduzaver/UniDeclara.h"
#include "zuduzaver/exports.h"
#include "zuduzaver/forms/UniCfCtd.h"
#include "zuduzaver/forms/UniCfEmp.h"
#include "zuduzaver/forms/UniCfItem.h"
#include "zuduzaver/forms/UniCfNiv.h"
#include "zuduzaver/forms/UniCfOpr.h"

namespace {

// Distinct routines of each type: sentinel N of a slot.
template <int N>
intptr_t FuncAtiv() {
  // Each template argument yields a separate function with its own address, so a slot filled by
  // the first call's routine compares unequal to the same slot filled by the second call's.
  return N;
}
template <int N>
void ProcAtiv(intptr_t) {}
template <int N>
void Icone(const std::string&, std::string& f) {
  // Clears the output name so a caller always reads an empty icon name back.
  f.clear();
}
template <int N>
void TrataErro(const std::string&, const std::exception&) {}
template <int N>
void GravaErro(bde::TQuery&, const std::string&) {}
template <int N>
void Antes() {}
template <int N>
void Maiuscula(std::string& r, const std::string& t) {
  // Copies the text through unchanged.
  r = t;
}
template <int N>
bool TestaData(const std::string&) {
  return true;
}
template <int N>
void AbreTab(const std::string&, zz::TabelaList&) {}
template <int N>
void FechaTab(const std::string&) {}
template <int N>
void LiberaTab(zz::TabelaList&) {}
template <int N>
void Fechamento() {}

// Host objects of one call: real, unopened datasets in their own folders.
template <int N>
struct Sentinelas {
  // These tables are never opened here, so their missing folders cost nothing. Only their
  // addresses are compared.
  bde::TTable operador, empresa;
  bde::TSession sessao;
  Sentinelas() {
    operador.DatabaseName = "/nao/existe/opr" + std::to_string(N);
    empresa.DatabaseName = "/nao/existe/emp" + std::to_string(N);
  }
  // Appends N to the slot name. On `Sentinelas<1>`, Texto("MOD") gives "MOD1".
  std::string Texto(const char* slot) const { return std::string(slot) + std::to_string(N); }

  // The export receives the address of each local pointer, not the object. The arguments follow
  // the order of `zz::TStandardExport`, so a swapped pair would land in the wrong slot.
  void Chama(zz::TStandardExport fn) {
    bde::TDataSet* o = &operador;
    bde::TDataSet* e = &empresa;
    bde::TSession* s = &sessao;
    fn(&o, &e, &s, Texto("MOD"), ProcAtiv<N>, Icone<N>, Texto("NomeBanco"), TrataErro<N>, GravaErro<N>, Antes<N>,
       Maiuscula<N>, Texto("DiretorioBase/"), TestaData<N>, Texto("DiretorioDados"), AbreTab<N>, FechaTab<N>,
       LiberaTab<N>, FuncAtiv<N>, Fechamento<N>);
  }
  // The pool as the export must leave it: `antes` with the 19 standard slots replaced.
  zz::TPool Esperado(zz::TPool antes) const {
    // `Esperado` is const, but the pool stores non-const pointers, hence the casts.
    antes.OperadorAtual = const_cast<bde::TTable*>(&operador);
    antes.EmpresaAtual = const_cast<bde::TTable*>(&empresa);
    antes.SessaoAtual = const_cast<bde::TSession*>(&sessao);
    // Only the first three characters are kept: "MOD1" becomes "MOD".
    antes.CodigoModulo = Texto("MOD").substr(0, 3);
    antes.ProcAtivacao = ProcAtiv<N>;
    antes.ProcIconeForm = Icone<N>;
    antes.NomeBanco = Texto("NomeBanco");
    antes.ProcTrataErro = TrataErro<N>;
    antes.ProcGravaErroSQL = GravaErro<N>;
    antes.ProcAntesConsulta = Antes<N>;
    antes.ProcPrimeiraLetraMaiuscula = Maiuscula<N>;
    antes.DiretorioBase = Texto("DiretorioBase/");
    antes.ProcTestaData = TestaData<N>;
    antes.DiretorioDados = Texto("DiretorioDados");
    antes.ProcAbreTabelasForm = AbreTab<N>;
    antes.ProcFechaTabelasForm = FechaTab<N>;
    antes.ProcLiberaListaTabelas = LiberaTab<N>;
    antes.FuncAtivacao = FuncAtiv<N>;
    antes.ProcFechamento = Fechamento<N>;
    return antes;
  }
};

// `form` is a function so that it reads the global form pointer when the test runs, after the
// export has set it.
struct Caso {
  const char* nome;
  zz::TStandardExport fn;
  std::function<QWidget*()> form;
};

class ExportsTest : public ::testing::TestWithParam<Caso> {
 protected:
  // Frees the forms and empties the pool, so the next parameter starts from an empty pool and
  // builds its own form.
  void TearDown() override {
    zz::LiberaForms();
    zz::Pool() = zz::TPool{};
  }
};

TEST_P(ExportsTest, EveryArgumentLandsInItsSlotAndTheOthersKeepTheirValues) {
  // Slots the standard list does not name, filled by "earlier exports".
  bde::TTable clientes, titulos;
  // These values stand in for slots outside the standard list. After both calls they must still
  // hold these values.
  zz::TDataSource fonte;
  zz::TPool& P = zz::Pool();
  P.TabClientes = &clientes;
  P.TabTitulos = &titulos;
  P.FonteBeneficios.fonte = &fonte;
  P.ParametroProdutos1 = "param1";
  P.CasasValores = 4;
  P.NumeroArquivoPlano = 123;
  // The cast only supplies a distinct non-null value. The test compares this slot and does not
  // call it.
  P.ProcRoredez = reinterpret_cast<zz::TProcRoredez>(&Antes<99>);

  Sentinelas<1> primeira;
  // Snapshot of the pool with the pre-filled slots; `Esperado` overlays the 19 standard slots on
  // it.
  zz::TPool antes = P;
  primeira.Chama(GetParam().fn);
  // Whole-pool equality: any slot the export touched beyond the standard list makes this fail.
  EXPECT_TRUE(P == primeira.Esperado(antes));
  QWidget* form = GetParam().form();
  ASSERT_NE(form, nullptr);
  // The export must show the form, not only create it.
  EXPECT_TRUE(form->isVisible());

  // A second call: new values in the same slots, the same form.
  Sentinelas<2> segunda;
  // This second snapshot already carries the first call's values, which the second call must
  // replace.
  antes = P;
  segunda.Chama(GetParam().fn);
  EXPECT_TRUE(P == segunda.Esperado(antes));
  // The same pointer means the export reuses the open form instead of making a new one.
  EXPECT_EQ(GetParam().form(), form);
  EXPECT_EQ(P.TabClientes, &clientes);
  EXPECT_EQ(P.FonteBeneficios.fonte, &fonte);
  EXPECT_EQ(P.ParametroProdutos1, "param1");
}

// Each case is named after `nome`, so failures read as …/Emp, …/Opr and so on.
INSTANTIATE_TEST_SUITE_P(
    Quatro, ExportsTest,
    ::testing::Values(Caso{"Emp", fListagem_Emp, [] { return static_cast<QWidget*>(zz::ForCfEmp); }},
                      Caso{"Opr", fListagem_Opr, [] { return static_cast<QWidget*>(zz::ForCfOpr); }},
                      Caso{"Niv", fListagem_Niv, [] { return static_cast<QWidget*>(zz::ForCfNiv); }},
                      Caso{"Ctd", fListagem_Ctd, [] { return static_cast<QWidget*>(zz::ForCFCtd); }}),
    [](const auto& info) { return std::string(info.param.nome); });

// The counter is a global because the export takes a plain function pointer, which cannot capture
// a local.
int g_fechamentos = 0;
void ContaFechamento() { ++g_fechamentos; }

TEST(ExportsLifecycle, ModuleCodeIsCutClosingCallsProcFechamentoOnceAndTheNextCallMakesANewForm) {
  Sentinelas<3> s;
  bde::TDataSet* o = &s.operador;
  bde::TDataSet* e = &s.empresa;
  bde::TSession* ss = &s.sessao;
  // The cut works on characters. Each accented letter takes two bytes in UTF-8, so "ÁÉÍÓ" becomes
  // "ÁÉÍ" rather than a byte-cut fragment. The empty code stays empty.
  for (auto [dado, esperado] :
       std::vector<std::pair<std::string, std::string>>{{"ABCDE", "ABC"}, {"", ""}, {"AZ", "AZ"}, {"ÁÉÍÓ", "ÁÉÍ"}}) {
    // Every routine but ProcFechamento is null, so the export must accept null routines without
    // calling them.
    fListagem_Emp(&o, &e, &ss, dado, nullptr, nullptr, "", nullptr, nullptr, nullptr, nullptr, "", nullptr, "", nullptr,
                  nullptr, nullptr, nullptr, ContaFechamento);
    EXPECT_EQ(zz::Pool().CodigoModulo, esperado) << dado;
  }
  QPointer<zz::TForCfEmp> form = zz::ForCfEmp;
  ASSERT_TRUE(form);
  // Zeroed here so only the close below is counted.
  g_fechamentos = 0;
  form->close();
  // The form is deleted through a posted deferred-delete event, and this runs it now. Without it
  // the form would still exist at the checks below.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(g_fechamentos, 1);
  EXPECT_TRUE(form.isNull());
  // Destroying the form clears the global pointer, so the next export knows it must build a new
  // form.
  EXPECT_EQ(zz::ForCfEmp, nullptr);

  fListagem_Emp(&o, &e, &ss, "AZ", nullptr, nullptr, "", nullptr, nullptr, nullptr, nullptr, "", nullptr, "", nullptr,
                nullptr, nullptr, nullptr, ContaFechamento);
  ASSERT_NE(zz::ForCfEmp, nullptr);
  // A fresh form opens on its configuration page, not on a preview.
  EXPECT_EQ(zz::ForCfEmp->CurrentPage(), "Pg_Config");
  // Freed without closing (library unload): no ProcFechamento.
  zz::LiberaForms();
  // Freeing without close leaves the counter at 1, so ProcFechamento belongs to the close path
  // only.
  EXPECT_EQ(zz::ForCfEmp, nullptr);
  EXPECT_EQ(g_fechamentos, 1);
  // Empties the pool for the tests that follow.
  zz::Pool() = zz::TPool{};
}

TEST(ExportsBuilt, TheLastListingOpensItsFormAndAnExportChangesOnlyItsOwnSlots) {
  {
    // No listing answers "ainda não está disponível" any more: no dialog.
    vcl::testing::ScriptedDialogs dlg;
    // The dialog script expects nothing, so `verify` fails if this export shows any dialog.
    fListagem_Produtos_CM(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "",
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "", "", 0, 0,
                          0, nullptr, nullptr, nullptr, nullptr, nullptr);
    dlg.verify();
    ASSERT_NE(zz::ForCfItem, nullptr);
    EXPECT_EQ(zz::ForCfItem->objectName().toStdString(), "ForCfItem");
    zz::LiberaForms();
    zz::Pool() = zz::TPool{};
  }
  // A ten-argument export leaves the other slots as an earlier export left them.
  Sentinelas<4> s;
  s.Chama(fListagem_Opr);  // standard slots from an earlier export
  zz::LiberaForms();
  zz::TPool antes = zz::Pool();
  bde::TTable empresa;
  bde::TDataSet* e = &empresa;
  bde::TSession sessao;
  bde::TSession* ss = &sessao;
  zz::TDataSource fonte;
  // Ten arguments: company, session, module code, source and six routines. Only their slots
  // change.
  fListagem_Beneficios(&e, &ss, "LFXX", &fonte, Antes<7>, AbreTab<7>, FechaTab<7>, LiberaTab<7>, FuncAtiv<7>,
                       Fechamento<7>);
  antes.EmpresaAtual = &empresa;
  antes.SessaoAtual = &sessao;
  // "LFXX" cut to three characters.
  antes.CodigoModulo = "LFX";
  antes.FonteBeneficios.fonte = &fonte;
  antes.ProcAntesConsulta = Antes<7>;
  antes.ProcAbreTabelasForm = AbreTab<7>;
  antes.ProcFechaTabelasForm = FechaTab<7>;
  antes.ProcLiberaListaTabelas = LiberaTab<7>;
  antes.FuncAtivacao = FuncAtiv<7>;
  antes.ProcFechamento = Fechamento<7>;
  EXPECT_TRUE(zz::Pool() == antes);
  // NomeBanco is not among the ten arguments, so it keeps the value from `Sentinelas<4>`.
  EXPECT_EQ(zz::Pool().NomeBanco, "NomeBanco4");
  EXPECT_EQ(zz::ForCfOpr, nullptr);
  zz::LiberaForms();
  zz::Pool() = zz::TPool{};
}

// A line breaks at the last space that fits the width, and a word longer than the width is cut at
// the width. The second case keeps the trailing spaces ("AB ", "CDE "). A leading space is
// dropped, and empty text gives two empty lines.
TEST(TEmpresa, QuebraTextoAndDivideEmLinhas) {
  struct {
    const char* texto;
    int largura;
    const char* linha1;
    const char* linha2;
  } casos[] = {
      {"AB CD EF", 5, "AB CD", "EF"},
      {"AB CDE FG", 5, "AB ", "CDE "},
      {"", 5, "", ""},
      {"ABCDEFGH", 5, "ABCDE", "FGH"},
      {"EMPRESA DE TESTE", 10, "EMPRESA DE", "TESTE"},
      {" AB CD", 10, "AB CD", ""},
  };
  for (const auto& c : casos) {
    zz::TEmpresa emp;
    emp.DivideEmLinhas(c.texto, c.largura);
    EXPECT_EQ(emp.Linha1, c.linha1) << c.texto;
    EXPECT_EQ(emp.Linha2, c.linha2) << c.texto;
  }
}

// Each of the first four characters maps to "Sim" when it is 's' or 'S' and to "Não" otherwise.
// Missing positions give "Não", and characters after the fourth are ignored.
TEST(TForCfNiv, DireitosAcesso) {
  using A = std::array<std::string, 4>;
  EXPECT_EQ(zz::DireitosAcesso(""), (A{"Não", "Não", "Não", "Não"}));
  EXPECT_EQ(zz::DireitosAcesso("s"), (A{"Sim", "Não", "Não", "Não"}));
  EXPECT_EQ(zz::DireitosAcesso("sXs"), (A{"Sim", "Não", "Sim", "Não"}));
  EXPECT_EQ(zz::DireitosAcesso("SSSS"), (A{"Sim", "Sim", "Sim", "Sim"}));
  EXPECT_EQ(zz::DireitosAcesso("ssssX"), (A{"Sim", "Sim", "Sim", "Sim"}));
  EXPECT_EQ(zz::DireitosAcesso("NnSn"), (A{"Não", "Não", "Sim", "Não"}));
}

}  // namespace

namespace {

// Deletes any saved positions so the first form opens without a remembered size.
TEST(ListingFormPosition, AClosedFormOpensAgainWhereItWas) {
  QFile::remove(QString::fromStdString(zz::TListingForm::PositionsIni()));
  Sentinelas<5> s;
  s.Chama(fListagem_Ctd);
  ASSERT_TRUE(zz::ForCFCtd);
  // The size set before closing is what the next opening must restore.
  zz::ForCFCtd->resize(713, 457);
  zz::ForCFCtd->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(zz::ForCFCtd, nullptr);
  s.Chama(fListagem_Ctd);
  ASSERT_TRUE(zz::ForCFCtd);
  EXPECT_EQ(zz::ForCFCtd->size(), QSize(713, 457));
  // Another form keeps its own place.
  s.Chama(fListagem_Emp);
  // The Emp form does not take the Ctd form's size, so positions are stored per form.
  EXPECT_NE(zz::ForCfEmp->size(), QSize(713, 457));
  zz::LiberaForms();
  zz::Pool() = zz::TPool{};
  // Deletes the file again so later tests do not inherit the saved size.
  QFile::remove(QString::fromStdString(zz::TListingForm::PositionsIni()));
}

}  // namespace
