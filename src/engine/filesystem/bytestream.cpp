/*
 * Builds the shared ByteStream helpers from the virtual Read, Write, Seek, Tell and Length that
 * each concrete stream supplies.
 */
#include "engine/filesystem/bytestream.h"

#include <limits>
#include <new>

namespace fs
{
bool ByteStream::Flush()
{
    return !HasError();
}

// Copies the bytes into lockBuffer_ and seeks back, so a later Lock reuses the buffer and
// invalidates the earlier pointer.
const uint8_t* ByteStream::Lock(size_t size)
{
    if (size > Remaining())
    {
        return nullptr;
    }
    const uint64_t position = Tell();
    try
    {
        lockBuffer_.resize(size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    if (Read(lockBuffer_.data(), size) != size || !Seek(static_cast<int64_t>(position)))
    {
        lockBuffer_.clear();
        return nullptr;
    }
    return lockBuffer_.data();
}

void ByteStream::Unlock()
{
    lockBuffer_.clear();
    // clear() alone would keep the capacity allocated.
    lockBuffer_.shrink_to_fit();
}

uint64_t ByteStream::Remaining() const
{
    const uint64_t length = Length();
    const uint64_t position = Tell();
    // Clamped because the unsigned difference would wrap to a huge value if the position lay past
    // the end.
    return position < length ? length - position : 0;
}

// Bytes read before the shortfall stay consumed when this throws.
void ByteStream::ReadExact(void* buffer, size_t size)
{
    if (Read(buffer, size) != size)
    {
        throw Exception("read past the end of the stream");
    }
}

void ByteStream::WriteExact(const void* buffer, size_t size)
{
    if (Write(buffer, size) != size)
    {
        throw Exception("stream write failed");
    }
}

bool ByteStream::ReadRemaining(std::vector<uint8_t>& out)
{
    const uint64_t remaining = Remaining();
    // Matters where size_t is 32 bits wide and the stream is longer than that can count.
    if (remaining > std::numeric_limits<size_t>::max())
    {
        return false;
    }
    try
    {
        out.resize(static_cast<size_t>(remaining));
    }
    catch (const std::bad_alloc&)
    {
        out.clear();
        return false;
    }
    const size_t got = Read(out.data(), out.size());
    // After a short read `out` keeps just the bytes that arrived, and the result is false.
    out.resize(got);
    return got == remaining;
}
}  // namespace fs
