#pragma once

// Collects the trace lines written while it lives.

#include "support/tracecapture.h"

namespace corvanetest
{
using TraceCapture = testsupport::TraceCapture;
}  // namespace corvanetest
