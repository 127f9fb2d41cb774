#pragma once
// Putting a table into insert or edit state, with the retry and the error
// report every writer uses; the caller sets the fields and posts.
namespace bde {
class TTable;
}

namespace core {

// Append, retried up to 11 attempts 50 ms apart; then "Não foi possível gravar
// registro!" with the error, false.
bool IncluiRegistro(bde::TTable& tabela);
// One edit attempt; a failure is reported the same way.
bool AlteraRegistro(bde::TTable& tabela);

}  // namespace core
