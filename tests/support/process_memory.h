// The memory a Windows process holds, three ways, for the tests and
// benchmarks that watch it over many starts or many frames.
#pragma once

#include <windows.h>
#include <psapi.h>

#include <cstddef>
#include <vector>

namespace kelvara::testing {

// In bytes.
struct MemorySample {
  // The process's private memory as the system counts it (under Wine: the
  // anonymous resident memory of the whole Unix process, the GL driver's
  // included).
  double privateBytes = 0;
  // Committed private pages of the Windows address space.
  double committedBytes = 0;
  // Blocks in use in every heap of the process, whatever the heaps have
  // committed around them: exact, so it shows a leak of a few bytes.
  double heapBusyBytes = 0;
};

inline double CommittedPrivateBytes() {
  double total = 0;
  MEMORY_BASIC_INFORMATION region;
  const char* address = nullptr;
  while (VirtualQuery(address, &region, sizeof(region)) == sizeof(region)) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    if (next <= address) break;
    address = next;
  }
  return total;
}

inline double HeapBusyBytes() {
  HANDLE heaps[256];
  const DWORD count = GetProcessHeaps(256, heaps);
  double total = 0;
  for (DWORD i = 0; i < count && i < 256; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heaps[i], &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  return total;
}

inline MemorySample SampleMemory() {
  MemorySample sample;
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                       sizeof(counters));
  // Wine leaves PrivateUsage at 0 and fills in the page-file figure, which
  // on Windows is the same count.
  sample.privateBytes =
      static_cast<double>(counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage);
  sample.committedBytes = CommittedPrivateBytes();
  sample.heapBusyBytes = HeapBusyBytes();
  return sample;
}

// Least-squares slope of values[first..last] against their index, in units
// per step: one step of an allocator's growth moves it little, a climb at
// every step moves it fully.
inline double Slope(const std::vector<double>& values, size_t first, size_t last) {
  const double n = static_cast<double>(last - first + 1);
  double sumX = 0, sumY = 0, sumXY = 0, sumXX = 0;
  for (size_t i = first; i <= last; ++i) {
    const double x = static_cast<double>(i);
    sumX += x;
    sumY += values[i];
    sumXY += x * values[i];
    sumXX += x * x;
  }
  return (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
}

}  // namespace kelvara::testing
