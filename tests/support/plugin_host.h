// A stand-in host for the plug-in tests: loads the real DLL as a media player
// does, drives it through its records, and answers its real message boxes.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "support/bitmap_builder.h"
#include "plugin/vis_records.h"

namespace kelvara::testing {

// A message box as the user saw it, its MB_* style read back from its
// buttons and icon.
struct SeenBox {
  HWND owner;
  std::string text;
  std::string caption;
  unsigned style;
};

// While alive, every message box that activates on this thread is recorded
// and answered: with the next queued button, or No (Yes/No boxes) or OK.
// A CBT hook sees the DLL's real dialogs, which the test seams cannot reach.
class BoxAnswerer {
 public:
  BoxAnswerer() {
    current_ = this;
    hook_ = SetWindowsHookExA(WH_CBT, &BoxAnswerer::Hook, nullptr, GetCurrentThreadId());
    EXPECT_NE(hook_, nullptr) << "cannot hook this thread's windows";
  }
  ~BoxAnswerer() {
    if (hook_) UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  void QueueAnswer(int buttonId) { answers_.push_back(buttonId); }
  const std::vector<SeenBox>& boxes() const { return boxes_; }
  void Clear() { boxes_.clear(); }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    HWND window = reinterpret_cast<HWND>(wParam);
    if (current_ && code == HCBT_ACTIVATE) {
      char className[16] = {};
      GetClassNameA(window, className, sizeof(className));
      if (lstrcmpA(className, "#32770") == 0) current_->Answer(window);
    } else if (current_ && code == HCBT_DESTROYWND) {
      current_->answered_.erase(window);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static unsigned ButtonStyle(HWND dialog) {
    auto has = [dialog](int id) { return GetDlgItem(dialog, id) != nullptr; };
    if (has(IDYES) && has(IDNO)) return has(IDCANCEL) ? MB_YESNOCANCEL : MB_YESNO;
    if (has(IDABORT)) return MB_ABORTRETRYIGNORE;
    if (has(IDRETRY)) return MB_RETRYCANCEL;
    return has(IDOK) && has(IDCANCEL) ? MB_OKCANCEL : MB_OK;
  }

  // The icon, told apart by the shared system icon the box shows; one we do
  // not know never equals an expected style.
  static unsigned IconStyle(HICON icon) {
    if (!icon) return 0;
    if (icon == LoadIconA(nullptr, IDI_HAND)) return MB_ICONSTOP;
    if (icon == LoadIconA(nullptr, IDI_QUESTION)) return MB_ICONQUESTION;
    if (icon == LoadIconA(nullptr, IDI_EXCLAMATION)) return MB_ICONEXCLAMATION;
    if (icon == LoadIconA(nullptr, IDI_ASTERISK)) return MB_ICONINFORMATION;
    return 0x80000000u;
  }

  static BOOL CALLBACK CollectPart(HWND child, LPARAM context) {
    auto* box = reinterpret_cast<std::pair<std::string, HICON>*>(context);
    char text[2048] = {};
    GetClassNameA(child, text, sizeof(text));
    if (lstrcmpiA(text, "Static") != 0) return TRUE;
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    if ((style & SS_TYPEMASK) == SS_ICON) {
      // The box is not shown yet when it activates: look at the control's
      // own visibility flag. A box without an icon may keep a hidden one.
      if (style & WS_VISIBLE)
        box->second = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
      return TRUE;
    }
    GetWindowTextA(child, text, sizeof(text));
    if (text[0] && box->first.empty()) box->first = text;
    return TRUE;
  }

  void Answer(HWND dialog) {
    // A box may be activated again before it has read the answer.
    if (!answered_.insert(dialog).second) return;
    char caption[256] = {};
    GetWindowTextA(dialog, caption, sizeof(caption));
    std::pair<std::string, HICON> parts{"", nullptr};
    EnumChildWindows(dialog, &CollectPart, reinterpret_cast<LPARAM>(&parts));
    const unsigned style = ButtonStyle(dialog) | IconStyle(parts.second);
    boxes_.push_back({GetWindow(dialog, GW_OWNER), parts.first, caption, style});
    int answer = (style & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    }
    // Posted, so the box's own modal loop picks it up once it runs.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, answer)));
  }

  static inline BoxAnswerer* current_ = nullptr;
  HHOOK hook_ = nullptr;
  std::vector<SeenBox> boxes_;
  std::deque<int> answers_;
  std::set<HWND> answered_;
};

// A 24-bit bottom-up BMP of one colour.
inline std::string SolidBitmap(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
  BitmapLayout layout;
  layout.width = width;
  layout.height = height;
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height));
  for (auto& row : rows)
    for (int i = 0; i < 3 * width; ++i) row.push_back(i % 3 == 0 ? blue : i % 3 == 1 ? green : red);
  layout.pixels = PadRows(rows);
  return BuildBitmap(layout);
}

// The path the build left the plug-in at, as Wine reads it.
inline std::string BuiltPluginPath() {
  return KELVARA_PLUGIN_DLL;
}

// The plug-in loaded as a host loads it: LoadLibraryA, the export, module 0,
// and the host's fields filled in.
class LoadedPlugin {
 public:
  LoadedPlugin() = default;
  ~LoadedPlugin() { Unload(); }
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  // False (with a test failure) if the library or its records are missing.
  bool Load(const std::string& path, HWND parentWindow = nullptr) {
    Unload();
    library_ = LoadLibraryA(path.c_str());
    if (!library_) {
      ADD_FAILURE() << "LoadLibraryA(" << path << ") failed, error " << GetLastError();
      return false;
    }
    auto getHeader = reinterpret_cast<VisHeader*(__cdecl*)()>(
        reinterpret_cast<void*>(GetProcAddress(library_, "winampVisGetHeader")));
    header_ = getHeader ? getHeader() : nullptr;
    module_ = header_ ? header_->getModule(0) : nullptr;
    if (!module_) {
      ADD_FAILURE() << "no winampVisGetHeader export or no module record";
      return false;
    }
    module_->parentWindow = parentWindow;
    module_->instance = library_;
    return true;
  }
  void Unload() {
    if (library_) FreeLibrary(library_);
    library_ = nullptr;
    header_ = nullptr;
    module_ = nullptr;
  }

  HMODULE library() const { return library_; }
  VisHeader* header() const { return header_; }
  VisModule* module() const { return module_; }
  void Config() { module_->config(module_); }
  int Init() { return module_->init(module_); }
  int Render() { return module_->render(module_); }
  void Quit() { module_->quit(module_); }

 private:
  HMODULE library_ = nullptr;
  VisHeader* header_ = nullptr;
  VisModule* module_ = nullptr;
};

// The windows of this thread; only the rendering windows when `renderOnly`.
using FoundWindows = std::pair<std::vector<HWND>, bool>;
inline BOOL CALLBACK CollectWindow(HWND window, LPARAM context) {
  auto* found = reinterpret_cast<FoundWindows*>(context);
  char className[64] = {};
  GetClassNameA(window, className, sizeof(className));
  if (!found->second || lstrcmpA(className, "OpenGLRenderingWindowClass") == 0)
    found->first.push_back(window);
  return TRUE;
}
inline std::vector<HWND> ThreadWindows(bool renderOnly) {
  FoundWindows found{{}, renderOnly};
  EnumThreadWindows(GetCurrentThreadId(), &CollectWindow, reinterpret_cast<LPARAM>(&found));
  return found.first;
}
inline std::vector<HWND> RenderWindows() {
  return ThreadWindows(true);
}
inline int ThreadWindowCount() {
  return static_cast<int>(ThreadWindows(false).size());
}

}  // namespace kelvara::testing
