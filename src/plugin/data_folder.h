// Where the plug-in's data lives: the folder "Kelvara" beside the module file.
#pragma once

#include <cstddef>

#include "common/platform.h"

namespace kelvara {

// Forms the data folder path from the module file's full path: the folder
// part up to and including its last backslash (nothing when there is none),
// then "\Kelvara". The seam thus reads "\\", which Windows takes as one
// separator. Returns false and leaves `out` empty when the path and its
// terminator do not fit in `capacity` characters: a shortened path would name
// some other folder.
bool FormDataFolderPath(const char* modulePath, char* out, size_t capacity);

}  // namespace kelvara
