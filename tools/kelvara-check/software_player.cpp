#include "software_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "anim/animation.h"
#include "anim/animation_set.h"
#include "anim/frame_streamer.h"
#include "anim/memory_budget.h"
#include "common/last_error.h"
#include "common/platform.h"
#include "common/power_of_two.h"
#include "common/random.h"
#include "image/bitmap_loader.h"
#include "image/frame_series.h"

namespace kelvara::check {
namespace {

// The clock seam is a plain function: the clock of the player that plays is
// in this slot.
uint32_t g_clock = 0;

uint32_t ReadClock() {
  return g_clock;
}

// Where the plug-in shows a box, the player tells the author on stderr.
int PrintBox(void*, const char* text, const char* caption, unsigned) {
  std::string message = text;
  while (!message.empty() && message.back() == '\n') message.pop_back();
  std::fprintf(stderr, "kelvara-check: the plug-in would show \"%s\": %s\n", caption,
               message.c_str());
  return kIdOk;
}

// The plug-in's set loads every listed animation through this loader: each
// frame file's image, as LoadFrameTexture takes it, is kept as a texture
// whose name goes in the cell.
}  // namespace

// A set too large for the plug-in's memory budget streams here as in the
// plug-in, through the same keeper: textures are made as frames come up and
// released when the streamer needs room, so playing takes bounded memory.
class TextureKeeper : public FrameLoader {
 public:
  explicit TextureKeeper(std::map<uint32_t, SoftTexture>* textures, uint32_t* nextName)
      : textures_(textures), nextName_(nextName) {}

  int32_t LoadFrame(const char* path, uint32_t* name) override {
    RgbImage* image = LoadBitmapIfPresent(path);
    if (!image) return 0;
    const uint32_t made = (*nextName_)++;
    (*textures_)[made] = SoftwarePlayer::BuildTexture(image->width, image->height, image->data);
    FreeRgbImage(image);
    *name = made;
    return 1;
  }
  void Release(uint32_t name) override { textures_->erase(name); }

 private:
  std::map<uint32_t, SoftTexture>* textures_;
  uint32_t* nextName_;
};

namespace {

// One level half the size of `level` in each side that is above 1, each
// texel the rounded mean of the two or four it covers.
SoftTexture::Level Halve(const SoftTexture::Level& level) {
  SoftTexture::Level half;
  half.width = std::max(1, level.width / 2);
  half.height = std::max(1, level.height / 2);
  half.rgb.resize(static_cast<size_t>(3) * half.width * half.height);
  const int dx = level.width > 1 ? 1 : 0, dy = level.height > 1 ? 1 : 0;
  for (int y = 0; y < half.height; ++y)
    for (int x = 0; x < half.width; ++x)
      for (int c = 0; c < 3; ++c) {
        auto at = [&](int sx, int sy) {
          return level.rgb[3 * (static_cast<size_t>(sy) * level.width + sx) + c];
        };
        const int sx = x * (dx + 1), sy = y * (dy + 1);
        const int sum = at(sx, sy) + at(sx + dx, sy) + at(sx, sy + dy) + at(sx + dx, sy + dy);
        // With a side of 1 the same texels count twice: still their mean.
        half.rgb[3 * (static_cast<size_t>(y) * half.width + x) + c] =
            static_cast<uint8_t>((sum + 2) / 4);
      }
  return half;
}

// Per window column (or row): the two texels a linear filter reads in a
// repeating texture of `size` texels stretched over `span` pixels, and the
// weight of the second.
struct Tap {
  int first;
  int second;
  float weight;
};
std::vector<Tap> Taps(int size, int span) {
  std::vector<Tap> taps(static_cast<size_t>(span));
  for (int i = 0; i < span; ++i) {
    const double u = (i + 0.5) / span * size - 0.5;
    const double base = std::floor(u);
    int first = static_cast<int>(base) % size;
    if (first < 0) first += size;
    taps[i] = {first, (first + 1) % size, static_cast<float>(u - base)};
  }
  return taps;
}

}  // namespace

SoftTexture SoftwarePlayer::BuildTexture(int width, int height, const uint8_t* rgb) {
  SoftTexture texture;
  SoftTexture::Level base;
  if (width <= 0 || height <= 0) {
    base = {1, 1, {0, 0, 0}};
  } else {
    pictures::Picture image(width, height);
    std::copy(rgb, rgb + image.rgb.size(), image.rgb.begin());
    // GLU scales sides that are not powers of two before it builds levels.
    const pictures::Picture scaled =
        pictures::Scale(image, GluPowerOfTwo(width), GluPowerOfTwo(height));
    base = {scaled.width, scaled.height, scaled.rgb};
  }
  texture.levels.push_back(std::move(base));
  while (texture.levels.back().width > 1 || texture.levels.back().height > 1)
    texture.levels.push_back(Halve(texture.levels.back()));
  return texture;
}

SoftwarePlayer::SoftwarePlayer() : window_(static_cast<size_t>(3) * kPlayWidth * kPlayHeight, 0) {}

SoftwarePlayer::~SoftwarePlayer() {
  set_.reset();
  SetClockForTesting(nullptr);
}

bool SoftwarePlayer::Load(const std::string& folder, uint32_t seed, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code failure;
  const fs::path previous = fs::current_path(failure);
  // Like the plug-in, read everything relative to the data folder.
  fs::current_path(folder, failure);
  if (failure) {
    *error = "cannot open the data folder " + folder + ": " + failure.message();
    return false;
  }
  folder_ = fs::current_path(failure).string();
  start_ = clock_ = g_clock = seed;
  SetClockForTesting(&ReadClock);
  const MessageBoxFunction previousBox = SetMessageBoxForTesting(&PrintBox);
  SeedRandom();
  set_ = std::make_unique<AnimationSet>();
  keeper_ = std::make_unique<TextureKeeper>(&textures_, &nextName_);
  const SetMemoryPlan plan = PlanSetMemory(ReadMemorySettings(kSettingsPath));
  streaming_ = plan.stream && plan.error.empty();
  const int loaded = set_->LoadPlanned(plan, *keeper_);
  SetMessageBoxForTesting(previousBox);
  fs::current_path(previous, failure);
  if (loaded != 1) {
    *error = GetLastErrorText();
    return false;
  }
  return true;
}

void SoftwarePlayer::Step() {
  g_clock = clock_ = start_ + kPlayFrameMs * steps_++;
  const ComposedFrame frame = set_->Compose();
  if (streaming_) {
    // Streamed frames are read as the plug-in reads them, relative to the
    // data folder.
    namespace fs = std::filesystem;
    std::error_code failure;
    const fs::path previous = fs::current_path(failure);
    fs::current_path(folder_, failure);
    const MessageBoxFunction previousBox = SetMessageBoxForTesting(&PrintBox);
    set_->PrepareLayers(frame);
    SetMessageBoxForTesting(previousBox);
    fs::current_path(previous, failure);
  }
  DrawFrame(frame);
}

// The plug-in's GlScene draws a frame with these same steps, in GL.
void SoftwarePlayer::DrawFrame(const ComposedFrame& frame) {
  DrawLayer(frame.main, frame.mainAlpha);
  DrawLayer(frame.overlay, frame.overlayAlpha);
}

void SoftwarePlayer::DrawLayer(Animation* animation, float alpha) {
  if (!animation) return;
  animation->SetAlpha(alpha);
  const uint32_t* cell = animation->CurrentCell();
  // No frame, or a streamed one that is not resident: nothing is drawn.
  const auto texture = cell ? textures_.find(*cell) : textures_.end();
  if (texture == textures_.end()) return;
  DrawQuad(texture->second, animation->TintColor());
}

void SoftwarePlayer::DrawQuad(const SoftTexture& texture, const float tint[4]) {
  // GL's level of detail for a quad that stretches the texture over the
  // window: magnified (or shrunk by at most half a level) it reads level 0,
  // otherwise the nearest level (GL_LINEAR_MIPMAP_NEAREST); both linearly.
  const SoftTexture::Level& top = texture.levels[0];
  const double rho = std::max(static_cast<double>(top.width) / kPlayWidth,
                              static_cast<double>(top.height) / kPlayHeight);
  const double lambda = std::log2(rho);
  size_t levelIndex = 0;
  if (lambda > 0.5) levelIndex = static_cast<size_t>(std::ceil(lambda + 0.5) - 1);
  levelIndex = std::min(levelIndex, texture.levels.size() - 1);
  const SoftTexture::Level& level = texture.levels[levelIndex];

  const std::vector<Tap> columns = Taps(level.width, kPlayWidth);
  const std::vector<Tap> rows = Taps(level.height, kPlayHeight);
  const float alpha = tint[3];
  const float keep = 1.0f - alpha;
  // Colour = texel x tint (GL_MODULATE); blended as source x alpha plus
  // destination x (1 - alpha), into 8 bits per channel.
  const float scale[3] = {tint[0] * alpha, tint[1] * alpha, tint[2] * alpha};
  for (int y = 0; y < kPlayHeight; ++y) {
    const Tap& row = rows[y];
    const uint8_t* lower = level.rgb.data() + static_cast<size_t>(3) * level.width * row.first;
    const uint8_t* upper = level.rgb.data() + static_cast<size_t>(3) * level.width * row.second;
    uint8_t* out = window_.data() + static_cast<size_t>(3) * kPlayWidth * y;
    for (int x = 0; x < kPlayWidth; ++x, out += 3) {
      const Tap& column = columns[x];
      const uint8_t* a = lower + 3 * column.first;
      const uint8_t* b = lower + 3 * column.second;
      const uint8_t* c = upper + 3 * column.first;
      const uint8_t* d = upper + 3 * column.second;
      for (int k = 0; k < 3; ++k) {
        const float bottom = a[k] + (b[k] - a[k]) * column.weight;
        const float topValue = c[k] + (d[k] - c[k]) * column.weight;
        const float texel = bottom + (topValue - bottom) * row.weight;
        const float value = texel * scale[k] + out[k] * keep;
        out[k] = static_cast<uint8_t>(std::min(255.0f, value + 0.5f));
      }
    }
  }
}

pictures::Picture SoftwarePlayer::Picture() const {
  pictures::Picture picture(kPlayWidth, kPlayHeight);
  const size_t row = static_cast<size_t>(3) * kPlayWidth;
  for (int y = 0; y < kPlayHeight; ++y)
    std::copy(window_.begin() + row * (kPlayHeight - 1 - y),
              window_.begin() + row * (kPlayHeight - y), picture.rgb.begin() + row * y);
  return picture;
}

}  // namespace kelvara::check
