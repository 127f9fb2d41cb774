#pragma once
// Putting a table's new files in place of its old ones in one recoverable step.
//
// The new table is built complete under the stem "<stem>$N". Then a marker
// "<stem>.rst" listing both families is written and made durable: from that
// moment the new table wins. The old files move to "<stem>$O", the new ones
// to "<stem>", the marker goes, the old files are deleted. Recover() finishes
// whatever a kill interrupted: with the marker it rolls forward; without it a
// half-built "$N" table is thrown away and the old table stays. Every step
// goes through the engine's file layer, so its crash tests reach each one.
#include <string>
#include <vector>

#include "platform/paradox/storage/env.h"

namespace pdox {

struct NomesTabela {
  std::string pasta;  // resolved folder
  std::string stem;   // file name without ".DB", as stored
  std::string Db() const { return pasta + "/" + stem + ".DB"; }
  std::string Nova() const { return pasta + "/" + stem + "$N.DB"; }
  std::string Marca() const { return pasta + "/" + stem + ".rst"; }
};

// Plain names of the family of `stem` in the folder (.DB, .PX, .MB, .VAL, .Xnn, .Ynn).
std::vector<std::string> Familia(paradox::Env& env, const std::string& pasta, const std::string& stem);

// Finishes or undoes an interrupted swap of this table. Idempotent.
void Recupera(paradox::Env& env, const NomesTabela& n);

// Swaps the complete, closed "$N" table in (the old family may be empty: a creation).
void Troca(paradox::Env& env, const NomesTabela& n);

// Removes the "$N" table with its engine companions (an abandoned build).
void DescartaNova(paradox::Env& env, const NomesTabela& n);

}  // namespace pdox
