// The loader on real files: each failure shows exactly one "Error" box with
// its own text, and the silent probe in front of it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/platform.h"
#include "support/bitmap_builder.h"
#include "image/bitmap_loader.h"
#include "image/frame_series.h"
#include "support/test_support.h"

namespace kelvara {
namespace {

using testing::BitmapLayout;
using testing::BuildBitmap;
using testing::MessageBoxRecorder;
using testing::TempFolder;

// Asserts the count first, so that indexing the first box cannot run past the end; a failed ASSERT
// leaves only this helper, and the calling test goes on to its next step.
void ExpectOneErrorBox(const MessageBoxRecorder& boxes, const std::string& text) {
  ASSERT_EQ(boxes.boxes().size(), 1u);
  const auto& box = boxes.boxes()[0];
  EXPECT_EQ(box.text, text);
  EXPECT_EQ(box.caption, "Error");
  EXPECT_EQ(box.style, 0u);  // MB_OK, no icon
  EXPECT_EQ(box.owner, FocusedWindow());
}

// One row of two 24-bit pixels: 6 bytes of colour plus 2 padding bytes, bringing the row to 8. The
// height is left at the layout's default, which the first test reads back as 1.
std::string SmallBitmap() {
  BitmapLayout layout;
  layout.width = 2;
  layout.pixels = {1, 2, 3, 4, 5, 6, 0, 0};
  return BuildBitmap(layout);
}

TEST(BitmapLoader, LoadsWithoutABoxAndTheProbeReadsBackslashPaths) {
  TempFolder folder;
  const std::string path = folder.Write("animations/fire/fire1.bmp", SmallBitmap());
  MessageBoxRecorder boxes;
  RgbImage* image = LoadBitmapFile(path.c_str());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 2);
  EXPECT_EQ(image->height, 1);
  // The file stores each pixel as 1,2,3 and 4,5,6; the loader hands them back with the first and
  // third bytes swapped, giving 3,2,1 and 6,5,4.
  EXPECT_EQ(std::memcmp(image->data, "\x03\x02\x01\x06\x05\x04", 6), 0);
  FreeRgbImage(image);

  image = LoadBitmapIfPresent((folder.path() + "\\animations\\fire\\fire1.bmp").c_str());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 2);
  FreeRgbImage(image);
  // The recorder has been live since before the first load, so neither the loader nor the probe
  // may have shown a box.
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST(BitmapLoader, EachFailureShowsItsOneMessage) {
  TempFolder folder;
  // The v4 layout uses a 108-byte header and must be refused as a format. The jpeg layout sets
  // compression 4 over a few JPEG bytes. The huge layout asks for 50000 x 50000 pixels while
  // giving only a two-byte body.
  BitmapLayout v4, jpeg, huge;
  v4.headerSize = 108;
  jpeg.compression = 4;
  jpeg.pixels = {0xff, 0xd8, 0xff, 0xe0};
  huge.width = 50000;
  huge.height = 50000;
  huge.bitCount = 8;
  huge.compression = 1;
  huge.palette = std::vector<uint8_t>(1024);
  huge.pixels = {0, 1};
  const std::string missing = folder.path() + "/nothing.bmp";
  const std::string empty = folder.Write("empty.bmp", "");
  const struct {
    std::string path;
    std::string text;
  } cases[] = {
      {missing, "Failed to open DIB file " + missing + ".\n"},
      {empty, "Failed to open DIB file " + empty + ".\n"},
      {folder.Write("v4.bmp", BuildBitmap(v4)), "Unknown DIB file format."},
      {folder.Write("picture.bmp", "\x89PNG\r\n\x1a\n0000000000000000"),
       "Unknown DIB file format."},
      {folder.Write("jpeg.bmp", BuildBitmap(jpeg)), "Image file conversion error."},
      {folder.Write("cut.bmp", SmallBitmap().substr(0, 14 + 40 + 2)),
       "Image file conversion error."},
      {folder.Write("huge.bmp", BuildBitmap(huge)), "Out of memory."},
  };
  // Each case gets a fresh recorder, so a box from one case never counts against the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    MessageBoxRecorder boxes;
    EXPECT_EQ(LoadBitmapFile(c.path.c_str()), nullptr);
    ExpectOneErrorBox(boxes, c.text);
  }
}

TEST(BitmapLoader, OpenFailureTextIsBoundedForLongPaths) {
  char text[kOpenFailureCapacity];
  FormatOpenFailure("a.bmp", text);
  EXPECT_STREQ(text, "Failed to open DIB file a.bmp.\n");

  const std::string longPath = "missing/" + std::string(1000, 'x') + ".bmp";
  // Filling the buffer with 0x55 first proves that the formatter writes its own terminator.
  std::memset(text, 0x55, sizeof(text));
  FormatOpenFailure(longPath.c_str(), text);
  const std::string shown = text;
  // The text is cut to fill the buffer exactly, yet it keeps its start and still ends in ".\n".
  EXPECT_EQ(shown.size(), kOpenFailureCapacity - 1);
  EXPECT_EQ(shown.rfind("Failed to open DIB file missing/xxx", 0), 0u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "x.\n");

  MessageBoxRecorder boxes;
  EXPECT_EQ(LoadBitmapFile(longPath.c_str()), nullptr);
  // The loader shows the same shortened text that the formatter produced.
  ExpectOneErrorBox(boxes, shown);
}

TEST(BitmapLoader, ProbeIsSilentOnlyForMissingFiles) {
  TempFolder folder;
  MessageBoxRecorder boxes;
  EXPECT_EQ(LoadBitmapIfPresent(nullptr), nullptr);
  EXPECT_EQ(LoadBitmapIfPresent((folder.path() + "/frame9.bmp").c_str()), nullptr);
  EXPECT_TRUE(boxes.boxes().empty());

  // A file that exists goes on to the loader and its boxes.
  const std::string empty = folder.Write("empty.bmp", "");
  EXPECT_EQ(LoadBitmapIfPresent(empty.c_str()), nullptr);
  ExpectOneErrorBox(boxes, "Failed to open DIB file " + empty + ".\n");
  // Clearing the recorder lets the next check again expect exactly one box.
  boxes.Clear();
  const std::string text = folder.Write("notes.bmp", "just some text, not a picture");
  EXPECT_EQ(LoadBitmapIfPresent(text.c_str()), nullptr);
  ExpectOneErrorBox(boxes, "Unknown DIB file format.");
}

}  // namespace
}  // namespace kelvara
