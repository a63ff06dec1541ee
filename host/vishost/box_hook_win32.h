// Hooks on the visualisation thread. A WH_CBT hook sees every message box
// the plug-in shows there as its dialog activates: the host reads caption,
// text, buttons and icon, logs them and, when headless, presses the chosen
// button. Message hooks notice the user ending the visualisation (Escape,
// the close box, or the quit message the plug-in posts for them), which the
// plug-in itself swallows in its own message pump.
#pragma once

#include <windows.h>

#include "box_answers.h"
#include "host_log.h"

namespace vishost {

struct BoxHookSettings {
  BoxAnswerer* answerer = nullptr;  // null: boxes wait for the user
  HostLog* log = nullptr;
  volatile LONG* stopRequested = nullptr;  // set to 1 when the user ends the run
};

// Installs the hooks for the calling thread; false when the system refuses.
bool InstallBoxHook(const BoxHookSettings& settings);
void RemoveBoxHook();

}  // namespace vishost
