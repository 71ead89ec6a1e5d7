/*
 * Forwards each stream call to a shared stream, or answers in its place when none is held. Only
 * the empty state has an error flag of its own; once a stream is held, errors are asked of and
 * cleared on that stream, so copies sharing it see the same errors and position.
 */
#include "engine/filesystem/bytestreamproxy.h"

#include <utility>

namespace fs
{
ByteStreamProxy::ByteStreamProxy(std::shared_ptr<ByteStream> stream) : stream_(std::move(stream)) {}

// The empty-use flag is not copied: a copy of an empty proxy starts without an error.
ByteStreamProxy::ByteStreamProxy(const ByteStreamProxy& other)
    : ByteStream(), stream_(other.stream_)
{
}

ByteStreamProxy& ByteStreamProxy::operator=(const ByteStreamProxy& other)
{
    // Self-assignment keeps the recorded error; assignment from another proxy clears it.
    if (this != &other)
    {
        stream_ = other.stream_;
        emptyError_ = false;
    }
    return *this;
}

void ByteStreamProxy::Reset(std::shared_ptr<ByteStream> stream)
{
    stream_ = std::move(stream);
    emptyError_ = false;
}

size_t ByteStreamProxy::Read(void* buffer, size_t size)
{
    if (!stream_)
    {
        // A zero-byte request is no error. Once set, the flag stays until ClearError, Reset or an
        // assignment from another proxy.
        emptyError_ = emptyError_ || size > 0;
        return 0;
    }
    return stream_->Read(buffer, size);
}

size_t ByteStreamProxy::Write(const void* buffer, size_t size)
{
    if (!stream_)
    {
        emptyError_ = emptyError_ || size > 0;
        return 0;
    }
    return stream_->Write(buffer, size);
}

bool ByteStreamProxy::Seek(int64_t offset, SeekOrigin origin)
{
    if (!stream_)
    {
        emptyError_ = true;
        return false;
    }
    return stream_->Seek(offset, origin);
}

uint64_t ByteStreamProxy::Tell() const
{
    return stream_ ? stream_->Tell() : 0;
}

uint64_t ByteStreamProxy::Length() const
{
    return stream_ ? stream_->Length() : 0;
}

int32_t ByteStreamProxy::GetMode() const
{
    return stream_ ? stream_->GetMode() : ModeNone;
}

bool ByteStreamProxy::Flush()
{
    return stream_ ? stream_->Flush() : false;
}

void ByteStreamProxy::ReadExact(void* buffer, size_t size)
{
    if (!stream_)
    {
        ByteStream::ReadExact(buffer, size);
        return;
    }
    // Forwarded whole instead of being built on Read here, so that the held stream's own override
    // runs with its own checks and messages.
    stream_->ReadExact(buffer, size);
}

void ByteStreamProxy::WriteExact(const void* buffer, size_t size)
{
    if (!stream_)
    {
        ByteStream::WriteExact(buffer, size);
        return;
    }
    stream_->WriteExact(buffer, size);
}

const uint8_t* ByteStreamProxy::Lock(size_t size)
{
    return stream_ ? stream_->Lock(size) : nullptr;
}

void ByteStreamProxy::Unlock()
{
    if (stream_)
    {
        stream_->Unlock();
    }
}

bool ByteStreamProxy::HasError() const
{
    return stream_ ? stream_->HasError() : emptyError_;
}

void ByteStreamProxy::ClearError()
{
    emptyError_ = false;
    if (stream_)
    {
        stream_->ClearError();
    }
}
}  // namespace fs
