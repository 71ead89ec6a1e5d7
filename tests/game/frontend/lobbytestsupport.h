/*
 * Feeds the lobby and hero tests from plain data: a test fills the match, its members and the
 * heroes, and the code under test reads them through the network, hero and world singletons. The
 * slot writes overridden here do nothing, so the match changes only when the test changes it. The
 * environment's SetUp installs these sources with the maps and texts, and TearDown removes them
 * again before its members, to which the hooks point, are destroyed.
 */
#pragma once

// The online match, the maps, races and localised texts of the lobby and hero tests.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "formtestsupport.h"
#include "game/game/src/frontend/scaleformfrontend/herodisplay.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/mod/modsetup.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/nomatch.h"

namespace lobbytest
{
// The match of a test: what it holds is what the match service answers.
class FakeMatch : public Net::NoMatch, public Net::UserService
{
public:
    // Outside a match the call fails and `out` is left as it was; clearing `inMatch` puts the
    // player there.
    bool CopyMatchInfo(Net::MatchInfo& out) const override
    {
        if (!inMatch)
        {
            return false;
        }
        out = match;
        return true;
    }
    bool IsHost() const override { return host; }
    // This query and the two below report nothing found even after AddMember has added a local
    // station; the stations are seen only through CopyMatchInfo.
    bool GetLocalPeer(Net::StationInfo&) const override { return false; }
    bool GetPeerInfo(uint64_t, Net::StationInfo&) const override { return false; }
    bool GetLocalStation(Net::StationInfo&) const override { return false; }
    // Unlike CopyMatchInfo this fills `out` even outside a match, so the caller must go by the
    // return value.
    bool GetMembers(std::vector<Net::MatchPlayerInfo>& out) const override
    {
        out = members;
        return inMatch;
    }
    void SetSlotRandomRaceAndHero(int32_t, uint8_t, uint8_t) override {}
    void ResetSlot(int32_t) override {}
    uint64_t GetLocalUserID() const override { return localUser; }

    // Appends a slot numbered in list order.
    Net::MatchSlotInfo& AddSlot(int32_t status, uint64_t user, uint8_t team,
                                std::u16string name = {})
    {
        Net::MatchSlotInfo slot;
        slot.slotIndex = static_cast<int32_t>(match.slots.size());
        slot.status = status;
        slot.userID = user;
        slot.teamID = team;
        slot.name = std::move(name);
        match.slots.push_back(std::move(slot));
        // The reference holds only until the next AddSlot, which may move the slots in memory.
        return match.slots.back();
    }
    // The free-for-all kind of the match's options: the victory condition of that kind.
    void SetKind(int32_t kind)
    {
        // The options are stored as text, so they are parsed, changed in one field and written
        // back, which keeps the options already set.
        Net::MatchOptions options = Net::MatchOptions::Of(match.options);
        options.winConditionIndex = kind;
        match.options = options.ToText();
    }
    // A member on its own station, holding a slot of `slotStatus`; `isHost` marks the host's
    // station.
    void AddMember(uint64_t user, uint64_t station, bool isHost,
                   int32_t slotStatus = Net::kSlotPlayer)
    {
        Net::MatchPlayerInfo member;
        member.userID = user;
        member.stationID = station;
        // Only the member's own slot status is set. The match's slot list is not touched, so a
        // slot for this user needs its own AddSlot.
        member.slot.status = slotStatus;
        members.push_back(member);
        Net::StationInfo record;
        record.stationID = station;
        record.isHost = isHost;
        // Decided when the member is added, so localUser has to be set first.
        record.isLocal = user == localUser;
        // The station gets its own copy of the member; a later change to `members` does not reach
        // it.
        record.players.push_back(member);
        match.stations.push_back(std::move(record));
    }

    bool inMatch = true;
    bool host = false;
    uint64_t localUser = 0;
    Net::MatchInfo match;
    std::vector<Net::MatchPlayerInfo> members;
};

// Answers for both services with the test's match, held by pointer and not owned, so the match
// must outlive it.
class FakeNetwork : public Net::NetworkManager
{
public:
    explicit FakeNetwork(FakeMatch& match) : m_match(&match) {}
    Net::MatchInterface* GetMatchInterface() override { return m_match; }
    Net::UserService* GetUserService() override { return m_match; }

private:
    FakeMatch* m_match;
};

// Heroes of the tests' races and of the survival mode.
class FakeHeroes : public FEHelpers::HeroListSource
{
public:
    // The race is an index into `races`; past the end the call fails and `out` is unchanged.
    bool GetRaceDisplayName(uint8_t race, std::u16string& out) const override
    {
        if (race >= races.size())
        {
            return false;
        }
        out = races[race].first;
        return true;
    }
    // An unknown race empties the list, so heroes of a race asked for earlier do not linger in
    // `out`.
    void GetRaceHeroList(uint8_t race, FEHelpers::HeroDisplayList& out) const override
    {
        out = race < races.size() ? races[race].second : FEHelpers::HeroDisplayList();
    }
    void GetSurvivalHeroList(FEHelpers::HeroDisplayList& out) const override { out = survival; }
    bool IsSurvivalModeActive() const override { return survivalActive; }
    std::string GetRaceName(uint8_t race) const override
    {
        return race < names.size() ? names[race] : std::string();
    }
    // The reverse of GetRaceName, by exact spelling: "vesk" gives 1, and a name not in the list
    // gives 255.
    uint8_t GetRaceIndex(std::string_view name) const override
    {
        for (size_t i = 0; i < names.size(); ++i)
        {
            if (names[i] == name)
            {
                return static_cast<uint8_t>(i);
            }
        }
        return 255;
    }
    std::string GetRaceIconName(uint8_t race) const override
    {
        // Built from the internal name, not the display name: race 0 gives "races/ordovars".
        return race < names.size() ? "races/" + names[race] : std::string();
    }

    static FEHelpers::HeroDisplay Hero(std::u16string name, std::string image)
    {
        FEHelpers::HeroDisplay hero;
        hero.name = std::move(name);
        hero.image = std::move(image);
        return hero;
    }

    // Indexed by race, as `names` is; a test that changes one has to keep the other in the same
    // order.
    std::vector<std::pair<std::u16string, FEHelpers::HeroDisplayList>> races;
    std::vector<std::string> names{"ordovars", "vesk"};
    FEHelpers::HeroDisplayList survival;
    bool survivalActive = false;
};

// Sets path, player limit and file type only; the scenario's other properties keep their defaults.
inline ScenarioInfo MakeScenario(const std::string& path, int32_t maxPlayers)
{
    ScenarioInfo scenario;
    scenario.SetPath(path);
    scenario.SetMaxPlayers(maxPlayers);
    scenario.SetFileType(1);
    return scenario;
}

// Installs the match, two maps (8 and 6 players), the heroes and the texts for one test.
class LobbyEnvironment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager must exist before maps can be added. TearDown destroys it, so a test's maps
        // do not reach the next test.
        WorldManager::Create();
        WorldManager::Instance()->AddScenario(WorldManager::ScenarioList::Multiplayer,
                                              MakeScenario("Data:Maps/PvP/ashen_ridge", 8));
        // This map goes into a different list from the first, so a screen that reads only one list
        // shows only one of them.
        WorldManager::Instance()->AddScenario(WorldManager::ScenarioList::TestAndMultiplayer,
                                              MakeScenario("Data:Maps/Test/six_wells", 6));
        Net::NetworkManager::InstallForTests(&m_network);
        // The position is the race: index 0 has three heroes and index 1 has one, in step with
        // `names`.
        heroes.races = {
            {u"Ordovars",
             {FakeHeroes::Hero(u"Warlord", "heroes/warlord"),
              FakeHeroes::Hero(u"Seer", "heroes/seer"),
              FakeHeroes::Hero(u"Reaver", "heroes/reaver")}},
            {u"Vesk", {FakeHeroes::Hero(u"Archon", "heroes/archon")}},
        };
        FEHelpers::HeroListSource::SetInstance(&heroes);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(loc::StringTableSource::Compile(kTexts, bytes, &error)) << error;
        ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "lobbytest", &error)) << error;
        // The match names its map by the last part of the scenario's path, without the folders.
        match.match.mapName = u"ashen_ridge";
    }
    void TearDown() override
    {
        // Each hook set in SetUp is undone here, since the network and hero pointers lead to
        // members that die with the fixture.
        Localizer::ResUnload("lobbytest");
        FEHelpers::HeroListSource::SetInstance(nullptr);
        Net::NetworkManager::InstallForTests(nullptr);
        WorldManager::Destroy();
    }

    // One text a line, as ID, tab and text; %1% and %2% are filled by position.
    static constexpr const char* kTexts =
        "9098816\tYour team\n9098817\tEnemy team\n555011\tOpen\n1305\tOpen seat\n"
        "555010\tClosed\n555035\tEasy\n555036\tStandard\n555037\tHard\n555038\tBrutal\n"
        "9109788\tRank %1%\n9102408\tRank\n9099222\tRandom\n9066537\tWaiting\n"
        "9120477\tLevel %1%\n9122825\tNext %1%\n9086278\t(%1%)\n38254\t%1%/%2%\n";

    FakeMatch match;
    // Declared after `match`, whose address it keeps, so it is destroyed first.
    FakeNetwork m_network{match};
    FakeHeroes heroes;
};
}  // namespace lobbytest
