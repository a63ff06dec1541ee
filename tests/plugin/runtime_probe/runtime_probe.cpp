// A library built as the plug-in is built (C++ runtime and threads library
// linked in, the same release of the runtime's exception reserve at unload)
// with nothing of the plug-in in it: what it keeps per load and unload is
// what any such library keeps, the floor for the plug-in's own figure.
#include <windows.h>

#include <stdexcept>

namespace __gnu_cxx {
void __freeres();
}  // namespace __gnu_cxx

extern "C" __declspec(dllexport) int __cdecl ProbeThrows(int value) {
  try {
    if (value > 0) throw std::runtime_error("probe");
  } catch (const std::exception&) {
    return 1;
  }
  return 0;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) __gnu_cxx::__freeres();
  return TRUE;
}
