// The two records of the media player's visualisation plug-in interface
// (header version 0x101), as a host sees them. Window and instance handles
// are kept as void* so the portable parts of the host can name the records
// without <windows.h>; on i386 every field is 4 bytes and the offsets below
// are the ones plug-ins are compiled against.
#pragma once

#include <cstddef>

// The interface is cdecl; the portable build (64-bit Linux) has one calling
// convention only.
#if defined(_WIN32)
#define VISHOST_CDECL __cdecl
#else
#define VISHOST_CDECL
#endif

namespace vishost {

constexpr int kVisHeaderVersion = 0x101;
constexpr int kVisSamples = 576;

struct VisModule {
  char* description;
  void* hwndParent;
  void* hDllInstance;
  int sRate;
  int nCh;
  int latencyMs;
  int delayMs;
  int spectrumNch;
  int waveformNch;
  unsigned char spectrumData[2][kVisSamples];
  unsigned char waveformData[2][kVisSamples];
  void(VISHOST_CDECL* Config)(VisModule* module);
  int(VISHOST_CDECL* Init)(VisModule* module);
  int(VISHOST_CDECL* Render)(VisModule* module);
  void(VISHOST_CDECL* Quit)(VisModule* module);
  void* userData;
};

struct VisHeader {
  int version;
  char* description;
  VisModule*(VISHOST_CDECL* getModule)(int index);
};

using VisGetHeaderFunction = VisHeader*(VISHOST_CDECL*)();
constexpr const char* kVisGetHeaderName = "winampVisGetHeader";

#if defined(__i386__) || defined(_M_IX86)
static_assert(offsetof(VisModule, hwndParent) == 4);
static_assert(offsetof(VisModule, hDllInstance) == 8);
static_assert(offsetof(VisModule, sRate) == 12);
static_assert(offsetof(VisModule, delayMs) == 24);
static_assert(offsetof(VisModule, waveformNch) == 32);
static_assert(offsetof(VisModule, spectrumData) == 36);
static_assert(offsetof(VisModule, waveformData) == 1188);
static_assert(offsetof(VisModule, Config) == 2340);
static_assert(offsetof(VisModule, Init) == 2344);
static_assert(offsetof(VisModule, Render) == 2348);
static_assert(offsetof(VisModule, Quit) == 2352);
static_assert(offsetof(VisModule, userData) == 2356);
static_assert(sizeof(VisModule) == 2360);
static_assert(offsetof(VisHeader, description) == 4);
static_assert(offsetof(VisHeader, getModule) == 8);
static_assert(sizeof(VisHeader) == 12);
#endif

}  // namespace vishost
