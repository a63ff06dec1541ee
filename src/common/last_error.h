// The text the start-up "Error" box shows: set where loading fails deep down,
// read by the plug-in's Init. It is never reset, so a text from an earlier run
// in the same host process is still there in the next.
#pragma once

namespace kelvara {

constexpr int kLastErrorCapacity = 128;  // 127 characters and a terminator

void SetLastErrorText(const char* text);
const char* GetLastErrorText();

}  // namespace kelvara
