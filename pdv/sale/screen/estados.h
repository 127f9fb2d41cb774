/*
 * A fixed table, built at compile time, pairing each state's two-letter code with its upper-case
 * name; some names carry accents and others do not, so a name must be matched exactly as written
 * here.
 */
#pragma once
// The 27 Brazilian states, abbreviation and name, in the system's order.
#include <array>

namespace venda {

struct Estado {
  const char* UF;
  const char* Nome;
};

// Ordered by abbreviation, AC to TO; the count is part of the type, so adding or removing a state
// also means changing the 27.
inline constexpr std::array<Estado, 27> TabelaEstados{{
    {"AC", "ACRE"},        {"AL", "ALAGOAS"},   {"AM", "AMAZONAS"},          {"AP", "AMAPÁ"},
    {"BA", "BAHIA"},       {"CE", "CEARA"},     {"DF", "DISTRITO FEDERAL"},  {"ES", "ESPIRITO SANTO"},
    {"GO", "GOIAS"},       {"MA", "MARANHÃO"},  {"MG", "MINAS GERAIS"},      {"MS", "MATO GROSSO DO SUL"},
    {"MT", "MATO GROSSO"}, {"PA", "PARA"},      {"PB", "PARAIBA"},           {"PE", "PERNAMBUCO"},
    {"PI", "PIAUI"},       {"PR", "PARANÁ"},    {"RJ", "RIO DE JANEIRO"},    {"RN", "RIO GRANDE DO NORTE"},
    {"RO", "RONDÔNIA"},    {"RR", "RORAIMA"},   {"RS", "RIO GRANDE DO SUL"}, {"SC", "SANTA CATARINA"},
    {"SE", "SERGIPE"},     {"SP", "SÃO PAULO"}, {"TO", "TOCANTINS"},
}};

}  // namespace venda
