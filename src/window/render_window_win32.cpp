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

bool Fails(RenderWindow::Step step) {
  return g_failStep == step;
}

void CreateError(const char* text) {
  ShowMessageBox(nullptr, text, "ERROR", kMbIconExclamation);
}

void ShutdownError(const char* text) {
  ShowMessageBox(nullptr, text, "SHUTDOWN ERROR", kMbOk | kMbIconInformation);
}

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
    : parentWindow(owner),
      fontBase(0),
      colorBits(0),
      height(0),
      width(0),
      glContext(nullptr),
      deviceContext(nullptr),
      window(nullptr),
      instance(module ? module : GetModuleHandleA(nullptr)),
      fullscreen(0) {
  SeedRandom();
}

RenderWindow::~RenderWindow() {
  DeleteFont();
}

int RenderWindow::Create(const char* title, int clientWidth, int clientHeight, int bits,
                         int fullscreenMode) {
  width = static_cast<unsigned>(clientWidth);
  height = static_cast<unsigned>(clientHeight);
  colorBits = bits;
  fullscreen = fullscreenMode;
  RECT rect = {0, 0, clientWidth, clientHeight};

  WNDCLASSA windowClass = {};
  windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
  windowClass.lpfnWndProc = &RenderWindow::WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(32517));      // IDI_WINLOGO
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  windowClass.lpszClassName = kClassName;
  if (Fails(Step::kRegisterClass) || !RegisterClassA(&windowClass)) {
    CreateError("Failed To Register The Window Class.");
    return 0;
  }
  classRegistered_ = true;

  if (fullscreen) {
    DEVMODEA mode = {};
    mode.dmSize = kDevModeSize;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = static_cast<DWORD>(clientWidth);
    mode.dmPelsHeight = static_cast<DWORD>(clientHeight);
    mode.dmBitsPerPel = static_cast<DWORD>(colorBits);
    LONG result = Fails(Step::kChangeDisplayMode) ? DISP_CHANGE_BADMODE
                                                  : ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
    if (result != DISP_CHANGE_SUCCESSFUL) {
      int answer = ShowMessageBox(nullptr,
                                  "The Requested Fullscreen Mode Is Not Supported By\n"
                                  "Your Video Card. Use Windowed Mode Instead?",
                                  "Kelvara", kMbYesNo | kMbIconExclamation);
      if (answer == kIdYes) {
        fullscreen = 0;
      } else {
        // The display was never switched and no window exists; leave nothing
        // registered, so that a later Create can start afresh, and nothing
        // for Destroy to restore.
        fullscreen = 0;
        UnregisterClassA(kClassName, instance);
        classRegistered_ = false;
        ShowMessageBox(nullptr, "Program Will Now Close.", "ERROR", kMbOk | kMbIconStop);
        return 0;
      }
    }
  }

  DWORD exStyle;
  DWORD style;
  if (fullscreen) {
    ShowCursor(FALSE);
    exStyle = WS_EX_APPWINDOW;
    style = WS_POPUP;
  } else {
    exStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW;
    style = WS_OVERLAPPEDWINDOW;
  }
  AdjustWindowRectEx(&rect, style, FALSE, exStyle);

  if (const char* failure = CreateWindowAndContext(title, style, exStyle, rect)) {
    // Whatever was obtained goes before the message shows.
    Destroy();
    CreateError(failure);
    return 0;
  }

  Resize(static_cast<unsigned>(clientWidth), static_cast<unsigned>(clientHeight));
  // From here on the window procedure finds this object; messages sent while
  // the window was being made found none and changed nothing.
  SetWindowLongA(window, GWL_USERDATA, reinterpret_cast<LONG>(this));
  BuildFont();
  return 1;
}

const char* RenderWindow::CreateWindowAndContext(const char* title, DWORD style, DWORD exStyle,
                                                 const RECT& rect) {
  if (!Fails(Step::kCreateWindow)) {
    window = CreateWindowExA(exStyle, kClassName, title, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                             0, 0, rect.right - rect.left, rect.bottom - rect.top, parentWindow,
                             nullptr, instance, nullptr);
  }
  if (!window) return "Window Creation Error.";

  if (!Fails(Step::kGetDeviceContext)) deviceContext = GetDC(window);
  if (!deviceContext) return "Can't Create A GL Device Context.";

  PIXELFORMATDESCRIPTOR descriptor = PixelFormatFor(colorBits);
  int format = Fails(Step::kChoosePixelFormat) ? 0 : ChoosePixelFormat(deviceContext, &descriptor);
  if (!format) return "Can't Find A Suitable PixelFormat.";
  if (Fails(Step::kSetPixelFormat) || !SetPixelFormat(deviceContext, format, &descriptor))
    return "Can't Set The PixelFormat.";

  if (!Fails(Step::kCreateContext)) glContext = wglCreateContext(deviceContext);
  if (!glContext) return "Can't Create A GL Rendering Context.";
  if (Fails(Step::kMakeCurrent) || !wglMakeCurrent(deviceContext, glContext))
    return "Can't Activate The GL Rendering Context.";
  return nullptr;
}

void RenderWindow::Resize(unsigned clientWidth, unsigned clientHeight) {
  if (clientHeight == 0) clientHeight = 1;
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  height = clientHeight;
  width = clientWidth;
  glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
  glOrtho(0.0, static_cast<double>(width), 0.0, static_cast<double>(height), -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
}

void RenderWindow::Show() {
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  SetFocus(window);
}

BOOL RenderWindow::Swap() {
  return SwapBuffers(deviceContext);
}

void RenderWindow::Destroy() {
  // Each handle is cleared once it has been dealt with, released or not, so
  // a second Destroy touches nothing that is already gone and restores the
  // display and the cursor no second time.
  if (fullscreen) {
    ChangeDisplaySettingsA(nullptr, 0);
    ShowCursor(TRUE);
    fullscreen = 0;
  }
  if (glContext) {
    // Only our own context is made not current: when activation failed in
    // Create there is nothing to release (and asking anyway fails, which
    // would report a failure that did not happen), and a context of the
    // host's current on this thread is not ours to drop.
    if (wglGetCurrentContext() == glContext &&
        (!wglMakeCurrent(nullptr, nullptr) || Fails(Step::kReleaseCurrent))) {
      ShutdownError("Release Of DC And RC Failed.");
    }
    if (!wglDeleteContext(glContext) || Fails(Step::kDeleteContext)) {
      ShutdownError("Release Rendering Context Failed.");
    }
    glContext = nullptr;
  }
  if (deviceContext) {
    if (!ReleaseDC(window, deviceContext) || Fails(Step::kReleaseDeviceContext)) {
      ShutdownError("Release Device Context Failed.");
    }
    deviceContext = nullptr;
  }
  if (window) {
    if (!DestroyWindow(window) || Fails(Step::kDestroyWindow)) {
      ShutdownError("Could Not Release hWnd.");
    }
    window = nullptr;
  }
  if (classRegistered_) {
    // A failed unregistration is reported once; trying again later could
    // only fail again.
    classRegistered_ = false;
    if (!UnregisterClassA(kClassName, instance) || Fails(Step::kUnregisterClass)) {
      ShutdownError("Could Not Unregister Class.");
      instance = nullptr;
    }
  }
}

void RenderWindow::BuildFont() {
  fontBase = glGenLists(kFontListCount);
  HFONT font =
      CreateFontA(-14, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                  CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Verdana");
  SelectObject(deviceContext, font);
  wglUseFontBitmapsA(deviceContext, kFontFirstChar, kFontListCount, fontBase);
  DeleteObject(font);
}

void RenderWindow::DeleteFont() {
  glDeleteLists(fontBase, kFontListCount);
}

LRESULT CALLBACK RenderWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  auto* self = reinterpret_cast<RenderWindow*>(GetWindowLongA(window, GWL_USERDATA));
  switch (message) {
    case WM_SIZE:
      if (self) self->Resize(LOWORD(lParam), HIWORD(lParam));
      return 0;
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
    case WM_SYSCOMMAND:
      if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER) return 0;
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace kelvara
