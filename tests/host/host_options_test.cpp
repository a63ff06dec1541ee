// The stand-in host's command line.
#include "host_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace vishost {
namespace {

// args is taken by value and gets the program name put in front, because ParseHostOptions reads
// the first argument as the program and not as the plug-in. That is why an empty list still
// reports no DLL.
bool Parse(std::vector<const char*> args, HostOptions* options, std::string* error) {
  args.insert(args.begin(), "vishost");
  return ParseHostOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(HostOptions, PlainRunBehavesLikeThePlayer) {
  HostOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"plug.dll"}, &options, &error)) << error;
  EXPECT_EQ(options.pluginPath, "plug.dll");
  // -1 is only the default for no frame count given. As input it is refused, so it cannot clash
  // with a count the user asks for.
  EXPECT_EQ(options.frames, -1);
  EXPECT_FALSE(options.headless);
  EXPECT_FALSE(options.config);
  EXPECT_TRUE(options.answers.empty());
  // timeoutSeconds 0 is likewise only a default, because --timeout 0 is refused.
  EXPECT_EQ(options.timeoutSeconds, 0);
  EXPECT_FALSE(options.tracePixels);
  EXPECT_FALSE(options.traceMemory);
  // options is reused from the first parse here; --trace-memory sets traceMemory without turning
  // on tracePixels.
  ASSERT_TRUE(Parse({"--trace-memory", "plug.dll"}, &options, &error)) << error;
  EXPECT_TRUE(options.traceMemory);
  EXPECT_FALSE(options.tracePixels);
  EXPECT_NE(std::string(UsageText()).find("--trace-memory"), std::string::npos);
}

TEST(HostOptions, AnswersKeepTheirOrderAndMakeTheRunHeadless) {
  HostOptions options;
  std::string error;
  // --answer may repeat, and its values keep their order. Options may come before the DLL path,
  // which comes last here.
  ASSERT_TRUE(Parse({"--answer", "no", "--frames", "40", "--answer", "yes", "--answer", "cancel",
                     "--log", "run.log", "--capture", "shot.bmp", "--timeout", "30", "p.dll"},
                    &options, &error))
      << error;
  EXPECT_EQ(options.answers,
            (std::vector<BoxAnswer>{BoxAnswer::kNo, BoxAnswer::kYes, BoxAnswer::kCancel}));
  // No option here names headless, yet it is set.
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
  // Each value is refused for a different reason: it is negative, has trailing text, is empty, or
  // lies past the upper bound of 1000000000.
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
  // Only one plug-in path is taken; a second one is refused.
  EXPECT_FALSE(Parse({"a.dll", "b.dll"}, &options, &error));
  // An option at the very end has no value to take, and this is reported as an error rather than
  // read past the arguments.
  EXPECT_FALSE(Parse({"p.dll", "--log"}, &options, &error));
  EXPECT_EQ(error, "--log needs a value");
}

TEST(HostOptions, OtherHostsWaysAreOptIn) {
  HostOptions plain;
  std::string error;
  ASSERT_TRUE(Parse({"p.dll"}, &plain, &error)) << error;
  // By default rendering stays on the same thread, with no timer, burst, forced escape or close.
  // escapeAfter and closeAfter are 0 here although 0 is refused as input.
  EXPECT_EQ(plain.renderThread, RenderThread::kSame);
  EXPECT_EQ(plain.renderEveryMs, 0);
  EXPECT_EQ(plain.burst, 0);
  EXPECT_FALSE(plain.configFirst);
  EXPECT_FALSE(plain.destroyParentFirst);
  EXPECT_FALSE(plain.noFormatAtInit);
  EXPECT_TRUE(plain.relativeFile.empty());
  EXPECT_EQ(plain.escapeAfter, 0);
  EXPECT_EQ(plain.closeAfter, 0);

  HostOptions options;
  ASSERT_TRUE(Parse({"--render-thread",
                     "per-track",
                     "--track-seconds",
                     "3",
                     "--render-every",
                     "13",
                     "--burst",
                     "38",
                     "--config-first",
                     "--destroy-parent-first",
                     "--relative-file",
                     "a.wav",
                     "--no-format-at-init",
                     "--capture-mid",
                     "m.bmp",
                     "--escape-after",
                     "5",
                     "--close-after",
                     "7",
                     "p.dll"},
                    &options, &error))
      << error;
  EXPECT_EQ(options.renderThread, RenderThread::kPerTrack);
  EXPECT_EQ(options.trackSeconds, 3);
  EXPECT_EQ(options.renderEveryMs, 13);
  EXPECT_EQ(options.burst, 38);
  EXPECT_TRUE(options.configFirst);
  EXPECT_TRUE(options.destroyParentFirst);
  EXPECT_EQ(options.relativeFile, "a.wav");
  EXPECT_TRUE(options.noFormatAtInit);
  EXPECT_EQ(options.midCapturePath, "m.bmp");
  EXPECT_EQ(options.escapeAfter, 5);
  EXPECT_EQ(options.closeAfter, 7);
  // RenderThreadName must give back exactly the words the parser accepts, so every mode survives
  // the round trip.
  for (RenderThread mode : {RenderThread::kSame, RenderThread::kOther, RenderThread::kPerTrack}) {
    ASSERT_TRUE(Parse({"--render-thread", RenderThreadName(mode), "p.dll"}, &options, &error));
    EXPECT_EQ(options.renderThread, mode);
  }

  EXPECT_FALSE(Parse({"--render-thread", "audio", "p.dll"}, &options, &error));
  EXPECT_EQ(error, "--render-thread takes same, other or per-track, not 'audio'");
  // A refused value's message follows one pattern: the option, "takes", its range in words, and
  // the refused value in quotes.
  EXPECT_FALSE(Parse({"--render-every", "0", "p.dll"}, &options, &error));
  EXPECT_EQ(error, "--render-every takes 1 to 1000 milliseconds, not '0'");
  EXPECT_FALSE(Parse({"--track-seconds", "0", "p.dll"}, &options, &error));
  EXPECT_EQ(error, "--track-seconds takes 1 to 3600 seconds, not '0'");
  EXPECT_FALSE(Parse({"--burst", "-1", "p.dll"}, &options, &error));
  EXPECT_EQ(error, "--burst takes 0 to 10000 calls, not '-1'");
  EXPECT_FALSE(Parse({"--escape-after", "0", "p.dll"}, &options, &error));
  EXPECT_EQ(error, "--escape-after takes a positive number of Render calls, not '0'");
  // --config is refused together with any run option, here --config-first.
  EXPECT_FALSE(Parse({"--config", "--config-first", "p.dll"}, &options, &error));
  EXPECT_EQ(error, "--config runs no visualisation; it cannot be combined with a run's options");
}

// Every counted option takes the ends of its range, refuses what lies just
// beyond them with its own words, and needs its value.
TEST(HostOptions, CountedOptionsKeepToTheirRanges) {
  // For each option, the lowest and highest values parse, and the values just beyond them are
  // refused with a message built from name and takes. For example, --beat 0 gives "--beat takes a
  // tempo of 1 to 600 beats a minute, not '0'".
  const struct {
    const char* name;
    const char* lowest;
    const char* highest;
    const char* below;
    const char* above;
    const char* takes;
  } cases[] = {
      {"--frames", "0", "1000000000", "-1", "1000000001", "a whole number of frames"},
      {"--timeout", "1", "1000000000", "0", "1000000001", "a positive number of seconds"},
      {"--beat", "1", "600", "0", "601", "a tempo of 1 to 600 beats a minute"},
      {"--track-seconds", "1", "3600", "0", "3601", "1 to 3600 seconds"},
      {"--render-every", "1", "1000", "0", "1001", "1 to 1000 milliseconds"},
      {"--burst", "0", "10000", "-1", "10001", "0 to 10000 calls"},
      {"--escape-after", "1", "1000000000", "0", "1000000001", "a positive number of Render calls"},
      {"--close-after", "1", "1000000000", "0", "x", "a positive number of Render calls"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostOptions options;
    std::string error;
    EXPECT_TRUE(Parse({c.name, c.lowest, "p.dll"}, &options, &error)) << error;
    EXPECT_TRUE(Parse({c.name, c.highest, "p.dll"}, &options, &error)) << error;
    // The above case of --close-after is "x", so a non-number must get the same range message as
    // an out-of-range number.
    for (const char* bad : {c.below, c.above}) {
      EXPECT_FALSE(Parse({c.name, bad, "p.dll"}, &options, &error));
      EXPECT_EQ(error, std::string(c.name) + " takes " + c.takes + ", not '" + bad + "'");
    }
    // Putting the option last, after the DLL path, checks each option's missing-value message.
    EXPECT_FALSE(Parse({"p.dll", c.name}, &options, &error));
    EXPECT_EQ(error, std::string(c.name) + " needs a value");
  }
  HostOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"--beat", "120", "--track-seconds", "9", "--close-after", "3", "p.dll"},
                    &options, &error));
  // Values given together land in their own fields, and none overwrites another.
  EXPECT_EQ(options.beatBpm, 120);
  EXPECT_EQ(options.trackSeconds, 9);
  EXPECT_EQ(options.closeAfter, 3);
}

}  // namespace
}  // namespace vishost
