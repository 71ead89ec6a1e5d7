#pragma once

// One machine with the whole match stack in a test process: its own session over the datagram
// hub, message object, job driver, a platform advertisement service the test directs, an
// account with one local user, the advertisement object and the match object. Step runs what
// the network thread and the network manager's update would: the transport and the session,
// the job driver, the advertisement object's step (which takes the session's events), the
// match's own step. Beside it, a bare session host whose admission the test decides.

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/recursivemutex.h"
#include "shared/network/core/advertisementevents.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/interfaces/advertisementaccount.h"
#include "shared/network/interfaces/fakeadvertisementservice.h"
#include "shared/network/interfaces/matchmachine.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/session/messageinternal.h"
#include "shared/network/session/session.h"
#include "support/hubtransport.h"

namespace advertisementtest
{
// The advertisement events one machine raised, in order.
struct HeardEvents
{
    std::vector<Net::JoinEvent> joins;
    std::vector<Net::HostEvent> hosts;
    std::vector<Net::GetAdvertisementsEvent> lists;
};

struct AdvMachine
{
    AdvMachine(SteamKit::DatagramHub& hub, uint64_t userID)
        : transport(hub), sessions(transport), account(userID)
    {
        ads.SetJobDriver(&jobs);
        ads.SetAccount(&account);
        ads.SetMessages(&messages);
        ads.SetEventSink(
            [this](const Net::Event& event)
            {
                if (const auto* join = dynamic_cast<const Net::JoinEvent*>(&event))
                {
                    heard.joins.push_back(*join);
                }
                else if (const auto* host = dynamic_cast<const Net::HostEvent*>(&event))
                {
                    heard.hosts.push_back(*host);
                }
                else if (const auto* list =
                             dynamic_cast<const Net::GetAdvertisementsEvent*>(&event))
                {
                    heard.lists.push_back(*list);
                }
            });
        Net::MatchServices services;
        services.sessions = &sessions;
        services.messages = &messages;
        services.jobs = &jobs;
        services.advertisement = &ads;
        services.platformAdvertisement = &platform;
        match = std::make_unique<Net::MatchInternal>(services);
        ads.SetMatch(match.get());
        platform.hostUrl = transport.LanText();
        platform.lanIdentifier = testsupport::HubAddress::Parse(Address())->GetIdentifier();
    }
    ~AdvMachine()
    {
        jobs.WaitForOwnedJobs();
        match.reset();
    }

    Net::Session& Session() const { return *match->GetSession(); }
    std::string Address() const { return transport.LanText(); }

    void Step()
    {
        Net::Session* session = match->GetSession();
        transport.Process();
        session->Update();
        transport.Update();
        jobs.Step(false);
        ads.Process();
        match->Process();
        transport.Update();
    }

    testsupport::HubTransport transport;
    matchtest::HubSessionManager sessions;
    Net::MessageInternal messages;
    Net::AsyncJobDriver jobs;
    FakeAdvertisementService platform;
    TestAccount account;
    HeardEvents heard;
    Net::AdvertisementInternal ads{&platform};
    std::unique_ptr<Net::MatchInternal> match;  // last: goes first
};

// A session that hosts at its transport's address and admits a joiner or refuses it with the
// reason the test sets; it never seats anybody.
class BareHost final : public Net::Session::ConnectionCallback
{
public:
    explicit BareHost(SteamKit::DatagramHub& hub)
        : transport(hub), session(Net::SessionContext{&transport, &lock, nullptr})
    {
        session.Reset(Net::SessionReason::Success());
        session.Initialize(this);
        session.Host(transport.LanText(), 0, {});
    }
    bool ValidateCustomData(const std::vector<uint8_t>&, uint64_t, uint32_t peerFlags,
                            Net::SessionReason& reason) override
    {
        if ((peerFlags & 0xFF) != 0 || refusal.code == 0)
        {
            return true;  // its own peer, or every joiner
        }
        reason = refusal;
        return false;
    }
    void Step()
    {
        transport.Process();
        session.Update();
        transport.Update();
        while (Net::SessionEventPtr event = session.GetEvent())
        {
        }
    }

    testsupport::HubTransport transport;
    Plat::RecursiveMutex lock;
    Net::SessionReason refusal{0, ""};
    Net::Session session;  // last: goes before the transport it sends through
};
}  // namespace advertisementtest
