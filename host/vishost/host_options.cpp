/*
 * Turns argv into HostOptions. ParseHostOptions resets the options and walks the arguments once.
 * It matches each one against three tables (switches, options that take text, and counted options
 * with ranges) before the special cases --answer and --render-thread, then the unknown-option
 * check and the single plug-in path. Checks between options run after the loop, so argument order
 * does not matter to them. ParseName and NameOf map words to enumerations by array position, so
 * each word array must stay in its enumeration's order.
 */
#include "host_options.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vishost {

namespace {

// The upper bound for every count, which keeps the long from strtol within int range.
constexpr int kMaxCount = 1000000000;

bool ParseCount(const char* text, int minimum, int* out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  // The whole text must be a decimal number: "12x" or a value outside long's range fails. strtol
  // accepts leading spaces and a sign, but a negative value fails the minimum check for every
  // counted option.
  if (*end != '\0' || errno == ERANGE || value < minimum || value > kMaxCount) return false;
  *out = static_cast<int>(value);
  return true;
}

// The words of each choice, in the order of its enumeration.
constexpr const char* kAnswerNames[] = {"yes", "no", "ok", "cancel"};
constexpr const char* kRenderThreadNames[] = {"same", "other", "per-track"};

// Exact, case-sensitive match; the index becomes the enumeration value, so "cancel" at index 3
// gives kCancel. A miss leaves *out unchanged.
template <typename Choice, size_t N>
bool ParseName(const char* text, const char* const (&names)[N], Choice* out) {
  for (size_t i = 0; i < N; ++i) {
    if (std::strcmp(text, names[i]) == 0) {
      *out = static_cast<Choice>(i);
      return true;
    }
  }
  return false;
}

// A value past the end of the array is named "?".
template <typename Choice, size_t N>
const char* NameOf(Choice choice, const char* const (&names)[N]) {
  const size_t i = static_cast<size_t>(choice);
  return i < N ? names[i] : "?";
}

}  // namespace

const char* RenderThreadName(RenderThread mode) {
  return NameOf(mode, kRenderThreadNames);
}

const char* AnswerName(BoxAnswer answer) {
  return NameOf(answer, kAnswerNames);
}

bool ParseHostOptions(int argc, const char* const* argv, HostOptions* options, std::string* error) {
  *options = HostOptions();
  // Switches, options that take a file or a name, and counted options with
  // their range and what they take, as their errors say it.
  static const std::pair<const char*, bool HostOptions::*> kSwitches[] = {
      {"--headless", &HostOptions::headless},
      {"--mute", &HostOptions::mute},
      {"--trace-pixels", &HostOptions::tracePixels},
      {"--trace-memory", &HostOptions::traceMemory},
      {"--config", &HostOptions::config},
      {"--config-first", &HostOptions::configFirst},
      {"--destroy-parent-first", &HostOptions::destroyParentFirst},
      {"--no-format-at-init", &HostOptions::noFormatAtInit}};
  static const std::pair<const char*, std::string HostOptions::*> kTexts[] = {
      {"--log", &HostOptions::logPath},
      {"--capture", &HostOptions::capturePath},
      {"--audio", &HostOptions::audioPath},
      {"--relative-file", &HostOptions::relativeFile},
      {"--capture-mid", &HostOptions::midCapturePath}};
  static const struct {
    const char* name;
    int HostOptions::*field;
    int minimum;
    int maximum;
    const char* takes;
  } kCounts[] = {
      {"--frames", &HostOptions::frames, 0, kMaxCount, "a whole number of frames"},
      {"--timeout", &HostOptions::timeoutSeconds, 1, kMaxCount, "a positive number of seconds"},
      {"--beat", &HostOptions::beatBpm, 1, 600, "a tempo of 1 to 600 beats a minute"},
      {"--track-seconds", &HostOptions::trackSeconds, 1, 3600, "1 to 3600 seconds"},
      {"--render-every", &HostOptions::renderEveryMs, 1, 1000, "1 to 1000 milliseconds"},
      {"--burst", &HostOptions::burst, 0, 10000, "0 to 10000 calls"},
      {"--escape-after", &HostOptions::escapeAfter, 1, kMaxCount,
       "a positive number of Render calls"},
      {"--close-after", &HostOptions::closeAfter, 1, kMaxCount,
       "a positive number of Render calls"}};
  // Options may come in any order and mix with the plug-in path; the first failure returns at once
  // with its reason.
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    auto is = [arg](const char* name) { return std::strcmp(arg, name) == 0; };
    // Options that take a value read it from the next argument.
    const char* text = nullptr;
    // Advances i past the value it consumes, so the loop resumes after it. At the end of argv it
    // records "<option> needs a value" and returns null.
    auto value = [&]() {
      if (i + 1 >= argc) *error = std::string(arg) + " needs a value";
      return text = i + 1 < argc ? argv[++i] : nullptr;
    };
    bool known = false;
    for (const auto& [name, field] : kSwitches) {
      if (!is(name)) continue;
      options->*field = true;
      known = true;
    }
    // A repeated text or counted option keeps its last value.
    for (const auto& [name, field] : kTexts) {
      if (!is(name)) continue;
      if (value() == nullptr) return false;
      options->*field = text;
      known = true;
    }
    for (const auto& count : kCounts) {
      if (!is(count.name)) continue;
      int parsed = 0;
      if (value() == nullptr) return false;
      // ParseCount enforces only the minimum and kMaxCount, so each option's own maximum is
      // checked here. Example: "--beat 700" fails with "--beat takes a tempo of 1 to 600 beats a
      // minute, not '700'".
      if (!ParseCount(text, count.minimum, &parsed) || parsed > count.maximum) {
        *error = std::string(arg) + " takes " + count.takes + ", not '" + text + "'";
        return false;
      }
      options->*count.field = parsed;
      known = true;
    }
    if (known) continue;
    // Each --answer appends to the queue, so answers are used in command-line order, and any
    // answer turns headless mode on.
    if (is("--answer")) {
      BoxAnswer answer;
      if (value() == nullptr) return false;
      if (!ParseName(text, kAnswerNames, &answer)) {
        *error = std::string("--answer takes yes, no, ok or cancel, not '") + text + "'";
        return false;
      }
      options->answers.push_back(answer);
      options->headless = true;
    } else if (is("--render-thread")) {
      if (value() == nullptr) return false;
      if (!ParseName(text, kRenderThreadNames, &options->renderThread)) {
        *error = std::string("--render-thread takes same, other or per-track, not '") + text + "'";
        return false;
      }
    } else if (arg[0] == '-' && arg[1] != '\0') {
      *error = std::string("unknown option '") + arg + "'";
      return false;
    } else if (!options->pluginPath.empty()) {
      *error = "only one plug-in DLL can be run at a time";
      return false;
    } else {
      // A lone "-" is not treated as an option and, like any other word, becomes the plug-in path;
      // a second such word is rejected above.
      options->pluginPath = arg;
    }
  }
  // beatBpm stays 0 unless --beat was given, because --beat itself refuses 0.
  if (!options->audioPath.empty() && options->beatBpm != 0) {
    *error = "--audio and --beat cannot be used together";
    return false;
  }
  if (options->pluginPath.empty()) {
    *error = "no plug-in DLL given";
    return false;
  }
  // Only the two options that change a run's order are refused with --config; the others are
  // accepted and have no effect here.
  if (options->config && (options->configFirst || options->destroyParentFirst)) {
    *error = "--config runs no visualisation; it cannot be combined with a run's options";
    return false;
  }
  return true;
}

// One string literal, so the pointer stays valid for the whole program.
const char* UsageText() {
  return "usage: vishost [options] PLUGIN.dll\n"
         "Runs a visualisation plug-in the way the media player does: Init, then\n"
         "Render every delayMs on one visualisation thread, then Quit.\n"
         "  --frames N      stop after N Render calls (default: until the window closes)\n"
         "  --config        call Config instead of running the visualisation\n"
         "  --answer A      answer the plug-in's next question box: yes, no, ok or cancel\n"
         "                  (repeatable, in order); implies --headless\n"
         "  --headless      answer every box: queued answers first, then OK for a box\n"
         "                  without a choice and No/Cancel for a question\n"
         "  --log FILE      record boxes, entry-point results and timings\n"
         "  --capture FILE  save the plug-in's window as a .bmp after the last frame\n"
         "  --timeout S     give up after S seconds (exit status 5)\n"
         "  --audio FILE    play a WAV or Ogg Vorbis file and hand the plug-in its\n"
         "                  waveform and spectrum (default: a synthetic drifting chord)\n"
         "  --beat BPM      play a kick drum at BPM beats a minute instead\n"
         "  --mute          feed the music without playing it through the system\n"
         "  --trace-pixels  log the colour at the centre of the plug-in's window after\n"
         "                  every frame\n"
         "  --trace-memory  log the process's private bytes and working set before\n"
         "                  Init, after it and at their peaks over the run\n"
         "  --render-thread same|other|per-track\n"
         "                  call Render on the Init thread (the player's way), on one\n"
         "                  other thread, or on a new thread for every track while the\n"
         "                  Init thread serves its messages\n"
         "  --track-seconds S  per-track: S seconds a track, half a second between (4)\n"
         "  --render-every MS  call Render every MS ms instead of delayMs (13: one\n"
         "                  576-sample block at 44.1 kHz)\n"
         "  --burst N       make N Render calls back to back as the run or a track starts\n"
         "  --config-first  call Config before Init\n"
         "  --destroy-parent-first  give the plug-in a parent window of the Init thread\n"
         "                  and destroy it before Quit\n"
         "  --relative-file NAME  log whether NAME resolves before Init and after it\n"
         "  --no-format-at-init  sRate and nCh are 0 at Init\n"
         "  --capture-mid FILE  also save the window after half of --frames\n"
         "  --escape-after N, --close-after N  after N Render calls press Escape in\n"
         "                  the plug-in's window, or click its close box\n"
         "exit status: 0 done, 1 usage, 2 plug-in not loadable, 3 Init failed,\n"
         "             4 Render asked to stop, 5 timed out, 6 host failure\n";
}

}  // namespace vishost
