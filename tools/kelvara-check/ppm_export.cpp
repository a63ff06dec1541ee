/*
 * Decodes one bitmap with the plug-in's loader and writes it out as a binary PPM. The file is
 * mapped, decoded and unmapped before anything is written. Rows are then written in reverse order,
 * so that the PPM starts with the top row.
 */
#include "ppm_export.h"

#include <cstdio>

#include "common/platform.h"
#include "image/bitmap_loader.h"

namespace kelvara::check {

bool ExportPpm(const std::string& bitmapPath, const std::string& ppmPath, std::string* error) {
  MappedFile file;
  if (!MapFileReadOnly(bitmapPath.c_str(), &file)) {
    char text[kOpenFailureCapacity];
    FormatOpenFailure(bitmapPath.c_str(), text);
    *error = text;
    return false;
  }
  RgbImage* image = nullptr;
  const BitmapStatus status = DecodeBitmap(file.data, file.size, &image);
  // The decoded image is still read after this unmap, so it holds its own pixels. Unmapping before
  // the status check releases the mapping on both paths.
  UnmapFile(&file);
  if (status != BitmapStatus::kOk) {
    *error = BitmapStatusMessage(status);
    return false;
  }

  std::FILE* out = std::fopen(ppmPath.c_str(), "wb");
  bool written = out != nullptr;
  if (out) {
    std::fprintf(out, "P6\n%d %d\n255\n", image->width, image->height);
    // The image starts with the picture's bottom row; PPM with its top row.
    const size_t rowBytes = static_cast<size_t>(3) * static_cast<size_t>(image->width);
    // The loop stops at the first short write.
    for (int32_t row = image->height - 1; row >= 0 && written; --row)
      written = std::fwrite(image->data + rowBytes * static_cast<size_t>(row), 1, rowBytes, out) ==
                rowBytes;
    // fclose still runs after a short write, and a failure to close also counts as a failure to
    // write.
    written = std::fclose(out) == 0 && written;
  }
  FreeRgbImage(image);
  if (!written) *error = "cannot write " + ppmPath;
  return written;
}

}  // namespace kelvara::check
