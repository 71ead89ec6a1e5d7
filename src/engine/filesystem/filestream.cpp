/*
 * Reads and writes disk files through C streams, tracking position and length itself so that Tell,
 * Length and the range check in Seek need no system call. Open picks the C stream by mode; for
 * ModeWrite it is a temporary file, which Close renames over the target or deletes. Failed reads,
 * writes and seeks set the stream's error, and Close checks it before it renames.
 */
#include "engine/filesystem/filestream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

namespace fs
{
namespace
{
// Creates a uniquely named temporary file in the folder of `path`.
std::FILE* CreateTempFile(const std::string& path, std::string& tempPath)
{
    std::vector<char> name(path.begin(), path.end());
    const char suffix[] = ".tmp.XXXXXX";
    // sizeof counts the terminating zero, which mkstemp needs since it edits the name in place.
    // The target's own folder is used because rename cannot cross file systems.
    name.insert(name.end(), suffix, suffix + sizeof(suffix));
    const int fd = mkstemp(name.data());
    if (fd < 0)
    {
        return nullptr;
    }
    tempPath.assign(name.data());
    // Keep the permissions of a file being replaced; a new file gets the usual 0644.
    struct stat existing = {};
    const mode_t mode = stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 0777) : 0644;
    // mkstemp creates the file for its owner only, so the mode must be set; fchmod ignores the
    // umask.
    fchmod(fd, mode);
    std::FILE* file = fdopen(fd, "w+b");
    if (file == nullptr)
    {
        close(fd);
        unlink(tempPath.c_str());
        tempPath.clear();
    }
    return file;
}
}  // namespace

std::unique_ptr<FileStream> FileStream::Open(const std::string& path, int32_t mode)
{
    std::FILE* file = nullptr;
    std::string tempPath;
    switch (mode)
    {
        case ModeRead:
            file = std::fopen(path.c_str(), "rb");
            break;
        case ModeWrite:
            file = CreateTempFile(path, tempPath);
            break;
        case ModeReadWrite:
            file = std::fopen(path.c_str(), "r+b");
            break;
        default:
            return nullptr;
    }
    if (file == nullptr)
    {
        return nullptr;
    }
    // A folder opens with fopen on Linux; it is not a stream.
    struct stat info = {};
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
    {
        std::fclose(file);
        if (!tempPath.empty())
        {
            unlink(tempPath.c_str());
        }
        return nullptr;
    }
    std::unique_ptr<FileStream> stream(new FileStream(file, path, std::move(tempPath), mode));
    // Zero for ModeWrite, whose temporary file is new; otherwise the size on disk, which Seek
    // takes as its upper limit.
    stream->length_ = static_cast<uint64_t>(info.st_size);
    return stream;
}

FileStream::FileStream(std::FILE* file, std::string path, std::string tempPath, int32_t mode)
    : file_(file), path_(std::move(path)), tempPath_(std::move(tempPath)), mode_(mode)
{
}

FileStream::~FileStream()
{
    Close();
}

bool FileStream::Close()
{
    // A repeated Close, or one after Abandon, only reports whether an error was recorded.
    if (file_ == nullptr)
    {
        return !HasError();
    }
    bool good = !HasError() && std::fflush(file_) == 0;
    if (!tempPath_.empty())
    {
        // The data must reach the disk before the rename, or a crash could leave the target's name
        // on a file without its content.
        good = good && fsync(fileno(file_)) == 0;
    }
    // fclose stands first so that it runs even when an earlier step failed; the other order would
    // leak the handle.
    good = (std::fclose(file_) == 0) && good;
    file_ = nullptr;
    if (!tempPath_.empty())
    {
        if (good)
        {
            good = std::rename(tempPath_.c_str(), path_.c_str()) == 0;
        }
        if (!good)
        {
            unlink(tempPath_.c_str());
        }
        tempPath_.clear();
    }
    if (!good)
    {
        SetError();
    }
    return good;
}

void FileStream::Abandon()
{
    if (file_ == nullptr)
    {
        return;
    }
    std::fclose(file_);
    // With file_ null, the Close in the destructor renames nothing.
    file_ = nullptr;
    if (!tempPath_.empty())
    {
        unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

size_t FileStream::Read(void* buffer, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    if (file_ == nullptr || !CanRead() || !SwitchDirection(false))
    {
        SetError();
        return 0;
    }
    const size_t got = std::fread(buffer, 1, size, file_);
    position_ += got;
    // Running into the end of the file is no error: with 10 bytes left, a read of 16 returns 10
    // and sets nothing.
    if (got < size && std::ferror(file_))
    {
        std::clearerr(file_);
        SetError();
    }
    return got;
}

size_t FileStream::Write(const void* buffer, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    if (file_ == nullptr || !CanWrite() || !SwitchDirection(true))
    {
        SetError();
        return 0;
    }
    const size_t put = std::fwrite(buffer, 1, size, file_);
    position_ += put;
    // Only writing past the end grows the length: in a 10-byte file, 4 bytes at position 2 leave
    // 10, at position 8 they make it 12.
    if (position_ > length_)
    {
        length_ = position_;
    }
    if (put < size)
    {
        std::clearerr(file_);
        SetError();
    }
    return put;
}

bool FileStream::SwitchDirection(bool writing)
{
    // The seek goes to where the stream already stands; it is made only to permit the change of
    // direction.
    if (anyTransfer_ && lastWasWrite_ != writing &&
        fseeko(file_, static_cast<off_t>(position_), SEEK_SET) != 0)
    {
        return false;
    }
    anyTransfer_ = true;
    lastWasWrite_ = writing;
    return true;
}

bool FileStream::Seek(int64_t offset, SeekOrigin origin)
{
    if (file_ == nullptr)
    {
        SetError();
        return false;
    }
    int64_t base = 0;
    if (origin == SeekOrigin::Current)
    {
        base = static_cast<int64_t>(position_);
    }
    else if (origin == SeekOrigin::End)
    {
        base = static_cast<int64_t>(length_);
    }
    // base is never negative, so only a positive offset can overflow, and that is tested before
    // the sum is formed. The end itself is a valid target: in a 100-byte file, End with 0 goes to
    // 100, End with 1 fails.
    if ((offset > 0 && base > std::numeric_limits<int64_t>::max() - offset) || base + offset < 0 ||
        static_cast<uint64_t>(base + offset) > length_)
    {
        SetError();
        return false;
    }
    const int64_t target = base + offset;
    if (fseeko(file_, static_cast<off_t>(target), SEEK_SET) != 0)
    {
        SetError();
        return false;
    }
    position_ = static_cast<uint64_t>(target);
    // fseeko has just been called, so the next transfer may go either way.
    anyTransfer_ = false;
    return true;
}

uint64_t FileStream::Tell() const
{
    return position_;
}

uint64_t FileStream::Length() const
{
    return length_;
}

bool FileStream::Flush()
{
    // This empties the C buffer only; a replacing write reaches the target in Close.
    if (file_ == nullptr || std::fflush(file_) != 0)
    {
        SetError();
        return false;
    }
    return !HasError();
}
}  // namespace fs
