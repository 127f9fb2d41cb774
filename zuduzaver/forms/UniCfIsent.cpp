/*
 * Builds the GIA exempt-items listing through DescricaoAnexo, with code and description columns,
 * rows from the pool's exempt source and the TRodape::Todas footer setting.
 */
#include "zuduzaver/forms/UniCfIsent.h"

namespace zz {

TForCfIsent* ForCfIsent = nullptr;

namespace {
const TDescricaoListagem kCfIsent = DescricaoAnexo(
    "TForCfIsent", "Isent", "Listagem GIA 5 - Isentas - Anexo V-A", "Listagem de Isentos Gia 4", "LisGia5",
    {{{0, 20, "Código", "COD_ISE", true}, {24, 173, "Descrição", "DES_ISE"}}},
    [] { return static_cast<TDataSource*>(Pool().FonteIsentas); }, TRodape::Todas);
}  // namespace

TForCfIsent::TForCfIsent() : TListagemDescrita(kCfIsent) {}

}  // namespace zz
