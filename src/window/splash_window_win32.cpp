#include "window/splash_window.h"

#include "common/platform.h"

namespace kelvara {
namespace {

constexpr char kClassName[] = "VarurUzirevIvorurUzodo";

}  // namespace

SplashWindow::SplashWindow(HINSTANCE instance, HWND parentWindow, int bitmapId)
    : bitmapInfo(),
      bitmap(nullptr),
      window(nullptr),
      shownAt(ClockMilliseconds()),
      lastProgress(0),
      progressDone(0),
      progressTotal(0) {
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

void SplashWindow::ShowProgress(uint32_t done, uint32_t total) {
  if (!window) return;
  const uint32_t now = ClockMilliseconds();
  // A short load shows the picture alone, as it always did.
  const bool due = now - shownAt >= kSplashProgressDelayMs &&
                   (progressTotal == 0 || now - lastProgress >= 100 || done >= total);
  if (due && total > 0) {
    progressDone = done > total ? total : done;
    progressTotal = total;
    lastProgress = now;
    RECT bar = kSplashProgressBar;
    InvalidateRect(window, &bar, FALSE);
    UpdateWindow(window);
  }
  // Only the splash's own messages: the rendering window is not ready to be
  // served, and a quit request must wait for the frame pump.
  MSG message;
  for (int i = 0; i < 16 && PeekMessageA(&message, window, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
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
      if (self && self->progressTotal > 0) {
        // A white bar for what has loaded on black for the rest, framed in
        // light grey like the picture's inner edge.
        const RECT bar = kSplashProgressBar;
        const LONG inner = bar.right - bar.left - 2;
        const LONG filled = static_cast<LONG>(static_cast<uint64_t>(inner) * self->progressDone /
                                              self->progressTotal);
        const RECT frame = bar;
        const RECT done = {bar.left + 1, bar.top + 1, bar.left + 1 + filled, bar.bottom - 1};
        const RECT rest = {bar.left + 1 + filled, bar.top + 1, bar.right - 1, bar.bottom - 1};
        FillRect(target, &frame, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        FillRect(target, &done, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        FillRect(target, &rest, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      }
      EndPaint(window, &paint);
      return 0;
    }
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace kelvara
