#pragma once

// The jobs a platform advertisement service answers for a match (serviceinterface.h): hosting
// its lobby, joining and leaving an advertised one, publishing the host's description into the
// lobby and its match state. The advertisement object finds them in the job driver by their
// names (kName) and waits for them; each platform derives its own and fills Process.
//
// The jobs that work on the caller's description keep a reference to it; the caller keeps it
// alive until the job finished or, when it must go first, cancels the job (Cancel or the job
// driver's cancel mark), after which the job no longer touches it. The join job writes its
// three outputs into the caller's fields the same way, until it is cancelled. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"
#include "shared/network/internal/interfaces/pingreport.h"

namespace Net
{
class MatchInfo;
using PeerPingInfo = PingReport;

// The common part of the jobs over the caller's description.
class OnlineMatchAsync : public AsyncJob
{
public:
    OnlineMatchAsync(std::string name, MatchInfo& match)
        : AsyncJob(std::move(name)), m_match(&match)
    {
    }

    // The job lets go of the description; a step after it does nothing with it. The job
    // driver's cancel mark does the same.
    void MarkCancelled() override
    {
        m_match = nullptr;
        AsyncJob::MarkCancelled();
    }
    virtual void Cancel() { MarkCancelled(); }

protected:
    // Null once cancelled.
    MatchInfo* GetMatch() const { return m_match; }

private:
    MatchInfo* m_match;
};

// Creates the match's lobby and writes its `matchID` and `url` into the description.
class OnlineHostAsync : public OnlineMatchAsync
{
public:
    static constexpr const char* kName = "OnlineHostAsync";
    explicit OnlineHostAsync(MatchInfo& match) : OnlineMatchAsync(kName, match) {}
};

// Publishes the host's description into its lobby.
class OnlineUpdateAdvertisementAsync : public OnlineMatchAsync
{
public:
    static constexpr const char* kName = "OnlineUpdateAdvertisementAsync";
    explicit OnlineUpdateAdvertisementAsync(MatchInfo& match) : OnlineMatchAsync(kName, match) {}
};

// Publishes the match state and records the other players as played with.
class OnlineUpdateStateAsync : public OnlineMatchAsync
{
public:
    static constexpr const char* kName = "OnlineUpdateStateAsync";
    explicit OnlineUpdateStateAsync(MatchInfo& match) : OnlineMatchAsync(kName, match) {}
};

// Leaves the lobby of a match; works on its own copy of what it needs.
class OnlineLeaveAdvertisementAsync : public AsyncJob
{
public:
    static constexpr const char* kName = "OnlineLeaveAdvertisementAsync";
    OnlineLeaveAdvertisementAsync() : AsyncJob(kName) {}
};

// Enters the lobby of an advertisement. Its outputs: the result code (kJoined and the others
// below), the address to join the match's session at, and the pings the platform measured
// (emptied at construction).
class OnlineJoinAsync : public AsyncJob
{
public:
    static constexpr const char* kName = "OnlineJoinAsync";
    // Result codes.
    static constexpr int32_t kJoined = 0;
    static constexpr int32_t kGone = 1;        // no such lobby, or it carries no kind
    static constexpr int32_t kNATFailure = 2;  // not produced over lobbies
    static constexpr int32_t kFailed = 3;      // the call failed, or another answer
    static constexpr int32_t kRefused = 4;     // entry not allowed, or not a match lobby
    static constexpr int32_t kFull = 5;

    OnlineJoinAsync(const AdvertisementInfo& advertisement, bool hasPassword,
                    const std::u16string& password, int32_t& result, std::string& url,
                    std::vector<PeerPingInfo>& pings)
        : AsyncJob(kName),
          m_advertisement(advertisement),
          m_hasPassword(hasPassword),
          m_password(password),
          m_result(&result),
          m_url(&url),
          m_pings(&pings)
    {
        pings.clear();
    }

    // The caller gives up the join (Cancel, or the job driver's cancel mark): from now on the
    // outputs go to the job's own fields, and a platform job that entered a lobby for nobody
    // leaves it again.
    void MarkCancelled() override
    {
        m_result = &m_ownResult;
        m_url = &m_ownUrl;
        m_pings = &m_ownPings;
        AsyncJob::MarkCancelled();
    }
    virtual void Cancel() { MarkCancelled(); }

    const AdvertisementInfo& GetAdvertisement() const { return m_advertisement; }
    bool HasPassword() const { return m_hasPassword; }
    const std::u16string& GetPassword() const { return m_password; }

protected:
    int32_t& Result() { return *m_result; }
    std::string& Url() { return *m_url; }
    std::vector<PeerPingInfo>& Pings() { return *m_pings; }

private:
    AdvertisementInfo m_advertisement;
    bool m_hasPassword;
    std::u16string m_password;
    int32_t* m_result;
    std::string* m_url;
    std::vector<PeerPingInfo>* m_pings;
    int32_t m_ownResult = kFailed;
    std::string m_ownUrl;
    std::vector<PeerPingInfo> m_ownPings;
};
}  // namespace Net
