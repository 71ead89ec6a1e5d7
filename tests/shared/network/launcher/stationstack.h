#pragma once

// One machine's whole network-match stack in a station process of the launcher tests, with the
// program's set-up (NetworkMatchSetup) on top. Two kinds:
//   LocalStack   the objects of a machine without the service: the session manager over the
//                UDP sockets of 127.0.0.1, message object, job driver, advertisement and match
//                objects and an account with one user of its own; it hosts and joins on the
//                local network.
//   OnlineStack  the program's network manager over the Steam service set, logged in to the
//                online service on 127.0.0.1 as a user of the service; it hosts a lobby and
//                finds lobbies in the online list.
// Pump runs one pass of the network side. The stack's match is the program's running match
// (ProgramMatch) while the stack lives. Events go through the process's listener registry.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "game/game/src/app/networkmatchsetup.h"
#include "game/game/src/gameobj/network/programmatch.h"
#include "kits/steam/steamclient.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/fileaccessor.h"
#include "shared/network/core/matchfactory.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/core/sessionmanager.h"
#include "shared/network/interfaces/advertisementaccount.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/session/messageinternal.h"
#include "shared/network/session/sessionmanagerimpl.h"
#include "shared/network/steam/steamservice.h"
#include "shared/network/steam/steamsessionplatform.h"
#include "shared/network/steam/steamtransport.h"
#include "shared/network/transport/transportfactory.h"

namespace launchertest
{
class StationStack
{
public:
    virtual ~StationStack() = default;
    StationStack(const StationStack&) = delete;
    StationStack& operator=(const StationStack&) = delete;

    // One pass of the network side.
    virtual void Pump() = 0;
    virtual bool IsOnline() const = 0;

    Net::MatchInternal& Match() const { return *m_match; }
    Net::MessageInternal& Messages() const { return *m_messages; }
    NetworkMatchSetup& Setup() const { return *m_setup; }

    // Leaves the match and pumps (a bounded while) until the match is idle.
    void Leave()
    {
        m_match->DisconnectAsync();
        for (int pass = 0; pass < 100 && !m_match->IsIdle(); ++pass)
        {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

protected:
    StationStack() = default;
    // Makes the match the program's running match and the set-up over `stack`.
    void Attach(Net::MatchInternal* match, Net::MessageInternal* messages,
                const NetworkMatchSetup::Stack& stack)
    {
        m_match = match;
        m_messages = messages;
        ProgramMatch::Set(ProgramMatch(match, messages));
        m_setup = std::make_unique<NetworkMatchSetup>(stack);
    }
    void Detach()
    {
        m_setup.reset();
        ProgramMatch::Set(ProgramMatch());
    }

private:
    Net::MatchInternal* m_match = nullptr;
    Net::MessageInternal* m_messages = nullptr;
    std::unique_ptr<NetworkMatchSetup> m_setup;
};

// A machine without the service; its user is `userID`.
class LocalStack final : public StationStack
{
public:
    static std::unique_ptr<LocalStack> Create(uint64_t userID)
    {
        Net::SetTransportFactory([](Net::Transport::EventHandler* handler, const std::string&,
                                    Plat::RecursiveMutex* lock)
                                 { return Net::CreateSteamTransport(handler, 0, lock); });
        std::unique_ptr<Net::SessionManager> sessions(Net::SessionManagerImpl::Create(""));
        if (sessions == nullptr)
        {
            Net::SetTransportFactory(nullptr);
            return nullptr;
        }
        return std::unique_ptr<LocalStack>(new LocalStack(std::move(sessions), userID));
    }
    ~LocalStack() override
    {
        m_jobs.WaitForOwnedJobs();
        Detach();
        m_match.reset();
        m_sessions.reset();
        Net::SetTransportFactory(nullptr);
    }

    void Pump() override
    {
        m_jobs.Step(false);
        m_ads.Process();
        m_match->Process();
    }
    bool IsOnline() const override { return false; }

private:
    LocalStack(std::unique_ptr<Net::SessionManager> sessions, uint64_t userID)
        : m_sessions(std::move(sessions)), m_account(userID), m_ads(nullptr)
    {
        Net::MatchServices services;
        services.sessions = m_sessions.get();
        services.messages = &m_messages;
        services.jobs = &m_jobs;
        services.advertisement = &m_ads;
        m_match = std::make_unique<Net::MatchInternal>(services);
        m_ads.SetJobDriver(&m_jobs);
        m_ads.SetAccount(&m_account);
        m_ads.SetMessages(&m_messages);
        m_ads.SetMatch(m_match.get());
        Attach(m_match.get(), &m_messages,
               {&m_ads, m_match.get(), &m_messages, &m_account, {}, {}});
        m_ads.SetEventSink([this](const Net::Event& event) { Setup().OnAdvertisement(event); });
    }

    std::unique_ptr<Net::SessionManager> m_sessions;
    Net::MessageInternal m_messages;
    Net::AsyncJobDriver m_jobs;
    advertisementtest::TestAccount m_account;
    Net::AdvertisementInternal m_ads;
    std::unique_ptr<Net::MatchInternal> m_match;
};

// The program's network manager (named `title`), logged in to the online service on
// 127.0.0.1:`port` as `login`. Create gives null (with the reason on stderr) when the login does
// not come within `patience`.
class OnlineStack final : public StationStack
{
public:
    static std::unique_ptr<OnlineStack> Create(uint16_t port, const std::string& login,
                                               std::chrono::seconds patience,
                                               const std::u16string& title = u"p2p station")
    {
        std::unique_ptr<OnlineStack> stack(new OnlineStack());
        return stack->Start(port, login, patience, title) ? std::move(stack) : nullptr;
    }
    ~OnlineStack() override
    {
        Detach();
        if (m_sessions != nullptr)
        {
            m_sessions->SetSessionPlatform(nullptr);
        }
        m_platform.reset();
        Net::NetworkManager::Destroy();
        Net::SetPlatformServiceSetFactory(nullptr);
        Net::SetSessionManagerFactory(nullptr);
        Net::SetMatchFactory(nullptr);
        Net::SetTransportFactory(nullptr);
        SteamAPI_Shutdown();
    }

    void Pump() override { m_network->Update(); }
    bool IsOnline() const override { return true; }
    uint64_t GetUser() const { return m_user; }
    // The program's network manager: its account, invitations and the rest of its services.
    Net::NetworkManager& Network() const { return *m_network; }

private:
    OnlineStack() = default;

    bool Start(uint16_t port, const std::string& login, std::chrono::seconds patience,
               const std::u16string& title)
    {
        SteamKit::SetOnlineService("127.0.0.1", port, login);
        SteamAPI_Init();
        Net::SetPlatformServiceSetFactory(&Net::SteamService::CreateServiceSet);
        Net::SetTransportFactory([](Net::Transport::EventHandler* handler, const std::string&,
                                    Plat::RecursiveMutex* lock)
                                 { return Net::CreateSteamTransport(handler, 0, lock); });
        Net::SetSessionManagerFactory(&Net::SessionManagerImpl::Create);
        Net::MatchInternal::Install();
        m_network =
            Net::NetworkManager::Create("AFL2", title, 0, std::u16string(),
                                        std::make_unique<Net::StandardFileAccessor>(), 0, nullptr);
        Net::NetworkManagerInternal* internal = Net::NetworkManagerInternal::Get();
        m_sessions = internal != nullptr
                         ? dynamic_cast<Net::SessionManagerImpl*>(internal->GetSessionManager())
                         : nullptr;
        auto* transport = m_sessions != nullptr
                              ? dynamic_cast<Net::SteamTransport*>(m_sessions->GetTransport())
                              : nullptr;
        if (m_network == nullptr || transport == nullptr || internal->GetMatch() == nullptr ||
            internal->GetMessage() == nullptr)
        {
            std::fprintf(stderr, "no network manager with a match over UDP\n");
            return false;
        }
        m_platform = std::make_unique<Net::SteamSessionPlatform>(transport);
        m_sessions->SetSessionPlatform(m_platform.get());
        // Logged in with a profile first: the profile picked before the service's answer has
        // no user yet.
        const auto deadline = std::chrono::steady_clock::now() + patience;
        const auto loggedIn = [this]
        {
            Net::AccountInterface* account = m_network->GetAccountInterface();
            return account->IsLoggedIn(0) && account->GetLocalUserID(0, m_user) && m_user != 0;
        };
        while (std::chrono::steady_clock::now() < deadline && !loggedIn())
        {
            m_network->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Attach(internal->GetMatch(), internal->GetMessage(), NetworkMatchSetup::ProgramStack());
        if (m_user == 0 || Setup().GetLocalUser() != m_user)
        {
            std::fprintf(stderr, "not logged in: user %llu, the set-up's %llu\n",
                         static_cast<unsigned long long>(m_user),
                         static_cast<unsigned long long>(Setup().GetLocalUser()));
            return false;
        }
        return true;
    }

    Net::NetworkManager* m_network = nullptr;
    Net::SessionManagerImpl* m_sessions = nullptr;
    std::unique_ptr<Net::SteamSessionPlatform> m_platform;
    uint64_t m_user = 0;
};
}  // namespace launchertest
