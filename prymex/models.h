#pragma once
// The model table (models.def): each model's name, maker library and family.
#include <span>
#include <string>
#include <vector>

namespace prymex {

struct Driver;

struct Model {
  const char* name;
  const char* dll;       // maker library file, "" for a family that runs a command program
  const Driver* driver;  // its family's table
};

extern const std::span<const Model> kModels;
const std::vector<std::string>& ModelNames();

// The maker library's file on this platform: "ECFDLL32.DLL" -> "libecfdll32.so".
std::string SharedObjectName(const std::string& dll);

}  // namespace prymex
