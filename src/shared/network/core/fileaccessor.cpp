/*
 * Reads and writes files through stdio, and supplies a positioned read for accessors that can only
 * read from the start. StandardFileAccessor keeps one stream, the path it was opened by and the
 * file status taken in Open. Both of its reads take the file size from that status, so bytes
 * appended later stay out of their reach until the file is opened again. Reads, writes and seeks
 * share one stream position.
 */
#include "shared/network/core/fileaccessor.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "engine/debug/trace.h"

namespace Net
{
inline namespace files
{
// Reads everything up to the end of the range and drops what lies before it, so the cost grows
// with the offset. For offset 100 and length 50 it reads 150 bytes, erases the first 100 and keeps
// 50. It is all or nothing: a range past the end of the file gives 0 and an empty buffer.
uint64_t FileAccessor::ReadAt(int64_t offset, std::vector<uint8_t>& buffer, uint64_t length)
{
    buffer.clear();
    // The last test keeps offset + length from wrapping round to a small end.
    if (offset < 0 || length == 0 || uint64_t(offset) > UINT64_MAX - length)
    {
        return 0;
    }
    const uint64_t end = uint64_t(offset) + length;
    if (Read(buffer, end) != end || buffer.size() < end)
    {
        buffer.clear();
        return 0;
    }
    buffer.erase(buffer.begin(), buffer.begin() + offset);
    // Read may leave the buffer larger than asked, as StandardFileAccessor's does, so the tail is
    // cut here.
    buffer.resize(static_cast<size_t>(length));
    return length;
}

StandardFileAccessor::~StandardFileAccessor()
{
    // A file left open would leak its handle: close it here too.
    Close();
}

bool StandardFileAccessor::Open(const char* path, int32_t mode)
{
    Close();
    m_status = {};
    if (path == nullptr)
    {
        return false;
    }
    const bool exists = ::stat(path, &m_status) == 0;
    if (!exists)
    {
        m_status = {};
    }
    switch (mode)
    {
        case kModeRead:
            if (exists)
            {
                m_file = std::fopen(path, "rb");
            }
            break;
        case kModeUpdateFromStart:
        case kModeUpdateAtEnd:
            // "rb+" keeps the existing contents but cannot create a file; "wb+" creates one but
            // would empty an existing one, so it is only the second try.
            m_file = std::fopen(path, "rb+");
            if (m_file == nullptr)
            {
                m_file = std::fopen(path, "wb+");
            }
            if (m_file != nullptr)
            {
                ::fseeko(m_file, 0, mode == kModeUpdateFromStart ? SEEK_SET : SEEK_END);
            }
            break;
        default:
            break;
    }
    if (m_file == nullptr)
    {
        return false;
    }
    m_path = path;
    return true;
}

void StandardFileAccessor::Close()
{
    if (m_file != nullptr)
    {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

// The false result tells the caller that this accessor cannot remove files.
bool StandardFileAccessor::Remove()
{
    return false;
}

uint64_t StandardFileAccessor::Read(std::vector<uint8_t>& buffer, uint64_t length)
{
    buffer.clear();
    const uint64_t size = m_status.st_size > 0 ? static_cast<uint64_t>(m_status.st_size) : 0;
    if (m_file == nullptr || length > size || length == 0 ||
        size > std::numeric_limits<size_t>::max() || ::fseeko(m_file, 0, SEEK_SET) != 0)
    {
        return 0;
    }
    // The buffer gets the size of the whole file though only length bytes are read; the rest stays
    // zero. Callers must go by the returned length, not by buffer.size().
    buffer.resize(static_cast<size_t>(size));
    if (std::fread(buffer.data(), static_cast<size_t>(length), 1, m_file) != 1)
    {
        buffer.clear();
        return 0;
    }
    return length;
}

// Unlike the base version, this seeks straight to the offset and shortens a range that runs past
// the end. With a size of 300, offset 256 and length 128 give 44 bytes.
uint64_t StandardFileAccessor::ReadAt(int64_t offset, std::vector<uint8_t>& buffer, uint64_t length)
{
    buffer.clear();
    const uint64_t size = m_status.st_size > 0 ? static_cast<uint64_t>(m_status.st_size) : 0;
    if (m_file == nullptr || offset < 0 || uint64_t(offset) >= size || length == 0 ||
        ::fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0)
    {
        return 0;
    }
    const uint64_t count = std::min<uint64_t>(length, size - uint64_t(offset));
    if (count > std::numeric_limits<size_t>::max())
    {
        return 0;
    }
    buffer.resize(static_cast<size_t>(count));
    const size_t got = std::fread(buffer.data(), 1, buffer.size(), m_file);
    buffer.resize(got);
    return got;
}

bool StandardFileAccessor::Write(const void* data, uint64_t length)
{
    if (m_file == nullptr || data == nullptr || length == 0 ||
        length > std::numeric_limits<size_t>::max())
    {
        return false;
    }
    // Written as one item of length bytes, so a partial write counts as failure. Success means
    // stdio took the bytes, which may still be in its buffer. The write lands at the current
    // position, and after a read the stream needs a Seek first.
    return std::fwrite(data, static_cast<size_t>(length), 1, m_file) == 1;
}

bool StandardFileAccessor::IsSpaceAvailable(uint64_t)
{
    return true;
}

int64_t StandardFileAccessor::Tell()
{
    return m_file != nullptr ? static_cast<int64_t>(::ftello(m_file)) : -1;
}

bool StandardFileAccessor::Seek(int32_t origin, int64_t offset)
{
    int whence = SEEK_SET;
    switch (origin)
    {
        case kOriginStart:
            whence = SEEK_SET;
            break;
        case kOriginEnd:
            whence = SEEK_END;
            break;
        case kOriginCurrent:
            whence = SEEK_CUR;
            break;
        default:
            return false;
    }
    return m_file != nullptr && ::fseeko(m_file, static_cast<off_t>(offset), whence) == 0;
}

bool StandardFileAccessor::GetPath(std::string& out)
{
    if (m_path.empty())
    {
        return false;
    }
    out = m_path;
    return true;
}

// The file is closed whatever the result, so it must be opened again before further use. On
// success GetPath gives the new path, on failure the old one.
bool StandardFileAccessor::Rename(const char* path)
{
    // What is still buffered must reach the file before it may replace another.
    const bool flushed = m_file == nullptr || std::fflush(m_file) == 0;
    Close();
    if (path == nullptr || m_path.empty() || !flushed)
    {
        return false;
    }
    if (std::rename(m_path.c_str(), path) != 0)
    {
        dbTracef("StandardFileAccessor::Rename - error, could not rename '%s' to '%s'.",
                 m_path.c_str(), path);
        return false;
    }
    m_path = path;
    return true;
}
}  // namespace files
}  // namespace Net
