#pragma once

// The host's pending swap requests: one entry per requester and occupant pair, kept until the
// occupant rejects it or either player is placed in another slot. A view over the owner's list;
// `Request` is a match or party swap request (requestID, requesterUserID and requesterName,
// targetUserID and targetName). Main thread.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/base/stringhelpers.h"
#include "engine/debug/trace.h"

namespace Net
{
template <class Request>
class SwapRequestList
{
public:
    explicit SwapRequestList(std::vector<Request>& requests) : m_requests(requests) {}

    // False, with a trace, when a request of the same requester to the same occupant is there.
    bool AddSwapRequest(const Request& request)
    {
        for (const Request& entry : m_requests)
        {
            if (entry.requesterUserID == request.requesterUserID &&
                entry.targetUserID == request.targetUserID)
            {
                dbTracef("Ignoring duplicate swap request for source = %s, target = %s",
                         ast::WideToUtf8String(entry.requesterName).c_str(),
                         ast::WideToUtf8String(entry.targetName).c_str());
                return false;
            }
        }
        m_requests.push_back(request);
        return true;
    }

    // The request with that id; false with `out` reset when there is none.
    bool FindSwapRequest(uint32_t requestID, Request& out) const
    {
        for (const Request& entry : m_requests)
        {
            if (entry.requestID == requestID)
            {
                out = entry;
                return true;
            }
        }
        out.Reset();
        return false;
    }

    void RemoveSwapRequest(uint32_t requestID)
    {
        std::erase_if(m_requests,
                      [&](const Request& entry)
                      {
                          if (entry.requestID != requestID)
                          {
                              return false;
                          }
                          dbTracef("Removing obsolete swap request id = %u", requestID);
                          return true;
                      });
    }

    // Removes every request the user made or was asked.
    void RemoveSwapRequestsOf(uint64_t userID)
    {
        std::erase_if(m_requests,
                      [&](const Request& entry)
                      {
                          if (entry.requesterUserID == userID)
                          {
                              dbTracef("Removing obsolete swap request for source user = %s",
                                       ast::WideToUtf8String(entry.requesterName).c_str());
                              return true;
                          }
                          if (entry.targetUserID == userID)
                          {
                              dbTracef("Removing obsolete swap request for target user = %s",
                                       ast::WideToUtf8String(entry.targetName).c_str());
                              return true;
                          }
                          return false;
                      });
    }

    void Clear() { m_requests.clear(); }
    const std::vector<Request>& GetRequests() const { return m_requests; }

private:
    std::vector<Request>& m_requests;
};
}  // namespace Net
