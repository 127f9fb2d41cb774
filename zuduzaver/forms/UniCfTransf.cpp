/*
 * Lists GIA transfers with code, description and type columns, built by DescricaoAnexo over the
 * pool's transfer data source, obtained through the lambda.
 */
#include "zuduzaver/forms/UniCfTransf.h"

namespace zz {

TForCfTransf* ForCfTransf = nullptr;

namespace {
const TDescricaoListagem kCfTransf = DescricaoAnexo(
    "TForCfTransf", "Transf", "Listagem GIA 5 - Tranferências - Anexo II e Anexo VI",
    "Listagem de Transferências Gia 4", "LisGia5",
    {{{0, 20, "Código", "COD_TRA", true}, {24, 140, "Descrição", "DES_TRA"}, {166, 31, "Tipo", "TIP_TRA"}}},
    [] { return static_cast<TDataSource*>(Pool().FonteTransferencias); }, TRodape::MenosUltima);
}  // namespace

TForCfTransf::TForCfTransf() : TListagemDescrita(kCfTransf) {}

}  // namespace zz
