#pragma once
// The model table and the model families.
#include <string>
#include <vector>

namespace prymex {

enum class Family { None, NCR, Bematech, Sweda, Schalter, Elgin, Yanco, Corisco, Urano, Sigtron, Zanthus, Itautec };

struct Model {
  const char* name;
  const char* dll;  // maker library file, "" for Yanco
  Family family;
};

constexpr int kModelCount = 25;
extern const Model kModels[kModelCount];
const std::vector<std::string>& ModelNames();

// Family of a model name as the table spells it; None for a name not in it.
Family FamilyOf(const std::string& modelName);

// The maker library's file on this platform: "ECFDLL32.DLL" -> "libecfdll32.so".
std::string SharedObjectName(const std::string& dll);

}  // namespace prymex
