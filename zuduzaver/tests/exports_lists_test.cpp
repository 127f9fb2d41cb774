// The fifty argument lists, written from the export contract: every argument
// lands in the slot its list names, and every other slot keeps its value.
// Each export is called as a host calls it, with arguments of the contract's
// types (datasets by the host's variable, bytes as int, texts by reference).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "platform/bde/table.h"
#include "platform/vcl/testing/scripted_dialogs.h"
#include "tools/listing-host/testing/fixture.h"
#include "zuduzaver/UniDeclara.h"
#include "zuduzaver/exports.h"
#include "zuduzaver/listing_form.h"

namespace {

// The exports as symbols only (exports.h): each is called through its own list's type, written
// here from the contract.
// clang-format off
#define ZZ_SIMBOLO(n) void (*const n)() = reinterpret_cast<void (*)()>(&::n)
// Each ZZ_SIMBOLO defines a local pointer named like the export, holding ::n cast to void(*)();
// the :: is needed because the local name shadows the export. Every call below then goes through a
// signature built only from the test's slot list.
ZZ_SIMBOLO(fListagem_Emp); ZZ_SIMBOLO(fListagem_Opr); ZZ_SIMBOLO(fListagem_Niv); ZZ_SIMBOLO(fListagem_Ctd);
ZZ_SIMBOLO(fListagem_QuebTec); ZZ_SIMBOLO(fListagem_Dum); ZZ_SIMBOLO(fListagem_Locais); ZZ_SIMBOLO(fListagem_Proc);
ZZ_SIMBOLO(fListagem_SitTrib); ZZ_SIMBOLO(fListagem_Ven); ZZ_SIMBOLO(fListagem_Cond); ZZ_SIMBOLO(fListagem_Descontos);
ZZ_SIMBOLO(fListagem_Naturezas); ZZ_SIMBOLO(fListagem_Upf); ZZ_SIMBOLO(fListagem_Grupos); ZZ_SIMBOLO(fListagem_Cnae);
ZZ_SIMBOLO(fListagem_Cae); ZZ_SIMBOLO(fListagem_Selic); ZZ_SIMBOLO(fListagem_Ufir); ZZ_SIMBOLO(fListagem_Simples);
ZZ_SIMBOLO(fListagem_Cor); ZZ_SIMBOLO(fListagem_Cen); ZZ_SIMBOLO(fListagem_Ban); ZZ_SIMBOLO(fListagem_Lot);
ZZ_SIMBOLO(fListagem_His); ZZ_SIMBOLO(fListagem_ReD); ZZ_SIMBOLO(fListagem_Rastreamento); ZZ_SIMBOLO(fListagem_Obs);
ZZ_SIMBOLO(fListagem_Fnl); ZZ_SIMBOLO(fListagem_ModTrib); ZZ_SIMBOLO(fListagem_Tra); ZZ_SIMBOLO(fListagem_Servicos);
ZZ_SIMBOLO(fListagem_Produtos_CM); ZZ_SIMBOLO(fListagem_Juros); ZZ_SIMBOLO(fListagem_Transferencias);
ZZ_SIMBOLO(fListagem_Paises); ZZ_SIMBOLO(fListagem_Outras); ZZ_SIMBOLO(fListagem_Isentas);
ZZ_SIMBOLO(fListagem_Beneficios); ZZ_SIMBOLO(fListagem_Clas); ZZ_SIMBOLO(fListagem_Produtos);
ZZ_SIMBOLO(fListagem_Protocolos); ZZ_SIMBOLO(fListagem_Processos); ZZ_SIMBOLO(fListagem_Orgaos); ZZ_SIMBOLO(fListagem_Tab);
ZZ_SIMBOLO(fListagem_Demo); ZZ_SIMBOLO(fListagem_For); ZZ_SIMBOLO(fListagem_Cli); ZZ_SIMBOLO(fListagem_PlaG);
ZZ_SIMBOLO(fListagem_Pla);
#undef ZZ_SIMBOLO
// clang-format on

using zz::TPool;

// The objects behind the arguments; they live as long as the test.
struct Valores {
  // A shared_ptr<void> keeps the deleter of the real type, so objects of any kind can be held here
  // and freed correctly when Valores ends.
  std::vector<std::shared_ptr<void>> guardados;
  template <class X, class... A>
  X* Guarda(A&&... a) {
    // The returned raw pointer stays valid while this Valores lives. The test keeps one for all
    // fifty cases, so objects that earlier exports left in the pool are still alive when later
    // pools are compared.
    auto p = std::make_shared<X>(std::forward<A>(a)...);
    guardados.push_back(p);
    return p.get();
  }
};

// Argument `k` of call `n` for a slot of type T: what the host passes, and
// what the slot must then hold.
template <class T>
struct Argumento;

// A host object comes as the host's variable that points to it.
template <class O, class Concreto = O>
struct PorVariavel {
  using Tipo = O* const*;
  // Creates the object as Concreto and records its address as the slot's expected value. It then
  // creates a variable holding that address and passes the variable's address, so the export
  // receives O* const* and must store the pointee, not the variable.
  static Tipo Faz(Valores& v, int, int, O*& slot) {
    slot = v.Guarda<Concreto>();
    return v.Guarda<O*>(slot);
  }
};
// For dataset slots the object created is a TTable, passed through a TDataSet* variable.
template <>
struct Argumento<bde::TDataSet*> : PorVariavel<bde::TDataSet, bde::TTable> {};
template <>
struct Argumento<bde::TSession*> : PorVariavel<bde::TSession> {};
template <>
struct Argumento<zz::TDataSource*> : PorVariavel<zz::TDataSource> {};
template <>
struct Argumento<zz::FonteValor> {
  using Tipo = zz::TDataSource*;
  // A FonteValor slot gets its data source pointer directly, not through a variable, and only the
  // slot's fonte member is set as expected.
  static Tipo Faz(Valores& v, int, int, zz::FonteValor& slot) { return slot.fonte = v.Guarda<zz::TDataSource>(); }
};
template <>
struct Argumento<std::string> {
  using Tipo = const std::string&;
  // Values are S<call>-<argument>: argument 3 is "S1-3" on call 1 and "S2-3" on call 2, so any
  // string slot written by the first call differs after the second.
  static const std::string& Faz(Valores&, int k, int n, std::string& slot) {
    // The first three characters differ between calls: the module code keeps them.
    return slot = "S" + std::to_string(n) + "-" + std::to_string(k);
  }
};
template <>
struct Argumento<uint8_t> {
  using Tipo = int;
  // Bytes travel as int and are stored as uint8_t with the value 10*n+k, so argument 4 of call 2
  // is 24. With two calls and at most thirty slots per list, every value stays below 50.
  static int Faz(Valores&, int k, int n, uint8_t& slot) { return slot = uint8_t(10 * n + k); }
};
template <>
struct Argumento<int32_t> {
  using Tipo = int32_t;
  // The value is 100*n+k, so argument 6 is 106 on call 1 and 206 on call 2.
  static int32_t Faz(Valores&, int k, int n, int32_t& slot) { return slot = 100 * n + k; }
};
// A routine: one of its type for each call.
template <class R, class... A>
struct Argumento<R (*)(A...)> {
  using Tipo = R (*)(A...);
  // Rotina<1> and Rotina<2> are separate functions of the slot's own type, so the pointer from
  // call 2 differs from call 1's. For a non-void R they return a value-initialized R.
  template <int N>
  static R Rotina(A...) {
    if constexpr (!std::is_void_v<R>) return R{};
  }
  static Tipo Faz(Valores&, int, int n, Tipo& slot) { return slot = n == 1 ? &Rotina<1> : &Rotina<2>; }
};

// Declared only: decltype(TipoDe(S)) reads the member type T out of a pointer to member S, which
// selects the Argumento specialization.
template <class C, class T>
T TipoDe(T C::*);

// Calls `fn` with the slots `S` in order; answers the pool it must leave.
template <auto... S, size_t... K>
TPool ChamaCom(void (*fn)(), Valores& v, int n, std::index_sequence<K...>) {
  TPool esperado = zz::Pool();
  using Fn = void (*)(typename Argumento<decltype(TipoDe(S))>::Tipo...);
  try {
    reinterpret_cast<Fn>(fn)(Argumento<decltype(TipoDe(S))>::Faz(v, int(K), n, esperado.*S)...);
  } catch (const std::exception&) {
    // A form that cannot open over these unopened tables: its slots are stored first.
  }
  // The expected code is cut to its first three characters, so only those characters take part in
  // the comparison.
  esperado.CodigoModulo = esperado.CodigoModulo.substr(0, 3);
  return esperado;
}

// Wraps one export and its slot list into a uniform callable, so lists of different lengths and
// types share the Caso vector; the index sequence numbers the slots from 0.
template <auto... S>
std::function<TPool(Valores&, int)> Lista(void (*fn)()) {
  return [fn](Valores& v, int n) { return ChamaCom<S...>(fn, v, n, std::index_sequence_for<decltype(S)...>{}); };
}

// The nineteen-slot list shared by the twenty-six exports in the loop below; its last five slots
// are the same as ZZ_FIM.
#define ZZ_PADRAO                                                                                                  \
  &TPool::OperadorAtual, &TPool::EmpresaAtual, &TPool::SessaoAtual, &TPool::CodigoModulo, &TPool::ProcAtivacao,    \
      &TPool::ProcIconeForm, &TPool::NomeBanco, &TPool::ProcTrataErro, &TPool::ProcGravaErroSQL,                   \
      &TPool::ProcAntesConsulta, &TPool::ProcPrimeiraLetraMaiuscula, &TPool::DiretorioBase, &TPool::ProcTestaData, \
      &TPool::DiretorioDados, &TPool::ProcAbreTabelasForm, &TPool::ProcFechaTabelasForm,                           \
      &TPool::ProcLiberaListaTabelas, &TPool::FuncAtivacao, &TPool::ProcFechamento
// The five slots that close many lists. Rastreamento ends with only two of them, and Pla lists
// them before two further slots.
#define ZZ_FIM                                                                                                     \
  &TPool::ProcAbreTabelasForm, &TPool::ProcFechaTabelasForm, &TPool::ProcLiberaListaTabelas, &TPool::FuncAtivacao, \
      &TPool::ProcFechamento
// For lists that differ only in the data source slot, fourth in line.
#define ZZ_ANEXO(fonte) \
  &TPool::EmpresaAtual, &TPool::SessaoAtual, &TPool::CodigoModulo, &TPool::fonte, &TPool::ProcAntesConsulta, ZZ_FIM

// A case name for the trace, plus a callable that makes one export call and returns the pool
// expected afterwards.
struct Caso {
  const char* nome;
  std::function<TPool(Valores&, int)> chama;
};

// Builds all fifty cases in the order they will be called; the test checks the count.
std::vector<Caso> Casos() {
  using P = TPool;
  std::vector<Caso> c;
  // These twenty-six exports all take the same list.
  for (auto [nome, fn] : std::initializer_list<std::pair<const char*, void (*)()>>{{"Emp", fListagem_Emp},
                                                                                   {"Opr", fListagem_Opr},
                                                                                   {"Niv", fListagem_Niv},
                                                                                   {"Ctd", fListagem_Ctd},
                                                                                   {"QuebTec", fListagem_QuebTec},
                                                                                   {"Dum", fListagem_Dum},
                                                                                   {"Locais", fListagem_Locais},
                                                                                   {"Proc", fListagem_Proc},
                                                                                   {"SitTrib", fListagem_SitTrib},
                                                                                   {"Ven", fListagem_Ven},
                                                                                   {"Cond", fListagem_Cond},
                                                                                   {"Descontos", fListagem_Descontos},
                                                                                   {"Naturezas", fListagem_Naturezas},
                                                                                   {"Upf", fListagem_Upf},
                                                                                   {"Grupos", fListagem_Grupos},
                                                                                   {"Cnae", fListagem_Cnae},
                                                                                   {"Cae", fListagem_Cae},
                                                                                   {"Selic", fListagem_Selic},
                                                                                   {"Ufir", fListagem_Ufir},
                                                                                   {"Simples", fListagem_Simples},
                                                                                   {"Cor", fListagem_Cor},
                                                                                   {"Cen", fListagem_Cen},
                                                                                   {"Ban", fListagem_Ban},
                                                                                   {"Lot", fListagem_Lot},
                                                                                   {"His", fListagem_His},
                                                                                   {"ReD", fListagem_ReD}})
    c.push_back({nome, Lista<ZZ_PADRAO>(fn)});
  // Rastreamento takes no operator, and of the closing slots only FuncAtivacao and ProcFechamento.
  c.push_back({"Rastreamento",
               Lista<&P::EmpresaAtual, &P::SessaoAtual, &P::CodigoModulo, &P::DiretorioDados, &P::NomeBanco,
                     &P::ProcTrataErro, &P::ProcGravaErroSQL, &P::ProcAntesConsulta, &P::ProcPrimeiraLetraMaiuscula,
                     &P::ProcTestaData, &P::FuncAtivacao, &P::ProcFechamento>(fListagem_Rastreamento)});
  c.push_back(
      {"Obs", Lista<&P::OperadorAtual, &P::EmpresaAtual, &P::TabObservacoes, &P::SessaoAtual, &P::CodigoModulo,
                    &P::ProcAtivacao, &P::ProcAntesConsulta, &P::ProcIconeForm, &P::NomeBanco, &P::ProcTrataErro,
                    &P::ProcGravaErroSQL, &P::ProcPrimeiraLetraMaiuscula, ZZ_FIM>(fListagem_Obs)});
  c.push_back(
      {"Fnl", Lista<&P::EmpresaAtual, &P::FonteLotes, &P::SessaoAtual, &P::CodigoModulo, ZZ_FIM>(fListagem_Fnl)});
  c.push_back({"ModTrib",
               Lista<&P::EmpresaAtual, &P::TabModelosTributarios, &P::TabModelosDetalhe, &P::FonteModelosDetalhe,
                     &P::SessaoAtual, &P::CodigoModulo, &P::ProcAntesConsulta, &P::ProcPrimeiraLetraMaiuscula, ZZ_FIM>(
                   fListagem_ModTrib)});
  // NaoUsado1 still receives an argument, so it must be set like any other slot.
  c.push_back({"Tra", Lista<&P::OperadorAtual, &P::EmpresaAtual, &P::TabTransportadores, &P::NaoUsado1, &P::SessaoAtual,
                            &P::CodigoModulo, &P::NomeBanco, &P::DiretorioBase, &P::DiretorioDados, &P::ProcAtivacao,
                            &P::ProcIconeForm, &P::ProcTrataErro, &P::ProcGravaErroSQL, &P::ProcAntesConsulta,
                            &P::ProcPrimeiraLetraMaiuscula, ZZ_FIM>(fListagem_Tra)});
  c.push_back(
      {"Servicos",
       Lista<&P::OperadorAtual, &P::EmpresaAtual, &P::SessaoAtual, &P::CodigoModulo, &P::ProcAtivacao,
             &P::ProcIconeForm, &P::NomeBanco, &P::ProcTrataErro, &P::ProcGravaErroSQL, &P::ProcAntesConsulta,
             &P::ProcPrimeiraLetraMaiuscula, &P::DiretorioDados, &P::ProcCriacaoForm, &P::FuncFormatoDecimal, ZZ_FIM>(
           fListagem_Servicos)});
  c.push_back(
      {"Produtos_CM",
       Lista<&P::EmpresaAtual, &P::OperadorAtual, &P::TabGrupos, &P::TabModelosTributarios, &P::TabTitulos,
             &P::TabProdutos, &P::TabEstoques, &P::TabMarcas, &P::TabModelos, &P::SessaoAtual, &P::CodigoModulo,
             &P::ProcTrataErro, &P::ProcGravaErroSQL, &P::ProcAntesConsulta, &P::ProcPrimeiraLetraMaiuscula,
             &P::ProcRoredez, &P::ProcAtivacao, &P::ProcIconeForm, &P::FuncFormatoDecimal, &P::ProcCriacaoForm,
             &P::NomeBanco, &P::DiretorioDados, &P::ExibeSaldos, &P::CasasValores, &P::CasasQuantidades, ZZ_FIM>(
           fListagem_Produtos_CM)});
  c.push_back({"Juros", Lista<&P::EmpresaAtual, &P::OperadorAtual, &P::NaoUsado1, &P::NaoUsado2, &P::SessaoAtual,
                              &P::CodigoModulo, &P::NomeBanco, &P::DiretorioBase, &P::DiretorioDados, &P::ProcIconeForm,
                              &P::ProcAtivacao, &P::ProcAntesConsulta, &P::ProcPrimeiraLetraMaiuscula, ZZ_FIM>(
                            fListagem_Juros)});
  c.push_back({"Transferencias", Lista<ZZ_ANEXO(FonteTransferencias)>(fListagem_Transferencias)});
  c.push_back({"Paises", Lista<ZZ_ANEXO(FontePaises)>(fListagem_Paises)});
  c.push_back({"Outras", Lista<ZZ_ANEXO(FonteOutras)>(fListagem_Outras)});
  c.push_back({"Isentas", Lista<ZZ_ANEXO(FonteIsentas)>(fListagem_Isentas)});
  c.push_back({"Beneficios", Lista<ZZ_ANEXO(FonteBeneficios)>(fListagem_Beneficios)});
  c.push_back(
      {"Clas", Lista<&P::EmpresaAtual, &P::OperadorAtual, &P::TabClassificacoes, &P::NaoUsado1, &P::SessaoAtual,
                     &P::CodigoModulo, &P::NomeBanco, &P::DiretorioBase, &P::DiretorioDados, &P::ProcIconeForm,
                     &P::ProcAtivacao, &P::ProcAntesConsulta, &P::ProcPrimeiraLetraMaiuscula, ZZ_FIM>(fListagem_Clas)});
  c.push_back(
      {"Produtos", Lista<&P::EmpresaAtual, &P::TabProdutos, &P::TabGrupos, &P::SessaoAtual, &P::CodigoModulo,
                         &P::ProcTrataErro, &P::ProcGravaErroSQL, &P::ProcAntesConsulta, &P::ProcPrimeiraLetraMaiuscula,
                         &P::ProcRoredez, &P::NomeBanco, ZZ_FIM>(fListagem_Produtos)});
  c.push_back(
      {"Protocolos",
       Lista<&P::EmpresaAtual, &P::TabClientes, &P::TabSituacoes, &P::SessaoAtual, &P::CodigoModulo, &P::ProcTrataErro,
             &P::ProcGravaErroSQL, &P::ProcAntesConsulta, &P::ProcPrimeiraLetraMaiuscula, &P::ProcRoredez,
             &P::ProcPreencheSituacoes, &P::ProcTestaData, &P::DiretorioDados, &P::NomeBanco, ZZ_FIM>(
           fListagem_Protocolos)});
  c.push_back(
      {"Processos", Lista<&P::EmpresaAtual, &P::TabClientes, &P::TabOrgaos, &P::TabSituacoes, &P::SessaoAtual,
                          &P::CodigoModulo, &P::ProcTrataErro, &P::ProcGravaErroSQL, &P::ProcAntesConsulta,
                          &P::ProcPrimeiraLetraMaiuscula, &P::ProcRoredez, &P::ProcPreencheSituacoes, &P::ProcTestaData,
                          &P::DiretorioDados, &P::NomeBanco, &P::DiretorioBase, ZZ_FIM>(fListagem_Processos)});
  c.push_back({"Orgaos", Lista<&P::TabOrgaos, &P::EmpresaAtual, &P::SessaoAtual, &P::CodigoModulo, &P::ProcTrataErro,
                               &P::ProcGravaErroSQL, &P::ProcAntesConsulta, &P::ProcPrimeiraLetraMaiuscula,
                               &P::ProcRoredez, &P::DiretorioBase, ZZ_FIM>(fListagem_Orgaos)});
  c.push_back({"Tab", Lista<&P::OperadorAtual, &P::EmpresaAtual, &P::TabRecolhimentos, &P::FonteRecolhimentos,
                            &P::SessaoAtual, &P::CodigoModulo, &P::DiretorioDados, &P::ProcIconeForm, &P::ProcAtivacao,
                            &P::ProcAntesConsulta, &P::ProcPrimeiraLetraMaiuscula, ZZ_FIM>(fListagem_Tab)});
  // Demo takes eleven table slots between the company and the session.
  c.push_back(
      {"Demo",
       Lista<&P::EmpresaAtual, &P::TabDreM, &P::TabDreD, &P::TabDelpaM, &P::TabDelpaD, &P::TabDoarM, &P::TabDoarD,
             &P::TabDmplM, &P::TabDmplD, &P::TabDvccM, &P::TabDvccD, &P::TabPlano, &P::SessaoAtual, &P::CodigoModulo,
             &P::DiretorioDados, &P::ProcAntesConsulta, &P::ProcPrimeiraLetraMaiuscula, &P::ProcTrataErro,
             &P::ProcGravaErroSQL, &P::FuncNivelConta, &P::TipoDemonstrativo, ZZ_FIM>(fListagem_Demo)});
  c.push_back(
      {"For",
       Lista<&P::OperadorAtual, &P::TabSituacoes, &P::EmpresaAtual, &P::SessaoAtual, &P::CodigoModulo, &P::NomeBanco,
             &P::ProcIconeForm, &P::ProcAtivacao, &P::ProcAntesConsulta, &P::ProcPrimeiraLetraMaiuscula, ZZ_FIM>(
           fListagem_For)});
  c.push_back(
      {"Cli",
       Lista<&P::OperadorAtual, &P::TabTitulos, &P::TabSituacoes, &P::TabClientes, &P::TabVendedores, &P::EmpresaAtual,
             &P::TabProdutos, &P::TabServicos, &P::SessaoAtual, &P::CodigoModulo, &P::NomeBanco, &P::ParametroProdutos1,
             &P::ParametroProdutos2, &P::ProcIconeForm, &P::ProcTrataErro, &P::ProcGravaErroSQL, &P::ProcRoredez,
             &P::ProcAtivacao, &P::ProcAntesConsulta, &P::ProcPrimeiraLetraMaiuscula, &P::FuncProdutosServicos, ZZ_FIM>(
           fListagem_Cli)});
  c.push_back(
      {"PlaG",
       Lista<&P::EmpresaAtual, &P::OperadorAtual, &P::TabPlanoGerencial, &P::SessaoAtual, &P::CodigoModulo,
             &P::MostraVinculoMatriz, &P::NumeroArquivoPlano, &P::DiretorioDados, &P::ProcPartesConta,
             &P::ProcFormataReduzido, &P::ProcTrataErro, &P::ProcRoredez, &P::ProcFormataConta, &P::FuncNivelConta,
             &P::ProcAtivacao, &P::ProcAntesConsulta, &P::ProcPrimeiraLetraMaiuscula, ZZ_FIM>(fListagem_PlaG)});
  // Pla cannot end with ZZ_FIM because its five closing slots come before ProcFormataTexto and
  // ProcPreparaImpressora, so every slot is written out.
  c.push_back(
      {"Pla",
       Lista<&P::EmpresaAtual, &P::OperadorAtual, &P::TabPlano, &P::SessaoAtual, &P::CodigoModulo,
             &P::MostraVinculoMatriz, &P::NumeroArquivoPlano, &P::DiretorioDados, &P::FuncTestaConta,
             &P::ProcPartesConta, &P::ProcFormataReduzido, &P::ProcTrataErro, &P::ProcRoredez, &P::ProcFormataConta,
             &P::FuncNivelConta, &P::ProcAtivacao, &P::ProcAntesConsulta, &P::ProcPrimeiraLetraMaiuscula,
             &P::ProcAbreTabelasForm, &P::ProcFechaTabelasForm, &P::ProcLiberaListaTabelas, &P::FuncAtivacao,
             &P::ProcFechamento, &P::ProcFormataTexto, &P::ProcPreparaImpressora>(fListagem_Pla)});
  return c;
}

// Argument values depend on the call number, so the second call shows every slot being rewritten.
// The pool still holds earlier exports' values, so any slot an export touches outside its own list
// breaks the equality.
TEST(ExportsArgumentLists, EveryArgumentLandsInItsSlotAndEveryOtherSlotKeepsItsValue) {
  const std::vector<Caso> casos = Casos();
  // Fifty lists, one for each export symbol declared above.
  ASSERT_EQ(casos.size(), 50u);
  Valores v;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Created anew for each case and kept through both of its calls.
    vcl::testing::ScriptedDialogs semDialogos;
    // Two calls in a row over a pool that earlier exports filled: each sets
    // its own slots and leaves the others as they were.
    for (int n : {1, 2}) {
      const TPool esperado = c.chama(v, n);
      // Compares the whole live pool against the expected copy, so slots outside the list are
      // covered too.
      EXPECT_TRUE(zz::Pool() == esperado) << "call " << n;
    }
    // Forms opened by this export are released before the next case runs.
    zz::LiberaForms();
  }
  // Resets the shared pool so any later test starts from a default TPool.
  zz::Pool() = TPool{};
}

}  // namespace
