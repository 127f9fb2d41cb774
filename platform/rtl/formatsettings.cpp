/*
 * Keeps one program-wide FormatSettings, built on first call.
 */
#include "platform/rtl/formatsettings.h"

namespace rtl {

FormatSettings& Settings() {
  static FormatSettings settings;
  return settings;
}

void ResetSettings() { Settings() = FormatSettings(); }

}  // namespace rtl
