// An animation made by kelvara-make.exe plays in the real DLL: a data folder
// of four animations, each made from an animated GIF of greens, is checked
// by kelvara-make's own verdict and then run in vishost.exe, whose capture
// must show those frames and nothing else.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "support/gif_builder.h"
#include "host_options.h"
#include "host_runner_win32.h"
#include "support/test_support.h"

#if defined(KELVARA_PLUGIN_DLL) && defined(KELVARA_MAKE_EXE)

namespace vishost::testing {
namespace {

using kelvara::testing::BuildGif;
using kelvara::testing::SolidGifFrame;
using kelvara::testing::TempFolder;

std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

struct ToolRun {
  DWORD exitCode = 0;
  std::string out;
};

// Runs a program with its output in a file, as a user's console would get it.
ToolRun RunTool(const std::string& commandLine, const std::string& outputPath) {
  ToolRun run;
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE output = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                              CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process = {};
  std::string line = commandLine;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    ADD_FAILURE() << "cannot start " << commandLine << ": error " << GetLastError();
    CloseHandle(output);
    run.exitCode = 9999;
    return run;
  }
  WaitForSingleObject(process.hProcess, 120000);
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(output);
  run.out = ReadWholeFile(outputPath);
  return run;
}

TEST(MadeAnimation, PlaysInTheRealPlugIn) {
  TempFolder work;
  const std::string plugins = work.path() + "\\Plugins";
  const std::string data = plugins + "\\Kelvara";
  CreateDirectoryA(plugins.c_str(), nullptr);
  CreateDirectoryA(data.c_str(), nullptr);
  const std::string plugin = plugins + "\\zar_ovededa.dll";
  ASSERT_TRUE(CopyFileA(Backslashed(KELVARA_PLUGIN_DLL).c_str(), plugin.c_str(), FALSE));

  // Three frames of greens at 70 ms: a GIF as an author would bring it,
  // 60 x 40, so kelvara-make also scales it (to 64 x 32).
  const std::string gif =
      work.Write("leaf.gif", BuildGif(60, 40, {{0, 255, 0}, {0, 160, 0}, {0, 90, 0}},
                                      {SolidGifFrame(60, 40, 0, 7), SolidGifFrame(60, 40, 1, 7),
                                       SolidGifFrame(60, 40, 2, 7)}));
  for (int n = 1; n <= 4; ++n) {
    const ToolRun made = RunTool("\"" + Backslashed(KELVARA_MAKE_EXE) + "\" \"" + data + "\" leaf" +
                                     std::to_string(n) + " \"" + gif + "\"",
                                 work.path() + "\\make.txt");
    ASSERT_EQ(made.exitCode, 0u) << made.out;
    EXPECT_NE(made.out.find("3 frames of 64 x 32"), std::string::npos) << made.out;
    // The first one also writes the settings file's section.
    EXPECT_NE(made.out.find("anim" + std::to_string(n) + "=leaf" + std::to_string(n)),
              std::string::npos)
        << made.out;
    if (n == 4) {
      EXPECT_NE(made.out.find("The plug-in would start with 4 animation"), std::string::npos)
          << made.out;
    }
  }

  const std::string capture = work.path() + "\\shot.bmp";
  HostRun run =
      RunHost({"--answer", "no", "--frames", "60", "--capture", capture, plugin}, work.path());
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, kExitOk) << run.err;
  EXPECT_EQ(BoxesOf(run), (std::vector<Box>{{"Kelvara", "Run fullscreen?", "0x24", "no"}}));
  BgrImage image;
  ASSERT_TRUE(ReadCapture(capture, &image));
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  // Every frame is a pure green and the window starts black: whatever the
  // tints and alphas, red and blue stay at nothing and green shows.
  int maxRed = 0, maxBlue = 0, minGreen = 255;
  for (size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
    maxBlue = std::max<int>(maxBlue, image.pixels[i]);
    minGreen = std::min<int>(minGreen, image.pixels[i + 1]);
    maxRed = std::max<int>(maxRed, image.pixels[i + 2]);
  }
  EXPECT_LE(maxRed, 8);
  EXPECT_LE(maxBlue, 8);
  EXPECT_GE(minGreen, 20);
}

}  // namespace
}  // namespace vishost::testing

#endif  // KELVARA_PLUGIN_DLL && KELVARA_MAKE_EXE
