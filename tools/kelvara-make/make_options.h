// The command line of kelvara-make.
#pragma once

#include <string>
#include <vector>

namespace kelvara::make {

struct MakeOptions {
  std::string folder;               // the data folder, holding settings.ini
  std::string name;                 // the new animation's name
  std::vector<std::string> inputs;  // picture files, as given
  int gridColumns = 0;              // --grid COLSxROWS; 0 without
  int gridRows = 0;
  int width = 0;  // --size WxH; 0 without
  int height = 0;
  bool keepSize = false;     // --keep-size
  double fps = 0;            // --fps; 0 without
  int slot = 0;              // --slot N; 0: the first free one
  bool replace = false;      // --replace
  bool keepPartial = false;  // --keep-partial
  bool help = false;         // --help
};

// Parses argv[1..]. False with a one-line reason in `*error` when the
// command line is wrong.
bool ParseMakeOptions(int argc, const char* const* argv, MakeOptions* options, std::string* error);

// The --help text.
const char* MakeUsage();

// Why `name` cannot name an animation (a folder, file names and an INI
// value on Windows), or empty when it can.
std::string CheckAnimationName(const std::string& name);

}  // namespace kelvara::make
