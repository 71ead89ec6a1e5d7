// The builders of the match description against online matches served from memory,
// hostile slot records included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/gameinfo/gameinfobuilders.h"
#include "game/game/src/app/gameinfo/gameinfoslotmetadata.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "gameinfotestsupport.h"
#include "shared/assist/messagebuffer.h"

namespace
{
using namespace gameinfotest;

// The three stations carry four users: 11 on the host's, 12 on the other, and both 13 and 14 on
// the third. Tests that expect a station address rely on this pairing from SetUp.
constexpr uint64_t kHostStation = 0x1000;
constexpr uint64_t kOtherStation = 0x2000;
constexpr uint64_t kThirdStation = 0x3000;

// Gives the localised text a computer player is expected to be named with. The string ids run on
// from 555035 by difficulty, so difficulty 2 reads string 555037.
std::u16string ComputerName(uint32_t difficulty)
{
    return Localizer::GetString(555035 + difficulty).GetText();
}

// Produces a slot's metadata by running the real writer, so the builders read back the layout that
// the game code itself sends. The result ends after these fields and holds no hero loadout;
// WithLoadout appends one.
std::vector<uint8_t> MetaData(uint8_t randomRace, uint8_t randomHero, uint8_t level,
                              const std::string& badge = kKnownBadge)
{
    SlotMetaData metaData;
    metaData.colours.chapterName = u"Ashen Wardens";
    metaData.colours.paints = {1, 2, 3, 4, 5};
    metaData.colours.badgeName = badge;
    metaData.colours.value = 31;
    metaData.randomRaceId = randomRace;
    metaData.randomHeroIndex = randomHero;
    metaData.onlineLevel = level;
    MessageBuffer buffer;
    // A non-fatal check, because ASSERT_TRUE returns without a value and would not compile in a
    // function that returns bytes.
    EXPECT_TRUE(WriteSlotArmyColours(buffer, metaData));
    std::vector<uint8_t> bytes;
    buffer.CopyBytes(bytes);
    return bytes;
}

// Appends a survival hero loadout to existing metadata. The order of the writes is the wire
// layout: the wargear ids, experience, one race byte, prestige. Callers pass seven ids; with
// another number, the fields after them would be read from the wrong place.
std::vector<uint8_t> WithLoadout(std::vector<uint8_t> bytes, const std::vector<uint16_t>& wargear,
                                 uint32_t experience, uint32_t prestige)
{
    MessageBuffer buffer;
    for (const uint16_t id : wargear)
    {
        buffer.WriteUInt16(id);
    }
    buffer.WriteUInt32(experience);
    // The race byte of the record, fixed at 0. The survival tests expect the race of the slot
    // instead, such as 7 for kVesk, so a builder that took this byte would fail them.
    buffer.WriteUInt8(0);
    // Written unsigned, so a test can pass 0xFFFFFFFF to send the bit pattern of -1.
    buffer.WriteUInt32(prestige);
    bytes.insert(bytes.end(), buffer.GetBytes().begin(), buffer.GetBytes().end());
    return bytes;
}

// Common fixture: a match with a map, stations and peers but no slots, which each test or derived
// fixture adds for itself. The co-operative and survival fixtures run this SetUp first and then
// replace the map name, so their own changes must come after the base call.
class BuildFromMatchTest : public GameInfoEnvironment
{
protected:
    void SetUp() override
    {
        GameInfoEnvironment::SetUp();
        m_match.match.mapName = u"Ashen_Ridge";
        m_match.match.stations = {MakeStation(kHostStation, true, true),
                                  MakeStation(kOtherStation, false, false),
                                  MakeStation(kThirdStation, false, false)};
        m_match.AddPeer(11, kHostStation, true);
        m_match.AddPeer(12, kOtherStation, false);
        m_match.AddPeer(13, kThirdStation, false);
        // A second user behind the third station, so a station address alone does not identify a
        // user.
        m_match.AddPeer(14, kThirdStation, false);
    }

    // A description the refused builds must leave as it is.
    void MarkDescription()
    {
        // The starting state is a single-player skirmish with two players, and the session name is
        // the marker. ExpectUntouched compares against exactly these values, so it means something
        // only after this call.
        m_info = MakeSkirmish();
        m_info.SetSessionName(u"before");
    }
    void ExpectUntouched() const
    {
        EXPECT_EQ(m_info.GetSessionName(), u"before");
        EXPECT_EQ(m_info.GetGameType(), GT_SINGLEPLAYER_SKIRMISH);
        EXPECT_EQ(m_info.GetPlayerCount(), 2u);
        // A refused build must leave the match alone too, not just the description: no random
        // choice sent and no slot reset.
        EXPECT_FALSE(m_match.Wrote());
    }

    GameInfo m_info;
};

// In a team free-for-all each team owns two neighbouring slots, so team t starts at index 2t. Cass
// is the first member of team 1 and lands on index 2; index 3 has no record and stays open. The
// eight slots make four such teams.
TEST_F(BuildFromMatchTest, TeamFreeForAllFillsPairsOfSlots)
{
    m_match.match.mapName = u"crucible";
    gameinfotest::EditOptions(m_match.match,
                              [](Net::MatchOptions& options)
                              {
                                  options.options = {{kOptionSpeed, 1}};
                                  // The win condition index doubles as the selector of the game
                                  // kind, so this one value decides both the game type and how
                                  // teams map to slots.
                                  options.winConditionIndex =
                                      Net::MatchOptions::kKindFreeForAllTeam;
                              });
    // The arguments are status, user id, team, race, hero index and name. No metadata is attached
    // here, which is why the online level is expected to be 0.
    m_match.AddSlot(Net::kSlotPlayer, 11, 0, kOrdovars, 1, u"Iri");
    m_match.AddSlot(Net::kSlotPlayer, 12, 0, kVesk, 0, u"Bren");
    m_match.AddSlot(Net::kSlotPlayer, 13, 1, kThallic, 0, u"Cass");

    // The second argument tells a preliminary build (0) from the final call (1). The final call
    // also copies army colours and writes results back to the match.
    ASSERT_TRUE(BuildGameInfoFromMatch(m_info, 0));
    EXPECT_EQ(m_info.GetGameType(), GT_MULTIPLAYER_FFA_TEAM);
    EXPECT_TRUE(m_info.GetFreeForAll());
    EXPECT_EQ(m_info.GetScenarioInfo().GetFileName(), "crucible");
    EXPECT_EQ(m_info.GetOnlineId(), kHostStation);
    EXPECT_EQ(m_info.GetPlayerCount(), 8u);
    ASSERT_NE(m_info.FindOption(kOptionSpeed), nullptr);
    // The win condition of index 2 has no name: it is left out.
    EXPECT_TRUE(m_info.GetWinConditions().empty());

    const GameInfo::PlayerInfo& first = m_info.GetPlayer(0);
    EXPECT_EQ(first.kind, GameInfo::LocalHuman);
    EXPECT_EQ(first.name, u"Iri");
    EXPECT_EQ(first.userId, 11u);
    // The slot record was given no address; this one is found through the peer entry of user 11.
    EXPECT_EQ(first.stationAddress, kHostStation);
    EXPECT_EQ(first.raceName, "ordovars");
    EXPECT_EQ(first.raceId, kOrdovars);
    EXPECT_EQ(first.heroIndex, 1);
    EXPECT_FALSE(first.wasRandom);
    EXPECT_EQ(first.onlineLevel, 0);  // no metadata
    EXPECT_TRUE(first.ready);
    EXPECT_EQ(first.setupPosition, 0);
    EXPECT_EQ(m_info.GetPlayer(1).kind, GameInfo::RemoteHuman);
    EXPECT_EQ(m_info.GetPlayer(1).stationAddress, kOtherStation);
    EXPECT_EQ(m_info.GetPlayer(2).name, u"Cass");
    EXPECT_EQ(m_info.GetPlayer(2).team, 1u);
    EXPECT_EQ(m_info.GetPlayer(3).kind, GameInfo::Open);

    // Solo free-for-all: one slot per team.
    gameinfotest::EditOptions(
        m_match.match, [](Net::MatchOptions& options)
        { options.winConditionIndex = Net::MatchOptions::kKindFreeForAllSolo; });
    // With one slot per team the team number is the index. Bren moves to team 3 and Cass to team
    // 1, so their order in the description is the reverse of their order in the records.
    m_match.match.slots[1].teamID = 3;
    m_match.match.slots[2].teamID = 1;
    ASSERT_TRUE(BuildGameInfoFromMatch(m_info, 0));
    EXPECT_EQ(m_info.GetGameType(), GT_MULTIPLAYER_FFA_SOLO);
    EXPECT_EQ(m_info.GetPlayer(1).name, u"Cass");
    EXPECT_EQ(m_info.GetPlayer(3).name, u"Bren");
    ASSERT_EQ(m_info.GetWinConditions().size(), 1u);
    EXPECT_EQ(m_info.GetWinConditions()[0].id, kWinPoints);
}

TEST_F(BuildFromMatchTest, TheFrontEndsChoiceWinsOverTheOptionsRecord)
{
    // Answers yes to both questions, so the expected solo game type also shows that solo takes
    // precedence over team. The options record is left as the fixture made it and asks for neither
    // here.
    struct SoloChoice : FreeForAllChoice
    {
        bool IsSoloFreeForAll() const override { return true; }
        bool IsTeamFreeForAll() const override { return true; }
    } choice;
    // The instance is a pointer to a local object. It has to be cleared again before the test
    // ends, or later builds would call into a destroyed object.
    FreeForAllChoice::SetInstance(&choice);
    m_match.match.mapName = u"crucible";
    m_match.AddSlot(Net::kSlotPlayer, 11, 0, kOrdovars, 0, u"Iri");
    m_match.AddSlot(Net::kSlotPlayer, 12, 1, kVesk, 0, u"Bren");
    // The result is kept so that the instance can be cleared before the checks run.
    const bool built = BuildGameInfoFromMatch(m_info, 0);
    FreeForAllChoice::SetInstance(nullptr);
    EXPECT_TRUE(built);
    EXPECT_EQ(m_info.GetGameType(), GT_MULTIPLAYER_FFA_SOLO);
}

TEST_F(BuildFromMatchTest, SkirmishWithOneHumanBecomesSinglePlayer)
{
    // The only human in the match. That makes the result a single-player skirmish even though it
    // was built from an online match.
    m_match.AddSlot(Net::kSlotPlayer, 11, 0, kVesk, 0, u"Iri");
    for (uint8_t difficulty = 0; difficulty < 3; ++difficulty)
    {
        Net::MatchSlotInfo& computer =
            m_match.AddSlot(Net::kSlotComputer, 0, 1, kThallic, 0, u"ignored");
        // For a computer slot this field carries the difficulty. The name sent with the record is
        // dropped in favour of the localised name for that difficulty.
        computer.raceStat1 = difficulty;
    }
    // A closed slot beyond team 1's four still takes no slot and writes nothing.
    m_match.AddSlot(Net::kSlotClosed, 0, 1, Net::kNoRace, 255, u"");
    m_match.AddSlot(Net::kSlotClosed, 0, 1, Net::kNoRace, 255, u"");

    ASSERT_TRUE(BuildGameInfoFromMatch(m_info, 0));
    EXPECT_EQ(m_info.GetGameType(), GT_SINGLEPLAYER_SKIRMISH);
    EXPECT_TRUE(m_info.GetTeamsByRace());
    EXPECT_EQ(m_info.GetPlayer(0).name, u"Iri");
    for (uint32_t d = 0; d < 3; ++d)
    {
        // A skirmish gives each team four slots, so team 1 starts at index 4 and the computers
        // fill 4 to 6.
        const GameInfo::PlayerInfo& computer = m_info.GetPlayer(4 + d);
        EXPECT_EQ(computer.kind, GameInfo::LocalComputer);
        EXPECT_EQ(computer.name, ComputerName(d));
        EXPECT_EQ(computer.computerDifficulty, d);
        EXPECT_EQ(computer.stationAddress, kHostStation);
        // The setup position is the index of the record, not of the description slot. Iri's record
        // is 0, so the computer at description index 4 came from record 1.
        EXPECT_EQ(computer.setupPosition, static_cast<int32_t>(1 + d));
    }
    // Two closed records for team 1 were sent, yet its last slot is still open, which shows that
    // they were passed over.
    EXPECT_EQ(m_info.GetPlayer(7).kind, GameInfo::Open);

    // On another machine the host's computers are remote.
    m_match.host = false;
    m_match.peers[0].info.isLocal = false;
    m_match.peers[1].info.isLocal = true;
    // A second human turns the game into a multiplayer skirmish. Bren's record is the seventh,
    // index 6, but he is the second member of team 0 and so appears at index 1.
    m_match.AddSlot(Net::kSlotPlayer, 12, 0, kVesk, 0, u"Bren");
    ASSERT_TRUE(BuildGameInfoFromMatch(m_info, 0));
    EXPECT_EQ(m_info.GetGameType(), GT_MULTIPLAYER_SKIRMISH);
    EXPECT_EQ(m_info.GetPlayer(0).kind, GameInfo::RemoteHuman);
    EXPECT_EQ(m_info.GetPlayer(1).kind, GameInfo::LocalHuman);
    EXPECT_EQ(m_info.GetPlayer(4).kind, GameInfo::RemoteComputer);
}

TEST_F(BuildFromMatchTest, HostileRecordsAreRefusedBeforeAnyWrite)
{
    // One malformed set of slots. The lambdas capture nothing, so they convert to plain function
    // pointers; the bastion flag picks the survival map and activates the survival manager.
    struct Case
    {
        const char* name;
        void (*build)(FakeMatchInterface&);
        bool bastion;
    };
    const std::vector<Case> cases = {
        {"fifth member of team 0",
         [](FakeMatchInterface& m)
         {
             // Team 0 owns indexes 0 to 3. A fifth member would land on index 4, which is the
             // first slot of team 1.
             for (int i = 0; i < 5; ++i)
             {
                 m.AddSlot(Net::kSlotComputer, 0, 0, kVesk, 0, u"");
             }
         },
         false},
        {"fifth member of team 1 beyond the slots",
         [](FakeMatchInterface& m)
         {
             // The fifth member of team 1 would land on 4 + 4 = 8, one past the last of the eight
             // slots.
             for (int i = 0; i < 5; ++i)
             {
                 m.AddSlot(Net::kSlotComputer, 0, 1, kVesk, 0, u"");
             }
         },
         false},
        {"team without a counter",
         [](FakeMatchInterface& m) { m.AddSlot(Net::kSlotPlayer, 11, 2, kVesk, 0, u"P"); }, false},
        {"unset team",
         [](FakeMatchInterface& m) { m.AddSlot(Net::kSlotComputer, 0, 255, kVesk, 0, u""); },
         false},
        {"unknown status", [](FakeMatchInterface& m) { m.AddSlot(7, 11, 0, kVesk, 0, u"P"); },
         false},
        {"negative status", [](FakeMatchInterface& m) { m.AddSlot(-1, 11, 0, kVesk, 0, u"P"); },
         false},
        {"name too long",
         [](FakeMatchInterface& m)
         { m.AddSlot(Net::kSlotPlayer, 11, 0, kVesk, 0, std::u16string(64, u'n')); },
         false},
        {"computer difficulty 4",
         [](FakeMatchInterface& m)
         { m.AddSlot(Net::kSlotComputer, 0, 0, kVesk, 0, u"").raceStat1 = 4; },
         false},
        {"ninth survival slot",
         [](FakeMatchInterface& m)
         {
             // Survival slots follow the order of the records instead of the teams, so the ninth
             // record would take index 8.
             for (int i = 0; i < 9; ++i)
             {
                 m.AddSlot(Net::kSlotComputer, 0, 0, kVesk, 0, u"");
             }
         },
         true},
        {"full team then one more",
         [](FakeMatchInterface& m)
         {
             // These four records are valid by themselves, and each has a random race that the
             // final call would report to the match. If the builder checked and wrote slot by
             // slot, four choices would be sent before the fifth record was refused, and
             // ExpectUntouched would catch them.
             for (uint64_t user = 11; user <= 14; ++user)
             {
                 m.AddSlot(Net::kSlotPlayer, user, 0, Net::kRandomRace, 0, u"P").metaData =
                     MetaData(kVesk, 0, 1);
             }
             // An observer occupies a team slot like a player does, so it is the fifth member of a
             // full team.
             m.AddSlot(Net::kSlotObserver, 15, 0, Net::kNoRace, 255, u"O");
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The match is shared by the loop, so the slots of the previous case must go first.
        m_match.match.slots.clear();
        m_match.match.mapName = c.bastion ? u"last_wall" : u"ashen_ridge";
        c.build(m_match);
        // The manager is created and destroyed within each case, so the active flag of one case
        // cannot carry over to the next.
        BastionManager::Create();
        BastionManager::Instance()->SetActive(c.bastion);
        MarkDescription();
        // A new capture for each case, so a message from an earlier refusal cannot satisfy the
        // check below.
        TraceCapture trace;
        // The final call is used because it is the one that writes to the match, which makes a
        // late refusal visible.
        EXPECT_FALSE(BuildGameInfoFromMatch(m_info, 1));
        EXPECT_TRUE(trace.Contains("BuildGameInfoFromMatch() - Invalid slot["));
        ExpectUntouched();
        BastionManager::Destroy();
    }
}

TEST_F(BuildFromMatchTest, UnknownMapResetsTheDescription)
{
    m_match.match.mapName = u"nowhere";
    m_match.AddSlot(Net::kSlotPlayer, 11, 0, kVesk, 0, u"Iri");
    // The marked description makes the reset visible. An unknown map clears the description,
    // whereas an invalid slot leaves it as it was, so callers cannot expect the old contents after
    // every failure.
    MarkDescription();
    TraceCapture trace;
    EXPECT_FALSE(BuildGameInfoFromMatch(m_info, 0));
    EXPECT_TRUE(trace.Contains("Invalid Scenario - passed mapName =  nowhere"));
    EXPECT_EQ(m_info.GetSessionName(), u"");
    EXPECT_EQ(m_info.GetPlayerCount(), 0u);

    // A map of the test list is found when the multiplayer list lacks it.
    m_match.match.mapName = u"PROVING_GROUND";
    m_match.AddSlot(Net::kSlotComputer, 0, 1, kVesk, 0, u"");
    EXPECT_TRUE(BuildGameInfoFromMatch(m_info, 0));
    // The map name was sent in capitals, while the description reports the file name in lower
    // case.
    EXPECT_EQ(m_info.GetScenarioInfo().GetFileName(), "proving_ground");

    // The same match was built successfully just above, so the missing ModSetup is what makes this
    // build fail.
    ModSetup::SetInstance(nullptr);
    EXPECT_FALSE(BuildGameInfoFromMatch(m_info, 0));
}

TEST_F(BuildFromMatchTest, FinalCallSettlesRandomRacesColoursAndEmptySlots)
{
    // The slot says only that the race is random. The pair actually drawn, thallic with hero 0,
    // travels in the metadata, and the hero index 254 of the slot is not used.
    m_match.AddSlot(Net::kSlotPlayer, 11, 0, Net::kRandomRace, 254, u"Iri").metaData =
        MetaData(kThallic, 0, 9);
    // Here the slot names its race, so the 255 values in the metadata play no part. The badge is a
    // file path that is not among the known badges.
    m_match.AddSlot(Net::kSlotPlayer, 12, 0, kVesk, 1, u"Bren").metaData =
        MetaData(255, 255, 4, "c:\\windows\\evil.dds");
    m_match.AddSlot(Net::kSlotPlayer, 0, 1, Net::kNoRace, 255, u"");  // open: nobody joined
    m_match.AddSlot(Net::kSlotComputer, 0, 1, kOrdovars, 2, u"");

    // The preliminary build already resolves the random race in the description but sends nothing
    // to the match and leaves the colours at their defaults.
    ASSERT_TRUE(BuildGameInfoFromMatch(m_info, 0));
    EXPECT_FALSE(m_match.Wrote());
    EXPECT_EQ(m_info.GetPlayer(0).colours, ArmyColours());  // colours only on the final call
    const GameInfo::PlayerInfo& random = m_info.GetPlayer(0);
    EXPECT_TRUE(random.wasRandom);
    EXPECT_EQ(random.raceName, "thallic");
    EXPECT_EQ(random.raceId, kThallic);
    EXPECT_EQ(random.heroIndex, 0);
    EXPECT_EQ(random.onlineLevel, 9);

    ASSERT_TRUE(BuildGameInfoFromMatch(m_info, 1));
    // Of the four records only the first has a random race, so exactly one choice is reported.
    ASSERT_EQ(m_match.randomChoices.size(), 1u);
    EXPECT_EQ(m_match.randomChoices[0].slot, 0);
    EXPECT_EQ(m_match.randomChoices[0].race, kThallic);
    EXPECT_EQ(m_match.randomChoices[0].hero, 0);
    // Record 2 is a player slot with user id 0. The final call resets it in the match and closes
    // it in the description, where it is index 4, the first slot of team 1.
    EXPECT_EQ(m_match.resetSlots, (std::vector<int32_t>{2}));
    EXPECT_EQ(m_info.GetPlayer(0).colours.chapterName, u"Ashen Wardens");
    EXPECT_EQ(m_info.GetPlayer(0).colours.badgeName, kKnownBadge);
    EXPECT_EQ(m_info.GetPlayer(0).colours.paints, (std::array<uint8_t, 5>{1, 2, 3, 4, 5}));
    // A badge we do not know never becomes a texture path.
    EXPECT_EQ(m_info.GetPlayer(1).colours.badgeName, ArmyColours::kNoBadge);
    EXPECT_EQ(m_info.GetPlayer(4).kind, GameInfo::Closed);
    EXPECT_EQ(m_info.GetPlayer(5).kind, GameInfo::LocalComputer);
}

TEST_F(BuildFromMatchTest, RaceAndHeroMustBeOnesTheModOffers)
{
    m_match.AddSlot(Net::kSlotPlayer, 11, 0, kVesk, 0, u"Iri");
    // Hero indexes count from 0, so 2 is the first one past vesk's two heroes.
    m_match.AddSlot(Net::kSlotComputer, 0, 1, kVesk, 2, u"");  // vesk has two heroes
    // An observer fields no army and has no race.
    Net::MatchSlotInfo& observer =
        m_match.AddSlot(Net::kSlotObserver, 12, 1, Net::kNoRace, 255, u"Ref");
    // For an observer the flag marks a referee, and without metadata the online level comes from
    // raceStat2.
    observer.slotFlag = true;
    observer.raceStat2 = 30;
    TraceCapture trace;
    EXPECT_FALSE(BuildGameInfoFromMatch(m_info, 0));
    EXPECT_TRUE(trace.Contains(
        "ValidateSlotRaceAndHero() - Invalid slot[1] - raceID[7], factionID[2], userID[0]"));

    // Hero 1 is the last that vesk offers. Nothing else changes, so the success shows that the
    // hero index alone caused the refusal.
    m_match.match.slots[1].factionID = 1;
    EXPECT_TRUE(BuildGameInfoFromMatch(m_info, 0));
    // The observer is the second member of team 1, hence index 4 + 1 = 5.
    const GameInfo::PlayerInfo& referee = m_info.GetPlayer(5);
    EXPECT_EQ(referee.kind, GameInfo::RemoteObserver);
    EXPECT_TRUE(referee.referee);
    EXPECT_EQ(referee.onlineLevel, 30);

    // A random race without metadata has no valid pair.
    m_match.match.slots[0].raceID = Net::kRandomRace;
    // Drops the message of the first refusal, so the next check sees what this build traces. The
    // 255 values it looks for are what the metadata fields hold when nothing was sent.
    trace.Clear();
    EXPECT_FALSE(BuildGameInfoFromMatch(m_info, 0));
    EXPECT_TRUE(
        trace.Contains("metaData.randomRaceID[255], metaData.randomHeroID[255], userID[11]"));
}

TEST_F(BuildFromMatchTest, UnknownWinConditionIndexLeavesNone)
{
    m_match.AddSlot(Net::kSlotPlayer, 11, 0, kVesk, 0, u"Iri");
    m_match.AddSlot(Net::kSlotComputer, 0, 1, kVesk, 0, u"");
    // An index with no matching condition is not an error: the build succeeds and the list of win
    // conditions stays empty.
    gameinfotest::EditOptions(m_match.match,
                              [](Net::MatchOptions& options) { options.winConditionIndex = 40; });
    ASSERT_TRUE(BuildGameInfoFromMatch(m_info, 0));
    EXPECT_TRUE(m_info.GetWinConditions().empty());
}

// ---- Co-operative campaign ---------------------------------------------------------------

class BuildCoopTest : public BuildFromMatchTest
{
protected:
    // The co-operative builder takes its humans from the member list and their race from the
    // campaign state, so this fixture fills those and adds no slot records.
    void SetUp() override
    {
        BuildFromMatchTest::SetUp();
        m_match.match.mapName = u"gate_of_ash";
        m_match.members = {{11, kHostStation, u"Iri"}, {12, kOtherStation, u"Bren"}};
        CampaignManager::Create();
        auto state = std::make_unique<CampaignState>(nullptr, nullptr, true);
        m_race = std::make_unique<PropertyBagGroup>("racebps\\vesk", "racebps\\vesk",
                                                    RaceBag::kGroupType, 1);
        m_race->SetLoadComplete();
        auto race = std::make_unique<RaceBag>();
        // The race of all human members comes from this bag; the test below expects it back as
        // "vesk".
        race->raceId = kVesk;
        m_race->AddBag(RaceBag::kKey, std::move(race));
        // The state gets a plain pointer while the fixture keeps ownership, so the bag group has
        // to outlive the state.
        state->SetRaceBlueprint(m_race.get());
        CampaignManager::Instance()->SetCurrentState(std::move(state));
    }
    void TearDown() override
    {
        // Destroys the manager, and with it the campaign state, while the race bag group it points
        // to still exists.
        CampaignManager::Destroy();
        BuildFromMatchTest::TearDown();
    }

    std::unique_ptr<PropertyBagGroup> m_race;
};

TEST_F(BuildCoopTest, MembersOnTeamZeroComputersOfTheHostOnTeamOne)
{
    ASSERT_TRUE(BuildCoopCampaignGameInfo(m_info));
    EXPECT_EQ(m_info.GetGameType(), GT_MULTIPLAYER_CAMPAIGN);
    EXPECT_EQ(m_info.GetCampaignHostFlag(), 0u);  // the campaign state has no host flag yet
    EXPECT_EQ(m_info.GetOnlineId(), kHostStation);
    // Two members take indexes 0 and 1, and computers fill the remaining two.
    ASSERT_EQ(m_info.GetPlayerCount(), 4u);
    const GameInfo::PlayerInfo& host = m_info.GetPlayer(0);
    EXPECT_EQ(host.kind, GameInfo::LocalHuman);
    EXPECT_EQ(host.stationAddress, kHostStation);
    EXPECT_EQ(host.userId, 11u);
    EXPECT_EQ(host.raceName, "vesk");
    EXPECT_EQ(host.team, 0u);
    EXPECT_TRUE(host.ready);
    EXPECT_EQ(m_info.GetPlayer(1).kind, GameInfo::RemoteHuman);
    EXPECT_EQ(m_info.GetPlayer(1).stationAddress, kOtherStation);
    for (size_t i = 2; i < 4; ++i)
    {
        const GameInfo::PlayerInfo& computer = m_info.GetPlayer(i);
        EXPECT_EQ(computer.kind, GameInfo::LocalComputer);
        EXPECT_EQ(computer.name, ComputerName(0));
        EXPECT_EQ(computer.stationAddress, kHostStation);
        EXPECT_EQ(computer.team, 1u);
        EXPECT_EQ(computer.raceName, "ordovars");
    }

    // The guest's view: its own member is local, the host's computers remote.
    m_match.localStation = kOtherStation;
    // Only the local station has changed. Which players count as local follows from it, and so
    // does the online id, which is now the guest's station instead of the host's.
    ASSERT_TRUE(BuildCoopCampaignGameInfo(m_info));
    EXPECT_EQ(m_info.GetPlayer(0).kind, GameInfo::RemoteHuman);
    EXPECT_EQ(m_info.GetPlayer(1).kind, GameInfo::LocalHuman);
    EXPECT_EQ(m_info.GetPlayer(2).kind, GameInfo::RemoteComputer);
    EXPECT_EQ(m_info.GetOnlineId(), kOtherStation);
}

TEST_F(BuildCoopTest, RefusedSetUps)
{
    TraceCapture trace;
    // The skirmish tests build from this map, but the co-operative builder does not accept it. As
    // with an unknown map, the description is left empty.
    m_match.match.mapName = u"ashen_ridge";  // not a campaign map
    EXPECT_FALSE(BuildCoopCampaignGameInfo(m_info));
    EXPECT_TRUE(trace.Contains("Invalid Scenario - passed mapName =  ashen_ridge"));
    EXPECT_EQ(m_info.GetPlayerCount(), 0u);

    // The map is registered as a campaign map and can be found, so it is its maximum of nine
    // players that gets the build refused.
    WorldManager::Instance()->AddScenario(WorldManager::ScenarioList::Campaign,
                                          MakeScenario("Data:Maps/Campaign/vast", 9));
    m_match.match.mapName = u"vast";
    EXPECT_FALSE(BuildCoopCampaignGameInfo(m_info));

    // Goes back to a valid map, so the overlong name is the one thing wrong with the next build.
    m_match.match.mapName = u"gate_of_ash";
    m_match.members[1].name.assign(64, u'n');
    MarkDescription();
    EXPECT_FALSE(BuildCoopCampaignGameInfo(m_info));
    // A bad member name is noticed before anything is written, so the marked description survives,
    // unlike after the unknown map above.
    ExpectUntouched();

    ModSetup::SetInstance(nullptr);
    EXPECT_FALSE(BuildCoopCampaignGameInfo(m_info));
}

TEST_F(BuildCoopTest, ScenarioFromMission)
{
    // Gives the description a scenario beforehand, so the two calls that have no map to offer can
    // be seen to leave it alone.
    m_info.SetScenario(MakeScenario("Data:Maps/Campaign/gate_of_ash", 4));
    CampaignMission mission("data:campaign/xp2_ordovar/missions/m01.lua", Mission_Scripted);
    SetScenarioFromMission(m_info, mission);  // no location
    CampaignPlanet planet;
    CampaignLocation location(&planet);
    mission.SetLocation(&location);
    SetScenarioFromMission(m_info, mission);  // a location without maps
    EXPECT_EQ(m_info.GetScenarioInfo().GetFileName(), "gate_of_ash");

    location.maps.resize(2);
    // The prefix has 19 characters, so this path is 319 long, and the description must end up with
    // exactly kMaxPathLength of them.
    SetCampaignText(location.maps[0], "Data:Maps/Campaign/" + std::string(300, 'x'));
    SetCampaignText(location.maps[1], "Data:Maps/Campaign/ember_crossing");
    SetScenarioFromMission(m_info, mission);  // the first map
    EXPECT_EQ(m_info.GetScenarioInfo().GetPath().size(), ScenarioInfo::kMaxPathLength);
    // Still the value from the scenario set at the start: the mission replaces the path but not
    // the player limit.
    EXPECT_EQ(m_info.GetScenarioInfo().GetMaxPlayers(), 4);
}

// ---- Survival ----------------------------------------------------------------------------

class BuildBastionTest : public BuildFromMatchTest
{
protected:
    // Sets up a survival match of two players and one closed slot, with loadouts in the metadata.
    // The manager must be created before its instance is fetched, and the pointer is valid until
    // TearDown destroys it.
    void SetUp() override
    {
        BuildFromMatchTest::SetUp();
        BastionManager::Create();
        m_bastion = BastionManager::Instance();
        m_bastion->SetActive(true);
        m_match.match.mapName = u"last_wall";
        gameinfotest::EditOptions(m_match.match,
                                  [](Net::MatchOptions& options) { options.startingWave = 5; });
        // The metadata's own race byte (0) is not the hero's race: the slot's race is.
        m_match.AddSlot(Net::kSlotPlayer, 11, 0, kVesk, 3, u"Iri").metaData =
            WithLoadout(MetaData(255, 255, 3), {0, 2, 0xFFFF, 0x8001, 3, 1, 0}, 1234, 2);
        m_match.AddSlot(Net::kSlotPlayer, 12, 1, kOrdovars, 0, u"Bren").metaData =
            WithLoadout(MetaData(255, 255, 3), {1, 1, 1, 1, 1, 1, 1}, 20, 0);
        // A closed slot that still carries a user and a complete loadout, so a builder that
        // ignored the status would bring in a third hero.
        m_match.AddSlot(Net::kSlotClosed, 13, 0, kVesk, 0, u"Gone").metaData =
            WithLoadout(MetaData(255, 255, 3), {1, 1, 1, 1, 1, 1, 1}, 20, 1);
    }
    void TearDown() override
    {
        BastionManager::Destroy();
        BuildFromMatchTest::TearDown();
    }
    // No slot of the description brings a hero and the starting wave is the default.
    void ExpectNoSurvivalFields() const
    {
        // The match asks for wave 5, so a value of 1 shows that the transferred wave was not taken
        // over.
        EXPECT_EQ(m_info.GetStartingWave(), 1);
        for (size_t k = 0; k < m_info.GetPlayerCount(); ++k)
        {
            SCOPED_TRACE(k);
            EXPECT_EQ(m_info.GetPlayer(k).heroLoadout, SlotHeroLoadout());
        }
    }

    BastionManager* m_bastion = nullptr;
};

TEST_F(BuildBastionTest, GameTypeBecomesItsSurvivalCounterpart)
{
    TraceCapture trace;
    EXPECT_TRUE(BuildBastionGameInfo(m_info, 0));
    EXPECT_EQ(m_info.GetGameType(), GT_MULTIPLAYER_BASTION);
    EXPECT_EQ(m_info.GetScenarioInfo().GetFileName(), "last_wall");
    EXPECT_EQ(m_info.GetPlayer(1).name, u"Bren");  // survival slots follow the record order
    EXPECT_TRUE(trace.Contains("Bastion slot debug B: 1 1 4 1 1"));
    ExpectNoSurvivalFields();  // not the final call

    // Keeps only Iri's record. With a computer beside her there is one human, and the
    // single-player survival type is expected.
    m_match.match.slots.resize(1);
    m_match.AddSlot(Net::kSlotComputer, 0, 1, kVesk, 0, u"");
    EXPECT_TRUE(BuildBastionGameInfo(m_info, 0));
    EXPECT_EQ(m_info.GetGameType(), GT_SINGLEPLAYER_BASTION);

    m_match.match.slots.resize(1);
    m_match.AddSlot(Net::kSlotPlayer, 12, 1, kVesk, 0, u"Bren");
    gameinfotest::EditOptions(
        m_match.match, [](Net::MatchOptions& options)
        { options.winConditionIndex = Net::MatchOptions::kKindFreeForAllSolo; });
    // A solo free-for-all keeps its game type: the survival builder succeeds without converting
    // it.
    EXPECT_TRUE(BuildBastionGameInfo(m_info, 0));
    EXPECT_EQ(m_info.GetGameType(), GT_MULTIPLAYER_FFA_SOLO);
}

TEST_F(BuildBastionTest, FinalCallWritesTheLoadoutsIntoTheDescription)
{
    m_bastion->SetDebugTrace(true);
    TraceCapture trace;
    ASSERT_TRUE(BuildBastionGameInfo(m_info, 1));
    EXPECT_TRUE(trace.Contains("Bastion slot debug A: 2 0 4 2 2"));
    // The starting wave is copied together with the loadouts, on the final call and not on the
    // preliminary one.
    EXPECT_EQ(m_info.GetStartingWave(), 5);

    SlotHeroLoadout herald;
    herald.wargear = {0, 2, 0xFFFF, 0x8001, 3, 1, 0};  // ids are kept as sent
    herald.experience = 1234;
    herald.raceId = kVesk;
    herald.prestigeLevel = 2;
    EXPECT_EQ(m_info.GetPlayer(0).heroLoadout, herald);
    EXPECT_EQ(m_info.GetPlayer(1).heroLoadout.raceId, kOrdovars);
    EXPECT_EQ(m_info.GetPlayer(1).heroLoadout.experience, 20u);
    // The closed slot and the slots beyond the records bring no hero.
    for (size_t k = 2; k < m_info.GetPlayerCount(); ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(m_info.GetPlayer(k).heroLoadout, SlotHeroLoadout());
    }
}

// Metadata that stops before the loadout is accepted, not refused: wargear, experience and
// prestige keep their initial values.
TEST_F(BuildBastionTest, ShortLoadoutKeepsItsInitialValues)
{
    m_match.match.slots[0].metaData = MetaData(255, 255, 3);  // colours only
    ASSERT_TRUE(BuildBastionGameInfo(m_info, 1));
    SlotHeroLoadout expected;
    expected.raceId = kVesk;  // the slot's race still brings its hero
    EXPECT_EQ(m_info.GetPlayer(0).heroLoadout, expected);
}

TEST_F(BuildBastionTest, HostileTransfersAreRefusedWithoutWriting)
{
    // One change to the valid match of the fixture. Each case alters a single thing, so the
    // refusal can be put down to it.
    struct Case
    {
        const char* name;
        void (*change)(Net::MatchInfo&);
    };
    const std::vector<Case> cases = {
        {"prestige 4",
         [](Net::MatchInfo& m) {
             // The bad loadout sits in the second slot, behind a valid one. All loadouts must
             // therefore be checked before the first is written, or slot 0 would already hold a
             // hero when the build is refused.
             m.slots[1].metaData = WithLoadout(MetaData(255, 255, 3), {0, 0, 0, 0, 0, 0, 0}, 0, 4);
         }},
        {"negative prestige",
         [](Net::MatchInfo& m)
         {
             // Read as a signed 32-bit number this is -1, so a check against an upper limit alone
             // would let it through.
             m.slots[1].metaData =
                 WithLoadout(MetaData(255, 255, 3), {0, 0, 0, 0, 0, 0, 0}, 0, 0xFFFFFFFF);
         }},
        {"wave 0", [](Net::MatchInfo& m)
         { gameinfotest::EditOptions(m, [](Net::MatchOptions& o) { o.startingWave = 0; }); }},
        {"wave 21", [](Net::MatchInfo& m)
         { gameinfotest::EditOptions(m, [](Net::MatchOptions& o) { o.startingWave = 21; }); }},
        {"nine records",
         [](Net::MatchInfo& m)
         {
             // Raises the three records of the fixture to nine. The added ones are closed and
             // bring no player, so it is the number of records that is refused.
             while (m.slots.size() < 9)
             {
                 Net::MatchSlotInfo closed;
                 closed.status = Net::kSlotClosed;
                 closed.teamID = 0;
                 m.slots.push_back(closed);
             }
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A full copy, put back at the end of the loop, so that changes do not add up from case to
        // case.
        const Net::MatchInfo saved = m_match.match;
        c.change(m_match.match);
        // Starts from a default description, since the check below expects default survival
        // fields. It looks at those fields alone and says nothing about the rest of the
        // description after a refusal.
        m_info = GameInfo();
        EXPECT_FALSE(BuildBastionGameInfo(m_info, 1));
        ExpectNoSurvivalFields();
        m_match.match = saved;
    }
}
}  // namespace
