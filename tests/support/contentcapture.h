#pragma once

// Collects the content messages (the "CONTENT -- " trace lines, without that prefix) written
// while it lives.

#include "support/tracecapture.h"

namespace testsupport
{
class ContentCapture : public TraceCapture
{
public:
    ContentCapture() : TraceCapture("CONTENT -- ", true) {}
};
}  // namespace testsupport
