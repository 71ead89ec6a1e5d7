/*
 * Wraps POSIX calls for reading a whole file into a string and for replacing a file through a
 * temporary one. The reader collects chunks in a local string and hands it over after the end of
 * the file is reached. The writer goes through create, write, fsync, close and rename in that
 * order, and a failed step ends it before the next. The helpers report through errno, so a message
 * has to be built before a cleanup call can change it.
 */
#include "engine/util/wholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace util
{
namespace
{
std::string ErrnoText(const char* what, const std::string& path)
{
    return std::string(what) + " '" + path + "': " + std::strerror(errno);
}

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty())
    {
        // One write may take fewer bytes than asked, so the loop goes on with the rest. Of 100
        // bytes with 60 written, the next round offers the last 40.
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}
}  // namespace

ReadResult ReadWholeFile(const std::string& path, size_t maxBytes, std::string& out,
                         std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        // Kept in a local because building the message below may change errno.
        const bool missing = errno == ENOENT;
        error = ErrnoText("cannot open", path);
        return missing ? ReadResult::kMissing : ReadResult::kFailed;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        error = "not a regular file '" + path + "'";
        ::close(fd);
        return ReadResult::kFailed;
    }
    std::string data;
    char buffer[16384];
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            error = ErrnoText("cannot read", path);
            ::close(fd);
            return ReadResult::kFailed;
        }
        if (got == 0)
        {
            break;
        }
        // Tested before appending, so data never grows past the limit; a file of exactly maxBytes
        // is still accepted.
        if (data.size() + static_cast<size_t>(got) > maxBytes)
        {
            error = "file '" + path + "' is larger than " + std::to_string(maxBytes) + " bytes";
            ::close(fd);
            return ReadResult::kTooLarge;
        }
        data.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    out = std::move(data);
    return ReadResult::kOk;
}

bool WriteFileReplacing(const std::string& path, std::string_view data, std::string& error)
{
    if (path.empty())
    {
        error = "no file name";
        return false;
    }
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        error = ErrnoText("cannot create", temporary);
        return false;
    }
    // The flush must succeed before the rename below, or a crash could leave the new name on
    // incomplete contents.
    if (!WriteAll(fd, data) || ::fsync(fd) != 0)
    {
        error = ErrnoText("cannot write", temporary);
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    // A close can still report a delayed write error, so its result decides too.
    if (::close(fd) != 0)
    {
        error = ErrnoText("cannot write", temporary);
        ::unlink(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        error = ErrnoText("cannot replace", path);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
}  // namespace util
