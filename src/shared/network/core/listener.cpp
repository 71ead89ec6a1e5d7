#include "shared/network/core/listener.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "shared/network/core/messageevent.h"
#include "shared/network/internal/interfaces/messagechannelcodes.h"

namespace Net
{
Listener::~Listener()
{
    ListenerRegistry::Instance().RemoveListener(this);
}

Listener::Listener(const EventDelegate& delegate)
{
    ListenerRegistry& registry = ListenerRegistry::Instance();
    for (int32_t kind = 0; kind < kListenerKindCount; ++kind)
    {
        registry.AddListener(delegate, kind, this);
    }
}

// Every listener interface binds its trampoline, which hands the event to the handler as the
// kind's event base: only the kind bases build events of a kind.
#define NET_LISTENER_INTERFACE(Interface, Kind, KindEvent, Handler)                              \
    Interface::Interface()                                                                       \
    {                                                                                            \
        ListenerRegistry::Instance().AddListener(EventDelegate(this, &Interface::Deliver), Kind, \
                                                 this);                                          \
    }                                                                                            \
    void Interface::Deliver(const Event& event)                                                  \
    {                                                                                            \
        Handler(static_cast<const KindEvent&>(event));                                           \
    }

NET_LISTENER_INTERFACE(AccountListener, kListenerAccount, AccountEvent, OnAccountEvent)
NET_LISTENER_INTERFACE(ChatListener, kListenerChat, ChatEvent, OnChatEvent)
NET_LISTENER_INTERFACE(NewsListener, kListenerNews, NewsEvent, OnNewsEvent)
NET_LISTENER_INTERFACE(AdvertisementListener, kListenerAdvertisement, AdvertisementEvent,
                       OnAdvertisementEvent)
NET_LISTENER_INTERFACE(MatchListener, kListenerMatch, MatchEvent, OnMatchEvent)
NET_LISTENER_INTERFACE(AchievementListener, kListenerAchievement, AchievementEvent,
                       OnAchievementEvent)
NET_LISTENER_INTERFACE(LeaderboardListener, kListenerLeaderboard, LeaderboardEvent,
                       OnLeaderboardEvent)
NET_LISTENER_INTERFACE(PartyListener, kListenerParty, PartyEvent, OnPartyEvent)
NET_LISTENER_INTERFACE(QuickMatchListener, kListenerQuickMatch, QuickMatchEvent, OnQuickMatchEvent)
NET_LISTENER_INTERFACE(VoiceChatListener, kListenerVoiceChat, VoiceChatEvent, OnVoiceChatEvent)

#undef NET_LISTENER_INTERFACE

MessageListener::MessageListener() : MessageListener(kQuickMatchChannel) {}

MessageListener::MessageListener(uint32_t channel) : MessageListener(std::vector<uint32_t>{channel})
{
}

MessageListener::MessageListener(std::vector<uint32_t> channels) : m_channels(std::move(channels))
{
    ListenerRegistry::Instance().AddListener(EventDelegate(this, &MessageListener::Deliver),
                                             kListenerMessage, this);
}

MessageListener::~MessageListener()
{
    // Unregistered before the filter goes.
    ListenerRegistry::Instance().RemoveListener(this);
}

void MessageListener::Deliver(const Event& event)
{
    const auto& message = static_cast<const MessageEvent&>(event);
    if (std::find(m_channels.begin(), m_channels.end(), message.channel) != m_channels.end())
    {
        OnMessageEvent(message);
    }
}

InvitationListener::InvitationListener()
{
    ListenerRegistry::Instance().AddListener(EventDelegate(this, &InvitationListener::Deliver),
                                             kListenerInvitation, this);
}

InvitationListener::InvitationListener(PartyInvitationsOnly) : m_types{2}
{
    ListenerRegistry::Instance().AddListener(EventDelegate(this, &InvitationListener::Deliver),
                                             kListenerInvitation, this);
}

InvitationListener::~InvitationListener()
{
    ListenerRegistry::Instance().RemoveListener(this);
}

void InvitationListener::Deliver(const Event& event)
{
    const auto& invitation = static_cast<const InvitationEvent&>(event);
    if (m_types.empty() ||
        std::find(m_types.begin(), m_types.end(), invitation.invitationType) != m_types.end())
    {
        OnInvitationEvent(invitation);
    }
}

ListenerRegistry& ListenerRegistry::Instance()
{
    static ListenerRegistry registry;
    return registry;
}

void ListenerRegistry::Dispatch(const Event& event)
{
    Instance().DispatchEvent(event);
}

void ListenerRegistry::AddListener(const EventDelegate& delegate, int32_t kind,
                                   const Listener* listener)
{
    std::lock_guard lock(m_lock);
    m_pending[kind].push_back({listener, delegate, false});
}

void ListenerRegistry::RemoveListener(const Listener* listener)
{
    const auto ofListener = [listener](const Entry& entry) { return entry.listener == listener; };
    for (int32_t kind = 0; kind < kListenerKindCount; ++kind)
    {
        {
            std::lock_guard lock(m_lock);
            std::erase_if(m_pending[kind], ofListener);
        }
        if (m_deliveryDepth <= 0)
        {
            std::erase_if(m_live[kind], ofListener);
            continue;
        }
        for (Entry& entry : m_live[kind])
        {
            if (entry.listener == listener)
            {
                entry.removed = true;
            }
        }
    }
}

void ListenerRegistry::DispatchEvent(const Event& event)
{
    const int32_t kind = event.kind;
    std::vector<Entry>& live = m_live[kind];
    {
        std::lock_guard lock(m_lock);
        live.insert(live.end(), m_pending[kind].begin(), m_pending[kind].end());
        m_pending[kind].clear();
    }
    if (live.empty())
    {
        return;
    }
    ++m_deliveryDepth;
    // By index over the entries present now: a nested delivery of this kind may append to the
    // list (and move it), never erase from it.
    const size_t count = live.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (live[i].removed)
        {
            continue;
        }
        const EventDelegate delegate = live[i].delegate;
        delegate(event);
    }
    if (--m_deliveryDepth == 0)
    {
        for (std::vector<Entry>& entries : m_live)
        {
            std::erase_if(entries, [](const Entry& entry) { return entry.removed; });
        }
    }
}

size_t ListenerRegistry::GetListenerCount(int32_t kind) const
{
    const auto notRemoved = [](const Entry& entry) { return !entry.removed; };
    std::lock_guard lock(m_lock);
    return static_cast<size_t>(
        std::count_if(m_live[kind].begin(), m_live[kind].end(), notRemoved) +
        std::count_if(m_pending[kind].begin(), m_pending[kind].end(), notRemoved));
}
}  // namespace Net
