#pragma once

// The listeners of online events and the process's listener registry. Constructing a listener
// interface registers the object under the interface's kind; destroying it unregisters it from
// every kind. A class may derive from several interfaces: each registers on its own. Events are
// delivered synchronously, on the thread that raises them (the main thread), to the listeners
// of the event's kind in registration order; a listener registered during a delivery first
// hears the next one, one removed during a delivery hears nothing more.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/fastdelegate.h"
#include "engine/platform/recursivemutex.h"
#include "shared/network/core/event.h"

namespace Net
{
class MessageEvent;

using EventDelegate = fastdelegate::FastDelegate<void(const Event&)>;

class Listener
{
public:
    virtual ~Listener() = 0;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

protected:
    // A listener interface registers itself under its own kind.
    Listener() = default;
    // An object that wants every event: the delegate hears the events of all kinds.
    explicit Listener(const EventDelegate& delegate);
};

class AccountListener : public Listener
{
public:
    AccountListener();
    virtual void OnAccountEvent(const AccountEvent& event) = 0;

private:
    void Deliver(const Event& event);
};

class ChatListener : public Listener
{
public:
    ChatListener();
    virtual void OnChatEvent(const ChatEvent& event) = 0;

private:
    void Deliver(const Event& event);
};

class NewsListener : public Listener
{
public:
    NewsListener();
    virtual void OnNewsEvent(const NewsEvent& event) = 0;

private:
    void Deliver(const Event& event);
};

class AdvertisementListener : public Listener
{
public:
    AdvertisementListener();
    virtual void OnAdvertisementEvent(const AdvertisementEvent& event) = 0;

private:
    void Deliver(const Event& event);
};

class MatchListener : public Listener
{
public:
    MatchListener();
    virtual void OnMatchEvent(const MatchEvent& event) = 0;

private:
    void Deliver(const Event& event);
};

// Hears the messages of the channels in its list only; an empty list hears nothing.
class MessageListener : public Listener
{
public:
    // The quick-match channel.
    MessageListener();
    explicit MessageListener(uint32_t channel);
    explicit MessageListener(std::vector<uint32_t> channels);
    ~MessageListener() override;
    virtual void OnMessageEvent(const MessageEvent& event) = 0;

private:
    void Deliver(const Event& event);

    std::vector<uint32_t> m_channels;
};

class AchievementListener : public Listener
{
public:
    AchievementListener();
    virtual void OnAchievementEvent(const AchievementEvent& event) = 0;

private:
    void Deliver(const Event& event);
};

class LeaderboardListener : public Listener
{
public:
    LeaderboardListener();
    virtual void OnLeaderboardEvent(const LeaderboardEvent& event) = 0;

private:
    void Deliver(const Event& event);
};

// Hears the invitations of the types in its list; an empty list hears every invitation.
class InvitationListener : public Listener
{
public:
    struct PartyInvitationsOnly
    {
    };

    InvitationListener();
    // Party invitations (type 2) only.
    explicit InvitationListener(PartyInvitationsOnly);
    ~InvitationListener() override;
    virtual void OnInvitationEvent(const InvitationEvent& event) = 0;

private:
    void Deliver(const Event& event);

    std::vector<int32_t> m_types;
};

class PartyListener : public Listener
{
public:
    PartyListener();
    virtual void OnPartyEvent(const PartyEvent& event) = 0;

private:
    void Deliver(const Event& event);
};

class QuickMatchListener : public Listener
{
public:
    QuickMatchListener();
    virtual void OnQuickMatchEvent(const QuickMatchEvent& event) = 0;

private:
    void Deliver(const Event& event);
};

class VoiceChatListener : public Listener
{
public:
    VoiceChatListener();
    virtual void OnVoiceChatEvent(const VoiceChatEvent& event) = 0;

private:
    void Deliver(const Event& event);
};

// One per process, built on first use (possibly during static initialisation) and kept until
// exit. Each kind has a live list, which deliveries walk, and a pending list of the listeners
// added since the kind's last delivery. Deliveries and removals run on the main thread; the
// lock guards the pending lists and their moving into the live lists.
class ListenerRegistry
{
public:
    static ListenerRegistry& Instance();
    // DispatchEvent on the process's registry, as a plain function for delivery callbacks.
    static void Dispatch(const Event& event);

    void AddListener(const EventDelegate& delegate, int32_t kind, const Listener* listener);
    // Removes the listener from every kind. Inside a delivery its live entries are only marked
    // (they are skipped) and erased when the outermost delivery ends.
    void RemoveListener(const Listener* listener);
    // Delivers the event to the kind's listeners as they stood when the delivery began.
    void DispatchEvent(const Event& event);

    // The registrations of a kind, live or pending, that are not marked removed.
    size_t GetListenerCount(int32_t kind) const;

private:
    struct Entry
    {
        const Listener* listener;  // identity only
        EventDelegate delegate;
        bool removed;
    };

    ListenerRegistry() = default;

    std::vector<Entry> m_live[kListenerKindCount];
    std::vector<Entry> m_pending[kListenerKindCount];
    int32_t m_deliveryDepth = 0;
    mutable Plat::RecursiveMutex m_lock;  // guards m_pending and the moves into m_live
};
}  // namespace Net
