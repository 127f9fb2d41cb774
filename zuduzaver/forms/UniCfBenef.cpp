/*
 * Builds a two-column listing through DescricaoAnexo; the lambda reads Pool().FonteBeneficios only
 * when it is called, and the constructor passes the description on.
 */
#include "zuduzaver/forms/UniCfBenef.h"

namespace zz {

TForCfBenef* ForCfBenef = nullptr;

namespace {
const TDescricaoListagem kCfBenef = DescricaoAnexo(
    "TForCfBenef", "Benef", "Listagem GIA 5 - Benefícios - Anexo III", "Listagem de Benefícios Gia 5", "GIA5",
    {{{0, 20, "Código", "COD_BEN", true}, {24, 173, "Descrição", "DES_BEN"}}},
    [] { return static_cast<TDataSource*>(Pool().FonteBeneficios); }, TRodape::MenosUltima);
}  // namespace

TForCfBenef::TForCfBenef() : TListagemDescrita(kCfBenef) {}

}  // namespace zz
