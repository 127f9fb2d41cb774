// The fifty listing exports (exports.h). Each stores its arguments into the
// pool slots its list names (the others keep their values), prepares
// TabPadroes, and opens its form.
#include <QApplication>

#include "platform/bde/dataset.h"
#include "platform/rtl/strings.h"
#include "zuduzaver/PFPrev.h"
#include "zuduzaver/UniDeclara.h"
#include "zuduzaver/UniTabPadroes.h"
#include "zuduzaver/exports.h"
#include "zuduzaver/forms/UniCfBan.h"
#include "zuduzaver/forms/UniCfBenef.h"
#include "zuduzaver/forms/UniCfCae.h"
#include "zuduzaver/forms/UniCfCen.h"
#include "zuduzaver/forms/UniCfCla.h"
#include "zuduzaver/forms/UniCfCli.h"
#include "zuduzaver/forms/UniCfCnae.h"
#include "zuduzaver/forms/UniCfCond.h"
#include "zuduzaver/forms/UniCfCor.h"
#include "zuduzaver/forms/UniCfCtd.h"
#include "zuduzaver/forms/UniCfDemo.h"
#include "zuduzaver/forms/UniCfDep.h"
#include "zuduzaver/forms/UniCfDum.h"
#include "zuduzaver/forms/UniCfEmp.h"
#include "zuduzaver/forms/UniCfFnl.h"
#include "zuduzaver/forms/UniCfFor.h"
#include "zuduzaver/forms/UniCfGru.h"
#include "zuduzaver/forms/UniCfHis.h"
#include "zuduzaver/forms/UniCfIsent.h"
#include "zuduzaver/forms/UniCfIteLF.h"
#include "zuduzaver/forms/UniCfItem.h"
#include "zuduzaver/forms/UniCfJur.h"
#include "zuduzaver/forms/UniCfLisSimp.h"
#include "zuduzaver/forms/UniCfLisTab.h"
#include "zuduzaver/forms/UniCfLocais.h"
#include "zuduzaver/forms/UniCfLot.h"
#include "zuduzaver/forms/UniCfMte.h"
#include "zuduzaver/forms/UniCfNat.h"
#include "zuduzaver/forms/UniCfNiv.h"
#include "zuduzaver/forms/UniCfObsPadro.h"
#include "zuduzaver/forms/UniCfOpr.h"
#include "zuduzaver/forms/UniCfOrg.h"
#include "zuduzaver/forms/UniCfOut.h"
#include "zuduzaver/forms/UniCfPPd.h"
#include "zuduzaver/forms/UniCfPai.h"
#include "zuduzaver/forms/UniCfPlaG.h"
#include "zuduzaver/forms/UniCfProc.h"
#include "zuduzaver/forms/UniCfProt.h"
#include "zuduzaver/forms/UniCfQuebTec.h"
#include "zuduzaver/forms/UniCfRastreamento.h"
#include "zuduzaver/forms/UniCfReD.h"
#include "zuduzaver/forms/UniCfSelic.h"
#include "zuduzaver/forms/UniCfSer.h"
#include "zuduzaver/forms/UniCfSit.h"
#include "zuduzaver/forms/UniCfTra.h"
#include "zuduzaver/forms/UniCfTransf.h"
#include "zuduzaver/forms/UniCfUfir.h"
#include "zuduzaver/forms/UniCfUpf.h"
#include "zuduzaver/forms/UniCfVen.h"

namespace zz {
namespace {

// Argument type of a slot: host variables of objects come by reference (the
// export stores the object), by-value data sources as they are, texts by
// const reference, Booleans and bytes as int.
template <class S>
struct ArgT {
  using type = S;
};
// For a bde::TDataSet* slot the export takes the address of the host's variable, not the object.
// The pointer Store overload reads the object out of that variable during the call, so the slot
// keeps the dataset the host had at that moment, and later reassignments of the host variable do
// not reach it.
template <>
struct ArgT<bde::TDataSet*> {
  using type = bde::TDataSet* const*;
};
// Sessions follow the same rule: SessaoAtual arrives as bde::TSession* const*, and a null address
// leaves the slot null instead of being dereferenced.
template <>
struct ArgT<bde::TSession*> {
  using type = bde::TSession* const*;
};
// Data-source slots of pointer type, such as FonteLotes or FonteRecolhimentos in exports.h, are
// also passed by address and read once in Store.
template <>
struct ArgT<TDataSource*> {
  using type = TDataSource* const*;
};
// A FonteValor slot is filled from the data source pointer itself, passed by value as
// ZZ_SOURCE_ARGS declares it; Store writes only its fonte member, so any other member of the slot
// keeps its value.
template <>
struct ArgT<FonteValor> {
  using type = TDataSource*;
};
// The text is copied into the slot, so the host's string may change or go away after the call.
template <>
struct ArgT<std::string> {
  using type = const std::string&;
};
template <>
struct ArgT<uint8_t> {
  using type = int;
};

// Chosen for the three pointer-to-pointer slot kinds above: T is deduced from the slot, and the
// argument must then be exactly T* const*.
template <class T>
void Store(T*& slot, T* const* var) {
  // A null address clears the slot; otherwise the host variable is read now, once, and only its
  // current pointer is kept.
  slot = var ? *var : nullptr;
}
// Overload for FonteValor slots; the deduced template below cannot match here because the slot and
// argument types differ.
void Store(FonteValor& slot, TDataSource* v) { slot.fonte = v; }
void Store(std::string& slot, const std::string& v) { slot = v; }
// The static_cast reduces modulo 256: 1 and 257 both store 1, and -1 stores 255.
void Store(uint8_t& slot, int v) { slot = static_cast<uint8_t>(v); }
// Fallback for every slot whose ArgT leaves the type unchanged, such as the routine slots. For a
// std::string slot this template also matches, but the non-template overload above wins the tie.
// For a uint8_t slot it fails to deduce, because the argument is int.
template <class F>
void Store(F& slot, F v) {
  slot = v;
}

// Common tail of every export, run after its stores and before its action, so each form opens on a
// pool whose module code is already cut and whose TabPadroes is prepared.
void Termina() {
  // The module code is cut to its first three characters.
  TPool& P = Pool();
  // Runs after the new CodigoModulo is stored; a code such as "ABCDE" is kept as "ABC".
  P.CodigoModulo = rtl::Copy(rtl::Copy(P.CodigoModulo, 1, 255), 1, 3);
  // TabPadroes is prepared again on each call, after the trim, so whatever it reads from the pool
  // reflects this call's arguments.
  PreparaTabPadroes();
}

}  // namespace
}  // namespace zz

// Placing ZZ_PARENS between ZZ_EACH_AGAIN and its arguments delays the recursive step to the next
// rescan. ZZ_EACH_H is then no longer expanding when it is named again, so the preprocessor's rule
// against self-expansion does not stop it.
#define ZZ_PARENS ()
// Four levels of four give at least 64 rescans, and each element of a list needs one. Lists far
// longer than the longest used here, the 30 slots of fListagem_Produtos_CM, therefore expand
// fully.
#define ZZ_EXPAND(...) ZZ_EXPAND3(ZZ_EXPAND3(ZZ_EXPAND3(ZZ_EXPAND3(__VA_ARGS__))))
#define ZZ_EXPAND3(...) ZZ_EXPAND2(ZZ_EXPAND2(ZZ_EXPAND2(ZZ_EXPAND2(__VA_ARGS__))))
#define ZZ_EXPAND2(...) ZZ_EXPAND1(ZZ_EXPAND1(ZZ_EXPAND1(ZZ_EXPAND1(__VA_ARGS__))))
// The innermost level only hands its arguments back, which forces one more scan.
#define ZZ_EXPAND1(...) __VA_ARGS__

// ZZ_EACH(ZZ_STORE, a, b) gives zz::Store(P.a, a); zz::Store(P.b, b); with no separator, and
// __VA_OPT__ makes an empty list expand to nothing.
#define ZZ_EACH(m, ...) __VA_OPT__(ZZ_EXPAND(ZZ_EACH_H(m, __VA_ARGS__)))
#define ZZ_EACH_H(m, a, ...) m(a) __VA_OPT__(ZZ_EACH_AGAIN ZZ_PARENS(m, __VA_ARGS__))
// Expands to the bare name ZZ_EACH_H, not a call; the call forms only when the following (m, ...)
// is read on the next scan.
#define ZZ_EACH_AGAIN() ZZ_EACH_H

// Same walk with commas between the results, for parameter lists: ZZ_LIST(ZZ_PARAM, a, b) gives
// two parameters separated by one comma, with no trailing comma.
#define ZZ_LIST(m, ...) __VA_OPT__(ZZ_EXPAND(ZZ_LIST_H(m, __VA_ARGS__)))
#define ZZ_LIST_H(m, a, ...) m(a) __VA_OPT__(, ZZ_LIST_AGAIN ZZ_PARENS(m, __VA_ARGS__))
#define ZZ_LIST_AGAIN() ZZ_LIST_H

// The parameter type is looked up from the pool slot's declared type. A bde::TSession* slot named
// SessaoAtual yields bde::TSession* const* SessaoAtual, and a std::string slot yields a const
// std::string& of its name.
#define ZZ_PARAM(s) zz::ArgT<decltype(zz::TPool::s)>::type s
// Uses the P declared inside ZZ_EXPORT; the parameter s has the slot's name, so P.s is the pool
// member and s is the argument.
#define ZZ_STORE(s) zz::Store(P.s, s);

// The order of the slot names becomes the parameter order. Stores run in list order, then Termina,
// then the action, so MostraForm always sees a pool already filled for this call.
#define ZZ_EXPORT(nome, acao, ...)                       \
  extern "C" void nome(ZZ_LIST(ZZ_PARAM, __VA_ARGS__)) { \
    zz::TPool& P = zz::Pool();                           \
    ZZ_EACH(ZZ_STORE, __VA_ARGS__)                       \
    zz::Termina();                                       \
    acao;                                                \
  }

// Nineteen slots that must stay in the order of ZZ_STANDARD_ARGS, since ZZ_PARAM turns them into
// the parameters of the twenty-six exports declared with that macro.
#define ZZ_STD                                                                                                       \
  OperadorAtual, EmpresaAtual, SessaoAtual, CodigoModulo, ProcAtivacao, ProcIconeForm, NomeBanco, ProcTrataErro,     \
      ProcGravaErroSQL, ProcAntesConsulta, ProcPrimeiraLetraMaiuscula, DiretorioBase, ProcTestaData, DiretorioDados, \
      ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento

// Built listings.
ZZ_EXPORT(fListagem_Emp, zz::MostraForm(zz::ForCfEmp), ZZ_STD)
ZZ_EXPORT(fListagem_Opr, zz::MostraForm(zz::ForCfOpr), ZZ_STD)
ZZ_EXPORT(fListagem_Niv, zz::MostraForm(zz::ForCfNiv), ZZ_STD)
ZZ_EXPORT(fListagem_Ctd, zz::MostraForm(zz::ForCFCtd), ZZ_STD)

// Standard argument list.
ZZ_EXPORT(fListagem_QuebTec, zz::MostraForm(zz::ForCfQuebTec), ZZ_STD)
ZZ_EXPORT(fListagem_Dum, zz::MostraForm(zz::ForCfDum), ZZ_STD)
ZZ_EXPORT(fListagem_Locais, zz::MostraForm(zz::ForCfLocais), ZZ_STD)
ZZ_EXPORT(fListagem_Proc, zz::MostraForm(zz::ForCfProc), ZZ_STD)
ZZ_EXPORT(fListagem_SitTrib, zz::MostraForm(zz::ForCFSit), ZZ_STD)
ZZ_EXPORT(fListagem_Ven, zz::MostraForm(zz::ForCFVen), ZZ_STD)
ZZ_EXPORT(fListagem_Cond, zz::MostraForm(zz::ForCfCond), ZZ_STD)
ZZ_EXPORT(fListagem_Descontos, zz::MostraForm(zz::ForCfDep), ZZ_STD)
ZZ_EXPORT(fListagem_Naturezas, zz::MostraForm(zz::ForCfNat), ZZ_STD)
ZZ_EXPORT(fListagem_Upf, zz::MostraForm(zz::ForCfUpf), ZZ_STD)
ZZ_EXPORT(fListagem_Grupos, zz::MostraForm(zz::ForCFGru), ZZ_STD)
ZZ_EXPORT(fListagem_Cnae, zz::MostraForm(zz::ForCfCnae), ZZ_STD)
ZZ_EXPORT(fListagem_Cae, zz::MostraForm(zz::ForCfCae), ZZ_STD)
ZZ_EXPORT(fListagem_Selic, zz::MostraForm(zz::ForCfSelic), ZZ_STD)
ZZ_EXPORT(fListagem_Ufir, zz::MostraForm(zz::ForCfUfir), ZZ_STD)
ZZ_EXPORT(fListagem_Simples, zz::MostraForm(zz::ForCfLisSimp), ZZ_STD)
ZZ_EXPORT(fListagem_Cor, zz::MostraForm(zz::ForCfCor), ZZ_STD)
ZZ_EXPORT(fListagem_Cen, zz::MostraForm(zz::ForCfCen), ZZ_STD)
ZZ_EXPORT(fListagem_Ban, zz::MostraForm(zz::ForCFBan), ZZ_STD)
ZZ_EXPORT(fListagem_Lot, zz::MostraForm(zz::ForCFLot), ZZ_STD)
ZZ_EXPORT(fListagem_His, zz::MostraForm(zz::ForCfHis), ZZ_STD)
ZZ_EXPORT(fListagem_ReD, zz::MostraForm(zz::ForCfRed), ZZ_STD)

// Own argument lists.
ZZ_EXPORT(fListagem_Rastreamento, zz::MostraForm(zz::ForCfRastreamento), EmpresaAtual, SessaoAtual, CodigoModulo,
          DiretorioDados, NomeBanco, ProcTrataErro, ProcGravaErroSQL, ProcAntesConsulta, ProcPrimeiraLetraMaiuscula,
          ProcTestaData, FuncAtivacao, ProcFechamento)
ZZ_EXPORT(fListagem_Obs, zz::MostraForm(zz::ForCfObsPadro), OperadorAtual, EmpresaAtual, TabObservacoes, SessaoAtual,
          CodigoModulo, ProcAtivacao, ProcAntesConsulta, ProcIconeForm, NomeBanco, ProcTrataErro, ProcGravaErroSQL,
          ProcPrimeiraLetraMaiuscula, ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao,
          ProcFechamento)
ZZ_EXPORT(fListagem_Fnl, zz::MostraForm(zz::ForCfFnl), EmpresaAtual, FonteLotes, SessaoAtual, CodigoModulo,
          ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento)
ZZ_EXPORT(fListagem_ModTrib, zz::MostraForm(zz::ForCfMte), EmpresaAtual, TabModelosTributarios, TabModelosDetalhe,
          FonteModelosDetalhe, SessaoAtual, CodigoModulo, ProcAntesConsulta, ProcPrimeiraLetraMaiuscula,
          ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento)
ZZ_EXPORT(fListagem_Tra, zz::MostraForm(zz::ForCFTra), OperadorAtual, EmpresaAtual, TabTransportadores, NaoUsado1,
          SessaoAtual, CodigoModulo, NomeBanco, DiretorioBase, DiretorioDados, ProcAtivacao, ProcIconeForm,
          ProcTrataErro, ProcGravaErroSQL, ProcAntesConsulta, ProcPrimeiraLetraMaiuscula, ProcAbreTabelasForm,
          ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento)
ZZ_EXPORT(fListagem_Servicos, zz::MostraForm(zz::ForCFSer), OperadorAtual, EmpresaAtual, SessaoAtual, CodigoModulo,
          ProcAtivacao, ProcIconeForm, NomeBanco, ProcTrataErro, ProcGravaErroSQL, ProcAntesConsulta,
          ProcPrimeiraLetraMaiuscula, DiretorioDados, ProcCriacaoForm, FuncFormatoDecimal, ProcAbreTabelasForm,
          ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento)
ZZ_EXPORT(fListagem_Produtos_CM, zz::MostraForm(zz::ForCfItem), EmpresaAtual, OperadorAtual, TabGrupos,
          TabModelosTributarios, TabTitulos, TabProdutos, TabEstoques, TabMarcas, TabModelos, SessaoAtual, CodigoModulo,
          ProcTrataErro, ProcGravaErroSQL, ProcAntesConsulta, ProcPrimeiraLetraMaiuscula, ProcRoredez, ProcAtivacao,
          ProcIconeForm, FuncFormatoDecimal, ProcCriacaoForm, NomeBanco, DiretorioDados, ExibeSaldos, CasasValores,
          CasasQuantidades, ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao,
          ProcFechamento)
ZZ_EXPORT(fListagem_Juros, zz::MostraForm(zz::ForCfJur), EmpresaAtual, OperadorAtual, NaoUsado1, NaoUsado2, SessaoAtual,
          CodigoModulo, NomeBanco, DiretorioBase, DiretorioDados, ProcIconeForm, ProcAtivacao, ProcAntesConsulta,
          ProcPrimeiraLetraMaiuscula, ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao,
          ProcFechamento)
ZZ_EXPORT(fListagem_Transferencias, zz::MostraForm(zz::ForCfTransf), EmpresaAtual, SessaoAtual, CodigoModulo,
          FonteTransferencias, ProcAntesConsulta, ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas,
          FuncAtivacao, ProcFechamento)
ZZ_EXPORT(fListagem_Paises, zz::MostraForm(zz::ForCfPai), EmpresaAtual, SessaoAtual, CodigoModulo, FontePaises,
          ProcAntesConsulta, ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao,
          ProcFechamento)
ZZ_EXPORT(fListagem_Outras, zz::MostraForm(zz::ForCfOut), EmpresaAtual, SessaoAtual, CodigoModulo, FonteOutras,
          ProcAntesConsulta, ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao,
          ProcFechamento)
ZZ_EXPORT(fListagem_Isentas, zz::MostraForm(zz::ForCfIsent), EmpresaAtual, SessaoAtual, CodigoModulo, FonteIsentas,
          ProcAntesConsulta, ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao,
          ProcFechamento)
ZZ_EXPORT(fListagem_Beneficios, zz::MostraForm(zz::ForCfBenef), EmpresaAtual, SessaoAtual, CodigoModulo,
          FonteBeneficios, ProcAntesConsulta, ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas,
          FuncAtivacao, ProcFechamento)
ZZ_EXPORT(fListagem_Clas, zz::MostraForm(zz::ForCfCla), EmpresaAtual, OperadorAtual, TabClassificacoes, NaoUsado1,
          SessaoAtual, CodigoModulo, NomeBanco, DiretorioBase, DiretorioDados, ProcIconeForm, ProcAtivacao,
          ProcAntesConsulta, ProcPrimeiraLetraMaiuscula, ProcAbreTabelasForm, ProcFechaTabelasForm,
          ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento)
ZZ_EXPORT(fListagem_Produtos, zz::MostraForm(zz::ForCfIteLF), EmpresaAtual, TabProdutos, TabGrupos, SessaoAtual,
          CodigoModulo, ProcTrataErro, ProcGravaErroSQL, ProcAntesConsulta, ProcPrimeiraLetraMaiuscula, ProcRoredez,
          NomeBanco, ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento)
ZZ_EXPORT(fListagem_Protocolos, zz::MostraForm(zz::ForCfProt), EmpresaAtual, TabClientes, TabSituacoes, SessaoAtual,
          CodigoModulo, ProcTrataErro, ProcGravaErroSQL, ProcAntesConsulta, ProcPrimeiraLetraMaiuscula, ProcRoredez,
          ProcPreencheSituacoes, ProcTestaData, DiretorioDados, NomeBanco, ProcAbreTabelasForm, ProcFechaTabelasForm,
          ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento)
ZZ_EXPORT(fListagem_Processos, zz::MostraForm(zz::ForCfPPd), EmpresaAtual, TabClientes, TabOrgaos, TabSituacoes,
          SessaoAtual, CodigoModulo, ProcTrataErro, ProcGravaErroSQL, ProcAntesConsulta, ProcPrimeiraLetraMaiuscula,
          ProcRoredez, ProcPreencheSituacoes, ProcTestaData, DiretorioDados, NomeBanco, DiretorioBase,
          ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento)
ZZ_EXPORT(fListagem_Orgaos, zz::MostraForm(zz::ForCfOrg), TabOrgaos, EmpresaAtual, SessaoAtual, CodigoModulo,
          ProcTrataErro, ProcGravaErroSQL, ProcAntesConsulta, ProcPrimeiraLetraMaiuscula, ProcRoredez, DiretorioBase,
          ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento)
ZZ_EXPORT(fListagem_Tab, zz::MostraForm(zz::ForCfLisTab), OperadorAtual, EmpresaAtual, TabRecolhimentos,
          FonteRecolhimentos, SessaoAtual, CodigoModulo, DiretorioDados, ProcIconeForm, ProcAtivacao, ProcAntesConsulta,
          ProcPrimeiraLetraMaiuscula, ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao,
          ProcFechamento)
ZZ_EXPORT(fListagem_Demo, zz::MostraForm(zz::ForCfDemo), EmpresaAtual, TabDreM, TabDreD, TabDelpaM, TabDelpaD, TabDoarM,
          TabDoarD, TabDmplM, TabDmplD, TabDvccM, TabDvccD, TabPlano, SessaoAtual, CodigoModulo, DiretorioDados,
          ProcAntesConsulta, ProcPrimeiraLetraMaiuscula, ProcTrataErro, ProcGravaErroSQL, FuncNivelConta,
          TipoDemonstrativo, ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao,
          ProcFechamento)
ZZ_EXPORT(fListagem_For, zz::MostraForm(zz::ForCFFor), OperadorAtual, TabSituacoes, EmpresaAtual, SessaoAtual,
          CodigoModulo, NomeBanco, ProcIconeForm, ProcAtivacao, ProcAntesConsulta, ProcPrimeiraLetraMaiuscula,
          ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento)
ZZ_EXPORT(fListagem_Cli, zz::MostraForm(zz::ForCfCli), OperadorAtual, TabTitulos, TabSituacoes, TabClientes,
          TabVendedores, EmpresaAtual, TabProdutos, TabServicos, SessaoAtual, CodigoModulo, NomeBanco,
          ParametroProdutos1, ParametroProdutos2, ProcIconeForm, ProcTrataErro, ProcGravaErroSQL, ProcRoredez,
          ProcAtivacao, ProcAntesConsulta, ProcPrimeiraLetraMaiuscula, FuncProdutosServicos, ProcAbreTabelasForm,
          ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao, ProcFechamento)
ZZ_EXPORT(fListagem_PlaG, zz::MostraForm(zz::ForCfPlaG), EmpresaAtual, OperadorAtual, TabPlanoGerencial, SessaoAtual,
          CodigoModulo, MostraVinculoMatriz, NumeroArquivoPlano, DiretorioDados, ProcPartesConta, ProcFormataReduzido,
          ProcTrataErro, ProcRoredez, ProcFormataConta, FuncNivelConta, ProcAtivacao, ProcAntesConsulta,
          ProcPrimeiraLetraMaiuscula, ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao,
          ProcFechamento)
ZZ_EXPORT(fListagem_Pla, zz::MostraForm(zz::ForCfPla), EmpresaAtual, OperadorAtual, TabPlano, SessaoAtual, CodigoModulo,
          MostraVinculoMatriz, NumeroArquivoPlano, DiretorioDados, FuncTestaConta, ProcPartesConta, ProcFormataReduzido,
          ProcTrataErro, ProcRoredez, ProcFormataConta, FuncNivelConta, ProcAtivacao, ProcAntesConsulta,
          ProcPrimeiraLetraMaiuscula, ProcAbreTabelasForm, ProcFechaTabelasForm, ProcLiberaListaTabelas, FuncAtivacao,
          ProcFechamento, ProcFormataTexto, ProcPreparaImpressora)

namespace {
// Unload: open forms are freed (no ProcFechamento), then TabPadroes, then the
// pool's texts.
struct Descarga {
  // What the destructor uses is made first, so it is still there at unload.
  Descarga() {
    // Calling these here completes any function-local statics they hold before descarga itself is
    // built, so C++ destroys those statics after ~Descarga has run.
    zz::Pool();
    zz::TabPadroes();
    zz::LiberaForms();
  }
  // Runs at unload; forms and previews are freed only while QApplication::instance() is non-null,
  // so once the application object is gone they are left alone.
  ~Descarga() {
    if (QApplication::instance()) zz::LiberaForms();
    if (QApplication::instance())
      for (zz::TPFPreview* p : zz::Previews()) delete p;  // their code goes with us
    // Runs unconditionally, unlike the two steps above.
    zz::LiberaTabPadroes();
    zz::TPool& P = zz::Pool();
    // Only these six texts are cleared; any other pool field keeps its value at unload.
    P.NomeBanco.clear();
    P.DiretorioDados.clear();
    P.DiretorioBase.clear();
    P.ParametroProdutos1.clear();
    P.ParametroProdutos2.clear();
    P.NomeEmpresaTexto.clear();
  }
} descarga;
}  // namespace
