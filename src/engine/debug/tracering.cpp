#include "engine/debug/tracering.h"

namespace dbInternal
{
namespace
{
// Constant-initialised, so it is usable before and after static construction and destruction.
constinit TraceRing g_traceRing;
}  // namespace

TraceRing& TraceRing::Instance()
{
    return g_traceRing;
}

void TraceRing::Push(const char* line)
{
    const size_t index = m_next.load(std::memory_order_relaxed);
    m_lines[index % kLines].Set(line);
    m_next.store(index + 1, std::memory_order_release);
}
}  // namespace dbInternal
