/*
 * Gives tests of the match description a complete process-wide setting and a way to see what the
 * code under test did to it. GameInfoEnvironment installs its own members as the mod and the
 * network for one test, so code that goes through Net::NetworkManager ends in m_match. That one
 * object answers as match interface and as user service. Tests shape the match by setting its
 * public fields or through AddPeer and AddSlot before they call the code. Slot writes that come
 * back land in randomChoices and resetSlots and leave the match as it was, so a later read still
 * gives the prepared state.
 */
#pragma once

// Fixtures for the match description tests: a game mod with three races, its options and win
// conditions, a world with scenario lists, and an online match served from memory that
// records every write the builders make to it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/debug/tracehandlers.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/nomatch.h"
#include "support/wincondition.h"

namespace gameinfotest
{
// A station of the match: its id and whether it hosts and is this machine.
inline Net::StationInfo MakeStation(uint64_t stationID, bool isHost, bool isLocal)
{
    // Fields other than these three keep the defaults of Net::StationInfo.
    Net::StationInfo station;
    station.stationID = stationID;
    station.isHost = isHost;
    station.isLocal = isLocal;
    return station;
}

// Changes the front end's options that the match carries as its options text.
template <typename Edit>
void EditOptions(Net::MatchInfo& match, Edit edit)
{
    // The options exist in the match only as text, so they are parsed, edited and written back as
    // a whole. The callable has to take Net::MatchOptions by reference; one that takes a copy
    // compiles but changes nothing.
    Net::MatchOptions options = Net::MatchOptions::Of(match.options);
    edit(options);
    match.options = options.ToText();
}

// The race ids have gaps and differ from the order in which SetUp adds the races: kVesk is second
// in the list but has id 7. Code that mixes up list index and id therefore gives a visibly wrong
// answer.
constexpr uint8_t kOrdovars = 3;
constexpr uint8_t kVesk = 7;
constexpr uint8_t kThallic = 9;
// Four characters packed with the first in the highest byte: 0x47 is 'G' and 0x44 is 'D'.
constexpr uint32_t kOptionSpeed = 0x47535044;      // 'GSPD', five values
constexpr uint32_t kOptionResources = 0x52535354;  // 'RSST', two values
constexpr uint32_t kWinAnnihilate = 5;
constexpr uint32_t kWinPoints = 7;
// Installed with an empty name and an empty title, for the case of a known id that has no text to
// show.
constexpr uint32_t kWinNameless = 9;
constexpr const char* kKnownBadge = "data:art\\badges\\units\\skull";

// The display name is the same whatever the path, so tests tell scenarios apart by path and player
// limit, not by name.
inline ScenarioInfo MakeScenario(const std::string& path, int32_t maxPlayers)
{
    ScenarioInfo scenario;
    scenario.SetPath(path);
    scenario.SetMaxPlayers(maxPlayers);
    scenario.SetFileType(1);
    scenario.SetName(u"Ashen Ridge");
    return scenario;
}

// Collects trace lines while alive.
class TraceCapture
{
public:
    TraceCapture()
        : m_id(dbTrace::AddHandler([this](const char* line) { m_lines.emplace_back(line); }))
    {
    }
    // The installed handler holds a raw pointer to this object, so it has to go before the object
    // does.
    ~TraceCapture() { dbTrace::RemoveHandler(m_id); }
    // A copy would share the handler id and remove it a second time, while new lines went on
    // arriving at the original.
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // Looks for the text inside single lines; a text spread over two trace lines is not found.
    bool Contains(const std::string& text) const
    {
        for (const std::string& line : m_lines)
        {
            if (line.find(text) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }
    // The handler stays installed, so a test can clear and then look at what the next call alone
    // traces.
    void Clear() { m_lines.clear(); }

private:
    int m_id;
    std::vector<std::string> m_lines;
};

// The online match of the tests; writes are recorded, not applied.
class FakeMatchInterface : public Net::NoMatch, public Net::UserService
{
public:
    struct Peer
    {
        uint64_t userID = 0;
        Net::StationInfo info;
    };

    bool CopyMatchInfo(Net::MatchInfo& out) const override
    {
        out = match;
        return true;
    }
    bool IsHost() const override { return host; }
    // Leaves isHost as the caller had it, unlike GetLocalStation, which fills it from `host`.
    bool GetLocalPeer(Net::StationInfo& out) const override
    {
        out.stationID = localStation;
        out.isLocal = true;
        return true;
    }
    // The first entry with the user id wins. For an unknown user `out` stays untouched and the
    // answer is false.
    bool GetPeerInfo(uint64_t userID, Net::StationInfo& out) const override
    {
        for (const Peer& peer : peers)
        {
            if (peer.userID == userID)
            {
                out = peer.info;
                return true;
            }
        }
        return false;
    }
    bool GetLocalStation(Net::StationInfo& out) const override
    {
        out.stationID = localStation;
        out.isLocal = true;
        out.isHost = host;
        return true;
    }
    bool GetMembers(std::vector<Net::MatchPlayerInfo>& out) const override
    {
        out = members;
        return true;
    }
    void SetSlotRandomRaceAndHero(int32_t slotIndex, uint8_t raceID, uint8_t heroIndex) override
    {
        randomChoices.push_back({slotIndex, raceID, heroIndex});
    }
    void ResetSlot(int32_t slotIndex) override { resetSlots.push_back(slotIndex); }
    uint64_t GetLocalUserID() const override { return localUser; }

    // A person on a station; `local` marks this machine.
    void AddPeer(uint64_t userID, uint64_t station, bool local)
    {
        // isHost stays at its default here; a test that needs a hosting peer sets it in `peers`
        // afterwards.
        Net::StationInfo info;
        info.stationID = station;
        info.isLocal = local;
        peers.push_back(Peer{userID, info});
    }
    // Appends a slot record numbered in list order.
    Net::MatchSlotInfo& AddSlot(int32_t status, uint64_t userID, uint8_t team, uint8_t race,
                                uint8_t hero, std::u16string name)
    {
        Net::MatchSlotInfo slot;
        // The size before the append is the index, so the first slot is 0 and the next 1.
        slot.slotIndex = static_cast<int32_t>(match.slots.size());
        slot.status = status;
        slot.userID = userID;
        slot.teamID = team;
        slot.raceID = race;
        slot.factionID = hero;
        slot.name = std::move(name);
        match.slots.push_back(slot);
        // The reference points into the vector, so a further AddSlot may invalidate it. Finish
        // editing one slot before adding another.
        return match.slots.back();
    }
    bool Wrote() const { return !randomChoices.empty() || !resetSlots.empty(); }

    struct RandomChoice
    {
        int32_t slot;
        uint8_t race;
        uint8_t hero;
    };

    Net::MatchInfo match;
    std::vector<Peer> peers;
    std::vector<Net::MatchPlayerInfo> members;
    bool host = true;
    uint64_t localStation = 0x1000;
    uint64_t localUser = 0;
    std::vector<RandomChoice> randomChoices;
    std::vector<int32_t> resetSlots;
};

// Does not own the service, which has to outlive it; both getters hand out the same object.
class FakeNetworkManager : public Net::NetworkManager
{
public:
    explicit FakeNetworkManager(FakeMatchInterface& service) : m_service(&service) {}
    Net::MatchInterface* GetMatchInterface() override { return m_service; }
    Net::UserService* GetUserService() override { return m_service; }

private:
    FakeMatchInterface* m_service;
};

// Installs the game mod, the world, the team colours and the online match for one test.
class GameInfoEnvironment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hero lists have three, two and one entries, so a hero index of 2 exists for
        // kOrdovars alone and an index of 1 is already out of range for kThallic.
        m_mod.AddRace(RaceBlueprint{kOrdovars, "ordovars", "", {"warlord", "seer", "reaver"}});
        m_mod.AddRace(RaceBlueprint{kVesk, "vesk", "vesk_alt", {"archon", "herald"}});
        m_mod.AddRace(RaceBlueprint{kThallic, "thallic", "", {"magos"}});
        m_mod.AddWinCondition(
            testsupport::WinCondition(kWinAnnihilate, "annihilate", u"Annihilation"));
        m_mod.AddWinCondition(testsupport::WinCondition(kWinPoints, "points", u"Control Points"));
        m_mod.AddWinCondition(testsupport::WinCondition(kWinNameless, "", u""));
        // The mod is a member of the fixture, so TearDown has to clear this pointer before the
        // fixture ends.
        ModSetup::SetInstance(&m_mod);

        WorldManager::Create();
        WorldManager& world = *WorldManager::Instance();
        // One scenario goes into each of five lists, so the path of a found scenario tells which
        // list it came from.
        world.AddScenario(WorldManager::ScenarioList::Multiplayer,
                          MakeScenario("Data:Maps/PvP/ashen_ridge", 8));
        world.AddScenario(WorldManager::ScenarioList::TestAndMultiplayer,
                          MakeScenario("Data:Maps/Test/proving_ground", 4));
        world.AddScenario(WorldManager::ScenarioList::FreeForAll,
                          MakeScenario("Data:Maps/FreeForAll/crucible", 8));
        world.AddScenario(WorldManager::ScenarioList::Bastion,
                          MakeScenario("Data:Maps/Bastion/last_wall", 4));
        world.AddScenario(WorldManager::ScenarioList::Campaign,
                          MakeScenario("Data:Maps/Campaign/gate_of_ash", 4));

        TeamColourManager::Create();
        TeamColourManager::Instance()->AddBadge(kKnownBadge);
        Net::NetworkManager::InstallForTests(&m_network);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, the network first, so nothing installed later
        // outlives what was there before it.
        Net::NetworkManager::InstallForTests(nullptr);
        TeamColourManager::Destroy();
        WorldManager::Destroy();
        ModSetup::SetInstance(nullptr);
    }

    ModSetup m_mod;
    FakeMatchInterface m_match;
    // Declared after m_match because it takes that member's address when it is constructed.
    FakeNetworkManager m_network{m_match};
};

// A valid single-player skirmish: a local human on team 0 and a computer on team 1.
inline GameInfo MakeSkirmish()
{
    GameInfo info;
    info.SetGameType(GT_SINGLEPLAYER_SKIRMISH);
    // The limit is 2 here, while SetUp registers the same path with 8, so a test can see whether a
    // limit came from the description or from the world.
    info.SetScenario(MakeScenario("Data:Maps/PvP/ashen_ridge", 2));
    info.SetPlayerCount(2);
    GameInfo::PlayerInfo& human = info.GetPlayer(0);
    human.kind = GameInfo::LocalHuman;
    human.name = u"Iri";
    human.raceName = "ordovars";
    human.ready = true;
    GameInfo::PlayerInfo& computer = info.GetPlayer(1);
    computer.kind = GameInfo::LocalComputer;
    computer.raceName = "vesk";
    computer.team = 1;
    return info;
}
}  // namespace gameinfotest
