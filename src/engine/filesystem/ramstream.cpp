#include "engine/filesystem/ramstream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace fs
{
bool RamStream::Open(size_t reserve, int32_t mode)
{
    Close();
    if ((mode & ModeReadWrite) == 0)
    {
        return false;
    }
    try
    {
        owned_.reserve(reserve);
    }
    catch (const std::exception&)
    {
        return false;
    }
    ownsBuffer_ = true;
    // A stream opened for writing reads back what it holds (a recording is patched in place).
    mode_ = (mode & ModeWrite) != 0 ? ModeReadWrite : ModeRead;
    data_ = owned_.data();
    return true;
}

bool RamStream::Attach(const void* data, size_t size)
{
    Close();
    if (data == nullptr && size > 0)
    {
        return false;
    }
    readOnly_ = static_cast<const uint8_t*>(data);
    length_ = size;
    mode_ = ModeRead;
    return true;
}

bool RamStream::AttachForWrite(void* data, size_t capacity)
{
    Close();
    if (data == nullptr && capacity > 0)
    {
        return false;
    }
    data_ = static_cast<uint8_t*>(data);
    capacity_ = capacity;
    mode_ = ModeReadWrite;
    return true;
}

void RamStream::Close()
{
    owned_.clear();
    owned_.shrink_to_fit();
    data_ = nullptr;
    readOnly_ = nullptr;
    capacity_ = 0;
    length_ = 0;
    position_ = 0;
    mode_ = ModeNone;
    ownsBuffer_ = false;
    ClearError();
}

size_t RamStream::Read(void* buffer, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    if (!CanRead())
    {
        SetError();
        return 0;
    }
    const size_t count = std::min(size, length_ - position_);
    if (count > 0)
    {
        std::memcpy(buffer, GetBuffer() + position_, count);
    }
    position_ += count;
    return count;
}

bool RamStream::Reserve(size_t size)
{
    if (!ownsBuffer_)
    {
        return size <= capacity_;
    }
    if (size <= owned_.size())
    {
        return true;
    }
    try
    {
        if (size > owned_.capacity())
        {
            owned_.reserve(std::max(size, owned_.capacity() * 2));
        }
        owned_.resize(size);
    }
    catch (const std::exception&)
    {
        return false;
    }
    data_ = owned_.data();
    return true;
}

size_t RamStream::Write(const void* buffer, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    if (!CanWrite() || size > std::numeric_limits<size_t>::max() - position_ ||
        !Reserve(position_ + size))
    {
        SetError();
        return 0;
    }
    std::memcpy(data_ + position_, buffer, size);
    position_ += size;
    length_ = std::max(length_, position_);
    return size;
}

bool RamStream::Seek(int64_t offset, SeekOrigin origin)
{
    if (!IsOpen())
    {
        SetError();
        return false;
    }
    uint64_t base = 0;
    if (origin == SeekOrigin::Current)
    {
        base = position_;
    }
    else if (origin == SeekOrigin::End)
    {
        base = length_;
    }
    const bool fits = offset < 0 ? static_cast<uint64_t>(-(offset + 1)) < base
                                 : static_cast<uint64_t>(offset) <= length_ - base;
    if (!fits)
    {
        SetError();
        return false;
    }
    position_ = static_cast<size_t>(static_cast<int64_t>(base) + offset);
    return true;
}

const uint8_t* RamStream::Lock(size_t size)
{
    if (!CanRead() || size > length_ - position_)
    {
        return nullptr;
    }
    return GetBuffer() + position_;
}
}  // namespace fs
