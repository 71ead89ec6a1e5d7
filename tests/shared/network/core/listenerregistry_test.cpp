#include "shared/network/core/listener.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shared/network/core/messageevent.h"
#include "shared/network/core/relationshipevents.h"
#include "shared/network/internal/interfaces/messagechannelcodes.h"

namespace
{
using Log = std::vector<std::string>;

// A match listener that logs "name:type" and runs its action once, on its next call.
class Probe : public Net::MatchListener
{
public:
    Probe(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}
    void OnMatchEvent(const Net::MatchEvent& event) override
    {
        m_log.push_back(m_name + ":" + std::to_string(event.kindType));
        if (action)
        {
            auto run = std::move(action);
            action = nullptr;
            run();
        }
    }
    std::function<void()> action;

private:
    std::string m_name;
    Log& m_log;
};

size_t MatchListeners()
{
    return Net::ListenerRegistry::Instance().GetListenerCount(Net::kListenerMatch);
}

// Listeners made, destroyed and events raised from inside a delivery: the delivery walks the
// listeners it began with, skips the ones destroyed meanwhile and leaves new ones for the next.
TEST(ListenerRegistryTest, ADeliveryWalksTheListenersItBeganWith)
{
    struct Probes
    {
        Log log;
        std::unique_ptr<Probe> a, b, c, d;
    };
    struct Case
    {
        const char* what;
        std::function<void(Probes&)> arrange;
        Log first;   // the delivery of an event of type 0
        Log second;  // the next one
        size_t left;
    };
    const auto raise = [](int32_t type) { Net::ListenerRegistry::Dispatch(Net::MatchEvent(type)); };
    const std::vector<Case> cases = {
        {"a handler constructs a listener of the same kind",
         [](Probes& p) { p.a->action = [&p] { p.d = std::make_unique<Probe>("d", p.log); }; },
         {"a:0", "b:0", "c:0"},
         {"a:0", "b:0", "c:0", "d:0"},
         4},
        {"a handler destroys a later listener",
         [](Probes& p) { p.a->action = [&p] { p.c.reset(); }; },
         {"a:0", "b:0"},
         {"a:0", "b:0"},
         2},
        {"a handler destroys its own object",
         [](Probes& p) { p.b->action = [&p] { p.b.reset(); }; },
         {"a:0", "b:0", "c:0"},
         {"a:0", "c:0"},
         2},
        {"a handler raises an event of the same kind",
         [raise](Probes& p)
         {
             p.a->action = [&p, raise]
             {
                 p.d = std::make_unique<Probe>("d", p.log);
                 raise(1);
             };
             p.b->action = [&p] { p.c.reset(); };  // inside the inner delivery
         },
         {"a:0", "a:1", "b:1", "d:1", "b:0"},
         {"a:0", "b:0", "d:0"},
         3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const size_t before = MatchListeners();
        Probes p;
        p.a = std::make_unique<Probe>("a", p.log);
        p.b = std::make_unique<Probe>("b", p.log);
        p.c = std::make_unique<Probe>("c", p.log);
        c.arrange(p);
        raise(0);
        EXPECT_EQ(p.log, c.first);
        EXPECT_EQ(MatchListeners(), before + c.left);
        p.log.clear();
        raise(0);
        EXPECT_EQ(p.log, c.second);
    }
}

class ChannelProbe : public Net::MessageListener
{
public:
    using MessageListener::MessageListener;
    void OnMessageEvent(const Net::MessageEvent& event) override { heard.push_back(event.channel); }
    std::vector<uint32_t> heard;
};

// A message listener hears the channels of its list only: none for an empty list, the
// quick-match channel without arguments.
TEST(ListenerRegistryTest, MessageListenersHearTheirChannelsOnly)
{
    ChannelProbe match(Net::kMatchChannel);
    ChannelProbe none(std::vector<uint32_t>{});
    ChannelProbe quick;
    for (const uint32_t channel : {Net::kPartyChannel, Net::kMatchChannel, Net::kQuickMatchChannel})
    {
        Net::MessageEvent message;
        message.channel = channel;
        Net::ListenerRegistry::Dispatch(message);
    }
    EXPECT_EQ(match.heard, std::vector<uint32_t>{Net::kMatchChannel});
    EXPECT_TRUE(none.heard.empty());
    EXPECT_EQ(quick.heard, std::vector<uint32_t>{Net::kQuickMatchChannel});
}

class InvitationProbe : public Net::InvitationListener
{
public:
    using InvitationListener::InvitationListener;
    void OnInvitationEvent(const Net::InvitationEvent& event) override
    {
        heard.push_back(event.invitationType);
    }
    std::vector<int32_t> heard;
};

// Without a filter an invitation listener hears every invitation; the party form hears
// party invitations only.
TEST(ListenerRegistryTest, InvitationListenersFilterByInvitationType)
{
    InvitationProbe every;
    InvitationProbe party{Net::InvitationListener::PartyInvitationsOnly{}};
    for (const int32_t type : {1, 2, 3})
    {
        Net::ListenerRegistry::Dispatch(Net::InvitationEvent(0, 1, type));
    }
    EXPECT_EQ(every.heard, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(party.heard, std::vector<int32_t>{2});
}

// One object of two listener kinds hears each kind through its handler and leaves both
// kinds when destroyed; an object of every kind hears the kinds no interface takes.
TEST(ListenerRegistryTest, EachListenerBaseRegistersOnItsOwn)
{
    struct Both : Net::AccountListener, Net::MatchListener
    {
        void OnAccountEvent(const Net::AccountEvent& event) override
        {
            heard.push_back("account:" + std::to_string(event.kindType));
        }
        void OnMatchEvent(const Net::MatchEvent& event) override
        {
            heard.push_back("match:" + std::to_string(event.kindType));
        }
        Log heard;
    };
    struct Every : Net::Listener
    {
        Every() : Listener(Net::EventDelegate(this, &Every::On)) {}
        void On(const Net::Event& event) { kinds.push_back(event.kind); }
        std::vector<int32_t> kinds;
    };
    Net::ListenerRegistry& registry = Net::ListenerRegistry::Instance();
    const size_t accounts = registry.GetListenerCount(Net::kListenerAccount);
    const size_t matches = registry.GetListenerCount(Net::kListenerMatch);
    auto both = std::make_unique<Both>();
    Every every;
    Net::ListenerRegistry::Dispatch(Net::AccountEvent(2, 1));
    Net::ListenerRegistry::Dispatch(Net::MatchEvent(1, 1));
    Net::AddFriendEvent friendRequest;
    Net::ListenerRegistry::Dispatch(friendRequest);
    EXPECT_EQ(both->heard, (Log{"account:2", "match:1"}));
    EXPECT_EQ(every.kinds, (std::vector<int32_t>{Net::kListenerAccount, Net::kListenerMatch,
                                                 Net::kListenerRelationship}));
    EXPECT_EQ(friendRequest.kindType, Net::AddFriendEvent::kType);
    EXPECT_EQ(friendRequest.succeeded, 0);

    EXPECT_EQ(registry.GetListenerCount(Net::kListenerAccount), accounts + 2);
    both.reset();
    EXPECT_EQ(registry.GetListenerCount(Net::kListenerAccount), accounts + 1);
    EXPECT_EQ(registry.GetListenerCount(Net::kListenerMatch), matches + 1);
}
}  // namespace
