// Small visualisation plug-ins for testing the host. One source, built once
// per behaviour (FAKE_BEHAVIOUR):
//   1 draws: asks "Draw the right half blue?" (Yes/No, question icon), says
//     "Fake plug-in starting." (OK, information icon), then draws with GL a
//     red left half and a blue (Yes) or green (No) right half
//   2 Init fails (returns 1)
//   3 Render returns 1 on its third call
//   4 GetModule(0) returns no module
//   5 Render never returns
// VISHOST_FAKE_CLOSE_OWN_AT=N closes the plug-in's window during Render call
// N, VISHOST_FAKE_CLOSE_HOST_AT=N the host's window (the parent).
// Each writes what it saw to the file named by VISHOST_FAKE_REPORT, one
// name=value per line, when Quit runs.
#include <windows.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vis_records.h"

namespace {

using vishost::VisHeader;
using vishost::VisModule;

// State shared by Init, Render and Quit. WriteReport writes most of it out, so the counters are
// only seen once Quit has run.
HINSTANCE g_instance = nullptr;
HWND g_window = nullptr;
HDC g_dc = nullptr;
HGLRC g_gl = nullptr;
bool g_rightBlue = false;
DWORD g_initThread = 0, g_renderThread = 0, g_quitThread = 0;
int g_renders = 0, g_quits = 0, g_renderThreadMismatches = 0, g_waveformChanges = 0;
int g_parentIsWindow = 0, g_instanceMatches = 0;
unsigned g_lastWaveformSum = 0;

// One name serves RegisterClassA, CreateWindowExA and UnregisterClassA, so all three refer to the
// same class.
constexpr char kClass[] = "FakeVisWindow";

// WM_CLOSE posts a quit message instead of destroying the window, so the window lives on until
// Quit destroys it. Render's message pump then sees the WM_QUIT.
[[maybe_unused]] LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  if (message == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void WriteReport() {
  char path[MAX_PATH];
  // Without the variable, no report is written.
  if (GetEnvironmentVariableA("VISHOST_FAKE_REPORT", path, sizeof path) == 0) return;
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return;
  std::fprintf(file, "init_thread=%lu\nquit_thread=%lu\nrender_thread=%lu\n",
               static_cast<unsigned long>(g_initThread), static_cast<unsigned long>(g_quitThread),
               static_cast<unsigned long>(g_renderThread));
  std::fprintf(file, "renders=%d\nquits=%d\nrender_thread_mismatches=%d\n", g_renders, g_quits,
               g_renderThreadMismatches);
  std::fprintf(file, "waveform_changes=%d\nparent_is_window=%d\ninstance_matches=%d\n",
               g_waveformChanges, g_parentIsWindow, g_instanceMatches);
  std::fprintf(file, "right_blue=%d\n", g_rightBlue ? 1 : 0);
  std::fclose(file);
}

// The box is owned by the host's window, so it is modal to that window.
void __cdecl Config(VisModule* module) {
  MessageBoxA(static_cast<HWND>(module->parentWindow), "Fake configuration.\nNothing to set.",
              "Configuration", MB_OK);
}

int __cdecl Init(VisModule* module) {
  g_initThread = GetCurrentThreadId();
  // Records whether the host handed over a live window handle; Render also uses this handle to
  // close the host's window.
  g_parentIsWindow = IsWindow(static_cast<HWND>(module->parentWindow)) ? 1 : 0;
  HMODULE self = nullptr;
  // Finds this DLL from the address of Init. The unchanged reference count means the handle needs
  // no FreeLibrary.
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&Init), &self);
  g_instanceMatches = self == static_cast<HMODULE>(module->instance) ? 1 : 0;
  // Like real plug-ins that find their data beside themselves, move the
  // working directory to the DLL's folder.
  char folder[MAX_PATH];
  // Cuts the module path back to just after its last backslash, so the folder keeps its trailing
  // separator. With no backslash, the path becomes empty.
  DWORD length = GetModuleFileNameA(self, folder, sizeof folder);
  while (length > 0 && folder[length - 1] != '\\') --length;
  folder[length] = '\0';
  SetCurrentDirectoryA(folder);
#if FAKE_BEHAVIOUR == 2
  // Fails after the directory change but before any box, window or GL context exists, so Quit
  // finds nothing to release.
  return 1;
#else
  // Only a Yes answer makes the right half blue. Any other result counts as No.
  g_rightBlue = MessageBoxA(nullptr, "Draw the right half blue?", "Fake",
                            MB_YESNO | MB_ICONQUESTION) == IDYES;
  MessageBoxA(nullptr, "Fake plug-in starting.", "Fake", MB_OK | MB_ICONINFORMATION);

  HINSTANCE instance = static_cast<HINSTANCE>(module->instance);
  g_instance = instance;
  WNDCLASSA windowClass = {};
  // A class DC stays with the window for its whole life, so the handle from GetDC and its pixel
  // format remain valid across Render calls.
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kClass;
  RegisterClassA(&windowClass);
  RECT rect = {0, 0, 320, 240};
  // Grows the rectangle by the frame and caption, so the client area comes out at 320 x 240.
  AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
  g_window = CreateWindowExA(0, kClass, "Fake visualisation", WS_OVERLAPPEDWINDOW, 0, 0,
                             rect.right - rect.left, rect.bottom - rect.top,
                             static_cast<HWND>(module->parentWindow), nullptr, instance, nullptr);
  // Each failure in Init returns 1 and leaves the later steps undone.
  if (g_window == nullptr) return 1;
  g_dc = GetDC(g_window);
  PIXELFORMATDESCRIPTOR format = {};
  format.nSize = sizeof format;
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = 24;
  // ChoosePixelFormat returns 0 when nothing matches. A format can only be set once on a window,
  // so SetPixelFormat is checked too.
  int index = ChoosePixelFormat(g_dc, &format);
  if (index == 0 || !SetPixelFormat(g_dc, index, &format)) return 1;
  g_gl = wglCreateContext(g_dc);
  // A GL context is current on one thread only, which is why Render counts calls made on a thread
  // other than Init's.
  if (g_gl == nullptr || !wglMakeCurrent(g_dc, g_gl)) return 1;
  ShowWindow(g_window, SW_SHOW);
  return 0;
#endif
}

int __cdecl Render(VisModule* module) {
  ++g_renders;
  // Keeps the thread of the first Render call only. Later calls are compared with Init's thread
  // instead.
  if (g_renderThread == 0) g_renderThread = GetCurrentThreadId();
  if (GetCurrentThreadId() != g_initThread) ++g_renderThreadMismatches;
  unsigned sum = 0;
  // Folds channel 0 of the waveform into one number, with unsigned wrap-around. A change from one
  // call to the next counts as moving data, starting with the second call.
  for (int i = 0; i < vishost::kVisSamples; ++i) sum = sum * 31 + module->waveformData[0][i];
  if (g_renders > 1 && sum != g_lastWaveformSum) ++g_waveformChanges;
  g_lastWaveformSum = sum;
#if FAKE_BEHAVIOUR == 3
  if (g_renders == 3) return 1;
#elif FAKE_BEHAVIOUR == 5
  for (;;) Sleep(1000);
#endif
  // The user closing a window, at the call the test asks for.
  char closeAt[32];
  // g_renders already counts this call, so N = 1 closes at the first Render. Sending runs
  // WindowProc at once, which puts the WM_QUIT into the queue pumped below.
  if (GetEnvironmentVariableA("VISHOST_FAKE_CLOSE_OWN_AT", closeAt, sizeof closeAt) > 0 &&
      atoi(closeAt) == g_renders) {
    SendMessageA(g_window, WM_CLOSE, 0, 0);
  }
  if (GetEnvironmentVariableA("VISHOST_FAKE_CLOSE_HOST_AT", closeAt, sizeof closeAt) > 0 &&
      atoi(closeAt) == g_renders) {
    // The close is posted to the host's window rather than sent, so it is handled when that
    // window's thread next reads its queue.
    PostMessageA(static_cast<HWND>(module->parentWindow), WM_CLOSE, 0, 0);
  }
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    // Stops pumping at the quit message left by the plug-in's own close.
    if (message.message == WM_QUIT) break;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // Without a context (Init failed), nothing is drawn.
  if (g_gl != nullptr) {
    RECT client;
    GetClientRect(g_window, &client);
    glViewport(0, 0, client.right, client.bottom);
    glDisable(GL_SCISSOR_TEST);
    // Clears the whole client area to the right half's colour, then clears only the scissored left
    // half to red. At 320 pixels wide, the left half is 0..159.
    glClearColor(g_rightBlue ? 0.0f : 0.0f, g_rightBlue ? 0.0f : 1.0f, g_rightBlue ? 1.0f : 0.0f,
                 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, client.right / 2, client.bottom);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    SwapBuffers(g_dc);
  }
  return 0;
}

// Releases in reverse order of creation: the context is unbound before it is deleted, and the DC
// is released before its window is destroyed. The report comes last so that it includes this call.
void __cdecl Quit(VisModule*) {
  ++g_quits;
  g_quitThread = GetCurrentThreadId();
  if (g_gl != nullptr) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(g_gl);
    g_gl = nullptr;
  }
  if (g_window != nullptr) {
    ReleaseDC(g_window, g_dc);
    DestroyWindow(g_window);
    g_window = nullptr;
  }
  UnregisterClassA(kClass, g_instance);
  WriteReport();
}

// The one module this DLL offers. It hands over Config, Init, Render and Quit as its callbacks.
[[maybe_unused]] VisModule g_module = {const_cast<char*>("Fake visualisation"),
                                       nullptr,
                                       nullptr,
                                       0,
                                       0,
                                       0,
                                       10,
                                       2,
                                       2,
                                       {},
                                       {},
                                       Config,
                                       Init,
                                       Render,
                                       Quit,
                                       nullptr};

// With behaviour 4, every index yields no module.
VisModule* __cdecl GetModule(int index) {
#if FAKE_BEHAVIOUR == 4
  (void)index;
  return nullptr;
#else
  return index == 0 ? &g_module : nullptr;
#endif
}

// The header points at GetModule, so the host reaches the module through it.
VisHeader g_header = {vishost::kVisHeaderVersion, const_cast<char*>("Fake plug-ins"), GetModule};

}  // namespace

// Exported with C linkage so the name is not mangled. It returns a static header that stays valid
// as long as the DLL is loaded.
extern "C" __declspec(dllexport) VisHeader* __cdecl winampVisGetHeader() {
  return &g_header;
}
