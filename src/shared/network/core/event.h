#pragma once

// The online events and their listener kinds. Every event carries the kind of listener that
// receives it, its type within that kind (twice: `type` and `kindType`, set alike; handlers
// switch on `kindType`) and whether the operation behind it succeeded (a few events keep a
// result value there). Each kind has its own event base; the concrete events add their
// payload. Events are raised as local objects and delivered at once (see listener.h);
// handlers copy what they keep.

#include <cstdint>

#include "shared/network/core/networkmemorypool.h"
#include "shared/network/internal/interfaces/invitationdetails.h"

namespace Net
{
// The listener kinds: the registry's kind numbers.
enum ListenerKind : int32_t
{
    kListenerAccount = 0,
    kListenerChat = 1,
    kListenerNews = 2,
    kListenerRelationship = 3,
    kListenerAdvertisement = 4,
    kListenerMatch = 5,
    kListenerMessage = 6,
    kListenerAchievement = 7,
    kListenerLeaderboard = 8,
    kListenerAutomatch = 9,
    kListenerAccountManagement = 10,
    kListenerInvitation = 11,
    kListenerUnused = 12,  // no event of this kind is raised
    kListenerDownload = 13,
    kListenerParty = 14,
    kListenerQuickMatch = 15,
    kListenerVoiceChat = 16,
};
inline constexpr int32_t kListenerKindCount = 17;

class Event : public NetworkMemoryPool
{
public:
    virtual ~Event() = default;

    int32_t kind;       // the listener kind that receives the event
    int32_t type;       // the event's type within its kind
    int32_t succeeded;  // 0 or 1, or the result value of a few events
    int32_t kindType;   // the same type, as the kind's enumeration

protected:
    // Only the kind bases (and the message event) name a kind.
    Event(int32_t eventKind, int32_t eventType, int32_t eventSucceeded)
        : kind(eventKind), type(eventType), succeeded(eventSucceeded), kindType(eventType)
    {
    }
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;
};

// The event base of one listener kind.
template <int32_t Kind>
class KindEvent : public Event
{
public:
    static constexpr int32_t kKind = Kind;

    explicit KindEvent(int32_t eventType = 0, int32_t eventSucceeded = 0)
        : Event(Kind, eventType, eventSucceeded)
    {
    }
};

class AccountEvent : public KindEvent<kListenerAccount>
{
public:
    using KindEvent::KindEvent;
};
class ChatEvent : public KindEvent<kListenerChat>
{
public:
    using KindEvent::KindEvent;
};
class NewsEvent : public KindEvent<kListenerNews>
{
public:
    using KindEvent::KindEvent;
};
class RelationshipEvent : public KindEvent<kListenerRelationship>
{
public:
    using KindEvent::KindEvent;
};
class AdvertisementEvent : public KindEvent<kListenerAdvertisement>
{
public:
    using KindEvent::KindEvent;
};
class MatchEvent : public KindEvent<kListenerMatch>
{
public:
    // The match event types the program raises today.
    enum Type : int32_t
    {
        MET_AddPlayer = 0,
        MET_DestroyedPeer = 1,
    };

    using KindEvent::KindEvent;
};
class AchievementEvent : public KindEvent<kListenerAchievement>
{
public:
    enum Type : int32_t
    {
        AET_Loaded = 0,   // succeeded: the local statistics arrived
        AET_Granted = 1,  // AchievementGrantedEvent (achievementevents.h)
        AET_Icon = 2,     // AchievementIconEvent (achievementevents.h)
    };

    using KindEvent::KindEvent;
};
class LeaderboardEvent : public KindEvent<kListenerLeaderboard>
{
public:
    using KindEvent::KindEvent;
};
class AutomatchEvent : public KindEvent<kListenerAutomatch>
{
public:
    using KindEvent::KindEvent;
};
class AccountManagementEvent : public KindEvent<kListenerAccountManagement>
{
public:
    using KindEvent::KindEvent;
};
// Invitation events also carry the invitation's type (1 match, 2 party, 3 a request to be
// invited), which the invitation listeners filter on, and the invitation itself.
class InvitationEvent : public KindEvent<kListenerInvitation>
{
public:
    explicit InvitationEvent(int32_t eventType = 0, int32_t eventSucceeded = 0,
                             int32_t invitation = 0)
        : KindEvent(eventType, eventSucceeded), invitationType(invitation)
    {
    }
    InvitationEvent(int32_t eventType, bool eventSucceeded, const InvitationDetails& invitation)
        : KindEvent(eventType, eventSucceeded ? 1 : 0),
          invitationType(invitation.type),
          details(invitation)
    {
    }

    int32_t invitationType;
    InvitationDetails details;
};
class DownloadEvent : public KindEvent<kListenerDownload>
{
public:
    using KindEvent::KindEvent;
};
class PartyEvent : public KindEvent<kListenerParty>
{
public:
    using KindEvent::KindEvent;
};
class QuickMatchEvent : public KindEvent<kListenerQuickMatch>
{
public:
    using KindEvent::KindEvent;
};
class VoiceChatEvent : public KindEvent<kListenerVoiceChat>
{
public:
    using KindEvent::KindEvent;
};

// The concrete event `event` is, or null when it is another (checked, not assumed).
template <class Concrete>
const Concrete* EventAs(const Event& event)
{
    return dynamic_cast<const Concrete*>(&event);
}
}  // namespace Net
