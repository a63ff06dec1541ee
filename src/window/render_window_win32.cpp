#include "window/render_window.h"

#include <cstddef>

#include "common/platform.h"
#include "common/random.h"

namespace kelvara {
namespace {

constexpr char kClassName[] = "OpenGLRenderingWindowClass";
constexpr int kFontFirstChar = 32;
constexpr int kFontListCount = 96;

// DEVMODEA up to and including dmReserved2: the panning members that newer
// headers append are left out of the size the display driver is told.
constexpr WORD kDevModeSize = 148;

RenderWindow::Step g_failStep = RenderWindow::Step::kNone;

// The window's own request to let the context go, sent by a thread that
// needs it while the window's thread holds it.
constexpr UINT kReleaseContextMessage = WM_APP + 0x2a;
// How long a thread waits for the window's thread to answer it. A thread
// that does not serve its messages that long costs a frame, not a hang.
constexpr UINT kReleaseWaitMs = 250;

// The context of the live window, for threads that end while holding it.
HGLRC volatile g_liveContext = nullptr;

// Keeps the other users of the context out while it is held.
class LockGuard {
 public:
  explicit LockGuard(CRITICAL_SECTION* lock) : lock_(lock) { EnterCriticalSection(lock_); }
  ~LockGuard() { LeaveCriticalSection(lock_); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  CRITICAL_SECTION* lock_;
};

bool Fails(RenderWindow::Step step) {
  return g_failStep == step;
}

void CreateError(const char* text) {
  ShowMessageBox(nullptr, text, "ERROR", kMbIconExclamation);
}

void ShutdownError(const char* text) {
  ShowMessageBox(nullptr, text, "SHUTDOWN ERROR", kMbOk | kMbIconInformation);
}

// The whole monitor `window` is on (the primary one for no window).
RECT MonitorRect(HWND window) {
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  RECT rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &info))
    rect = info.rcMonitor;
  return rect;
}

constexpr DWORD kWindowedExStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW;
constexpr DWORD kFullScreenExStyle = WS_EX_APPWINDOW;

PIXELFORMATDESCRIPTOR PixelFormatFor(int bits) {
  PIXELFORMATDESCRIPTOR descriptor = {};
  descriptor.nSize = sizeof(PIXELFORMATDESCRIPTOR);
  descriptor.nVersion = 1;
  descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  descriptor.iPixelType = PFD_TYPE_RGBA;
  descriptor.cColorBits = static_cast<BYTE>(bits);
  descriptor.cDepthBits = 16;
  descriptor.iLayerType = PFD_MAIN_PLANE;
  return descriptor;
}

}  // namespace

static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "pixel format descriptor layout");
static_assert(offsetof(DEVMODEA, dmPanningWidth) == kDevModeSize, "DEVMODEA layout");

void RenderWindow::FailStepForTesting(Step step) {
  g_failStep = step;
}

RenderWindow::RenderWindow(HINSTANCE module, HWND owner)
    : parentWindow_(owner),
      fontBase_(0),
      colorBits_(0),
      height_(0),
      width_(0),
      glContext_(nullptr),
      deviceContext_(nullptr),
      window_(nullptr),
      instance_(module ? module : GetModuleHandleA(nullptr)),
      fullscreen_(0) {
  InitializeCriticalSection(&contextLock_);
  SeedRandom();
}

RenderWindow::~RenderWindow() {
  DeleteFont();
  DeleteCriticalSection(&contextLock_);
}

HGLRC RenderWindow::LiveContext() {
  return g_liveContext;
}

void RenderWindow::UseDisplaySettings(const DisplaySettings& settings) {
  settings_ = settings;
}

int RenderWindow::Create(const char* title, int clientWidth, int clientHeight, int bits,
                         int fullscreenMode) {
  // Desktop full screen changes no display mode: for everything that
  // restores one, this is a window.
  const bool desktop = fullscreenMode && settings_.fullScreen == FullScreenKind::kDesktop;
  width_ = static_cast<unsigned>(clientWidth);
  height_ = static_cast<unsigned>(clientHeight);
  colorBits_ = bits;
  fullscreen_ = desktop ? 0 : fullscreenMode;
  RECT rect = {0, 0, clientWidth, clientHeight};
  windowThread_ = GetCurrentThreadId();
  framesOnWindowThread_ = 0;
  framesElsewhere_ = 0;
  resizePending_ = 0;

  WNDCLASSA windowClass = {};
  windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
  windowClass.lpfnWndProc = &RenderWindow::WindowProcedure;
  windowClass.hInstance = instance_;
  windowClass.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(32517));      // IDI_WINLOGO
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  windowClass.lpszClassName = kClassName;
  if (Fails(Step::kRegisterClass) || !RegisterClassA(&windowClass)) {
    CreateError("Failed To Register The Window Class.");
    return 0;
  }
  classRegistered_ = true;

  if (fullscreen_) {
    DEVMODEA mode = {};
    mode.dmSize = kDevModeSize;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = static_cast<DWORD>(clientWidth);
    mode.dmPelsHeight = static_cast<DWORD>(clientHeight);
    mode.dmBitsPerPel = static_cast<DWORD>(colorBits_);
    LONG result = Fails(Step::kChangeDisplayMode) ? DISP_CHANGE_BADMODE
                                                  : ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
    if (result != DISP_CHANGE_SUCCESSFUL) {
      int answer = ShowMessageBox(nullptr,
                                  "The Requested Fullscreen Mode Is Not Supported By\n"
                                  "Your Video Card. Use Windowed Mode Instead?",
                                  "Kelvara", kMbYesNo | kMbIconExclamation);
      if (answer == kIdYes) {
        fullscreen_ = 0;
      } else {
        // The display was never switched and no window exists; leave nothing
        // registered, so that a later Create can start afresh, and nothing
        // for Destroy to restore.
        fullscreen_ = 0;
        UnregisterClassA(kClassName, instance_);
        classRegistered_ = false;
        ShowMessageBox(nullptr, "Program Will Now Close.", "ERROR", kMbOk | kMbIconStop);
        return 0;
      }
    }
  }

  DWORD exStyle;
  DWORD style;
  if (fullscreen_) {
    ShowCursor(FALSE);
    exStyle = kFullScreenExStyle;
    style = WS_POPUP;
  } else {
    exStyle = kWindowedExStyle;
    style = WS_OVERLAPPEDWINDOW;
  }
  AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  int x = 0, y = 0;
  if (desktop) {
    // The window it would have been, at the top-left corner, is where
    // leaving full screen puts it.
    windowedRect_ = {0, 0, rect.right - rect.left, rect.bottom - rect.top};
    rect = MonitorRect(parentWindow_);
    x = rect.left;
    y = rect.top;
    exStyle = kFullScreenExStyle;
    style = WS_POPUP;
    ShowCursor(FALSE);
    cursorHidden_ = true;
    desktopFullScreen_ = true;
  }

  if (const char* failure = CreateWindowAndContext(title, style, exStyle, x, y, rect)) {
    // Whatever was obtained goes before the message shows.
    Destroy();
    CreateError(failure);
    return 0;
  }

  if (settings_.vsync) SetSwapInterval();
  if (desktop) {
    Resize(static_cast<unsigned>(rect.right - rect.left),
           static_cast<unsigned>(rect.bottom - rect.top));
  } else {
    Resize(static_cast<unsigned>(clientWidth), static_cast<unsigned>(clientHeight));
  }
  // From here on the window procedure finds this object; messages sent while
  // the window was being made found none and changed nothing.
  SetWindowLongA(window_, GWL_USERDATA, reinterpret_cast<LONG>(this));
  BuildFont();
  return 1;
}

const char* RenderWindow::CreateWindowAndContext(const char* title, DWORD style, DWORD exStyle,
                                                 int x, int y, const RECT& rect) {
  if (!Fails(Step::kCreateWindow)) {
    window_ = CreateWindowExA(exStyle, kClassName, title, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                              x, y, rect.right - rect.left, rect.bottom - rect.top, parentWindow_,
                              nullptr, instance_, nullptr);
  }
  if (!window_) return "Window Creation Error.";

  if (!Fails(Step::kGetDeviceContext)) deviceContext_ = GetDC(window_);
  if (!deviceContext_) return "Can't Create A GL Device Context.";

  PIXELFORMATDESCRIPTOR descriptor = PixelFormatFor(colorBits_);
  int format = Fails(Step::kChoosePixelFormat) ? 0 : ChoosePixelFormat(deviceContext_, &descriptor);
  if (!format) return "Can't Find A Suitable PixelFormat.";
  if (Fails(Step::kSetPixelFormat) || !SetPixelFormat(deviceContext_, format, &descriptor))
    return "Can't Set The PixelFormat.";

  if (!Fails(Step::kCreateContext)) glContext_ = wglCreateContext(deviceContext_);
  if (!glContext_) return "Can't Create A GL Rendering Context.";
  g_liveContext = glContext_;
  if (Fails(Step::kMakeCurrent) || !wglMakeCurrent(deviceContext_, glContext_))
    return "Can't Activate The GL Rendering Context.";
  return nullptr;
}

void RenderWindow::Resize(unsigned clientWidth, unsigned clientHeight) {
  if (clientHeight == 0) clientHeight = 1;
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  GLint x = 0, y = 0;
  if (desktopFullScreen_) {
    // The drawing code covers width x height; in full screen that is the
    // picture's place, and the rest of the screen stays black.
    clientWidth_ = static_cast<int>(clientWidth);
    clientHeight_ = static_cast<int>(clientHeight);
    picture_ = PlacePicture(clientWidth_, clientHeight_, settings_.picture);
    x = picture_.x;
    y = picture_.y;
    clientWidth = static_cast<unsigned>(picture_.width);
    clientHeight = static_cast<unsigned>(picture_.height);
  }
  height_ = clientHeight;
  width_ = clientWidth;
  glViewport(x, y, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
  glOrtho(0.0, static_cast<double>(width_), 0.0, static_cast<double>(height_), -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
}

bool RenderWindow::BeginContextUse() {
  EnterCriticalSection(&contextLock_);
  if (useDepth_++ > 0) return useBound_;
  useBound_ = false;
  boundHere_ = false;
  if (!glContext_ || !deviceContext_) return false;
  if (wglGetCurrentContext() != glContext_) {
    // The caller's own context, if it has one, is given back at the end.
    previousContext_ = wglGetCurrentContext();
    previousDc_ = wglGetCurrentDC();
    BOOL bound = wglMakeCurrent(deviceContext_, glContext_);
    // Held by the window's thread, which kept it from its own frames.
    if (!bound && GetCurrentThreadId() != windowThread_ && AskWindowThreadToRelease())
      bound = wglMakeCurrent(deviceContext_, glContext_);
    if (!bound) return false;
    boundHere_ = true;
  }
  useBound_ = true;
  if (InterlockedExchange(&resizePending_, 0)) ResizeToClient();
  return true;
}

void RenderWindow::EndContextUse() {
  // Only a binding made by this use is undone; one found in place stays
  // with whoever made it.
  if (--useDepth_ == 0 && boundHere_) {
    const bool keep =
        GetCurrentThreadId() == windowThread_ && framesOnWindowThread_ && !framesElsewhere_;
    if (!keep && wglGetCurrentContext() == glContext_) {
      if (!previousContext_ || !wglMakeCurrent(previousDc_, previousContext_))
        wglMakeCurrent(nullptr, nullptr);
    }
    boundHere_ = false;
  }
  if (useDepth_ == 0) useBound_ = false;
  LeaveCriticalSection(&contextLock_);
}

void RenderWindow::NoteFrameThread() {
  if (GetCurrentThreadId() == windowThread_) {
    framesOnWindowThread_ = 1;
  } else if (!framesElsewhere_) {
    // From now on the window's thread lets the context go after each use
    // too; if it holds it now, the frame asks for it.
    InterlockedExchange(&framesElsewhere_, 1);
  }
}

void RenderWindow::ReleaseContextOnThisThread() {
  LockGuard guard(&contextLock_);
  if (glContext_ && wglGetCurrentContext() == glContext_) wglMakeCurrent(nullptr, nullptr);
}

bool RenderWindow::AskWindowThreadToRelease() {
  if (!window_ || !IsWindow(window_)) return false;
  DWORD_PTR answer = 0;
  return SendMessageTimeoutA(window_, kReleaseContextMessage, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG,
                             kReleaseWaitMs, &answer) != 0;
}

void RenderWindow::ResizeWithContext(unsigned clientWidth, unsigned clientHeight) {
  // The window's thread never waits here for a frame drawn on another
  // thread: the next frame makes the resize instead.
  if (!TryEnterCriticalSection(&contextLock_)) {
    InterlockedExchange(&resizePending_, 1);
    return;
  }
  if (BeginContextUse())
    Resize(clientWidth, clientHeight);
  else
    InterlockedExchange(&resizePending_, 1);
  EndContextUse();
  LeaveCriticalSection(&contextLock_);
}

void RenderWindow::ResizeToClient() {
  RECT client;
  if (!window_ || !GetClientRect(window_, &client)) return;
  Resize(static_cast<unsigned>(client.right), static_cast<unsigned>(client.bottom));
}

void RenderWindow::Show() {
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  SetFocus(window_);
}

BOOL RenderWindow::Swap() {
  const BOOL swapped = SwapBuffers(deviceContext_);
  // Frames draw over one another without a clear, and only inside the
  // picture; a fresh back buffer's bars must be made black again.
  if (desktopFullScreen_) ClearBars();
  return swapped;
}

void RenderWindow::ClearBars() {
  if (picture_.width >= clientWidth_ && picture_.height >= clientHeight_) return;
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glEnable(GL_SCISSOR_TEST);
  if (picture_.width < clientWidth_) {
    glScissor(0, 0, picture_.x, clientHeight_);
    glClear(GL_COLOR_BUFFER_BIT);
    const int right = picture_.x + picture_.width;
    glScissor(right, 0, clientWidth_ - right, clientHeight_);
    glClear(GL_COLOR_BUFFER_BIT);
  } else {
    glScissor(0, 0, clientWidth_, picture_.y);
    glClear(GL_COLOR_BUFFER_BIT);
    const int top = picture_.y + picture_.height;
    glScissor(0, top, clientWidth_, clientHeight_ - top);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
}

void RenderWindow::SetSwapInterval() {
  // The extension is announced through the WGL extension string, which
  // itself is an extension; drivers without either simply go on as before.
  using ExtensionsFunction = const char*(WINAPI*)();
  using ExtensionsArbFunction = const char*(WINAPI*)(HDC);
  using SwapIntervalFunction = BOOL(WINAPI*)(int);
  const char* extensions = nullptr;
  if (auto get = reinterpret_cast<ExtensionsArbFunction>(
          reinterpret_cast<void*>(wglGetProcAddress("wglGetExtensionsStringARB"))))
    extensions = get(deviceContext_);
  if (!ExtensionListed(extensions, "WGL_EXT_swap_control")) {
    if (auto get = reinterpret_cast<ExtensionsFunction>(
            reinterpret_cast<void*>(wglGetProcAddress("wglGetExtensionsStringEXT"))))
      extensions = get();
  }
  if (!ExtensionListed(extensions, "WGL_EXT_swap_control")) return;
  auto setInterval = reinterpret_cast<SwapIntervalFunction>(
      reinterpret_cast<void*>(wglGetProcAddress("wglSwapIntervalEXT")));
  swapIntervalSet_ = setInterval && setInterval(1);
}

void RenderWindow::SetDesktopFullScreen(bool on) {
  // A frame drawn meanwhile on another thread must not see half a change.
  LockGuard guard(&contextLock_);
  if (!window_ || settings_.fullScreen != FullScreenKind::kDesktop || on == desktopFullScreen_ ||
      IsIconic(window_))
    return;
  const DWORD visible = static_cast<DWORD>(GetWindowLongA(window_, GWL_STYLE)) & WS_VISIBLE;
  if (on) {
    GetWindowRect(window_, &windowedRect_);
    const RECT rect = MonitorRect(window_);
    desktopFullScreen_ = true;
    SetWindowLongA(window_, GWL_STYLE, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | visible);
    SetWindowLongA(window_, GWL_EXSTYLE, kFullScreenExStyle);
    SetWindowPos(window_, HWND_TOP, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    if (!cursorHidden_) ShowCursor(FALSE);
    cursorHidden_ = true;
  } else {
    const RECT rect = windowedRect_;
    desktopFullScreen_ = false;
    SetWindowLongA(window_, GWL_STYLE,
                   WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | visible);
    SetWindowLongA(window_, GWL_EXSTYLE, kWindowedExStyle);
    SetWindowPos(window_, nullptr, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOOWNERZORDER);
    if (cursorHidden_) ShowCursor(TRUE);
    cursorHidden_ = false;
  }
  // WM_SIZE comes only when the client size changed; the projection must
  // follow the mode either way.
  RECT client;
  GetClientRect(window_, &client);
  ResizeWithContext(static_cast<unsigned>(client.right), static_cast<unsigned>(client.bottom));
}

void RenderWindow::CoverMonitor() {
  LockGuard guard(&contextLock_);
  const RECT rect = MonitorRect(window_);
  SetWindowPos(window_, nullptr, rect.left, rect.top, rect.right - rect.left,
               rect.bottom - rect.top, SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
  RECT client;
  GetClientRect(window_, &client);
  ResizeWithContext(static_cast<unsigned>(client.right), static_cast<unsigned>(client.bottom));
}

void RenderWindow::Destroy() {
  // No frame or resize may run on another thread while things go.
  LockGuard guard(&contextLock_);
  // A host may destroy its own window before it calls Quit, and with it ours,
  // which it owns. Then the device context has gone with the window, and what
  // is left is released quietly: that is an ordinary shutdown, not an error.
  const bool windowGone = window_ && !IsWindow(window_);
  auto report = [windowGone](const char* text) {
    if (!windowGone) ShutdownError(text);
  };
  // Each handle is cleared once it has been dealt with, released or not, so
  // a second Destroy touches nothing that is already gone and restores the
  // display and the cursor no second time.
  if (fullscreen_) {
    ChangeDisplaySettingsA(nullptr, 0);
    ShowCursor(TRUE);
    fullscreen_ = 0;
  }
  if (cursorHidden_) {
    ShowCursor(TRUE);
    cursorHidden_ = false;
  }
  desktopFullScreen_ = false;
  if (glContext_) {
    if (g_liveContext == glContext_) g_liveContext = nullptr;
    // Only our own context is made not current: when activation failed in
    // Create there is nothing to release (and asking anyway fails, which
    // would report a failure that did not happen), and a context of the
    // host's current on this thread is not ours to drop.
    if (wglGetCurrentContext() == glContext_ &&
        (!wglMakeCurrent(nullptr, nullptr) || Fails(Step::kReleaseCurrent))) {
      report("Release Of DC And RC Failed.");
    }
    // A context current on another thread cannot be deleted: when Quit comes
    // from elsewhere, the window's thread may still hold it from its frames.
    BOOL deleted = wglDeleteContext(glContext_);
    if (!deleted && !windowGone && GetCurrentThreadId() != windowThread_ &&
        AskWindowThreadToRelease()) {
      deleted = wglDeleteContext(glContext_);
    }
    if (!deleted || Fails(Step::kDeleteContext)) {
      report("Release Rendering Context Failed.");
    }
    glContext_ = nullptr;
  }
  if (deviceContext_) {
    if (!windowGone &&
        (!ReleaseDC(window_, deviceContext_) || Fails(Step::kReleaseDeviceContext))) {
      ShutdownError("Release Device Context Failed.");
    }
    deviceContext_ = nullptr;
  }
  if (window_) {
    if (!windowGone && (!DestroyWindow(window_) || Fails(Step::kDestroyWindow))) {
      ShutdownError("Could Not Release hWnd.");
    }
    window_ = nullptr;
  }
  if (classRegistered_) {
    // A failed unregistration is reported once; trying again later could
    // only fail again.
    classRegistered_ = false;
    if (!UnregisterClassA(kClassName, instance_) || Fails(Step::kUnregisterClass)) {
      report("Could Not Unregister Class.");
      instance_ = nullptr;
    }
  }
}

void RenderWindow::BuildFont() {
  fontBase_ = glGenLists(kFontListCount);
  HFONT font =
      CreateFontA(-14, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                  CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Verdana");
  SelectObject(deviceContext_, font);
  wglUseFontBitmapsA(deviceContext_, kFontFirstChar, kFontListCount, fontBase_);
  DeleteObject(font);
}

void RenderWindow::DeleteFont() {
  glDeleteLists(fontBase_, kFontListCount);
}

LRESULT CALLBACK RenderWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  auto* self = reinterpret_cast<RenderWindow*>(GetWindowLongA(window, GWL_USERDATA));
  switch (message) {
    case WM_SIZE:
      if (self) self->ResizeWithContext(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case kReleaseContextMessage:
      // Another thread is about to draw and holds the lock on the context
      // meanwhile, so nothing here is using it.
      if (self && self->glContext_ && wglGetCurrentContext() == self->glContext_)
        wglMakeCurrent(nullptr, nullptr);
      return 1;
    case WM_PAINT: {
      // Everything is drawn by the render loop; only validate.
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_CLOSE:
      // The close box and Alt+F4 only ask to stop; the owner destroys.
      PostQuitMessage(0);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        PostQuitMessage(0);
        return 0;
      }
      break;
    case WM_SYSKEYDOWN:
      // Alt+Enter toggles desktop full screen; held down, it toggles once.
      if (self && self->settings_.fullScreen == FullScreenKind::kDesktop && wParam == VK_RETURN &&
          (lParam & (1 << 29))) {
        if (!(lParam & (1 << 30))) self->SetDesktopFullScreen(!self->desktopFullScreen_);
        return 0;
      }
      break;
    case WM_SYSCHAR:
      // The character of Alt+Enter would only make default processing beep.
      if (self && self->settings_.fullScreen == FullScreenKind::kDesktop && wParam == '\r')
        return 0;
      break;
    case WM_DISPLAYCHANGE:
      // The monitor changed its resolution under desktop full screen: cover
      // it anew. Default processing follows as for any other window.
      if (self && self->desktopFullScreen_) self->CoverMonitor();
      break;
    case WM_SYSCOMMAND:
      if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER) return 0;
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace kelvara
