// The platform services on the real Win32 APIs.
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>

#include "common/platform.h"
#include "common/platform_internal.h"

namespace kelvara {

uint32_t SystemClockMilliseconds() {
  return timeGetTime();
}

int SystemMessageBox(void* owner, const char* text, const char* caption, unsigned style) {
  return MessageBoxA(static_cast<HWND>(owner), text, caption, style);
}

namespace {
// The slot is taken on first use. The compiler's own thread_local would go
// through the C++ runtime's emulated TLS, which allocates per thread and per
// load of the library and never frees it when the library is unloaded.
LONG g_wordSlot = static_cast<LONG>(TLS_OUT_OF_INDEXES);
// Without a slot (the process has used them all) the word is shared.
uint32_t g_sharedWord = 0;

DWORD WordSlot() {
  LONG slot = InterlockedCompareExchange(&g_wordSlot, 0, 0);
  if (slot != static_cast<LONG>(TLS_OUT_OF_INDEXES)) return static_cast<DWORD>(slot);
  const DWORD fresh = TlsAlloc();
  if (fresh == TLS_OUT_OF_INDEXES) return fresh;
  slot = InterlockedCompareExchange(&g_wordSlot, static_cast<LONG>(fresh),
                                    static_cast<LONG>(TLS_OUT_OF_INDEXES));
  if (slot == static_cast<LONG>(TLS_OUT_OF_INDEXES)) return fresh;
  // Another thread took one first.
  TlsFree(fresh);
  return static_cast<DWORD>(slot);
}
}  // namespace

uint32_t ThreadWord() {
  const DWORD slot = WordSlot();
  if (slot == TLS_OUT_OF_INDEXES) return g_sharedWord;
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(TlsGetValue(slot)));
}

void SetThreadWord(uint32_t value) {
  const DWORD slot = WordSlot();
  if (slot == TLS_OUT_OF_INDEXES) {
    g_sharedWord = value;
    return;
  }
  TlsSetValue(slot, reinterpret_cast<void*>(static_cast<uintptr_t>(value)));
}

void ReleaseThreadWords() {
  const LONG slot = InterlockedExchange(&g_wordSlot, static_cast<LONG>(TLS_OUT_OF_INDEXES));
  if (slot != static_cast<LONG>(TLS_OUT_OF_INDEXES)) TlsFree(static_cast<DWORD>(slot));
}

void* FocusedWindow() {
  return GetFocus();
}

uint32_t ReadProfileString(const char* section, const char* key, const char* fallback, char* out,
                           uint32_t size, const char* path) {
  return GetPrivateProfileStringA(section, key, fallback, out, size, path);
}

bool MapFileReadOnly(const char* path, MappedFile* file) {
  *file = MappedFile{};
  HANDLE handle =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  // An empty file cannot be mapped; CreateFileMappingA refuses it too.
  HANDLE mapping = nullptr;
  if (GetFileSizeEx(handle, &size) && size.QuadPart > 0 && size.QuadPart <= 0x7fffffff)
    mapping = CreateFileMappingA(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping) {
    CloseHandle(handle);
    return false;
  }
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (!view) {
    CloseHandle(mapping);
    CloseHandle(handle);
    return false;
  }
  file->data = static_cast<const uint8_t*>(view);
  file->size = static_cast<size_t>(size.QuadPart);
  file->fileHandle = handle;
  file->mappingHandle = mapping;
  return true;
}

bool FileSizeBytes(const char* path, uint64_t* size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!path || !GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
  *size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

uint32_t CurrentDirectory(char* out, uint32_t capacity) {
  const DWORD length = GetCurrentDirectoryA(capacity, out);
  return length < capacity ? static_cast<uint32_t>(length) : 0;
}

bool FileOpensForReading(const char* path) {
  std::FILE* probe = path ? std::fopen(path, "r") : nullptr;
  if (probe) std::fclose(probe);
  return probe != nullptr;
}

void UnmapFile(MappedFile* file) {
  if (file->data) UnmapViewOfFile(file->data);
  if (file->mappingHandle) CloseHandle(file->mappingHandle);
  if (file->fileHandle) CloseHandle(file->fileHandle);
  *file = MappedFile{};
}

}  // namespace kelvara
