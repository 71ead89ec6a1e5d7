// The game mod's set-up: race and win-condition lookups, the option table, slots, the
// start-position assignment and the saved player map, the sync token, and
// the team-colour manager's chapter and badge checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "engine/corvane/player.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/localizer/locstring.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modme.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
// Player ids in these tests count up from this value, so the tables below can hold small offsets
// and add it back when they compare.
constexpr uint32_t kBase = Player::Base_PlayerID;

// Builds the data most tests here start from. The race ids (3 and 7) differ from their indexes (0
// and 1), so a lookup that mixes up id and index fails. Returned by value, so a test can change
// its copy freely.
ModSetup MakeMod()
{
    ModSetup mod;
    mod.AddRace(RaceBlueprint{3, "Ordovars", "", {"warlord"}});
    mod.AddRace(RaceBlueprint{7, "vesk", "Veskari", {}});
    ModWinCondition annihilate;
    annihilate.crc = 5;
    annihilate.name = "annihilate";
    annihilate.path = "DATA:wc/annihilate.vesk";
    annihilate.title = u"Annihilation";
    annihilate.winMessage = u"Won";
    annihilate.loseMessage = u"Lost";
    annihilate.description = u"Destroy all";
    annihilate.primaryColour = 0xFF102030u;
    annihilate.secondaryColour = 0xFF405060u;
    mod.AddWinCondition(annihilate);
    // This second win condition has only a checksum. Its empty name at index 1 lets the lookup
    // test compare a blank entry with an index out of range.
    ModWinCondition unnamed;
    unnamed.crc = 9;
    mod.AddWinCondition(unnamed);
    // Runs after the tables are filled. The lookup tests still find the races and win conditions
    // afterwards, so a reset keeps those tables, while options go back to their defaults and slots
    // are dropped.
    mod.Reset();
    return mod;
}

// The mod's start brackets a match: the interface holder and the game event system exist
// from it to the stop, and only the mission editor's mode attaches the editor object.
TEST(ModSetup, StartAndStopBracketTheHolderAndTheEventSystem)
{
    // The editor round comes second, so it also shows that a start works again after a stop, and
    // that the stop clears an editor flag that was really set.
    for (const bool editor : {false, true})
    {
        ModSetup::StartMod(nullptr, editor);
        EXPECT_NE(ModGameInterface::Instance(), nullptr);
        EXPECT_NE(GameEventSys::Instance(), nullptr);
        EXPECT_EQ(ModME::Instance() != nullptr, editor);
        EXPECT_EQ(ModSetup::IsMissionEditorMode(), editor);
        ModSetup::StopMod();
        EXPECT_EQ(ModGameInterface::Instance(), nullptr);
        EXPECT_EQ(GameEventSys::Instance(), nullptr);
        EXPECT_EQ(ModME::Instance(), nullptr);
        EXPECT_FALSE(ModSetup::IsMissionEditorMode());
    }
}

TEST(ModSetup, RaceLookups)
{
    const ModSetup mod = MakeMod();
    // Names match without regard to case. Race 3 has an empty third field and is found by its
    // second, "Ordovars"; race 7 is found by its third, "Veskari", although GetRaceName returns
    // its second, "vesk".
    EXPECT_EQ(mod.GetRaceIDByName("ordovars"), 3);
    EXPECT_EQ(mod.GetRaceIDByName("VESKARI"), 7);
    EXPECT_EQ(mod.GetRaceIDByName("chaos"), ModSetup::kUnknownRace);
    EXPECT_EQ(mod.GetRaceIDAt(0), 3);
    // With two races the valid indexes are 0 and 1, so 2 is the first one out of range and gives
    // the same answer as an unknown name.
    EXPECT_EQ(mod.GetRaceIDAt(2), ModSetup::kUnknownRace);
    EXPECT_EQ(mod.GetRaceIndex(7), 1);
    EXPECT_EQ(mod.GetRaceIndex(8), -1);
    EXPECT_EQ(mod.GetRaceName(7), "vesk");
    EXPECT_EQ(mod.GetRaceName(8), "Unknown_Race");
    ASSERT_NE(mod.GetRaceBlueprint(3), nullptr);
    EXPECT_EQ(mod.GetRaceBlueprint(3)->heroes.size(), 1u);
}

TEST(ModSetup, OptionTable)
{
    ModSetup mod = MakeMod();
    // An option ID packs four ASCII characters with the first in the high byte: 0x47, 0x53, 0x50,
    // 0x44 are G, S, P, D. The calls that take an ID use this form; GetOption takes the enum value
    // instead.
    const uint32_t gspd = 0x47535044;
    EXPECT_EQ(ModSetup::GetOptionID(0), 0x41494446u);  // AIDF
    // An index past the end of the option table gives 0 instead of an ID.
    EXPECT_EQ(ModSetup::GetOptionID(7), 0u);
    EXPECT_EQ(mod.GetOption(Option_cheats), 1);
    EXPECT_EQ(mod.GetOption(Option_startLocation), 1);
    EXPECT_EQ(mod.GetOption(Option_gameSpeed), 2);
    EXPECT_EQ(mod.GetOption(Option_victoryPointTicker), 1);
    EXPECT_EQ(ModSetup::GetOptionValueCount(gspd), 5u);
    EXPECT_TRUE(ModSetup::IsOptionValueValid(gspd, 4));
    EXPECT_FALSE(ModSetup::IsOptionValueValid(gspd, 5));
    EXPECT_FALSE(ModSetup::IsOptionValueValid(gspd, -1));

    mod.SetOption(gspd, 4);
    EXPECT_EQ(mod.GetOption(Option_gameSpeed), 4);
    // An out-of-range value is ignored, neither clamped nor replaced by the default. The option
    // was moved off its default of 2 first, so reading 4 afterwards proves the old choice was
    // kept.
    mod.SetOption(gspd, 5);  // five values, 0 to 4
    EXPECT_EQ(mod.GetOption(Option_gameSpeed), 4);
    {
        // The setter, the value count and the default each warn once about the unknown ID, which
        // makes three. The warning spells the ID as its four characters, and both getters return
        // 0.
        testsupport::TraceCapture trace;
        mod.SetOption(0x58595A57, 1);  // XYZW
        EXPECT_EQ(ModSetup::GetOptionValueCount(0x58595A57), 0u);
        EXPECT_EQ(ModSetup::GetOptionDefault(0x58595A57), 0u);
        EXPECT_EQ(trace.Count("Warning: option ID not found (XYZW)"), 3u);
    }
    // The text starts out non-empty so that the check can tell a cleared string from an untouched
    // one; value 9 is past the five that exist.
    LocString text(u"stale");
    ModSetup::GetOptionValueText(text, gspd, 9);
    EXPECT_TRUE(text.IsEmpty());

    mod.Reset();
    EXPECT_EQ(mod.GetOption(Option_gameSpeed), 2);
}

TEST(ModSetup, SlotsStartAsHumansOnTheirOwnTeamOfTheSampleRace)
{
    ModSetup mod = MakeMod();
    mod.SetSlotCount(2);
    // The slot default looks for a race named "ordovar". The fixture only has "Ordovars", with an
    // s, which does not match, so the slot falls back to race 0.
    EXPECT_EQ(mod.GetRecord().slots[0].Race, 0) << "no racebps\\ordovar: race 0";
    mod.AddRace(RaceBlueprint{4, "ORDOVAR", "", {}});
    // Setting the same count again fills the slots afresh, and the race added just above is now
    // picked up. Slot changes therefore have to come after this call, or they are lost.
    mod.SetSlotCount(2);
    mod.SetSlotComputer(1);
    mod.SetSlotRaceByName(1, "Veskari");
    mod.SetSlotName(5, u"nobody");  // no such slot
    // The two numbers are the high and low 32 bits of one 64-bit id: 1 and 2 give (1 << 32) | 2 =
    // 0x100000002.
    mod.SetSlotOnlineId(0, 1, 2);
    const auto& slots = mod.GetRecord().slots;
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_TRUE(slots[0].Human);
    EXPECT_EQ(slots[0].Race, 4);
    EXPECT_EQ(slots[0].Team, 0u);
    // A new slot has no hero chosen, which is stored as -1 because 0 would be a valid index.
    EXPECT_EQ(slots[0].HeroIndex, -1);
    EXPECT_EQ(slots[0].OnlineId, 0x100000002u);
    EXPECT_FALSE(slots[1].Human);
    EXPECT_EQ(slots[1].Team, 1u);
    EXPECT_EQ(slots[1].Race, 7);
    EXPECT_TRUE(mod.Reset());
    EXPECT_TRUE(mod.GetRecord().slots.empty());
}

TEST(ModSetup, WinConditionLookups)
{
    ModSetup mod = MakeMod();
    EXPECT_EQ(mod.FindWinConditionByCRC(5), 0);
    EXPECT_EQ(mod.FindWinConditionIndex("ANNIHILATE"), 0);
    {
        // Both searches report a miss with -1 and one trace each; the checksum is printed as a
        // plain number and the name in quotes.
        testsupport::TraceCapture trace;
        EXPECT_EQ(mod.FindWinConditionByCRC(6), -1);
        EXPECT_EQ(mod.FindWinConditionIndex("points"), -1);
        EXPECT_EQ(trace.Count("MOD -- Could not find win condition 6"), 1u);
        EXPECT_EQ(trace.Count("MOD -- Could not find win condition 'points'"), 1u);
    }
    // Index 1 exists but has no name, and index 2 does not exist. Both give an empty string, so a
    // caller cannot tell the two apart from the name alone.
    EXPECT_EQ(mod.GetWinConditionName(1), "");
    EXPECT_EQ(mod.GetWinConditionName(2), "");
    EXPECT_EQ(mod.GetWinConditionPath(0), "DATA:wc/annihilate.vesk");
    EXPECT_EQ(mod.GetWinConditionCRC(0), 5u);
    EXPECT_EQ(mod.GetWinConditionCRC(-1), 0u);
    using TextGetter = void (ModSetup::*)(std::u16string&, int32_t) const;
    // Member pointers let one loop put the four text getters through the same checks: index 3 is
    // out of range and must clear the old text, then index 0 must fill in the real one.
    const std::pair<TextGetter, std::u16string> texts[] = {
        {&ModSetup::GetWinConditionTitle, u"Annihilation"},
        {&ModSetup::GetWinConditionWinMessage, u"Won"},
        {&ModSetup::GetWinConditionLoseMessage, u"Lost"},
        {&ModSetup::GetWinConditionDescription, u"Destroy all"}};
    for (const auto& [getter, expected] : texts)
    {
        std::u16string text = u"stale";
        (mod.*getter)(text, 3);
        EXPECT_EQ(text, u"");
        (mod.*getter)(text, 0);
        EXPECT_EQ(text, expected);
    }
    // Seven is neither of the colours set in the fixture, so finding it again proves that nothing
    // was written. This differs from the text getters, which clear their output on a bad index.
    uint32_t primary = 7;
    uint32_t secondary = 7;
    mod.GetWinConditionPrimaryColour(primary, 2);
    mod.GetWinConditionSecondaryColour(secondary, -1);
    EXPECT_EQ(primary, 7u) << "an index out of range leaves the colour alone";
    EXPECT_EQ(secondary, 7u);
    mod.GetWinConditionPrimaryColour(primary, 0);
    mod.GetWinConditionSecondaryColour(secondary, 0);
    EXPECT_EQ(primary, 0xFF102030u);
    EXPECT_EQ(secondary, 0xFF405060u);
}

TEST(ModSetup, WinConditionKindsFollowTheirNames)
{
    // Starts from an empty set-up, not the fixture, so that each condition's index equals its row
    // in the table below.
    ModSetup mod;
    // The first name holds both "ffa_solo" and "annihilate" and must give 2, so the free-for-all
    // part wins over the annihilation part, whose kind is 1. "FFA_Team" shows that case does not
    // matter.
    const std::pair<const char*, int32_t> cases[] = {
        {"ffa_solo_annihilate", 2}, {"FFA_Team", 3}, {"vp_control", 0}, {"annihilation", 1}};
    for (const auto& [name, kind] : cases)
    {
        ModWinCondition named;
        named.name = name;
        mod.AddWinCondition(named);
    }
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(mod.GetWinConditionKind(static_cast<int32_t>(i)), cases[i].second)
            << cases[i].first;
    }
    // An index out of range gives 0, the same kind as "vp_control" gets.
    EXPECT_EQ(mod.GetWinConditionKind(-1), 0);
    EXPECT_EQ(mod.GetWinConditionKind(4), 0);
}

// The start-position assignment over positions given directly.
struct SlotSpec
{
    // The team chosen in the front end, counted from 0. It picks a group of map positions by
    // order, so it need not equal the team number the map uses.
    uint32_t team;
    // The requested place, counted across teams with a fixed stride per team. For game type 4 the
    // stride is four, so 5 is team 1, place 1. For type 0x200 it is two, so 5 is team 2, place 1.
    uint32_t slotIndex;
};

// One row of the assignment table: the slots, the map's positions and the call's arguments, then
// the result, the trace and the player map they must produce.
struct AssignCase
{
    const char* name;
    int32_t gameType;
    std::vector<SlotSpec> slots;
    std::vector<int32_t> mapTeams;  // one per position; -1: none
    // The number of teams the match needs, passed straight to AssignStartPositions. Both the front
    // end's teams and the map's teams are checked against it.
    uint32_t expected;
    bool shuffle;
    bool ok;
    // Null means that the row checks no trace, not that none may appear.
    const char* trace;
    // (setup index, player offset from kBase, team) per entry
    std::vector<std::array<int32_t, 3>> map;
};

// Turns a list of map teams into start positions, where position k belongs to player kBase + k.
// The list order therefore decides which player each place stands for.
std::vector<ModStartPosition> Positions(const std::vector<int32_t>& mapTeams)
{
    std::vector<ModStartPosition> positions;
    for (size_t k = 0; k < mapTeams.size(); ++k)
    {
        ModStartPosition position;
        position.playerId = kBase + static_cast<uint32_t>(k);
        position.hasMapTeam = mapTeams[k] >= 0;
        // The field is unsigned, so -1 is raised to 0 before the cast; otherwise it would wrap to
        // 4294967295. hasMapTeam is what marks such a position as having no team.
        position.mapTeam = static_cast<uint32_t>(std::max(mapTeams[k], 0));
        positions.push_back(position);
    }
    return positions;
}

// Runs each row on a new set-up without shuffling. A bad team or position count fails the
// assignment, whereas a request that cannot be met, such as a duplicate place or one outside the
// team's range, still succeeds and seats players in place order.
TEST(ModSetupAssign, StartPositionTable)
{
    // In "requested slots fit", place 5 is team 1, place 1. Map teams {0, 0, 1, 1} give that team
    // positions 2 and 3, so the slot gets player offset 3. Place 9 lies outside team 1's range,
    // and then even team 0's valid swap is dropped for place order. With map teams 3 and 8, the
    // front end's teams 0 and 1 take those groups in order, and the entries carry the map's
    // numbers.
    const std::vector<AssignCase> cases = {
        {"1v1, two positions, no map teams",
         4,
         {{0, 0}, {1, 4}},
         {-1, -1},
         2,
         false,
         true,
         nullptr,
         {{0, 0, 0}, {1, 1, 1}}},
        {"three front-end teams for two",
         4,
         {{0, 0}, {1, 4}, {2, 8}},
         {-1, -1, -1},
         2,
         false,
         false,
         "Too many teams requested by the front end (3, expected 2)",
         {}},
        {"no positions",
         4,
         {{0, 0}},
         {},
         2,
         false,
         false,
         "No starting positions found on map",
         {}},
        {"fewer positions than teams, no map teams",
         4,
         {{0, 0}, {1, 4}},
         {-1},
         2,
         false,
         false,
         "Unexpected number of teams specified in map (0, expecting 2)",
         {}},
        {"three map teams for two",
         4,
         {{0, 0}, {1, 4}},
         {0, 1, 2},
         2,
         false,
         false,
         "Unexpected number of teams specified in map (3, expecting 2)",
         {}},
        {"front-end team past the map's groups",
         4,
         {{0, 0}, {5, 4}},
         {0, 1},
         2,
         false,
         false,
         "Not enough starting positions defined for the current teams (0, need 1)",
         {}},
        {"two for one position",
         4,
         {{0, 0}, {0, 1}, {1, 4}},
         {0, 1},
         2,
         false,
         false,
         "Not enough starting positions defined for the current teams (1, need 2)",
         {}},
        {"requested slots fit",
         4,
         {{0, 1}, {0, 0}, {1, 5}, {1, 4}},
         {0, 0, 1, 1},
         2,
         false,
         true,
         nullptr,
         {{0, 1, 0}, {1, 0, 0}, {2, 3, 1}, {3, 2, 1}}},
        {"a slot outside its team's range: place order",
         4,
         {{0, 1}, {0, 0}, {1, 4}, {1, 9}},
         {0, 0, 1, 1},
         2,
         false,
         true,
         nullptr,
         {{0, 0, 0}, {1, 1, 0}, {2, 2, 1}, {3, 3, 1}}},
        {"duplicate SlotIndex: place order",
         4,
         {{0, 1}, {0, 1}, {1, 4}},
         {0, 0, 1},
         2,
         false,
         true,
         "Two players request start slot 1",
         {{0, 0, 0}, {1, 1, 0}, {2, 2, 1}}},
        {"free-for-all fits by the pair's count",
         0x200,
         {{0, 1}, {1, 2}, {2, 5}},
         {0, 0, 1, 1, 2, 2},
         3,
         false,
         true,
         nullptr,
         {{0, 1, 0}, {1, 2, 1}, {2, 5, 2}}},
        {"free-for-all past its positions: place order",
         0x200,
         {{0, 0}, {1, 9}, {2, 4}},
         {0, 0, 1, 1, 2, 2},
         3,
         false,
         true,
         nullptr,
         {{0, 0, 0}, {1, 2, 1}, {2, 4, 2}}},
        {"six positions, two map teams",
         4,
         {{0, 0}, {1, 4}},
         {3, 3, 3, 8, 8, 8},
         2,
         false,
         true,
         nullptr,
         {{0, 0, 3}, {1, 3, 8}}},
    };
    for (const AssignCase& c : cases)
    {
        ModSetup mod = MakeMod();
        mod.SetGameType(c.gameType);
        // Must come before the loop below, because the slots have to exist before their team and
        // place can be set.
        mod.SetSlotCount(c.slots.size());
        for (size_t i = 0; i < c.slots.size(); ++i)
        {
            mod.SetSlotTeam(i, c.slots[i].team);
            mod.SetSlotIndex(i, c.slots[i].slotIndex);
        }
        // The prefix is given here, so the table's trace strings leave it out. Captures made
        // without one count the full line, prefix included.
        testsupport::TraceCapture trace("MOD -- ");
        EXPECT_EQ(mod.AssignStartPositions(Positions(c.mapTeams), c.expected, c.shuffle), c.ok)
            << c.name;
        if (c.trace != nullptr)
        {
            EXPECT_EQ(trace.Count(c.trace), 1u) << c.name;
        }
        std::vector<std::array<int32_t, 3>> got;
        for (const ModPlayerMapEntry& e : mod.GetRecord().playerMap)
        {
            // The base is subtracted so that the entry compares directly with the table's player
            // offset.
            got.push_back({static_cast<int32_t>(e.setupIndex),
                           static_cast<int32_t>(e.simID - kBase), e.simTeam});
        }
        // A failed row is judged only by its return value and trace; what is left in the player
        // map is not checked.
        if (c.ok)
        {
            EXPECT_EQ(got, c.map) << c.name;
        }
    }
}

TEST(ModSetupAssign, ShuffleIsFixedBySeed)
{
    // Runs one shuffled assignment for a seed and returns the player ids in entry order. Six
    // positions without map teams, split for two teams, make two groups of three: offsets 0 to 2
    // and 3 to 5.
    auto run = [](uint32_t seed)
    {
        ModSetup mod = MakeMod();
        mod.SetGameType(4);
        mod.SetRandomSeed(seed);
        mod.SetSlotCount(2);
        // Slot 1 is on team 1 by default, and place 4 is the first of that team's range.
        mod.SetSlotIndex(1, 4);
        EXPECT_TRUE(mod.AssignStartPositions(Positions({-1, -1, -1, -1, -1, -1}), 2, true));
        std::vector<uint32_t> ids;
        for (const ModPlayerMapEntry& e : mod.GetRecord().playerMap)
        {
            ids.push_back(e.simID);
        }
        return ids;
    };
    const std::vector<uint32_t> first = run(77);
    EXPECT_EQ(run(77), first);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0], first[1]);
    // Every seed keeps each slot inside one map-team group of three.
    std::set<std::vector<uint32_t>> seen;
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        const std::vector<uint32_t> ids = run(seed);
        // Dividing the offset by three gives the group: offsets 0 to 2 give 0 and 3 to 5 give 1.
        // The two slots must land in different groups, but the test does not say which team gets
        // which.
        EXPECT_NE((ids[0] - kBase) / 3, (ids[1] - kBase) / 3) << seed;
        seen.insert(ids);
    }
    // The seeds are fixed, so the count is the same on each run. Staying at four or fewer
    // different results over forty seeds would mean the shuffle hardly varies.
    EXPECT_GT(seen.size(), 4u) << "the shuffle draws different positions";
}

TEST(ModSetupAssign, CampaignAndSurvivalMapSlotByWorldPlayer)
{
    struct Case
    {
        int32_t gameType;
        size_t slots;
        size_t players;
        // The expected size of the player map: the smaller of slots and players, except that ten
        // of each under type 64 stop at eight.
        size_t entries;
    };
    // Bounded by the slots and the world's players; survival by eight as well.
    for (const Case& c : {Case{2, 3, 5, 3}, Case{2, 4, 2, 2}, Case{32, 2, 5, 2}, Case{32, 8, 3, 3},
                          Case{64, 10, 10, 8}})
    {
        ModSetup mod = MakeMod();
        mod.SetGameType(c.gameType);
        mod.SetSlotCount(c.slots);
        // The set-up is a local, so the shared pointer is cleared again before it goes out of
        // scope. The inner block makes the world end first, while the pointer is still set.
        ModSetup::SetInstance(&mod);
        {
            ModWorld world;
            for (size_t i = 0; i < c.players; ++i)
            {
                world.AddPlayer(world.CreateModPlayer(kBase + static_cast<uint32_t>(i)));
            }
            EXPECT_TRUE(mod.AssignPlayers(world));
            const auto& map = mod.GetRecord().playerMap;
            ASSERT_EQ(map.size(), c.entries) << c.gameType;
            for (size_t i = 0; i < map.size(); ++i)
            {
                // Slot i simply takes the world's player i, with no team. No start positions are
                // placed here, so these game types must not depend on them.
                EXPECT_EQ(map[i].setupIndex, i);
                EXPECT_EQ(map[i].simID, kBase + i);
                EXPECT_EQ(map[i].simTeam, ModSetup::kNoTeam);
            }
        }
        ModSetup::SetInstance(nullptr);
    }
}

TEST(ModSetupAssign, SkirmishWithoutMarkersFailsWithTheTrace)
{
    ModSetup mod = MakeMod();
    mod.SetGameType(4);
    mod.SetSlotCount(2);
    ModSetup::SetInstance(&mod);
    {
        ModWorld world;
        // The world does hold a player, so the failure comes from the missing start positions and
        // not from an empty world.
        world.AddPlayer(world.CreateModPlayer(kBase));
        testsupport::TraceCapture trace;
        EXPECT_FALSE(mod.AssignPlayers(world));
        EXPECT_EQ(trace.Count("MOD -- No starting positions found on map"), 1u);
    }
    ModSetup::SetInstance(nullptr);
}

// While the survival mode runs every map player is a start position, markers or not.
TEST(ModSetupAssign, SurvivalModeMakesEveryMapPlayerAStartPosition)
{
    ModSetup mod = MakeMod();
    mod.SetGameType(4);
    mod.SetSlotCount(2);
    mod.SetSlotTeam(1, 1);
    mod.SetOption(ModSetup::GetOptionID(Option_startLocation), 1);  // in place order
    // The game type is the same one that fails without markers in the test above; this flag is
    // what makes the assignment succeed.
    mod.SetSurvivalModeActive(true);
    ModSetup::SetInstance(&mod);
    {
        ModWorld world;
        for (uint32_t i = 0; i < 2; ++i)
        {
            world.AddPlayer(world.CreateModPlayer(kBase + i));
        }
        ASSERT_TRUE(mod.AssignPlayers(world));
        const auto& map = mod.GetRecord().playerMap;
        ASSERT_EQ(map.size(), 2u);
        EXPECT_EQ(map[0].simID, kBase);
        EXPECT_EQ(map[1].simID, kBase + 1);
        // A reset also ends the survival mode, so it cannot carry over into the next match.
        mod.Reset();
        EXPECT_FALSE(mod.IsSurvivalModeActive());
    }
    ModSetup::SetInstance(nullptr);
}

// A saved game's player map: written, read back whole, and restored by the next AssignPlayers
// in place of a new assignment (the saved world has no start positions left); a map that does
// not fit the match, or a cut chunk, is refused.
TEST(ModSetupAssign, SavedPlayerMapIsRestoredInPlaceOfANewAssignment)
{
    // The entries are out of slot order and the player offsets have gaps, so a newly made
    // assignment could not be mistaken for the restored one.
    const std::vector<ModPlayerMapEntry> saved = {{1, kBase + 4, 1}, {0, kBase + 2, 0}};
    ModSetup writer = MakeMod();
    writer.SetPlayerMap(saved);
    fs::RamStream stream;
    stream.Open(64);
    {
        fs::Chunky chunky(stream);
        writer.SavePlayerMap(chunky);
    }
    // The length is passed explicitly because the chunk is binary and may hold zero bytes, which
    // would otherwise end the string early.
    const std::string bytes(reinterpret_cast<const char*>(stream.GetBuffer()),
                            stream.GetBufferLength());
    auto load = [](ModSetup& mod, const std::string& file)
    {
        fs::RamStream in;
        // The extra byte keeps the requested size above zero for the empty file that the cut loop
        // below starts with.
        in.Open(file.size() + 1);
        in.Write(file.data(), file.size());
        // Writing leaves the stream at its end, so it has to go back to the start before the chunk
        // can be read.
        in.Seek(0);
        fs::Chunky chunky(in);
        mod.LoadPlayerMap(chunky);
    };

    struct Case
    {
        size_t slots;
        uint32_t missingPlayer;  // a saved player the world no longer holds (0: none)
        bool restored;
    };
    // The first case fits. In the second, entry 1 names setup index 1, but there is only slot 0.
    // In the third, the world lacks player kBase + 4, which the map refers to.
    for (const Case& c : {Case{2, 0, true}, Case{1, 0, false}, Case{2, kBase + 4, false}})
    {
        ModSetup mod = MakeMod();
        mod.SetGameType(4);  // a skirmish: a new assignment would need start positions
        mod.SetSlotCount(c.slots);
        load(mod, bytes);
        // Loading keeps the map even in the two cases that do not fit. The comparison with slots
        // and world happens later, in AssignPlayers.
        ASSERT_TRUE(mod.HasSavedPlayerMap());
        ModWorld world;
        for (uint32_t id : {kBase + 2, kBase + 4})
        {
            if (id != c.missingPlayer)
            {
                world.AddPlayer(world.CreateModPlayer(id));
            }
        }
        testsupport::TraceCapture trace;
        EXPECT_EQ(mod.AssignPlayers(world), c.restored) << c.slots;
        EXPECT_FALSE(mod.HasSavedPlayerMap());  // used once
        EXPECT_EQ(trace.Count("MOD -- The saved player map does not fit the match"),
                  c.restored ? 0u : 1u);
        const auto& map = mod.GetRecord().playerMap;
        // A refused map is dropped whole: the one entry that would still fit is not kept. An
        // accepted one keeps its saved order, as the loop below checks.
        ASSERT_EQ(map.size(), c.restored ? 2u : 0u);
        for (size_t i = 0; i < map.size(); ++i)
        {
            EXPECT_EQ(map[i].setupIndex, saved[i].setupIndex);
            EXPECT_EQ(map[i].simID, saved[i].simID);
            EXPECT_EQ(map[i].simTeam, saved[i].simTeam);
        }
    }

    // Every cut of the chunk is refused and keeps no map; a reset drops a kept one.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        ModSetup mod = MakeMod();
        EXPECT_ANY_THROW(load(mod, bytes.substr(0, cut))) << cut;
        EXPECT_FALSE(mod.HasSavedPlayerMap());
    }
    ModSetup mod = MakeMod();
    load(mod, bytes);
    mod.Reset();
    EXPECT_FALSE(mod.HasSavedPlayerMap());
}

TEST(ModSetup, SyncTokenFollowsTheRecord)
{
    // Uses a new block for each call, so the value depends only on the set-up passed in and two
    // results can be compared directly.
    auto crc = [](const ModSetup& mod)
    {
        CRCBlock block;
        mod.GetSyncToken(block);
        return block.GetCRCValue();
    };
    ModSetup mod = MakeMod();
    mod.SetSlotCount(2);
    const uint32_t base = crc(mod);
    EXPECT_EQ(crc(mod), base);
    mod.SetSlotAIDiff(1, 2);
    const uint32_t withDiff = crc(mod);
    EXPECT_NE(withDiff, base);
    mod.SetSlotName(0, u"a name is not in the token");
    // Compared with the value taken after the difficulty change, since that change is still in
    // place.
    EXPECT_EQ(crc(mod), withDiff);
    // The map was empty until now, so adding one entry must alter the token. Machines with
    // different player assignments would therefore get different tokens.
    mod.SetPlayerMap({{0, kBase, 0}});
    EXPECT_NE(crc(mod), withDiff);
}

TEST(ModSetup, ContentChecksumsFollowTheirOwnFiles)
{
    testsupport::TempFolder folder;
    // This file creates the data folder that the alias points to, and gives the sums a starting
    // state with no campaign, survival or camera content.
    folder.Write("data/readme.txt", "");
    ASSERT_TRUE(fs::FilePath::AddAlias("data", "hd", folder / "data", 100));
    struct Sums
    {
        uint32_t campaign, survival, camera;
        // The defaulted comparison lets the test check all three sums at once.
        bool operator==(const Sums&) const = default;
    };
    const auto sums = []
    {
        return Sums{ModSetup::ComputeCampaignContentCRC(), ModSetup::ComputeSurvivalContentCRC(),
                    ModSetup::ComputeCameraContentCRC()};
    };
    const Sums empty = sums();
    EXPECT_EQ(sums(), empty);
    // Files are added one at a time and each result is compared with the one just before it, so a
    // change can only come from the newest file.
    folder.Write("data/campaign/act1.lua", "a");
    const Sums campaign = sums();
    EXPECT_NE(campaign.campaign, empty.campaign);
    EXPECT_EQ(campaign.survival, empty.survival);
    EXPECT_EQ(campaign.camera, empty.camera);
    // Not a folder of the campaign pattern's (no recursion).
    folder.Write("data/simulation/vesk/survive/waves.lua", "w");
    const Sums survival = sums();
    EXPECT_EQ(survival.campaign, campaign.campaign);
    EXPECT_NE(survival.survival, campaign.survival);
    folder.Write("data/maps/pvp/_cameras/ridge.lua", "c");
    EXPECT_NE(sums().camera, survival.camera);
    // Aliases are registered through static calls and would outlast this test, leaving later ones
    // with a path into its temporary folder.
    fs::FilePath::RemoveAlias("data");
}

TEST(TeamColourManager, ChapterChecksAndKnownBadges)
{
    // The manager is a single shared instance, so the test creates it here and destroys it at the
    // end; the reference taken below is valid only in between.
    TeamColourManager::Create();
    TeamColourManager& colours = *TeamColourManager::Instance();
    colours.AddChapter(u"Stock", TeamColourManager::kChapterBuiltIn, true);
    colours.AddChapter(u"Mine", TeamColourManager::kChapterUser, false);
    colours.AddChapter(u"Shared", TeamColourManager::kChapterUserShared, true);
    EXPECT_FALSE(colours.IsCustomChapter(u"Stock"));
    EXPECT_TRUE(colours.IsCustomChapter(u"Mine"));
    EXPECT_TRUE(colours.IsCustomChapter(u"Shared"));
    // An unknown chapter is reported as not custom, the same answer as for a built-in one.
    EXPECT_FALSE(colours.IsCustomChapter(u"Unheard"));
    // Being custom and being usable are separate: "Mine" is a custom chapter but was added with
    // false as its last argument, while "Shared" was added with true.
    EXPECT_FALSE(colours.IsChapterUsable(u"Mine"));
    EXPECT_TRUE(colours.IsChapterUsable(u"Shared"));

    colours.AddBadge("data:art\\badges\\units\\skull");
    EXPECT_TRUE(colours.IsKnownBadge("DATA:art\\badges\\units\\SKULL"));
    // The path begins with a known badge but climbs out of it with "..". It must be refused, so a
    // match on the beginning alone is not enough.
    EXPECT_FALSE(colours.IsKnownBadge("data:art\\badges\\units\\skull\\..\\..\\x"));
    TeamColourManager::Destroy();
}
}  // namespace
