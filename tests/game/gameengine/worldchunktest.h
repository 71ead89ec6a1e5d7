#pragma once

// Small helpers for the tests of the engine world's chunks: write chunks into bytes, read
// them back, and cut bytes short.

#include <cstdint>
#include <functional>
#include <vector>

#include "support/chunkbytes.h"

namespace worldchunktest
{
using testsupport::Bytes;
using testsupport::Read;
using testsupport::Write;

// One of `count` interleaved shares of a record's cuts: the lengths equal to `index` modulo
// `count`. A test whose every cut loads into a world built anew spreads its cuts over shares
// (value-parameterised cases) that ctest runs side by side.
struct CutShare
{
    size_t index = 0;
    size_t count = 1;

    bool Has(size_t length) const { return length % count == index; }
};

// True when `read` refuses every strict prefix of the bytes that still holds the container
// header (of the share's lengths), with the chunk or stream exception and nothing else.
inline bool RefusesEveryPrefix(const Bytes& bytes, const std::function<void(fs::Chunky&)>& read,
                               CutShare share = {})
{
    constexpr size_t kContainerHeader = 16;
    for (size_t size = kContainerHeader + 1; size < bytes.size(); ++size)
    {
        if (!share.Has(size))
        {
            continue;
        }
        const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        try
        {
            Read(prefix, read);
            return false;
        }
        catch (const fs::ByteStream::Exception&)
        {
        }
    }
    return true;
}

inline void PutUInt32(Bytes& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
    {
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

inline uint32_t GetUInt32(const Bytes& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
    {
        value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    }
    return value;
}
}  // namespace worldchunktest
