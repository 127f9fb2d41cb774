#pragma once
// The maker libraries' entry points, resolved by name from the library the
// selected model names. Types come from the makers' declarations so both sides
// agree on every signature.
#include "platform/ecf/include/ecf_makers.h"
#include "prymex/models.h"

namespace prymex {

// X(family, member, symbol)
#define PRYMEX_MAKER_FUNCTIONS(X)                                   \
  X(NCR, IF_SendCmd, ECF_SYM_IF_SendCmd)                            \
  X(NCR, IF_SetCommPort, ECF_SYM_IF_SetCommPort)                    \
  X(Bematech, IniPortaStr, "IniPortaStr")                           \
  X(Bematech, FormataTX, "FormataTX")                               \
  X(Bematech, FechaPorta_MP20FI32, ECF_SYM_FechaPorta)              \
  X(Bematech, Le_Variaveis, "Le_Variaveis")                         \
  X(Sweda, AbrePorta, "AbrePorta")                                  \
  X(Sweda, EnviaComando, "EnviaComando")                            \
  X(Sweda, FechaPorta_SERSWEDA, ECF_SYM_FechaPorta)                 \
  X(Schalter, ecfImpCab, "ecfImpCab")                               \
  X(Schalter, ecfVenda_Item, "ecfVenda_Item")                       \
  X(Schalter, ecfStatusCupom, "ecfStatusCupom")                     \
  X(Schalter, ecfStatusAliquotas, "ecfStatusAliquotas")             \
  X(Schalter, ecfCargaTabAliq, "ecfCargaTabAliq")                   \
  X(Schalter, ecfCargaAliqSelect, "ecfCargaAliqSelect")             \
  X(Schalter, ecfProgNFComprov, "ecfProgNFComprov")                 \
  X(Schalter, ecfLeitMemFisc, "ecfLeitMemFisc")                     \
  X(Schalter, ecfReducaoZ, "ecfReducaoZ")                           \
  X(Schalter, ecfRZGerencial, "ecfRZGerencial")                     \
  X(Schalter, ecfLeituraX, "ecfLeituraX")                           \
  X(Schalter, ecfLXGerencial, "ecfLXGerencial")                     \
  X(Schalter, ecfInicCupomNFiscal, "ecfInicCupomNFiscal")           \
  X(Schalter, ecfInicCNFVinculado, "ecfInicCNFVinculado")           \
  X(Schalter, ecfVendaItem, "ecfVendaItem")                         \
  X(Schalter, ecfCancItem, "ecfCancItem")                           \
  X(Schalter, ecfCancItemDef, "ecfCancItemDef")                     \
  X(Schalter, ecfPagCancPag, "ecfPagCancPag")                       \
  X(Schalter, ecfImpLinha, "ecfImpLinha")                           \
  X(Schalter, ecfCancVenda, "ecfCancVenda")                         \
  X(Schalter, ecfAbreGaveta, "ecfAbreGaveta")                       \
  X(Schalter, ecfFimTrans, "ecfFimTrans")                           \
  X(Schalter, ecfStatusImp, "ecfStatusImp")                         \
  X(Schalter, ChangePort, "ChangePort")                             \
  X(Schalter, ecfLineFeed, "ecfLineFeed")                           \
  X(Schalter, ecfCancAcresDescSubTotal, "ecfCancAcresDescSubTotal") \
  X(Schalter, ecfCancDoc, "ecfCancDoc")                             \
  X(Schalter, ecfPayPatterns, "ecfPayPatterns")                     \
  X(Schalter, ecfPagamento, "ecfPagamento")                         \
  X(Schalter, ecfSubTotal, "ecfSubTotal")                           \
  X(Schalter, ecfImpCheque, "ecfImpCheque")                         \
  X(Schalter, ecfStatusEquipo, "ecfStatusEquipo")                   \
  X(Itautec, E4Open, "E4Open")                                      \
  X(Itautec, E4Close, "E4Close")                                    \
  X(Itautec, E4RedZ, "E4RedZ")                                      \
  X(Itautec, E4IniCup, "E4IniCup")                                  \
  X(Itautec, E4Print, "E4Print")                                    \
  X(Itautec, E4DesCup, "E4DesCup")                                  \
  X(Itautec, E4AcrCup, "E4AcrCup")                                  \
  X(Itautec, E4FimCup, "E4FimCup")                                  \
  X(Itautec, E4CanCup, "E4CanCup")                                  \
  X(Itautec, E4InfECF, "E4InfECF")                                  \
  X(Itautec, E4ValAtu, "E4ValAtu")                                  \
  X(Itautec, E4OpenGv, "E4OpenGv")                                  \
  X(Sigtron, DAR_AbreSerial, "DAR_AbreSerial")                      \
  X(Sigtron, DAR_FechaSerial, "DAR_FechaSerial")                    \
  X(Sigtron, DAR_Resposta, "DAR_Resposta")                          \
  X(Sigtron, DAR_LeAliquotas, "DAR_LeAliquotas")                    \
  X(Sigtron, DAR_LeituraX, "DAR_LeituraX")                          \
  X(Elgin, OpenCif, "OpenCif")                                      \
  X(Elgin, CloseCif, "CloseCif")                                    \
  X(Elgin, AbrirGaveta, "AbrirGaveta")                              \
  X(Elgin, LeituraX, "LeituraX")                                    \
  X(Elgin, ReducaoZ, "ReducaoZ")                                    \
  X(Elgin, AbreCupomFiscal, "AbreCupomFiscal")                      \
  X(Elgin, VendaItem, "VendaItem")                                  \
  X(Elgin, EcfPar, "EcfPar")                                        \
  X(Elgin, ObtemRetorno, "ObtemRetorno")                            \
  X(Elgin, CancelamentoItem, "CancelamentoItem")                    \
  X(Elgin, TotalizarCupom, "TotalizarCupom")                        \
  X(Elgin, Pagamento, "Pagamento")                                  \
  X(Elgin, FechaCupomFiscal, "FechaCupomFiscal")                    \
  X(Elgin, CancelaCupomFiscal, "CancelaCupomFiscal")                \
  X(Elgin, ProgramaLegenda, "ProgramaLegenda")                      \
  X(Elgin, TransStatus, "TransStatus")                              \
  X(Zanthus, ZAPIF, "ZAPIF")                                        \
  X(Urano, ecf_InicializaDLL, "ecf_InicializaDLL")                  \
  X(Urano, ecf_FinalizaDLL, "ecf_FinalizaDLL")                      \
  X(Urano, ecf_Relatorio_XZ, "ecf_Relatorio_XZ")                    \
  X(Urano, ecf_CargaAliquota, "ecf_CargaAliquota")                  \
  X(Urano, ecf_LeECF, "ecf_LeECF")                                  \
  X(Urano, ecf_ImprimeCabecalho, "ecf_ImprimeCabecalho")            \
  X(Urano, ecf_VendaItem, "ecf_VendaItem")                          \
  X(Urano, ecf_Pagamento, "ecf_Pagamento")                          \
  X(Urano, ecf_FormaPagamento, "ecf_FormaPagamento")                \
  X(Urano, ecf_FechaCupom, "ecf_FechaCupom")                        \
  X(Urano, ecf_CancelaCupom, "ecf_CancelaCupom")                    \
  X(Urano, ecf_AbreGaveta, "ecf_AbreGaveta")                        \
  X(Urano, ecf_EstadoImpressora, "ecf_EstadoImpressora")            \
  X(Urano, ecf_LeSensor, "ecf_LeSensor")                            \
  X(Urano, ecf_CancelaVenda, "ecf_CancelaVenda")                    \
  X(Urano, ecf_CancelaItem, "ecf_CancelaItem")                      \
  X(Urano, ecf_AcrescimoSubtotal, "ecf_AcrescimoSubtotal")          \
  X(Urano, ecf_DescontoSubtotal, "ecf_DescontoSubtotal")            \
  X(Urano, ecf_LeRegistrador, "ecf_LeRegistrador")                  \
  X(Urano, ecf_CargaNaoVinculado, "ecf_CargaNaoVinculado")          \
  X(Urano, ecf_EmiteNaoVinculado, "ecf_EmiteNaoVinculado")          \
  X(Urano, ecf_EmiteVinculado, "ecf_EmiteVinculado")                \
  X(Urano, ecf_LinhasLivres, "ecf_LinhasLivres")                    \
  X(Corisco, eEnviaString, "eEnviaString")                          \
  X(Corisco, eAbrePorta, "eAbrePorta")                              \
  X(Corisco, eRecebeString, "eRecebeString")                        \
  X(Corisco, eFechaPorta, "eFechaPorta")                            \
  X(Corisco, eLimpafEtx, "eLimpafEtx")                              \
  X(Corisco, efQtdRxBuf, "efQtdRxBuf")

// Only the functions some operation calls are kept; names resolved but never
// called have no use here.
struct Makers {
#define PRYMEX_MEMBER(fam, name, sym) decltype(&::name) name = nullptr;
  PRYMEX_MAKER_FUNCTIONS(PRYMEX_MEMBER)
#undef PRYMEX_MEMBER
};

// Resolves the family's functions in an open library handle; missing names stay null.
void ResolveMakers(void* handle, Family family, Makers& out);

}  // namespace prymex
