#include "prymex/models.h"

#include <cctype>

namespace prymex {

// One row a model: adding a model of a known family is one line here.
const Model kModels[kModelCount] = {
    {"NCR_I", "ECFDLL32.DLL", Family::NCR},
    {"NCR_II", "ECFDLL32.DLL", Family::NCR},
    {"BEMATECH_I", "MP20FI32.DLL", Family::Bematech},
    {"BEMATECH_II", "MP20FI32.DLL", Family::Bematech},
    {"BEMATECH_IIM", "MP20FI32.DLL", Family::Bematech},
    {"BEMATECH_II3", "MP20FI32.DLL", Family::Bematech},
    {"SWEDA", "SERSWEDA.DLL", Family::Sweda},
    {"SWEDA_IE", "SERSWEDA.DLL", Family::Sweda},
    {"SCHALTER_2.4", "DLL32PHI.DLL", Family::Schalter},
    {"SCHALTER_3.0", "DLL32PHI.DLL", Family::Schalter},
    {"ELGIN", "ECF32M.DLL", Family::Elgin},
    {"YANCO", "", Family::Yanco},
    {"CORISCO", "ECFCOM32.DLL", Family::Corisco},
    {"URANO", "DLLLOG32.DLL", Family::Urano},
    {"SIGTRON", "FS345_32.DLL", Family::Sigtron},
    {"ZANTHUS_2e", "ZAPIF.DLL", Family::Zanthus},
    {"ZANTHUS_IZ-10", "ZAPIF.DLL", Family::Zanthus},
    {"ZANTHUS_IZ-20", "ZAPIF.DLL", Family::Zanthus},
    {"ZANTHUS_IZ-11", "ZAPIF.DLL", Family::Zanthus},
    {"ZANTHUS_IZ-21", "ZAPIF.DLL", Family::Zanthus},
    {"ZANTHUS_IZ-41", "ZAPIF.DLL", Family::Zanthus},
    {"ZANTHUS_QZ1000", "ZAPIF.DLL", Family::Zanthus},
    {"EMULADOR_SCHALTER", "DLL32EMU.DLL", Family::Schalter},
    {"ITAUTEC", "ECF4000.DLL", Family::Itautec},
    {"EMULADOR_ITAUTEC", "ECF4000.DLL", Family::Itautec},
};

const std::vector<std::string>& ModelNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const auto& m : kModels) v.emplace_back(m.name);
    return v;
  }();
  return names;
}

Family FamilyOf(const std::string& n) {
  for (const auto& m : kModels)
    if (n == m.name) return m.family;
  return Family::None;
}

std::string SharedObjectName(const std::string& dll) {
  std::string base = dll.substr(0, dll.rfind('.'));
  for (auto& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "lib" + base + ".so";
}

}  // namespace prymex
