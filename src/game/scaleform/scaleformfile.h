#pragma once

// A file the UI kit reads through the game's file system: one stream as FilePath::OpenStream
// hands it out (aliases and archives included). The file is valid while it holds a stream;
// every operation without one reports -1 (or false). Files are read-only.
//
// Positions are clamped to 0..length. Seek from the end (origin 2) lands at length - offset,
// so a positive offset moves back from the end.

#include <cstdint>
#include <string>

#include "engine/filesystem/bytestreamproxy.h"

class ScaleformFile
{
public:
    // Seek origins as the kit numbers them.
    enum SeekOrigin : int32_t
    {
        kSeekSet = 0,
        kSeekCur = 1,
        kSeekEnd = 2,
    };

    ScaleformFile() = default;
    // `path` is what GetFilePath reports; `stream` may be empty (the file is then invalid).
    ScaleformFile(std::string path, fs::ByteStreamProxy stream);
    virtual ~ScaleformFile();
    ScaleformFile(const ScaleformFile&) = delete;
    ScaleformFile& operator=(const ScaleformFile&) = delete;

    // Opens the aliased path for reading; the result is invalid when the file does not open.
    static ScaleformFile Open(const std::string& path);

    // State
    const char* GetFilePath() const;  // null without a stream
    bool IsValid() const { return m_stream.IsOpen(); }
    bool IsWritable() const { return false; }
    int32_t GetErrorCode() const { return IsValid() ? 0 : -1; }

    // Position and size
    int32_t Tell() const { return static_cast<int32_t>(LTell()); }
    int64_t LTell() const;
    int32_t GetLength() const { return static_cast<int32_t>(LGetLength()); }
    int64_t LGetLength() const;
    int32_t BytesAvailable() const;
    int32_t SkipBytes(int32_t count) { return Seek(count, kSeekCur); }
    int32_t Seek(int32_t offset, int32_t origin)
    {
        return static_cast<int32_t>(LSeek(offset, origin));
    }
    // The new position; -1 without a stream or for an unknown origin.
    int64_t LSeek(int64_t offset, int32_t origin);

    // Transfer
    // Bytes read (0 for a negative count); -1 without a stream.
    int32_t Read(void* buffer, int32_t count);
    int32_t Write(const void* buffer, int32_t count);  // always -1
    bool Flush();
    bool ChangeSize(int32_t size);                                 // always false
    int32_t CopyFromStream(ScaleformFile* source, int32_t count);  // always -1
    // Drops the stream; always true.
    bool Close();

private:
    std::string m_path;
    fs::ByteStreamProxy m_stream;
};
