/*
 * Follows one asynchronous Steam call by polling instead of by callback. Start arms the record
 * with a handle, and each Poll asks Steam whether the result is there, letting Steam write it
 * directly into the derived record's field. Poll then settles the state, after which further polls
 * do nothing until the next Start.
 */
#include "shared/network/steam/safesteamcall.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/debug/trace.h"
#include "kits/steam/steamutils.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/steam/steamnames.h"

namespace Net
{
std::string SteamCallTypeName(const char* mangledName, bool isClass)
{
    int status = 0;
    // The demangler allocates its text with malloc, hence the std::free deleter.
    std::unique_ptr<char, void (*)(void*)> plain(
        abi::__cxa_demangle(mangledName, nullptr, nullptr, &status), std::free);
    // Falls back to the raw name when demangling fails. "14LobbyCreated_t" becomes
    // "LobbyCreated_t", then "struct LobbyCreated_t" for a class.
    std::string name = status == 0 && plain != nullptr ? plain.get() : mangledName;
    return isClass ? "struct " + name : name;
}

// The result pointer is only stored here, because the derived record's field is not constructed
// yet; SafeSteamCall zeroes it afterwards.
SteamCallRecord::SteamCallRecord(void* result, size_t resultSize, int callbackID,
                                 std::string typeName)
    : m_resultBytes(result),
      m_resultSize(resultSize),
      m_callbackID(callbackID),
      m_typeName(std::move(typeName))
{
}

void SteamCallRecord::Start(SteamAPICall_t call)
{
    m_call = call;
    m_startTime = NetworkClock::CalendarNow();
    m_state = kSteamCallPending;
    m_failureReason = k_ESteamAPICallFailureNone;
    ClearResult();
}

void SteamCallRecord::Poll()
{
    if (m_state != kSteamCallPending)
    {
        return;
    }
    ISteamUtils* utils = SteamUtils();
    // Ends the call as finished with a failure reason, so waiting jobs stop while Succeeded stays
    // false.
    if (utils == nullptr)
    {
        dbTracef("SafeSteamCall<%s>::Update: Steam process disappeared (id=%llx)",
                 m_typeName.c_str(), static_cast<unsigned long long>(m_call));
        m_failureReason = k_ESteamAPICallFailureSteamGone;
        m_state = kSteamCallFinished;
        return;
    }
    bool failed = false;
    const bool completed = utils->GetAPICallResult(
        m_call, m_resultBytes, static_cast<int>(m_resultSize), m_callbackID, &failed);
    const double elapsed = static_cast<double>(NetworkClock::CalendarNow() - m_startTime);
    if (completed)
    {
        if (failed)
        {
            m_failureReason = utils->GetAPICallFailureReason(m_call);
            dbTracef(
                "SafeSteamCall<%s>::Update: call returned failure (id=%llx, "
                "reason=%d/%s, elapsed=%g)",
                m_typeName.c_str(), static_cast<unsigned long long>(m_call), m_failureReason,
                APICallFailureName(m_failureReason), elapsed);
        }
        m_state = kSteamCallFinished;
    }
    // Tested even after completion, so it can override the finished state: with a time-out of 10,
    // a result seen at 9 seconds counts and one seen at 10 does not.
    if (m_timeout != 0 && elapsed >= static_cast<double>(m_timeout))
    {
        dbTracef("SafeSteamCall<%s>::Update: call timed out (id=%llx)", m_typeName.c_str(),
                 static_cast<unsigned long long>(m_call));
        m_state = kSteamCallTimedOut;
    }
}
}  // namespace Net
