/*
 * Renders the result of CheckDataFolder as one picture: a header with the start verdict, then one
 * fixed-height row per listed animation with its label, facts and up to kSheetFramesPerRow
 * thumbnails chosen by SheetFrameIndices. Thumbnails are decoded by the plug-in's own bitmap
 * decoder, flipped to top row first and stretched to kThumbWidth x kThumbHeight; a frame that
 * cannot be loaded is drawn as a box in kBad. RunPreview checks that the folder exists, writes the
 * sheet as a PNG and returns 1 on any failure.
 */
#include "contact_sheet.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "folder_check.h"
#include "image/bitmap_loader.h"
#include "image/frame_series.h"
#include "picture_files.h"

namespace kelvara::check {
namespace {

using pictures::Picture;

constexpr int kMargin = 12;
constexpr int kGap = 8;
constexpr int kTitleHeight = 26;   // the row's label, at twice the font's size
constexpr int kNumberHeight = 16;  // frame numbers under the thumbnails
// Title, thumbnail, numbers and gap: 26 + 96 + 16 + 8 = 146 pixels per row.
constexpr int kRowHeight = kTitleHeight + kThumbHeight + kNumberHeight + kGap;
// Six thumbnails with a gap after each, minus the last gap, plus two margins: 24 + 6 * 136 - 8 =
// 832 pixels.
constexpr int kSheetWidth = 2 * kMargin + kSheetFramesPerRow * (kThumbWidth + kGap) - kGap;

constexpr uint8_t kBackground[3] = {32, 32, 36};
constexpr uint8_t kText[3] = {235, 235, 235};
constexpr uint8_t kDim[3] = {150, 150, 160};
constexpr uint8_t kBad[3] = {255, 110, 90};
constexpr uint8_t kGood[3] = {130, 220, 130};

// A frame file decoded by the plug-in's loader, top row first.
bool LoadFrame(const std::string& path, Picture* out) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  RgbImage* image = nullptr;
  // A missing or unreadable file reads as empty and fails here without calling the decoder.
  if (bytes.empty() || DecodeBitmap(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                    &image) != BitmapStatus::kOk)
    return false;
  *out = Picture(image->width, image->height);
  const size_t row = static_cast<size_t>(3) * image->width;
  // The decoder's rows run bottom first, so row y of the picture comes from the decoder's row
  // height - 1 - y.
  for (int y = 0; y < image->height; ++y)
    std::copy(image->data + row * (image->height - 1 - y), image->data + row * (image->height - y),
              out->rgb.begin() + row * y);
  FreeRgbImage(image);
  // A zero-sized image counts as a failure and is drawn as the kBad box.
  return out->width > 0 && out->height > 0;
}

std::string Number(float value) {
  char text[32];
  // %g drops trailing zeros: 30.0 prints as 30, and 12.5 stays 12.5.
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

float Setting(const AnimationCheck& animation, const char* section, const char* key) {
  // Section and key are compared exactly, case included; a key that is not found reads as 0.
  for (const SettingValue& value : animation.settings)
    if (std::string(value.key->section) == section && std::string(value.key->key) == key)
      return value.value;
  return 0;
}

std::string Role(int listNumber) {
  // listNumber is 1-based, so anim1 to anim3 are main layers, anim4 is the overlay and later ones
  // are labelled never drawn.
  if (listNumber <= 3) return "main layer";
  if (listNumber == 4) return "overlay";
  return "never drawn";
}

}  // namespace

std::vector<int> SheetFrameIndices(int count) {
  std::vector<int> indices;
  const int shown = std::min(count, kSheetFramesPerRow);
  for (int i = 0; i < shown; ++i)
    indices.push_back(shown == 1 ? 0 : (i * (count - 1) + (shown - 1) / 2) / (shown - 1));
  return indices;
}

Picture DrawContactSheet(const std::string& folder) {
  const FolderCheck check = CheckDataFolder(folder);
  const int rows = static_cast<int>(check.animations.size());
  // Two margins, two 12-pixel text lines and 8 pixels of space: 24 + 24 + 8 = 56.
  const int headerHeight = 2 * kMargin + 2 * 12 + 8;
  // There is always room for at least one row, so a folder with no animations still gets a sheet
  // below its header.
  Picture sheet(kSheetWidth, headerHeight + std::max(rows, 1) * kRowHeight + kMargin);
  pictures::FillRect(&sheet, 0, 0, sheet.width, sheet.height, kBackground);

  pictures::DrawText(&sheet, kMargin, kMargin, "Kelvara data folder " + folder, 1, kText);
  const std::string verdict =
      check.startsUp()
          ? "Kelvara would start with " + std::to_string(check.animations.size()) + " animation(s)."
          : "Kelvara would NOT start: " + (check.errors.empty() ? "" : check.errors.front());
  pictures::DrawText(&sheet, kMargin, kMargin + 14, verdict, 1, check.startsUp() ? kGood : kBad);

  int y = headerHeight;
  for (const AnimationCheck& animation : check.animations) {
    const int count = static_cast<int>(animation.frames.size());
    std::string title = "anim" + std::to_string(animation.listNumber) + " " + animation.name;
    std::string facts = Role(animation.listNumber) + ", ";
    if (count == 0) {
      facts += "no frames: " + animation.seriesEnd;
    } else {
      facts += std::to_string(count) + " frame(s), " + std::to_string(animation.frames[0].width) +
               " x " + std::to_string(animation.frames[0].height) + ", " +
               Number(Setting(animation, "FPS", "Normal")) + " fps (" +
               Number(Setting(animation, "FPS", "Low")) + " to " +
               Number(Setting(animation, "FPS", "High")) + ")";
    }
    pictures::DrawText(&sheet, kMargin, y, title, 2, kText);
    // The title is drawn at scale 2, so it is twice TextWidth wide; the facts start 16 pixels
    // after it and 6 pixels lower.
    pictures::DrawText(&sheet, kMargin + 2 * pictures::TextWidth(title) + 16, y + 6, facts, 1,
                       count == 0 ? kBad : kDim);
    const std::string animationFolder =
        (std::filesystem::path(folder) / kAnimationsFolderName / animation.name).string();
    int x = kMargin;
    // A count of 0 yields no indices, so animation.frames is never indexed when it is empty.
    for (int index : SheetFrameIndices(count)) {
      Picture frame;
      const int top = y + kTitleHeight;
      if (LoadFrame(animationFolder + "/" + animation.frames[index].file, &frame)) {
        pictures::Blit(pictures::Scale(frame, kThumbWidth, kThumbHeight), &sheet, x, top);
      } else {
        pictures::FillRect(&sheet, x, top, kThumbWidth, kThumbHeight, kBad);
      }
      // Shown 1-based, matching the numbering of the frame files.
      pictures::DrawText(&sheet, x, top + kThumbHeight + 3, std::to_string(index + 1), 1, kDim);
      x += kThumbWidth + kGap;
    }
    y += kRowHeight;
  }
  return sheet;
}

int RunPreview(const std::string& folder, const std::string& pngPath) {
  std::error_code error;
  // Checked first, so a missing folder gets its own message instead of a sheet saying the folder
  // cannot be opened.
  if (!std::filesystem::is_directory(folder, error)) {
    std::fprintf(stderr, "kelvara-check: the data folder %s does not exist\n", folder.c_str());
    return 1;
  }
  std::string message;
  if (!pictures::WritePng(pngPath, DrawContactSheet(folder), &message)) {
    std::fprintf(stderr, "kelvara-check: %s\n", message.c_str());
    return 1;
  }
  std::printf("contact sheet of %s written to %s\n", folder.c_str(), pngPath.c_str());
  return 0;
}

}  // namespace kelvara::check
