#pragma once

// A ByteStream over a file on disk. Reading opens the file as it is; writing goes to a
// temporary file next to it which Close renames over the target, so a crash or a failed write
// never leaves a half-written file behind. Destroying a stream closes it.

#include <cstdio>
#include <memory>
#include <string>

#include "engine/filesystem/bytestream.h"

namespace fs
{
class FileStream : public ByteStream
{
public:
    // Opens `path` (a host path) with ModeRead, ModeWrite (create or replace) or ModeReadWrite
    // (update an existing file in place). Null when the file does not open.
    static std::unique_ptr<FileStream> Open(const std::string& path, int32_t mode);

    ~FileStream() override;

    // Finishes the file: a written file is flushed and renamed over the target unless an error
    // occurred, in which case the target is left untouched. False when that failed.
    bool Close();
    // Drops a file being written without touching the target.
    void Abandon();
    const std::string& GetPath() const { return path_; }

    // ByteStream
    size_t Read(void* buffer, size_t size) override;
    size_t Write(const void* buffer, size_t size) override;
    bool Seek(int64_t offset, SeekOrigin origin = SeekOrigin::Begin) override;
    uint64_t Tell() const override;
    uint64_t Length() const override;
    int32_t GetMode() const override { return mode_; }
    bool Flush() override;

private:
    FileStream(std::FILE* file, std::string path, std::string tempPath, int32_t mode);
    // C streams need a seek between a read and a write that follow each other.
    bool SwitchDirection(bool writing);

    std::FILE* file_;
    std::string path_;
    std::string tempPath_;  // non-empty while a replacing write is in progress
    int32_t mode_;
    uint64_t length_ = 0;
    uint64_t position_ = 0;
    bool lastWasWrite_ = false;
    bool anyTransfer_ = false;
};
}  // namespace fs
