// The run log: every text reads back byte for byte.
#include "host_log.h"

#include <gtest/gtest.h>

namespace vishost {
namespace {

TEST(HostLog, MessageTextsRoundTripExactly) {
  // These texts carry what escaping must handle: an embedded newline, a quote, a backslash, tab,
  // CR, control and high bytes, and the empty string.
  const std::string texts[] = {
      "Run fullscreen?",
      "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode "
      "Instead?",
      "Failed to open DIB file .\\animations\\a\\a1.bmp.\n",
      "quote \" backslash \\ tab \t cr \r bell \x07 del \x7f high \xe9",
      "",
      "name=value with spaces = and more",
  };
  for (const std::string& text : texts) {
    LogLine line("box");
    line.Text("caption", "Kelvara").Text("text", text).Hex("style", 0x24).Word("answer", "no");
    // A raw newline in a field would split the event in two, so Text must escape it and the
    // finished line must hold none.
    EXPECT_EQ(line.str().find('\n'), std::string::npos) << "one event per line";
    LogEvent event;
    ASSERT_TRUE(ParseLogLine(line.str(), &event)) << line.str();
    EXPECT_EQ(event.event, "box");
    EXPECT_EQ(event.fields["text"], text);
    EXPECT_EQ(event.fields["caption"], "Kelvara");
    EXPECT_EQ(event.fields["style"], "0x24");
    EXPECT_EQ(event.fields["answer"], "no");
  }
}

TEST(HostLog, NumbersAreWrittenPlainly) {
  LogLine line("init");
  line.Int("result", -1).Millis("ms", 12.3456).Hex("version", 0x101);
  // Fields follow the event name as name=value, separated by single spaces. Millis keeps three
  // decimals, so 12.3456 becomes 12.346, and Hex writes a 0x prefix.
  EXPECT_EQ(line.str(), "init result=-1 ms=12.346 version=0x101");
}

TEST(HostLog, ParseLogSkipsBrokenLinesAndKeepsOrder) {
  // Only three of the six lines parse. The CRLF line keeps its path, with the doubled backslash
  // read as one. The unterminated quote, the unknown escape \q and the empty event name are
  // dropped, and the last line needs no closing newline.
  std::string text =
      "plugin path=\"C:\\\\x.dll\"\r\n"
      "box text=\"unterminated\n"
      "box text=\"bad escape \\q\"\n"
      "=nothing\n"
      "init result=0 ms=1.000\n"
      "quit ms=2.000";
  std::vector<LogEvent> events = ParseLog(text);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].fields["path"], "C:\\x.dll");
  EXPECT_EQ(events[1].event, "init");
  EXPECT_EQ(events[2].event, "quit");
  EXPECT_EQ(events[2].fields["ms"], "2.000");
}

}  // namespace
}  // namespace vishost
