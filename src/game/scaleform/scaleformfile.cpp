/*
 * Adapts a game file stream to the file interface of the UI kit. Opening hands the stream to a new
 * object, and the operations first check that the stream is still held. Seeking turns each origin
 * into an absolute position, and length and position queries share the 64-bit versions.
 */
#include "game/scaleform/scaleformfile.h"

#include <algorithm>
#include <utility>

#include "engine/filesystem/filepath.h"

ScaleformFile::ScaleformFile(std::string path, const fs::ByteStreamProxy& stream)
    : m_path(std::move(path)), m_stream(stream)
{
}

ScaleformFile::~ScaleformFile() = default;

ScaleformFile* ScaleformFile::Open(const std::string& path)
{
    // An object comes back even when the path does not open, so callers test IsValid() and not the
    // pointer.
    return GFxNew<ScaleformFile>(path, fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead));
}

const char* ScaleformFile::GetFilePath()
{
    return IsValid() ? m_path.c_str() : nullptr;
}

int64_t ScaleformFile::LTell()
{
    return IsValid() ? static_cast<int64_t>(m_stream.Tell()) : -1;
}

int64_t ScaleformFile::LGetLength()
{
    return IsValid() ? static_cast<int64_t>(m_stream.Length()) : -1;
}

int32_t ScaleformFile::BytesAvailable()
{
    if (!IsValid())
    {
        return -1;
    }
    return static_cast<int32_t>(LGetLength() - LTell());
}

int64_t ScaleformFile::LSeek(int64_t offset, int32_t origin)
{
    if (!IsValid())
    {
        return -1;
    }
    const int64_t length = LGetLength();
    int64_t target = 0;
    switch (origin)
    {
        case SeekSet:
            target = offset;
            break;
        case SeekCur:
            target = LTell() + offset;
            break;
        case SeekEnd:
            // With a length of 100, an offset of 10 gives 90. An offset of -10 gives 110, which
            // the clamp below brings back to 100.
            target = length - offset;
            break;
        default:
            return -1;
    }
    target = std::clamp<int64_t>(target, 0, length);
    m_stream.Seek(target, fs::ByteStream::SeekOrigin::Begin);
    // Reports the position the stream itself gives after the seek, not the requested target.
    return LTell();
}

int32_t ScaleformFile::Read(uint8_t* buffer, int32_t count)
{
    if (!IsValid())
    {
        return -1;
    }
    if (count <= 0 || buffer == nullptr)
    {
        return 0;
    }
    return static_cast<int32_t>(m_stream.Read(buffer, static_cast<size_t>(count)));
}

int32_t ScaleformFile::Write(const uint8_t*, int32_t)
{
    return -1;
}

bool ScaleformFile::Flush()
{
    return IsValid();
}

bool ScaleformFile::ChangeSize(int32_t)
{
    return false;
}

int32_t ScaleformFile::CopyFromStream(GFile*, int32_t)
{
    return -1;
}

bool ScaleformFile::Close()
{
    // Without the stream IsValid() turns false, so later reads and seeks answer -1. A second call
    // is harmless and also returns true.
    m_stream.Reset();
    return true;
}
