#pragma once

// Byte round trips of chunks through an in-memory stream, for the dca reader tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"

namespace dcatest
{
using Bytes = std::vector<uint8_t>;

inline Bytes Write(const std::function<void(fs::Chunky&)>& write)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(0));
    {
        fs::Chunky chunky(stream);
        write(chunky);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

inline void Read(const Bytes& bytes, const std::function<void(fs::Chunky&)>& read)
{
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky chunky(stream);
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
}  // namespace dcatest
