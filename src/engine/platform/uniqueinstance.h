#pragma once

// The single-instance check: a lock file that one process at a time can hold. The lock is an
// flock on the file, which the system drops when its holder closes it or ends (a crash
// included), so a file left behind never blocks a later start.

#include <string>

namespace Plat
{
class InstanceLock
{
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock on "<folder>/<name>.lock", creating the file when missing; characters of
    // the name other than letters, digits and "-_.{}" become '_'. False (and a trace) when
    // another holder has it, the folder or name is empty, or the file cannot be opened.
    bool TryAcquire(const std::string& folder, const std::string& name);
    void Release();

    bool IsHeld() const { return m_fd >= 0; }
    const std::string& GetPath() const { return m_path; }

private:
    int m_fd = -1;
    std::string m_path;
};

namespace UniqueInstance
{
// The process's check: the first call takes the lock of that name in the user storage folder
// and keeps it until the process ends; every call answers whether the process holds it (the
// first call's result; no retry). An empty name passes without a lock.
bool Check(const std::string& name);
}  // namespace UniqueInstance
}  // namespace Plat
