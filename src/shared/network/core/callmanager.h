#pragma once

// The server calls in progress, so that shutdown can terminate them and the network manager can
// name the one that has been running longest. The manager holds the calls, it does not own
// them: a call leaves the list before it is destroyed. Main thread only.

#include <cstdint>
#include <list>
#include <string>
#include <utility>

#include "shared/network/core/networkmemorypool.h"

namespace Net
{
// One request to an online server that runs over several frames.
class ServerCall
{
public:
    // `startMilliseconds` on the network clock.
    ServerCall(std::string name, uint32_t startMilliseconds)
        : m_name(std::move(name)), m_startMilliseconds(startMilliseconds)
    {
    }
    virtual ~ServerCall() = default;
    ServerCall(const ServerCall&) = delete;
    ServerCall& operator=(const ServerCall&) = delete;

    virtual bool IsInProgress() const = 0;
    virtual void Terminate() = 0;

    const std::string& GetName() const { return m_name; }
    uint32_t GetStartMilliseconds() const { return m_startMilliseconds; }

private:
    std::string m_name;
    uint32_t m_startMilliseconds;
};

class CallManager : public NetworkMemoryPool
{
public:
    CallManager() = default;
    CallManager(const CallManager&) = delete;
    CallManager& operator=(const CallManager&) = delete;

    // Appends a call to the list; null, or a call already listed, does nothing.
    void AddCall(ServerCall* call);
    // Takes a call off the list; a call not listed does nothing.
    void RemoveCall(const ServerCall* call);

    // Traces the number of listed calls, then terminates every call in progress, in list
    // order. The list is left as it is.
    void TerminateAll();
    // The name and age in milliseconds of the call in progress that started first; an empty
    // name and 0 when none is in progress. Of two equally old calls, the earlier listed wins.
    void GetLongestCall(std::string& name, uint32_t& milliseconds) const;

    size_t GetCallCount() const { return m_calls.size(); }

private:
    std::list<ServerCall*> m_calls;  // not owned
};
}  // namespace Net
