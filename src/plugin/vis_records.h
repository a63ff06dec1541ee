// The two records a visualisation host reads and writes: the header handed
// out by the library's one export, and the module record through which the
// host drives the visualisation. Their layout is the host's (header version
// 0x101): 32-bit pointers and integers, cdecl entry points. Plug-in and
// host both use them; outside Windows (the host's portable parts, built
// natively for their tests) the handles are plain pointers.
#pragma once

#include <cstddef>

#if defined(_WIN32)
#include <windows.h>
#define KELVARA_CDECL __cdecl
#else
#define KELVARA_CDECL
#endif

namespace kelvara {

#if defined(_WIN32)
using VisWindowHandle = HWND;
using VisInstanceHandle = HINSTANCE;
#else
using VisWindowHandle = void*;
using VisInstanceHandle = void*;
#endif

constexpr int kVisHeaderVersion = 0x101;
constexpr int kVisChannels = 2;
constexpr int kVisSamplesPerChannel = 576;

struct VisModule;

using VisModuleGetter = VisModule*(KELVARA_CDECL*)(int index);

struct VisHeader {
  int version;
  const char* description;
  VisModuleGetter getModule;
};

struct VisModule {
  const char* description;
  VisWindowHandle parentWindow;  // filled in by the host
  VisInstanceHandle instance;    // filled in by the host
  int sampleRate;
  int channelCount;
  int latencyMs;
  int delayMs;
  int spectrumChannels;
  int waveformChannels;
  // Written by the host before each render call. The plug-in reads them
  // only when a [Music] setting asks it to follow the music.
  unsigned char spectrumData[kVisChannels][kVisSamplesPerChannel];
  unsigned char waveformData[kVisChannels][kVisSamplesPerChannel];
  void(KELVARA_CDECL* config)(VisModule* module);
  int(KELVARA_CDECL* init)(VisModule* module);
  int(KELVARA_CDECL* render)(VisModule* module);
  void(KELVARA_CDECL* quit)(VisModule* module);
  void* userData;
};

// The host reads these by offset, so the i386 layout is fixed.
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(VisHeader) == 12, "VisHeader layout");
static_assert(offsetof(VisHeader, version) == 0, "VisHeader layout");
static_assert(offsetof(VisHeader, description) == 4, "VisHeader layout");
static_assert(offsetof(VisHeader, getModule) == 8, "VisHeader layout");

static_assert(sizeof(VisModule) == 2360, "VisModule layout");
static_assert(offsetof(VisModule, description) == 0, "VisModule layout");
static_assert(offsetof(VisModule, parentWindow) == 4, "VisModule layout");
static_assert(offsetof(VisModule, instance) == 8, "VisModule layout");
static_assert(offsetof(VisModule, sampleRate) == 12, "VisModule layout");
static_assert(offsetof(VisModule, channelCount) == 16, "VisModule layout");
static_assert(offsetof(VisModule, latencyMs) == 20, "VisModule layout");
static_assert(offsetof(VisModule, delayMs) == 24, "VisModule layout");
static_assert(offsetof(VisModule, spectrumChannels) == 28, "VisModule layout");
static_assert(offsetof(VisModule, waveformChannels) == 32, "VisModule layout");
static_assert(offsetof(VisModule, spectrumData) == 36, "VisModule layout");
static_assert(offsetof(VisModule, waveformData) == 1188, "VisModule layout");
static_assert(offsetof(VisModule, config) == 2340, "VisModule layout");
static_assert(offsetof(VisModule, init) == 2344, "VisModule layout");
static_assert(offsetof(VisModule, render) == 2348, "VisModule layout");
static_assert(offsetof(VisModule, quit) == 2352, "VisModule layout");
static_assert(offsetof(VisModule, userData) == 2356, "VisModule layout");
#endif

// The library's one export, which the host finds by this name and calls with
// no arguments.
using VisGetHeaderFunction = VisHeader*(KELVARA_CDECL*)();
constexpr char kVisGetHeaderName[] = "winampVisGetHeader";

}  // namespace kelvara
