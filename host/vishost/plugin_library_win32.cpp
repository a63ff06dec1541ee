/*
 * Loads a visualisation plug-in DLL by its full path and checks it step by step: the header getter
 * export exists, the header version matches, and module 0 has Init, Render and Quit entries.
 * LoadPlugin first resets the LoadedPlugin and fills in fullPath. It sets library, header and
 * module only when every check passes. On any failure it frees the library and writes a one-line
 * reason into `error`. SystemErrorText turns the Win32 error code from a failed load into the
 * readable text used in those reasons.
 */
#include "plugin_library_win32.h"

#include <cstdio>

namespace vishost {

std::string SystemErrorText(DWORD code) {
  char buffer[512] = "";
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, buffer, sizeof buffer, nullptr);
  // Trims trailing line breaks, spaces and periods so the text reads cleanly before " (error N)".
  // For example, a message ending in ".\r\n" loses all three characters.
  while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r' ||
                        buffer[length - 1] == ' ' || buffer[length - 1] == '.')) {
    buffer[--length] = '\0';
  }
  char text[600];
  // When FormatMessage finds no text, length is 0 and "unknown error" is used, so the code number
  // is still reported.
  std::snprintf(text, sizeof text, "%s (error %lu)", length > 0 ? buffer : "unknown error",
                static_cast<unsigned long>(code));
  return text;
}

bool LoadPlugin(const std::string& path, LoadedPlugin* plugin, std::string* error) {
  *plugin = LoadedPlugin();
  // A full path with backslashes: plug-ins find their data beside the file
  // they were loaded from (GetModuleFileName) and look for the last backslash.
  char full[MAX_PATH];
  DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  // GetFullPathNameA returns 0 on failure, or the needed size when the buffer is too small; in
  // both cases the path is kept as given.
  plugin->fullPath = (length > 0 && length < sizeof full) ? full : path;

  // Checked before LoadLibrary so that a missing file gets a plain "no such file" reason instead
  // of system error text.
  if (GetFileAttributesA(plugin->fullPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
    *error = "cannot load plug-in '" + plugin->fullPath + "': no such file";
    return false;
  }
  // No "cannot find DLL" dialog from the system; the host reports it itself.
  UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE library = LoadLibraryA(plugin->fullPath.c_str());
  // The error is read before SetErrorMode runs, so the restoring call cannot overwrite it.
  DWORD loadError = GetLastError();
  SetErrorMode(previousMode);
  if (library == nullptr) {
    *error = "cannot load plug-in '" + plugin->fullPath + "': " + SystemErrorText(loadError);
    return false;
  }

  auto getHeader = reinterpret_cast<VisGetHeaderFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, kVisGetHeaderName)));
  const char* problem = nullptr;
  char detail[160] = "";
  VisHeader* header = nullptr;
  VisModule* module = nullptr;
  // The chain stops at the first failed check, so header and module are only dereferenced after
  // their null checks pass.
  if (getHeader == nullptr) {
    problem = "is not a visualisation plug-in: it does not export winampVisGetHeader";
  } else if ((header = getHeader()) == nullptr) {
    problem = "returned no header from winampVisGetHeader";
  } else if (header->version != kVisHeaderVersion) {
    // `detail` stays in scope until `problem` is copied into the error message below.
    std::snprintf(detail, sizeof detail,
                  "has header version 0x%x; this host speaks version 0x%x only",
                  static_cast<unsigned>(header->version), kVisHeaderVersion);
    problem = detail;
  } else if (header->getModule == nullptr) {
    problem = "has no module getter in its header";
  } else if ((module = header->getModule(0)) == nullptr) {
    problem = "returned no module from GetModule(0)";
  } else if (module->init == nullptr || module->render == nullptr || module->quit == nullptr) {
    problem = "has a module without Init, Render or Quit";
  }
  if (problem != nullptr) {
    *error = "plug-in '" + plugin->fullPath + "' " + problem;
    // On failure the plugin keeps only fullPath; its other fields stay null from the reset at the
    // top.
    FreeLibrary(library);
    return false;
  }
  plugin->library = library;
  plugin->header = header;
  plugin->module = module;
  return true;
}

}  // namespace vishost
