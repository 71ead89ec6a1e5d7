#pragma once

// Chunks of the cinematic object model written into bytes and read back, on either platform
// type of the container.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"

namespace nistest
{
using Bytes = std::vector<uint8_t>;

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

inline void Read(const Bytes& bytes, const std::function<void(fs::Chunky&)>& read,
                 int32_t platform = fs::Chunky::kPlatformNative)
{
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky chunky(stream, platform);
    read(chunky);
}

// Every cut of the bytes short of their end is refused with a read error.
inline void ExpectEveryTruncationFails(const Bytes& bytes,
                                       const std::function<void(fs::Chunky&)>& read)
{
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        const Bytes part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_THROW(Read(part, read), std::runtime_error) << "cut at " << cut;
    }
}
}  // namespace nistest
