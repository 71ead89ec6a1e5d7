#pragma once

// A platform advertisement service for the advertisement object's tests: hosting gives the
// description the address the test names (and, online, a lobby id unless told to fail),
// joining answers the result and address the test names, and every lobby-data update and
// host outcome is counted. Each job takes the steps it is told to before it finishes.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/onlineadvertisementjobs.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/matchinfo.h"

namespace advertisementtest
{
class FakeAdvertisementService : public Net::AdvertisementService
{
public:
    class HostJob : public Net::OnlineHostAsync
    {
    public:
        HostJob(Net::MatchInfo& match, FakeAdvertisementService& owner)
            : OnlineHostAsync(match), m_owner(owner)
        {
        }
        Net::JobState Process() override
        {
            if (m_owner.hostSteps > ++m_steps)
            {
                return Net::kJobWaiting;
            }
            if (Net::MatchInfo* match = GetMatch())
            {
                match->url = m_owner.hostUrl;
                if (match->serviceType == Net::AdvertisementInfo::kServiceLocalNetwork)
                {
                    match->matchID = m_owner.lanIdentifier;
                }
                else if (m_owner.lobbyID != 0)
                {
                    match->matchID = m_owner.lobbyID;
                }
                else
                {
                    match->url.clear();
                }
            }
            return Net::kJobFinished;
        }

    private:
        FakeAdvertisementService& m_owner;
        int32_t m_steps = 0;
    };

    class JoinJob : public Net::OnlineJoinAsync
    {
    public:
        JoinJob(const Net::AdvertisementInfo& advertisement, bool hasPassword,
                const std::u16string& password, int32_t& result, std::string& url,
                std::vector<Net::PeerPingInfo>& pings, FakeAdvertisementService& owner)
            : OnlineJoinAsync(advertisement, hasPassword, password, result, url, pings),
              m_owner(owner)
        {
        }
        Net::JobState Process() override
        {
            if (m_owner.joinSteps > ++m_steps)
            {
                return Net::kJobWaiting;
            }
            Result() = m_owner.joinResult;
            Url() = m_owner.joinUrl;
            return Net::kJobFinished;
        }

    private:
        FakeAdvertisementService& m_owner;
        int32_t m_steps = 0;
    };

    class UpdateJob : public Net::OnlineUpdateAdvertisementAsync
    {
    public:
        using OnlineUpdateAdvertisementAsync::OnlineUpdateAdvertisementAsync;
        Net::JobState Process() override { return Net::kJobFinished; }
    };

    Net::OwnedJob Create_HostAsync(Net::MatchInfo& match) override
    {
        ++hostJobs;
        return std::make_unique<HostJob>(match, *this);
    }
    Net::OwnedJob Create_JoinAsync(const Net::AdvertisementInfo& advertisement, bool hasPassword,
                                   const std::u16string& password, int32_t& result,
                                   std::string& url, std::vector<Net::PeerPingInfo>& pings) override
    {
        ++joinJobs;
        joinedPasswords.push_back(hasPassword ? password : u"(none)");
        if (!joinsLobbies)
        {
            return nullptr;
        }
        return std::make_unique<JoinJob>(advertisement, hasPassword, password, result, url, pings,
                                         *this);
    }
    Net::OwnedJob Create_UpdateAdvertisementAsync(Net::MatchInfo& match) override
    {
        updates.push_back(match.changeNumber);
        return std::make_unique<UpdateJob>(match);
    }
    void OnHostComplete(bool succeeded) override { hostOutcomes.push_back(succeeded); }

    // What the jobs answer.
    std::string hostUrl;
    uint64_t lobbyID = 0;  // 0: the online host creates no lobby
    uint64_t lanIdentifier = 0;
    int32_t hostSteps = 1;
    int32_t joinResult = Net::OnlineJoinAsync::kJoined;
    std::string joinUrl;
    int32_t joinSteps = 1;
    bool joinsLobbies = true;  // false: no lobby entry job (a platform without lobbies)

    // What was asked.
    int32_t hostJobs = 0;
    int32_t joinJobs = 0;
    std::vector<std::u16string> joinedPasswords;
    std::vector<int32_t> updates;  // the change number of each lobby-data update
    std::vector<bool> hostOutcomes;
};
}  // namespace advertisementtest
