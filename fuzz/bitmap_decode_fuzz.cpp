// libFuzzer target for the bitmap decoder: any bytes must decode or fail
// cleanly, never read outside the input nor write outside the image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "image/bitmap_conversion.h"
#include "image/bitmap_loader.h"

namespace {
// Run-length files can announce a picture of gigabytes in a few bytes. The
// decoder accepts them (up to 4 GiB); the fuzzer does not need to allocate them.
constexpr uint64_t kLargestBlock = 4u << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  kelvara::BitmapDescription description;
  if (kelvara::DescribeBitmap(bytes, size, &description) == kelvara::BitmapStatus::kOk &&
      description.width > 0 &&
      3ull * static_cast<uint32_t>(description.width) * kelvara::BitmapRowCount(description) >
          kLargestBlock)
    return 0;
  kelvara::RgbImage* image = nullptr;
  if (kelvara::DecodeBitmap(bytes, size, &image) != kelvara::BitmapStatus::kOk) {
    if (image) std::abort();  // a failure must not hand out an image
    return 0;
  }
  if (!image || image->width <= 0 || image->height <= 0) std::abort();
  // Touch every byte of the block so that a short allocation shows.
  const size_t bytesInImage = 3ull * static_cast<uint32_t>(image->width) * image->height;
  volatile uint8_t sum = 0;
  for (size_t i = 0; i < bytesInImage; ++i) sum = sum + image->data[i];
  kelvara::FreeRgbImage(image);
  return 0;
}
