/*
 * Builds the run log's line format and reads it back. LogLine appends " name=value" fields after
 * an event word, and text values pass through QuoteLogText. ParseLogLine and ReadQuoted reverse
 * that, unescaping quoted values into a map, and ParseLog splits a whole text into lines. HostLog
 * writes finished lines to a file and flushes after each one.
 */
#include "host_log.h"

#include <cstdlib>

namespace vishost {

// Bytes are handled as unsigned, so bytes 0x80 and above pass through unchanged, and only 0x00 to
// 0x1f and 0x7f are escaped.
std::string QuoteLogText(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Example: the byte 0x1b becomes \x1b, written with lowercase digits.
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

// Every field is written as " name=value".
LogLine& LogLine::Field(const char* name, const std::string& value) {
  line_ += ' ';
  line_ += name;
  line_ += '=';
  line_ += value;
  return *this;
}

LogLine& LogLine::Text(const char* name, const std::string& value) {
  return Field(name, QuoteLogText(value));
}

LogLine& LogLine::Int(const char* name, long long value) {
  return Field(name, std::to_string(value));
}

LogLine& LogLine::Hex(const char* name, unsigned value) {
  char buffer[16];
  // Example: 36 is written as 0x24.
  std::snprintf(buffer, sizeof buffer, "0x%x", value);
  return Field(name, buffer);
}

LogLine& LogLine::Millis(const char* name, double ms) {
  char buffer[32];
  // Always three decimals: 812.3414 becomes 812.341.
  std::snprintf(buffer, sizeof buffer, "%.3f", ms);
  return Field(name, buffer);
}

LogLine& LogLine::Word(const char* name, const char* word) {
  return Field(name, word);
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted value starting at line[*pos] == '"'; leaves *pos after the
// closing quote.
bool ReadQuoted(const std::string& line, size_t* pos, std::string* out) {
  // A missing closing quote, an escape cut off at the end, or any escape other than the five named
  // ones and \xHH fails the whole value. Hex digits are accepted in either case.
  size_t i = *pos + 1;
  out->clear();
  while (i < line.size()) {
    char c = line[i++];
    if (c == '"') {
      *pos = i;
      return true;
    }
    if (c != '\\') {
      *out += c;
      continue;
    }
    if (i >= line.size()) return false;
    char e = line[i++];
    switch (e) {
      case '\\':
      case '"':
        *out += e;
        break;
      case 'n':
        *out += '\n';
        break;
      case 'r':
        *out += '\r';
        break;
      case 't':
        *out += '\t';
        break;
      case 'x': {
        if (i + 2 > line.size()) return false;
        int high = HexDigit(line[i]), low = HexDigit(line[i + 1]);
        if (high < 0 || low < 0) return false;
        *out += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return false;
}

}  // namespace

// The event word runs up to the first space, must not be empty and must hold no '='. A line with
// no space is an event with no fields. If a name repeats, the later value replaces the earlier
// one. Example: "init result=0 ms=812.341" gives event init with fields result=0 and ms=812.341.
bool ParseLogLine(const std::string& line, LogEvent* out) {
  out->event.clear();
  out->fields.clear();
  size_t pos = line.find(' ');
  out->event = line.substr(0, pos);
  if (out->event.empty() || out->event.find('=') != std::string::npos) return false;
  while (pos != std::string::npos && pos < line.size()) {
    // After a quoted value the next character must be a space, so text such as a="x"y is rejected.
    if (line[pos] != ' ') return false;
    ++pos;
    size_t equals = line.find('=', pos);
    if (equals == std::string::npos || equals == pos) return false;
    std::string name = line.substr(pos, equals - pos);
    if (name.find(' ') != std::string::npos) return false;
    pos = equals + 1;
    std::string value;
    // A bare value ends at the next space and may be empty, as in "a=" at the end of a line.
    if (pos < line.size() && line[pos] == '"') {
      if (!ReadQuoted(line, &pos, &value)) return false;
    } else {
      size_t end = line.find(' ', pos);
      value = line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      pos = end;
    }
    out->fields[name] = value;
  }
  return true;
}

std::vector<LogEvent> ParseLog(const std::string& text) {
  std::vector<LogEvent> events;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // A trailing carriage return is dropped so logs with CRLF line ends parse too; an empty line
    // fails ParseLogLine and is skipped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    LogEvent event;
    if (ParseLogLine(line, &event)) events.push_back(event);
    start = end + 1;
  }
  return events;
}

HostLog::~HostLog() {
  if (file_ != nullptr) std::fclose(file_);
}

bool HostLog::Open(const std::string& path) {
  // "wb" empties an existing file and leaves '\n' untranslated, so each line ends in a bare line
  // feed.
  file_ = std::fopen(path.c_str(), "wb");
  return file_ != nullptr;
}

void HostLog::Write(const LogLine& line) {
  if (file_ == nullptr) return;
  // Writes nothing until Open succeeds; the flush after every line is what keeps a cut-short run's
  // log complete.
  std::fputs(line.str().c_str(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

}  // namespace vishost
