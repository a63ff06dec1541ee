// The frame probe when another program holds the file: the loader opens with
// read sharing only, the runtime's probe shares everything. A frame that is
// being written elsewhere is there, so the loader's box must still show.
#if defined(_WIN32)
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/bitmap_builder.h"
#include "image/frame_series.h"
#include "support/test_support.h"

namespace kelvara {
namespace {

using testing::BitmapLayout;
using testing::BuildBitmap;
using testing::MessageBoxRecorder;
using testing::TempFolder;

class HeldFile {
 public:
  HeldFile(const std::string& path, DWORD access)
      : handle_(CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr)) {}
  ~HeldFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

std::string OnePixelFrame(const TempFolder& folder) {
  BitmapLayout layout;
  layout.pixels = {0x11, 0x22, 0x33, 0};
  return folder.Write("frame1.bmp", BuildBitmap(layout));
}

TEST(FrameProbe, FileOpenForWritingElsewhereIsReportedNotSkipped) {
  TempFolder folder;
  const std::string path = OnePixelFrame(folder);
  HeldFile writer(path, GENERIC_WRITE);
  ASSERT_TRUE(writer.held());

  MessageBoxRecorder boxes;
  EXPECT_EQ(LoadBitmapIfPresent(path.c_str()), nullptr);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Failed to open DIB file " + path + ".\n");
  EXPECT_EQ(boxes.boxes()[0].caption, "Error");
  EXPECT_EQ(boxes.boxes()[0].style, 0u);  // MB_OK
}

TEST(FrameProbe, FileOpenForReadingElsewhereLoads) {
  TempFolder folder;
  const std::string path = OnePixelFrame(folder);
  HeldFile reader(path, GENERIC_READ);
  ASSERT_TRUE(reader.held());

  MessageBoxRecorder boxes;
  RgbImage* image = LoadBitmapIfPresent(path.c_str());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 1);
  EXPECT_EQ(image->height, 1);
  EXPECT_EQ(image->data[0], 0x33);
  EXPECT_EQ(image->data[2], 0x11);
  std::free(image->data);
  std::free(image);
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
}  // namespace kelvara
#endif
