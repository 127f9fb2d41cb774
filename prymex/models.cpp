/*
 * Expands models.def twice: once to declare each family's Driver table, and once to fill kTable
 * with each model's name, library, Driver address and variant flags, in file order. kModels views
 * that array, so a model's position there is the index used elsewhere, and ModelNames lists the
 * names in the same order.
 */
#include "prymex/models.h"

#include <cctype>

#include "prymex/driver.h"

namespace prymex {

// A line of the table names its family's table, defined in the family's folder.
#define PRYMEX_MODEL(name, dll, family, variant) extern const Driver kDriver##family;
#include "prymex/models.def"
#undef PRYMEX_MODEL

namespace {
constexpr Model kTable[] = {
#define PRYMEX_MODEL(name, dll, family, variant) {name, dll, &kDriver##family, variant},
#include "prymex/models.def"
#undef PRYMEX_MODEL
};
}  // namespace

constinit const std::span<const Model> kModels{kTable};

const std::vector<std::string>& ModelNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const auto& m : kModels) v.emplace_back(m.name);
    return v;
  }();
  return names;
}

// A name without a dot is kept whole, so "ZAPIF" gives "libzapif.so".
std::string SharedObjectName(const std::string& dll) {
  std::string base = dll.substr(0, dll.rfind('.'));
  for (auto& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "lib" + base + ".so";
}

}  // namespace prymex
