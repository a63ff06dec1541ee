// The host's side of the plug-in: the header and module records, the module
// getter and the four entries the host calls through the module record.
// The player calls Init, Render and Quit on its visualisation thread; other
// hosts call Render from threads of their own (a new one for every track,
// even), so Render works from any thread, one call at a time. Config may
// come on any thread at any time and touches no plug-in state.
#pragma once

#include "plugin/vis_records.h"

namespace kelvara {

class VisualizerApp;

// Static data at fixed addresses for as long as the module is loaded.
extern VisHeader visHeader;
extern VisModule visModule;

// The one live application, from Init to Quit; null otherwise.
extern VisualizerApp* currentApp;

// The configuration message, line by line joined with "\n".
extern const char kConfigText[];

// The module record for index 0, null for every other index.
VisModule* __cdecl GetModule(int index);

// Shows the configuration message, owned by the host's parent window.
void __cdecl Config(VisModule* module);
// Enters the data folder and starts a fresh application, loading everything
// from there, then puts the host's working directory back. 0 when it runs;
// 1 when it failed, after an "Error" box. An application still live from an
// earlier Init is stopped and destroyed first.
int __cdecl Init(VisModule* module);
// One frame of the running application. Always 0, so the host keeps going;
// outside a successful Init..Quit it draws nothing.
int __cdecl Render(VisModule* module);
// Stops and destroys the application; nothing when there is none.
void __cdecl Quit(VisModule* module);

// Makes the folder "Kelvara" beside the module file the working directory.
// Silently leaves it unchanged when the folder is missing or its path would
// not fit in a path buffer.
void EnterDataFolder(VisModule* module);

}  // namespace kelvara

// The library's one export.
extern "C" kelvara::VisHeader* __cdecl winampVisGetHeader();
