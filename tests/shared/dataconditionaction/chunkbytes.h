#pragma once

// Byte round trips of chunks through an in-memory stream, for the dca reader tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "support/chunkbytes.h"

namespace dcatest
{
using testsupport::Bytes;
using testsupport::Read;
using testsupport::Write;

// Every cut of the bytes short of their end is a read error (a std::runtime_error).
inline void ExpectEveryTruncationFails(const Bytes& bytes,
                                       const std::function<void(fs::Chunky&)>& read)
{
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        const Bytes part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_THROW(Read(part, read), std::runtime_error) << "cut at " << cut;
    }
}
}  // namespace dcatest
