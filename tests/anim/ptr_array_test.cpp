#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "anim/animation.h"
#include "anim/ptr_array.h"

namespace kelvara {
namespace {

// An animation that reports its destruction, to see which elements an array
// released and how often.
class TrackedAnimation : public Animation {
 public:
  explicit TrackedAnimation(std::vector<int>* destroyed, int id) : destroyed_(destroyed), id_(id) {}
  ~TrackedAnimation() override { destroyed_->push_back(id_); }

 private:
  std::vector<int>* destroyed_;
  int id_;
};

// Steers the slot block's allocator: refuses allocations or growth on
// request and counts what is freed.
struct FailingAllocator {
  static inline bool refuseAllocate = false;
  static inline bool refuseGrowth = false;
  static inline std::vector<void*> freed;

  static void* Allocate(size_t bytes) { return refuseAllocate ? nullptr : std::malloc(bytes); }
  static void* Reallocate(void* block, size_t bytes) {
    return refuseGrowth ? nullptr : std::realloc(block, bytes);
  }
  static void Release(void* block) {
    freed.push_back(block);
    std::free(block);
  }
};

class PtrArrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FailingAllocator::refuseAllocate = false;
    FailingAllocator::refuseGrowth = false;
    FailingAllocator::freed.clear();
    previous_ = SetSlotAllocatorForTesting(
        {&FailingAllocator::Allocate, &FailingAllocator::Reallocate, &FailingAllocator::Release});
  }
  void TearDown() override { SetSlotAllocatorForTesting(previous_); }

  static uint32_t* Cell(uint32_t name) {
    uint32_t* cell = NewFrameCell();
    *cell = name;
    return cell;
  }

  SlotAllocator previous_{};
};

TEST_F(PtrArrayTest, FrameArrayGrowsBySixteenAndKeepsAppendOrder) {
  FrameArray frames;
  EXPECT_EQ(frames.GrowBy(), 16u);
  EXPECT_EQ(frames.Capacity(), 16u);
  EXPECT_EQ(frames.Count(), 0u);
  for (uint32_t i = 0; i < 16; ++i) frames.Append(Cell(100 + i));
  EXPECT_EQ(frames.Capacity(), 16u);
  frames.Append(Cell(116));
  EXPECT_EQ(frames.Count(), 17u);
  EXPECT_EQ(frames.Capacity(), 32u);
  for (uint32_t i = 0; i < 17; ++i) {
    ASSERT_NE(frames.At(i), nullptr);
    EXPECT_EQ(*frames.At(i), 100 + i);
  }
}

TEST_F(PtrArrayTest, AtTestsAgainstTheCapacityNotTheCount) {
  FrameArray frames;
  frames.Append(Cell(7));
  EXPECT_EQ(*frames.At(0), 7u);
  // Between count and capacity: a null slot, not an error.
  EXPECT_EQ(frames.At(1), nullptr);
  EXPECT_EQ(frames.At(15), nullptr);
  EXPECT_EQ(frames.At(16), nullptr);
  EXPECT_EQ(frames.At(UINT32_MAX), nullptr);
}

TEST_F(PtrArrayTest, AnimationListGrowsByTwoAndDestroysEachAnimationOnce) {
  std::vector<int> destroyed;
  {
    AnimationList list;
    EXPECT_EQ(list.Capacity(), 4u);
    EXPECT_EQ(list.GrowBy(), 2u);
    std::vector<Animation*> added;
    for (int i = 0; i < 5; ++i) {
      added.push_back(new TrackedAnimation(&destroyed, i));
      list.Append(added.back());
    }
    EXPECT_EQ(list.Count(), 5u);
    EXPECT_EQ(list.Capacity(), 6u);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(list.At(i), added[i]);
    EXPECT_TRUE(destroyed.empty());
  }
  EXPECT_EQ(destroyed, (std::vector<int>{0, 1, 2, 3, 4}));
  // The slot blocks go back through the same allocator: the list's and each
  // animation's frame array.
  EXPECT_EQ(FailingAllocator::freed.size(), 1u + 5u);
}

TEST_F(PtrArrayTest, FailedConstructionStartsEmptyAndTheFirstAppendAllocates) {
  FailingAllocator::refuseAllocate = true;
  FrameArray frames;
  EXPECT_EQ(frames.Capacity(), 0u);
  EXPECT_EQ(frames.At(0), nullptr);
  frames.Append(Cell(1));
  EXPECT_EQ(frames.Count(), 1u);
  EXPECT_EQ(frames.Capacity(), 16u);
  EXPECT_EQ(*frames.At(0), 1u);
}

TEST_F(PtrArrayTest, WithoutGrowStepTheArrayGrowsOneSlotAtATime) {
  FailingAllocator::refuseAllocate = true;
  PtrArray<uint32_t, ReleaseFrameCell> cells(0, 16);
  EXPECT_EQ(cells.Capacity(), 0u);
  cells.Append(Cell(1));
  EXPECT_EQ(cells.Capacity(), 1u);
  cells.Append(Cell(2));
  EXPECT_EQ(cells.Capacity(), 2u);
  EXPECT_EQ(*cells.At(1), 2u);
}

TEST_F(PtrArrayTest, FailedGrowthDropsAndReleasesTheElement) {
  std::vector<int> destroyed;
  {
    AnimationList list;
    for (int i = 0; i < 4; ++i) list.Append(new TrackedAnimation(&destroyed, i));
    FailingAllocator::refuseGrowth = true;
    list.Append(new TrackedAnimation(&destroyed, 4));
    // Not stored, not leaked.
    EXPECT_EQ(list.Count(), 4u);
    EXPECT_EQ(list.Capacity(), 4u);
    EXPECT_EQ(destroyed, (std::vector<int>{4}));
    FailingAllocator::refuseGrowth = false;
    list.Append(new TrackedAnimation(&destroyed, 5));
    EXPECT_EQ(list.Count(), 5u);
    EXPECT_EQ(list.Capacity(), 6u);
    EXPECT_EQ(list.At(5), nullptr);
  }
  EXPECT_EQ(destroyed, (std::vector<int>{4, 0, 1, 2, 3, 5}));
}

TEST_F(PtrArrayTest, FailedFirstAllocationAndGrowthLeaveAnEmptyArray) {
  FailingAllocator::refuseAllocate = true;
  FailingAllocator::refuseGrowth = true;
  FrameArray frames;
  frames.Append(Cell(1));  // released at once; the leak checker would see it otherwise
  EXPECT_EQ(frames.Count(), 0u);
  EXPECT_EQ(frames.Capacity(), 0u);
  EXPECT_EQ(frames.At(0), nullptr);
}

}  // namespace
}  // namespace kelvara
