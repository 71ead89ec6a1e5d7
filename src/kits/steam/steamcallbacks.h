#pragma once

// How the Steam client tells the program what happened.
//
// Callbacks: the client queues a record (steamtypes.h) for each event it learns of; the
// program registers listeners by callback id (CCallback members) and the records reach them
// only inside SteamAPI_RunCallbacks, on the thread that calls it, in the order they were
// queued. A record queued while no listener of its id is registered is dropped when it is run.
//
// Call results: an asynchronous call answers a SteamAPICall_t at once; its result record is
// kept by the client until the program polls it with ISteamUtils::GetAPICallResult (never
// delivered as a callback). SteamKit::CallResults is the table the client keeps them in.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "kits/steam/steamtypes.h"

class CCallbackBase
{
public:
    virtual ~CCallbackBase() = default;
    virtual void Run(const void* record, size_t size) = 0;
    int GetICallback() const { return m_iCallback; }

protected:
    explicit CCallbackBase(int callbackID) : m_iCallback(callbackID) {}

private:
    int m_iCallback;
};

// Registers `callback` for its id; a registered one is not registered twice.
void SteamAPI_RegisterCallback(CCallbackBase* callback, int callbackID);
void SteamAPI_UnregisterCallback(CCallbackBase* callback);
// Delivers every record queued so far to the listeners of its id (records queued while it runs
// wait for the next call).
void SteamAPI_RunCallbacks();

// A member that calls `(object->*function)(record)` for each record of P's id; registered from
// construction to destruction.
template <class T, class P>
class CCallback final : public CCallbackBase
{
public:
    using Function = void (T::*)(P*);

    CCallback(T* object, Function function)
        : CCallbackBase(P::k_iCallback), m_object(object), m_function(function)
    {
        SteamAPI_RegisterCallback(this, P::k_iCallback);
    }
    ~CCallback() override { SteamAPI_UnregisterCallback(this); }
    CCallback(const CCallback&) = delete;
    CCallback& operator=(const CCallback&) = delete;

    void Run(const void* record, size_t size) override
    {
        if (size != sizeof(P))
        {
            return;
        }
        P copy = *static_cast<const P*>(record);
        (m_object->*m_function)(&copy);
    }

private:
    T* m_object;
    Function m_function;
};

namespace SteamKit
{
// Queues a record for the listeners of `callbackID` (thread-safe).
void PostCallback(int callbackID, const void* record, size_t size);
template <class P>
void PostCallback(const P& record)
{
    PostCallback(P::k_iCallback, &record, sizeof(P));
}
// Drops every queued record (the client's start and stop).
void ClearQueuedCallbacks();
size_t GetQueuedCallbackCount();

// The results of asynchronous calls, kept until polled once. Thread-safe.
class CallResults
{
public:
    // A new pending call of the result type `callbackID`; never k_uAPICallInvalid.
    SteamAPICall_t Begin(int callbackID);
    // The call's result arrived (`failed`: the client could not get one; `reason` says why).
    void Complete(SteamAPICall_t call, const void* record, size_t size);
    void Fail(SteamAPICall_t call, ESteamAPICallFailure reason);
    // Every pending call fails with `reason` (the connection is gone).
    void FailAll(ESteamAPICallFailure reason);
    void Clear();

    // ISteamUtils::GetAPICallResult: false while the call is pending or unknown. When it has
    // ended: true, `failed` set for a failed call or a size or id that does not match the
    // call's, else the record copied into `out`; the call is forgotten but for its failure
    // reason.
    bool Poll(SteamAPICall_t call, void* out, size_t size, int callbackID, bool& failed);
    // ISteamUtils::GetAPICallFailureReason: k_ESteamAPICallFailureNone for a pending call or
    // one that succeeded; InvalidHandle for an unknown one.
    ESteamAPICallFailure GetFailureReason(SteamAPICall_t call) const;
    bool IsPending(SteamAPICall_t call) const;

private:
    struct Entry
    {
        int callbackID = 0;
        bool done = false;
        ESteamAPICallFailure failure = k_ESteamAPICallFailureNone;
        std::vector<uint8_t> record;
    };

    mutable std::mutex m_mutex;
    SteamAPICall_t m_next = 1;
    std::unordered_map<SteamAPICall_t, Entry> m_calls;
    std::unordered_map<SteamAPICall_t, ESteamAPICallFailure> m_failures;
};

// The running client's call results (ISteamUtils answers from it); cleared at each start.
CallResults& ClientCallResults();
}  // namespace SteamKit
