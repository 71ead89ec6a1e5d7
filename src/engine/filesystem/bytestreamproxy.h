#pragma once

// A shared handle to an open stream, as FilePath::OpenStream hands it out. It forwards every
// call to the stream it holds; an empty proxy reads and writes nothing and reports an error.
// Copies share the stream, which is closed when the last copy lets go.

#include <memory>

#include "engine/filesystem/bytestream.h"

namespace fs
{
class ByteStreamProxy : public ByteStream
{
public:
    ByteStreamProxy() = default;
    explicit ByteStreamProxy(std::shared_ptr<ByteStream> stream);
    ByteStreamProxy(const ByteStreamProxy& other);
    ByteStreamProxy& operator=(const ByteStreamProxy& other);
    ~ByteStreamProxy() override = default;

    // The held stream
    bool IsOpen() const { return stream_ != nullptr; }
    explicit operator bool() const { return IsOpen(); }
    ByteStream* Get() const { return stream_.get(); }
    const std::shared_ptr<ByteStream>& GetShared() const { return stream_; }
    void Reset(std::shared_ptr<ByteStream> stream = nullptr);

    // ByteStream, forwarded
    size_t Read(void* buffer, size_t size) override;
    size_t Write(const void* buffer, size_t size) override;
    bool Seek(int64_t offset, SeekOrigin origin = SeekOrigin::Begin) override;
    uint64_t Tell() const override;
    uint64_t Length() const override;
    int32_t GetMode() const override;
    bool Flush() override;
    void ReadExact(void* buffer, size_t size) override;
    void WriteExact(const void* buffer, size_t size) override;
    const uint8_t* Lock(size_t size) override;
    void Unlock() override;
    bool HasError() const override;
    void ClearError() override;

private:
    std::shared_ptr<ByteStream> stream_;
    bool emptyError_ = false;  // an empty proxy was used
};
}  // namespace fs
