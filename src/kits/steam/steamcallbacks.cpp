#include "kits/steam/steamcallbacks.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "kits/steam/online/onlineservice.h"

namespace
{
struct Queued
{
    int callbackID = 0;
    std::vector<uint8_t> record;
};

std::mutex g_mutex;  // guards the listeners and the queue
std::vector<CCallbackBase*> g_listeners;
std::deque<Queued> g_queue;
}  // namespace

void SteamAPI_RegisterCallback(CCallbackBase* callback, int /*callbackID*/)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (callback != nullptr &&
        std::find(g_listeners.begin(), g_listeners.end(), callback) == g_listeners.end())
    {
        g_listeners.push_back(callback);
    }
}

void SteamAPI_UnregisterCallback(CCallbackBase* callback)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::erase(g_listeners, callback);
}

void SteamAPI_RunCallbacks()
{
    // The online client first, so that what arrived by now is delivered in this run.
    SteamKit::Online::PumpClient();
    std::deque<Queued> batch;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        batch.swap(g_queue);
    }
    for (const Queued& queued : batch)
    {
        // A listener may register or unregister others while it runs: take the current
        // listeners of this id afresh for each record, and check each is still registered.
        std::vector<CCallbackBase*> targets;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            for (CCallbackBase* listener : g_listeners)
            {
                if (listener->GetICallback() == queued.callbackID)
                {
                    targets.push_back(listener);
                }
            }
        }
        for (CCallbackBase* target : targets)
        {
            bool registered = false;
            {
                std::lock_guard<std::mutex> lock(g_mutex);
                registered =
                    std::find(g_listeners.begin(), g_listeners.end(), target) != g_listeners.end();
            }
            if (registered)
            {
                target->Run(queued.record.data(), queued.record.size());
            }
        }
    }
}

namespace SteamKit
{
void PostCallback(int callbackID, const void* record, size_t size)
{
    Queued queued;
    queued.callbackID = callbackID;
    queued.record.resize(size);
    if (size > 0)
    {
        std::memcpy(queued.record.data(), record, size);
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_queue.push_back(std::move(queued));
}

void ClearQueuedCallbacks()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_queue.clear();
}

size_t GetQueuedCallbackCount()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_queue.size();
}

SteamAPICall_t CallResults::Begin(int callbackID)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const SteamAPICall_t call = m_next++;
    m_calls[call].callbackID = callbackID;
    return call;
}

void CallResults::Complete(SteamAPICall_t call, const void* record, size_t size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_calls.find(call);
    if (it == m_calls.end() || it->second.done)
    {
        return;
    }
    it->second.done = true;
    it->second.record.assign(static_cast<const uint8_t*>(record),
                             static_cast<const uint8_t*>(record) + size);
}

void CallResults::Fail(SteamAPICall_t call, ESteamAPICallFailure reason)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_calls.find(call);
    if (it == m_calls.end() || it->second.done)
    {
        return;
    }
    it->second.done = true;
    it->second.failure = reason;
}

void CallResults::FailAll(ESteamAPICallFailure reason)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [call, entry] : m_calls)
    {
        if (!entry.done)
        {
            entry.done = true;
            entry.failure = reason;
        }
    }
}

void CallResults::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
    m_failures.clear();
}

bool CallResults::Poll(SteamAPICall_t call, void* out, size_t size, int callbackID, bool& failed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_calls.find(call);
    if (it == m_calls.end() || !it->second.done)
    {
        return false;
    }
    Entry& entry = it->second;
    ESteamAPICallFailure failure = entry.failure;
    if (failure == k_ESteamAPICallFailureNone &&
        (entry.callbackID != callbackID || entry.record.size() != size))
    {
        failure = k_ESteamAPICallFailureMismatchedCallback;
    }
    failed = failure != k_ESteamAPICallFailureNone;
    if (!failed && size > 0)
    {
        std::memcpy(out, entry.record.data(), size);
    }
    m_failures[call] = failure;
    m_calls.erase(it);
    return true;
}

ESteamAPICallFailure CallResults::GetFailureReason(SteamAPICall_t call) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_calls.find(call);
    if (it != m_calls.end())
    {
        return it->second.done ? it->second.failure : k_ESteamAPICallFailureNone;
    }
    auto failure = m_failures.find(call);
    return failure != m_failures.end() ? failure->second : k_ESteamAPICallFailureInvalidHandle;
}

CallResults& ClientCallResults()
{
    static CallResults results;
    return results;
}

bool CallResults::IsPending(SteamAPICall_t call) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_calls.find(call);
    return it != m_calls.end() && !it->second.done;
}
}  // namespace SteamKit
