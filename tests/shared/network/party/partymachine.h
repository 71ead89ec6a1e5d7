#pragma once

// Machines of a party in one test process: each has its own sessions over the datagram hub
// (through a session manager of its own), message object, job driver, offline account with one
// local user, a recording platform party service and its party object. StepMachine runs what
// the network thread and the network manager's update would: the transport and the sessions,
// the job driver, then the party's tick. partyfixture.h steps machines together.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/recursivemutex.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/core/accountinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/partyservicejobs.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/core/sessionmanager.h"
#include "shared/network/internal/interfaces/party/partyevents.h"
#include "shared/network/internal/interfaces/party/partyinternal.h"
#include "shared/network/session/messageinternal.h"
#include "shared/network/session/session.h"
#include "support/hubtransport.h"

namespace partytest
{
using testsupport::HubTransport;
inline constexpr uint64_t kParty = Net::PartyInterface::kPartyID;

// The machine's sessions over its hub transport.
class HubSessionManager final : public Net::SessionManager
{
public:
    explicit HubSessionManager(HubTransport& transport)
        : SessionManager("none"), m_transport(transport)
    {
    }
    ~HubSessionManager() override { m_sessions.clear(); }
    Net::Session* RegisterSession() override
    {
        m_sessions.push_back(
            std::make_unique<Net::Session>(Net::SessionContext{&m_transport, &m_lock, nullptr}));
        return m_sessions.back().get();
    }
    void UnregisterSession(Net::Session* session) override
    {
        std::erase_if(m_sessions, [session](const std::unique_ptr<Net::Session>& owned)
                      { return owned.get() == session; });
    }
    void AddVoiceRecipient(Net::Session*, uint64_t userId, uint64_t) override
    {
        voiceRecipients.push_back(userId);
    }
    void RemoveVoiceRecipient(uint64_t userId, Net::Session*, uint64_t) override
    {
        std::erase(voiceRecipients, userId);
    }
    void UpdateAll()
    {
        for (const auto& session : m_sessions)
        {
            session->Update();
        }
    }

    std::vector<uint64_t> voiceRecipients;

private:
    HubTransport& m_transport;
    Plat::RecursiveMutex m_lock;
    std::vector<std::unique_ptr<Net::Session>> m_sessions;
};

// A platform job of one party that finishes when told (at once by default).
template <class Base>
class FinishingJob final : public Base
{
public:
    template <class... Args>
    explicit FinishingJob(const bool& finish, Args&&... args)
        : Base(std::forward<Args>(args)...), m_finish(finish)
    {
    }
    Net::JobState Process() override
    {
        return m_finish || Base::IsCancelled() ? Net::kJobFinished : Net::kJobWaiting;
    }

private:
    const bool& m_finish;
};

// The lobby of a hosted party: its id and the host's address go into the record.
class FakeHostLobbyJob final : public Net::ServiceHostPartyAsync
{
public:
    FakeHostLobbyJob(Net::PartyInfo& party, bool& success, std::string address, bool works)
        : ServiceHostPartyAsync(party, success), m_address(std::move(address)), m_works(works)
    {
    }
    Net::JobState Process() override
    {
        if (Net::PartyInfo* party = GetParty(); party != nullptr && m_works)
        {
            party->advertisement.advertisementID = 0x4C00000000 + party->advertisement.partyID;
            party->advertisement.url = m_address;
            SetSuccess(true);
        }
        else
        {
            SetSuccess(false);
        }
        return Net::kJobFinished;
    }

private:
    std::string m_address;
    bool m_works;
};

// Entering a party's lobby: answers the result it is given.
class FakeJoinLobbyJob final : public Net::ServiceJoinPartyAsync
{
public:
    FakeJoinLobbyJob(const Net::PartyAdvertisement& target, int32_t& result, int32_t answer)
        : ServiceJoinPartyAsync(target, result), m_answer(answer)
    {
    }
    Net::JobState Process() override
    {
        SetResult(m_answer);
        return Net::kJobFinished;
    }

private:
    int32_t m_answer;
};

// Records what the party asks of the platform; a migration moves the session as the Steam
// service does.
class RecordingPartyService final : public Net::PartyService
{
public:
    Net::OwnedJob Create_HostPartyAsync(Net::PartyInfo& info, bool& success) override
    {
        ++hosts;
        return std::make_unique<FakeHostLobbyJob>(info, success, address, lobbyWorks);
    }
    Net::OwnedJob Create_JoinPartyAsync(const Net::PartyAdvertisement& target,
                                        int32_t& result) override
    {
        ++joins;
        return std::make_unique<FakeJoinLobbyJob>(target, result, joinAnswer);
    }
    Net::OwnedJob Create_LeavePartyAsync(uint64_t partyID, uint64_t lobbyID) override
    {
        ++leaves;
        return std::make_unique<FinishingJob<Net::ServiceLeavePartyAsync>>(finishJobs, partyID,
                                                                           lobbyID);
    }
    Net::OwnedJob Create_UpdatePartyAdvertisementAsync(Net::PartyInfo& party) override
    {
        ++updates;
        return std::make_unique<FinishingJob<Net::UpdatePartyAdvertisementAsync>>(finishJobs,
                                                                                  party);
    }
    void AddPartyVoiceRecipients(uint64_t, uint64_t, const Net::PartyJoinData& station) override
    {
        voiceAdded.push_back(station.station.stationID);
    }
    void RemovePartyVoiceRecipients(uint64_t, uint64_t, const Net::PartyJoinData& station) override
    {
        voiceRemoved.push_back(station.station.stationID);
    }
    void MigratePartyHost(uint64_t partyID, uint64_t, uint32_t peer,
                          const std::string& address) override
    {
        migrations.push_back(address);
        if (party != nullptr)
        {
            if (Net::Session* session = party->GetSession(partyID))
            {
                session->Migrate(address, static_cast<uint16_t>(peer & 0xFFFF));
            }
            party->CompleteHostMigration(partyID, address);
        }
    }
    void SetPartyJoinable(uint64_t, bool joinable) override { joinableCalls.push_back(joinable); }

    Net::PartyInternal* party = nullptr;
    std::string address;     // the session address a hosted lobby advertises
    bool lobbyWorks = true;  // a lobby is created
    int32_t joinAnswer = 0;  // the lobby entry's result
    int hosts = 0;
    int joins = 0;
    int leaves = 0;
    int updates = 0;
    std::vector<uint64_t> voiceAdded;
    std::vector<uint64_t> voiceRemoved;
    std::vector<std::string> migrations;
    std::vector<bool> joinableCalls;
    bool finishJobs = true;
};

struct Machine
{
    // `pumpSession`: the tick updates the sessions ("-nosessionthread"), the step does not.
    Machine(SteamKit::DatagramHub& hub, uint64_t userID,
            std::function<void(const Net::Event&)> sink, bool pumpSession = false)
        : transport(hub), sessions(transport), user(userID), pumpByTick(pumpSession)
    {
        account.UseLocalNetworkUser(userID, Name());
        Net::PartyServices services;
        services.sessions = &sessions;
        services.messages = &messages;
        services.jobs = &jobs;
        services.partyService = &platform;
        services.account = &account;
        services.sink = std::move(sink);
        services.pumpSession = pumpSession;
        services.receiveVoice = [this](uint64_t from, const std::vector<uint8_t>& data) {
            voice.push_back({from, data});
        };
        party = std::make_unique<Net::PartyInternal>(services);
        platform.party = party.get();
        platform.address = Address();
        party->CreateParty(kParty);
    }
    ~Machine()
    {
        platform.party = nullptr;
        party.reset();
    }

    std::u16string Name() const
    {
        return u"user" + std::u16string(1, static_cast<char16_t>(u'0' + user % 10));
    }
    Net::PartyContext& Context() const { return *party->FindContext(kParty); }
    Net::Session& Session() const { return *party->GetSession(kParty); }
    uint64_t Station() const { return Session().GetLocalPeerId(); }
    std::string Address() const { return transport.LanText(); }
    Net::PartyInfo* Info() const { return Context().info.get(); }

    // What the host job does: a record with `slots` slots, then the session hosts.
    bool StartHost(uint32_t slots = 4)
    {
        Net::PartyInfo* info = party->CreatePartyInfo(kParty);
        info->advertisement.partyID = kParty;
        info->advertisement.maxPlayerCount = slots;
        info->advertisement.slots.resize(slots);
        info->advertisement.url = Address();
        party->OnServiceJoinSuccess(kParty);
        std::vector<uint8_t> station;
        return party->CreateStation(kParty, {}, true, station) &&
               Session().Host(Address(), 0, station);
    }
    // What the join job does: a record of the host's advertisement, then the session connects.
    bool StartJoin(const Machine& host, std::vector<uint8_t> station = {})
    {
        Net::PartyInfo* info = party->CreatePartyInfo(kParty);
        info->advertisement = host.Info()->advertisement;
        party->OnServiceJoinSuccess(kParty);
        if (station.empty() && !party->CreateStation(kParty, {}, false, station))
        {
            return false;
        }
        return Session().Connect(host.Address(), 0, station);
    }

    HubTransport transport;
    HubSessionManager sessions;
    Net::MessageInternal messages;
    Net::AsyncJobDriver jobs;
    RecordingPartyService platform;
    Net::AccountInternal account{nullptr, nullptr};
    uint64_t user;
    bool paused = false;
    bool pumpByTick = false;
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> voice;
    std::unique_ptr<Net::PartyInternal> party;  // last: goes first
};

// One pass of a machine: what the network thread and the network manager's update would run.
inline void StepMachine(Machine& machine)
{
    machine.transport.Process();
    if (!machine.pumpByTick)
    {
        machine.sessions.UpdateAll();
    }
    machine.transport.Update();
    machine.jobs.Step(false);
    machine.party->Process();
    machine.transport.Update();
}
}  // namespace partytest
