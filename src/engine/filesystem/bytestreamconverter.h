#pragma once

// The byte-order hook of ByteStreamAdapter: when an adapter has a converter, every typed value
// goes through it as items of its width instead of as raw little-endian bytes.

#include <cstddef>

#include "engine/filesystem/bytestream.h"

namespace fs
{
class ByteStreamConverter
{
public:
    virtual ~ByteStreamConverter() = default;

    // Move `count` items of `itemSize` bytes (1, 2, 4 or 8) between host values and the
    // stream's order. Throw ByteStream::Exception when the stream runs short.
    virtual void Read(ByteStream& stream, void* items, size_t itemSize, size_t count) = 0;
    virtual void Write(ByteStream& stream, const void* items, size_t itemSize, size_t count) = 0;
};

// A stream whose values are stored most significant byte first.
class ByteSwapConverter : public ByteStreamConverter
{
public:
    void Read(ByteStream& stream, void* items, size_t itemSize, size_t count) override;
    void Write(ByteStream& stream, const void* items, size_t itemSize, size_t count) override;
};
}  // namespace fs
