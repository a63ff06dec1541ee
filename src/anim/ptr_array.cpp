/*
 * Gives PtrArray its slot memory, its element release functions and its out-of-line members,
 * compiled for the two element kinds. Slot blocks go through a swappable table of malloc, realloc
 * and free, so tests can make allocation fail. Elements themselves come from new and go with
 * delete. Append and Truncate keep elements packed from slot 0, with every slot above the count
 * null.
 */
#include "anim/ptr_array.h"

#include <cstdlib>
#include <new>

#include "anim/animation.h"

namespace kelvara {
namespace {

void* RuntimeAllocate(size_t bytes) {
  return std::malloc(bytes);
}
void* RuntimeReallocate(void* block, size_t bytes) {
  return std::realloc(block, bytes);
}
void RuntimeRelease(void* block) {
  std::free(block);
}

// The allocator in force. SetSlotAllocatorForTesting replaces its members one at a time, so a
// replacement that fills only some of them keeps the runtime functions for the rest.
SlotAllocator g_allocator = {&RuntimeAllocate, &RuntimeReallocate, &RuntimeRelease};

}  // namespace

SlotAllocator SetSlotAllocatorForTesting(SlotAllocator allocator) {
  SlotAllocator previous = g_allocator;
  g_allocator.allocate = allocator.allocate ? allocator.allocate : &RuntimeAllocate;
  g_allocator.reallocate = allocator.reallocate ? allocator.reallocate : &RuntimeReallocate;
  g_allocator.release = allocator.release ? allocator.release : &RuntimeRelease;
  return previous;
}

void* AllocateSlots(size_t bytes) {
  return g_allocator.allocate(bytes);
}
void* ReallocateSlots(void* block, size_t bytes) {
  return g_allocator.reallocate(block, bytes);
}
void FreeSlots(void* block) {
  g_allocator.release(block);
}

void ReleaseFrameCell(uint32_t* cell) {
  delete cell;
}
void ReleaseAnimation(Animation* animation) {
  delete animation;
}

uint32_t* NewFrameCell() {
  // Nothrow new gives null instead of throwing. Append then stores that null as an element and
  // still counts it.
  return new (std::nothrow) uint32_t(0);
}

template <typename Element, void (*Release)(Element*)>
PtrArray<Element, Release>::PtrArray(uint32_t growBy, uint32_t initialCapacity)
    : growBy_(growBy), data_(nullptr), capacity_(0), count_(0) {
  // A zero capacity, or one whose byte size would overflow size_t, leaves the array without a
  // block; realloc of the null block in Append then allocates a fresh one.
  if (initialCapacity == 0 || initialCapacity > SIZE_MAX / sizeof(Element*)) return;
  data_ = static_cast<Element**>(AllocateSlots(initialCapacity * sizeof(Element*)));
  // Without a block the array starts empty and the first Append allocates.
  if (!data_) return;
  capacity_ = initialCapacity;
  for (uint32_t i = 0; i < capacity_; ++i) data_[i] = nullptr;
}

template <typename Element, void (*Release)(Element*)>
PtrArray<Element, Release>::~PtrArray() {
  // Walks the whole capacity, not just the count, so a stray element above the count is released
  // as well. An empty array skips the walk.
  if (capacity_ != 0 && count_ != 0) {
    for (uint32_t i = 0; i < capacity_; ++i) {
      if (!data_[i]) continue;
      --count_;
      Release(data_[i]);
      data_[i] = nullptr;
    }
  }
  FreeSlots(data_);
}

template <typename Element, void (*Release)(Element*)>
void PtrArray<Element, Release>::Append(Element* element) {
  const uint32_t index = count_;
  if (index < capacity_) {
    // Slots at count and above are null while the array is only appended to;
    // should one hold an element all the same, it is released, not leaked.
    if (data_[index]) Release(data_[index]);
    data_[index] = element;
    count_ = index + 1;
    return;
  }
  // Grows by growBy, but at least to index+1, so a growBy of 0 still makes room; the sum is 64-bit
  // so it cannot wrap. Example: capacity 16 and growBy 16 give 32 slots.
  uint64_t wanted = static_cast<uint64_t>(capacity_) + growBy_;
  if (wanted < static_cast<uint64_t>(index) + 1) wanted = static_cast<uint64_t>(index) + 1;
  void* grown = nullptr;
  if (wanted <= UINT32_MAX && wanted <= SIZE_MAX / sizeof(Element*)) {
    grown = ReallocateSlots(data_, static_cast<size_t>(wanted) * sizeof(Element*));
  }
  if (!grown) {
    // The caller hands over ownership and is not told of the failure, so the
    // element would otherwise leak: release it here.
    if (element) Release(element);
    return;
  }
  data_ = static_cast<Element**>(grown);
  const uint32_t newCapacity = static_cast<uint32_t>(wanted);
  // Realloc leaves the added slots unset; nulling them keeps slots above the count null.
  for (uint32_t i = capacity_; i < newCapacity; ++i) data_[i] = nullptr;
  capacity_ = newCapacity;
  data_[index] = element;
  count_ = index + 1;
}

template <typename Element, void (*Release)(Element*)>
void PtrArray<Element, Release>::Truncate(uint32_t count) {
  if (count >= count_) return;
  for (uint32_t i = count; i < count_; ++i) {
    if (data_[i]) Release(data_[i]);
    data_[i] = nullptr;
  }
  count_ = count;
}

template class PtrArray<uint32_t, ReleaseFrameCell>;
template class PtrArray<Animation, ReleaseAnimation>;

}  // namespace kelvara
