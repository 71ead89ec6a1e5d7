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

// The container that `write` fills.
inline Bytes Write(const std::function<void(fs::Chunky&)>& write)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(256));
    {
        fs::Chunky chunky(stream);
        write(chunky);
    }
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// Runs `read` over the bytes; exceptions pass to the caller.
inline void Read(const Bytes& bytes, const std::function<void(fs::Chunky&)>& read)
{
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky chunky(stream);
    read(chunky);
}
}  // namespace testsupport
