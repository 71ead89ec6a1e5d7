#pragma once

// Network events and the listeners they are delivered to. Every listener registers itself
// with the registry when it is constructed and unregisters when destroyed; the network manager
// delivers each event to the listeners of its kind, in registration order. Main thread.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Net
{
// Listener kinds (the first field of every event).
enum ListenerKind : int32_t
{
    kListenerAccount = 0,
    kListenerChat = 1,
    kListenerNews = 2,
    kListenerAdvertisement = 4,
    kListenerMatch = 5,
    kListenerMessage = 6,
    kListenerAchievement = 7,
    kListenerLeaderboard = 8,
    kListenerInvitation = 11,
    kListenerParty = 14,
    kListenerQuickMatch = 15,
    kListenerAll = -1,  // a listener of every kind
};

struct Event
{
    int32_t listenerKind = kListenerAccount;
    int32_t type = 0;  // the event's kind within its listener kind
    bool success = false;
    bool completed = true;
    int32_t kind = 0;  // sub-kind of some events
    int32_t value = 0;
    bool flag = false;
    int64_t requestId = -1;  // the request an answer event answers; -1 for none
    uint64_t userId = 0;     // the user an event is about; 0 for none
};

// Invitation events of type 2: the answer to an invitation, with its kind (1 or 2) and value.
struct ReplyToInvitationEvent : Event
{
    static constexpr int32_t kType = 2;

    ReplyToInvitationEvent(int32_t replyKind, int32_t replyValue)
    {
        listenerKind = kListenerInvitation;
        type = kType;
        success = true;
        kind = replyKind;
        value = replyValue;
    }
};

// Invitation events of type 3: an invitation to a group arrived. Every invitation event of
// type 3 is one of these. `valid` is false for an event that carries no invitation; a failed
// invitation lists its entries and three counts for the player.
struct ExtendInvitationReceivedEvent : Event
{
    static constexpr int32_t kType = 3;

    ExtendInvitationReceivedEvent()
    {
        listenerKind = kListenerInvitation;
        type = kType;
        success = true;
    }

    uint64_t groupId = 0;
    int32_t groupType = 0;
    bool valid = false;
    bool failed = false;
    int32_t entryCount = 0;
    int32_t counts[3] = {0, 0, 0};
};

// The invitation event of type 3 an event is, or null for another kind.
inline const ExtendInvitationReceivedEvent* AsExtendInvitationReceivedEvent(const Event& event)
{
    return event.listenerKind == kListenerInvitation &&
                   event.type == ExtendInvitationReceivedEvent::kType
               ? static_cast<const ExtendInvitationReceivedEvent*>(&event)
               : nullptr;
}

// Account events of type 10: the platform overlay was shown (flag true) or hidden.
inline constexpr int32_t kAccountEventOverlay = 10;

class Listener
{
public:
    explicit Listener(int32_t kind);
    virtual ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int32_t GetListenerKind() const { return m_kind; }
    virtual void OnEvent(const Event& event) = 0;

private:
    int32_t m_kind;
};

class InvitationListener : public Listener
{
public:
    InvitationListener() : Listener(kListenerInvitation) {}
    void OnEvent(const Event& event) override { OnInvitationEvent(event); }
    virtual void OnInvitationEvent(const Event& event) = 0;
};

class AccountListener : public Listener
{
public:
    AccountListener() : Listener(kListenerAccount) {}
    void OnEvent(const Event& event) override { OnAccountEvent(event); }
    virtual void OnAccountEvent(const Event& event) = 0;
};

class AchievementListener : public Listener
{
public:
    AchievementListener() : Listener(kListenerAchievement) {}
    void OnEvent(const Event& event) override { OnAchievementEvent(event); }
    // May be called on the network's own thread.
    virtual void OnAchievementEvent(const Event& event) = 0;
};

namespace ListenerRegistry
{
// Hands the event to every listener of its kind (and of kListenerAll). A listener destroyed
// while the event is delivered is skipped.
void Deliver(const Event& event);
size_t GetListenerCount(int32_t kind);
}  // namespace ListenerRegistry
}  // namespace Net
