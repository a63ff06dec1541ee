/*
 * Forms the data folder path by copying the folder part of the module path and appending the
 * folder name, failing rather than truncating.
 */
#include "plugin/data_folder.h"

#include <cstring>

namespace kelvara {

bool FormDataFolderPath(const char* modulePath, char* out, size_t capacity) {
  static const char kDataFolderName[] = "\\Kelvara";
  if (capacity == 0) return false;
  out[0] = '\0';
  if (!modulePath) return false;

  const char* lastSeparator = std::strrchr(modulePath, '\\');
  size_t folderLength = lastSeparator ? static_cast<size_t>(lastSeparator - modulePath) + 1 : 0;
  size_t nameLength = sizeof(kDataFolderName) - 1;
  // A path of C:\p\m.dll needs 5 + 8 + 1 = 14 characters, the 1 being the terminator.
  if (folderLength + nameLength + 1 > capacity) return false;

  std::memcpy(out, modulePath, folderLength);
  std::memcpy(out + folderLength, kDataFolderName, nameLength + 1);
  return true;
}

}  // namespace kelvara
