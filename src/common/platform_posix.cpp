// The platform services on POSIX, for the native build and its tests. Message
// boxes have no screen here: they are written to stderr and answered "No" or
// "OK".
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/platform.h"
#include "common/platform_internal.h"
#include "common/profile_reader.h"

namespace kelvara {

// The 64-bit millisecond count is cut to 32 bits, so the value wraps after 2^32 milliseconds.
uint32_t SystemClockMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                               static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

int SystemMessageBox(void*, const char* text, const char* caption, unsigned style) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  // The low four bits of style pick the button set: only a Yes/No box is answered No, and every
  // other box OK.
  return (style & 0x0f) == kMbYesNo ? kIdNo : kIdOk;
}

namespace {
// Each thread starts with 0; RandomDraw stores its state XOR 1, so an untouched thread draws as if
// seeded with 1.
thread_local uint32_t t_word = 0;
}  // namespace

uint32_t ThreadWord() {
  return t_word;
}

void SetThreadWord(uint32_t value) {
  t_word = value;
}

// thread_local storage ends with each thread, so there is nothing to release.
void ReleaseThreadWords() {}

void* FocusedWindow() {
  // No window exists on this platform, so there is never a focused one.
  return nullptr;
}

// Windows paths in the data ("animations\name") use backslashes.
static std::string NativePath(const char* path) {
  std::string result(path ? path : "");
  for (char& c : result)
    if (c == '\\') c = '/';
  return result;
}

uint32_t ReadProfileString(const char* section, const char* key, const char* fallback, char* out,
                           uint32_t size, const char* path) {
  MappedFile file;
  if (!MapFileReadOnly(path, &file))
    return FindProfileString("", 0, section, key, fallback, out, size);
  uint32_t copied = FindProfileString(reinterpret_cast<const char*>(file.data), file.size, section,
                                      key, fallback, out, size);
  // The value has been copied into out, so the view is no longer needed.
  UnmapFile(&file);
  return copied;
}

bool MapFileReadOnly(const char* path, MappedFile* file) {
  *file = MappedFile{};
  int fd = open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  // Zero-length files are refused here because mmap rejects a length of zero.
  if (fstat(fd, &info) != 0 || info.st_size <= 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return false;
  }
  void* view = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping stays valid after its descriptor is closed, so nothing but the view needs keeping.
  close(fd);
  if (view == MAP_FAILED) return false;
  file->data = static_cast<const uint8_t*>(view);
  file->size = static_cast<size_t>(info.st_size);
  return true;
}

uint32_t CurrentDirectory(char* out, uint32_t capacity) {
  // getcwd fails when the path does not fit, giving 0; a capacity of 0 returns 0 without writing
  // to out.
  if (capacity == 0 || getcwd(out, capacity) == nullptr) return 0;
  return static_cast<uint32_t>(std::strlen(out));
}

bool FileSizeBytes(const char* path, uint64_t* size) {
  struct stat status;
  // stat follows symbolic links and reports the size of whatever the path names, directories
  // included.
  if (!path || stat(NativePath(path).c_str(), &status) != 0) return false;
  *size = static_cast<uint64_t>(status.st_size);
  return true;
}

bool FileOpensForReading(const char* path) {
  // Opening and at once closing the file tells whether it can be read, with backslashes in the
  // path turned into slashes first.
  std::FILE* probe = path ? std::fopen(NativePath(path).c_str(), "r") : nullptr;
  if (probe) std::fclose(probe);
  return probe != nullptr;
}

void UnmapFile(MappedFile* file) {
  // Only a mapped view is unmapped, and the reset makes a second call do nothing.
  if (file->data) munmap(const_cast<uint8_t*>(file->data), file->size);
  *file = MappedFile{};
}

}  // namespace kelvara
