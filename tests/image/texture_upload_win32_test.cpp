// Frame textures in a real GL context on a hidden window of the test's own.
#include <windows.h>
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/bitmap_builder.h"
#include "common/last_error.h"
#include "image/texture_upload.h"
#include "support/test_support.h"

namespace kelvara {
namespace {

using testing::BitmapLayout;
using testing::BuildBitmap;
using testing::MessageBoxRecorder;
using testing::TempFolder;

constexpr uint32_t kUntouched = 0xdeadbeef;

class TextureUpload : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "KelvaraTextureTestWindow";
    RegisterClassA(&windowClass);
    window_ = CreateWindowA(windowClass.lpszClassName, "texture test", WS_OVERLAPPEDWINDOW, 0, 0,
                            64, 64, nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
    dc_ = GetDC(window_);
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof(format);
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    const int chosen = ChoosePixelFormat(dc_, &format);
    ASSERT_NE(chosen, 0);
    ASSERT_TRUE(SetPixelFormat(dc_, chosen, &format));
    context_ = wglCreateContext(dc_);
    ASSERT_NE(context_, nullptr);
    ASSERT_TRUE(wglMakeCurrent(dc_, context_));
  }

  static void TearDownTestSuite() {
    wglMakeCurrent(nullptr, nullptr);
    if (context_) wglDeleteContext(context_);
    if (dc_) ReleaseDC(window_, dc_);
    if (window_) DestroyWindow(window_);
    UnregisterClassA("KelvaraTextureTestWindow", GetModuleHandleA(nullptr));
  }

  void SetUp() override {
    ASSERT_NE(context_, nullptr);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // A 24-bit frame whose row y is all one colour (y * 40, 255 - y * 40, y).
  std::string StripedFrame(int width, int height) {
    BitmapLayout layout;
    layout.width = width;
    layout.height = height;
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
      const uint8_t bgr[3] = {uint8_t(y), uint8_t(255 - y * 40), uint8_t(y * 40)};
      for (int i = 0; i < 3 * width; ++i) rows[static_cast<size_t>(y)].push_back(bgr[i % 3]);
    }
    layout.pixels = testing::PadRows(rows);
    return folder_.Write("frame" + std::to_string(width) + ".bmp", BuildBitmap(layout));
  }

  static GLint LevelSize(int level, GLenum which) {
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, which, &value);
    return value;
  }

  static HWND window_;
  static HDC dc_;
  static HGLRC context_;
  TempFolder folder_;
};

HWND TextureUpload::window_ = nullptr;
HDC TextureUpload::dc_ = nullptr;
HGLRC TextureUpload::context_ = nullptr;

TEST_F(TextureUpload, FramesGetTheirParametersAndPowerOfTwoMipmaps) {
  const struct {
    int width, height, levels;
  } frames[] = {{256, 256, 9}, {300, 200, 9}};  // GLU scales 300 x 200 to 256 x 256
  for (const auto& frame : frames) {
    SCOPED_TRACE(frame.width);
    const std::string path = StripedFrame(frame.width, frame.height);
    uint32_t cell = kUntouched;
    ASSERT_EQ(LoadFrameTexture(path.c_str(), &cell), 1);
    ASSERT_NE(cell, kUntouched);
    EXPECT_TRUE(glIsTexture(cell));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), cell);
    for (const auto& p : {std::make_pair(GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST),
                          std::make_pair(GL_TEXTURE_MAG_FILTER, GL_LINEAR),
                          std::make_pair(GL_TEXTURE_WRAP_S, GL_REPEAT),
                          std::make_pair(GL_TEXTURE_WRAP_T, GL_REPEAT)}) {
      GLfloat value = 0;
      glGetTexParameterfv(GL_TEXTURE_2D, p.first, &value);
      EXPECT_EQ(value, static_cast<GLfloat>(p.second)) << std::hex << p.first;
    }
    for (int level = 0; level < frame.levels; ++level) {
      EXPECT_EQ(LevelSize(level, GL_TEXTURE_WIDTH), 256 >> level) << level;
      EXPECT_EQ(LevelSize(level, GL_TEXTURE_HEIGHT), 256 >> level) << level;
    }
    EXPECT_EQ(LevelSize(frame.levels, GL_TEXTURE_WIDTH), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST_F(TextureUpload, NarrowRowsArriveIntactAndAlignmentIsRestored) {
  // Rows of 9 bytes, each one colour: read with GL's default alignment of 4,
  // rows would start late and mix colours. GLU scales 3 x 5 to 4 x 4 and
  // blends rows, so each texel row must be one blend of the frame's colours,
  // in the frame's order. (Five rows: Wine's glu32 drops the last row when it
  // scales the width alone.)
  const std::string path = StripedFrame(3, 5);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  uint32_t cell = kUntouched;
  ASSERT_EQ(LoadFrameTexture(path.c_str(), &cell), 1);
  GLint alignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 2);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

  const GLint width = LevelSize(0, GL_TEXTURE_WIDTH);
  const GLint height = LevelSize(0, GL_TEXTURE_HEIGHT);
  ASSERT_EQ(width, 4);
  ASSERT_EQ(height, 4);
  std::vector<uint8_t> texels(static_cast<size_t>(3 * width * height));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  int previousRed = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* first = &texels[static_cast<size_t>(3 * y * width)];
    // Any blend of (40 t, 255 - 40 t, t) keeps red + green at 255.
    EXPECT_NEAR(first[0] + first[1], 255, 2) << "row " << y;
    EXPECT_NEAR(first[2], first[0] / 40.0, 1.0) << "row " << y;
    EXPECT_GE(first[0], previousRed) << "row " << y;
    previousRed = first[0];
    for (int x = 1; x < width; ++x)
      EXPECT_EQ(std::memcmp(first, first + 3 * x, 3), 0) << "row " << y << " column " << x;
  }
  EXPECT_LT(texels[0], 40);  // the frame's first row comes first
  EXPECT_GT(previousRed, 120);
}

// The upload checks GL's error state after building the levels: an error
// left pending by earlier drawing code is not taken for the upload's own.
TEST_F(TextureUpload, AnErrorLeftFromEarlierIsNotTakenForAFailedUpload) {
  const std::string path = StripedFrame(16, 16);
  glEnable(0x7fff);  // no such capability: GL_INVALID_ENUM stays pending
  uint32_t cell = kUntouched;
  MessageBoxRecorder boxes;
  SetLastErrorText("untouched");
  EXPECT_EQ(LoadFrameTexture(path.c_str(), &cell), 1);
  EXPECT_NE(cell, kUntouched);
  EXPECT_TRUE(glIsTexture(cell));
  EXPECT_EQ(LevelSize(0, GL_TEXTURE_WIDTH), 16);
  EXPECT_STREQ(GetLastErrorText(), "untouched");
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  GLuint name = cell;
  glDeleteTextures(1, &name);
}

TEST_F(TextureUpload, FailedLoadsTakeNoTextureName) {
  GLuint before = 0;
  glGenTextures(1, &before);
  MessageBoxRecorder boxes;
  uint32_t cell = kUntouched;
  EXPECT_EQ(LoadFrameTexture((folder_.path() + "\\frame7.bmp").c_str(), &cell), 0);
  EXPECT_EQ(LoadFrameTexture(nullptr, &cell), 0);
  EXPECT_TRUE(boxes.boxes().empty());

  const std::string empty = folder_.Write("empty.bmp", "");
  EXPECT_EQ(LoadFrameTexture(empty.c_str(), &cell), 0);
  const std::string other = folder_.Write("other.bmp", "GIF89a this is no bitmap");
  EXPECT_EQ(LoadFrameTexture(other.c_str(), &cell), 0);
  EXPECT_EQ(cell, kUntouched);
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[0].text, "Failed to open DIB file " + empty + ".\n");
  EXPECT_EQ(boxes.boxes()[1].text, "Unknown DIB file format.");
  for (const auto& box : boxes.boxes()) {
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.style, static_cast<unsigned>(MB_OK));
    EXPECT_EQ(box.owner, static_cast<void*>(GetFocus()));
  }

  // Names are handed out in order: had a failed load taken one, the next
  // name would skip it.
  GLuint after = 0;
  glGenTextures(1, &after);
  EXPECT_EQ(after, before + 1);
  glDeleteTextures(1, &before);
  glDeleteTextures(1, &after);
}

}  // namespace
}  // namespace kelvara
