#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugin/data_folder.h"

namespace {

using kelvara::FormDataFolderPath;
using kelvara::kPathCapacity;

std::string DataFolderOf(const std::string& modulePath) {
  char out[kPathCapacity];
  std::memset(out, 'x', sizeof(out));
  EXPECT_TRUE(FormDataFolderPath(modulePath.c_str(), out, sizeof(out))) << modulePath;
  return out;
}

TEST(DataFolderPath, KeepsTheFolderAndDoublesTheSeam) {
  EXPECT_EQ(DataFolderOf("D:\\Player\\Plugins\\zar_ovededa.dll"), "D:\\Player\\Plugins\\\\Kelvara");
  EXPECT_EQ(DataFolderOf("C:\\zar_ovededa.dll"), "C:\\\\Kelvara");
  EXPECT_EQ(DataFolderOf("\\\\server\\share\\x.dll"), "\\\\server\\share\\\\Kelvara");
  // Only backslashes separate: the module file name comes from the system.
  EXPECT_EQ(DataFolderOf("D:\\Player\\a/b.dll"), "D:\\Player\\\\Kelvara");
  // Without any backslash it is the root folder.
  EXPECT_EQ(DataFolderOf("zar_ovededa.dll"), "\\Kelvara");
  EXPECT_EQ(DataFolderOf(""), "\\Kelvara");
}

// Folder part plus "\Kelvara" (8) and the terminator must fit; one character
// more is refused outright rather than cut short, and nothing is written
// beyond the capacity the caller gave.
TEST(DataFolderPath, RefusesWhatDoesNotFitWithoutWritingPastTheBuffer) {
  const size_t capacity = kPathCapacity;
  std::string fits = "C:\\" + std::string(capacity - 1 - 8 - 4, 'a') + "\\m.dll";
  std::string tooLong = "C:\\" + std::string(capacity - 1 - 8 - 3, 'a') + "\\m.dll";

  char out[kPathCapacity + 16];
  std::memset(out, '#', sizeof(out));
  ASSERT_TRUE(FormDataFolderPath(fits.c_str(), out, capacity));
  EXPECT_EQ(std::strlen(out), capacity - 1);
  EXPECT_EQ(std::string(out).substr(capacity - 1 - 9), "\\\\Kelvara");
  for (size_t i = capacity; i < sizeof(out); ++i) EXPECT_EQ(out[i], '#') << i;

  std::memset(out, '#', sizeof(out));
  EXPECT_FALSE(FormDataFolderPath(tooLong.c_str(), out, capacity));
  EXPECT_STREQ(out, "");
  for (size_t i = 1; i < sizeof(out); ++i) EXPECT_EQ(out[i], '#') << i;

  // A module name longer than any buffer, as a cut-short path would read.
  std::string huge = "C:\\" + std::string(1000, 'b') + "\\m.dll";
  EXPECT_FALSE(FormDataFolderPath(huge.c_str(), out, capacity));

  // No path and no room.
  std::memcpy(out, "abc", 4);
  EXPECT_FALSE(FormDataFolderPath(nullptr, out, 4));
  EXPECT_STREQ(out, "");
  std::memcpy(out, "abc", 4);
  EXPECT_FALSE(FormDataFolderPath("C:\\m.dll", out, 0));
  EXPECT_STREQ(out, "abc");
  EXPECT_FALSE(FormDataFolderPath("m.dll", out, 4));
}

}  // namespace
