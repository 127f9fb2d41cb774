#pragma once
// The NFC-e numbers of a company (TbNFCE of its folder), a pool several
// stations draw from. A number is reserved for an order ("Aguardando
// Resposta") in one short transaction under the table's allocation lock,
// before the library is called, and given back ("Disponivel") when the
// generation fails; nothing is held while the library runs.
#include <functional>
#include <string>

namespace bde {
class TTable;
}

namespace recording {

inline constexpr const char* kNFCeDisponivel = "Disponivel";
inline constexpr const char* kNFCeAguardando = "Aguardando Resposta";
inline constexpr const char* kNFCeEmitida = "Emitida";

// Runs `passo` in a short transaction of `tb`'s session; false, rolled back,
// `tb` out of edit and `erro` set, when it raises.
bool TransacaoCurta(bde::TTable& tb, std::string* erro, const std::function<void()>& passo);

// Reserves a number for order `pedido`: the lowest free number when there is
// one, else the first number from `proposto` (at least 1) up that has no
// row. 0 when the reservation could not be written; `erro` says why (no
// message here).
int ReservaNumeroNFCe(bde::TTable& tbNfce, int proposto, int pedido, std::string* erro = nullptr);

// Gives number `numero` back to the pool, but only while it is still
// reserved for `pedido` and waiting: a row the library has moved on is left
// as it is. True when it was given back.
bool DevolveNumeroNFCe(bde::TTable& tbNfce, int numero, int pedido, std::string* erro = nullptr);

}  // namespace recording
