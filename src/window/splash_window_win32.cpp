#include "window/splash_window.h"

namespace kelvara {
namespace {

constexpr char kClassName[] = "VarurUzirevIvorurUzodo";

}  // namespace

SplashWindow::SplashWindow(HINSTANCE instance, HWND parentWindow, int bitmapId)
    : bitmapInfo(), bitmap(nullptr), window(nullptr) {
  bitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(bitmapId));
  if (!bitmap) {
    // Without a picture there is no size to give the window and nothing to
    // paint: show nothing rather than a window of undefined size.
    return;
  }
  GetObjectA(bitmap, sizeof(BITMAP), &bitmapInfo);

  // Signed, truncating toward zero: on a screen smaller than the picture the
  // window starts off-screen and the picture is cut at the edge.
  int x = (GetSystemMetrics(SM_CXSCREEN) - bitmapInfo.bmWidth) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - bitmapInfo.bmHeight) / 2;

  // Registered at every construction; from the second one on in a process
  // this fails quietly and the class already there serves.
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof(WNDCLASSEXA);
  windowClass.lpfnWndProc = &SplashWindow::WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_MENU + 1);
  windowClass.lpszClassName = kClassName;
  RegisterClassExA(&windowClass);

  window = CreateWindowExA(WS_EX_TOOLWINDOW, kClassName, "", WS_POPUP, x, y, bitmapInfo.bmWidth,
                           bitmapInfo.bmHeight, parentWindow, nullptr, instance, nullptr);
  if (!window) return;
  SetWindowLongA(window, GWL_USERDATA, reinterpret_cast<LONG>(this));
  ShowWindow(window, SW_SHOW);
  // Loading pumps no messages, so paint now: this is the painting the user
  // sees.
  UpdateWindow(window);
}

SplashWindow::~SplashWindow() {
  if (window) DestroyWindow(window);
  if (bitmap) DeleteObject(bitmap);
}

LRESULT CALLBACK SplashWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  auto* self = reinterpret_cast<SplashWindow*>(GetWindowLongA(window, GWL_USERDATA));
  switch (message) {
    case WM_ACTIVATE:
      // Default activation would take the keyboard focus; the splash wants
      // none.
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC target = BeginPaint(window, &paint);
      if (self && self->bitmap) {
        // The whole picture, whatever the update region.
        HDC memory = CreateCompatibleDC(target);
        HGDIOBJ previous = SelectObject(memory, self->bitmap);
        BitBlt(target, 0, 0, self->bitmapInfo.bmWidth, self->bitmapInfo.bmHeight, memory, 0, 0,
               SRCCOPY);
        SelectObject(memory, previous);
        DeleteDC(memory);
      }
      EndPaint(window, &paint);
      return 0;
    }
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace kelvara
