#pragma once

// A file the UI kit reads through the game's file system: one stream as FilePath::OpenStream
// hands it out (aliases and archives included). The file is valid while it holds a stream;
// every operation without one reports -1 (or false). Files are read-only.
//
// Positions are clamped to 0..length. Seek from the end (SeekEnd) lands at length - offset,
// so a positive offset moves back from the end.

#include <cstdint>
#include <string>

#include "engine/filesystem/bytestreamproxy.h"
#include "kits/gfx/gfx.h"

class ScaleformFile : public GFile
{
public:
    // `path` is what GetFilePath reports; `stream` may be empty (the file is then invalid).
    ScaleformFile(std::string path, const fs::ByteStreamProxy& stream);
    ~ScaleformFile() override;

    // Opens the aliased path for reading: a new file (one reference for the caller), invalid
    // when the path does not open.
    static ScaleformFile* Open(const std::string& path);

    // State
    const char* GetFilePath() override;  // null without a stream
    bool IsValid() override { return m_stream.IsOpen(); }
    bool IsWritable() override { return false; }
    int32_t GetErrorCode() override { return IsValid() ? 0 : -1; }

    // Position and size
    int32_t Tell() override { return static_cast<int32_t>(LTell()); }
    int64_t LTell() override;
    int32_t GetLength() override { return static_cast<int32_t>(LGetLength()); }
    int64_t LGetLength() override;
    int32_t BytesAvailable() override;
    int32_t SkipBytes(int32_t count) override { return Seek(count, SeekCur); }
    int32_t Seek(int32_t offset, int32_t origin) override
    {
        return static_cast<int32_t>(LSeek(offset, origin));
    }
    // The new position; -1 without a stream or for an unknown origin.
    int64_t LSeek(int64_t offset, int32_t origin) override;

    // Transfer
    // Bytes read (0 for a negative count); -1 without a stream.
    int32_t Read(uint8_t* buffer, int32_t count) override;
    int32_t Write(const uint8_t* buffer, int32_t count) override;  // always -1
    bool Flush() override;
    bool ChangeSize(int32_t newSize) override;                      // always false
    int32_t CopyFromStream(GFile* source, int32_t count) override;  // always -1
    // Drops the stream; always true.
    bool Close() override;

private:
    std::string m_path;
    fs::ByteStreamProxy m_stream;
};
