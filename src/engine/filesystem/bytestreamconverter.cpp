/*
 * Moves items between host order and a stream that holds them most significant byte first, in
 * blocks of at most 4096 bytes. Read reverses the bytes in the caller's buffer after they arrive,
 * while Write reverses a stack copy, so the caller's values stay as they were.
 */
#include "engine/filesystem/bytestreamconverter.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace fs
{
namespace
{
constexpr size_t kBlockBytes = 4096;

// Turns each item around between host order and most-significant-first.
void ReorderItems(uint8_t* bytes, size_t itemSize, size_t count)
{
    if constexpr (std::endian::native == std::endian::little)
    {
        for (size_t i = 0; i < count; ++i)
        {
            std::reverse(bytes + i * itemSize, bytes + (i + 1) * itemSize);
        }
    }
}

void CheckItemSize(size_t itemSize)
{
    // Also keeps zero out of the divisions below. Each accepted width divides 4096 evenly, so no
    // item is split between blocks: 8-byte items go 512 at a time.
    if (itemSize != 1 && itemSize != 2 && itemSize != 4 && itemSize != 8)
    {
        throw ByteStream::Exception("unsupported item width for byte-order conversion");
    }
}
}  // namespace

void ByteSwapConverter::Read(ByteStream& stream, void* items, size_t itemSize, size_t count)
{
    CheckItemSize(itemSize);
    uint8_t* out = static_cast<uint8_t*>(items);
    const size_t perBlock = kBlockBytes / itemSize;
    while (count > 0)
    {
        const size_t n = std::min(count, perBlock);
        // If this throws in a later block, the earlier blocks are already converted in the
        // caller's buffer.
        stream.ReadExact(out, n * itemSize);
        ReorderItems(out, itemSize, n);
        out += n * itemSize;
        count -= n;
    }
}

void ByteSwapConverter::Write(ByteStream& stream, const void* items, size_t itemSize, size_t count)
{
    CheckItemSize(itemSize);
    const uint8_t* in = static_cast<const uint8_t*>(items);
    uint8_t block[kBlockBytes];
    const size_t perBlock = kBlockBytes / itemSize;
    while (count > 0)
    {
        const size_t n = std::min(count, perBlock);
        std::memcpy(block, in, n * itemSize);
        ReorderItems(block, itemSize, n);
        stream.WriteExact(block, n * itemSize);
        in += n * itemSize;
        count -= n;
    }
}
}  // namespace fs
