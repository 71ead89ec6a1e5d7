#pragma once

// The record a Steam job keeps of one asynchronous Steam call (a SteamAPICall_t a Steam
// function answered) until its result of type T arrives. The owning job starts it with the
// handle, then polls it once per step (UpdateAndCheckDone) and reads the outcome:
//
//   idle (0) --Start--> pending (1) --result or failure--> finished (3)
//   pending or just finished --time-out reached--> timed out (2)
//
// A call has ended in state 2 or 3; it succeeded in state 3 with no failure reason (a failed
// call also ends in state 3 and is told apart only by its failure reason). The time-out is in
// whole seconds of the network clock's calendar time (NetworkClock::CalendarNow, which tests
// replace); 0 means none, and it belongs to the owner: Start keeps it. A result that arrives in
// the update in which the time-out is reached counts as timed out. Main thread.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "kits/steam/steamtypes.h"
#include "shared/network/core/networkmemorypool.h"

namespace Net
{
enum SteamCallState : int32_t
{
    kSteamCallIdle = 0,
    kSteamCallPending = 1,
    kSteamCallTimedOut = 2,
    kSteamCallFinished = 3,
};

// The part of every SafeSteamCall that does not depend on the result type.
class SteamCallRecord : public NetworkMemoryPool
{
public:
    virtual ~SteamCallRecord() = default;

    // Begins following `call`: pending, started now, no failure reason, the result zeroed.
    void Start(SteamAPICall_t call);
    // Ended: timed out or finished.
    bool HasEnded() const { return m_state == kSteamCallTimedOut || m_state == kSteamCallFinished; }
    bool Succeeded() const
    {
        return m_state == kSteamCallFinished && m_failureReason == k_ESteamAPICallFailureNone;
    }

    // Seconds; 0 none.
    void SetTimeout(int32_t seconds) { m_timeout = seconds; }
    int32_t GetTimeout() const { return m_timeout; }
    SteamCallState GetState() const { return m_state; }
    int64_t GetStartTime() const { return m_startTime; }
    SteamAPICall_t GetCallHandle() const { return m_call; }
    // k_ESteamAPICallFailureNone (-1) or why the call failed (SteamGone when Steam was gone).
    int32_t GetFailureReason() const { return m_failureReason; }

protected:
    SteamCallRecord(void* result, size_t resultSize, int callbackID, std::string typeName);
    SteamCallRecord(const SteamCallRecord&) = delete;
    SteamCallRecord& operator=(const SteamCallRecord&) = delete;

    // One poll of Steam; nothing unless pending.
    void Poll();

private:
    void ClearResult() { std::memset(m_resultBytes, 0, m_resultSize); }

    SteamCallState m_state = kSteamCallIdle;
    int32_t m_timeout = 0;
    int64_t m_startTime = 0;
    SteamAPICall_t m_call = k_uAPICallInvalid;
    int32_t m_failureReason = k_ESteamAPICallFailureNone;
    void* m_resultBytes;  // the derived record's result field
    size_t m_resultSize;
    int m_callbackID;
    std::string m_typeName;  // what the traces call T
};

// The name the traces give a result type: "struct LobbyCreated_t" for a class type.
std::string SteamCallTypeName(const char* mangledName, bool isClass);

template <class T>
class SafeSteamCall : public SteamCallRecord
{
    static_assert(std::is_trivially_copyable_v<T>, "a call result is copied as bytes");

public:
    SafeSteamCall()
        : SteamCallRecord(&m_result, sizeof(T), T::k_iCallback,
                          SteamCallTypeName(typeid(T).name(), std::is_class_v<T>))
    {
        std::memset(static_cast<void*>(&m_result), 0, sizeof(T));
    }
    ~SafeSteamCall() override = default;

    // Polls Steam once (see the header comment).
    void Update() { Poll(); }
    // Update, then whether the call has ended: the usual wait, one poll per job step.
    bool UpdateAndCheckDone()
    {
        Update();
        return HasEnded();
    }
    // The result; all bytes 0 until it arrived. Read it after Succeeded.
    const T& GetResult() const { return m_result; }

private:
    T m_result;
};
}  // namespace Net
