/*
 * Checks how the player limit of a match's map is found from the network's match description and
 * the name of the running scenario. FakeNetwork hands out one FakeMatch, whose description and
 * answer each case sets before the lookup. The scenarios are added once, to four lists of one
 * WorldManager, and shared by all cases. The fake network is a local object, so it is uninstalled
 * before the test ends, and the last lookup runs without it.
 */
#include "game/gameengine/matchscenarioplayers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gameengine/scenarioinfo.h"
#include "game/gameengine/worldmanager.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/nomatch.h"

namespace
{
class FakeMatch final : public Net::NoMatch
{
public:
    // The description is filled in even when the answer is false, so the case without a match but
    // with "ridge" shows that the answer decides, not the name.
    bool CopyMatchInfo(Net::MatchInfo& out) const override
    {
        out = info;
        return hasMatch;
    }
    bool IsHost() const override { return false; }
    bool GetLocalPeer(Net::StationInfo&) const override { return false; }
    bool GetPeerInfo(uint64_t, Net::StationInfo&) const override { return false; }
    bool GetLocalStation(Net::StationInfo&) const override { return false; }
    bool GetMembers(std::vector<Net::MatchPlayerInfo>&) const override { return false; }
    void SetSlotRandomRaceAndHero(int32_t, uint8_t, uint8_t) override {}
    void ResetSlot(int32_t) override {}

    Net::MatchInfo info;
    bool hasMatch = false;
};

class FakeNetwork final : public Net::NetworkManager
{
public:
    Net::MatchInterface* GetMatchInterface() override { return &match; }
    Net::UserService* GetUserService() override { return nullptr; }
    FakeMatch match;
};

ScenarioInfo Scenario(const char* path, int32_t players)
{
    ScenarioInfo scenario;
    scenario.SetPath(path);
    scenario.SetMaxPlayers(players);
    return scenario;
}

// The match description's map name comes first, the running scenario second; free-for-all
// maps before player-versus-player maps, the test maps last and without letter case.
TEST(MatchScenarioPlayers, ByMatchMapThenRunningScenario)
{
    WorldManager worlds;
    using List = WorldManager::ScenarioList;
    // "ridge" is in two lists, and the multiplayer one with 4 players is added first. The expected
    // 6 therefore comes from the order of the lists, not from the order of adding.
    worlds.AddScenario(List::Multiplayer, Scenario("data:maps\\pvp\\ridge", 4));
    worlds.AddScenario(List::FreeForAll, Scenario("data:maps\\freeforall\\ridge", 6));
    worlds.AddScenario(List::Multiplayer, Scenario("data:maps\\pvp\\ford", 2));
    worlds.AddScenario(List::TestAndMultiplayer, Scenario("data:maps\\test\\Sandbox", 8));
    worlds.AddScenario(List::Campaign, Scenario("data:maps\\campaign\\vigil", 3));
    FakeNetwork network;
    Net::NetworkManager::InstallForTests(&network);
    // An empty map name in a match falls back to the running "ford" and gives 2, but the unknown
    // name "nowhere" does not fall back and gives 0. "vigil" is in the campaign list alone, which
    // is not searched, so it gives 0 as well.
    struct Case
    {
        bool hasMatch;
        const char16_t* mapName;
        const char* running;
        int32_t players;
    } cases[] = {
        {true, u"ridge", "ford", 6},  {true, u"ford", "", 2},        {true, u"", "ford", 2},
        {false, u"ridge", "ford", 2}, {false, u"", "SANDBOX", 8},    {false, u"", "vigil", 0},
        {false, u"", "", 0},          {true, u"nowhere", "ford", 0},
    };
    for (const Case& c : cases)
    {
        network.match.hasMatch = c.hasMatch;
        network.match.info.mapName = c.mapName;
        EXPECT_EQ(GetMatchScenarioMaxPlayers(worlds, c.running), c.players) << c.running;
    }
    Net::NetworkManager::InstallForTests(nullptr);
    // With no network installed the running scenario's name is still looked up.
    EXPECT_EQ(GetMatchScenarioMaxPlayers(worlds, "ridge"), 6);
}
}  // namespace
