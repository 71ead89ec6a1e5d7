#pragma once

// One machine of a network match in a test process: its own session over the datagram hub
// (through a session manager of its own), message object, job driver, a recording platform
// advertisement service and its match object; and Step, which runs what the network thread
// and the network manager's update would: the transport and the session, every session event
// handed to the match, the job driver, then the match's own step.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/recursivemutex.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/core/accountinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/invitationinternal.h"
#include "shared/network/core/onlineadvertisementjobs.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/core/sessionmanager.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/session/messageinternal.h"
#include "shared/network/session/session.h"
#include "support/hubtransport.h"

namespace matchtest
{
using testsupport::HubTransport;

// One session over the machine's hub transport.
class HubSessionManager final : public Net::SessionManager
{
public:
    explicit HubSessionManager(HubTransport& transport)
        : SessionManager("none"), m_transport(transport)
    {
    }
    ~HubSessionManager() override { m_session.reset(); }
    Net::Session* RegisterSession() override
    {
        if (m_session != nullptr)
        {
            return nullptr;
        }
        m_session =
            std::make_unique<Net::Session>(Net::SessionContext{&m_transport, &m_lock, nullptr});
        return m_session.get();
    }
    void UnregisterSession(Net::Session* session) override
    {
        if (session == m_session.get())
        {
            m_session.reset();
        }
    }

private:
    HubTransport& m_transport;
    Plat::RecursiveMutex m_lock;
    std::unique_ptr<Net::Session> m_session;
};

// A job that stands for a platform job until its step is asked to finish it.
class NamedJob final : public Net::AsyncJob
{
public:
    explicit NamedJob(const char* name, bool* finish = nullptr) : AsyncJob(name), m_finish(finish)
    {
    }
    Net::JobState Process() override
    {
        return (m_finish != nullptr && *m_finish) || IsCancelled() ? Net::kJobFinished
                                                                   : Net::kJobWaiting;
    }

private:
    bool* m_finish;
};

// A state update that reads the description on every step until it finishes or is cancelled.
class StateUpdateJob final : public Net::OnlineUpdateStateAsync
{
public:
    StateUpdateJob(Net::MatchInfo& match, const bool& finish)
        : OnlineUpdateStateAsync(match), m_finish(finish)
    {
    }
    Net::JobState Process() override
    {
        if (IsCancelled())
        {
            return Net::kJobFinished;
        }
        seenState = GetMatch()->matchState;
        return m_finish ? Net::kJobFinished : Net::kJobWaiting;
    }
    uint32_t seenState = 0;

private:
    const bool& m_finish;
};

// Counts the platform calls the match makes; its jobs finish at once unless told otherwise.
class RecordingAdvertisementService final : public Net::AdvertisementService
{
public:
    Net::OwnedJob Create_UpdateStateAsync(Net::MatchInfo& match) override
    {
        stateUpdates.push_back(match.matchState);
        return std::make_unique<StateUpdateJob>(match, finishJobs);
    }
    Net::OwnedJob Create_LeaveAsync(const Net::AdvertisementInfo&) override
    {
        ++leaves;
        return std::make_unique<NamedJob>("OnlineLeaveAdvertisementAsync", &finishJobs);
    }
    void SetJoinable(const Net::AdvertisementInfo& advertisement) override
    {
        joinable.push_back(advertisement.isJoinable);
    }

    std::vector<uint32_t> stateUpdates;
    int leaves = 0;
    std::vector<bool> joinable;
    bool finishJobs = true;
};

// The voice the match hands on, by sender.
class RecordingVoiceService final : public Net::VoiceService
{
public:
    void SubmitVoiceForPlayer(uint64_t userId, const std::vector<uint8_t>& voice) override
    {
        submitted.emplace_back(userId, voice);
    }
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> submitted;
};

struct Machine
{
    // `sink` hears the match's events (empty: the listener registry).
    // `invitations` (not owned, may be null) hears the match's withdrawals.
    Machine(SteamKit::DatagramHub& hub, uint64_t userID,
            std::function<void(const Net::Event&)> sink = {},
            Net::InvitationInternal* invitations = nullptr)
        : transport(hub), sessions(transport), user(userID)
    {
        Net::MatchServices services;
        services.invitation = invitations;
        services.sink = std::move(sink);
        services.sessions = &sessions;
        services.messages = &messages;
        services.jobs = &jobs;
        services.platformAdvertisement = &platform;
        services.platformVoice = &voice;
        services.account = &account;
        match = std::make_unique<Net::MatchInternal>(services);
    }
    ~Machine() { match.reset(); }

    Net::Session& Session() const { return *match->GetSession(); }
    uint64_t Station() const { return match->GetSession()->GetLocalPeerId(); }
    std::string Address() const { return transport.LanText(); }
    // What the host and join jobs do first: a description, then the session hosts or connects
    // while a job of that name runs (until the session is connected).
    bool StartHost(uint32_t slots, uint32_t serviceType)
    {
        Net::MatchInfo* info = match->CreateMatchInfo();
        info->serviceType = serviceType;
        info->matchState = Net::AdvertisementInfo::kStateSetup;
        info->maxPlayerCount = slots;
        info->slots.resize(slots);
        Net::NumberMatchSlots(info->slots);
        info->url = Address();
        connectDone = false;
        jobs.AddJob(new NamedJob("HostAsync", &connectDone));
        return Session().Host(Address(), 0, JoinData());
    }
    bool StartJoin(const Machine& host)
    {
        match->CreateMatchInfo();
        connectDone = false;
        jobs.AddJob(new NamedJob("JoinAsync", &connectDone));
        return Session().Connect(host.Address(), 0, JoinData());
    }

    // The join data of this machine's one player (or `players` of them).
    std::vector<uint8_t> JoinData(int players = 1) const
    {
        Net::PeerAddInfo info;
        for (int index = 0; index < players; ++index)
        {
            Net::MatchPlayerInfo player;
            player.userID = user + static_cast<uint64_t>(index);
            player.name = u"player" + std::u16string(1, static_cast<char16_t>(u'0' + user % 10));
            info.station.players.push_back(player);
        }
        MessageBuffer out;
        info.Write(out);
        return out.GetBytes();
    }

    HubTransport transport;
    HubSessionManager sessions;
    Net::MessageInternal messages;
    Net::AsyncJobDriver jobs;
    RecordingAdvertisementService platform;
    RecordingVoiceService voice;
    Net::AccountInternal account{nullptr, nullptr};  // its user-name cache
    uint64_t user;
    bool paused = false;
    bool connectDone = false;                   // finishes the stand-in host or join job
    std::unique_ptr<Net::MatchInternal> match;  // last: goes first
};

// One pass of a machine.
inline void StepMachine(Machine& machine)
{
    Net::Session* session = machine.match->GetSession();
    machine.transport.Process();
    session->Update();
    machine.transport.Update();
    while (Net::SessionEventPtr event = session->GetEvent())
    {
        machine.match->HandleSessionEvent(*event);
    }
    if (session->GetState() == Net::Session::STATE_CONNECTED)
    {
        machine.connectDone = true;
    }
    machine.jobs.Step(false);
    machine.match->Process();
    machine.transport.Update();
}
}  // namespace matchtest
