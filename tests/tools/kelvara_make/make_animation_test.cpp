// kelvara-make end to end on temporary data folders: inputs made here (an
// animated GIF with known colours and delays, numbered PNGs, a sprite sheet,
// transparent pictures), every written frame decoded with the plug-in's own
// loader, settings.ini compared byte for byte, and bad inputs shown to leave
// the folder exactly as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <stb_image_write.h>

#include "support/gif_builder.h"
#include "image/bitmap_loader.h"
#include "make_animation.h"
#include "picture_files.h"
#include "support/test_support.h"

namespace kelvara::make {
namespace {

namespace fs = std::filesystem;
using kelvara::testing::BuildGif;
using kelvara::testing::GifFrameSpec;
using kelvara::testing::SolidGifFrame;
using kelvara::testing::TempFolder;

const std::vector<std::array<uint8_t, 3>> kPalette = {{255, 0, 0},     {0, 255, 0}, {0, 0, 255},
                                                      {255, 255, 255}, {0, 0, 0},   {200, 100, 50}};

// A settings file with comments, a second section and CR LF line endings.
const std::string kSettings =
    "; my animations\r\n[Animations]\r\nanim1=one\r\n; the second\r\nanim2=two\r\n"
    "\r\n[Other]\r\nkey=value\r\n";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file and folder under `root` with its bytes (folders as "<dir>").
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).generic_string();
    files[relative] = entry.is_directory() ? "<dir>" : ReadAll(entry.path());
  }
  return files;
}

struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // bottom row first, as the plug-in's loader gives it
  // The pixel at (x, y), y counted from the top of the picture.
  std::array<int, 3> At(int x, int y) const {
    const uint8_t* p = rgb.data() + 3 * ((height - 1 - y) * width + x);
    return {p[0], p[1], p[2]};
  }
};

// Decodes a written frame with the plug-in's own bitmap loader.
::testing::AssertionResult DecodeFrame(const fs::path& path, Decoded* out) {
  const std::string bytes = ReadAll(path);
  if (bytes.empty()) return ::testing::AssertionFailure() << path << " is missing or empty";
  RgbImage* image = nullptr;
  const BitmapStatus status =
      DecodeBitmap(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image);
  if (status != BitmapStatus::kOk)
    return ::testing::AssertionFailure() << path << ": " << BitmapStatusMessage(status);
  out->width = image->width;
  out->height = image->height;
  out->rgb.assign(image->data, image->data + 3 * image->width * image->height);
  FreeRgbImage(image);
  return ::testing::AssertionSuccess();
}

MATCHER_P2(NearColour, colour, tolerance, "") {
  for (int c = 0; c < 3; ++c)
    if (std::abs(arg[c] - colour[c]) > tolerance) return false;
  return true;
}

class MakeAnimationTest : public ::testing::Test {
 protected:
  void SetUp() override { settingsPath_ = folder_.Write("data/settings.ini", kSettings); }

  std::string Data() const { return (fs::path(folder_.path()) / "data").string(); }
  fs::path Animation(const std::string& name) const {
    return fs::path(Data()) / "animations" / name;
  }
  std::string Input(const std::string& name, const std::string& bytes) const {
    return folder_.Write("in/" + name, bytes);
  }
  std::string Png(const std::string& name, const pictures::Picture& picture) const {
    fs::create_directories(fs::path(folder_.path()) / "in");
    const std::string path = (fs::path(folder_.path()) / "in" / name).string();
    std::string error;
    EXPECT_TRUE(pictures::WritePng(path, picture, &error)) << error;
    return path;
  }
  static pictures::Picture Solid(int width, int height, std::array<uint8_t, 3> rgb) {
    pictures::Picture picture(width, height);
    for (int i = 0; i < width * height; ++i)
      for (int c = 0; c < 3; ++c) picture.rgb[3 * i + c] = rgb[c];
    return picture;
  }

  // Runs kelvara-make with these arguments after the program name.
  MakeResult Make(std::vector<std::string> args) {
    std::vector<const char*> argv = {"kelvara-make"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    MakeOptions options;
    std::string error;
    if (!ParseMakeOptions(static_cast<int>(argv.size()), argv.data(), &options, &error)) {
      MakeResult result;
      result.error = error;
      return result;
    }
    return MakeAnimation(options);
  }

  std::vector<std::string> FramesOf(const std::string& name) const {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(Animation(name)))
      files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
  }

  TempFolder folder_;
  std::string settingsPath_;
};

TEST_F(MakeAnimationTest, AnimatedGifGivesEveryFrameItsColoursAndSpeed) {
  // Delays of 50, 100 and 150 ms: a mean of 100 ms, 10 frames per second.
  const std::string gif =
      Input("spin.gif", BuildGif(40, 30, kPalette,
                                 {SolidGifFrame(40, 30, 0, 5), SolidGifFrame(40, 30, 1, 10),
                                  SolidGifFrame(40, 30, 2, 15)}));
  const MakeResult result = Make({Data(), "spin", gif});
  ASSERT_TRUE(result.made) << result.error;

  EXPECT_EQ(FramesOf("spin"),
            (std::vector<std::string>{"spin.ini", "spin1.bmp", "spin2.bmp", "spin3.bmp"}));
  const std::array<int, 3> colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (int i = 0; i < 3; ++i) {
    Decoded frame;
    ASSERT_TRUE(DecodeFrame(Animation("spin") / ("spin" + std::to_string(i + 1) + ".bmp"), &frame));
    // 40 x 30 to the nearest powers of two: 32 x 32.
    EXPECT_EQ(frame.width, 32);
    EXPECT_EQ(frame.height, 32);
    EXPECT_THAT(frame.At(0, 0), NearColour(colours[i], 1));
    EXPECT_THAT(frame.At(31, 31), NearColour(colours[i], 1));
  }
  const std::string ini = ReadAll(Animation("spin") / "spin.ini");
  EXPECT_NE(ini.find("\r\nLow=5\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("\r\nNormal=10\r\n"), std::string::npos);
  EXPECT_NE(ini.find("\r\nHigh=20\r\n"), std::string::npos);
  // Every other key at its default, each after its comment.
  EXPECT_NE(ini.find("; Chance, percent, of pausing at each speed change. Default: 0.\r\n"
                     "PauseChance=0\r\n"),
            std::string::npos);
  EXPECT_NE(ini.find("[Animate]\r\n; Chance, percent, of playing forward after a direction "
                     "change. Default: 90.\r\nForwardChance=90\r\n"),
            std::string::npos);

  // The first free slot, right after the last key of the section; every
  // other byte as it was.
  EXPECT_EQ(ReadAll(settingsPath_),
            "; my animations\r\n[Animations]\r\nanim1=one\r\n; the second\r\nanim2=two\r\n"
            "anim3=spin\r\n\r\n[Other]\r\nkey=value\r\n");
  // Nothing temporary is left behind.
  EXPECT_EQ(Snapshot(Data()).size(), 7u);  // settings, animations, spin and its 4 files
}

TEST_F(MakeAnimationTest, TransparentPixelsAreComposedOverBlack) {
  // A GIF whose second frame is transparent on its left half keeps the first
  // frame there, as viewers show it; the first frame's own transparent
  // pixels are black.
  GifFrameSpec first = SolidGifFrame(8, 8, 0, 10);
  for (int y = 0; y < 8; ++y) first.indices[y * 8 + 7] = 5;
  first.transparentIndex = 5;
  GifFrameSpec second = SolidGifFrame(8, 8, 1, 10);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x) second.indices[y * 8 + x] = 3;
  second.transparentIndex = 3;
  const std::string gif = Input("see.gif", BuildGif(8, 8, kPalette, {first, second}));
  ASSERT_TRUE(Make({Data(), "see", gif, "--keep-size"}).made);
  Decoded one, two;
  ASSERT_TRUE(DecodeFrame(Animation("see") / "see1.bmp", &one));
  ASSERT_TRUE(DecodeFrame(Animation("see") / "see2.bmp", &two));
  EXPECT_THAT(one.At(0, 3), NearColour(std::array<int, 3>{255, 0, 0}, 0));
  EXPECT_THAT(one.At(7, 3), NearColour(std::array<int, 3>{0, 0, 0}, 0));
  EXPECT_THAT(two.At(0, 3), NearColour(std::array<int, 3>{255, 0, 0}, 0));
  EXPECT_THAT(two.At(6, 3), NearColour(std::array<int, 3>{0, 255, 0}, 0));

  // A PNG with alpha: fully transparent white becomes black, half
  // transparent red half as bright.
  std::vector<uint8_t> rgba;
  for (int i = 0; i < 16; ++i) {
    const bool left = i % 4 < 2;
    rgba.insert(rgba.end(),
                {255, static_cast<uint8_t>(left ? 255 : 0), static_cast<uint8_t>(left ? 255 : 0),
                 static_cast<uint8_t>(left ? 0 : 128)});
  }
  fs::create_directories(fs::path(folder_.path()) / "in");
  const std::string png = (fs::path(folder_.path()) / "in" / "glass.png").string();
  ASSERT_NE(stbi_write_png(png.c_str(), 4, 4, 4, rgba.data(), 16), 0);
  ASSERT_TRUE(Make({Data(), "glass", png, "--keep-size"}).made);
  Decoded glass;
  ASSERT_TRUE(DecodeFrame(Animation("glass") / "glass1.bmp", &glass));
  EXPECT_THAT(glass.At(0, 0), NearColour(std::array<int, 3>{0, 0, 0}, 0));
  EXPECT_THAT(glass.At(3, 3), NearColour(std::array<int, 3>{128, 0, 0}, 1));
}

TEST_F(MakeAnimationTest, PicturesAreTakenInNaturalOrder) {
  // frame1.png .. frame12.png, each a grey of its own, given out of order.
  std::vector<std::string> args = {Data(), "count"};
  for (int n : {7, 12, 1, 10, 3, 2, 11, 5, 9, 4, 8, 6})
    args.push_back(Png("frame" + std::to_string(n) + ".png",
                       Solid(16, 16, {static_cast<uint8_t>(n * 20), 0, 0})));
  const MakeResult result = Make(args);
  ASSERT_TRUE(result.made) << result.error;
  for (int n = 1; n <= 12; ++n) {
    Decoded frame;
    ASSERT_TRUE(DecodeFrame(Animation("count") / ("count" + std::to_string(n) + ".bmp"), &frame));
    EXPECT_EQ(frame.width, 16);
    EXPECT_THAT(frame.At(8, 8), NearColour(std::array<int, 3>{n * 20, 0, 0}, 1)) << "frame " << n;
  }
  EXPECT_FALSE(fs::exists(Animation("count") / "count13.bmp"));
  // Without a GIF's delays nor --fps, the plug-in's default speeds.
  const std::string ini = ReadAll(Animation("count") / "count.ini");
  EXPECT_NE(ini.find("\r\nLow=2\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("\r\nNormal=4\r\n"), std::string::npos);
  EXPECT_NE(ini.find("\r\nHigh=8\r\n"), std::string::npos);
}

TEST_F(MakeAnimationTest, SpriteSheetIsCutRowByRow) {
  // 4 x 2 cells of 10 x 12 pixels, each a colour of its own, marked with a
  // white top-left pixel so that an upside-down frame would show.
  pictures::Picture sheet(40, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) {
      const int cell = (y / 12) * 4 + x / 10;
      uint8_t* p = sheet.At(x, y);
      const bool mark = x % 10 == 0 && y % 12 == 0;
      p[0] = mark ? 255 : static_cast<uint8_t>(cell * 30);
      p[1] = mark ? 255 : static_cast<uint8_t>(200 - cell * 20);
      p[2] = mark ? 255 : 7;
    }
  const MakeResult result = Make({"--grid", "4x2", Data(), "walk", Png("sheet.png", sheet),
                                  "--keep-size", "--fps", "12.5", "--slot", "2"});
  ASSERT_TRUE(result.made) << result.error;
  for (int cell = 0; cell < 8; ++cell) {
    Decoded frame;
    ASSERT_TRUE(
        DecodeFrame(Animation("walk") / ("walk" + std::to_string(cell + 1) + ".bmp"), &frame));
    EXPECT_EQ(frame.width, 10);
    EXPECT_EQ(frame.height, 12);
    EXPECT_THAT(frame.At(5, 6), NearColour(std::array<int, 3>{cell * 30, 200 - cell * 20, 7}, 0));
    EXPECT_THAT(frame.At(0, 0), NearColour(std::array<int, 3>{255, 255, 255}, 0));
  }
  EXPECT_FALSE(fs::exists(Animation("walk") / "walk9.bmp"));
  const std::string ini = ReadAll(Animation("walk") / "walk.ini");
  EXPECT_NE(ini.find("\r\nLow=6.25\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("\r\nNormal=12.5\r\n"), std::string::npos);
  EXPECT_NE(ini.find("\r\nHigh=25\r\n"), std::string::npos);
  // The slot given replaces what it named, nothing else changes.
  EXPECT_EQ(ReadAll(settingsPath_),
            "; my animations\r\n[Animations]\r\nanim1=one\r\n; the second\r\nanim2=walk\r\n"
            "\r\n[Other]\r\nkey=value\r\n");
}

TEST_F(MakeAnimationTest, SizesArePowersOfTwoUnlessAskedOtherwise) {
  const std::string png = Png("big.png", Solid(700, 96, {10, 20, 30}));
  ASSERT_TRUE(Make({Data(), "big", png}).made);
  Decoded frame;
  ASSERT_TRUE(DecodeFrame(Animation("big") / "big1.bmp", &frame));
  EXPECT_EQ(frame.width, 512);   // never above 512
  EXPECT_EQ(frame.height, 128);  // 96 lies as near 64 as 128: a tie goes up
  EXPECT_THAT(frame.At(100, 50), NearColour(std::array<int, 3>{10, 20, 30}, 1));

  ASSERT_TRUE(Make({Data(), "odd", png, "--size", "33x17"}).made);
  ASSERT_TRUE(DecodeFrame(Animation("odd") / "odd1.bmp", &frame));
  EXPECT_EQ(frame.width, 33);
  EXPECT_EQ(frame.height, 17);
  EXPECT_THAT(frame.At(32, 16), NearColour(std::array<int, 3>{10, 20, 30}, 1));
}

TEST_F(MakeAnimationTest, ReplacingNeedsReplaceAndLeavesNoOldFrames) {
  const std::string five = Input(
      "five.gif",
      BuildGif(4, 4, kPalette,
               {SolidGifFrame(4, 4, 0, 4), SolidGifFrame(4, 4, 0, 4), SolidGifFrame(4, 4, 0, 4),
                SolidGifFrame(4, 4, 0, 4), SolidGifFrame(4, 4, 0, 4)}));
  const std::string two = Input(
      "two.gif", BuildGif(4, 4, kPalette, {SolidGifFrame(4, 4, 2, 4), SolidGifFrame(4, 4, 2, 4)}));
  ASSERT_TRUE(Make({Data(), "swap", five}).made);
  const auto before = Snapshot(Data());

  const MakeResult refused = Make({Data(), "swap", two});
  EXPECT_FALSE(refused.made);
  EXPECT_NE(refused.error.find("already exists"), std::string::npos) << refused.error;
  EXPECT_NE(refused.error.find("--replace"), std::string::npos);
  EXPECT_EQ(Snapshot(Data()), before);

  const MakeResult replaced = Make({Data(), "swap", two, "--replace"});
  ASSERT_TRUE(replaced.made) << replaced.error;
  EXPECT_EQ(FramesOf("swap"), (std::vector<std::string>{"swap.ini", "swap1.bmp", "swap2.bmp"}));
  Decoded frame;
  ASSERT_TRUE(DecodeFrame(Animation("swap") / "swap1.bmp", &frame));
  EXPECT_THAT(frame.At(1, 1), NearColour(std::array<int, 3>{0, 0, 255}, 1));
  // Already listed: settings.ini is not touched again.
  EXPECT_EQ(ReadAll(settingsPath_), before.at("settings.ini"));
  EXPECT_EQ(Snapshot(Data()).size(), before.size() - 3);
}

TEST_F(MakeAnimationTest, BadInputsLeaveTheFolderByteIdentical) {
  const std::string small = Png("small.png", Solid(8, 8, {1, 2, 3}));
  const std::string large = Png("large.png", Solid(8, 9, {1, 2, 3}));
  const std::string sheet = Png("sheet.png", Solid(30, 20, {1, 2, 3}));
  const std::string text = Input("notes.png", "these are not pixels");
  const std::string empty = Input("empty.gif", "");
  const std::string noFrames = Input("none.gif", BuildGif(4, 4, kPalette, {}));
  const std::string missing = (fs::path(folder_.path()) / "in" / "missing.png").string();
  // An existing animation, which a failed replace must keep.
  ASSERT_TRUE(Make({Data(), "kept", small}).made);
  const auto before = Snapshot(Data());

  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{Data(), "new", missing}, "cannot open"},
      {{Data(), "new", text}, "cannot decode"},
      {{Data(), "new", empty}, "empty"},
      {{Data(), "new", noFrames}, "none.gif"},
      {{Data(), "new", small, large}, "same size"},
      {{Data(), "new", small, missing}, "cannot open"},
      {{Data(), "new", sheet, "--grid", "4x2"}, "does not divide"},
      {{Data(), "kept", missing, "--replace"}, "cannot open"},
      {{Data(), "kept", small}, "already exists"},
      {{Data(), "bad/name", small}, "not allowed"},
      {{Data() + "/nowhere", "new", small}, "does not exist"},
      {{Data(), "new", small, "--size", "0x10"}, "--size"},
  };
  for (const auto& test : cases) {
    const MakeResult result = Make(test.args);
    EXPECT_FALSE(result.made) << test.message;
    EXPECT_NE(result.error.find(test.message), std::string::npos)
        << "expected '" << test.message << "' in: " << result.error;
    EXPECT_EQ(result.error.find('\n'), std::string::npos) << "one line: " << result.error;
    EXPECT_EQ(Snapshot(Data()), before) << test.message;
  }
}

TEST_F(MakeAnimationTest, FolderWithoutSettingsOrAnimationsGetsBoth) {
  TempFolder bare;
  const std::string png = Png("one.png", Solid(4, 4, {9, 9, 9}));
  const MakeResult result = Make({bare.path(), "first", png});
  ASSERT_TRUE(result.made) << result.error;
  EXPECT_EQ(ReadAll(fs::path(bare.path()) / "settings.ini"), "[Animations]\r\nanim1=first\r\n");
  EXPECT_TRUE(fs::exists(fs::path(bare.path()) / "animations" / "first" / "first1.bmp"));
}

}  // namespace
}  // namespace kelvara::make
