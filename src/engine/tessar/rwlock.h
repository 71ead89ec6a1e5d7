#pragma once

// Reader-writer lock: any number of readers or one writer. Not recursive: a thread that
// holds it must not take it again.

#include <shared_mutex>

namespace Tessar
{
class RWLock
{
public:
    RWLock() = default;
    RWLock(const RWLock&) = delete;
    RWLock& operator=(const RWLock&) = delete;

    void ReadLock() { m_mutex.lock_shared(); }
    void ReadUnlock() { m_mutex.unlock_shared(); }
    void WriteLock() { m_mutex.lock(); }
    void WriteUnlock() { m_mutex.unlock(); }

    // Holds the lock shared for its lifetime.
    class ReadGuard
    {
    public:
        explicit ReadGuard(RWLock& lock) : m_lock(lock) { m_lock.ReadLock(); }
        ~ReadGuard() { m_lock.ReadUnlock(); }
        ReadGuard(const ReadGuard&) = delete;
        ReadGuard& operator=(const ReadGuard&) = delete;

    private:
        RWLock& m_lock;
    };

    // Holds the lock exclusively for its lifetime.
    class WriteGuard
    {
    public:
        explicit WriteGuard(RWLock& lock) : m_lock(lock) { m_lock.WriteLock(); }
        ~WriteGuard() { m_lock.WriteUnlock(); }
        WriteGuard(const WriteGuard&) = delete;
        WriteGuard& operator=(const WriteGuard&) = delete;

    private:
        RWLock& m_lock;
    };

private:
    std::shared_mutex m_mutex;
};
}  // namespace Tessar
