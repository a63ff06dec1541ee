// The INI line scanner the profile reader and the tools share: each line's
// kind as Windows sees it, its name and value without blanks, and its bounds
// in the text as given, so that an editor can keep every other byte.
#include "common/ini_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvara {
namespace {

struct Seen {
  IniLineKind kind;
  std::string name, value, verbatim, ending;
  bool equals;
};

std::vector<Seen> Scan(const std::string& text) {
  std::vector<Seen> seen;
  IniLineScanner lines(text.data(), text.size());
  for (IniLine line; lines.Next(&line);)
    seen.push_back({line.kind, std::string(line.nameBegin, line.nameEnd),
                    std::string(line.valueBegin, line.valueEnd), std::string(line.begin, line.end),
                    std::string(line.end, line.next), line.equals != nullptr});
  return seen;
}

TEST(IniLines, EachLineHasTheKindNameAndValueWindowsSees) {
  const std::vector<Seen> seen = Scan(
      "\xEF\xBB\xBF[ FPS ] x\r\n"
      "  Low = \"2\" \r\n"
      "NoEquals\n"
      "\t\x1a\r\n"
      " ; Low=9\n"
      "[a]b]\n"
      "[Open\n"
      "=v\n"
      "last=1");
  ASSERT_EQ(seen.size(), 9u);
  const IniLineKind kinds[] = {
      IniLineKind::kSection,         IniLineKind::kKey,     IniLineKind::kKey,
      IniLineKind::kBlank,           IniLineKind::kComment, IniLineKind::kSection,
      IniLineKind::kUnclosedSection, IniLineKind::kKey,     IniLineKind::kKey};
  const char* names[] = {"FPS", "Low", "NoEquals", "", "", "a]b", "Open", "", "last"};
  const char* values[] = {"", "\"2\"", "", "", "", "", "", "v", "1"};
  const bool equals[] = {false, true, false, false, false, false, false, true, true};
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].kind, kinds[i]);
    EXPECT_EQ(seen[i].name, names[i]);
    EXPECT_EQ(seen[i].value, values[i]);
    EXPECT_EQ(seen[i].equals, equals[i]);
  }
  // The byte-order mark is no part of the first line; the rest is verbatim.
  EXPECT_EQ(seen[0].verbatim, "[ FPS ] x");
  EXPECT_EQ(seen[0].ending, "\r\n");
  EXPECT_EQ(seen[1].verbatim, "  Low = \"2\" ");
  EXPECT_EQ(seen[2].ending, "\n");
  EXPECT_EQ(seen[3].verbatim, "\t\x1a");
  EXPECT_EQ(seen[8].verbatim, "last=1");
  EXPECT_EQ(seen[8].ending, "");
}

TEST(IniLines, LinesCoverEveryByteOfTheText) {
  for (const std::string& text :
       {std::string(""), std::string("\n"), std::string("a\r\r\nb"), std::string("\xEF\xBB"),
        std::string("x=1\n\n[s]\r\n", 11), std::string("k\0=v\n", 5)}) {
    std::string joined;
    IniLineScanner lines(text.data(), text.size());
    for (IniLine line; lines.Next(&line);) joined.append(line.begin, line.next);
    EXPECT_EQ(joined, text);
  }
  EXPECT_EQ(Scan("a\r\r\nb")[0].verbatim, "a\r");  // only the "\r" of "\r\n" ends a line
}

}  // namespace
}  // namespace kelvara
