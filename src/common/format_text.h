// printf-style formatting into a ring of four static 512-character buffers:
// no allocation, and each result stays valid until three more calls.
#pragma once

namespace kelvara {

constexpr int kFormatRingSize = 4;
constexpr int kFormatBufferSize = 512;

const char* FormatText(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace kelvara
