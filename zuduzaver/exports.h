/*
 * Declares the library's exports with C linkage, so a host can find each one by its plain name and
 * call it through a pointer of the declared type. C linkage fixes only the symbol names: texts
 * still cross as std::string references, so the caller must share this library's std::string
 * layout. Three groups appear: the standard list ZZ_STANDARD_ARGS, ZZ_SOURCE_ARGS for listings
 * printed from a host data source, and lists written out per export. Datasets and sessions come as
 * addresses of host variables, read once per call when the definition stores them, while a source
 * named by ZZ_SOURCE_ARGS comes as the pointer itself.
 */
#pragma once
// The listing library's exports, declared once: the library defines them
// (exports.cpp, which fails to build when a definition differs from its line
// here), and a host takes from here the type of each symbol it looks up.
// Each export stores its arguments into the pool slots of the same names
// (UniDeclara.h) and opens its form.
#include <cstdint>
#include <string>

#include "zuduzaver/host_api.h"

// The host's table and activation routines, ending most argument lists.
#define ZZ_TABLE_ROUTINE_ARGS                                                                   \
  zz::TProcAbreTabelasForm ProcAbreTabelasForm, zz::TProcFechaTabelasForm ProcFechaTabelasForm, \
      zz::TProcLiberaListaTabelas ProcLiberaListaTabelas, zz::TFuncAtivacao FuncAtivacao,       \
      zz::TProcFechamento ProcFechamento
// The registries printed from a data source of the host, taken again at every click.
#define ZZ_SOURCE_ARGS(fonte)                                                                             \
  bde::TDataSet *const *EmpresaAtual, bde::TSession *const *SessaoAtual, const std::string &CodigoModulo, \
      zz::TDataSource *fonte, zz::TProcAntesConsulta ProcAntesConsulta, ZZ_TABLE_ROUTINE_ARGS

extern "C" {

// The standard argument list.
void fListagem_Emp(ZZ_STANDARD_ARGS);
// Every standard export has this same type, so a host can call any of them through one
// function-pointer type; they differ only in the form exports.cpp opens.
void fListagem_Opr(ZZ_STANDARD_ARGS);
void fListagem_Niv(ZZ_STANDARD_ARGS);
void fListagem_Ctd(ZZ_STANDARD_ARGS);
// exports.cpp groups fListagem_Emp through fListagem_Ctd as built listings and the rest as
// standard ones, but all their signatures are identical.
void fListagem_QuebTec(ZZ_STANDARD_ARGS);
void fListagem_Dum(ZZ_STANDARD_ARGS);
void fListagem_Locais(ZZ_STANDARD_ARGS);
void fListagem_Proc(ZZ_STANDARD_ARGS);
// Export and form names need not match: fListagem_SitTrib opens ForCFSit.
void fListagem_SitTrib(ZZ_STANDARD_ARGS);
void fListagem_Ven(ZZ_STANDARD_ARGS);
void fListagem_Cond(ZZ_STANDARD_ARGS);
// fListagem_Descontos opens ForCfDep, and fListagem_Naturezas opens ForCfNat.
void fListagem_Descontos(ZZ_STANDARD_ARGS);
void fListagem_Naturezas(ZZ_STANDARD_ARGS);
void fListagem_Upf(ZZ_STANDARD_ARGS);
// fListagem_Grupos opens ForCFGru, and fListagem_Simples below opens ForCfLisSimp.
void fListagem_Grupos(ZZ_STANDARD_ARGS);
void fListagem_Cnae(ZZ_STANDARD_ARGS);
void fListagem_Cae(ZZ_STANDARD_ARGS);
void fListagem_Selic(ZZ_STANDARD_ARGS);
void fListagem_Ufir(ZZ_STANDARD_ARGS);
void fListagem_Simples(ZZ_STANDARD_ARGS);
void fListagem_Cor(ZZ_STANDARD_ARGS);
void fListagem_Cen(ZZ_STANDARD_ARGS);
void fListagem_Ban(ZZ_STANDARD_ARGS);
void fListagem_Lot(ZZ_STANDARD_ARGS);
void fListagem_His(ZZ_STANDARD_ARGS);
// Last of the standard group; it opens ForCfRed.
void fListagem_ReD(ZZ_STANDARD_ARGS);

// A data source of the host.
void fListagem_Transferencias(ZZ_SOURCE_ARGS(FonteTransferencias));
// ZZ_SOURCE_ARGS passes the source pointer by value, so the definition stores the source the host
// passes now into the fonte member of a FonteValor slot; EmpresaAtual and SessaoAtual still come
// by address.
void fListagem_Paises(ZZ_SOURCE_ARGS(FontePaises));
void fListagem_Outras(ZZ_SOURCE_ARGS(FonteOutras));
void fListagem_Isentas(ZZ_SOURCE_ARGS(FonteIsentas));
// The five source exports share one parameter layout. Only the name of the source parameter
// differs, and that name picks the pool slot it is stored into.
void fListagem_Beneficios(ZZ_SOURCE_ARGS(FonteBeneficios));

// Argument lists of their own.
void fListagem_Rastreamento(bde::TDataSet* const* EmpresaAtual, bde::TSession* const* SessaoAtual,
                            const std::string& CodigoModulo, const std::string& DiretorioDados,
                            const std::string& NomeBanco, zz::TProcTrataErro ProcTrataErro,
                            zz::TProcGravaErroSQL ProcGravaErroSQL, zz::TProcAntesConsulta ProcAntesConsulta,
                            zz::TProcPrimeiraLetraMaiuscula ProcPrimeiraLetraMaiuscula,
                            zz::TProcTestaData ProcTestaData, zz::TFuncAtivacao FuncAtivacao,
                            zz::TProcFechamento ProcFechamento);
// Lacks the standard DiretorioBase, DiretorioDados and ProcTestaData, adds TabObservacoes third,
// and puts ProcAntesConsulta before ProcIconeForm. The slots it lacks stay as earlier calls set
// them.
void fListagem_Obs(bde::TDataSet* const* OperadorAtual, bde::TDataSet* const* EmpresaAtual,
                   bde::TDataSet* const* TabObservacoes, bde::TSession* const* SessaoAtual,
                   const std::string& CodigoModulo, zz::TProcAtivacao ProcAtivacao,
                   zz::TProcAntesConsulta ProcAntesConsulta, zz::TProcIconeForm ProcIconeForm,
                   const std::string& NomeBanco, zz::TProcTrataErro ProcTrataErro,
                   zz::TProcGravaErroSQL ProcGravaErroSQL, zz::TProcPrimeiraLetraMaiuscula ProcPrimeiraLetraMaiuscula,
                   ZZ_TABLE_ROUTINE_ARGS);
// FonteLotes is the address of the host's variable, unlike in the ZZ_SOURCE_ARGS exports: the
// definition reads the pointer from it during the call, and a null address stores a null source.
void fListagem_Fnl(bde::TDataSet* const* EmpresaAtual, zz::TDataSource* const* FonteLotes,
                   bde::TSession* const* SessaoAtual, const std::string& CodigoModulo, ZZ_TABLE_ROUTINE_ARGS);
// FonteModelosDetalhe also comes by address, and the two model tables come right after
// EmpresaAtual.
void fListagem_ModTrib(bde::TDataSet* const* EmpresaAtual, bde::TDataSet* const* TabModelosTributarios,
                       bde::TDataSet* const* TabModelosDetalhe, zz::TDataSource* const* FonteModelosDetalhe,
                       bde::TSession* const* SessaoAtual, const std::string& CodigoModulo,
                       zz::TProcAntesConsulta ProcAntesConsulta,
                       zz::TProcPrimeiraLetraMaiuscula ProcPrimeiraLetraMaiuscula, ZZ_TABLE_ROUTINE_ARGS);
// NaoUsado1 is an ordinary dataset address in fourth place and is stored into the slot of that
// name like the others.
void fListagem_Tra(bde::TDataSet* const* OperadorAtual, bde::TDataSet* const* EmpresaAtual,
                   bde::TDataSet* const* TabTransportadores, bde::TDataSet* const* NaoUsado1,
                   bde::TSession* const* SessaoAtual, const std::string& CodigoModulo, const std::string& NomeBanco,
                   const std::string& DiretorioBase, const std::string& DiretorioDados, zz::TProcAtivacao ProcAtivacao,
                   zz::TProcIconeForm ProcIconeForm, zz::TProcTrataErro ProcTrataErro,
                   zz::TProcGravaErroSQL ProcGravaErroSQL, zz::TProcAntesConsulta ProcAntesConsulta,
                   zz::TProcPrimeiraLetraMaiuscula ProcPrimeiraLetraMaiuscula, ZZ_TABLE_ROUTINE_ARGS);
// ProcCriacaoForm and FuncFormatoDecimal follow DiretorioDados, and the definition's slot list
// names them in this same order, which keeps the two files in step.
void fListagem_Servicos(bde::TDataSet* const* OperadorAtual, bde::TDataSet* const* EmpresaAtual,
                        bde::TSession* const* SessaoAtual, const std::string& CodigoModulo,
                        zz::TProcAtivacao ProcAtivacao, zz::TProcIconeForm ProcIconeForm, const std::string& NomeBanco,
                        zz::TProcTrataErro ProcTrataErro, zz::TProcGravaErroSQL ProcGravaErroSQL,
                        zz::TProcAntesConsulta ProcAntesConsulta,
                        zz::TProcPrimeiraLetraMaiuscula ProcPrimeiraLetraMaiuscula, const std::string& DiretorioDados,
                        zz::TProcCriacaoForm ProcCriacaoForm, zz::TFuncFormatoDecimal FuncFormatoDecimal,
                        ZZ_TABLE_ROUTINE_ARGS);
// The three int arguments after DiretorioDados go through the Store of their pool slot's type; for
// a uint8_t slot only the low byte stays, so 300 becomes 44.
void fListagem_Produtos_CM(bde::TDataSet* const* EmpresaAtual, bde::TDataSet* const* OperadorAtual,
                           bde::TDataSet* const* TabGrupos, bde::TDataSet* const* TabModelosTributarios,
                           bde::TDataSet* const* TabTitulos, bde::TDataSet* const* TabProdutos,
                           bde::TDataSet* const* TabEstoques, bde::TDataSet* const* TabMarcas,
                           bde::TDataSet* const* TabModelos, bde::TSession* const* SessaoAtual,
                           const std::string& CodigoModulo, zz::TProcTrataErro ProcTrataErro,
                           zz::TProcGravaErroSQL ProcGravaErroSQL, zz::TProcAntesConsulta ProcAntesConsulta,
                           zz::TProcPrimeiraLetraMaiuscula ProcPrimeiraLetraMaiuscula, zz::TProcRoredez ProcRoredez,
                           zz::TProcAtivacao ProcAtivacao, zz::TProcIconeForm ProcIconeForm,
                           zz::TFuncFormatoDecimal FuncFormatoDecimal, zz::TProcCriacaoForm ProcCriacaoForm,
                           const std::string& NomeBanco, const std::string& DiretorioDados, int ExibeSaldos,
                           int CasasValores, int CasasQuantidades, ZZ_TABLE_ROUTINE_ARGS);
// EmpresaAtual precedes OperadorAtual here, the reverse of the standard list, so a host must
// follow each declaration rather than one common order.
void fListagem_Juros(bde::TDataSet* const* EmpresaAtual, bde::TDataSet* const* OperadorAtual,
                     bde::TDataSet* const* NaoUsado1, bde::TDataSet* const* NaoUsado2,
                     bde::TSession* const* SessaoAtual, const std::string& CodigoModulo, const std::string& NomeBanco,
                     const std::string& DiretorioBase, const std::string& DiretorioDados,
                     zz::TProcIconeForm ProcIconeForm, zz::TProcAtivacao ProcAtivacao,
                     zz::TProcAntesConsulta ProcAntesConsulta,
                     zz::TProcPrimeiraLetraMaiuscula ProcPrimeiraLetraMaiuscula, ZZ_TABLE_ROUTINE_ARGS);
// Same layout as fListagem_Juros, except that TabClassificacoes is third and NaoUsado1 moves to
// fourth, where fListagem_Juros has NaoUsado2.
void fListagem_Clas(bde::TDataSet* const* EmpresaAtual, bde::TDataSet* const* OperadorAtual,
                    bde::TDataSet* const* TabClassificacoes, bde::TDataSet* const* NaoUsado1,
                    bde::TSession* const* SessaoAtual, const std::string& CodigoModulo, const std::string& NomeBanco,
                    const std::string& DiretorioBase, const std::string& DiretorioDados,
                    zz::TProcIconeForm ProcIconeForm, zz::TProcAtivacao ProcAtivacao,
                    zz::TProcAntesConsulta ProcAntesConsulta,
                    zz::TProcPrimeiraLetraMaiuscula ProcPrimeiraLetraMaiuscula, ZZ_TABLE_ROUTINE_ARGS);
// exports.cpp opens ForCfIteLF for this export and ForCfItem for fListagem_Produtos_CM.
void fListagem_Produtos(bde::TDataSet* const* EmpresaAtual, bde::TDataSet* const* TabProdutos,
                        bde::TDataSet* const* TabGrupos, bde::TSession* const* SessaoAtual,
                        const std::string& CodigoModulo, zz::TProcTrataErro ProcTrataErro,
                        zz::TProcGravaErroSQL ProcGravaErroSQL, zz::TProcAntesConsulta ProcAntesConsulta,
                        zz::TProcPrimeiraLetraMaiuscula ProcPrimeiraLetraMaiuscula, zz::TProcRoredez ProcRoredez,
                        const std::string& NomeBanco, ZZ_TABLE_ROUTINE_ARGS);
// Takes TabClientes and TabSituacoes as dataset addresses, and ends its own part with
// DiretorioDados and NomeBanco before the table routines.
void fListagem_Protocolos(bde::TDataSet* const* EmpresaAtual, bde::TDataSet* const* TabClientes,
                          bde::TDataSet* const* TabSituacoes, bde::TSession* const* SessaoAtual,
                          const std::string& CodigoModulo, zz::TProcTrataErro ProcTrataErro,
                          zz::TProcGravaErroSQL ProcGravaErroSQL, zz::TProcAntesConsulta ProcAntesConsulta,
                          zz::TProcPrimeiraLetraMaiuscula ProcPrimeiraLetraMaiuscula, zz::TProcRoredez ProcRoredez,
                          zz::TProcPreencheSituacoes ProcPreencheSituacoes, zz::TProcTestaData ProcTestaData,
                          const std::string& DiretorioDados, const std::string& NomeBanco, ZZ_TABLE_ROUTINE_ARGS);
// This is fListagem_Protocolos plus TabOrgaos after TabClientes and DiretorioBase after NomeBanco;
// every other argument keeps its place.
void fListagem_Processos(bde::TDataSet* const* EmpresaAtual, bde::TDataSet* const* TabClientes,
                         bde::TDataSet* const* TabOrgaos, bde::TDataSet* const* TabSituacoes,
                         bde::TSession* const* SessaoAtual, const std::string& CodigoModulo,
                         zz::TProcTrataErro ProcTrataErro, zz::TProcGravaErroSQL ProcGravaErroSQL,
                         zz::TProcAntesConsulta ProcAntesConsulta,
                         zz::TProcPrimeiraLetraMaiuscula ProcPrimeiraLetraMaiuscula, zz::TProcRoredez ProcRoredez,
                         zz::TProcPreencheSituacoes ProcPreencheSituacoes, zz::TProcTestaData ProcTestaData,
                         const std::string& DiretorioDados, const std::string& NomeBanco,
                         const std::string& DiretorioBase, ZZ_TABLE_ROUTINE_ARGS);
// Opens with TabOrgaos rather than OperadorAtual or EmpresaAtual, unlike every other list here.
void fListagem_Orgaos(bde::TDataSet* const* TabOrgaos, bde::TDataSet* const* EmpresaAtual,
                      bde::TSession* const* SessaoAtual, const std::string& CodigoModulo,
                      zz::TProcTrataErro ProcTrataErro, zz::TProcGravaErroSQL ProcGravaErroSQL,
                      zz::TProcAntesConsulta ProcAntesConsulta,
                      zz::TProcPrimeiraLetraMaiuscula ProcPrimeiraLetraMaiuscula, zz::TProcRoredez ProcRoredez,
                      const std::string& DiretorioBase, ZZ_TABLE_ROUTINE_ARGS);
// FonteRecolhimentos comes by address, as in fListagem_Fnl and fListagem_ModTrib, not by value as
// in the ZZ_SOURCE_ARGS group.
void fListagem_Tab(bde::TDataSet* const* OperadorAtual, bde::TDataSet* const* EmpresaAtual,
                   bde::TDataSet* const* TabRecolhimentos, zz::TDataSource* const* FonteRecolhimentos,
                   bde::TSession* const* SessaoAtual, const std::string& CodigoModulo,
                   const std::string& DiretorioDados, zz::TProcIconeForm ProcIconeForm, zz::TProcAtivacao ProcAtivacao,
                   zz::TProcAntesConsulta ProcAntesConsulta, zz::TProcPrimeiraLetraMaiuscula ProcPrimeiraLetraMaiuscula,
                   ZZ_TABLE_ROUTINE_ARGS);
// Twelve dataset addresses, with EmpresaAtual first and TabPlano last, precede SessaoAtual;
// TipoDemonstrativo is an int stored through its slot's Store.
void fListagem_Demo(bde::TDataSet* const* EmpresaAtual, bde::TDataSet* const* TabDreM, bde::TDataSet* const* TabDreD,
                    bde::TDataSet* const* TabDelpaM, bde::TDataSet* const* TabDelpaD, bde::TDataSet* const* TabDoarM,
                    bde::TDataSet* const* TabDoarD, bde::TDataSet* const* TabDmplM, bde::TDataSet* const* TabDmplD,
                    bde::TDataSet* const* TabDvccM, bde::TDataSet* const* TabDvccD, bde::TDataSet* const* TabPlano,
                    bde::TSession* const* SessaoAtual, const std::string& CodigoModulo,
                    const std::string& DiretorioDados, zz::TProcAntesConsulta ProcAntesConsulta,
                    zz::TProcPrimeiraLetraMaiuscula ProcPrimeiraLetraMaiuscula, zz::TProcTrataErro ProcTrataErro,
                    zz::TProcGravaErroSQL ProcGravaErroSQL, zz::TFuncNivelConta FuncNivelConta, int TipoDemonstrativo,
                    ZZ_TABLE_ROUTINE_ARGS);
// TabSituacoes sits between OperadorAtual and EmpresaAtual.
void fListagem_For(bde::TDataSet* const* OperadorAtual, bde::TDataSet* const* TabSituacoes,
                   bde::TDataSet* const* EmpresaAtual, bde::TSession* const* SessaoAtual,
                   const std::string& CodigoModulo, const std::string& NomeBanco, zz::TProcIconeForm ProcIconeForm,
                   zz::TProcAtivacao ProcAtivacao, zz::TProcAntesConsulta ProcAntesConsulta,
                   zz::TProcPrimeiraLetraMaiuscula ProcPrimeiraLetraMaiuscula, ZZ_TABLE_ROUTINE_ARGS);
// EmpresaAtual is sixth, after five table addresses; ParametroProdutos1 and ParametroProdutos2 are
// copied into the pool and cleared there at unload.
void fListagem_Cli(bde::TDataSet* const* OperadorAtual, bde::TDataSet* const* TabTitulos,
                   bde::TDataSet* const* TabSituacoes, bde::TDataSet* const* TabClientes,
                   bde::TDataSet* const* TabVendedores, bde::TDataSet* const* EmpresaAtual,
                   bde::TDataSet* const* TabProdutos, bde::TDataSet* const* TabServicos,
                   bde::TSession* const* SessaoAtual, const std::string& CodigoModulo, const std::string& NomeBanco,
                   const std::string& ParametroProdutos1, const std::string& ParametroProdutos2,
                   zz::TProcIconeForm ProcIconeForm, zz::TProcTrataErro ProcTrataErro,
                   zz::TProcGravaErroSQL ProcGravaErroSQL, zz::TProcRoredez ProcRoredez, zz::TProcAtivacao ProcAtivacao,
                   zz::TProcAntesConsulta ProcAntesConsulta, zz::TProcPrimeiraLetraMaiuscula ProcPrimeiraLetraMaiuscula,
                   zz::TFuncProdutosServicos FuncProdutosServicos, ZZ_TABLE_ROUTINE_ARGS);
// NumeroArquivoPlano, an int32_t, appears only here and in fListagem_Pla; MostraVinculoMatriz
// comes as an int.
void fListagem_PlaG(bde::TDataSet* const* EmpresaAtual, bde::TDataSet* const* OperadorAtual,
                    bde::TDataSet* const* TabPlanoGerencial, bde::TSession* const* SessaoAtual,
                    const std::string& CodigoModulo, int MostraVinculoMatriz, int32_t NumeroArquivoPlano,
                    const std::string& DiretorioDados, zz::TProcPartesConta ProcPartesConta,
                    zz::TProcFormataReduzido ProcFormataReduzido, zz::TProcTrataErro ProcTrataErro,
                    zz::TProcRoredez ProcRoredez, zz::TProcFormataConta ProcFormataConta,
                    zz::TFuncNivelConta FuncNivelConta, zz::TProcAtivacao ProcAtivacao,
                    zz::TProcAntesConsulta ProcAntesConsulta,
                    zz::TProcPrimeiraLetraMaiuscula ProcPrimeiraLetraMaiuscula, ZZ_TABLE_ROUTINE_ARGS);
// Same as fListagem_PlaG, but with TabPlano in place of TabPlanoGerencial, FuncTestaConta after
// DiretorioDados, and two more routines after the table routines. It is the only list that goes on
// past them.
void fListagem_Pla(bde::TDataSet* const* EmpresaAtual, bde::TDataSet* const* OperadorAtual,
                   bde::TDataSet* const* TabPlano, bde::TSession* const* SessaoAtual, const std::string& CodigoModulo,
                   int MostraVinculoMatriz, int32_t NumeroArquivoPlano, const std::string& DiretorioDados,
                   zz::TFuncTestaConta FuncTestaConta, zz::TProcPartesConta ProcPartesConta,
                   zz::TProcFormataReduzido ProcFormataReduzido, zz::TProcTrataErro ProcTrataErro,
                   zz::TProcRoredez ProcRoredez, zz::TProcFormataConta ProcFormataConta,
                   zz::TFuncNivelConta FuncNivelConta, zz::TProcAtivacao ProcAtivacao,
                   zz::TProcAntesConsulta ProcAntesConsulta, zz::TProcPrimeiraLetraMaiuscula ProcPrimeiraLetraMaiuscula,
                   ZZ_TABLE_ROUTINE_ARGS, zz::TProcFormataTexto ProcFormataTexto,
                   zz::TProcPreparaImpressora ProcPreparaImpressora);

}  // extern "C"
