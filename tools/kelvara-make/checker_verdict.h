// The checker's verdict on a data folder, as kelvara-check folder prints it.
#pragma once

#include <string>

namespace kelvara::make {

struct Verdict {
  bool startsUp = false;
  std::string report;
};

Verdict CheckFolder(const std::string& folder);

}  // namespace kelvara::make
