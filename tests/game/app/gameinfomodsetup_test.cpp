// Handing the match description to the game mod's set-up record.
#include <gtest/gtest.h>

#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/gameinfo/gameinfomodsetup.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "gameinfotestsupport.h"

namespace
{
using namespace gameinfotest;

// ApplyGameInfoToModSetup takes just the GameInfo, so each test sets the surroundings through
// m_match, calls it, and reads what reached m_mod through Record().
class ApplyGameInfoTest : public GameInfoEnvironment
{
protected:
    const ModSetupRecord& Record() const { return m_mod.GetRecord(); }
};

TEST_F(ApplyGameInfoTest, SkirmishParticipantsSkipEmptySlots)
{
    GameInfo info = MakeSkirmish();
    info.SetPlayerCount(3);
    // The copy has to come before the reset: the other way round, slot 2 would receive an open
    // slot and the computer would be lost.
    info.GetPlayer(2) = info.GetPlayer(1);  // the computer moves to slot 2
    info.ResetPlayer(1, GameInfo::Open);
    GameInfo::PlayerInfo& human = info.GetPlayer(0);
    human.heroIndex = 2;
    human.wasRandom = true;
    human.onlineLevel = 14;
    human.userId = 77;
    human.colours.chapterName = u"Ashen Wardens";
    info.GetPlayer(2).computerDifficulty = 3;
    info.GetPlayer(2).name = u"Computer";
    info.SetOption(kOptionSpeed, 2);
    info.SetOption(kOptionResources, 5);  // not a choice of the mod: ignored there
    info.SetRandomSeed(4242);
    info.SetRanked(true);
    info.SetCampaignHostFlag(1);
    // The FFA test below leaves host as the fixture sets it and expects sessionFlag true; here it
    // is expected false.
    m_match.host = false;

    ApplyGameInfoToModSetup(info);
    EXPECT_EQ(Record().gameType, static_cast<int32_t>(GT_SINGLEPLAYER_SKIRMISH));
    EXPECT_FALSE(Record().isMultiplayer);
    EXPECT_FALSE(Record().isPlayback);
    EXPECT_FALSE(Record().sessionFlag);
    EXPECT_FALSE(Record().matchFlag);
    EXPECT_EQ(Record().options[Option_gameSpeed], 2);
    EXPECT_EQ(Record().options[Option_resStart], 0);
    EXPECT_EQ(Record().randomSeed, 4242u);
    EXPECT_EQ(Record().scenarioFileName, "ashen_ridge");
    EXPECT_EQ(Record().scenarioDisplayName, u"Ashen Ridge");
    EXPECT_EQ(Record().playerMax, 3u);
    EXPECT_TRUE(Record().statsFlag);
    EXPECT_EQ(Record().campaignHost, 1);

    // Three slots with the middle one open give two packed entries, so a position in the record is
    // not a match slot: the computer sits at position 1 but keeps SlotIndex 2.
    ASSERT_EQ(Record().slots.size(), 2u);
    const ModSlot& first = Record().slots[0];
    EXPECT_TRUE(first.Human);
    EXPECT_EQ(first.Name, u"Iri");
    EXPECT_EQ(first.Race, kOrdovars);
    EXPECT_EQ(first.Team, 0u);
    EXPECT_EQ(first.HeroIndex, 2);
    EXPECT_TRUE(first.WasRandom);
    EXPECT_EQ(first.OnlineLevel, 14);
    EXPECT_EQ(first.OnlineId, 77u);
    EXPECT_EQ(first.loadout.chapterName, u"Ashen Wardens");
    EXPECT_EQ(first.SlotIndex, 0u);
    const ModSlot& second = Record().slots[1];
    EXPECT_FALSE(second.Human);
    EXPECT_EQ(second.AIDiff, 3);
    EXPECT_EQ(second.Race, kVesk);
    EXPECT_EQ(second.Team, 1u);
    EXPECT_EQ(second.SlotIndex, 2u);
}

TEST_F(ApplyGameInfoTest, SurvivalLoadoutsAndStartingWaveFollowTheirSlots)
{
    GameInfo info = MakeSkirmish();
    info.SetGameType(GT_SINGLEPLAYER_BASTION);
    info.SetStartingWave(9);
    info.SetPlayerCount(3);
    info.GetPlayer(2) = info.GetPlayer(1);  // the computer moves to slot 2
    info.ResetPlayer(1, GameInfo::Open);
    SlotHeroLoadout human;
    human.wargear[0] = 4;
    human.experience = 700;
    human.raceId = kOrdovars;
    human.prestigeLevel = 1;
    info.GetPlayer(0).heroLoadout = human;
    SlotHeroLoadout computer;
    computer.raceId = kVesk;
    info.GetPlayer(2).heroLoadout = computer;
    info.GetPlayer(1).heroLoadout = human;  // an open slot's is not handed on

    BastionState progress;  // the local progress hears of the match
    BastionState::SetActive(&progress);
    ApplyGameInfoToModSetup(info);
    // The active pointer refers to a local, so it is cleared straight after the call. The
    // ASSERT_EQ below returns from the test when it fails, and would otherwise leave the pointer
    // dangling.
    BastionState::SetActive(nullptr);
    EXPECT_EQ(progress.GetStartingWave(), 9);
    EXPECT_EQ(Record().startingWave, 9);
    ASSERT_EQ(Record().slots.size(), 2u);
    EXPECT_EQ(Record().slots[0].HeroLoadout, human);
    // Open slot 1 was given the human's loadout, so picking loadouts by position in the record
    // rather than by match slot would show up here as human instead of computer.
    EXPECT_EQ(Record().slots[1].HeroLoadout, computer);
    EXPECT_EQ(Record().slots[1].SlotIndex, 2u);
}

TEST_F(ApplyGameInfoTest, FreeForAllTeamsComeFromTheSlotIndex)
{
    GameInfo info = MakeSkirmish();
    info.SetGameType(GT_MULTIPLAYER_FFA_TEAM);
    info.SetPlayerCount(8);
    // The first pass copies slot 1 onto itself and then changes its kind and team; the later
    // passes copy the remote human that results. Slot 0 keeps what MakeSkirmish gave it.
    for (size_t i = 1; i < 8; ++i)
    {
        info.GetPlayer(i) = info.GetPlayer(1);
        info.GetPlayer(i).kind = GameInfo::RemoteHuman;
        // The same stored team in seven slots must not reach the record; a 7 in the list below
        // would mean it was used in place of the slot index.
        info.GetPlayer(i).team = 7;
    }
    m_match.match.matchType = 1;  // only a skirmish reads it
    ApplyGameInfoToModSetup(info);
    EXPECT_TRUE(Record().isMultiplayer);
    EXPECT_TRUE(Record().sessionFlag);
    EXPECT_FALSE(Record().matchFlag);
    std::vector<uint32_t> teams;
    for (const ModSlot& participant : Record().slots)
    {
        teams.push_back(participant.Team);
    }
    // Neighbouring slots pair up, index / 2: slots 4 and 5 both get team 2, slots 6 and 7 team 3.
    EXPECT_EQ(teams, (std::vector<uint32_t>{0, 0, 1, 1, 2, 2, 3, 3}));

    info.SetGameType(GT_MULTIPLAYER_FFA_SOLO);
    // Without a fresh record, slots[5] might still be the entry of the team game above, where its
    // team was 2 and not 5.
    m_mod.Reset();
    ApplyGameInfoToModSetup(info);
    EXPECT_EQ(Record().slots[5].Team, 5u);
    // Index 9 lies beyond the eight slots used above. Halving would give 4, but the expected
    // result is 3, the last of the four teams, and not a wrap back to 0.
    EXPECT_EQ(FreeForAllTeam(9, false), 3);
}

TEST_F(ApplyGameInfoTest, MatchFlagOfCampaignsAndRatedSkirmishes)
{
    GameInfo info = MakeSkirmish();
    info.SetGameType(GT_MULTIPLAYER_SKIRMISH);
    ApplyGameInfoToModSetup(info);
    EXPECT_FALSE(Record().matchFlag);
    // The game type stays a multiplayer skirmish, so matchType alone turns the flag from false to
    // true.
    m_match.match.matchType = 1;
    ApplyGameInfoToModSetup(info);
    EXPECT_TRUE(Record().matchFlag);
    // Taking matchType away from 1 first means the campaign's flag is owed to the game type and
    // not to the rated match set above.
    m_match.match.matchType = -1;
    info.SetGameType(GT_MULTIPLAYER_CAMPAIGN);
    ApplyGameInfoToModSetup(info);
    EXPECT_TRUE(Record().matchFlag);
}

TEST_F(ApplyGameInfoTest, CampaignPassesNamesAndKindsOnly)
{
    GameInfo info = MakeSkirmish();
    info.SetGameType(GT_SINGLEPLAYER_CAMPAIGN);
    // A race is set on purpose: a skirmish hands the computer's race on, as the first test shows
    // with kVesk, while here Race has to read 0 and HeroIndex -1.
    info.GetPlayer(1).raceName = "thallic";
    info.GetPlayer(1).team = 1;
    ApplyGameInfoToModSetup(info);
    ASSERT_EQ(Record().slots.size(), 2u);
    const ModSlot& computer = Record().slots[1];
    EXPECT_FALSE(computer.Human);
    EXPECT_EQ(computer.Race, 0);  // the defaults: no "ordovar" blueprint here
    EXPECT_EQ(computer.Team, 1u);
    EXPECT_EQ(computer.HeroIndex, -1);
    EXPECT_EQ(computer.SlotIndex, 1u);
}

TEST_F(ApplyGameInfoTest, WinConditionsAddedByNameDuplicatesIncluded)
{
    // Only a file holds a list that SetWinConditions has not cleaned.
    fs::RamStream stream;
    ASSERT_TRUE(stream.Open(256));
    {
        // The writer has its own block, so it is destroyed before the stream's buffer is attached
        // for reading.
        fs::Chunky writer(stream);
        writer.WriteDataChunk("BASE", 9);
        fs::ByteStreamAdapter& out = writer.GetAdapter();
        // From here on the values must stand in the order and width in which GameInfo::Read takes
        // them; one left out or widened would shift everything after it, the win condition list
        // included.
        out.WriteInt32(GT_SINGLEPLAYER_SKIRMISH);
        out.WriteUInt32(0);
        out.WriteInt32(0);
        out.WriteUInt32(0);
        out.WriteBool(false);
        out.WriteString(std::u16string_view(u""));
        out.WriteUInt32(0);
        // This count has to equal the number of ids the loop writes, or the reader would take an
        // id for the next field or the reverse.
        out.WriteUInt32(4);
        for (const int32_t id : {0, 5, 5, 9})
        {
            out.WriteInt32(id);
        }
        out.WriteInt32(0);  // sync-check level
        out.WriteBool(false);
        out.WriteUInt32(0);  // team count
        out.WriteBool(false);
        out.WriteBool(false);
        out.WriteBool(false);
        writer.PopChunk();
    }
    fs::RamStream in;
    ASSERT_TRUE(in.Attach(stream.GetBuffer(), stream.GetBufferLength()));
    fs::Chunky reader(in);
    GameInfo info;
    info.Read(reader);
    ApplyGameInfoToModSetup(info);
    // Four ids go in and two names come out: the repeated 5 gives its name twice, while 0 and 9
    // add nothing.
    EXPECT_EQ(Record().winConditionNames, (std::vector<std::string>{"annihilate", "annihilate"}));
}

TEST_F(ApplyGameInfoTest, ReplayLeavesTheModSetupAlone)
{
    // A marker value put in beforehand: had the replay been applied, 99 would have been replaced
    // by the game type.
    m_mod.SetGameType(99);
    GameInfo info = MakeSkirmish();
    info.SetGameType(GT_PLAYBACK);
    ApplyGameInfoToModSetup(info);
    EXPECT_EQ(Record().gameType, 99);
    EXPECT_TRUE(Record().slots.empty());
}

TEST_F(ApplyGameInfoTest, LocalUsersUnusableCustomChapterIsNotFielded)
{
    TeamColourManager& colours = *TeamColourManager::Instance();
    colours.AddChapter(u"Locked", TeamColourManager::kChapterUser, false);
    colours.AddChapter(u"Mine", TeamColourManager::kChapterUserShared, true);
    colours.AddChapter(u"Stock", TeamColourManager::kChapterBuiltIn, false);
    m_match.localUser = 77;

    struct Case
    {
        const char16_t* chapter;
        uint64_t user;
        bool substituted;
    };
    // Substitution needs a slot of local user 77 and a kChapterUser chapter added with false,
    // which only the first case has. User 78 is somebody else, "Mine" was added as shared and with
    // true, and "Stock" is built in although added with false.
    for (const Case& c : {Case{u"Locked", 77, true}, Case{u"Locked", 78, false},
                          Case{u"Mine", 77, false}, Case{u"Stock", 77, false}})
    {
        // The chapter names are plain ASCII, so turning each UTF-16 unit into a char keeps them
        // readable in the trace.
        SCOPED_TRACE(
            std::string(c.chapter, c.chapter + std::char_traits<char16_t>::length(c.chapter)));
        GameInfo info = MakeSkirmish();
        info.GetPlayer(0).userId = c.user;
        info.GetPlayer(0).colours.chapterName = c.chapter;
        info.GetPlayer(0).colours.badgeName = kKnownBadge;
        info.GetPlayer(0).colours.paints = {1, 2, 3, 4, 5};
        ApplyGameInfoToModSetup(info);
        const ArmyColours& passed = Record().slots[0].loadout;
        EXPECT_EQ(passed.chapterName, c.substituted ? u"" : c.chapter);
        EXPECT_EQ(passed.badgeName,
                  c.substituted ? std::string(ArmyColours::kNoBadge) : std::string(kKnownBadge));
        // The paints are expected unchanged in every case: substitution empties the chapter name
        // and puts kNoBadge for the badge, but leaves the chosen colours.
        EXPECT_EQ(passed.paints, (std::array<uint8_t, 5>{1, 2, 3, 4, 5}));
    }
}
}  // namespace
