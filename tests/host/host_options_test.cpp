// The stand-in host's command line.
#include "host_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace vishost {
namespace {

bool Parse(std::vector<const char*> args, HostOptions* options, std::string* error) {
  args.insert(args.begin(), "vishost");
  return ParseHostOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(HostOptions, PlainRunBehavesLikeThePlayer) {
  HostOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"plug.dll"}, &options, &error)) << error;
  EXPECT_EQ(options.pluginPath, "plug.dll");
  EXPECT_EQ(options.frames, -1);
  EXPECT_FALSE(options.headless);
  EXPECT_FALSE(options.config);
  EXPECT_TRUE(options.answers.empty());
  EXPECT_EQ(options.timeoutSeconds, 0);
}

TEST(HostOptions, AnswersKeepTheirOrderAndMakeTheRunHeadless) {
  HostOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"--answer", "no", "--frames", "40", "--answer", "yes", "--answer", "cancel",
                     "--log", "run.log", "--capture", "shot.bmp", "--timeout", "30", "p.dll"},
                    &options, &error))
      << error;
  EXPECT_EQ(options.answers,
            (std::vector<BoxAnswer>{BoxAnswer::kNo, BoxAnswer::kYes, BoxAnswer::kCancel}));
  EXPECT_TRUE(options.headless);
  EXPECT_EQ(options.frames, 40);
  EXPECT_EQ(options.logPath, "run.log");
  EXPECT_EQ(options.capturePath, "shot.bmp");
  EXPECT_EQ(options.timeoutSeconds, 30);
}

TEST(HostOptions, ZeroFramesIsAllowedButNotNegativeOrPartialNumbers) {
  HostOptions options;
  std::string error;
  EXPECT_TRUE(Parse({"--frames", "0", "p.dll"}, &options, &error));
  EXPECT_EQ(options.frames, 0);
  for (const char* bad : {"-1", "12x", "", "99999999999"}) {
    EXPECT_FALSE(Parse({"--frames", bad, "p.dll"}, &options, &error)) << bad;
    EXPECT_NE(error.find("--frames"), std::string::npos);
  }
  EXPECT_FALSE(Parse({"--timeout", "0", "p.dll"}, &options, &error));
}

TEST(HostOptions, RefusesWhatItCannotDo) {
  HostOptions options;
  std::string error;
  EXPECT_FALSE(Parse({}, &options, &error));
  EXPECT_EQ(error, "no plug-in DLL given");
  EXPECT_FALSE(Parse({"--answer", "maybe", "p.dll"}, &options, &error));
  EXPECT_EQ(error, "--answer takes yes, no, ok or cancel, not 'maybe'");
  EXPECT_FALSE(Parse({"--fullscreen", "p.dll"}, &options, &error));
  EXPECT_EQ(error, "unknown option '--fullscreen'");
  EXPECT_FALSE(Parse({"a.dll", "b.dll"}, &options, &error));
  EXPECT_FALSE(Parse({"p.dll", "--log"}, &options, &error));
  EXPECT_EQ(error, "--log needs a value");
}

}  // namespace
}  // namespace vishost
