#include "prymex/models.h"

#include <cctype>

namespace prymex {

const Model kModels[kModelCount] = {
    {"NCR_I", "ECFDLL32.DLL"},       {"NCR_II", "ECFDLL32.DLL"},       {"BEMATECH_I", "MP20FI32.DLL"},
    {"BEMATECH_II", "MP20FI32.DLL"}, {"BEMATECH_IIM", "MP20FI32.DLL"}, {"BEMATECH_II3", "MP20FI32.DLL"},
    {"SWEDA", "SERSWEDA.DLL"},       {"SWEDA_IE", "SERSWEDA.DLL"},     {"SCHALTER_2.4", "DLL32PHI.DLL"},
    {"SCHALTER_3.0", "DLL32PHI.DLL"}, {"ELGIN", "ECF32M.DLL"},         {"YANCO", ""},
    {"CORISCO", "ECFCOM32.DLL"},     {"URANO", "DLLLOG32.DLL"},        {"SIGTRON", "FS345_32.DLL"},
    {"ZANTHUS_2e", "ZAPIF.DLL"},     {"ZANTHUS_IZ-10", "ZAPIF.DLL"},   {"ZANTHUS_IZ-20", "ZAPIF.DLL"},
    {"ZANTHUS_IZ-11", "ZAPIF.DLL"},  {"ZANTHUS_IZ-21", "ZAPIF.DLL"},   {"ZANTHUS_IZ-41", "ZAPIF.DLL"},
    {"ZANTHUS_QZ1000", "ZAPIF.DLL"}, {"EMULADOR_SCHALTER", "DLL32EMU.DLL"}, {"ITAUTEC", "ECF4000.DLL"},
    {"EMULADOR_ITAUTEC", "ECF4000.DLL"},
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
  auto starts = [&](const char* p) { return n.rfind(p, 0) == 0; };
  auto has = [&](const char* p) { return n.find(p) != std::string::npos; };
  if (starts("NCR")) return Family::NCR;
  if (starts("BEMATECH")) return Family::Bematech;
  if (has("SWEDA")) return Family::Sweda;
  if (has("SCHALTER")) return Family::Schalter;
  if (n == "ELGIN") return Family::Elgin;
  if (starts("ZANTHUS")) return Family::Zanthus;
  if (n == "URANO") return Family::Urano;
  if (n == "YANCO") return Family::Yanco;
  if (starts("CORISCO")) return Family::Corisco;
  if (n == "SIGTRON") return Family::Sigtron;
  if (has("ITAUTEC")) return Family::Itautec;
  return Family::None;
}

std::string SharedObjectName(const std::string& dll) {
  std::string base = dll.substr(0, dll.rfind('.'));
  for (auto& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "lib" + base + ".so";
}

}  // namespace prymex
