// Counts allocations made by the test executable: global operator new is
// replaced, and malloc, calloc and realloc are wrapped at link time
// (-Wl,--wrap=...), so a "no allocation" check sees both kinds.
#pragma once

namespace kelvara::testing {

// Allocations counted since the process started.
long AllocationCount();

// Counts the allocations made while it is alive.
class AllocationWatch {
 public:
  AllocationWatch() : start_(AllocationCount()) {}
  long count() const { return AllocationCount() - start_; }

 private:
  long start_;
};

}  // namespace kelvara::testing
