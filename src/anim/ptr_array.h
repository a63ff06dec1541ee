// The animation engine's one container: a growable array of pointers that
// owns what it points to. Two kinds exist, differing only in how an element is
// released and how the array grows:
//
//   FrameArray     texture-name cells (uint32_t, allocated with new), deleted
//                  as plain cells; grows by 16 from 16 slots. Deleting a cell
//                  does not delete the GL texture it names: textures end with
//                  the GL context.
//   AnimationList  Animation objects, destroyed through their virtual
//                  destructor; grows by 2 from 4 slots.
//
// Elements sit in slots 0..count-1 in append order; every slot from count to
// capacity-1 is null. Nothing is removed before destruction.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvara {

class Animation;

// The slot block comes from the C runtime's malloc/realloc/free. Tests swap in
// failing functions through SetSlotAllocatorForTesting; a null member restores
// the runtime's own. Returns the allocator it replaces.
struct SlotAllocator {
  void* (*allocate)(size_t bytes);
  void* (*reallocate)(void* block, size_t bytes);
  void (*release)(void* block);
};
SlotAllocator SetSlotAllocatorForTesting(SlotAllocator allocator);

void* AllocateSlots(size_t bytes);
void* ReallocateSlots(void* block, size_t bytes);
void FreeSlots(void* block);

// How each kind releases an element.
void ReleaseFrameCell(uint32_t* cell);
void ReleaseAnimation(Animation* animation);

// A fresh texture-name cell holding 0, for the frame array to own; null when
// memory runs out.
uint32_t* NewFrameCell();

template <typename Element, void (*Release)(Element*)>
class PtrArray {
 public:
  PtrArray(uint32_t growBy, uint32_t initialCapacity);
  virtual ~PtrArray();
  PtrArray(const PtrArray&) = delete;
  PtrArray& operator=(const PtrArray&) = delete;

  // Takes ownership of `element` and stores it after the last one. When the
  // slot block cannot grow, the element is released at once (so nothing
  // leaks) and the array is unchanged; the caller is not told.
  void Append(Element* element);
  // Releases the elements from `count` on; the array then holds `count`.
  // A count at or above the current one changes nothing.
  void Truncate(uint32_t count);
  // The slot's content when index < capacity, otherwise null. The test is
  // against the capacity, so an index from count to capacity-1 gives null too.
  Element* At(uint32_t index) const { return index < capacity_ ? data_[index] : nullptr; }
  uint32_t Count() const { return count_; }
  uint32_t Capacity() const { return capacity_; }
  uint32_t GrowBy() const { return growBy_; }

 private:
  uint32_t growBy_;
  Element** data_;
  uint32_t capacity_;
  uint32_t count_;
};

extern template class PtrArray<uint32_t, ReleaseFrameCell>;
extern template class PtrArray<Animation, ReleaseAnimation>;

// An animation's frames: its texture-name cells in file-number order.
class FrameArray final : public PtrArray<uint32_t, ReleaseFrameCell> {
 public:
  static constexpr uint32_t kGrowBy = 16;
  static constexpr uint32_t kInitialCapacity = 16;
  FrameArray() : PtrArray(kGrowBy, kInitialCapacity) {}
};

// The animation set's animations, in the order they were listed.
class AnimationList final : public PtrArray<Animation, ReleaseAnimation> {
 public:
  static constexpr uint32_t kGrowBy = 2;
  static constexpr uint32_t kInitialCapacity = 4;
  AnimationList() : PtrArray(kGrowBy, kInitialCapacity) {}
};

}  // namespace kelvara
