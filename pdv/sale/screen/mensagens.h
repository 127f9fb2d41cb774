#pragma once
// Texts the sale screen shows from more than one place.

namespace venda {

// A close that did not record the sale: it stays open.
inline constexpr char kVendaNaoGravada[] = "A venda não foi gravada e continua aberta.";
// A typed value that is no amount, or one money cannot hold.
inline constexpr char kValorInvalido[] = "Valor informado inválido";
// A table the close needs is not open.
inline constexpr char kTabelasIndisponiveis[] = "Tabelas de venda não disponíveis";

}  // namespace venda
