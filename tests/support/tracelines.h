#pragma once

// The trace lines that contain a text, each from that text on.

#include "support/tracecapture.h"

namespace testsupport
{
using TraceLines = TraceCapture;
}  // namespace testsupport
