// kelvara-check's views of a data folder: the contact sheet (preview) and
// the software playback (play) that composes what the plug-in would show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "anim/animation.h"
#include "anim/animation_set.h"
#include "common/power_of_two.h"
#include "contact_sheet.h"
#include "gif_writer.h"
#include "picture_files.h"
#include "play_command.h"
#include "software_player.h"
#include "support/test_support.h"

namespace kelvara::check {
namespace {

namespace fs = std::filesystem;
using kelvara::testing::TempFolder;

std::string SolidFrame(int width, int height, std::array<uint8_t, 3> rgb) {
  pictures::Picture picture(width, height);
  for (int i = 0; i < width * height; ++i) std::copy(rgb.begin(), rgb.end(), &picture.rgb[3 * i]);
  const std::vector<uint8_t> bytes = pictures::EncodeBmp24(picture);
  return std::string(bytes.begin(), bytes.end());
}

TEST(ContactSheet, FramesAreEvenlySpacedFromFirstToLast) {
  EXPECT_EQ(SheetFrameIndices(0), std::vector<int>{});
  EXPECT_EQ(SheetFrameIndices(1), std::vector<int>{0});
  EXPECT_EQ(SheetFrameIndices(4), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(SheetFrameIndices(6), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(SheetFrameIndices(32), (std::vector<int>{0, 6, 12, 19, 25, 31}));
}

TEST(ContactSheet, OneRowPerAnimationWithItsFramesAsThePlugInStretchesThem) {
  TempFolder folder;
  folder.Write("settings.ini", "[Animations]\r\nanim1=duo\r\nanim2=gone\r\n");
  folder.Write("animations/duo/duo1.bmp", SolidFrame(16, 8, {250, 0, 0}));
  folder.Write("animations/duo/duo2.bmp", SolidFrame(16, 8, {0, 0, 250}));
  const pictures::Picture sheet = DrawContactSheet(folder.path());
  // A header and two rows (the second for the animation without frames).
  const int rowHeight = kThumbHeight + 26 + 16 + 8;
  EXPECT_EQ(sheet.height, 2 * 12 + 24 + 8 + 2 * rowHeight + 12);
  // The thumbnails of duo: red, then blue, each 128 x 96.
  const int top = 2 * 12 + 24 + 8 + 26;
  auto colour = [&](int x, int y) {
    const uint8_t* p = sheet.At(x, y);
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(colour(12 + 64, top + 48), (std::array<int, 3>{250, 0, 0}));
  EXPECT_EQ(colour(12 + 127, top + 95), (std::array<int, 3>{250, 0, 0}));
  EXPECT_EQ(colour(12 + 136 + 64, top + 48), (std::array<int, 3>{0, 0, 250}));
  // Nothing drawn where a third frame would go, nor for gone.
  EXPECT_EQ(colour(12 + 2 * 136 + 64, top + 48), (std::array<int, 3>{32, 32, 36}));
  EXPECT_EQ(colour(12 + 64, top + rowHeight + 48), (std::array<int, 3>{32, 32, 36}));
  // Labels are drawn: the header's verdict is in its bad colour.
  bool verdictRed = false;
  for (int x = 12; x < 400 && !verdictRed; ++x)
    for (int y = 26; y < 38 && !verdictRed; ++y)
      verdictRed = colour(x, y) == std::array<int, 3>{255, 110, 90};
  EXPECT_TRUE(verdictRed);

  const std::string png = (fs::path(folder.path()) / "sheet.png").string();
  EXPECT_EQ(RunPreview(folder.path(), png), 0);
  std::vector<uint8_t> bytes;
  std::string error;
  pictures::RgbaPicture read;
  ASSERT_TRUE(pictures::ReadFileBytes(png, &bytes, &error));
  ASSERT_TRUE(pictures::DecodePicture(bytes, &read, &error)) << error;
  EXPECT_EQ(read.width, sheet.width);
  EXPECT_EQ(RunPreview(folder.path() + "/missing", png), 1);
}

TEST(SoftwarePlayer, TexturesAreScaledAndHalvedAsGluBuildsThem) {
  const std::pair<int, int> sides[] = {{1, 1},     {2, 2},     {3, 4},     {5, 4},
                                       {6, 8},     {72, 64},   {96, 128},  {200, 256},
                                       {300, 256}, {383, 256}, {384, 512}, {511, 512}};
  for (const auto& [side, power] : sides) EXPECT_EQ(GluPowerOfTwo(side), power) << side;
  // 4 x 2 texels: levels 4 x 2, 2 x 1, 1 x 1, each the rounded mean.
  const uint8_t rgb[] = {0, 0, 0, 10, 10, 10, 20, 20, 20, 30, 30, 30,
                         1, 1, 1, 11, 11, 11, 21, 21, 21, 33, 33, 33};
  const SoftTexture texture = SoftwarePlayer::BuildTexture(4, 2, rgb);
  ASSERT_EQ(texture.levels.size(), 3u);
  EXPECT_EQ(texture.levels[1].width, 2);
  EXPECT_EQ(texture.levels[1].height, 1);
  EXPECT_EQ(texture.levels[1].rgb[0], 6);   // (0 + 10 + 1 + 11 + 2) / 4
  EXPECT_EQ(texture.levels[1].rgb[3], 26);  // (20 + 30 + 21 + 33 + 2) / 4
  EXPECT_EQ(texture.levels[2].rgb[0], 16);  // (6 + 26 + 6 + 26 + 2) / 4
}

class PlayFolder : public ::testing::Test {
 protected:
  void Write(const std::string& settings) { folder_.Write("settings.ini", settings); }
  void Animation(const std::string& name, std::array<uint8_t, 3> rgb, int frames = 1) {
    for (int i = 1; i <= frames; ++i)
      folder_.Write("animations/" + name + "/" + name + std::to_string(i) + ".bmp",
                    SolidFrame(32, 32, rgb));
  }
  TempFolder folder_;
};

TEST_F(PlayFolder, LayersBlendOverThePreviousFrameWithTheirTintAndAlpha) {
  // One animation: the main layer only, a white frame, over a window that
  // starts black and is never cleared.
  Write("[Animations]\r\nanim1=white\r\n");
  Animation("white", {255, 255, 255});
  SoftwarePlayer player;
  std::string error;
  ASSERT_TRUE(player.Load(folder_.path(), 77, &error)) << error;
  double expected[3] = {0, 0, 0};
  for (int step = 0; step < 12; ++step) {
    player.Step();
    const kelvara::Animation* main = player.set()->animations->At(0);
    const float alpha = main->TintColor()[3];
    ASSERT_GE(alpha, 0.8f);
    for (int c = 0; c < 3; ++c)
      expected[c] =
          std::floor(255.0 * main->TintColor()[c] * alpha + expected[c] * (1 - alpha) + 0.5);
    const pictures::Picture picture = player.Picture();
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(picture.At(0, 0)[c], expected[c], 1) << "step " << step;
      EXPECT_NEAR(picture.At(639, 479)[c], expected[c], 1) << "step " << step;
    }
  }
  EXPECT_EQ(player.clock(), 77u + 11 * kPlayFrameMs);
}

TEST_F(PlayFolder, SameSeedSamePicturesAndTheOverlayShows) {
  // The generator is the plug-in's, one per thread: players run one after
  // the other.
  auto play = [](const std::string& folder, uint32_t seed) {
    SoftwarePlayer player;
    std::string error;
    EXPECT_TRUE(player.Load(folder, seed, &error)) << error;
    for (int i = 0; i < 6; ++i) player.Step();
    return player.Picture();
  };
  Write("[Animations]\r\nanim1=a\r\nanim2=b\r\nanim3=c\r\nanim4=top\r\n");
  Animation("a", {200, 0, 0}, 3);
  Animation("b", {0, 200, 0}, 3);
  Animation("c", {0, 0, 200}, 3);
  Animation("top", {255, 255, 255}, 2);
  const pictures::Picture first = play(folder_.path(), 5);
  EXPECT_EQ(play(folder_.path(), 5).rgb, first.rgb);
  EXPECT_NE(play(folder_.path(), 6).rgb, first.rgb);

  // The same folder with a black overlay: every choice and alpha is the
  // same, so the white overlay can only have added light, and it did.
  Animation("top", {0, 0, 0}, 2);
  const pictures::Picture dark = play(folder_.path(), 5);
  long added = 0;
  for (size_t i = 0; i < first.rgb.size(); ++i) {
    ASSERT_GE(first.rgb[i], dark.rgb[i]) << i;
    added += first.rgb[i] - dark.rgb[i];
  }
  EXPECT_GT(added, static_cast<long>(first.rgb.size()) * 10);
}

// A set streamed within a small budget plays exactly as the same set
// preloaded: the same layers, tints and pictures, every frame drawn, while
// only a few textures are held at a time.
TEST_F(PlayFolder, AStreamedSetPlaysTheSamePicturesWithFewTexturesHeld) {
  const std::string list = "[Animations]\r\nanim1=a\r\nanim2=b\r\nanim3=c\r\nanim4=top\r\n";
  Write(list);
  for (const char* name : {"a", "b", "c", "top"}) {
    for (int i = 1; i <= 12; ++i)
      folder_.Write(std::string("animations/") + name + "/" + name + std::to_string(i) + ".bmp",
                    SolidFrame(128, 128,
                               {static_cast<uint8_t>(20 * i), static_cast<uint8_t>(name[0]),
                                static_cast<uint8_t>(255 - 20 * i)}));
    folder_.Write(std::string("animations/") + name + "/" + name + ".ini",
                  "[FPS]\r\nNormal=40\r\nLow=40\r\nHigh=40\r\n");
  }
  auto play = [this](std::vector<size_t>* held) {
    SoftwarePlayer player;
    std::string error;
    EXPECT_TRUE(player.Load(folder_.path(), 31, &error)) << error;
    std::vector<std::vector<uint8_t>> pictures;
    for (int i = 0; i < 80; ++i) {
      player.Step();
      pictures.push_back(player.Picture().rgb);
      if (held) held->push_back(player.textureCount());
    }
    EXPECT_EQ(player.streaming(), held != nullptr);
    return pictures;
  };
  const auto preloaded = play(nullptr);
  // 128 x 128 frames take 87,381 bytes as textures: 1 MiB holds 12 of the
  // 48, and the two layers' current frames may go beyond it.
  Write(list + "[Memory]\r\nMode=stream\r\nBudget=1\r\n");
  std::vector<size_t> held;
  const auto streamed = play(&held);
  ASSERT_EQ(streamed.size(), preloaded.size());
  for (size_t i = 0; i < streamed.size(); ++i)
    ASSERT_EQ(streamed[i], preloaded[i]) << "frame " << i;
  EXPECT_LE(*std::max_element(held.begin(), held.end()), 14u);
}

TEST_F(PlayFolder, AFolderThePlugInWouldRefuseGivesItsMessage) {
  Write("[Animations]\r\nanim1=fine\r\nanim2=hollow\r\n");
  Animation("fine", {1, 2, 3});
  SoftwarePlayer player;
  std::string error;
  EXPECT_FALSE(player.Load(folder_.path(), 1, &error));
  EXPECT_EQ(error, "No frames found for hollow animation.");
  SoftwarePlayer empty;
  EXPECT_FALSE(empty.Load(folder_.path() + "/nowhere", 1, &error));
}

TEST_F(PlayFolder, PlayWritesAGifOfFramesEvery25Milliseconds) {
  PlayOptions options;
  std::string error;
  const std::string gif = (fs::path(folder_.path()) / "out.gif").string();
  const char* args[] = {folder_.path().c_str(), gif.c_str(), "--seconds", "0.1", "--seed", "9"};
  ASSERT_TRUE(ParsePlayOptions(6, args, &options, &error)) << error;
  EXPECT_EQ(options.seed, 9u);
  PlayOptions refused;
  const char* bad[] = {folder_.path().c_str(), gif.c_str(), "--seconds", "-1"};
  EXPECT_FALSE(ParsePlayOptions(4, bad, &refused, &error));
  EXPECT_NE(error.find("--seconds"), std::string::npos);
  EXPECT_FALSE(ParsePlayOptions(2, args, &refused, &error));

  Write("[Animations]\r\nanim1=a\r\nanim2=b\r\nanim3=c\r\nanim4=top\r\n");
  for (const char* name : {"a", "b", "c", "top"}) Animation(name, {90, 180, 40}, 2);
  if (!pictures::GifWriter::Available()) {
    EXPECT_EQ(RunPlay(options), 1);  // says why instead
    return;
  }
  ASSERT_EQ(RunPlay(options), 0);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(pictures::ReadFileBytes(gif, &bytes, &error));
  std::vector<pictures::RgbaPicture> frames;
  std::vector<int> delays;
  ASSERT_TRUE(pictures::DecodeGifFrames(bytes, &frames, &delays, &error)) << error;
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].width, kPlayWidth);
  EXPECT_EQ(frames[0].height, kPlayHeight);
  EXPECT_EQ(delays, (std::vector<int>{30, 20, 30, 20}));
  // The same pictures as the player composes, within the GIF's palette.
  SoftwarePlayer player;
  ASSERT_TRUE(player.Load(folder_.path(), 9, &error));
  for (int i = 0; i < 4; ++i) player.Step();
  const pictures::Picture picture = player.Picture();
  const uint8_t* expected = picture.At(100, 100);
  const uint8_t* got = &frames[3].rgba[4 * (100 * kPlayWidth + 100)];
  // giflib reduces colours at 5 bits per channel.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], expected[c], 10);
}

}  // namespace
}  // namespace kelvara::check
