// The host's run log: one event per line, a word naming the event followed by
// name=value fields. Values that are text (captions, message texts, paths)
// are quoted, with backslash, quote, line feed, carriage return and tab
// escaped as \\ \" \n \r \t and other control bytes as \xHH, so a line
// always holds exactly one event and the exact bytes can be read back.
//
//   box caption="Kelvara" text="Run fullscreen?" style=0x24 answer=no queued=1
//   init result=0 ms=812.341
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vishost {

std::string QuoteLogText(const std::string& text);

class LogLine {
 public:
  explicit LogLine(const char* event) : line_(event) {}
  LogLine& Text(const char* name, const std::string& value);
  LogLine& Int(const char* name, long long value);
  LogLine& Hex(const char* name, unsigned value);
  LogLine& Millis(const char* name, double ms);
  LogLine& Word(const char* name, const char* word);
  const std::string& str() const { return line_; }

 private:
  LogLine& Field(const char* name, const std::string& value);
  std::string line_;
};

struct LogEvent {
  std::string event;
  std::map<std::string, std::string> fields;  // quoted values unescaped
};

// Reads one line back; false when it is not a well-formed event line.
bool ParseLogLine(const std::string& line, LogEvent* out);

// Reads every event of a whole log text; malformed lines are skipped.
std::vector<LogEvent> ParseLog(const std::string& text);

// Appends lines to a file as they happen (flushed each time), so a run that
// is cut short still leaves what it did. Without a path it writes nothing.
class HostLog {
 public:
  HostLog() = default;
  ~HostLog();
  HostLog(const HostLog&) = delete;
  HostLog& operator=(const HostLog&) = delete;

  bool Open(const std::string& path);
  void Write(const LogLine& line);
  bool enabled() const { return file_ != nullptr; }

 private:
  FILE* file_ = nullptr;
};

}  // namespace vishost
