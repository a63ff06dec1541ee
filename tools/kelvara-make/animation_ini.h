// The settings file of a new animation: its three speeds from the source, and
// every other key at the plug-in's default, each explained for the author.
#pragma once

#include <string>
#include <vector>

namespace kelvara::make {

struct Speeds {
  double low;
  double normal;
  double high;
};

// Normal from the mean delay of a GIF's frames, Low half and High twice as
// fast. Delays of 10 ms or less count as 100 ms, as web browsers show them.
Speeds SpeedsFromDelays(const std::vector<int>& delaysMs);
// Normal as given, Low half and High twice as fast.
Speeds SpeedsFromFps(double fps);

// A speed as the INI file writes it: at least two decimals and three
// significant digits (at most nine decimals), no trailing zeros.
std::string FormatSpeed(double fps);

// The text of NAME.ini, with `lineEnd` after every line.
std::string AnimationIniText(const std::string& name, const Speeds& speeds,
                             const std::string& source, const char* lineEnd);

}  // namespace kelvara::make
