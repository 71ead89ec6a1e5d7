#pragma once

// A ByteStream over memory: either its own buffer, which grows as it is written, or a buffer
// of the caller's, read in place or written up to its fixed capacity.

#include <vector>

#include "engine/filesystem/bytestream.h"

namespace fs
{
class RamStream : public ByteStream
{
public:
    RamStream() = default;
    ~RamStream() override = default;

    // An empty stream with an owned buffer of `reserve` bytes reserved; ModeWrite streams can
    // also read back what they hold. False when the memory cannot be had.
    bool Open(size_t reserve, int32_t mode = ModeReadWrite);
    // The caller's bytes, read in place without copying; they must outlive the stream.
    bool Attach(const void* data, size_t size);
    // The caller's buffer of fixed capacity, written from its start; the length is what was
    // written. A write beyond the capacity fails.
    bool AttachForWrite(void* data, size_t capacity);
    void Close();
    bool IsOpen() const { return mode_ != ModeNone; }

    // The bytes held, Length() of them.
    const uint8_t* GetBuffer() const { return readOnly_ != nullptr ? readOnly_ : data_; }
    size_t GetBufferLength() const { return length_; }

    // ByteStream
    size_t Read(void* buffer, size_t size) override;
    size_t Write(const void* buffer, size_t size) override;
    bool Seek(int64_t offset, SeekOrigin origin = SeekOrigin::Begin) override;
    uint64_t Tell() const override { return position_; }
    uint64_t Length() const override { return length_; }
    int32_t GetMode() const override { return mode_; }
    const uint8_t* Lock(size_t size) override;
    void Unlock() override {}

private:
    bool Reserve(size_t size);

    std::vector<uint8_t> owned_;
    uint8_t* data_ = nullptr;
    const uint8_t* readOnly_ = nullptr;  // set for an attached read-only buffer
    size_t capacity_ = 0;                // of the caller's buffer; owned buffers grow
    size_t length_ = 0;
    size_t position_ = 0;
    int32_t mode_ = ModeNone;
    bool ownsBuffer_ = false;
};
}  // namespace fs
