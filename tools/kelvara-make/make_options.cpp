/*
 * Turns kelvara-make's command line into a MakeOptions and vets the animation name.
 * ParseMakeOptions walks argv once: it sets flags, reads the value that follows --grid, --size,
 * --fps or --slot, and collects every other word as a positional. Only after the loop does it
 * check the count of positionals and the combinations of options, then split the positionals into
 * folder, name and inputs. Pairs such as 4x2 go through ParsePair, and the name goes through
 * CheckAnimationName, which callers can also use on its own.
 */
#include "make_options.h"

#include <cstdlib>
#include <cstring>

namespace kelvara::make {
namespace {

// "<int>x<int>", both at least 1 and at most `limit`.
bool ParsePair(const char* text, int limit, int* first, int* second) {
  // Traced for "4x2": the first strtol reads 4 and stops at 'x', and the second reads 2 and stops
  // at the terminator. "4x" fails because nothing follows the x, and "4x2px" fails on the trailing
  // text.
  char* end = nullptr;
  const long a = std::strtol(text, &end, 10);
  if (end == text || (*end != 'x' && *end != 'X')) return false;
  const char* rest = end + 1;
  const long b = std::strtol(rest, &end, 10);
  // The range is tested on the longs before the casts below, so an over-long number like
  // 99999999999 is rejected rather than truncated.
  if (end == rest || *end != '\0' || a < 1 || b < 1 || a > limit || b > limit) return false;
  *first = static_cast<int>(a);
  *second = static_cast<int>(b);
  return true;
}

}  // namespace

const char* MakeUsage() {
  return "usage: kelvara-make [options] FOLDER NAME INPUT...\n"
         "\n"
         "Adds the animation NAME to the Kelvara data folder FOLDER (the folder\n"
         "holding settings.ini) from:\n"
         "  - one animated GIF: every frame as browsers show it, at the speed of\n"
         "    its delays (a delay of 10 ms or less counts as 100 ms, as in\n"
         "    browsers);\n"
         "  - several picture files (PNG, JPEG, BMP, GIF, TGA, PSD, PNM, HDR, PIC),\n"
         "    one frame each, in natural order (f2 before f10), all of one size;\n"
         "  - one picture cut into frames with --grid, row by row.\n"
         "It writes animations\\NAME\\NAME1.bmp, NAME2.bmp, ... (24-bit), NAME.ini\n"
         "with every setting explained, and lists NAME in settings.ini; then it\n"
         "checks the folder as Kelvara will read it.\n"
         "Transparent pixels are composed over black (Kelvara frames have no\n"
         "transparency; the overlay animation's translucency is its own).\n"
         "\n"
         "options:\n"
         "  --grid COLSxROWS  cut the one INPUT into COLS x ROWS frames\n"
         "  --size WxH        frame size in pixels\n"
         "  --keep-size       keep the source's size (default: each side the\n"
         "                    nearest power of two, at most 512)\n"
         "  --fps F           normal speed in frames per second (Low is half,\n"
         "                    High twice); default: a GIF's own speed, else 4\n"
         "  --slot N          list NAME as animN (4 is the overlay); default:\n"
         "                    the first free slot\n"
         "  --replace         replace an existing animation called NAME\n"
         "  --keep-partial    when a GIF frame after the first is damaged, keep\n"
         "                    the frames before it (default: change nothing)\n"
         "  --help            this text\n"
         "\n"
         "Nothing is changed when something fails or the run is interrupted;\n"
         "the exit status is then 1 (2 for a command line that is wrong).\n"
         "Unfinished folders animations\\.NAME.new-* that a killed run left\n"
         "behind are removed by the next run for NAME.\n";
}

std::string CheckAnimationName(const std::string& name) {
  if (name.empty()) return "the animation name is empty";
  // The plug-in forms ".\animations\NAME\NAME<n>.bmp" in 260 characters.
  if (name.size() > 100) return "the animation name is longer than 100 characters";
  for (unsigned char c : name) {
    // Since c is unsigned, bytes 128 and above pass, so UTF-8 names are accepted.
    if (c < 32 || std::strchr("<>:\"/\\|?*=;[]", c))
      return "the animation name '" + name + "' holds a character that is not allowed in a name: " +
             "< > : \" / \\ | ? * = ; [ ] or a control character";
  }
  if (name.front() == ' ' || name.back() == ' ' || name.back() == '.' || name.front() == '.')
    return "the animation name '" + name + "' starts or ends with a space or a dot";
  return "";
}

bool ParseMakeOptions(int argc, const char* const* argv, MakeOptions* options, std::string* error) {
  // Returns false so that `return fail(...)` both records the reason and ends the parse.
  auto fail = [error](const std::string& why) {
    *error = why;
    return false;
  };
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Advances i past the value, so "--fps 12" consumes "12" and it is not taken as a positional.
    auto value = [&](const char** out) {
      if (i + 1 >= argc) return fail(arg + " needs a value");
      *out = argv[++i];
      return true;
    };
    const char* text = nullptr;
    if (arg == "--help" || arg == "-h") {
      options->help = true;
    } else if (arg == "--replace") {
      options->replace = true;
    } else if (arg == "--keep-partial") {
      options->keepPartial = true;
    } else if (arg == "--keep-size") {
      options->keepSize = true;
    } else if (arg == "--grid") {
      if (!value(&text)) return false;
      if (!ParsePair(text, 1000, &options->gridColumns, &options->gridRows))
        return fail(std::string("--grid takes COLSxROWS, such as 4x2, not '") + text + "'");
    } else if (arg == "--size") {
      if (!value(&text)) return false;
      if (!ParsePair(text, 4096, &options->width, &options->height))
        return fail(std::string("--size takes WIDTHxHEIGHT from 1 to 4096, such as 256x256, ") +
                    "not '" + text + "'");
    } else if (arg == "--fps") {
      if (!value(&text)) return false;
      char* end = nullptr;
      options->fps = std::strtod(text, &end);
      // The negated test also rejects NaN, and the upper bound rejects "inf".
      if (end == text || *end != '\0' || !(options->fps > 0) || options->fps > 500)
        return fail(std::string("--fps takes a speed above 0 and at most 500, not '") + text + "'");
    } else if (arg == "--slot") {
      if (!value(&text)) return false;
      char* end = nullptr;
      const long slot = std::strtol(text, &end, 10);
      if (end == text || *end != '\0' || slot < 1 || slot > 1000)
        return fail(std::string("--slot takes a number from 1 to 1000, not '") + text + "'");
      options->slot = static_cast<int>(slot);
    } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
      return fail("unknown option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  // --help succeeds even with no folder, name or inputs.
  if (options->help) return true;
  if (positional.size() < 3)
    return fail("kelvara-make needs a data folder, a name and at least one input");
  // width is nonzero only after --size, because ParsePair accepts nothing below 1. Checking here,
  // after the loop, makes the order of the two options irrelevant.
  if (options->keepSize && options->width) return fail("--size and --keep-size do not go together");
  options->folder = positional[0];
  options->name = positional[1];
  // Every positional from the third onward is an input, so the count check above guarantees at
  // least one.
  options->inputs.assign(positional.begin() + 2, positional.end());
  // gridColumns stays 0 unless --grid was given.
  if (options->gridColumns && options->inputs.size() != 1)
    return fail("--grid cuts one picture; give one input");
  const std::string nameProblem = CheckAnimationName(options->name);
  if (!nameProblem.empty()) return fail(nameProblem);
  return true;
}

}  // namespace kelvara::make
