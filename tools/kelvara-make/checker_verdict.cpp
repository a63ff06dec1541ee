/*
 * Runs the data-folder check and returns whether the folder starts up, together with the printed
 * report.
 */
#include "checker_verdict.h"

#include "folder_check.h"

namespace kelvara::make {

Verdict CheckFolder(const std::string& folder) {
  const check::FolderCheck check = check::CheckDataFolder(folder);
  return Verdict{check.startsUp(), check::FormatFolderCheck(check)};
}

}  // namespace kelvara::make
