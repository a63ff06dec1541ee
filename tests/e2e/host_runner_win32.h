// Runs vishost.exe as a separate process, the way a user or the Makefile
// does, and hands back its exit status, its output and its parsed log.
#pragma once

#include <string>
#include <vector>

#include "bmp_file.h"
#include "host_log.h"

namespace vishost::testing {

struct HostRun {
  int exitCode = -1;
  bool timedOut = false;
  std::string out;  // stdout
  std::string err;  // stderr
  std::vector<LogEvent> events;
};

struct Box {
  std::string caption;
  std::string text;
  std::string style;
  std::string answer;
  bool operator==(const Box& other) const {
    return caption == other.caption && text == other.text && style == other.style &&
           answer == other.answer;
  }
};

// Runs vishost with `args` (the plug-in path among them) in the folder
// `work`, which also takes the run's output files; the log goes to
// work\vishost.log and is parsed.
// Extra environment as NAME=VALUE. A process still running after
// `limitSeconds` is killed and reported as timed out. `exe` names another
// host program (vishost-2gb.exe); empty: vishost.exe.
HostRun RunHost(const std::vector<std::string>& args, const std::string& work,
                int limitSeconds = 180, const std::vector<std::string>& environment = {},
                const std::string& exe = "");

std::vector<Box> BoxesOf(const HostRun& run);
// The first event of that kind, or null.
// One field of the first event of a kind, or a text saying what is missing.
std::string Field(const HostRun& run, const std::string& kind, const std::string& name);
const LogEvent* FindEvent(const HostRun& run, const std::string& kind,
                          const std::string& phase = "");
// The names of the events in order, for checking the calling order.
std::vector<std::string> EventKinds(const HostRun& run);

std::string ReadWholeFile(const std::string& path);
bool ReadCapture(const std::string& path, BgrImage* image);

// The built files, as Windows paths.
std::string VishostExe();
// The copy linked without the large-address flag: 2 GiB of address space.
std::string Vishost2GbExe();

// A path with forward slashes (as the build gives them) as Windows writes it.
std::string Backslashed(std::string path);
std::string FakePlugin(const std::string& behaviour);  // e.g. "draws"

std::ostream& operator<<(std::ostream& out, const Box& box);

}  // namespace vishost::testing
