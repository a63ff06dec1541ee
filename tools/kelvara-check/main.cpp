// kelvara-check: helps animation authors see their data folder the way the
// plug-in will.
//
//   kelvara-check decode IN.bmp OUT.ppm   decode one frame file to a PPM picture
//   kelvara-check folder DIR              check a whole data folder
//   kelvara-check preview DIR OUT.png     draw a contact sheet of it
//   kelvara-check play DIR OUT.gif --seconds S [--seed N]
//                                         what the plug-in would show
#include <cstdio>
#include <cstring>
#include <string>

#include "contact_sheet.h"
#include "folder_check.h"
#include "play_command.h"
#include "ppm_export.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: kelvara-check decode IN.bmp OUT.ppm\n"
               "       kelvara-check folder DIR\n"
               "       kelvara-check preview DIR OUT.png\n"
               "       kelvara-check play DIR OUT.gif --seconds S [--seed N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "decode") == 0) {
    std::string error;
    if (!kelvara::check::ExportPpm(argv[2], argv[3], &error)) {
      std::fprintf(stderr, "%s%s", error.c_str(),
                   !error.empty() && error.back() == '\n' ? "" : "\n");
      return 1;
    }
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "folder") == 0) {
    const kelvara::check::FolderCheck check = kelvara::check::CheckDataFolder(argv[2]);
    std::fputs(kelvara::check::FormatFolderCheck(check).c_str(), stdout);
    return check.startsUp() ? 0 : 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "preview") == 0)
    return kelvara::check::RunPreview(argv[2], argv[3]);
  if (argc >= 2 && std::strcmp(argv[1], "play") == 0) {
    kelvara::check::PlayOptions options;
    std::string error;
    if (!kelvara::check::ParsePlayOptions(argc - 2, argv + 2, &options, &error)) {
      std::fprintf(stderr, "kelvara-check: %s\n", error.c_str());
      return Usage();
    }
    return kelvara::check::RunPlay(options);
  }
  return Usage();
}
