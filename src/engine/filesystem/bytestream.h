#pragma once

// The byte stream interface every file, archive entry and memory buffer is read and written
// through. Raw Read/Write report how many bytes moved; the exact and typed forms (ReadExact,
// ByteStreamAdapter) throw ByteStream::Exception when the stream runs short.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs
{
class ByteStream
{
public:
    // Open modes as callers pass them (1 read, 2 write); they combine as bits.
    enum Mode : int32_t
    {
        ModeNone = 0,
        ModeRead = 1,
        ModeWrite = 2,
        ModeReadWrite = ModeRead | ModeWrite,
    };

    enum class SeekOrigin
    {
        Begin,
        Current,
        End,
    };

    // Thrown by the exact and typed readers and writers when the stream cannot deliver.
    class Exception : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    ByteStream() = default;
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;
    virtual ~ByteStream() = default;

    // Raw transfer: returns the number of bytes moved, fewer at the end of the stream or on error.
    virtual size_t Read(void* buffer, size_t size) = 0;
    virtual size_t Write(const void* buffer, size_t size) = 0;

    // Position and length in bytes. Seek refuses positions before 0 or past the end.
    virtual bool Seek(int64_t offset, SeekOrigin origin = SeekOrigin::Begin) = 0;
    virtual uint64_t Tell() const = 0;
    virtual uint64_t Length() const = 0;
    virtual int32_t GetMode() const = 0;
    virtual bool Flush();

    // Makes the next `size` bytes readable in memory without moving the position; null when
    // fewer remain. The pointer stays valid until Unlock or the next call on the stream.
    virtual const uint8_t* Lock(size_t size);
    virtual void Unlock();

    // Sticky error state: set by a failed transfer or seek, cleared on request.
    virtual bool HasError() const { return error_; }
    virtual void ClearError() { error_ = false; }

    bool CanRead() const { return (GetMode() & ModeRead) != 0; }
    bool CanWrite() const { return (GetMode() & ModeWrite) != 0; }
    bool Eof() const { return Tell() >= Length(); }
    uint64_t Remaining() const;

    // Transfer exactly `size` bytes or throw Exception.
    virtual void ReadExact(void* buffer, size_t size);
    virtual void WriteExact(const void* buffer, size_t size);

    // Copies everything from the current position to the end into `out`; false on a short read.
    bool ReadRemaining(std::vector<uint8_t>& out);

protected:
    void SetError() { error_ = true; }

private:
    bool error_ = false;
    std::vector<uint8_t> lockBuffer_;
};
}  // namespace fs
