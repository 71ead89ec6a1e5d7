#pragma once

// Byte round trips of chunks through an in-memory stream, for the dca reader tests.

#include "support/chunkbytes.h"

namespace dcatest
{
using testsupport::Bytes;
using testsupport::ExpectEveryTruncationFails;
using testsupport::Read;
using testsupport::Write;
}  // namespace dcatest
