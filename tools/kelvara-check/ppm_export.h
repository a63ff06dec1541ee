// Writes a decoded bitmap as a binary PPM (P6) picture, top row first.
#pragma once

#include <string>

namespace kelvara::check {

// Decodes `bitmapPath` with the plug-in's loader (without a message box) and
// writes `ppmPath`. Returns true, or false with the reason in `*error`: the
// loader's own message when the file does not load.
bool ExportPpm(const std::string& bitmapPath, const std::string& ppmPath, std::string* error);

}  // namespace kelvara::check
