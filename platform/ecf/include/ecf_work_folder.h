#pragma once
// The fiscal work folder as the makers' libraries find it: the VOZ_ECF_DIR
// environment variable, else the "dir=" line of vozecf.ini in the folder that
// holds the settings (each caller knows its own). Header only: the makers'
// stand-ins, the maker-neutral library and VOZ each build it in.
#include <cstdlib>
#include <fstream>
#include <string>

namespace ecf {

// Empty when neither names a folder; the caller picks its own last resort.
inline std::string WorkFolderSetting(const std::string& settingsFolder) {
  if (const char* e = std::getenv("VOZ_ECF_DIR"); e && *e) return e;
  const auto trim = [](const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
  };
  std::ifstream ini(settingsFolder + "/vozecf.ini");
  for (std::string line; std::getline(ini, line);) {
    line = trim(line);
    if (line.rfind("dir=", 0) == 0) {
      const std::string folder = trim(line.substr(4));
      if (!folder.empty()) return folder;
    }
  }
  return {};
}

}  // namespace ecf
