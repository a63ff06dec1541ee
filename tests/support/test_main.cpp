// The tests' main: GoogleTest, with message boxes recorded by default so a
// stray box can never block an unattended run.
#include <gtest/gtest.h>

#include "common/platform.h"

namespace {
int RefuseBox(void*, const char* text, const char* caption, unsigned style) {
  ADD_FAILURE() << "unexpected message box: " << (caption ? caption : "") << ": "
                << (text ? text : "") << " (style " << style << ")";
  return (style & 0x0f) == kelvara::kMbYesNo ? kelvara::kIdNo : kelvara::kIdOk;
}
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  kelvara::SetMessageBoxForTesting(&RefuseBox);
  return RUN_ALL_TESTS();
}
