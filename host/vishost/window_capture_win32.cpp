/*
 * Finds the plug-in's main window and captures what it shows. Both window searches run
 * EnumThreadWindows with a WindowSearch passed through the LPARAM. CaptureClientArea copies the
 * client area's place on screen into a 24-bit DIB section, then repacks its padded rows into a
 * BgrImage.
 */
#include "window_capture_win32.h"

#include <algorithm>
#include <cstdio>

namespace vishost {

namespace {

// Each enumeration has its own search. A bestArea of -1 lets even a window with an empty client
// area be chosen when it is the only candidate.
struct WindowSearch {
  HWND best = nullptr;
  long bestArea = -1;
  int count = 0;
};

BOOL CALLBACK ConsiderWindow(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  char name[16] = "";
  GetClassNameA(window, name, sizeof name);
  // "#32770" is the dialog class, so message boxes are skipped. Returning TRUE keeps the
  // enumeration going; the 16-byte buffer is enough to hold that name.
  if (!IsWindowVisible(window) || lstrcmpA(name, "#32770") == 0) return TRUE;
  RECT client;
  if (!GetClientRect(window, &client)) return TRUE;
  // GetClientRect puts left and top at 0, so right times bottom is the area.
  long area = static_cast<long>(client.right) * client.bottom;
  // A strict comparison means that, on a tie, the window enumerated first stays.
  if (area > search->bestArea) {
    search->best = window;
    search->bestArea = area;
  }
  return TRUE;
}

BOOL CALLBACK CountWindow(HWND, LPARAM param) {
  ++reinterpret_cast<WindowSearch*>(param)->count;
  return TRUE;
}

}  // namespace

HWND FindPluginWindow(DWORD threadId) {
  WindowSearch search;
  EnumThreadWindows(threadId, ConsiderWindow, reinterpret_cast<LPARAM>(&search));
  return search.best;
}

int CountThreadWindows(DWORD threadId) {
  WindowSearch search;
  EnumThreadWindows(threadId, CountWindow, reinterpret_cast<LPARAM>(&search));
  return search.count;
}

bool CaptureClientArea(HWND window, BgrImage* image, std::string* error) {
  RECT client;
  if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0) {
    *error = "the plug-in's window has no client area";
    return false;
  }
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  int width = client.right, height = client.bottom;

  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom row first, as .bmp stores it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = memory != nullptr && bitmap != nullptr;
  if (ok) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    ok = BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY) != 0;
    // Flushes pending GDI work so the blit has finished before the DIB bits are read.
    GdiFlush();
    SelectObject(memory, previous);
  }
  if (ok) {
    image->width = width;
    image->height = height;
    image->pixels.resize(static_cast<size_t>(width) * height * 3);
    size_t stride = static_cast<size_t>(width) * 3;
    // DIB rows are padded to 4 bytes. For example, width 5 gives a stride of 15 and rowBytes of
    // 16.
    size_t rowBytes = (stride + 3) & ~static_cast<size_t>(3);
    const auto* source = static_cast<const uint8_t*>(bits);
    for (int row = 0; row < height; ++row) {
      std::copy(source + row * rowBytes, source + row * rowBytes + stride,
                image->pixels.begin() + row * stride);
    }
  } else {
    *error = "copying the window's pixels from the screen failed";
  }
  // Frees the GDI objects whether or not the capture succeeded.
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (memory != nullptr) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ok;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose is checked too, because buffered data can fail to write only at close.
  return std::fclose(file) == 0 && ok;
}

}  // namespace vishost
