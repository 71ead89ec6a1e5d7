#pragma once

// The jobs of a party and the jobs a platform party service answers for one (serviceinterface.h):
// creating the party's lobby, entering an advertised party's lobby, leaving it, and publishing
// the host's party description into it. Every one of them belongs to one party id, by which
// the party object finds them in the job driver (with their names, kName) and waits for them;
// each platform derives its own and fills Process.
//
// The host and update jobs work on the caller's description and the host and join jobs write
// into the caller's fields; the caller keeps them alive until the job finished or, when it must
// go first, cancels the job (the job driver's cancel mark), after which the job no longer
// touches them. Main thread.

#include <cstdint>
#include <string>
#include <utility>

#include "shared/network/core/asyncjob.h"
#include "shared/network/internal/interfaces/party/partyadvertisement.h"
#include "shared/network/internal/interfaces/party/partyinfo.h"

namespace Net
{
// A job tied to one party.
class PartyAsyncJob : public AsyncJob
{
public:
    PartyAsyncJob(std::string name, uint64_t partyID)
        : AsyncJob(std::move(name)), m_partyID(partyID)
    {
    }
    uint64_t GetPartyID() const { return m_partyID; }

private:
    uint64_t m_partyID;
};

// Creates the party's lobby: writes the lobby id and the host's address into the description
// and sets the caller's flag to whether the lobby exists.
class ServiceHostPartyAsync : public PartyAsyncJob
{
public:
    static constexpr const char* kName = "ServiceHostPartyAsync";
    ServiceHostPartyAsync(PartyInfo& party, bool& success)
        : PartyAsyncJob(kName, party.advertisement.partyID), m_party(&party), m_success(&success)
    {
    }
    void MarkCancelled() override
    {
        m_party = nullptr;
        m_success = nullptr;
        AsyncJob::MarkCancelled();
    }

protected:
    // Null once cancelled.
    PartyInfo* GetParty() const { return m_party; }
    void SetSuccess(bool success)
    {
        if (m_success != nullptr)
        {
            *m_success = success;
        }
    }

private:
    PartyInfo* m_party;
    bool* m_success;
};

// Enters the lobby of an advertised party (its lobby id, party id and address are copied) and
// writes the outcome into the caller's result code: 0 joined, 1 lobby gone or without kind,
// 3 failed, 4 refused or not a party lobby, 5 full.
class ServiceJoinPartyAsync : public PartyAsyncJob
{
public:
    static constexpr const char* kName = "ServiceJoinPartyAsync";
    enum Result : int32_t
    {
        kJoined = 0,
        kGone = 1,
        kFailed = 3,
        kRefused = 4,
        kFull = 5,
    };
    ServiceJoinPartyAsync(const PartyAdvertisement& target, int32_t& result)
        : PartyAsyncJob(kName, target.partyID),
          m_lobbyID(target.advertisementID),
          m_url(target.url),
          m_result(&result)
    {
    }
    void MarkCancelled() override
    {
        m_result = nullptr;
        AsyncJob::MarkCancelled();
    }

protected:
    uint64_t GetLobbyID() const { return m_lobbyID; }
    const std::string& GetUrl() const { return m_url; }
    void SetResult(int32_t result)
    {
        if (m_result != nullptr)
        {
            *m_result = result;
        }
    }

private:
    uint64_t m_lobbyID;
    std::string m_url;
    int32_t* m_result;
};

// Leaves the lobby of a party.
class ServiceLeavePartyAsync : public PartyAsyncJob
{
public:
    static constexpr const char* kName = "ServiceLeavePartyAsync";
    ServiceLeavePartyAsync(uint64_t partyID, uint64_t lobbyID)
        : PartyAsyncJob(kName, partyID), m_lobbyID(lobbyID)
    {
    }

protected:
    uint64_t GetLobbyID() const { return m_lobbyID; }

private:
    uint64_t m_lobbyID;
};

// Publishes the host's party description into its lobby. The party object cancels it when it
// destroys the description; a cancelled job reads and writes nothing.
class UpdatePartyAdvertisementAsync : public PartyAsyncJob
{
public:
    static constexpr const char* kName = "UpdatePartyAdvertisementAsync";
    explicit UpdatePartyAdvertisementAsync(PartyInfo& party)
        : PartyAsyncJob(kName, party.advertisement.partyID), m_party(&party)
    {
    }
    void MarkCancelled() override
    {
        m_party = nullptr;
        AsyncJob::MarkCancelled();
    }

protected:
    // Null once cancelled.
    PartyInfo* GetParty() const { return m_party; }

private:
    PartyInfo* m_party;
};
}  // namespace Net
