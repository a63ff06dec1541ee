// The animation set on real GL under Wine: frames loaded from disk, the
// failure texts and boxes, and the composed picture the window's GlScene
// draws, read back pixel by pixel.
#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/allocation_counter.h"
#include "support/composition_replay.h"
#include "anim/animation.h"
#include "anim/animation_set.h"
#include "common/format_text.h"
#include "common/last_error.h"
#include "common/random.h"
#include "support/scene_data.h"
#include "support/test_support.h"
#include "window/gl_scene.h"
#include "window/render_window.h"

namespace kelvara {
namespace {

using testing::AllocationWatch;
using testing::Bitmap;
using testing::DataFolder;
using testing::MessageBoxRecorder;
using testing::ReplayComposition;
using testing::ReplayedFrame;
using testing::Rgb;
using testing::SolidBitmap;
using testing::SteeredClock;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// One hidden window with a current GL context for the whole executable.
class GlWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    window_ = new RenderWindow(nullptr, nullptr);
    ASSERT_EQ(window_->Create("Kelvara scene test", kWidth, kHeight, 16, 0), 1);
  }
  static void TearDownTestSuite() {
    window_->Destroy();
    delete window_;
    window_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(window_, nullptr);
    SetLastErrorText("An Error Occurred");
  }

  static void Clear(float r, float g, float b) {
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // The back buffer's pixel at (x, y), origin bottom left.
  static Rgb Pixel(int x, int y) {
    GLubyte rgba[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
  }

  // One frame as the plug-in draws it: composed, then drawn by the scene.
  static void Render(AnimationSet& set) { GlScene(*window_).DrawFrame(set.Compose()); }

  static RenderWindow* window_;
};
RenderWindow* GlWindow::window_ = nullptr;

::testing::AssertionResult Near(const Rgb& actual, const double (&expected)[3],
                                double slack = 2.0) {
  const uint8_t got[3] = {actual.r, actual.g, actual.b};
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(got[i] - expected[i]) > slack) {
      return ::testing::AssertionFailure()
             << "pixel (" << int(got[0]) << ", " << int(got[1]) << ", " << int(got[2])
             << ") expected (" << expected[0] << ", " << expected[1] << ", " << expected[2] << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// Frames from disk

using AnimationFrames = GlWindow;

// Frames 1, 2 and 4 load as two textures, then the animation's own INI file.
// A missing first frame fails quietly even with later numbers; a frame that
// does not decode shows the loader's box and ends the series there, keeping
// the frames before it. Settings are not read after a failure.
TEST_F(AnimationFrames, NumberedFramesLoadUpToTheFirstGapOrUndecodableFile) {
  DataFolder data;
  const std::string notABitmap = "GIF89a\x01\x00\x01\x00 this is no bitmap at all";
  for (int n : {1, 2, 4}) data.Frame("gap", n, SolidBitmap({255, 0, 0}));
  data.Write("animations/gap/gap.ini", "[FPS]\r\nNormal=10\r\n");
  data.Frame("walk", 2, SolidBitmap({255, 0, 0}));
  data.Write("animations/walk/walk.ini", "[FPS]\r\nNormal=10\r\n");
  data.Frame("first", 1, notABitmap);
  data.Frame("first", 2, SolidBitmap({255, 0, 0}));
  data.Frame("later", 1, SolidBitmap({255, 0, 0}));
  data.Frame("later", 2, notABitmap);
  data.Frame("later", 3, SolidBitmap({255, 0, 0}));
  struct Case {
    const char* name;
    uint32_t frames;
    size_t boxes;
    float fps;
  } cases[] = {{"gap", 2, 0, 10},
               {"walk", 0, 0, 4},
               {"nowhere", 0, 0, 4},
               {"first", 0, 1, 4},
               {"later", 1, 1, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastErrorText("An Error Occurred");
    MessageBoxRecorder boxes;
    Animation animation;
    EXPECT_EQ(animation.Load(c.name), c.frames > 0 ? 1 : 0);
    ASSERT_EQ(animation.FrameCount(), c.frames);
    std::set<GLuint> textures;
    for (uint32_t i = 0; i < c.frames; ++i) {
      EXPECT_TRUE(glIsTexture(*animation.frames->At(i)));
      textures.insert(*animation.frames->At(i));
    }
    EXPECT_EQ(textures.size(), c.frames);
    EXPECT_STREQ(GetLastErrorText(), c.frames > 0
                                         ? "An Error Occurred"
                                         : FormatText("No frames found for %s animation.", c.name));
    EXPECT_EQ(animation.Fps(), c.fps);
    ASSERT_EQ(boxes.boxes().size(), c.boxes);
    for (const testing::RecordedBox& box : boxes.boxes()) {
      EXPECT_EQ(box.text, "Unknown DIB file format.");
      EXPECT_EQ(box.caption, "Error");
      EXPECT_EQ(box.style, 0u);
    }
  }
}

TEST_F(AnimationFrames, DrawFillsTheWindowUprightWithTheTintedFrame) {
  DataFolder data;
  // Lower half red, upper half green, in the picture's own orientation.
  data.Frame("half", 1, Bitmap({255, 0, 0}, {0, 255, 0}));
  data.Frame("half", 2, SolidBitmap({200, 100, 40}));
  Animation animation;
  ASSERT_EQ(animation.Load("half"), 1);
  GlScene::SetUp();
  Clear(0, 0, 0);
  animation.SetTintColor(0.5f, 1.0f, 0.25f);
  const ComposedFrame alone = {&animation, 1.0f, nullptr, 0.0f};
  GlScene(*window_).DrawFrame(alone);
  // Rows well inside each half of the texture, away from the repeat seam.
  const double red[3] = {127.5, 0, 0};
  const double green[3] = {0, 255, 0};
  EXPECT_TRUE(Near(Pixel(kWidth / 2, 10), red));
  EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight - 11), green));

  // The second frame covers every corner of the client area.
  animation.SetFrame(1);
  Clear(0, 0, 0);
  GlScene(*window_).DrawFrame(alone);
  const double tinted[3] = {100, 100, 10};
  for (int x : {0, kWidth - 1}) {
    for (int y : {0, kHeight - 1}) EXPECT_TRUE(Near(Pixel(x, y), tinted)) << x << "," << y;
  }

  // A streamed frame that is not resident (cell 0) draws nothing rather
  // than texture 0's black: the picture under it stays.
  const uint32_t resident = *animation.frames->At(1);
  *animation.frames->At(1) = 0;
  Clear(0.2f, 0.4f, 0.6f);
  GlScene(*window_).DrawFrame(alone);
  const double kept[3] = {51, 102, 153};
  EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), kept, 5.0));
  *animation.frames->At(1) = resident;
}

// ---------------------------------------------------------------------------
// The composed picture

// Each animation has two solid frames of its own colours.
const Rgb kColours[5][2] = {
    {{250, 20, 20}, {180, 60, 0}},      {{20, 250, 20}, {60, 180, 0}},
    {{20, 20, 250}, {0, 60, 180}},      {{240, 240, 30}, {30, 240, 240}},
    {{255, 255, 255}, {128, 128, 128}},
};

// `over` blended onto `under` with alpha a, modulated by the tint.
void Blend(double (&under)[3], const Rgb& texel, const float* tint, float alpha) {
  const double c[3] = {texel.r * double(tint[0]), texel.g * double(tint[1]),
                       texel.b * double(tint[2])};
  for (int i = 0; i < 3; ++i) under[i] = c[i] * alpha + under[i] * (1.0 - alpha);
}

class ComposedPicture : public GlWindow {
 protected:
  // Lists and loads `count` animations from a fresh data folder.
  std::unique_ptr<AnimationSet> LoadSet(uint32_t count) {
    std::string list;
    for (uint32_t i = 0; i < count; ++i) {
      const std::string name = "layer" + std::to_string(i);
      data_.Frame(name, 1, SolidBitmap(kColours[i][0]));
      data_.Frame(name, 2, SolidBitmap(kColours[i][1]));
      list += "anim" + std::to_string(i + 1) + "=" + name + "\r\n";
    }
    data_.Settings(list);
    auto set = std::make_unique<AnimationSet>();
    EXPECT_EQ(set->Load(), 1);
    EXPECT_EQ(set->animations->Count(), count);
    GlScene::SetUp();
    Clear(0, 0, 0);
    Render(*set);  // the first update runs every timer; from now on the clock stands
    return set;
  }

  DataFolder data_;
  SteeredClock clock_{10000};
};

// One to five animations, frames from pinned seeds: the main layer and then
// the overlay, where there is one, blend with the replayed alphas over what
// the frame before left; a bright fifth layer would show in every pixel were
// it drawn.
TEST_F(ComposedPicture, MainThenOverlayBlendOverTheLastFrame) {
  GLint redBits = 0;
  glGetIntegerv(GL_RED_BITS, &redBits);
  ASSERT_GE(redBits, 8) << "the expected values assume 8 bits per channel";
  for (uint32_t count = 1; count <= 5; ++count) {
    SCOPED_TRACE(count);
    std::unique_ptr<AnimationSet> set = LoadSet(count);
    int picks = 0;
    for (uint32_t seed = 1000 * count; seed < 1000 * count + 400 && !HasFailure(); ++seed) {
      // Flip frames by hand so both textures of each animation are drawn.
      for (uint32_t a = 0; a < count; ++a) set->animations->At(a)->SetFrame((seed + a) % 2);
      const Rgb before = Pixel(kWidth / 2, kHeight / 2);
      double expected[3] = {double(before.r), double(before.g), double(before.b)};
      const ReplayedFrame replay = ReplayComposition(seed, count);
      picks += replay.pick >= 0;
      SeedRandomWith(seed);
      Render(*set);
      const Animation* main = set->animations->At(set->MainIndex());
      Blend(expected, kColours[set->MainIndex()][main->Frame()], main->TintColor(),
            replay.mainAlpha);
      if (count > 3) {
        const Animation* overlay = set->animations->At(3);
        Blend(expected, kColours[3][overlay->Frame()], overlay->TintColor(), replay.overlayAlpha);
      }
      EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), expected)) << "seed " << seed;
    }
    EXPECT_GT(picks, 0);  // new main layers and tints were drawn too
  }
}

TEST_F(ComposedPicture, RenderReadsTheClockOnceAndAllocatesNothing) {
  std::unique_ptr<AnimationSet> set = LoadSet(5);
  const int reads = clock_.reads();
  AllocationWatch watch;
  for (int i = 0; i < 500; ++i) {
    clock_.Advance(25);
    Render(*set);
  }
  EXPECT_EQ(watch.count(), 0);
  EXPECT_EQ(clock_.reads() - reads, 500);
}

// Neither setting the scene up nor rendering an empty set (which shows the
// box) touches the picture.
TEST_F(ComposedPicture, SetupSceneAndAnEmptySetLeaveThePicture) {
  AnimationSet set;
  Clear(0.2f, 0.4f, 0.6f);
  const Rgb before = Pixel(kWidth / 2, kHeight / 2);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  GlScene::SetUp();
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  GLfloat clear[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(std::vector<float>(clear, clear + 4), (std::vector<float>{1, 0, 0, 1}));  // opaque red

  MessageBoxRecorder boxes;
  Render(set);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].owner, nullptr);
  EXPECT_EQ(boxes.boxes()[0].text, "no animations");
  EXPECT_EQ(boxes.boxes()[0].caption, "Error");
  EXPECT_EQ(boxes.boxes()[0].style, 0u);
  const double unchanged[3] = {double(before.r), double(before.g), double(before.b)};
  EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), unchanged, 0));
}

}  // namespace
}  // namespace kelvara
