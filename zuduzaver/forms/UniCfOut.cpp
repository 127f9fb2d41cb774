/*
 * Lists GIA 5 other entries, code and description, from the host's FonteOutras source, with the
 * descriptor built by DescricaoAnexo. The constructor only passes this descriptor on.
 */
#include "zuduzaver/forms/UniCfOut.h"

namespace zz {

TForCfOut* ForCfOut = nullptr;

namespace {
const TDescricaoListagem kCfOut = DescricaoAnexo(
    "TForCfOut", "Out", "Listagem GIA 5 - Outras - Anexo V-B", "Listagem de outros da Gia 4", "LisGia5",
    {{{0, 20, "Código", "COD_OUT", true}, {24, 173, "Descrição", "DES_OUT"}}},
    [] { return static_cast<TDataSource*>(Pool().FonteOutras); }, TRodape::MenosUltima);
}  // namespace

TForCfOut::TForCfOut() : TListagemDescrita(kCfOut) {}

}  // namespace zz
