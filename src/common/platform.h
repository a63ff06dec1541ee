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

// Paths are formed in buffers of this many characters, terminator included.
constexpr size_t kPathCapacity = 260;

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

// Whether the runtime library opens the file for reading (fopen "r", then
// fclose at once). Silent: a missing file is an ordinary answer.
bool FileOpensForReading(const char* path);

// The size of the file at `path` in bytes, without opening it for reading;
// false when there is no such file.
bool FileSizeBytes(const char* path, uint64_t* size);

// The process's working directory, into `out`: its length, or 0 when it
// cannot be read or does not fit in `capacity` characters with its end.
uint32_t CurrentDirectory(char* out, uint32_t capacity);

// Where message boxes go instead of the screen: the checker collects them to
// report what the plug-in would show (BoxRecorder), tests record and answer
// them. A null function restores real boxes; returns the function it replaces.
using MessageBoxFunction = int (*)(void* owner, const char* text, const char* caption,
                                   unsigned style);
MessageBoxFunction SetMessageBoxHandler(MessageBoxFunction messageBox);
inline MessageBoxFunction SetMessageBoxForTesting(MessageBoxFunction messageBox) {
  return SetMessageBoxHandler(messageBox);
}

// Test seam: a null function restores the real clock; returns the function it
// replaces.
using ClockFunction = uint32_t (*)();
ClockFunction SetClockForTesting(ClockFunction clock);

}  // namespace kelvara
