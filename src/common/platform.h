// The few operating-system services the portable core needs: the millisecond
// clock, the private-profile (INI) reader, message boxes and read-only file
// mapping. The Win32 build forwards to the real APIs; the POSIX build gives
// the same answers so the core can be tested natively.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvara {

// Message box styles and answers, with the Win32 values, so portable code can
// name them without <windows.h>.
enum : unsigned {
  kMbOk = 0x00,
  kMbYesNo = 0x04,
  kMbIconStop = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconExclamation = 0x30,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
};
enum : int { kIdOk = 1, kIdYes = 6, kIdNo = 7 };

// Milliseconds since the system started, wrapping at 2^32 (timeGetTime).
uint32_t ClockMilliseconds();

// GetPrivateProfileStringA: copies the value of `key` in `section` of the INI
// file at `path` into `out` (at most size - 1 characters, always terminated)
// and returns the number of characters copied; copies `fallback` when the
// file, section or key is missing.
uint32_t ReadProfileString(const char* section, const char* key, const char* fallback, char* out,
                           uint32_t size, const char* path);

// MessageBoxA. `owner` is a window handle or null.
int ShowMessageBox(void* owner, const char* text, const char* caption, unsigned style);

// The window with the keyboard focus (GetFocus), or null.
void* FocusedWindow();

// A whole file mapped read-only. `data` is null when nothing is mapped.
struct MappedFile {
  const uint8_t* data = nullptr;
  size_t size = 0;
  void* fileHandle = nullptr;  // platform handles, released by UnmapFile
  void* mappingHandle = nullptr;
};

// Maps the whole file read-only. Fails (returns false, nothing held) when the
// file cannot be opened, is empty, or cannot be mapped.
bool MapFileReadOnly(const char* path, MappedFile* file);
void UnmapFile(MappedFile* file);

// One 32-bit word of the calling thread's own: 0 on a thread that never set
// it. The Win32 build keeps it in a system TLS slot, so a thread the host
// creates and ends leaves no runtime bookkeeping behind; the slot goes back
// with ReleaseThreadWords when the library is unloaded.
uint32_t ThreadWord();
void SetThreadWord(uint32_t value);
void ReleaseThreadWords();

// Test seams. A null function restores the real service; each returns the
// function it replaces.
using ClockFunction = uint32_t (*)();
using MessageBoxFunction = int (*)(void* owner, const char* text, const char* caption,
                                   unsigned style);
ClockFunction SetClockForTesting(ClockFunction clock);
MessageBoxFunction SetMessageBoxForTesting(MessageBoxFunction messageBox);

}  // namespace kelvara
