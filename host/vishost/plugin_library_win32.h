// Loading a visualisation plug-in DLL the way the player does, with a clear
// reason for each way it can fail.
#pragma once

#include <windows.h>

#include <string>

#include "vis_records.h"

namespace vishost {

struct LoadedPlugin {
  HMODULE library = nullptr;
  std::string fullPath;
  VisHeader* header = nullptr;
  VisModule* module = nullptr;
};

// LoadLibraryA, winampVisGetHeader, GetModule(0). On failure the library is
// released again and `error` says what was wrong.
bool LoadPlugin(const std::string& path, LoadedPlugin* plugin, std::string* error);

// FormatMessage text of a Win32 error code, without the trailing line break.
std::string SystemErrorText(DWORD code);

}  // namespace vishost
