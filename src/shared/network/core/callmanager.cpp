/*
 * Keeps pointers to the server calls in the order they were added, each at most once, for shutdown
 * to terminate and for the longest-call query to read.
 */
#include "shared/network/core/callmanager.h"

#include <algorithm>

#include "engine/debug/trace.h"
#include "shared/network/core/networkclock.h"

namespace Net
{
void CallManager::AddCall(ServerCall* call)
{
    if (call != nullptr && std::find(m_calls.begin(), m_calls.end(), call) == m_calls.end())
    {
        m_calls.push_back(call);
    }
}

void CallManager::RemoveCall(const ServerCall* call)
{
    m_calls.remove_if([call](const ServerCall* listed) { return listed == call; });
}

void CallManager::TerminateAll()
{
    dbTracef("CallManager - terminating all server calls in progress (%d in progress)",
             static_cast<int32_t>(m_calls.size()));
    // Over a copy: a call's Terminate may take it, or another, off the list.
    const std::list<ServerCall*> calls = m_calls;
    for (ServerCall* call : calls)
    {
        // The look-up compares addresses only and must come before IsInProgress: an earlier
        // Terminate may have taken this call off the list and destroyed it.
        if (std::find(m_calls.begin(), m_calls.end(), call) != m_calls.end() &&
            call->IsInProgress())
        {
            call->Terminate();
        }
    }
}

void CallManager::GetLongestCall(std::string& name, uint32_t& milliseconds) const
{
    name.clear();
    milliseconds = 0;
    const uint32_t now = NetworkClock::Now();
    for (const ServerCall* call : m_calls)
    {
        if (!call->IsInProgress())
        {
            continue;
        }
        // Unsigned subtraction stays right when the clock wraps: a start of 4294967290 and a now
        // of 10 give 16.
        const uint32_t age = now - call->GetStartMilliseconds();
        // A call that started in this same millisecond has age 0 and is not named.
        if (age > milliseconds)
        {
            milliseconds = age;
            name = call->GetName();
        }
    }
}
}  // namespace Net
