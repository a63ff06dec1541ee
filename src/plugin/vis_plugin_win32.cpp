#include "plugin/vis_plugin.h"

#include <new>

#include "common/last_error.h"
#include "common/platform.h"
#include "anim/animation_set.h"
#include "plugin/data_folder.h"
#include "plugin/visualizer_app.h"

namespace kelvara {

// Initialised data only: loading the library runs none of our code.
VisHeader visHeader = {kVisHeaderVersion, "Kelvara!", &GetModule};

VisModule visModule = {
    "Kelvara",
    nullptr,  // parent window, the host's
    nullptr,  // module instance, the host's
    0,        // sample rate
    0,        // channel count
    2,        // latency, ms
    25,       // delay between render calls, ms
    2,        // spectrum channels
    2,        // waveform channels
    {},        {}, &Config, &Init, &Render, &Quit, nullptr,
};

VisualizerApp* currentApp = nullptr;

const char kConfigText[] =
    "Kelvara " KELVARA_VERSION
    "\n"
    "Flip-book animations played in an OpenGL window.\n"
    "\n"
    "Sorry, no configuration options at this time.\n"
    "\n"
    "But feel free to play with the .INI files if you wish (see ReadMe.txt).";

namespace {

// Render must not draw for an application whose start failed: it has no
// animations, and possibly no window.
bool g_appStarted = false;

void ShowStartError() {
  ShowMessageBox(nullptr, GetLastErrorText(), "Error", kMbOk | kMbIconWarning);
}

void StopCurrentApp() {
  VisualizerApp* app = currentApp;
  currentApp = nullptr;
  g_appStarted = false;
  if (!app) return;
  app->Stop();
  delete app;
}

}  // namespace

VisModule* __cdecl GetModule(int index) {
  return index == 0 ? &visModule : nullptr;
}

void __cdecl Config(VisModule* module) {
  try {
    if (!module) module = &visModule;
    ShowMessageBox(module->parentWindow, kConfigText, "Configuration", kMbOk);
  } catch (...) {
    // Nothing may unwind into the host.
  }
}

void EnterDataFolder(VisModule* module) {
  char modulePath[kPathCapacity];
  DWORD length =
      GetModuleFileNameA(module ? module->instance : nullptr, modulePath, sizeof(modulePath));
  // A full buffer means the name was cut short (and, on older systems, left
  // unterminated): its folder would be the wrong one.
  if (length == 0 || length >= sizeof(modulePath)) return;

  char dataFolder[kPathCapacity];
  if (!FormDataFolderPath(modulePath, dataFolder, sizeof(dataFolder))) return;
  SetCurrentDirectoryA(dataFolder);
}

namespace {

// Init enters the data folder to load from it; the host's working directory
// is its own, so it is put back before Init returns, however it returns. A
// host that opens its tracks by relative names could not play the next one
// otherwise. Everything is loaded during Init, but for the frames of a set
// that streams: those are read later by paths from the data folder, which
// the streamer takes down while Init is in it.
class HostDirectory {
 public:
  HostDirectory() {
    const DWORD length = GetCurrentDirectoryA(sizeof(path_), path_);
    saved_ = length > 0 && length < sizeof(path_);
  }
  ~HostDirectory() {
    if (saved_) SetCurrentDirectoryA(path_);
  }
  HostDirectory(const HostDirectory&) = delete;
  HostDirectory& operator=(const HostDirectory&) = delete;

 private:
  char path_[MAX_PATH];
  bool saved_ = false;
};

int StartApp(VisModule* module) {
  // Two applications cannot share the window class; the old one goes.
  StopCurrentApp();
  if (!module) module = &visModule;

  HostDirectory hostDirectory;
  EnterDataFolder(module);
  currentApp = new (std::nothrow) VisualizerApp(module->instance, module->parentWindow);
  if (!currentApp) {
    SetLastErrorText(kOutOfMemoryText);
    return 1;
  }
  if (!currentApp->Start()) {
    // The application stays as the failed start left it; Quit releases it.
    return 1;
  }
  g_appStarted = true;
  return 0;
}

}  // namespace

int __cdecl Init(VisModule* module) {
  try {
    if (StartApp(module) == 0) return 0;
    // The box comes once the host's directory is back: it waits for the user.
    ShowStartError();
    return 1;
  } catch (...) {
    g_appStarted = false;
    ShowStartError();
    return 1;
  }
}

int __cdecl Render(VisModule* module) {
  try {
    if (currentApp && g_appStarted) {
      // Where the host has just written the music.
      if (!module) module = &visModule;
      currentApp->SetAudio(&module->spectrumData[0][0], &module->waveformData[0][0]);
      currentApp->Frame();
    }
  } catch (...) {
    // Nothing may unwind into the host.
  }
  return 0;
}

void __cdecl Quit(VisModule*) {
  try {
    StopCurrentApp();
  } catch (...) {
    // Nothing may unwind into the host.
  }
}

}  // namespace kelvara

extern "C" kelvara::VisHeader* __cdecl winampVisGetHeader() {
  return &kelvara::visHeader;
}
