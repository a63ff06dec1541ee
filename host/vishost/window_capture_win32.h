// Finding the plug-in's window and saving what it shows.
#pragma once

#include <windows.h>

#include <string>

#include "bmp_file.h"

namespace vishost {

// The plug-in's main window: of the visible top-level windows the thread
// owns (message boxes aside), the one with the largest client area.
HWND FindPluginWindow(DWORD threadId);

// Every window, visible or not, that the thread still owns.
int CountThreadWindows(DWORD threadId);

// Reads the client area as it is on screen. A GL window's pixels need not be
// in its GDI surface (PrintWindow and window-DC copies can miss what GL
// drew), so they are taken from the screen at the client area's place. Whatever covers the window
// then is captured with it; the plug-in's window stays above the host's own, which owns it.
bool CaptureClientArea(HWND window, BgrImage* image, std::string* error);

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace vishost
