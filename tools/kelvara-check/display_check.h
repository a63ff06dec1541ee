// The [Display] settings as the checker reports them, from their table: one
// line per key with its value and where it came from, and a warning for each
// value that falls back to its default and for each key the plug-in does not
// know.
#pragma once

#include <string>
#include <vector>

#include "window/display_settings.h"

namespace kelvara::check {

struct DisplayReport {
  std::vector<std::string> lines;
  std::vector<std::string> warnings;
};

// `reading` is what ReadDisplaySettings found; `keysInSection` are the key
// names the file has in its [Display] section, in file order.
DisplayReport ReportDisplaySettings(const DisplayReading& reading,
                                    const std::vector<std::string>& keysInSection);

}  // namespace kelvara::check
