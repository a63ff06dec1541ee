/*
 * Gives the plug-in tests a host. LoadedPlugin loads the DLL, gets its header through the
 * `winampVisGetHeader` export, takes module 0 and fills in the host's fields. BoxAnswerer puts a
 * CBT hook on its own thread. For each dialog-class window that activates there, it records the
 * owner, text, caption and an MB_* style rebuilt from the controls, then posts a button click. The
 * hook reaches the answerer through one global pointer that the latest constructor sets and the
 * destructor clears, so answerers must not overlap. The other helpers write solid-colour BMP files
 * and list the calling thread's windows.
 */
#include "plugin_host.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kelvara::testing {
namespace {

BoxAnswerer* g_answerer = nullptr;

bool HasButton(HWND dialog, int id) {
  return GetDlgItem(dialog, id) != nullptr;
}

// The order of checks matters. A Yes/No/Cancel box also has Cancel, and an Abort/Retry/Ignore box
// also has Retry, so the more specific sets are tested first. Anything left with only OK becomes
// MB_OK.
unsigned ButtonStyle(HWND dialog) {
  bool yes = HasButton(dialog, IDYES), no = HasButton(dialog, IDNO);
  bool ok = HasButton(dialog, IDOK), cancel = HasButton(dialog, IDCANCEL);
  if (yes && no) return cancel ? MB_YESNOCANCEL : MB_YESNO;
  if (HasButton(dialog, IDABORT)) return MB_ABORTRETRYIGNORE;
  if (HasButton(dialog, IDRETRY)) return MB_RETRYCANCEL;
  if (ok && cancel) return MB_OKCANCEL;
  return MB_OK;
}

// The icon, told apart by the shared system icon the box shows.
unsigned IconStyle(HICON icon) {
  if (!icon) return 0;
  // With a null instance, LoadIconA returns the shared system handle, so equal handles identify
  // the icon without comparing pixels.
  if (icon == LoadIconA(nullptr, IDI_HAND)) return MB_ICONSTOP;
  if (icon == LoadIconA(nullptr, IDI_QUESTION)) return MB_ICONQUESTION;
  if (icon == LoadIconA(nullptr, IDI_EXCLAMATION)) return MB_ICONEXCLAMATION;
  if (icon == LoadIconA(nullptr, IDI_ASTERISK)) return MB_ICONINFORMATION;
  return 0x80000000u;  // an icon we do not know: never equal to an expected style
}

struct DialogParts {
  std::string text;
  HICON icon = nullptr;
};

BOOL CALLBACK CollectPart(HWND child, LPARAM context) {
  auto* parts = reinterpret_cast<DialogParts*>(context);
  char className[32] = {};
  GetClassNameA(child, className, sizeof(className));
  // Only Static children carry the icon and the message text; buttons and other classes are
  // skipped.
  if (lstrcmpiA(className, "Static") != 0) return TRUE;
  LONG style = GetWindowLongA(child, GWL_STYLE);
  if ((style & SS_TYPEMASK) == SS_ICON) {
    // The box is not shown yet when it activates: look at the control's
    // own visibility flag. A box without an icon may keep a hidden one.
    if (style & WS_VISIBLE)
      parts->icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    return TRUE;
  }
  char text[2048] = {};
  GetWindowTextA(child, text, sizeof(text));
  // The first non-empty static text wins, and later statics never overwrite it.
  if (text[0] && parts->text.empty()) parts->text = text;
  return TRUE;
}

}  // namespace

// The hook covers only the constructing thread, so boxes raised on other threads are neither
// recorded nor answered. This is why RunCycle builds its answerer on the cycle's own thread.
BoxAnswerer::BoxAnswerer() : hook_(nullptr) {
  g_answerer = this;
  hook_ = SetWindowsHookExA(WH_CBT, &BoxAnswerer::Hook, nullptr, GetCurrentThreadId());
  EXPECT_NE(hook_, nullptr) << "cannot hook this thread's windows";
}

BoxAnswerer::~BoxAnswerer() {
  if (hook_) UnhookWindowsHookEx(hook_);
  g_answerer = nullptr;
}

LRESULT CALLBACK BoxAnswerer::Hook(int code, WPARAM wParam, LPARAM lParam) {
  if (g_answerer) {
    HWND window = reinterpret_cast<HWND>(wParam);
    // HCBT_ACTIVATE arrives before the box is activated; "#32770" is the system dialog class that
    // message boxes use.
    if (code == HCBT_ACTIVATE) {
      char className[16] = {};
      GetClassNameA(window, className, sizeof(className));
      if (lstrcmpA(className, "#32770") == 0) g_answerer->Answer(window);
    } else if (code == HCBT_DESTROYWND) {
      // Forgetting the handle on destruction lets a later box that reuses the same HWND value be
      // answered again.
      g_answerer->answered_.erase(window);
    }
  }
  // Always passes the event on and returns its result. A nonzero return from a CBT hook would
  // cancel the activation or destruction.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void BoxAnswerer::Answer(HWND dialog) {
  // A box may be activated again before it has read the answer.
  if (!answered_.insert(dialog).second) return;

  char caption[256] = {};
  GetWindowTextA(dialog, caption, sizeof(caption));
  DialogParts parts;
  EnumChildWindows(dialog, &CollectPart, reinterpret_cast<LPARAM>(&parts));
  unsigned style = ButtonStyle(dialog) | IconStyle(parts.icon);
  boxes_.push_back({GetWindow(dialog, GW_OWNER), parts.text, caption, style});

  // With an empty queue, a box whose type is exactly MB_YESNO gets No, and every other type gets
  // OK. Queued answers are used in order, one per box.
  int answer = (style & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  // Posted, so the box's own modal loop picks it up once it runs.
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, answer)));
}

std::string SolidBitmap(int width, int height, unsigned char red, unsigned char green,
                        unsigned char blue) {
  // Each row is padded to a multiple of four bytes. Width 64 gives 192 bytes and needs no padding;
  // width 5 gives 15, rounded up to 16. The padding bytes stay zero from the string's initial
  // fill.
  int stride = (width * 3 + 3) & ~3;
  uint32_t pixelBytes = static_cast<uint32_t>(stride * height);
  // 54 bytes is the 14-byte file header plus the 40-byte info header. A 64 x 48 image makes 9216
  // pixel bytes and a file of 9270 bytes.
  std::string bytes(54 + pixelBytes, '\0');
  auto put16 = [&](size_t at, uint32_t value) {
    bytes[at] = static_cast<char>(value & 0xff);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xff);
  };
  auto put32 = [&](size_t at, uint32_t value) {
    put16(at, value & 0xffff);
    put16(at + 2, value >> 16);
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, static_cast<uint32_t>(bytes.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  // A positive height marks the rows as stored bottom-up. Compression at offset 30 stays zero,
  // which means uncompressed RGB.
  put32(22, static_cast<uint32_t>(height));
  put16(26, 1);
  put16(28, 24);
  put32(34, pixelBytes);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      size_t at = 54 + static_cast<size_t>(y * stride + x * 3);
      // Pixels are stored blue, green, red, so the arguments are written in reverse order.
      bytes[at] = static_cast<char>(blue);
      bytes[at + 1] = static_cast<char>(green);
      bytes[at + 2] = static_cast<char>(red);
    }
  }
  return bytes;
}

std::string BuiltPluginPath() {
  return KELVARA_PLUGIN_DLL;
}

bool LoadedPlugin::Load(const std::string& path, HWND parentWindow) {
  // Frees any library loaded before. If a later step fails, library_ stays set and is freed by the
  // next Unload or by the destructor.
  Unload();
  library_ = LoadLibraryA(path.c_str());
  if (!library_) {
    ADD_FAILURE() << "LoadLibraryA(" << path << ") failed, error " << GetLastError();
    return false;
  }
  using GetHeader = VisHeader*(__cdecl*)();
  auto getHeader = reinterpret_cast<GetHeader>(
      reinterpret_cast<void*>(GetProcAddress(library_, "winampVisGetHeader")));
  if (!getHeader) {
    ADD_FAILURE() << "no winampVisGetHeader export";
    return false;
  }
  header_ = getHeader();
  module_ = header_ ? header_->getModule(0) : nullptr;
  if (!module_) {
    ADD_FAILURE() << "no module record";
    return false;
  }
  module_->parentWindow = parentWindow;
  module_->instance = library_;
  return true;
}

// header_ and module_ point into the mapped image, so they are cleared together with it. Calling
// this twice does nothing the second time.
void LoadedPlugin::Unload() {
  if (library_) FreeLibrary(library_);
  library_ = nullptr;
  header_ = nullptr;
  module_ = nullptr;
}

namespace {
BOOL CALLBACK CollectRenderWindow(HWND window, LPARAM context) {
  char className[64] = {};
  GetClassNameA(window, className, sizeof(className));
  // Case-sensitive match on the exact class name.
  if (lstrcmpA(className, "OpenGLRenderingWindowClass") == 0)
    reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
  return TRUE;
}

BOOL CALLBACK CountWindow(HWND, LPARAM context) {
  ++*reinterpret_cast<int*>(context);
  return TRUE;
}
}  // namespace

// EnumThreadWindows visits only the calling thread's top-level windows, so child windows are
// neither listed here nor counted by ThreadWindowCount.
std::vector<HWND> RenderWindows() {
  std::vector<HWND> windows;
  EnumThreadWindows(GetCurrentThreadId(), &CollectRenderWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

int ThreadWindowCount() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), &CountWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

}  // namespace kelvara::testing
