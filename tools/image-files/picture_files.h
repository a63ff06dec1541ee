// Reading and writing picture files: any format stb_image reads, animated
// GIFs frame by frame, 24-bit .bmp frames for the plug-in, PNG pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"

namespace kelvara::pictures {

// The whole file, or false with a reason in `*error` (a folder, a file that
// cannot be opened or read).
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

// True for the bytes of a GIF file.
bool IsGif(const std::vector<uint8_t>& bytes);

// Decodes one picture (the first frame of an animated GIF). On failure
// `*error` says why, in the decoder's words.
bool DecodePicture(const std::vector<uint8_t>& bytes, RgbaPicture* out, std::string* error);

// Every frame of a GIF, each one the whole screen as it shows at that point
// composed over black (GifReader), with its delay in milliseconds as the
// file gives it. Fails on the first damaged frame.
bool DecodeGifFrames(const std::vector<uint8_t>& bytes, std::vector<RgbaPicture>* frames,
                     std::vector<int>* delaysMs, std::string* error);

// For a PNG file whose chunks' checksums do not match their bytes, which
// chunks; empty for a sound PNG or another kind of file. stb_image does not
// check them.
std::string PngCrcProblem(const std::vector<uint8_t>& bytes);

// A Windows bitmap file of the picture, as the plug-in's one .bmp writer
// (image/bmp_writer.h) makes it.
std::vector<uint8_t> EncodeBmp24(const Picture& picture);

// Writes the bytes to `path`; false with a reason on failure.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// Writes a PNG picture.
bool WritePng(const std::string& path, const Picture& picture, std::string* error);

}  // namespace kelvara::pictures
