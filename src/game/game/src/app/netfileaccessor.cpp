/*
 * Gives the network layer one file at a time inside an alias folder, on top of the file layer's
 * byte streams. Open joins a checked name to the alias and keeps both the stream and the path on
 * disk. Reading, writing and seeking go through the stream, while Delete and IsSpaceAvailable hand
 * the real path to the operating system. Close drops only the stream, so the real path outlives it
 * and those two calls still have a path to work with.
 */
#include "game/game/src/app/netfileaccessor.h"

#include <sys/statvfs.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"

NetFileAccessor::NetFileAccessor(std::string alias) : m_alias(std::move(alias)) {}

NetFileAccessor::~NetFileAccessor() = default;

bool NetFileAccessor::IsPlainFileName(std::string_view name)
{
    return fs::FilePath::IsPlainFileName(name);
}

bool NetFileAccessor::Open(const char* name, bool write)
{
    // One stream is held at a time, so the earlier file is given up first, even when the new name
    // is then refused.
    Close();
    if (name == nullptr || !IsPlainFileName(name))
    {
        dbTracef("NetFileAccessor::Open - error, refused the file name '%s'.",
                 name != nullptr ? name : "");
        return false;
    }
    m_aliasedPath = m_alias + ":" + name;
    // The limit counts the alias, the colon and the name together: 259 characters pass, 260 are
    // refused.
    if (m_aliasedPath.size() >= kMaxPathLength)
    {
        dbTracef("NetFileAccessor::Open - error, the path of '%s' is too long.", name);
        m_aliasedPath.clear();
        return false;
    }
    const int32_t mode = write ? fs::ByteStream::ModeReadWrite : fs::ByteStream::ModeRead;
    if (write && fs::FilePath::GetFileType(m_aliasedPath) != fs::FileTypeFile)
    {
        // Reading and writing needs the file: create it empty first.
        fs::FilePath::OpenStream(m_aliasedPath, fs::ByteStream::ModeWrite);
    }
    m_stream = fs::FilePath::OpenStream(m_aliasedPath, mode);
    m_realPath = m_aliasedPath;
    // The conversion rewrites the string in place. On failure it is emptied, so that Delete and
    // IsSpaceAvailable refuse instead of using an aliased path.
    if (!fs::FilePath::ConvertFromAlias(m_realPath, mode))
    {
        m_realPath.clear();
    }
    if (!m_stream)
    {
        dbTracef("NetFileAccessor::Open - error, unable to open or create file.");
        return false;
    }
    if (write)
    {
        m_stream.Seek(0, fs::ByteStream::SeekOrigin::Begin);
    }
    return true;
}

void NetFileAccessor::Close()
{
    m_stream.Reset();
}

bool NetFileAccessor::Delete()
{
    Close();
    if (m_realPath.empty())
    {
        return false;
    }
    std::error_code error;
    // With an error_code the call reports trouble by its result instead of throwing; a file that
    // does not exist also gives false.
    const bool removed = std::filesystem::remove(m_realPath, error);
    if (!removed)
    {
        dbTracef("NetFileAccessor::Delete - unable to remove '%s'.", m_realPath.c_str());
    }
    return removed;
}

uint32_t NetFileAccessor::ReadAll(std::vector<uint8_t>& buffer, uint32_t length,
                                  uint32_t lengthHigh)
{
    buffer.clear();
    // A longer file is accepted: only its first length bytes are read, from the start and not from
    // the current position.
    if (!m_stream || lengthHigh != 0 || m_stream.Length() < length ||
        !m_stream.Seek(0, fs::ByteStream::SeekOrigin::Begin))
    {
        return 0;
    }
    buffer.resize(length);
    if (m_stream.Read(buffer.data(), length) != length)
    {
        buffer.clear();
        return 0;
    }
    return length;
}

bool NetFileAccessor::Write(const void* data, uint32_t length, uint32_t lengthHigh)
{
    if (!m_stream || lengthHigh != 0 || (data == nullptr && length != 0))
    {
        return false;
    }
    return m_stream.Write(data, length) == length;
}

bool NetFileAccessor::IsSpaceAvailable(uint32_t neededLow, uint32_t neededHigh)
{
    // The halves join to one 64-bit count: high 1 and low 0 ask for 4294967296 bytes.
    const uint64_t needed = (static_cast<uint64_t>(neededHigh) << 32) | neededLow;
    const size_t cut = m_realPath.find_last_of('/');
    if (cut == std::string::npos)
    {
        dbTracef("DownloadAsync - cannot determine drive name from file path ([%s]).",
                 m_realPath.c_str());
        return false;
    }
    // "/a/b.bin" gives "/a"; for "/b.bin" the cut is 0 and the substring would be empty, so the
    // root is named outright.
    const std::string folder = cut == 0 ? std::string("/") : m_realPath.substr(0, cut);
    struct statvfs disk = {};
    if (statvfs(folder.c_str(), &disk) != 0)
    {
        dbTracef("DownloadAsync - warning, unable to determine amount of free disk space.");
        return false;
    }
    const uint64_t available = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
    dbTracef(
        "IsSpaceAvailable - info, disk [%s] has [%I64u] bytes of disk space available to "
        "user, we need [%I64u].",
        folder.c_str(), available, needed);
    return available >= needed;
}

uint64_t NetFileAccessor::GetPosition() const
{
    return m_stream ? m_stream.Tell() : 0;
}

bool NetFileAccessor::Seek(SeekOrigin origin, int64_t offset)
{
    if (!m_stream)
    {
        return false;
    }
    const int64_t size = static_cast<int64_t>(m_stream.Length());
    int64_t target = offset;
    switch (origin)
    {
        case SeekOrigin::End:
            // With a size of 100, an offset of 10 lands on 90.
            target = size - offset;
            break;
        case SeekOrigin::Current:
            target = static_cast<int64_t>(m_stream.Tell()) + offset;
            break;
        case SeekOrigin::Start:
            break;
    }
    if (target < 0 || !m_stream.Seek(target, fs::ByteStream::SeekOrigin::Begin))
    {
        return false;
    }
    return static_cast<int64_t>(m_stream.Tell()) == target;
}

bool NetFileAccessor::SetRoot(const char*)
{
    return false;
}
