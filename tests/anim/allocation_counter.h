// Counts the calls to the global operator new made while a counter is alive,
// so a test can show that a piece of code allocates nothing.
#pragma once

namespace kelvara::testing {

class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

  long count() const;
};

}  // namespace kelvara::testing
