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
  TrackedAnimation(std::vector<int>* destroyed, int id) : destroyed_(destroyed), id_(id) {}
  ~TrackedAnimation() override { destroyed_->push_back(id_); }

 private:
  std::vector<int>* destroyed_;
  int id_;
};

// The slot block's allocator, steered: refuses the first allocation or growth
// on request and counts the blocks freed.
bool g_refuseAllocate = false;
bool g_refuseGrowth = false;
int g_freed = 0;

class PtrArrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_refuseAllocate = g_refuseGrowth = false;
    g_freed = 0;
    previous_ = SetSlotAllocatorForTesting(
        {[](size_t bytes) { return g_refuseAllocate ? nullptr : std::malloc(bytes); },
         [](void* block, size_t bytes) {
           return g_refuseGrowth ? nullptr : std::realloc(block, bytes);
         },
         [](void* block) {
           ++g_freed;
           std::free(block);
         }});
  }
  void TearDown() override { SetSlotAllocatorForTesting(previous_); }

  static uint32_t* Cell(uint32_t name) {
    uint32_t* cell = NewFrameCell();
    *cell = name;
    return cell;
  }

  SlotAllocator previous_{};
};

TEST_F(PtrArrayTest, FrameArrayGrowsBySixteenKeepsAppendOrderAndTestsAtAgainstTheCapacity) {
  FrameArray frames;
  EXPECT_EQ(frames.Capacity(), 16u);
  for (uint32_t i = 0; i < 16; ++i) frames.Append(Cell(100 + i));
  EXPECT_EQ(frames.Capacity(), 16u);
  frames.Append(Cell(116));
  EXPECT_EQ(frames.Count(), 17u);
  EXPECT_EQ(frames.Capacity(), 32u);
  for (uint32_t i = 0; i < 17; ++i) {
    ASSERT_NE(frames.At(i), nullptr);
    EXPECT_EQ(*frames.At(i), 100 + i);
  }
  // From the count up to the capacity a null slot, not an error; beyond, null.
  for (uint32_t i : {17u, 31u, 32u, UINT32_MAX}) EXPECT_EQ(frames.At(i), nullptr) << i;
}

TEST_F(PtrArrayTest, AnimationListGrowsByTwoAndDestroysEachAnimationOnce) {
  std::vector<int> destroyed;
  {
    AnimationList list;
    EXPECT_EQ(list.Capacity(), 4u);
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
  EXPECT_EQ(g_freed, 1 + 5);
}

// A failed first allocation leaves capacity 0; the first append then grows by
// the grow step, or by one slot when there is none.
TEST_F(PtrArrayTest, FailedConstructionStartsEmptyAndTheFirstAppendAllocates) {
  g_refuseAllocate = true;
  FrameArray frames;
  PtrArray<uint32_t, ReleaseFrameCell> noStep(0, 16);
  EXPECT_EQ(frames.Capacity(), 0u);
  EXPECT_EQ(noStep.Capacity(), 0u);
  EXPECT_EQ(frames.At(0), nullptr);
  for (uint32_t i = 1; i <= 2; ++i) {
    frames.Append(Cell(i));
    noStep.Append(Cell(i));
    EXPECT_EQ(frames.Capacity(), 16u);
    EXPECT_EQ(noStep.Capacity(), i);
    EXPECT_EQ(*frames.At(i - 1), i);
    EXPECT_EQ(*noStep.At(i - 1), i);
  }
}

// The caller is not told; the element is released rather than leaked (the
// sanitizer build's leak checker sees a dropped frame cell).
TEST_F(PtrArrayTest, FailedGrowthDropsAndReleasesTheElement) {
  std::vector<int> destroyed;
  {
    AnimationList list;
    for (int i = 0; i < 4; ++i) list.Append(new TrackedAnimation(&destroyed, i));
    g_refuseGrowth = true;
    list.Append(new TrackedAnimation(&destroyed, 4));
    EXPECT_EQ(list.Count(), 4u);
    EXPECT_EQ(list.Capacity(), 4u);
    EXPECT_EQ(destroyed, (std::vector<int>{4}));
    g_refuseGrowth = false;
    list.Append(new TrackedAnimation(&destroyed, 5));
    EXPECT_EQ(list.Count(), 5u);
    EXPECT_EQ(list.Capacity(), 6u);
    EXPECT_EQ(list.At(5), nullptr);
  }
  EXPECT_EQ(destroyed, (std::vector<int>{4, 0, 1, 2, 3, 5}));

  g_refuseAllocate = g_refuseGrowth = true;
  FrameArray frames;
  frames.Append(Cell(1));
  EXPECT_EQ(frames.Count(), 0u);
  EXPECT_EQ(frames.Capacity(), 0u);
  EXPECT_EQ(frames.At(0), nullptr);
}

}  // namespace
}  // namespace kelvara
