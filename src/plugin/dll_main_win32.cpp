// The library's entry point, here for what unloading must give back.
#include <windows.h>

#include "common/platform.h"

namespace __gnu_cxx {
// The C++ runtime's own release of its memory reserve for exceptions.
void __freeres();
}  // namespace __gnu_cxx

// A player loads the plug-in when the visualisation starts and frees it when
// it stops, so whatever the library keeps for its lifetime must go back when
// it is freed, or every start leaves one more behind in the player:
// - the C++ runtime linked in sets aside, as it starts, a reserve of about
//   19 KiB for exceptions thrown when memory has run out, and never frees it;
// - the random generator's TLS slot.
// At process exit (a non-null `reserved`) the system takes everything back
// anyway, and other threads may still be running: nothing is touched then.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    kelvara::ReleaseThreadWords();
    __gnu_cxx::__freeres();
  }
  return TRUE;
}
