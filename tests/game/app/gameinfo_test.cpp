// The match description: validation, team assignment, win conditions, lookups and the
// "BASE"/"GPLY"/"INFO" chunk format.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/debug/fatalhandler.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/platform/options.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "gameinfotestsupport.h"

namespace
{
using namespace gameinfotest;
using Kind = GameInfo::PlayerKind;

// ---- Chunk helpers -------------------------------------------------------------------------

std::vector<uint8_t> WriteContainer(const std::function<void(fs::Chunky&)>& body)
{
    // Runs `body` on a chunk writer over a memory stream and returns a copy of the bytes. The copy
    // is needed because the stream's buffer belongs to a local that ends with this function.
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(1024));
    {
        // The writer has a scope of its own, so it is destroyed before the buffer is copied below
        // and nothing it does on destruction can come too late. `body` has to pop each chunk it
        // opens.
        fs::Chunky writer(stream);
        body(writer);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

std::vector<uint8_t> WriteDescription(const GameInfo& info)
{
    return WriteContainer([&info](fs::Chunky& writer) { info.Write(writer); });
}

// Reads `bytes` into `info`; false when Read threw.
bool ReadDescription(const std::vector<uint8_t>& bytes, GameInfo& info)
{
    // The stream is attached to the caller's bytes, which must outlive this call. Only the
    // stream's own exception becomes false; anything else escapes and fails the test. After a
    // false result `info` is still there to inspect, and the tests of refused descriptions look at
    // its load result and its emptied fields.
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky reader(stream);
    try
    {
        info.Read(reader);
        return true;
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}

// The "BASE" fields in their stored order, for descriptions our writer would never make.
struct BaseFields
{
    int32_t gameType = GT_SINGLEPLAYER_SKIRMISH;
    // The counts go into the chunk as they stand, whether or not that many entries follow. For
    // slots the caller has to add one WritePlayer per counted slot; leaving them out makes the
    // "missing slot chunk" case.
    uint32_t slotCount = 0;
    uint32_t optionCount = 0;
    uint32_t winConditionCount = 0;
    bool autoTeams = false;
    uint32_t teamCount = 0;
    bool freeForAll = false;
    bool teamsByRace = false;
};

// Version 9 and below leave out the starting wave (and so does `withWave` false).
void WriteBase(fs::Chunky& writer, const BaseFields& base, uint32_t version = 9,
               bool withWave = true)
{
    // The version only labels the chunk here; apart from the starting wave the fields are the same
    // for each version. That lets a test write versions 8 or 11 with an otherwise ordinary body,
    // so the number alone is what the reader can refuse.
    writer.WriteDataChunk("BASE", version);
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    out.WriteInt32(base.gameType);
    out.WriteUInt32(base.slotCount);
    out.WriteInt32(77);  // seed
    out.WriteUInt32(base.optionCount);
    // At most 64 entries follow, however large the stored count is. A count of 0x7FFFFFFF
    // therefore costs 64 entries and not gigabytes, while a count of 33 gets all of its 33
    // entries, so that it is refused for the count and not for missing bytes.
    for (uint32_t i = 0; i < base.optionCount && i < 64; ++i)
    {
        out.WriteUInt32(1);
        out.WriteInt32(static_cast<int32_t>(100 + i));
    }
    out.WriteBool(false);
    out.WriteString(std::u16string_view(u"session"));
    out.WriteUInt32(2);  // difficulty
    out.WriteUInt32(base.winConditionCount);
    for (uint32_t i = 0; i < base.winConditionCount && i < 64; ++i)
    {
        // Each win condition gets the same id 5, so a description with several of them holds
        // duplicates.
        out.WriteInt32(5);
    }
    out.WriteInt32(0);
    out.WriteBool(base.autoTeams);
    out.WriteUInt32(base.teamCount);
    out.WriteBool(base.freeForAll);
    out.WriteBool(base.teamsByRace);
    out.WriteBool(false);
    // Passing version 10 with `withWave` false gives a chunk that promises the wave but ends
    // before it, which the reader has to refuse.
    if (version >= 10 && withWave)
    {
        out.WriteInt32(12);  // starting wave
    }
    writer.PopChunk();
}

// One "GPLY"/"INFO" pair with every field; version 6 and below leave out the chapter name,
// version 7 and below (and `withLoadout` false) the hero loadout.
void WritePlayer(fs::Chunky& writer, int32_t kind, uint32_t team, uint32_t infoVersion = 7,
                 const std::u16string& name = u"Iri", bool withLoadout = true)
{
    // "INFO" is nested inside the "GPLY" folder, so two chunks are open while the fields are
    // written. The two PopChunk calls at the end close the inner one first, then the folder.
    writer.WriteFolderChunk("GPLY", 4);
    writer.WriteDataChunk("INFO", infoVersion);
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    out.WriteString(std::u16string_view(name));
    // The kind is a plain integer and not the enum, so a test can store values no slot may have,
    // such as 1000.
    out.WriteInt32(kind);
    out.WriteUInt32(team);
    out.WriteString(std::string_view("vesk"));
    out.WriteUInt64(0x0123456789ABCDEFull);
    // This differs on purpose from the 5 written further down: a reader that kept the earlier
    // value would give level 4, and the version 6 test expects 5.
    out.WriteInt32(4);
    out.WriteInt32(1001);
    out.WriteUInt32(2);
    out.WriteUInt32(1);
    out.WriteBool(true);
    out.WriteInt32(5);  // the online level again
    const uint8_t paints[5] = {1, 2, 3, 4, 5};
    out.WriteBytes(paints, sizeof(paints));
    out.WriteString(std::string_view(kKnownBadge));
    out.WriteInt32(-9);
    if (infoVersion >= 7)
    {
        out.WriteString(std::u16string_view(u"Iron Host"));
    }
    out.WriteUInt8(kVesk);
    if (infoVersion >= 8 && withLoadout)
    {
        // Wargear entry i holds i + 1, so the last one, index 6, is 7. A reader that skips,
        // repeats or swaps an entry ends up with another number there.
        for (uint16_t wargear = 1; wargear <= 7; ++wargear)
        {
            out.WriteUInt16(wargear);
        }
        out.WriteUInt32(2500);  // experience
        out.WriteUInt8(kVesk);
        out.WriteInt32(2);  // prestige
    }
    writer.PopChunk();
    writer.PopChunk();
}

// ---- Validation ----------------------------------------------------------------------------

struct ValidationCase
{
    const char* name;
    std::function<void(GameInfo&)> change;
    // Passed to Validate: true when the team numbers are already the final ones, false while
    // AssignTeams is still to come. Checks on how the teams are filled depend on it.
    bool teamsFinal;
    bool valid;
    // The code expected after the call, also for a valid description. 22 goes with success and
    // with several refusals too, so the code alone does not tell whether the match is valid; the
    // returned bool does.
    int32_t code;
    // Text expected in the trace, or null when the trace is not looked at.
    const char* trace;
};

GameInfo::PlayerInfo& Slot(GameInfo& info, size_t index)
{
    return info.GetPlayer(index);
}

void MakeReplay(GameInfo& info)
{
    info.SetGameType(GT_PLAYBACK);
    info.SetReplayName("playback:temp.rec");
    info.SetRecordGame(false);
    // In a skirmish kind 6 is refused with code 6 and an empty name with code 9. The plain
    // "replay" case has both and is still valid, which shows that a playback skips the slot
    // checks.
    Slot(info, 0).kind = static_cast<Kind>(6);  // a replay's slots are not looked at
    Slot(info, 1).name.clear();
}

void AddSlot(GameInfo& info, Kind kind, uint32_t team, const char16_t* name = u"Mae")
{
    // Needs room for one more slot. A refused count leaves the old one in place, and the lines
    // below would then overwrite the last existing slot.
    info.SetPlayerCount(info.GetPlayerCount() + 1);
    GameInfo::PlayerInfo& player = info.GetPlayer(info.GetPlayerCount() - 1);
    player.kind = kind;
    player.team = team;
    player.name = name;
    // The race and the ready flag are filled in so that the new slot passes those two checks by
    // itself. A case that wants them wrong has to change them afterwards.
    player.raceName = "ordovars";
    player.ready = true;
}

// Adds nothing to the environment; it only gives these tests a suite name of their own.
class GameInfoValidateTest : public GameInfoEnvironment
{
};

TEST_F(GameInfoValidateTest, TableOfCases)
{
    // Each case changes one fresh, valid skirmish, and the first case proves that the unchanged
    // one passes, so a refusal comes from the change alone. In that skirmish slot 0 is the local
    // human on team 0 and slot 1 is a computer on another team.
    const std::vector<ValidationCase> cases = {
        {"valid skirmish", [](GameInfo&) {}, true, true, 22, nullptr},
        {"replay", MakeReplay, true, true, 22, nullptr},
        {"replay recorded",
         [](GameInfo& i)
         {
             MakeReplay(i);
             i.SetRecordGame(true);
         },
         true, false, 22, "GAMEINFO -- can't record a playback game"},
        {"replay without record",
         [](GameInfo& i)
         {
             MakeReplay(i);
             i.SetReplayName("");
         },
         true, false, 22, "GAMEINFO -- no game record"},
        {"replay without scenario",
         [](GameInfo& i)
         {
             MakeReplay(i);
             i.SetScenario(ScenarioInfo());
         },
         true, false, 22, "GAMEINFO -- invalid scenario"},
        {"replay without slots",
         [](GameInfo& i)
         {
             MakeReplay(i);
             i.SetPlayerCount(0);
         },
         true, false, 22, "GAMEINFO -- max players should not be zero"},
        {"no game type", [](GameInfo& i) { i.SetGameType(0); }, true, false, 22,
         "GAMEINFO -- unknown game type: 0 "},
        {"no scenario", [](GameInfo& i) { i.SetScenario(ScenarioInfo()); }, true, false, 2,
         "GAMEINFO -- invalid scenario"},
        {"no slots", [](GameInfo& i) { i.SetPlayerCount(0); }, true, false, 3,
         "GAMEINFO -- maximum players is zero"},
        {"teams by race with automatic teams",
         [](GameInfo& i)
         {
             i.SetTeamsByRace(true);
             i.SetAutoTeams(true, 2);
         },
         false, false, 22, "GAMEINFO -- teams-by-race on when auto-teams on"},
        {"teams by race with free-for-all",
         [](GameInfo& i)
         {
             // The order matters: SetFreeForAll(true) clears teams-by-race, so calling it second
             // would leave only one mode on and nothing to refuse.
             i.SetFreeForAll(true);
             i.SetTeamsByRace(true);
         },
         false, false, 22, "GAMEINFO -- teams-by-race on when free-for-all on"},
        {"kind 6", [](GameInfo& i) { Slot(i, 1).kind = static_cast<Kind>(6); }, true, false, 6,
         "GAMEINFO -- bad player type"},
        {"closed with automatic teams",
         [](GameInfo& i)
         {
             // The closed slot is what is refused: the assignment cases further down turn on the
             // same automatic teams without one and never get code 19.
             i.SetAutoTeams(true, 2);
             AddSlot(i, GameInfo::Closed, 0);
         },
         false, false, 19, "GAMEINFO -- can't have closed slots with auto teams selected"},
        {"open slot without name or race", [](GameInfo& i) { AddSlot(i, GameInfo::Open, 9, u""); },
         true, true, 22, nullptr},
        {"remote player offline", [](GameInfo& i) { Slot(i, 1).kind = GameInfo::RemoteComputer; },
         true, false, 7, "GAMEINFO -- non-networked game should not have remote players"},
        {"race not set", [](GameInfo& i) { Slot(i, 1).raceName.clear(); }, true, false, 8,
         "GAMEINFO -- race not set"},
        {"campaign needs no race",
         [](GameInfo& i)
         {
             // Clearing a race in a skirmish gives code 8; a campaign accepts the same gap.
             i.SetGameType(GT_SINGLEPLAYER_CAMPAIGN);
             Slot(i, 0).raceName.clear();
         },
         true, true, 22, nullptr},
        {"no player name", [](GameInfo& i) { Slot(i, 0).name.clear(); }, true, false, 9,
         "GAMEINFO -- no player name"},
        {"team 8", [](GameInfo& i) { Slot(i, 1).team = 8; }, true, false, 10,
         "GAMEINFO -- player team (8) greater than max players (8)"},
        {"team 7", [](GameInfo& i) { Slot(i, 1).team = 7; }, false, true, 22, nullptr},
        {"not ready", [](GameInfo& i) { Slot(i, 0).ready = false; }, true, false, 11,
         "GAMEINFO -- ready flag not set"},
        {"multiplayer alone", [](GameInfo& i) { i.SetGameType(GT_MULTIPLAYER_SKIRMISH); }, true,
         false, 18, "GAMEINFO -- error: need remote players for a multiplayer game"},
        {"two local humans", [](GameInfo& i) { AddSlot(i, GameInfo::LocalObserver, 1); }, true,
         false, 12, "GAMEINFO -- error: can't have more than 1 local player"},
        {"nobody local",
         [](GameInfo& i)
         {
             // The type has to be multiplayer, because a remote slot in an offline game is refused
             // earlier with code 7 and the check for a local player would not be reached.
             i.SetGameType(GT_MULTIPLAYER_SKIRMISH);
             Slot(i, 0).kind = GameInfo::RemoteHuman;
             Slot(i, 1).kind = GameInfo::RemoteComputer;
         },
         true, false, 13, "GAMEINFO -- error: must have at least 1 local player"},
        {"skirmish of computers", [](GameInfo& i) { Slot(i, 0).kind = GameInfo::LocalComputer; },
         true, false, 21, "GAMEINFO -- error: must have at least one local human player"},
        {"one team", [](GameInfo& i) { Slot(i, 1).team = 0; }, true, false, 15,
         "GAMEINFO -- error: must have at least 2 different teams"},
        {"automatic teams before assignment",
         [](GameInfo& i)
         {
             // Both slots now share team 0. That passes while `teamsFinal` is false, since the
             // automatic assignment will still spread them over two teams.
             Slot(i, 1).team = 0;
             i.SetAutoTeams(true, 2);
         },
         false, true, 22, nullptr},
        {"automatic teams after assignment",
         [](GameInfo& i)
         {
             // The same description as in the case before, but with `teamsFinal` true: the
             // assignment should have happened by now, so a single team is refused with code 15.
             Slot(i, 1).team = 0;
             i.SetAutoTeams(true, 2);
         },
         true, false, 15, "GAMEINFO -- error: must have at least 2 different teams"},
        {"free-for-all on teams 0 and 5",
         [](GameInfo& i)
         {
             // Teams 0 and 5 leave a gap from 1 to 4. Free-for-all accepts it, whereas the "team 1
             // empty" case, an ordinary skirmish on teams 0 and 2, is refused for its gap.
             i.SetGameType(GT_SINGLEPLAYER_FFA_SOLO);
             i.SetFreeForAll(true);
             Slot(i, 1).team = 5;
         },
         true, true, 22, nullptr},
        {"free-for-all of one army team",
         [](GameInfo& i)
         {
             // Two teams are in use, but team 1 holds only an observer. Observers do not make a
             // team valid for this game type, so one army team remains and the match is refused.
             i.SetGameType(GT_SINGLEPLAYER_FFA_SOLO);
             Slot(i, 1).team = 0;
             Slot(i, 0).kind = GameInfo::LocalObserver;
             Slot(i, 0).team = 1;
         },
         true, false, 15,
         "GAMEINFO -- error: must have at least 2 teams with valid players for an FFA game."},
        {"team 1 empty", [](GameInfo& i) { Slot(i, 1).team = 2; }, true, false, 15,
         "GAMEINFO -- error: must have at least 1 player per team."},
        {"one counted slot",
         [](GameInfo& i)
         {
             // An open slot is no player, so one of the two slots is left where at least two are
             // needed.
             i.SetTeamsByRace(true);
             Slot(i, 1).kind = GameInfo::Open;
         },
         false, false, 14, "GAMEINFO -- error: must have at least 2 different players"},
    };
    for (const ValidationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameInfo info = MakeSkirmish();
        c.change(info);
        // The capture starts after the change, so that only what Validate traces can satisfy the
        // check below.
        TraceCapture trace;
        // No case expects -1, so a Validate that returned without setting the code would fail the
        // comparison, also for valid descriptions.
        int32_t code = -1;
        EXPECT_EQ(info.Validate(c.teamsFinal, code), c.valid);
        EXPECT_EQ(code, c.code);
        if (c.trace != nullptr)
        {
            EXPECT_TRUE(trace.Contains(c.trace));
        }
    }
}

// Automatic teams with free-for-all, or with fewer than two teams, only come from a file.
TEST_F(GameInfoValidateTest, TeamModesThatOnlyAFileHolds)
{
    struct Case
    {
        BaseFields base;
        int32_t code;
        const char* trace;
    };
    // The setters cannot build this pair, because turning on either mode turns off the other.
    // Writing the flags straight into the chunk gets past them.
    BaseFields ffaWithAuto;
    ffaWithAuto.autoTeams = true;
    ffaWithAuto.teamCount = 2;
    ffaWithAuto.freeForAll = true;
    // SetAutoTeams ignores a team count of 1, so this one too has to come from a written chunk.
    BaseFields oneTeam;
    oneTeam.autoTeams = true;
    oneTeam.teamCount = 1;
    for (const Case& c : {Case{ffaWithAuto, 4, "GAMEINFO -- ffa on when auto teams on"},
                          Case{oneTeam, 5, "GAMEINFO -- not enough teams"}})
    {
        // A copy, because the case is const and the slot count has to match the two players
        // written below; otherwise the read would fail before Validate is reached.
        BaseFields base = c.base;
        base.slotCount = 2;
        const std::vector<uint8_t> bytes = WriteContainer(
            [&base](fs::Chunky& writer)
            {
                WriteBase(writer, base);
                WritePlayer(writer, GameInfo::LocalHuman, 0);
                WritePlayer(writer, GameInfo::LocalComputer, 1);
            });
        GameInfo info;
        ASSERT_TRUE(ReadDescription(bytes, info));
        // The written chunks carry no scenario. One is set here so that the refusal cannot be the
        // one for an invalid scenario, code 2.
        info.SetScenario(MakeScenario("Data:Maps/PvP/ashen_ridge", 2));
        TraceCapture trace;
        int32_t code = 0;
        // The slots that were read are not ready, which alone would give code 11. Getting 4 and 5
        // shows that the team modes are checked before the slots.
        EXPECT_FALSE(info.Validate(false, code));
        EXPECT_EQ(code, c.code);
        EXPECT_TRUE(trace.Contains(c.trace));
    }
}

TEST_F(GameInfoValidateTest, AgainstTheMod)
{
    GameInfo info = MakeSkirmish();
    info.SetOption(kOptionSpeed, 2);
    int32_t code = 0;
    EXPECT_TRUE(info.ValidateAgainstMod(code));

    TraceCapture trace;
    info.SetOption(kOptionSpeed, 5);  // five values: 0 to 4
    EXPECT_FALSE(info.ValidateAgainstMod(code));
    EXPECT_EQ(code, 16);
    EXPECT_TRUE(trace.Contains("GAMEINFO -- option out of range"));

    // The option goes back into range first, so that the race is the only thing left that can be
    // refused.
    info.SetOption(kOptionSpeed, 0);
    info.GetPlayer(1).raceName = "vesk_alt";  // the alternative name resolves too
    EXPECT_TRUE(info.ValidateAgainstMod(code));
    info.GetPlayer(1).raceName = "chaos";
    EXPECT_FALSE(info.ValidateAgainstMod(code));
    EXPECT_EQ(code, 17);
    EXPECT_TRUE(trace.Contains(
        "GAMEINFO -- race out of range or incorrectly set for player 1, racename chaos, "
        "playerType 1"));

    // Slot 1 still has the race "chaos" that was refused just above; only the game type has
    // changed, and the description passes.
    info.SetGameType(GT_SINGLEPLAYER_CAMPAIGN);  // campaign races are the campaign's
    EXPECT_TRUE(info.ValidateAgainstMod(code));
}

// ---- Team modes and assignment -------------------------------------------------------------

TEST(GameInfoTeamModes, SettersKeepTheModesApart)
{
    GameInfo info;
    // One team is too few, so the call changes nothing: the mode stays off and the count stays 0.
    info.SetAutoTeams(true, 1);
    EXPECT_FALSE(info.GetAutoTeams());
    EXPECT_EQ(info.GetTeamCount(), 0u);

    // The later call wins. Automatic teams with three teams switch free-for-all off again without
    // the caller having to do it.
    info.SetFreeForAll(true);
    info.SetAutoTeams(true, 3);
    EXPECT_TRUE(info.GetAutoTeams());
    EXPECT_EQ(info.GetTeamCount(), 3u);
    EXPECT_FALSE(info.GetFreeForAll());

    info.SetTeamsByRace(true);
    // Free-for-all clears both other modes and also sets the team count back to 0, so no old count
    // of 3 stays behind.
    info.SetFreeForAll(true);
    EXPECT_FALSE(info.GetAutoTeams());
    EXPECT_EQ(info.GetTeamCount(), 0u);
    EXPECT_FALSE(info.GetTeamsByRace());
}

class GameInfoAssignTeamsTest : public GameInfoEnvironment
{
protected:
    // Armies with the given races, an observer after the second one.
    GameInfo MakeArmies(const std::vector<std::string>& races)
    {
        GameInfo info = MakeSkirmish();
        // Drops the two skirmish slots but keeps the rest of the description, then the armies are
        // added from slot 0 on.
        info.SetPlayerCount(0);
        for (size_t i = 0; i < races.size(); ++i)
        {
            // Team 6 marks a slot as untouched: no assignment in these tests hands out 6, so a 6
            // in the result means that the slot was left alone.
            AddSlot(info, i == 0 ? GameInfo::LocalHuman : GameInfo::RemoteHuman, 6);
            info.GetPlayer(info.GetPlayerCount() - 1).raceName = races[i];
            // The observer takes slot 2, so from the third race on an army sits one slot behind
            // its place in `races`: races[2] is in slot 3. The expected team lists below all have
            // the observer in the third place.
            if (i == 1)
            {
                AddSlot(info, GameInfo::RemoteObserver, 6);
            }
        }
        return info;
    }
    static std::vector<uint32_t> Teams(const GameInfo& info)
    {
        std::vector<uint32_t> teams;
        for (size_t i = 0; i < info.GetPlayerCount(); ++i)
        {
            teams.push_back(info.GetPlayer(i).team);
        }
        return teams;
    }
};

TEST_F(GameInfoAssignTeamsTest, AutomaticTeamsDealArmiesInSlotOrder)
{
    // With the observer added, the slots are vesk, thallic, observer, vesk, chaos, thallic.
    GameInfo info = MakeArmies({"vesk", "thallic", "vesk", "chaos", "thallic"});
    info.SetAutoTeams(true, 2);
    info.AssignTeams();
    // Five armies in two teams: three, then two; the observer (slot 2) keeps its team.
    EXPECT_EQ(Teams(info), (std::vector<uint32_t>{0, 0, 6, 0, 1, 1}));
    // The first army takes the default race; later ones keep a race the mod knows.
    EXPECT_EQ(info.GetPlayer(0).raceName, "ordovars");
    EXPECT_EQ(info.GetPlayer(1).raceName, "thallic");
    // Slot 4 asked for "chaos", which the mod does not know, so it falls back to the default race.
    EXPECT_EQ(info.GetPlayer(4).raceName, "ordovars");

    GameInfo few = MakeArmies({"vesk", "vesk", "vesk"});
    // Seven teams for three armies would leave four empty. With the count lowered to three, each
    // army gets a team of its own, numbered 0, 1 and 2 with the observer skipped.
    few.SetAutoTeams(true, 7);  // lowered to the three armies
    few.AssignTeams();
    EXPECT_EQ(Teams(few), (std::vector<uint32_t>{0, 1, 6, 2}));
}

TEST_F(GameInfoAssignTeamsTest, ByRaceFreeForAllAndCompaction)
{
    // The team follows from the race and not from the slot order: thallic in slot 0 gets team 2
    // and vesk in slot 1 gets team 1. The unknown race "chaos" lands on team 0.
    GameInfo byRace = MakeArmies({"thallic", "vesk", "chaos"});
    byRace.SetTeamsByRace(true);
    byRace.AssignTeams();
    EXPECT_EQ(Teams(byRace), (std::vector<uint32_t>{2, 1, 6, 0}));

    // Each army gets its own slot index as team, so the army in slot 3 gets team 3 and number 2
    // stays unused behind the observer. Validate accepts such gaps in a free-for-all.
    GameInfo freeForAll = MakeArmies({"vesk", "vesk", "vesk"});
    freeForAll.SetFreeForAll(true);
    freeForAll.AssignTeams();
    EXPECT_EQ(Teams(freeForAll), (std::vector<uint32_t>{0, 1, 6, 3}));

    // With no team mode on, AssignTeams only closes the gaps: the used teams 2, 5 and 7 become 0,
    // 1 and 2. Slots that shared a team still share one, and here the observer is renumbered too,
    // from 5 to 1.
    GameInfo compact = MakeArmies({"vesk", "vesk", "vesk"});
    compact.GetPlayer(0).team = 2;
    compact.GetPlayer(1).team = 5;
    compact.GetPlayer(2).team = 5;  // the observer
    compact.GetPlayer(3).team = 7;
    AddSlot(compact, GameInfo::Open, 0);  // empty slots hold no team
    compact.AssignTeams();
    EXPECT_EQ(Teams(compact), (std::vector<uint32_t>{0, 1, 1, 2, 0}));
}

// ---- Options and win conditions ------------------------------------------------------------

TEST(GameInfoOptions, OneEntryPerId)
{
    GameInfo info;
    info.SetOption(kOptionSpeed, 1);
    info.SetOption(kOptionResources, 0);
    // Setting an id a second time replaces its choice in place: the count stays 2 and the entry
    // keeps index 0.
    info.SetOption(kOptionSpeed, 2);
    ASSERT_EQ(info.GetOptionCount(), 2u);
    // Starts at a value no entry has, so that the 0 expected below must have been written by
    // FindOption.
    size_t index = 9;
    const GameInfo::Option* speed = info.FindOption(kOptionSpeed, &index);
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->choice, 2u);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(info.FindOption(1234), nullptr);
    // Index 2 is one past the last of the two entries; the answer is null, not a fatal stop as
    // with GetPlayer.
    EXPECT_EQ(info.GetOptionAt(2), nullptr);
}

class GameInfoWinConditionTest : public GameInfoEnvironment
{
};

TEST_F(GameInfoWinConditionTest, CleanUpKeepsFirstOfEachKnownId)
{
    GameInfo info;
    // Id 0 and the second kWinAnnihilate are dropped, and the two that remain keep their order.
    info.SetWinConditions({{kWinAnnihilate}, {0}, {kWinAnnihilate}, {kWinPoints}});
    std::vector<GameInfo::WinCondition> out;
    info.GetWinConditions(out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].id, kWinAnnihilate);
    EXPECT_EQ(out[1].id, kWinPoints);

    // Unknown ids and win conditions without a name go too.
    info.SetWinConditions({{11}, {kWinNameless}, {kWinPoints}, {11}, {kWinPoints}});
    // `out` still holds the two entries from before. A size of 1 shows that the call replaces the
    // contents instead of appending to them.
    info.GetWinConditions(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].id, kWinPoints);
}

TEST_F(GameInfoWinConditionTest, FirstWinConditionName)
{
    GameInfo info;
    // Starts with text in it, so that the empty result shows the function clears the name when
    // there is nothing to report.
    std::u16string name = u"stale";
    GetFirstWinConditionName(name, info);  // no win condition: no name
    EXPECT_EQ(name, u"");

    info.SetWinConditions({{kWinPoints}, {kWinAnnihilate}});
    GetFirstWinConditionName(name, info);
    EXPECT_EQ(name, u"Control Points");

    // A description read from a file keeps ids the mod may not know.
    const std::vector<uint8_t> bytes = WriteContainer(
        [](fs::Chunky& writer)
        {
            BaseFields base;
            base.winConditionCount = 1;  // id 5
            WriteBase(writer, base);
        });
    ASSERT_TRUE(ReadDescription(bytes, info));
    ModSetup other;
    // The mod is one global instance, so the lookup sees whichever is set at the moment. `other`
    // has nothing set up and therefore knows no name for id 5.
    ModSetup::SetInstance(&other);
    GetFirstWinConditionName(name, info);
    EXPECT_EQ(name, u"");
    // `other` ends with this test, so the fixture's mod has to be put back. Only an EXPECT stands
    // between the two calls, because a failing ASSERT would return early and leave the global
    // pointing at a dead object.
    ModSetup::SetInstance(&m_mod);
}

// ---- Players and lookups -------------------------------------------------------------------

TEST(GameInfoPlayers, LookupsAnswerNoneForUnknownKeys)
{
    GameInfo info = MakeSkirmish();
    AddSlot(info, GameInfo::RemoteHuman, 1);
    info.GetPlayer(0).userId = 41;
    info.GetPlayer(0).stationAddress = 0x1000;
    info.GetPlayer(0).playerId = 1000;
    info.GetPlayer(1).playerId = 1001;
    info.GetPlayer(1).userId = 42;  // a computer: not found by user id
    info.GetPlayer(2).userId = 43;
    info.GetPlayer(2).stationAddress = 0x2000;
    info.GetPlayer(2).playerId = 1002;

    // The index lookups answer -1 for an unknown key, the pointer lookups null and
    // GetPlayerSteamID an empty optional. The keys differ from slot to slot, so a mixed-up field
    // would find the wrong slot or none.
    EXPECT_EQ(info.FindPlayerIndexByUserId(43), 2);
    EXPECT_EQ(info.FindPlayerIndexByUserId(42), -1);
    EXPECT_EQ(info.FindPlayerIndexByAddress(0x2000), 2);
    EXPECT_EQ(info.FindPlayerIndexById(1001), 1);
    ASSERT_NE(info.FindPlayerByAddress(0x1000), nullptr);
    EXPECT_EQ(info.FindPlayerByAddress(0x1000)->name, u"Iri");
    EXPECT_EQ(info.GetPlayerSteamID(1002), 43u);

    EXPECT_EQ(info.FindPlayerByUserId(99), nullptr);
    EXPECT_EQ(info.FindPlayerByAddress(0x9999), nullptr);
    EXPECT_EQ(info.FindPlayerById(7), nullptr);
    EXPECT_FALSE(info.GetPlayerSteamID(7).has_value());
}

TEST(GameInfoPlayers, SlotIndexOutOfRangeIsFatal)
{
    // Turns a fatal stop into an exception while it is in scope, so that the test can catch it
    // instead of ending the program.
    dbFatal::ScopedThrowingHandler fatal;
    GameInfo info = MakeSkirmish();
    try
    {
        // The skirmish has slots 0 and 1, so 2 is the first index out of range.
        info.GetPlayer(2);
        FAIL() << "no fatal stop";
    }
    catch (const dbFatal::FatalException& e)
    {
        EXPECT_NE(std::string(e.what()).find("GAME -- Player index <2> out of Range"),
                  std::string::npos);
    }
}

TEST(GameInfoPlayers, CountsLocalIndexAndReset)
{
    GameInfo info = MakeSkirmish();
    // Nine slots are more than a match may have. The call answers false and leaves the two
    // existing slots alone.
    EXPECT_FALSE(info.SetPlayerCount(9));
    EXPECT_EQ(info.GetPlayerCount(), 2u);
    AddSlot(info, GameInfo::LocalObserver, 0);
    AddSlot(info, GameInfo::LocalHuman, 0);
    AddSlot(info, GameInfo::Closed, 0);
    info.SetPlayerCount(6);  // slot 5 is new: Open
    EXPECT_EQ(info.GetPlayer(5).kind, GameInfo::Open);
    EXPECT_EQ(info.GetPlayer(5).heroIndex, -1);
    EXPECT_EQ(info.GetPlayer(5).raceId, 255);

    // Slots 0 and 3 are both local humans, and the answer is the later one.
    EXPECT_EQ(info.GetLocalPlayerIndex(), 3);
    EXPECT_EQ(info.GetLocalObserverIndex(), 2);
    EXPECT_EQ(info.GetPlayerKindCount(GameInfo::LocalHuman), 2u);
    EXPECT_EQ(info.GetPlayerKindCount(GameInfo::Open), 1u);
    // Slots 0 to 3 count, the computer and the observer included; the closed slot 4 and the open
    // slot 5 do not.
    EXPECT_EQ(info.GetParticipantCount(), 4u);
    // In a playback nobody at this machine takes part, so both lookups answer -1 although the
    // slots have not changed.
    info.SetGameType(GT_PLAYBACK);
    EXPECT_EQ(info.GetLocalPlayerIndex(), -1);
    EXPECT_EQ(info.GetLocalObserverIndex(), -1);

    info.GetPlayer(3).referee = true;
    info.GetPlayer(3).onlineLevel = 9;
    // Only the kind is taken from the call; the other fields checked here go back to their
    // defaults, so nothing of the former player stays with the slot's next one.
    info.ResetPlayer(3, GameInfo::RemoteComputer);
    EXPECT_EQ(info.GetPlayer(3).kind, GameInfo::RemoteComputer);
    EXPECT_EQ(info.GetPlayer(3).name, u"");
    EXPECT_FALSE(info.GetPlayer(3).referee);
    EXPECT_FALSE(info.GetPlayer(3).ready);
    EXPECT_EQ(info.GetPlayer(3).onlineLevel, -1);
}

TEST(GameInfoProperties, ResetSeedAndTexts)
{
    const char* plain[] = {"afl2", "-randSeed", "1234"};
    // The command line is shared by the whole process and has to be set before the description is
    // made, since the sync check level comes from it.
    Plat::Options::SetCommandLine(3, plain);
    GameInfo info;
    EXPECT_EQ(info.GetSyncCheckLevel(), 0);
    EXPECT_EQ(info.PickRandomSeed(), 1234u);
    EXPECT_EQ(info.GetRandomSeed(), 1234u);

    const char* high[] = {"afl2", "-sync_high", "-randSeed", "none"};
    Plat::Options::SetCommandLine(4, high);
    // The level is picked up by Reset and not when it is asked for, so the changed command line
    // needs this call. The seed option is different: PickRandomSeed looks at it each time.
    info.Reset();
    EXPECT_EQ(info.GetSyncCheckLevel(), 1);
    // "none" is not a number and counts as 0, not as a missing option.
    EXPECT_EQ(info.PickRandomSeed(), 0u);
    const char* none[] = {"afl2"};
    Plat::Options::SetCommandLine(1, none);
    // Without the option the seed is not fixed, so only its range can be checked: 0 to 3599.
    EXPECT_LT(info.PickRandomSeed(), 3600u);

    EXPECT_EQ(info.GetGuid(), "00000000-0000-0000-0000-000000000000");
    // A null id is ignored and the former value stays.
    info.SetGuid(nullptr);
    EXPECT_EQ(info.GetGuid(), "00000000-0000-0000-0000-000000000000");
    // Texts that are too long are cut and not refused: the id to 127 characters, the session name
    // below to 47.
    info.SetGuid(std::string(200, 'g').c_str());
    EXPECT_EQ(info.GetGuid().size(), 127u);
    info.SetSessionName(std::u16string(60, u's'));
    EXPECT_EQ(info.GetSessionName().size(), 47u);
    EXPECT_TRUE(info.IsRecording());
    info.SetGameType(GT_SINGLEPLAYER_CAMPAIGN);
    EXPECT_FALSE(info.IsRecording());
}

// ---- Chunk format --------------------------------------------------------------------------

GameInfo MakeFullDescription()
{
    // Fills the description with values that mostly differ from the defaults, so that a field lost
    // on the way shows up. Tests of refused chunks also start from it, to see that a failed read
    // leaves nothing of it behind.
    GameInfo info = MakeSkirmish();
    info.SetGameType(GT_MULTIPLAYER_FFA_TEAM);
    // The top bit is set, and the chunk holds the seed as a signed integer. The value has to
    // survive the way to negative and back.
    info.SetRandomSeed(0xDEADBEEF);
    info.SetOption(kOptionSpeed, 2);
    info.SetOption(kOptionResources, 1);
    info.SetLegacyFlag(true);
    info.SetSessionName(u"Friday night");
    info.SetGameDifficulty(3);
    info.SetSyncCheckLevel(2);
    info.SetFreeForAll(true);
    info.SetMatchFlag(true);
    AddSlot(info, GameInfo::Closed, 0);
    AddSlot(info, GameInfo::RemoteObserver, 3, u"Watcher");
    GameInfo::PlayerInfo& human = info.GetPlayer(0);
    human.team = 4;
    human.userId = 0xFEDCBA9876543210ull;
    human.onlineLevel = 12;
    human.playerId = 1000;
    human.computerDifficulty = 1;
    human.heroIndex = 2;
    human.wasRandom = true;
    human.colours.paints = {9, 8, 7, 6, 5};
    human.colours.badgeName = kKnownBadge;
    human.colours.value = -17;
    human.colours.chapterName = u"Ashen Wardens";
    human.raceId = kOrdovars;
    human.stationAddress = 0x5555;  // not part of the format
    human.setupPosition = 6;
    return info;
}

TEST(GameInfoChunk, RoundTripKeepsEveryStoredField)
{
    const GameInfo original = MakeFullDescription();
    const std::vector<uint8_t> bytes = WriteDescription(original);
    GameInfo back;
    // The old key is there to show that a read starts from a reset description and does not just
    // fill in what the chunk holds.
    back.SetMissionKey("stale");
    ASSERT_TRUE(ReadDescription(bytes, back));
    EXPECT_EQ(back.GetLoadResult(), GameInfo::kLoadOk);
    EXPECT_EQ(back.GetGameType(), GT_MULTIPLAYER_FFA_TEAM);
    EXPECT_EQ(back.GetRandomSeed(), 0xDEADBEEFu);
    ASSERT_EQ(back.GetOptionCount(), 2u);
    EXPECT_EQ(back.GetOptionAt(1)->id, kOptionResources);
    EXPECT_EQ(back.GetOptionAt(1)->choice, 1u);
    EXPECT_TRUE(back.GetLegacyFlag());
    EXPECT_EQ(back.GetSessionName(), u"Friday night");
    EXPECT_EQ(back.GetGameDifficulty(), 3u);
    EXPECT_EQ(back.GetSyncCheckLevel(), 2);
    EXPECT_TRUE(back.GetFreeForAll());
    EXPECT_FALSE(back.GetAutoTeams());
    EXPECT_TRUE(back.GetMatchFlag());
    EXPECT_EQ(back.GetMissionKey(), "");  // not stored: reset by the read

    ASSERT_EQ(back.GetPlayerCount(), 4u);
    const GameInfo::PlayerInfo& human = back.GetPlayer(0);
    const GameInfo::PlayerInfo& source = original.GetPlayer(0);
    EXPECT_EQ(human.kind, GameInfo::LocalHuman);
    EXPECT_EQ(human.name, u"Iri");
    EXPECT_EQ(human.team, 4u);
    EXPECT_EQ(human.raceName, "ordovars");
    EXPECT_EQ(human.userId, source.userId);
    EXPECT_EQ(human.onlineLevel, 12);
    EXPECT_EQ(human.playerId, 1000);
    EXPECT_EQ(human.computerDifficulty, 1u);
    EXPECT_EQ(human.heroIndex, 2);
    EXPECT_TRUE(human.wasRandom);
    EXPECT_EQ(human.colours, source.colours);
    EXPECT_EQ(human.raceId, kOrdovars);
    // The original has the address 0x5555; since the format has no place for it, the slot comes
    // back with 0. The ready flag is lost in the same way, so players have to become ready again
    // after a read.
    EXPECT_EQ(human.stationAddress, 0u);
    EXPECT_FALSE(human.ready);
    EXPECT_EQ(back.GetPlayer(1).heroIndex, -1);         // stored as unsigned, read back as -1
    EXPECT_EQ(back.GetPlayer(2).kind, GameInfo::Open);  // Closed is stored as Open
    EXPECT_EQ(back.GetPlayer(3).kind, GameInfo::RemoteObserver);
    EXPECT_EQ(back.GetPlayer(3).name, u"Watcher");

    // What was read writes the same bytes again.
    EXPECT_EQ(WriteDescription(back), bytes);
}

TEST(GameInfoChunk, InfoVersion6HasNoChapterName)
{
    const std::vector<uint8_t> bytes = WriteContainer(
        [](fs::Chunky& writer)
        {
            BaseFields base;
            base.slotCount = 2;
            WriteBase(writer, base);
            // The version belongs to each "INFO" chunk, so old and new players can stand side by
            // side in one description. Here slot 0 has no chapter name and slot 1 has one.
            WritePlayer(writer, GameInfo::LocalHuman, 0, 6);
            WritePlayer(writer, GameInfo::Closed, 1, 7);
        });
    GameInfo info;
    ASSERT_TRUE(ReadDescription(bytes, info));
    const GameInfo::PlayerInfo& old = info.GetPlayer(0);
    EXPECT_EQ(old.colours.chapterName, u"");
    EXPECT_EQ(old.raceId, kVesk);
    EXPECT_EQ(old.onlineLevel, 5);  // the second copy of the level wins
    EXPECT_EQ(old.colours.value, -9);
    EXPECT_EQ(old.colours.badgeName, kKnownBadge);
    EXPECT_EQ(info.GetPlayer(1).colours.chapterName, u"Iron Host");
    EXPECT_EQ(info.GetPlayer(1).kind, GameInfo::Closed);  // as read: only the writer maps it
}

GameInfo MakeSurvivalDescription()
{
    GameInfo info = MakeSkirmish();
    info.SetGameType(GT_MULTIPLAYER_BASTION);
    info.SetStartingWave(7);
    SlotHeroLoadout& first = info.GetPlayer(0).heroLoadout;
    // Mixes ordinary entries with the marker for an empty place and values near the limits of 16
    // bits, so that sign or width errors in the format would show.
    first.wargear = {0, 1, SlotHeroLoadout::kNoWargear, 40, 0x7FFF, 2, 0xFFFE};
    first.experience = 0xFFFFFFFFu;
    first.raceId = kOrdovars;
    first.prestigeLevel = 3;
    SlotHeroLoadout& second = info.GetPlayer(1).heroLoadout;
    second.experience = 1250;
    second.raceId = kVesk;
    // This slot's loadout keeps its defaults, which have to come back as "no hero" and not as an
    // empty hero.
    AddSlot(info, GameInfo::LocalComputer, 1);  // a slot without a hero
    return info;
}

TEST(GameInfoChunk, SurvivalLoadoutsAndStartingWaveRoundTrip)
{
    const GameInfo original = MakeSurvivalDescription();
    const std::vector<uint8_t> bytes = WriteDescription(original);
    GameInfo back;
    // Set to another wave than the stored 7, so that the result must come from the chunk.
    back.SetStartingWave(3);
    ASSERT_TRUE(ReadDescription(bytes, back));
    EXPECT_EQ(back.GetStartingWave(), 7);
    ASSERT_EQ(back.GetPlayerCount(), original.GetPlayerCount());
    for (size_t i = 0; i < back.GetPlayerCount(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.GetPlayer(i).heroLoadout, original.GetPlayer(i).heroLoadout);
    }
    EXPECT_FALSE(back.GetPlayer(2).heroLoadout.HasHero());
    EXPECT_EQ(WriteDescription(back), bytes);

    // Reset forgets them again.
    back.Reset();
    EXPECT_EQ(back.GetStartingWave(), 1);
    // The reset took away all slots. The one made here is new and must not bring back the hero
    // that slot 0 had before.
    back.SetPlayerCount(1);
    EXPECT_EQ(back.GetPlayer(0).heroLoadout, SlotHeroLoadout());
}

// Descriptions written before the survival fields existed still read: starting wave 1 and no
// hero in any slot, whatever the description held before.
TEST(GameInfoChunk, OlderDescriptionsReadWithoutSurvivalFields)
{
    struct Case
    {
        uint32_t baseVersion;
        uint32_t infoVersion;
        int32_t startingWave;
        bool hero;
    };
    // The two versions act independently: "BASE" 10 brings the starting wave 12, "INFO" 8 brings
    // the hero. For example 9/8 gives the default wave 1 together with a hero, and 10/7 gives wave
    // 12 without one.
    const Case cases[] = {
        {9, 6, 1, false}, {9, 7, 1, false}, {9, 8, 1, true}, {10, 7, 12, false}, {10, 8, 12, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.baseVersion << "/" << c.infoVersion);
        const std::vector<uint8_t> bytes = WriteContainer(
            [&](fs::Chunky& writer)
            {
                BaseFields base;
                base.gameType = GT_SINGLEPLAYER_BASTION;
                base.slotCount = 1;
                WriteBase(writer, base, c.baseVersion);
                WritePlayer(writer, GameInfo::LocalHuman, 0, c.infoVersion);
            });
        // Starts with wave 7 and a hero in slot 0, so anything the read failed to reset would show
        // in the older versions.
        GameInfo info = MakeSurvivalDescription();
        ASSERT_TRUE(ReadDescription(bytes, info));
        EXPECT_EQ(info.GetStartingWave(), c.startingWave);
        const SlotHeroLoadout& loadout = info.GetPlayer(0).heroLoadout;
        EXPECT_EQ(loadout.HasHero(), c.hero);
        if (c.hero)
        {
            EXPECT_EQ(loadout.wargear[6], 7u);
            EXPECT_EQ(loadout.experience, 2500u);
            EXPECT_EQ(loadout.raceId, kVesk);
            EXPECT_EQ(loadout.prestigeLevel, 2);
        }
        else
        {
            EXPECT_EQ(loadout, SlotHeroLoadout());
        }
        EXPECT_EQ(info.GetPlayer(0).raceId, kVesk);  // the fields before still read
    }
}

TEST(GameInfoChunk, HostileDescriptionsFailWithTheirLoadResult)
{
    struct Case
    {
        const char* name;
        std::function<void(fs::Chunky&)> write;
        uint32_t loadResult;
    };
    // Takes the three counts in the order slots, options, win conditions, so that most cases below
    // differ from a readable chunk in one number.
    const auto base = [](uint32_t slots, uint32_t options, uint32_t winConditions)
    {
        BaseFields fields;
        fields.slotCount = slots;
        fields.optionCount = options;
        fields.winConditionCount = winConditions;
        return fields;
    };
    const std::vector<Case> cases = {
        {"nine slots", [&](fs::Chunky& w) { WriteBase(w, base(9, 0, 0)); }, 1},
        {"string count beyond the bytes left",
         [&](fs::Chunky& w)
         {
             // Written by hand, because WriteString would store a length that fits its text. Here
             // 40 units are announced, 80 bytes, and only 4 bytes follow.
             w.WriteDataChunk("BASE", 9);
             fs::ByteStreamAdapter& out = w.GetAdapter();
             out.WriteInt32(GT_SINGLEPLAYER_SKIRMISH);
             out.WriteUInt32(0);  // slots
             out.WriteInt32(77);  // seed
             out.WriteUInt32(0);  // options
             out.WriteBool(false);
             out.WriteUInt32(40);  // a session name of 40 units, 2 of them present
             out.WriteUInt16(u'A');
             out.WriteUInt16(u'B');
             w.PopChunk();
         },
         1},
        {"huge slot count", [&](fs::Chunky& w) { WriteBase(w, base(0xFFFFFFFF, 0, 0)); }, 1},
        {"too many options", [&](fs::Chunky& w) { WriteBase(w, base(0, 33, 0)); }, 1},
        {"huge option count", [&](fs::Chunky& w) { WriteBase(w, base(0, 0x7FFFFFFF, 0)); }, 1},
        {"too many win conditions", [&](fs::Chunky& w) { WriteBase(w, base(0, 0, 33)); }, 1},
        {"unknown BASE version", [&](fs::Chunky& w) { WriteBase(w, base(0, 0, 0), 11); }, 1},
        {"older BASE version", [&](fs::Chunky& w) { WriteBase(w, base(0, 0, 0), 8); }, 1},
        {"missing slot chunk", [&](fs::Chunky& w) { WriteBase(w, base(2, 0, 0)); }, 1},
        {"unknown INFO version",
         [&](fs::Chunky& w)
         {
             // A version newer than the reader knows is refused even though its fields are written
             // like those of version 8.
             WriteBase(w, base(1, 0, 0));
             WritePlayer(w, GameInfo::LocalHuman, 0, 9);
         },
         1},
        {"BASE 10 without its starting wave",
         [&](fs::Chunky& w) { WriteBase(w, base(0, 0, 0), 10, false); }, 1},
        {"INFO 8 without its hero loadout",
         [&](fs::Chunky& w)
         {
             // "BASE" is complete here, starting wave included, so the failure must come from the
             // player chunk that ends before its loadout.
             WriteBase(w, base(1, 0, 0), 10);
             WritePlayer(w, GameInfo::LocalHuman, 0, 8, u"Iri", false);
         },
         1},
        {"INFO cut short",
         [&](fs::Chunky& w)
         {
             WriteBase(w, base(1, 0, 0));
             w.WriteFolderChunk("GPLY", 4);
             w.WriteDataChunk("INFO", 7);
             // The chunk holds the name and the kind and ends where the team should follow.
             w.GetAdapter().WriteString(std::u16string_view(u"Iri"));
             w.GetAdapter().WriteInt32(0);
             w.PopChunk();
             w.PopChunk();
         },
         1},
        {"string longer than its chunk",
         [&](fs::Chunky& w)
         {
             WriteBase(w, base(1, 0, 0));
             w.WriteFolderChunk("GPLY", 4);
             w.WriteDataChunk("INFO", 7);
             // The length stands alone with no characters behind it, so the reader has to notice
             // that the chunk ends first.
             w.GetAdapter().WriteUInt32(0x7FFFFFFF);
             w.PopChunk();
             w.PopChunk();
         },
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = WriteContainer(c.write);
        // The description is full before the read. A failed read has to empty it, so that a caller
        // who overlooks the result does not go on with a mix of old and new fields.
        GameInfo info = MakeFullDescription();
        EXPECT_FALSE(ReadDescription(bytes, info));
        EXPECT_EQ(info.GetLoadResult(), c.loadResult);
        EXPECT_EQ(info.GetGameType(), 0u);
        EXPECT_EQ(info.GetPlayerCount(), 0u);
        EXPECT_EQ(info.GetOptionCount(), 0u);
        EXPECT_TRUE(info.GetWinConditions().empty());
    }
}

// The game type of a stored description is exactly one known game-type bit: a patched type
// with a second bit would make a playback take the multiplayer checksum lag.
TEST(GameInfoChunk, GameTypeMustBeExactlyOneKnownBit)
{
    struct Case
    {
        uint32_t gameType;
        bool accepted;
    };
    // A single bit is not enough: 4096 and 0x80000000 have just one each but belong to no game
    // type. Two known bits together are refused as well.
    const Case cases[] = {
        {GT_SINGLEPLAYER_CAMPAIGN, true},
        {GT_SINGLEPLAYER_SKIRMISH, true},
        {GT_MULTIPLAYER_SKIRMISH, true},
        {GT_MULTIPLAYER_FFA_TEAM, true},
        {GT_PLAYBACK, true},
        {0, false},
        {1, false},  // no game type has bit 0
        {GT_SINGLEPLAYER_SKIRMISH | GT_MULTIPLAYER_SKIRMISH, false},
        {GT_SINGLEPLAYER_FFA_SOLO | GT_PLAYBACK, false},
        {4096, false},
        {0x80000000u, false},
        {0xFFFFFFFFu, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gameType);
        BaseFields base;
        // The chunk holds a signed integer, so the cast carries the bits over unchanged; the read
        // type is compared as unsigned again below.
        base.gameType = static_cast<int32_t>(c.gameType);
        const std::vector<uint8_t> bytes =
            WriteContainer([&](fs::Chunky& w) { WriteBase(w, base); });
        // Already has a game type, so the 0 expected after a refusal must come from the read.
        GameInfo info = MakeFullDescription();
        EXPECT_EQ(ReadDescription(bytes, info), c.accepted);
        EXPECT_EQ(info.GetLoadResult(), c.accepted ? GameInfo::kLoadOk : GameInfo::kLoadChunkError);
        EXPECT_EQ(info.GetGameType(), c.accepted ? c.gameType : 0u);
    }
}

TEST(GameInfoChunk, LongNamesAreCutToTheirLimits)
{
    const std::vector<uint8_t> bytes = WriteContainer(
        [](fs::Chunky& writer)
        {
            BaseFields base;
            base.slotCount = 1;
            WriteBase(writer, base);
            // All 500 characters are really in the chunk, so the read succeeds and only shortens
            // the name. That is unlike the refused strings above, whose length goes past the end
            // of the chunk.
            WritePlayer(writer, 1000, 0, 7, std::u16string(500, u'n'));
        });
    GameInfo info;
    ASSERT_TRUE(ReadDescription(bytes, info));
    EXPECT_EQ(info.GetPlayer(0).name.size(), GameInfo::kMaxPlayerNameLength);
    // A kind no slot may have is kept for Validate to refuse, and counted nowhere.
    EXPECT_EQ(info.GetPlayer(0).kind, static_cast<Kind>(1000));
    EXPECT_EQ(info.GetParticipantCount(), 0u);
}
}  // namespace
