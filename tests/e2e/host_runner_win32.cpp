#include "host_runner_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include <fstream>
#include <ostream>
#include <sstream>

namespace vishost::testing {

std::string Backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

namespace {

std::string Quote(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

HANDLE InheritableFile(const std::string& path) {
  SECURITY_ATTRIBUTES security = {sizeof security, nullptr, TRUE};
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &security, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The C runtime writes stdout and stderr in text mode, with CR LF.
std::string WithoutCarriageReturns(std::string text) {
  size_t kept = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) text[kept++] = text[i];
  }
  text.resize(kept);
  return text;
}

// Where every program start is emulated (minutes instead of seconds), the
// test run stretches its limits by KELVARA_TIME_SCALE.
int TimeScale() {
  const char* scale = getenv("KELVARA_TIME_SCALE");
  return scale != nullptr && atoi(scale) > 1 ? atoi(scale) : 1;
}

// Wine's desktop process ends soon after the last program on its desktop
// does, and a program's first window then waits ten seconds at most for a new
// one. Emulated, starting it takes longer than that, and the window of
// whichever host started next was refused ("cannot create the host window").
// So the test program keeps a hidden window of its own for the whole run,
// made as soon as the desktop takes it; the hosts it starts find the desktop
// there.
class DesktopHold : public ::testing::Environment {
 public:
  void SetUp() override {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "KelvaraTestsDesktopHold";
    RegisterClassA(&windowClass);
    const DWORD start = GetTickCount(), limit = 180000u * static_cast<DWORD>(TimeScale());
    for (;;) {
      window_ = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr,
                                nullptr, windowClass.hInstance, nullptr);
      if (window_ != nullptr || GetTickCount() - start >= limit) break;
      // Each refused window has Wine start another desktop process; give the
      // one under way time to come up rather than start more.
      Sleep(30000);
    }
  }
  void TearDown() override {
    if (window_ != nullptr) DestroyWindow(window_);
  }

 private:
  HWND window_ = nullptr;
};
const ::testing::Environment* const kDesktopHold =
    ::testing::AddGlobalTestEnvironment(new DesktopHold);

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool ReadCapture(const std::string& path, BgrImage* image) {
  std::string bytes = ReadWholeFile(path);
  std::string error;
  return DecodeBmp24(std::vector<uint8_t>(bytes.begin(), bytes.end()), image, &error);
}

std::string VishostExe() {
  return Backslashed(VISHOST_EXE);
}

std::string Vishost2GbExe() {
  std::string exe = VishostExe();
  return exe.substr(0, exe.size() - 4) + "-2gb.exe";
}

std::string FakePlugin(const std::string& behaviour) {
  return Backslashed(std::string(FAKE_PLUGIN_DIR) + "/fake_vis_" + behaviour + ".dll");
}

HostRun RunHost(const std::vector<std::string>& args, const std::string& work, int limitSeconds,
                const std::vector<std::string>& environment, const std::string& exe) {
  HostRun run;
  std::string logPath = work + "\\vishost.log";
  std::string command = Quote(exe.empty() ? VishostExe() : exe) + " --log " + Quote(logPath);
  for (const std::string& arg : args) command += " " + Quote(arg);

  std::string outPath = work + "\\stdout.txt", errPath = work + "\\stderr.txt";
  HANDLE out = InheritableFile(outPath), err = InheritableFile(errPath);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;

  // The child gets this process's environment plus the extra variables.
  std::string block;
  for (const std::string& variable : environment) block += variable + '\0';
  char* inherited = GetEnvironmentStringsA();
  for (const char* entry = inherited; *entry != '\0'; entry += strlen(entry) + 1) {
    block += std::string(entry) + '\0';
  }
  FreeEnvironmentStringsA(inherited);
  block += '\0';

  PROCESS_INFORMATION process = {};
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, block.data(),
                                work.c_str(), &startup, &process);
  CloseHandle(out);
  CloseHandle(err);
  if (!started) {
    run.err = "CreateProcess failed for " + command;
    return run;
  }
  limitSeconds *= TimeScale();
  if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(limitSeconds) * 1000) ==
      WAIT_TIMEOUT) {
    run.timedOut = true;
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, 10000);
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  run.exitCode = static_cast<int>(code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  run.out = WithoutCarriageReturns(ReadWholeFile(outPath));
  run.err = WithoutCarriageReturns(ReadWholeFile(errPath));
  run.events = ParseLog(ReadWholeFile(logPath));
  return run;
}

std::vector<Box> BoxesOf(const HostRun& run) {
  std::vector<Box> boxes;
  for (const LogEvent& event : run.events) {
    if (event.event != "box") continue;
    auto field = [&](const char* name) {
      auto it = event.fields.find(name);
      return it == event.fields.end() ? std::string() : it->second;
    };
    boxes.push_back({field("caption"), field("text"), field("style"), field("answer")});
  }
  return boxes;
}

std::string Field(const HostRun& run, const std::string& kind, const std::string& name) {
  const LogEvent* event = FindEvent(run, kind);
  if (event == nullptr) return "(no " + kind + ")";
  auto it = event->fields.find(name);
  return it == event->fields.end() ? "(no field)" : it->second;
}

const LogEvent* FindEvent(const HostRun& run, const std::string& kind, const std::string& phase) {
  for (const LogEvent& event : run.events) {
    if (event.event != kind) continue;
    auto it = event.fields.find("phase");
    if (phase.empty() || (it != event.fields.end() && it->second == phase)) return &event;
  }
  return nullptr;
}

std::vector<std::string> EventKinds(const HostRun& run) {
  std::vector<std::string> kinds;
  for (const LogEvent& event : run.events) kinds.push_back(event.event);
  return kinds;
}

std::ostream& operator<<(std::ostream& out, const Box& box) {
  return out << "{caption " << QuoteLogText(box.caption) << ", text " << QuoteLogText(box.text)
             << ", style " << box.style << ", answer " << box.answer << "}";
}

}  // namespace vishost::testing
