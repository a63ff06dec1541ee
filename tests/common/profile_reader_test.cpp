// The INI reader of the native build must find exactly what the Windows
// profile functions find. The expected answers below are Windows' own; the
// Windows build checks both readers against them on the same file.
#include <gtest/gtest.h>

#include <string>

#include "common/platform.h"
#include "common/profile_reader.h"
#include "support/test_support.h"

namespace kelvara {
namespace {

const std::string kTrickyIni =
    "\xEF\xBB\xBF; comment\r\n"
    "[FPS]\r\n"
    "Low=3\r\n"
    "  normal  =  5.5  \r\n"
    "High = \"7\"\r\n"
    "Quoted='abc'\r\n"
    "Mismatch=\"abc'\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "NoEquals=5\r\n"
    ";High=99\r\n"
    "Low=4\r\n"
    "Inline=1 ; not a comment\r\n"
    "Spaces in key = v\r\n"
    "Tab\t=\tt\t\r\n"
    "Q1=\"\r\n"
    "Q2=\"\"\r\n"
    "QL=\"abcdefgh\"\r\n"
    "[ Animate ]\r\n"
    "ForwardChance=80\r\n"
    "[fps]\r\n"
    "ChangeMinTime=9\r\n"
    "[Animations]\n"
    "anim1=plasma\n"
    "anim2=\n"
    "[Broken\n"
    "k=v\n"
    "[A]]\n"
    "k=w\n"
    "Long=" +
    std::string(300, 'x') + "\n";

struct Query {
  const char* section;
  const char* key;
  const char* fallback;
  uint32_t size;
  uint32_t expectedCount;
  std::string expected;
};

const Query kQueries[] = {
    {"FPS", "Low", "d", 128, 1, "3"},  // first of two wins
    {"fps", "NORMAL", "d", 128, 3, "5.5"},
    {" FPS ", " Low ", "d", 128, 1, "3"},
    {"FPS", "High", "d", 128, 1, "7"},
    {"FPS", "Quoted", "d", 128, 3, "abc"},
    {"FPS", "Mismatch", "d", 128, 5, "\"abc'"},
    {"FPS", "Empty", "d", 128, 0, ""},
    {"FPS", "NoEquals", "d", 128, 1, "d"},
    {"FPS", "Inline", "d", 128, 17, "1 ; not a comment"},
    {"FPS", "Spaces in key", "d", 128, 1, "v"},
    {"FPS", "Tab", "d", 128, 1, "t"},
    {"FPS", "Q1", "d", 128, 1, "\""},
    {"FPS", "Q2", "d", 128, 0, ""},
    {"FPS", "QL", "d", 4, 3, "abc"},
    {"FPS", "QL", "d", 9, 7, "abcdefg"},
    {"FPS", "QL", "d", 10, 8, "abcdefgh"},
    {"FPS", "Low", "d", 1, 0, ""},
    {"FPS", "Low", "d", 2, 1, "3"},
    {"Animate", "ForwardChance", "d", 128, 2, "80"},
    {"FPS", "ChangeMinTime", "d", 128, 1, "d"},  // only the first [FPS] is searched
    {"Animations", "anim1", "", 1024, 6, "plasma"},
    {"Animations", "anim2", "", 1024, 0, ""},
    {"Animations", "anim3", "", 1024, 0, ""},
    {"Broken", "k", "d", 128, 1, "d"},
    {"A]", "k", "d", 128, 1, "w"},
    {"A]", "Long", "d", 128, 127, std::string(127, 'x')},
    {"FPS", "comment", "d", 128, 1, "d"},
    {"Nope", "Low", "  d  ", 128, 3, "  d"},
    {"Nope", "Low", "\"d\"", 128, 1, "d"},
    {"Nope", "Low", "abcdef", 3, 2, "ab"},
};

std::string Describe(const Query& q) {
  return std::string("[") + q.section + "] " + q.key + " size " + std::to_string(q.size);
}

TEST(ProfileReader, FindsWhatWindowsFindsInText) {
  for (const Query& q : kQueries) {
    char out[1024];
    uint32_t count = FindProfileString(kTrickyIni.data(), kTrickyIni.size(), q.section, q.key,
                                       q.fallback, out, q.size);
    EXPECT_EQ(count, q.expectedCount) << Describe(q);
    EXPECT_EQ(std::string(out), q.expected) << Describe(q);
  }
}

// Natively this is the POSIX reader on the file; in the Windows build it is
// GetPrivateProfileStringA itself, so the same table checks both.
TEST(ProfileReader, PlatformReaderAgreesOnTheSameFile) {
  testing::TempFolder folder;
  std::string path = folder.Write("tricky.ini", kTrickyIni);
  for (const Query& q : kQueries) {
    char out[1024];
    uint32_t count = ReadProfileString(q.section, q.key, q.fallback, out, q.size, path.c_str());
    EXPECT_EQ(count, q.expectedCount) << Describe(q);
    EXPECT_EQ(std::string(out), q.expected) << Describe(q);
  }
}

// A byte-order mark straight before the first section, and a value that ends
// in Ctrl-Z at the very end of the file: both readers, on text and on file.
TEST(ProfileReader, BomBeforeTheFirstSectionAndCtrlZAtTheEnd) {
  testing::TempFolder folder;
  const struct {
    std::string text;
    const char* key;
    std::string expected;
  } cases[] = {
      {"\xEF\xBB\xBF[FPS]\r\nLow=3\r\n", "Low", "3"},
      {"[FPS]\r\nLow=3\r\nHigh=9\x1a", "High", "9"},
  };
  for (const auto& c : cases) {
    char out[16];
    EXPECT_EQ(FindProfileString(c.text.data(), c.text.size(), "FPS", c.key, "d", out, sizeof out),
              c.expected.size());
    EXPECT_EQ(std::string(out), c.expected) << c.key;
    const std::string path = folder.Write("case.ini", c.text);
    EXPECT_EQ(ReadProfileString("FPS", c.key, "d", out, sizeof out, path.c_str()),
              c.expected.size());
    EXPECT_EQ(std::string(out), c.expected) << c.key;
  }
}

TEST(ProfileReader, MissingFileGivesTheFallback) {
  testing::TempFolder folder;
  std::string path = folder.path() + "/absent.ini";
  char out[16];
  EXPECT_EQ(ReadProfileString("FPS", "Low", "", out, sizeof out, path.c_str()), 0u);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(ReadProfileString("FPS", "Low", "dflt", out, sizeof out, path.c_str()), 4u);
  EXPECT_STREQ(out, "dflt");
}

TEST(ProfileReader, EmptyFileAndUnixLineEnds) {
  testing::TempFolder folder;
  char out[16];
  std::string empty = folder.Write("empty.ini", "");
  EXPECT_EQ(ReadProfileString("FPS", "Low", "", out, sizeof out, empty.c_str()), 0u);
  std::string unix = folder.Write("unix.ini", "[FPS]\nLow=2.5\nHigh=9\n");
  EXPECT_EQ(ReadProfileString("FPS", "High", "", out, sizeof out, unix.c_str()), 1u);
  EXPECT_STREQ(out, "9");
}

}  // namespace
}  // namespace kelvara
