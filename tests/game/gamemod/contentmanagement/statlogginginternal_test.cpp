/*
 * Exercises the statistics recorder in three ways: direct calls on a small test world, game events
 * sent through an attached event system, and saves written to memory and loaded back. The tests
 * set the recorder's fields by hand, so ticks and elapsed seconds come from the test and not from
 * a running match. Tests that go through the StatLogging singleton reset it before use and again
 * at the end, because its recorder and written results outlive a single test. The two byte helpers
 * near the end let whole saves be compared, cut short or altered.
 */
#include "game/gamemod/contentmanagement/statlogging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/testworld.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"

namespace
{
class StatLogTest : public ::testing::Test
{
protected:
    StatLogTest() : blueprint("ebps/trooper", "ebps/trooper", 0, 1) {}
    // The destructor body runs before the members are destroyed, so the entities go while the
    // blueprint they were created from still exists.
    ~StatLogTest() override { world.DestroyWorld(); }

    // Declared ahead of the world and the recorder, and therefore destroyed after both, since they
    // are handed its address.
    PropertyBagGroup blueprint;
    corvanetest::TestWorld world{2};
    StatLoggingInternal log;
};

// MarkActive keeps one record per key and switches off whichever key was active before. Key 20
// shows the whole cycle: started at 9, switched off at 12 when 30 takes over, switched on again at
// 15.
TEST_F(StatLogTest, MarkActiveKeepsOneActiveRecord)
{
    log.elapsedSeconds = 4;
    const StatLogActiveRecord first = log.MarkActive(10);
    EXPECT_EQ(first.startTime, 4);
    // A new record puts the elapsed time in startTime only; changeTime stays 0 until the key is
    // switched off or on again.
    EXPECT_EQ(first.changeTime, 0);
    EXPECT_TRUE(first.active);

    log.elapsedSeconds = 9;
    log.MarkActive(20);
    log.elapsedSeconds = 12;
    log.MarkActive(30);
    log.elapsedSeconds = 15;
    // Marking a known key reuses its record: the start stays 9 and only the change time moves to
    // 15.
    const StatLogActiveRecord again = log.MarkActive(20);
    EXPECT_TRUE(again.active);
    EXPECT_EQ(again.startTime, 9);

    struct Expected
    {
        uintptr_t key;
        int32_t changeTime;
        bool active;
    };
    // 10 went inactive at 9 and was not touched again; 30 went inactive at 15.
    const std::array<Expected, 3> expected = {{{10, 9, false}, {20, 15, true}, {30, 15, false}}};
    // Four marks leave three records. The assertion also guards the indexing in the loop below.
    ASSERT_EQ(log.activeRecords.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // Records stay in the order in which their keys were first marked, so reactivating 20 does
        // not move it to the end.
        EXPECT_EQ(log.activeRecords[i].key, expected[i].key) << i;
        EXPECT_EQ(log.activeRecords[i].changeTime, expected[i].changeTime) << i;
        EXPECT_EQ(log.activeRecords[i].active, expected[i].active) << i;
    }
}

TEST_F(StatLogTest, KillRecordsWithAndWithoutKiller)
{
    const uint32_t playerA = Player::Base_PlayerID;
    const uint32_t playerB = Player::Base_PlayerID + 1;
    Entity* victim = world.CreateEntity(&blueprint, playerA, {3.0f, 1.0f, 4.0f});
    Entity* killer = world.CreateEntity(&blueprint, playerB, {-2.0f, 0.0f, 6.0f});
    Entity* wild = world.CreateEntity(&blueprint, Player::InvalidID, {0.0f, 0.0f, 0.0f});
    Squad* squad = world.CreateSquad(&blueprint, playerA);
    // Only the victim joins the squad, so a non-zero squad id can be told from the 0 recorded for
    // an entity outside one.
    squad->AddEntity(*victim);
    // Record times count from startTick, so a record made in this same tick has time 0.
    log.startTick = world.GetTick();

    // In the log's first tick, with no killer: zero ids, the invalid key, the largest float.
    const StatLogKillRecord alone = log.AddKillRecord(*victim, 7, nullptr, &blueprint);
    EXPECT_EQ(alone.time, 0.0f);
    EXPECT_EQ(alone.victimPlayerId, playerA);
    EXPECT_EQ(alone.victimSquadId, squad->GetID());
    EXPECT_EQ(alone.victimEntityId, victim->GetID());
    EXPECT_EQ(alone.killerPlayerId, 0u);
    EXPECT_EQ(alone.killerSquadId, 0u);
    EXPECT_EQ(alone.killerEntityId, 0u);
    // The blueprint passed in is ignored when there is no killer: the key is invalid although a
    // blueprint was given.
    EXPECT_EQ(alone.blueprintKey, Dictionary::Key::INVALID);
    EXPECT_EQ(alone.victimX, 3.0f);
    // The record's Y is the world's third coordinate, 4.0, and not the height, 1.0.
    EXPECT_EQ(alone.victimY, 4.0f);
    // Zero would not do as a mark for "no position", because an entity can stand at the origin, as
    // the wild one does.
    EXPECT_EQ(alone.killerX, FLT_MAX);
    EXPECT_EQ(alone.killerY, FLT_MAX);
    EXPECT_EQ(alone.value, 7);

    // Ten ticks make one second here, so 25 ticks after the start is recorded as 2.5.
    world.SetTick(log.startTick + 25);
    const StatLogKillRecord byKiller = log.AddKillRecord(*wild, 1, killer, &blueprint);
    EXPECT_EQ(byKiller.time, 2.5f);
    // An owner of Player::InvalidID is recorded as 0, the same value that stands for a missing
    // killer's player.
    EXPECT_EQ(byKiller.victimPlayerId, 0u);  // no player
    EXPECT_EQ(byKiller.victimSquadId, 0u);
    EXPECT_EQ(byKiller.killerPlayerId, playerB);
    EXPECT_EQ(byKiller.killerEntityId, killer->GetID());
    EXPECT_EQ(byKiller.blueprintKey, Dictionary::Instance().GetKey("ebps/trooper"));
    EXPECT_EQ(byKiller.killerX, -2.0f);
    EXPECT_EQ(byKiller.killerY, 6.0f);

    // With a killer but no blueprint the key's value is 0, so a null blueprint is accepted here.
    EXPECT_EQ(log.AddKillRecord(*wild, 1, killer, nullptr).blueprintKey.GetValue(), 0u);
    EXPECT_EQ(log.kills.size(), 3u);

    // Event records differ from kill records: z keeps its own field, and the blueprint is held as
    // a pointer instead of a dictionary key. The tick has not moved, so the time is 2.5 again.
    const StatLogEventRecord event =
        log.AddEventRecord(*world.GetPlayerFromID(playerB), {5.0f, 9.0f, -1.0f}, &blueprint, 3);
    EXPECT_EQ(event.time, 2.5f);
    EXPECT_EQ(event.playerId, playerB);
    EXPECT_EQ(event.value, 3);
    EXPECT_EQ(event.blueprint, &blueprint);
    EXPECT_EQ(event.x, 5.0f);
    EXPECT_EQ(event.z, -1.0f);
}

TEST(StatLogPlayerEntryTest, StartValuesAndFourValueBlocksRoundTrip)
{
    const StatLogPlayerEntry entry;
    EXPECT_EQ(entry.playerId, 0u);
    EXPECT_EQ(entry.playerName[0], u'\0');
    EXPECT_EQ(entry.value8, 8);
    EXPECT_EQ(entry.valueMinus1, -1);
    EXPECT_EQ(entry.valueOne, 1);
    EXPECT_EQ(entry.floats6[14], 0.0f);
    EXPECT_FALSE(entry.flag1);

    const std::array<float, 4> block = {1.5f, -2.0f, 0.0f, 3.25f};
    fs::RamStream stream;
    stream.Open(0);
    fs::ByteStreamAdapter adapter(stream);
    WriteFourValues(block, adapter);
    // Four floats of four bytes each, with no count or header in front.
    ASSERT_EQ(stream.GetBufferLength(), 16u);
    // 1.5f is 0x3FC00000, stored as 00 00 C0 3F, so its highest byte is at index 3.
    EXPECT_EQ(stream.GetBuffer()[3], 0x3F);  // 1.5f, little-endian
    // Writing leaves the position at the end; without the rewind the first read would find
    // nothing.
    stream.Seek(0);
    std::array<float, 4> read{};
    ReadFourValues(read, adapter);
    EXPECT_EQ(read, block);
    EXPECT_THROW(ReadFourValues(read, adapter), fs::ByteStream::Exception);  // nothing left
}
}  // namespace

namespace
{
// The recorder hears of deaths, productions and wargear drops through the match's game events
// while attached, and of nothing once detached.
TEST_F(StatLogTest, TheMatchsGameEventsBecomeDeathAndProductionRecords)
{
    const uint32_t playerA = Player::Base_PlayerID;
    const uint32_t playerB = Player::Base_PlayerID + 1;
    PropertyBagGroup squadBlueprint("sbps/troop", "sbps/troop", 1, 2);
    PropertyBagGroup upgradeBlueprint("upgrade/armour", "upgrade/armour", 5, 3);
    Entity* victim = world.CreateEntity(&blueprint, playerA, {3.0f, 1.0f, 4.0f});
    Entity* killer = world.CreateEntity(&blueprint, playerB, {-2.0f, 0.0f, 6.0f});
    Squad* squad = world.CreateSquad(&squadBlueprint, playerB);
    const Player* a = world.GetPlayerFromID(playerA);
    const Player* b = world.GetPlayerFromID(playerB);

    GameEventSys events;
    // The global instance points at a local object, so it has to be cleared again before this test
    // returns.
    GameEventSys::SetInstance(&events);
    StatLogging& logging = StatLogging::Instance();
    logging.Reset();
    logging.StartMatch();
    logging.AttachEvents(events);
    // Fetched after StartMatch, which provides the recorder. After the later Reset the test
    // fetches it anew instead of using this reference.
    StatLoggingInternal& recorded = *logging.GetInternal();
    recorded.startTick = world.GetTick();
    world.SetTick(recorded.startTick + 30);
    {
        const GameEventSys::SimulationScope simulation;
        // B's entity kills A's: the event's 12.0 becomes B's score.
        events.SendEvent(
            EntityKilledGameEvent(a, victim->GetID(), killer->GetID(), playerB, 12.0f));
        // Entity id 0 with an invalid player means no killer; the death is still recorded, with a
        // null killer blueprint.
        events.SendEvent(EntityKilledGameEvent(b, killer->GetID(), 0, Player::InvalidID, 5.0f));
        // A player's own entity killed by its own: no score.
        events.SendEvent(EntityKilledGameEvent(a, victim->GetID(), victim->GetID(), playerA, 9.0f));
        // This event carries only the squad's id, so the recorder has to find the blueprint
        // through the squad.
        events.SendEvent(
            ObjectsGameEvent(GameEventSys::GE_BuildSquadComplete, b, 0, squad->GetID()));
        events.SendEvent(UpgradeGameEvent(GameEventSys::GE_UpgradeComplete, b, ConstOwnerPointer(),
                                          &upgradeBlueprint));
        events.SendEvent(ObjectsGameEvent(GameEventSys::GE_WargearDropped, a, 0, 0));
        events.SendEvent(EntityKilledGameEvent(a, 9999, 0, Player::InvalidID, 1.0f));  // gone
    }
    // Four kill events give three deaths: the own kill is recorded although it scores nothing, and
    // the id 9999 finds no entity and is dropped.
    ASSERT_EQ(recorded.deaths.size(), 3u);
    const StatLogDeathRecord& first = recorded.deaths[0];
    EXPECT_EQ(first.time, 3.0f);
    EXPECT_EQ(first.victim, &blueprint);
    EXPECT_EQ(first.killer, &blueprint);
    EXPECT_EQ(first.victimPlayerId, playerA);
    EXPECT_EQ(first.killerPlayerId, playerB);
    EXPECT_EQ(first.victimX, 3.0f);
    EXPECT_EQ(first.victimY, 4.0f);
    EXPECT_EQ(first.killerY, 6.0f);
    EXPECT_EQ(recorded.deaths[1].killer, nullptr);
    // FindTally returns null for a player without a tally, so B's must be checked before it is
    // read.
    ASSERT_NE(recorded.FindTally(playerB), nullptr);
    EXPECT_EQ(recorded.FindTally(playerB)->score, 12);
    EXPECT_EQ(recorded.FindTally(playerB)->achievementValues[0], 1);
    EXPECT_EQ(recorded.FindTally(playerA), nullptr);  // its own kill counts for nothing

    ASSERT_EQ(recorded.productions.size(), 2u);
    EXPECT_EQ(recorded.productions[0].blueprint, &squadBlueprint);
    EXPECT_EQ(recorded.productions[1].blueprint, &upgradeBlueprint);
    EXPECT_EQ(recorded.productions[1].playerId, playerB);
    EXPECT_EQ(recorded.FindTally(playerB)->built[0], 1);
    EXPECT_EQ(recorded.FindTally(playerB)->built[1], 1);
    EXPECT_EQ(recorded.wargearDrops, 1);

    logging.DetachEvents();
    {
        const GameEventSys::SimulationScope simulation;
        events.SendEvent(ObjectsGameEvent(GameEventSys::GE_WargearDropped, a, 0, 0));
    }
    EXPECT_EQ(recorded.wargearDrops, 1);
    // Attached once more so that Reset itself has to detach. If it did not, the next drop would
    // reach the new match's recorder and make its count 1.
    logging.AttachEvents(events);
    logging.Reset();  // detaches as well
    logging.StartMatch();
    {
        const GameEventSys::SimulationScope simulation;
        events.SendEvent(ObjectsGameEvent(GameEventSys::GE_WargearDropped, a, 0, 0));
    }
    EXPECT_EQ(logging.GetInternal()->wargearDrops, 0);
    logging.Reset();
    GameEventSys::SetInstance(nullptr);
}

TEST(StatLoggingTest, ResultNamesReportClassesAndWrittenResults)
{
    // 7 is the last named result; values on either side of the range give "unknown" and not a null
    // pointer.
    const std::pair<int32_t, const char*> names[] = {
        {0, "PS_DISCONNECTED"}, {5, "PS_WON"}, {7, "PS_CONCEDED"}, {8, "unknown"}, {-1, "unknown"}};
    for (const auto& [result, name] : names)
    {
        EXPECT_STREQ(StatLogging::GetPlayerResultName(result), name) << result;
    }
    // Several end reasons share a report class: 4, 17 and 18 give 4, while 7, 10 and 20 give 1.
    // Reasons without a class, negative ones included, give 0.
    const std::pair<int32_t, int32_t> classes[] = {{3, 3},  {4, 4},  {17, 4}, {18, 4}, {6, 2},
                                                   {14, 2}, {7, 1},  {10, 1}, {20, 1}, {19, 5},
                                                   {0, 0},  {21, 0}, {-3, 0}};
    for (const auto& [reason, reportClass] : classes)
    {
        EXPECT_EQ(StatLogging::GetReportClass(reason), reportClass) << reason;
    }
    StatLogging& logging = StatLogging::Instance();
    logging.Reset();
    EXPECT_FALSE(logging.WriteRankedResult(1, 0, StatLogging::PS_WON));  // no recorder
    logging.StartMatch();
    // Index 4 is accepted and 5 refused. The refused call leaves no entry, which is why two
    // results are expected below.
    EXPECT_FALSE(logging.WriteRankedResult(1, 5, StatLogging::PS_WON));
    EXPECT_TRUE(logging.WriteRankedResult(1, 4, StatLogging::PS_WON));
    EXPECT_TRUE(logging.ReportCustomGameResult(1, StatLogging::PS_KILLED));
    ASSERT_EQ(logging.GetWrittenResults().size(), 2u);
    // Custom games share the list with ranked results and carry -1 in place of a statistics index.
    EXPECT_EQ(logging.GetWrittenResults()[1].statisticsIndex, -1);
    logging.Reset();
    EXPECT_TRUE(logging.GetWrittenResults().empty());
}
}  // namespace

namespace
{
std::vector<uint8_t> SaveBytes(const StatLoggingInternal& log)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(256));
    {
        // The writer's scope ends before the buffer is read, so anything it writes on destruction
        // is included.
        fs::Chunky writer(stream);
        log.Save(writer);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// The bytes come by value because the stream attaches to a mutable buffer, which must also outlive
// the reader. Callers keep their own copy unchanged.
void LoadBytes(StatLoggingInternal& log, std::vector<uint8_t> bytes)
{
    fs::RamStream in;
    ASSERT_TRUE(in.Attach(bytes.data(), bytes.size()));
    fs::Chunky reader(in);
    log.Load(reader);
}

// The saved statistics: save, load and save again give the same bytes; the empty folder of
// the first version still loads; a damaged or newer folder is refused and changes nothing.
TEST(StatLogSaveTest, TheRecordsRoundTripAndDamagedSavesChangeNothing)
{
    StatLoggingInternal log;
    log.startTick = 40;
    log.wargearDrops = 2;
    log.humanPlayers = 1;
    log.totalPlayers = 2;
    log.winStreak = 3;
    log.deaths.push_back({4.5f, nullptr, nullptr, 1000, 1001, 1.0f, 2.0f, 3.0f, 4.0f, 2});
    log.deaths.push_back({9.0f, nullptr, nullptr, 1001, 0, -1.0f, -2.0f, 0.0f, 0.0f, 0});
    log.productions.push_back({7.25f, 1000, nullptr});
    // TallyOf creates a missing tally, unlike FindTally.
    log.TallyOf(1001) = {12, {1, 0, 1}, {3, 1}, StatLogging::PS_WON};
    log.TallyOf(1000).result = StatLogging::PS_KILLED;
    const std::vector<uint8_t> bytes = SaveBytes(log);

    StatLoggingInternal read;
    LoadBytes(read, bytes);
    EXPECT_EQ(read.startTick, 40u);
    EXPECT_EQ(read.wargearDrops, 2);
    EXPECT_EQ(read.totalPlayers, 2);
    EXPECT_EQ(read.winStreak, 3);
    ASSERT_EQ(read.deaths.size(), 2u);
    EXPECT_EQ(read.deaths[0].killerY, 4.0f);
    EXPECT_EQ(read.deaths[0].killType, 2);
    ASSERT_EQ(read.productions.size(), 1u);
    EXPECT_EQ(read.productions[0].time, 7.25f);
    ASSERT_NE(read.FindTally(1001), nullptr);
    EXPECT_EQ(read.FindTally(1001)->built[0], 3);
    EXPECT_EQ(read.FindTally(1001)->result, StatLogging::PS_WON);
    EXPECT_EQ(read.FindTally(1000)->result, StatLogging::PS_KILLED);
    // Comparing bytes also catches fields not checked one by one: if Load dropped humanPlayers,
    // the second save would differ.
    EXPECT_EQ(SaveBytes(read), bytes);

    // A blueprint is saved by its name (found again in the running mod's database).
    PropertyBagGroup trooper("ebps/trooper", "ebps/trooper", 0, 1);
    log.deaths[0].victim = &trooper;
    const std::vector<uint8_t> named = SaveBytes(log);
    const std::string text(named.begin(), named.end());
    EXPECT_NE(text.find("ebps/trooper"), std::string::npos);

    // The first version's empty folder.
    fs::RamStream first;
    ASSERT_TRUE(first.Open(64));
    {
        fs::Chunky writer(first);
        writer.WriteFolderChunkName("STLI", 2001, StatLogging::kInternalName);
        writer.PopChunk();
    }
    StatLoggingInternal old;
    // A non-zero start value shows that loading the empty folder really clears the recorder.
    old.wargearDrops = 5;
    LoadBytes(old,
              std::vector<uint8_t>(first.GetBuffer(), first.GetBuffer() + first.GetBufferLength()));
    EXPECT_EQ(old.wargearDrops, 0);
    EXPECT_TRUE(old.deaths.empty());

    // Cut short, or of a newer version: refused, the recorder untouched.
    std::vector<uint8_t> newer = bytes;
    // 2003 is 0x07D3, low byte first. Raising that byte to D4 turns the version into 2004.
    const uint8_t version[] = {0xD3, 0x07, 0x00, 0x00};  // the folder's 2003
    const auto at = std::search(newer.begin(), newer.end(), std::begin(version), std::end(version));
    ASSERT_NE(at, newer.end());
    *at = 0xD4;
    for (const std::vector<uint8_t>& bad :
         {std::vector<uint8_t>(bytes.begin(), bytes.end() - 9), newer})
    {
        // The marker value 5 must survive the exception, so Load may not change the recorder
        // before the whole save has been read and accepted.
        StatLoggingInternal kept;
        kept.wargearDrops = 5;
        EXPECT_ANY_THROW(LoadBytes(kept, bad));
        EXPECT_EQ(kept.wargearDrops, 5);
        EXPECT_TRUE(kept.deaths.empty());
    }
}
}  // namespace
