/*
 * Country listing form: a descriptor lays out code, description and acronym columns over the
 * pool's country source, and TListagemDescrita does the rest.
 */
#include "zuduzaver/forms/UniCfPai.h"

namespace zz {

TForCfPai* ForCfPai = nullptr;

namespace {
const TDescricaoListagem kCfPai = DescricaoAnexo(
    "TForCfPai", "Pai", "Listagem de Países", "Listagem de Países", "Paises",
    {{{0, 20, "Código", "COD_PAI", true}, {24, 140, "Descrição", "NOM_PAI"}, {166, 31, "Sigla", "SIG_PAI"}}},
    [] { return static_cast<TDataSource*>(Pool().FontePaises); }, TRodape::MenosUltima);
}  // namespace

TForCfPai::TForCfPai() : TListagemDescrita(kCfPai) {}

}  // namespace zz
