#pragma once

// The file access of the network layer: the datastore and the downloads read and write their
// files through Net::FileAccessor, so that the application can put its own storage behind it.
// Net::StandardFileAccessor is the plain one over the C runtime's buffered files. One open file
// at a time; main thread.

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Net
{
inline namespace files
{
class FileAccessor
{
public:
    // Open modes.
    static constexpr int32_t kModeRead = 0;
    static constexpr int32_t kModeUpdateFromStart = 1;  // read and write, created when missing
    static constexpr int32_t kModeUpdateAtEnd = 2;      // read and write, created when missing
    // Seek origins.
    static constexpr int32_t kOriginStart = 0;
    static constexpr int32_t kOriginEnd = 1;
    static constexpr int32_t kOriginCurrent = 2;

    virtual ~FileAccessor() = default;
    virtual bool Open(const char* path, int32_t mode) = 0;
    virtual void Close() = 0;
    // Removes the opened file.
    virtual bool Remove() = 0;
    // The file's first `length` bytes into `buffer`; the number of bytes read, 0 on failure.
    virtual uint64_t Read(std::vector<uint8_t>& buffer, uint64_t length) = 0;
    // Up to `length` bytes from `offset` into `buffer`, which is left as long as the count
    // read; the count. By default through Read of the first offset + length bytes, so nothing
    // when the file has fewer.
    virtual uint64_t ReadAt(int64_t offset, std::vector<uint8_t>& buffer, uint64_t length);
    virtual bool Write(const void* data, uint64_t length) = 0;
    // Whether the medium has room for `bytes` more bytes.
    virtual bool IsSpaceAvailable(uint64_t bytes) = 0;
    virtual int64_t Tell() = 0;
    virtual bool Seek(int32_t origin, int64_t offset) = 0;
    // The path of the last successful Open; false when there is none.
    virtual bool GetPath(std::string& out) = 0;
    // Closes the file of the last successful Open and gives it the name `path`, replacing the
    // file of that name in one step, so that a reader finds either the old file or the new one.
    // False, the file left under its own name, when its bytes could not all be written out.
    virtual bool Rename(const char* path) = 0;
};

class StandardFileAccessor : public FileAccessor
{
public:
    StandardFileAccessor() = default;
    ~StandardFileAccessor() override;
    StandardFileAccessor(const StandardFileAccessor&) = delete;
    StandardFileAccessor& operator=(const StandardFileAccessor&) = delete;

    // Mode 0 fails on a missing file; modes 1 and 2 create it and start at its start or end.
    bool Open(const char* path, int32_t mode) override;
    void Close() override;
    // Answers false and deletes nothing.
    bool Remove() override;
    // Never reads beyond the size the file had at Open, whatever it has grown to since: asking
    // for more answers 0 with an empty buffer. Reads from the start, whatever the position; the
    // buffer is left as long as that size.
    uint64_t Read(std::vector<uint8_t>& buffer, uint64_t length) override;
    // From the offset, within the size the file had at Open.
    uint64_t ReadAt(int64_t offset, std::vector<uint8_t>& buffer, uint64_t length) override;
    // False for 0 bytes.
    bool Write(const void* data, uint64_t length) override;
    bool IsSpaceAvailable(uint64_t bytes) override;
    // -1 without an open file.
    int64_t Tell() override;
    // An origin other than 0, 1 or 2 answers false and leaves the position.
    bool Seek(int32_t origin, int64_t offset) override;
    bool GetPath(std::string& out) override;
    bool Rename(const char* path) override;

private:
    std::FILE* m_file = nullptr;
    struct stat m_status = {};  // taken at Open; all zero when the path did not exist
    std::string m_path;
};
}  // namespace files
}  // namespace Net
