// The library's entry point, here for what loading and unloading must not
// leave behind in the player.
#include <windows.h>

#include "common/platform.h"
#include "window/render_window.h"

namespace __gnu_cxx {
// The C++ runtime's own release of its memory reserve for exceptions.
void __freeres();
}  // namespace __gnu_cxx

namespace {

// Windows guarantees every process this many TLS slots (TLS_MINIMUM_AVAILABLE)
// out of the 1088 there are.
constexpr DWORD kGuaranteedTlsSlots = 64;
constexpr DWORD kTlsSlots = 1088;

// Every load of the library takes a TLS slot for the threads library that
// comes with the C++ runtime, and nothing gives it back at unload; once the
// process has no slot left, that library aborts the process on the next
// load. A player loads the plug-in at every start of the visualisation (and
// to list it), so a long session would end in a crash. When the slots left
// are down to the guaranteed few, the library pins itself: FreeLibrary no
// longer unloads it, and loading it again takes no slot.
void PinWhenTlsSlotsRunLow(HINSTANCE self) {
  const DWORD lowestFree = TlsAlloc();
  if (lowestFree != TLS_OUT_OF_INDEXES) TlsFree(lowestFree);
  if (lowestFree != TLS_OUT_OF_INDEXES && lowestFree < kTlsSlots - kGuaranteedTlsSlots) return;
  HMODULE pinned = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCSTR>(self), &pinned);
}

}  // namespace

// A player loads the plug-in when the visualisation starts and frees it when
// it stops, so whatever the library keeps for its lifetime must go back when
// it is freed, or every start leaves one more behind in the player:
// - the C++ runtime linked in sets aside, as it starts, a reserve of about
//   19 KiB for exceptions thrown when memory has run out, and never frees it;
// - the random generator's TLS slot.
// At process exit (a non-null `reserved`) the system takes everything back
// anyway, and other threads may still be running: nothing is touched then.
//
// A host thread that ends while the rendering context is current on it
// (the window's own thread keeps it between frames) lets it go here: a
// context left bound to a thread that no longer exists could be neither
// made current elsewhere nor deleted.
extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) PinWhenTlsSlotsRunLow(self);
  if (reason == DLL_THREAD_DETACH) {
    const HGLRC live = kelvara::RenderWindow::LiveContext();
    if (live && wglGetCurrentContext() == live) wglMakeCurrent(nullptr, nullptr);
  }
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    kelvara::ReleaseThreadWords();
    __gnu_cxx::__freeres();
  }
  return TRUE;
}
