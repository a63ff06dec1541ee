/*
 * Checks the platform layer's read-only file mapping and its two test seams: the millisecond clock
 * and the message box. MapFileReadOnly fills a MappedFile, and UnmapFile empties it again.
 * SetClockForTesting swaps the clock function and returns the one it replaced. MessageBoxRecorder
 * records each box and answers from a queue.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/platform.h"
#include "support/test_support.h"

namespace kelvara {
namespace {

TEST(FileMapping, MapsTheWholeFileReadOnly) {
  testing::TempFolder folder;
  // The explicit length of 14 keeps the embedded NUL and the bytes after it, so the mapping is
  // compared byte for byte rather than up to the first zero.
  std::string bytes("BM\0\x01\x02 whatever", 14);
  std::string path = folder.Write("frame.bmp", bytes);
  MappedFile file;
  ASSERT_TRUE(MapFileReadOnly(path.c_str(), &file));
  ASSERT_EQ(file.size, bytes.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data), file.size), bytes);
  UnmapFile(&file);
  EXPECT_EQ(file.data, nullptr);
  EXPECT_EQ(file.size, 0u);
}

TEST(FileMapping, EmptyOrMissingFilesAreNotMapped) {
  testing::TempFolder folder;
  MappedFile file;
  std::string empty = folder.Write("empty.bmp", "");
  EXPECT_FALSE(MapFileReadOnly(empty.c_str(), &file));
  EXPECT_EQ(file.data, nullptr);
  std::string missing = folder.path() + "/missing.bmp";
  EXPECT_FALSE(MapFileReadOnly(missing.c_str(), &file));
  EXPECT_FALSE(MapFileReadOnly(folder.path().c_str(), &file));  // a folder is no file
  UnmapFile(&file);                                             // harmless when nothing is held
}

uint32_t FixedClock() {
  return 1234;
}

TEST(TestSeams, ClockAndMessageBoxCanBeSteeredAndRestored) {
  {
    testing::SteeredClock clock(500);
    EXPECT_EQ(ClockMilliseconds(), 500u);
    clock.Advance(25);
    EXPECT_EQ(ClockMilliseconds(), 525u);
    EXPECT_EQ(clock.reads(), 2);
    // A plain clock function overrides the steered clock until the returned function is put back.
    ClockFunction previous = SetClockForTesting(&FixedClock);
    EXPECT_EQ(ClockMilliseconds(), 1234u);
    SetClockForTesting(previous);
    EXPECT_EQ(ClockMilliseconds(), 525u);
  }
  {
    testing::MessageBoxRecorder boxes;
    boxes.QueueAnswer(kIdYes);
    EXPECT_EQ(ShowMessageBox(nullptr, "Question?", "Kelvara", kMbYesNo | kMbIconQuestion), kIdYes);
    // Once the queue is used up, a Yes/No box answers No and an OK box answers OK.
    EXPECT_EQ(ShowMessageBox(nullptr, "Again?", "Kelvara", kMbYesNo), kIdNo);
    EXPECT_EQ(ShowMessageBox(nullptr, "Fine.", "Error", kMbOk), kIdOk);
    ASSERT_EQ(boxes.boxes().size(), 3u);
    EXPECT_EQ(boxes.boxes()[0].text, "Question?");
    EXPECT_EQ(boxes.boxes()[0].style, 0x24u);
  }
}

}  // namespace
}  // namespace kelvara
