#pragma once

// The match of the post-game tests: Ann (the local player, 101) and Bo (a player on another
// machine, 202), optionally followed by a computer, in the game-mod set-up and the match
// description; an online account of Ann, a connected match and a relationship service.

#include <cstdint>

#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/gamemod/mod/modsetup.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/nomatch.h"

namespace postgametest
{
constexpr uint64_t kAnn = 101;
constexpr uint64_t kBo = 202;

class Account : public Net::LocalAccount
{
public:
    Account() : LocalAccount({}) {}
    bool IsConnected() const override { return online; }
    bool GetProfileInfo(int32_t controller, Net::ProfileInfo& out) const override
    {
        out = Net::ProfileInfo();
        out.userID = kAnn;
        out.name = u"Ann";
        return controller == 0;
    }
    bool online = true;
};

class Match : public Net::NoMatch
{
public:
    bool IsConnected() const override { return connected; }
    bool connected = true;
};

class Relationships : public Net::RelationshipInterface
{
public:
    int32_t GetRelationship(uint64_t) const override { return 0; }
    void SendNotification(uint64_t, int32_t, bool) override {}
};

class Network : public Net::NetworkManager
{
public:
    Net::AccountInterface* GetAccountInterface() override { return &account; }
    Net::MatchInterface* GetMatchInterface() override { return &match; }
    Net::RelationshipInterface* GetRelationshipInterface() override { return &relationships; }

    Account account;
    Match match;
    Relationships relationships;
};

// Ann and Bo (player ids 1000 and 1001), then with `computer` the computer "Bot" (1002), in
// set-up order; an online match whose statistics were read.
inline void FillMatch(ModSetup& setup, GameInfo& match, bool computer)
{
    const size_t count = computer ? 3 : 2;
    const char16_t* names[] = {u"Ann", u"Bo", u"Bot"};
    const GameInfo::PlayerKind kinds[] = {GameInfo::LocalHuman, GameInfo::RemoteHuman,
                                          GameInfo::LocalComputer};
    const uint64_t users[] = {kAnn, kBo, 0};
    setup.SetSlotCount(count);
    match.SetPlayerCount(count);
    std::vector<ModPlayerMapEntry> map;
    for (size_t i = 0; i < count; ++i)
    {
        setup.SetSlotName(i, names[i]);
        if (users[i] != 0)
        {
            setup.SetSlotOnlineId(i, 0, static_cast<uint32_t>(users[i]));
        }
        else
        {
            setup.SetSlotComputer(i);
        }
        map.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(1000 + i), 0});
        GameInfo::PlayerInfo& player = match.GetPlayer(i);
        player.kind = kinds[i];
        player.name = names[i];
        player.userId = users[i];
        player.playerId = static_cast<int32_t>(1000 + i);
    }
    setup.SetPlayerMap(map);
    match.SetMatchFlag(true);
    match.SetPlayerStatsRead(true);
}
}  // namespace postgametest
