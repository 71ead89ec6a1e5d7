#pragma once

// Chunks written into bytes and read back through an in-memory stream, for the tests of the
// chunk readers and writers.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"

namespace testsupport
{
using Bytes = std::vector<uint8_t>;

// The container that `write` fills (values stored as `platform` says).
inline Bytes Write(const std::function<void(fs::Chunky&)>& write,
                   int32_t platform = fs::Chunky::kPlatformNative)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(256));
    {
        fs::Chunky chunky(stream, platform);
        write(chunky);
    }
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// Runs `read` over the bytes; exceptions pass to the caller.
inline void Read(const Bytes& bytes, const std::function<void(fs::Chunky&)>& read,
                 int32_t platform = fs::Chunky::kPlatformNative)
{
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky chunky(stream, platform);
    read(chunky);
}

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
}  // namespace testsupport
