/*
 * Links a thread's memory records through a thread-local pointer: a new record becomes current and
 * remembers the one before it, which its destructor makes current again, so nested records must be
 * destroyed in reverse order on their own thread.
 */
#include "shared/havok/threadmemory.h"

#include "shared/havok/havok.h"

namespace Havok
{
namespace
{
thread_local ThreadMemory* t_current = nullptr;
}  // namespace

ThreadMemory::ThreadMemory(size_t stackSize)
    : m_stackSize(stackSize),
      m_stack(std::make_unique<std::byte[]>(stackSize)),
      m_previous(t_current)
{
    t_current = this;
}

ThreadMemory::~ThreadMemory()
{
    if (t_current == this)
    {
        t_current = m_previous;
    }
}

ThreadMemory* ThreadMemory::GetCurrent()
{
    return t_current;
}

HavokThreadScope::HavokThreadScope() : m_memory(ThreadMemory::kLoaderStackSize) {}

bool HavokThreadScope::CanCallLayer() const
{
    return IsHavokReady() && ThreadMemory::GetCurrent() != nullptr;
}
}  // namespace Havok
