/*
 * Lets one process at a time hold a named lock file. TryAcquire opens the file and takes a
 * non-blocking flock; the open descriptor is the lock, so keeping it in m_fd holds the lock and
 * closing it gives it up. UniqueInstance::Check wraps one such lock for the whole process.
 */
#include "engine/platform/uniqueinstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "engine/debug/trace.h"
#include "engine/platform/file.h"

namespace Plat
{
namespace
{
bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '{' || c == '}';
}

// Replacing '/' keeps the file inside the folder: "My Game/2" becomes "My_Game_2.lock". Names that
// differ only in replaced characters share a lock.
std::string LockFileName(const std::string& name)
{
    std::string file = name;
    for (char& c : file)
    {
        if (!IsNameCharacter(c))
        {
            c = '_';
        }
    }
    return file + ".lock";
}
}  // namespace

InstanceLock::~InstanceLock()
{
    Release();
}

bool InstanceLock::TryAcquire(const std::string& folder, const std::string& name)
{
    // An object holds one lock at most; the earlier one is gone even if the new attempt fails.
    Release();
    if (folder.empty() || name.empty())
    {
        dbTracef("PLAT -- instance lock needs a folder and a name");
        return false;
    }
    std::string path = folder;
    if (path.back() != '/')
    {
        path += '/';
    }
    path += LockFileName(name);

    // O_CLOEXEC keeps the descriptor out of programs this process starts; an inherited copy would
    // hold the lock after this process ends.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        dbTracef("PLAT -- unable to open the instance lock '%s': %s", path.c_str(),
                 std::strerror(errno));
        return false;
    }
    int result = 0;
    do
    {
        // LOCK_NB makes a held lock fail at once instead of waiting; only an interrupting signal
        // leads to another try.
        result = flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
    {
        // Saved first, because close may change errno.
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK)
        {
            dbTracef("PLAT -- instance lock '%s' is held by another process", path.c_str());
        }
        else
        {
            dbTracef("PLAT -- unable to lock '%s': %s", path.c_str(), std::strerror(error));
        }
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

void InstanceLock::Release()
{
    if (m_fd >= 0)
    {
        close(m_fd);  // drops the flock
        m_fd = -1;
    }
    m_path.clear();
}

namespace UniqueInstance
{
bool Check(const std::string& name)
{
    if (name.empty())
    {
        return true;
    }
    static std::once_flag once;
    static InstanceLock lock;  // held until the process ends
    // call_once makes concurrent first callers wait for the result. An empty name returned
    // earlier, so it does not use up the one attempt.
    std::call_once(once, [&name] { lock.TryAcquire(File::GetPathUserStorage(), name); });
    return lock.IsHeld();
}
}  // namespace UniqueInstance
}  // namespace Plat
