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
