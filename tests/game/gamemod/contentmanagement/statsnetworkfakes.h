#pragma once

// The network manager a statistics test installs: a connected account with one signed-in
// user, the offline statistics store that can refuse writes and keeps every upload, and a
// match service whose current match is on a chosen map (or that has none).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/network/core/leaderboardinterface.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/nomatch.h"

namespace testsupport
{
class OnlineAccount final : public Net::LocalAccount
{
public:
    OnlineAccount(uint64_t userId, std::u16string name)
        : Net::LocalAccount({}), m_userId(userId), m_name(std::move(name))
    {
    }
    bool IsConnected() const override { return true; }
    bool GetUserInfo(int32_t userIndex, Net::UserInfo& out) const override
    {
        out = {m_userId, m_name, false};
        return userIndex == 0;
    }

private:
    uint64_t m_userId;
    std::u16string m_name;
};

class RecordingStore final : public Net::OfflineLeaderboard
{
public:
    struct Upload
    {
        std::string leaderboard;
        int32_t method = -1;
        int32_t score = 0;
        std::vector<int32_t> details;
    };

    using OfflineLeaderboard::OfflineLeaderboard;
    using OfflineLeaderboard::SetUserStatsExt;
    // Integer writes of the refused names (of every name with `refuseAll`) fail.
    bool SetUserStatsExt(std::string_view name, int32_t value) override
    {
        return !refuseAll && refused.count(std::string(name)) == 0 &&
               OfflineLeaderboard::SetUserStatsExt(name, value);
    }
    Net::QueryId UploadEntry(std::string_view leaderboard, int32_t method, int32_t score,
                             std::span<const int32_t> details) override
    {
        uploads.push_back(
            {std::string(leaderboard), method, score, {details.begin(), details.end()}});
        return OfflineLeaderboard::UploadEntry(leaderboard, method, score, details);
    }
    std::vector<std::string> UploadedBoards() const
    {
        std::vector<std::string> boards;
        for (const Upload& upload : uploads)
        {
            boards.push_back(upload.leaderboard);
        }
        return boards;
    }

    std::set<std::string> refused;
    bool refuseAll = false;
    std::vector<Upload> uploads;
};

class MatchOnMap final : public Net::NoMatch
{
public:
    bool CopyMatchInfo(Net::MatchInfo& out) const override
    {
        if (!map)
        {
            return false;
        }
        out.mapName = *map;
        return true;
    }
    bool IsHost() const override { return true; }
    bool GetLocalPeer(Net::StationInfo&) const override { return false; }
    bool GetPeerInfo(uint64_t, Net::StationInfo&) const override { return false; }
    bool GetLocalStation(Net::StationInfo&) const override { return false; }
    bool GetMembers(std::vector<Net::MatchPlayerInfo>&) const override { return false; }
    void SetSlotRandomRaceAndHero(int32_t, uint8_t, uint8_t) override {}
    void ResetSlot(int32_t) override {}

    std::optional<std::u16string> map = u"survive01";  // none: no match
};

class StatsNetwork final : public Net::NetworkManager
{
public:
    StatsNetwork(const std::filesystem::path& folder, uint64_t userId, std::u16string name)
        : account(userId, std::move(name)), store(folder)
    {
    }
    Net::MatchInterface* GetMatchInterface() override { return &match; }
    Net::UserService* GetUserService() override { return nullptr; }
    Net::AccountInterface* GetAccountInterface() override { return &account; }
    Net::LeaderboardInterface* GetLeaderboardInterface() override { return &store; }

    OnlineAccount account;
    RecordingStore store;
    MatchOnMap match;
};
}  // namespace testsupport
