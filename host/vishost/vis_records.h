// The host speaks the plug-in interface through the plug-in's own records.
#pragma once

#include "plugin/vis_records.h"

namespace vishost {
using kelvara::kVisGetHeaderName;
using kelvara::kVisHeaderVersion;
using kelvara::VisGetHeaderFunction;
using kelvara::VisHeader;
using kelvara::VisModule;
constexpr int kVisSamples = kelvara::kVisSamplesPerChannel;
}  // namespace vishost
