// kelvara-make on a corpus of crafted GIFs, one process for all of them (so
// that the Windows build runs it in one Wine start): each disposal method,
// partial and clipped frames, interlacing, colour tables or none, LZW data
// without a first clear code or with a deferred clear, damage at several
// points, and files that declare absurd screens. Each case states its
// outcome: the frames made, or the refusal and its message with the data
// folder byte for byte as before. Natively, every made animation is also
// compared pixel for pixel with ImageMagick's "-coalesce" where `convert`
// is installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "image/bitmap_loader.h"
#include "make_animation.h"
#include "support/gif_builder.h"
#include "support/test_support.h"

namespace kelvara::make {
namespace {

namespace fs = std::filesystem;
using kelvara::testing::BuildGifFile;
using kelvara::testing::GifFile;
using kelvara::testing::GifImage;
using kelvara::testing::GifPalette;
using kelvara::testing::MakeGifImage;
using kelvara::testing::PackCodes;
using kelvara::testing::TempFolder;

const GifPalette kColours = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                             {255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {200, 100, 50}};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).generic_string();
    files[relative] = entry.is_directory() ? "<dir>" : ReadAll(entry.path());
  }
  return files;
}

// A frame as written, top row first, 3 bytes a pixel.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return rgb.data() + 3 * (y * width + x); }
};

bool LoadFrame(const fs::path& path, Frame* out) {
  const std::string bytes = ReadAll(path);
  RgbImage* image = nullptr;
  if (DecodeBitmap(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image) !=
      BitmapStatus::kOk)
    return false;
  out->width = image->width;
  out->height = image->height;
  out->rgb.resize(3 * image->width * image->height);
  for (int y = 0; y < image->height; ++y)  // the loader gives the bottom row first
    std::copy_n(image->data + 3 * (image->height - 1 - y) * image->width, 3 * image->width,
                out->rgb.begin() + 3 * y * image->width);
  FreeRgbImage(image);
  return true;
}

std::string Colour(const uint8_t* p) {
  return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

// The frames of a 3-frame animation on an 8 x 8 screen: a full frame, a
// partial one at (2, 2) with the given disposal, a partial one at (4, 4).
GifFile DisposalGif(int disposal) {
  GifFile gif;
  gif.width = 8;
  gif.height = 8;
  gif.globalPalette = kColours;
  gif.images.push_back(MakeGifImage(0, 0, 8, 8, [](int x, int y) { return 1 + (x + y) % 3; }));
  GifImage second = MakeGifImage(2, 2, 4, 4, [](int x, int) { return x == 0 ? 7 : 4; });
  second.disposal = disposal;
  second.transparentIndex = 7;  // its left column shows what lies below
  gif.images.push_back(second);
  gif.images.push_back(MakeGifImage(4, 4, 3, 3, [](int, int) { return 5; }));
  return gif;
}

// Six full frames of 16 x 16 with some detail each, for cutting short.
GifFile SixFrames() {
  GifFile gif;
  gif.width = 16;
  gif.height = 16;
  gif.globalPalette = kColours;
  for (int n = 0; n < 6; ++n)
    gif.images.push_back(
        MakeGifImage(0, 0, 16, 16, [n](int x, int y) { return (x * y + n * 3 + x / 3) % 8; }));
  return gif;
}

struct Case {
  std::string name;
  std::string bytes;
  int frames;                // frames made; 0: refused
  std::string message;       // in the refusal, or in the report when made
  bool keepPartial = false;  // run with --keep-partial
  std::vector<std::string> extra = {};
};

std::vector<Case> Corpus() {
  std::vector<Case> cases;
  for (int disposal = 0; disposal <= 3; ++disposal)
    cases.push_back({"disposal" + std::to_string(disposal), BuildGifFile(DisposalGif(disposal)), 3,
                     "3 frame(s)"});
  {
    // Disposal 3 on the first frame restores the empty (black) screen.
    GifFile gif = DisposalGif(0);
    gif.images[0].disposal = 3;
    gif.images[1].disposal = 3;
    cases.push_back({"disposal3-first", BuildGifFile(gif), 3, ""});
  }
  {
    // The first frame does not cover the screen; the background index is 3.
    GifFile gif;
    gif.width = 10;
    gif.height = 9;
    gif.globalPalette = kColours;
    gif.backgroundIndex = 3;
    gif.images.push_back(MakeGifImage(3, 2, 4, 5, [](int x, int) { return 1 + x % 2; }));
    gif.images.push_back(MakeGifImage(0, 0, 2, 2, [](int, int) { return 4; }));
    cases.push_back({"small-first-frame", BuildGifFile(gif), 2, ""});
  }
  {
    // A frame without a Graphic Control Extension after one with a
    // transparent index: index 2 is drawn in the second.
    GifFile gif;
    gif.width = 6;
    gif.height = 6;
    gif.globalPalette = kColours;
    GifImage first = MakeGifImage(0, 0, 6, 6, [](int x, int) { return x < 3 ? 1 : 2; });
    first.transparentIndex = 2;
    gif.images.push_back(first);
    GifImage second = MakeGifImage(0, 0, 6, 6, [](int, int y) { return y < 3 ? 3 : 2; });
    second.control = false;
    gif.images.push_back(second);
    cases.push_back({"no-control-after-transparent", BuildGifFile(gif), 2, ""});
  }
  {
    GifFile gif;
    gif.width = 9;
    gif.height = 13;
    gif.globalPalette = kColours;
    GifImage image = MakeGifImage(0, 0, 9, 13, [](int x, int y) { return (y + x / 4) % 8; });
    image.interlaced = true;
    gif.images.push_back(image);
    GifImage small = MakeGifImage(1, 1, 5, 3, [](int, int y) { return 1 + y; });
    small.interlaced = true;
    gif.images.push_back(small);
    cases.push_back({"interlaced", BuildGifFile(gif), 2, ""});
  }
  {
    // Past the right and bottom edges: clipped.
    GifFile gif;
    gif.width = 8;
    gif.height = 8;
    gif.globalPalette = kColours;
    gif.images.push_back(MakeGifImage(0, 0, 8, 8, [](int, int) { return 1; }));
    gif.images.push_back(MakeGifImage(5, 6, 6, 5, [](int x, int y) { return 2 + (x + y) % 2; }));
    // Wholly off the screen, restoring what was under it: nothing at all.
    gif.images.push_back(MakeGifImage(20, 20, 2, 2, [](int, int) { return 3; }));
    gif.images.back().disposal = 3;
    gif.images.push_back(MakeGifImage(1, 1, 2, 2, [](int, int) { return 4; }));
    cases.push_back({"past-the-edge", BuildGifFile(gif), 4, ""});
  }
  {
    // Local colour tables of several sizes, one frame with the global one.
    GifFile gif;
    gif.width = 8;
    gif.height = 4;
    gif.globalPalette = kColours;
    GifImage a = MakeGifImage(0, 0, 8, 4, [](int x, int) { return x % 2; });
    a.localPalette = {{10, 20, 30}, {40, 50, 60}};
    a.minimumCodeSize = 2;
    GifImage b = MakeGifImage(0, 0, 8, 4, [](int x, int y) { return (x + y) % 4; });
    b.localPalette = {{1, 2, 3}, {90, 80, 70}, {250, 1, 128}, {7, 77, 177}};
    b.minimumCodeSize = 2;
    GifImage c = MakeGifImage(0, 0, 8, 4, [](int x, int) { return x; });
    gif.images = {a, b, c};
    cases.push_back({"local-palettes", BuildGifFile(gif), 3, ""});
  }
  {
    GifFile gif;
    gif.width = 8;
    gif.height = 8;
    gif.globalPalette = kColours;
    GifImage image = MakeGifImage(0, 0, 8, 8, [](int x, int y) { return (x * 3 + y) % 8; });
    image.lzw.leadingClear = false;
    gif.images = {image, image};
    gif.images[1].indices[5] = 6;
    cases.push_back({"no-leading-clear", BuildGifFile(gif), 2, ""});
  }
  {
    // Noise fills the code table; the encoder never clears it.
    GifFile gif;
    gif.width = 96;
    gif.height = 96;
    GifPalette grey;
    for (int i = 0; i < 256; ++i)
      grey.push_back(
          {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
    gif.globalPalette = grey;
    std::mt19937 random(7);
    GifImage image =
        MakeGifImage(0, 0, 96, 96, [&](int x, int) { return x < 48 ? random() % 256 : x % 5; });
    image.lzw.clearWhenFull = false;
    gif.images = {image, MakeGifImage(10, 10, 20, 20, [](int x, int) { return x; })};
    cases.push_back({"deferred-clear", BuildGifFile(gif), 2, ""});
  }
  {
    // No colour table at all: greys.
    GifFile gif;
    gif.width = 16;
    gif.height = 16;
    gif.images.push_back(MakeGifImage(0, 0, 16, 16, [](int x, int y) { return y * 16 + x; }));
    cases.push_back({"no-palette", BuildGifFile(gif), 1, ""});
  }
  {
    // Image data that ends early (the end code after 20 of 64 pixels), and
    // a file without its trailer: made, with a warning each.
    GifFile gif;
    gif.width = 8;
    gif.height = 8;
    gif.globalPalette = kColours;
    gif.images.push_back(MakeGifImage(0, 0, 8, 8, [](int, int) { return 1; }));
    GifImage shortImage = MakeGifImage(0, 0, 8, 8, [](int, int) { return 2; });
    shortImage.indices.resize(20);
    gif.images.push_back(shortImage);
    gif.trailer = false;
    cases.push_back({"short-data-no-trailer",
                     BuildGifFile(gif),
                     2,
                     "holds 20 of its 64 pixels",
                     false,
                     {"without its end mark"}});
  }
  {
    // Bytes that are no block after the second frame: browsers end there.
    GifFile gif = SixFrames();
    gif.images.resize(2);
    gif.trailer = false;
    cases.push_back({"junk-after-frames", BuildGifFile(gif) + "junk", 2, "holds no valid block"});
  }
  {
    GifFile gif = DisposalGif(0);
    gif.width = 0;
    cases.push_back({"zero-screen", BuildGifFile(gif), 0, "0 x 8 pixels"});
    gif = DisposalGif(0);
    gif.images[2].height = 0;
    gif.images[2].indices.clear();
    cases.push_back({"zero-frame", BuildGifFile(gif), 0, "frame 3 is 3 x 0 pixels"});
    gif.images.clear();
    cases.push_back({"no-frames", BuildGifFile(gif), 0, "holds no frames"});
  }
  {
    // Tiny files that declare too much: a huge screen, or a large one with
    // many 1 x 1 frames.
    GifFile gif;
    gif.width = 65535;
    gif.height = 65535;
    gif.globalPalette = kColours;
    gif.images.push_back(MakeGifImage(0, 0, 1, 1, [](int, int) { return 1; }));
    cases.push_back({"bomb-screen", BuildGifFile(gif), 0, "65535 x 65535 pixels is larger"});
    gif.width = 8000;
    gif.height = 4000;
    gif.images.assign(100, gif.images[0]);
    cases.push_back({"bomb-frames", BuildGifFile(gif), 0, "declares 100 frames of 8000 x 4000"});
    // Frames far larger than a small screen: clipped, but decoded whole.
    gif.width = 16;
    gif.height = 16;
    gif.images.assign(2, MakeGifImage(0, 0, 1, 1, [](int, int) { return 1; }));
    gif.images[0].width = gif.images[0].height = 40000;
    gif.images[1].width = gif.images[1].height = 40000;
    cases.push_back({"bomb-big-frames", BuildGifFile(gif), 0,
                     "frames hold 3200000000 pixels, more than the 2147483648"});
  }
  {
    // Cut short at 30, 50 and 80 % of the file: refused, or with
    // --keep-partial made of the frames that are whole.
    const std::string whole = BuildGifFile(SixFrames());
    for (int percent : {30, 50, 80}) {
      const std::string cut = whole.substr(0, whole.size() * percent / 100);
      const std::string name = "cut" + std::to_string(percent);
      cases.push_back({name, cut, 0, "is damaged: the file ends inside"});
      int complete = 0;  // the frames whose image data lies wholly before the cut
      for (int n = 1; n <= 6; ++n) {
        GifFile prefix = SixFrames();
        prefix.images.resize(n);
        prefix.trailer = false;
        if (BuildGifFile(prefix).size() <= cut.size()) complete = n;
      }
      cases.push_back({name + "-kept", cut, complete,
                       "kept the " + std::to_string(complete) + " good frame(s), dropped frame " +
                           std::to_string(complete + 1),
                       true});
    }
  }
  {
    // Frame 4 holds a code that is not yet in the table.
    GifFile gif = SixFrames();
    gif.images[3].data = PackCodes({{256, 9}, {1, 9}, {2, 9}, {300, 9}, {257, 9}});
    cases.push_back({"bad-lzw", BuildGifFile(gif), 0,
                     "frame 4 is damaged: bad LZW data (code 300 not yet defined); nothing was "
                     "changed (--keep-partial keeps the 3 good frame(s) before it)"});
    cases.push_back({"bad-lzw-kept", BuildGifFile(gif), 3,
                     "dropped frame 4 and the 2 after it (--keep-partial)", true});
    gif.images[0].data = gif.images[3].data;
    cases.push_back({"bad-lzw-first", BuildGifFile(gif), 0, "frame 1 is damaged", true});
    // Frame 2 starts with a code that names no string; frame 3's code size
    // is beyond 8 bits.
    gif = SixFrames();
    gif.images[1].data = PackCodes({{256, 9}, {258, 9}, {1, 9}});
    cases.push_back({"first-code-undefined", BuildGifFile(gif), 0,
                     "frame 2 is damaged: bad LZW data (code 258 before any string)"});
    gif = SixFrames();
    gif.images[2].minimumCodeSize = 9;
    cases.push_back({"code-size", BuildGifFile(gif), 0, "frame 3 is damaged: bad LZW code size 9"});
  }
  return cases;
}

class GifCorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = folder_.Write("data/settings.ini", "[Animations]\r\nanim1=one\r\n");
  }
  std::string Data() const { return (fs::path(folder_.path()) / "data").string(); }
  fs::path Animation(const std::string& name) const {
    return fs::path(Data()) / "animations" / name;
  }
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
  std::vector<Frame> Frames(const std::string& name) {
    std::vector<Frame> frames;
    for (int n = 1;; ++n) {
      const fs::path path = Animation(name) / (name + std::to_string(n) + ".bmp");
      if (!fs::exists(path)) break;
      Frame frame;
      EXPECT_TRUE(LoadFrame(path, &frame)) << path;
      frames.push_back(frame);
    }
    return frames;
  }

  TempFolder folder_;
  std::string settings_;
};

#if !defined(_WIN32)
// ImageMagick's frames of `gif`, coalesced and composed over black; empty
// when `convert` is not installed.
std::vector<Frame> ImageMagickFrames(const std::string& gif, int width, int height,
                                     const std::string& scratch) {
  const std::string raw = scratch + ".rgba";
  const std::string command =
      "convert '" + gif + "' -coalesce -depth 8 'rgba:" + raw + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  const std::string bytes = ReadAll(raw);
  const size_t frameBytes = static_cast<size_t>(4) * width * height;
  std::vector<Frame> frames;
  for (size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
    Frame frame;
    frame.width = width;
    frame.height = height;
    for (size_t i = 0; i < frameBytes; i += 4)
      for (int c = 0; c < 3; ++c) {
        const int alpha = static_cast<uint8_t>(bytes[at + i + 3]);
        const int value = static_cast<uint8_t>(bytes[at + i + c]);
        frame.rgb.push_back(static_cast<uint8_t>((value * alpha + 127) / 255));
      }
    frames.push_back(frame);
  }
  return frames;
}

bool ImageMagickInstalled() {
  return std::system("convert -version >/dev/null 2>&1") == 0;
}
#endif

TEST_F(GifCorpusTest, EveryCaseHasItsOutcome) {
  // Each case into the same folder: what a refusal leaves is compared with
  // what the folder held before it, and what the case before it made stays.
  int made = 0;
  for (const Case& test : Corpus()) {
    SCOPED_TRACE(test.name);
    const std::string gif = folder_.Write("in/" + test.name + ".gif", test.bytes);
    const auto before = Snapshot(Data());
    std::vector<std::string> args = {Data(), test.name, gif, "--keep-size"};
    if (test.keepPartial) args.push_back("--keep-partial");
    const MakeResult result = Make(args);
    if (test.frames == 0) {
      EXPECT_FALSE(result.made);
      EXPECT_NE(result.error.find(test.message), std::string::npos) << result.error;
      EXPECT_NE(result.error.find(test.name + ".gif"), std::string::npos) << result.error;
      EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
      EXPECT_EQ(Snapshot(Data()), before);
      continue;
    }
    ASSERT_TRUE(result.made) << result.error;
    ++made;
    EXPECT_NE(result.report.find(test.message), std::string::npos) << result.report;
    for (const std::string& more : test.extra)
      EXPECT_NE(result.report.find(more), std::string::npos) << result.report;
    EXPECT_EQ(Frames(test.name).size(), static_cast<size_t>(test.frames));
    EXPECT_FALSE(
        fs::exists(Animation(test.name) / (test.name + std::to_string(test.frames + 1) + ".bmp")));
  }
  EXPECT_EQ(made, 19);
}

#if !defined(_WIN32)
TEST_F(GifCorpusTest, FramesMatchImageMagickPixelForPixel) {
  if (!ImageMagickInstalled()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  int compared = 0;
  for (const Case& test : Corpus()) {
    // Files that are refused, cut short or damaged are ImageMagick's own
    // guess; so are a screen that the first frame does not cover (it paints
    // the background colour, browsers leave it transparent) and no colour
    // table (it shows black). The rest must match exactly.
    if (test.frames == 0 || test.keepPartial || test.name == "short-data-no-trailer" ||
        test.name == "junk-after-frames" || test.name == "small-first-frame" ||
        test.name == "no-palette")
      continue;
    SCOPED_TRACE(test.name);
    const std::string gif = folder_.Write("in/" + test.name + ".gif", test.bytes);
    const MakeResult result = Make({Data(), test.name, gif, "--keep-size"});
    ASSERT_TRUE(result.made) << result.error;
    const std::vector<Frame> ours = Frames(test.name);
    ASSERT_FALSE(ours.empty());
    const std::vector<Frame> theirs = ImageMagickFrames(
        gif, ours[0].width, ours[0].height, (fs::path(folder_.path()) / test.name).string());
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t n = 0; n < ours.size(); ++n) {
      int wrong = 0;
      std::string first;
      for (int y = 0; y < ours[n].height; ++y)
        for (int x = 0; x < ours[n].width; ++x)
          if (Colour(ours[n].At(x, y)) != Colour(theirs[n].At(x, y)) && wrong++ == 0)
            first = "(" + std::to_string(x) + ", " + std::to_string(y) +
                    "): " + Colour(ours[n].At(x, y)) + " instead of " + Colour(theirs[n].At(x, y));
      EXPECT_EQ(wrong, 0) << "frame " << n + 1 << ", first at " << first;
    }
    ++compared;
  }
  EXPECT_EQ(compared, 11);
}
#endif

TEST_F(GifCorpusTest, ComposesAsBrowsersShow) {
  // The same expectations in both trees, without a reference program.
  auto make = [&](const std::string& name, const GifFile& gif) {
    const std::string path = folder_.Write("in/" + name + ".gif", BuildGifFile(gif));
    const MakeResult result = Make({Data(), name, path, "--keep-size"});
    EXPECT_TRUE(result.made) << result.error;
    return Frames(name);
  };
  for (int disposal = 0; disposal <= 3; ++disposal) {
    SCOPED_TRACE(disposal);
    const std::vector<Frame> frames = make("d" + std::to_string(disposal), DisposalGif(disposal));
    ASSERT_EQ(frames.size(), 3u);
    // (3, 3) is drawn by frame 2 (yellow) and not by frame 3.
    EXPECT_EQ(Colour(frames[1].At(3, 3)), "255,255,0");
    // (2, 2) is frame 2's transparent column: frame 1 shows through.
    EXPECT_EQ(Colour(frames[1].At(2, 2)), Colour(frames[0].At(2, 2)));
    const std::string after = Colour(frames[2].At(3, 3));
    if (disposal == 2)
      EXPECT_EQ(after, "0,0,0");  // cleared to transparent, shown black
    else if (disposal == 3)
      EXPECT_EQ(after, Colour(frames[0].At(3, 3)));  // what was under it
    else
      EXPECT_EQ(after, "255,255,0");  // kept
    EXPECT_EQ(Colour(frames[2].At(5, 5)), "0,255,255");
  }

  GifFile small;
  small.width = 6;
  small.height = 6;
  small.globalPalette = kColours;
  small.backgroundIndex = 3;
  small.images.push_back(MakeGifImage(2, 2, 2, 2, [](int, int) { return 1; }));
  std::vector<Frame> frames = make("small", small);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(Colour(frames[0].At(0, 0)), "0,0,0");  // not the background colour
  EXPECT_EQ(Colour(frames[0].At(2, 2)), "255,0,0");

  GifFile grey;
  grey.width = 4;
  grey.height = 1;
  grey.images.push_back(MakeGifImage(0, 0, 4, 1, [](int x, int) { return x * 85; }));
  frames = make("grey", grey);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(Colour(frames[0].At(1, 0)), "85,85,85");
  EXPECT_EQ(Colour(frames[0].At(3, 0)), "255,255,255");
}

TEST_F(GifCorpusTest, SlowGifsStillMove) {
  // 300 s a frame: Normal is 1/300 frames per second, not 0.
  GifFile gif = DisposalGif(0);
  for (GifImage& image : gif.images) image.delayCs = 30000;
  const std::string path = folder_.Write("in/slow.gif", BuildGifFile(gif));
  const MakeResult result = Make({Data(), "slow", path});
  ASSERT_TRUE(result.made) << result.error;
  const std::string ini = ReadAll(Animation("slow") / "slow.ini");
  EXPECT_NE(ini.find("\r\nLow=0.00167\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("\r\nNormal=0.00333\r\n"), std::string::npos);
  EXPECT_NE(ini.find("\r\nHigh=0.00667\r\n"), std::string::npos);
}

TEST_F(GifCorpusTest, InterruptedAndStaleRunsLeaveNothing) {
  const std::string gif = folder_.Write("in/six.gif", BuildGifFile(SixFrames()));
  const auto before = Snapshot(Data());
  RequestInterrupt();
  const MakeResult stopped = Make({Data(), "six", gif});
  RequestInterrupt(false);
  EXPECT_FALSE(stopped.made);
  EXPECT_TRUE(stopped.interrupted);
  EXPECT_EQ(stopped.error, "interrupted; nothing was changed");
  EXPECT_EQ(Snapshot(Data()), before);

  // What a killed run leaves: its staging folder with some frames.
  folder_.Write("data/animations/.six.new-123/six1.bmp", "BM");
  folder_.Write("data/animations/.other.new-5/other1.bmp", "BM");
  folder_.Write("data/animations/.six.new-1.new-5/x.bmp", "BM");  // "six.new-1"'s
  const MakeResult made = Make({Data(), "six", gif});
  ASSERT_TRUE(made.made) << made.error;
  EXPECT_NE(made.report.find(".six.new-123, left by a run that was interrupted"), std::string::npos)
      << made.report;
  EXPECT_FALSE(fs::exists(fs::path(Data()) / "animations" / ".six.new-123"));
  // Another animation's is not this run's to judge.
  EXPECT_TRUE(fs::exists(fs::path(Data()) / "animations" / ".other.new-5"));
  EXPECT_TRUE(fs::exists(fs::path(Data()) / "animations" / ".six.new-1.new-5"));
}

TEST_F(GifCorpusTest, InputsThatAreNoPictureGiveOneMessage) {
  fs::create_directories(fs::path(folder_.path()) / "in" / "folder.gif");
  const std::string text = folder_.Write("in/words.gif", "GIF8 is not enough");
  const auto before = Snapshot(Data());
  const struct {
    std::string input;
    const char* message;
  } cases[] = {
      {(fs::path(folder_.path()) / "in" / "folder.gif").string(), "is a folder, not a picture"},
      {text, "not a GIF file"},
  };
  for (const auto& test : cases) {
    const MakeResult result = Make({Data(), "x", test.input});
    EXPECT_FALSE(result.made);
    EXPECT_NE(result.error.find(test.message), std::string::npos) << result.error;
    EXPECT_EQ(Snapshot(Data()), before);
  }
}

TEST_F(GifCorpusTest, PngWithBadChecksumIsMadeWithAWarning) {
  // A 1 x 1 PNG written by hand, its IDAT checksum spoilt.
  std::string png("\x89PNG\r\n\x1A\n", 8);
  auto chunk = [&](const std::string& type, const std::string& data, bool spoil) {
    const uint32_t length = static_cast<uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>(length >> shift);
    uint32_t crc = 0xFFFFFFFFu;
    for (char byte : type + data) {
      crc ^= static_cast<uint8_t>(byte);
      for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    if (spoil) crc ^= 1;
    png += type + data;
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>(crc >> shift);
  };
  chunk("IHDR", std::string("\0\0\0\1\0\0\0\1\x08\x02\0\0\0", 13), false);
  // zlib: a stored block holding the filter byte and one red pixel.
  chunk("IDAT", std::string("\x78\x01\x01\x04\x00\xFB\xFF\x00\xFF\x00\x00\x03\x01\x01\x00", 15),
        true);
  chunk("IEND", "", false);
  const std::string path = folder_.Write("in/red.png", png);
  const MakeResult result = Make({Data(), "red", path});
  ASSERT_TRUE(result.made) << result.error;
  EXPECT_NE(result.report.find("warning: " + path + ": bad checksum (CRC) in chunk IDAT"),
            std::string::npos)
      << result.report;
  Frame frame;
  ASSERT_TRUE(LoadFrame(Animation("red") / "red1.bmp", &frame));
  EXPECT_EQ(Colour(frame.At(0, 0)), "255,0,0");
}

}  // namespace
}  // namespace kelvara::make
