// Campaign goals, events and accolades: the goal's kill counting over killed entities of a
// world, its definition, profile keys and binary record; an event's executions and its record;
// the accolade tables and levels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/testworld.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/crcentry.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/accoladedata.h"
#include "game/gamemod/campaign/campaigndatafile.h"
#include "game/gamemod/campaign/campaignevent.h"
#include "game/gamemod/campaign/campaigngoal.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "support/contentcapture.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Appends the four bytes of the value as they lie in memory. The tests build event records by hand
// with it, so the byte order matches what the records' own writer gives on the same machine.
void PutInt(Bytes& out, int32_t value)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    out.insert(out.end(), bytes, bytes + 4);
}

std::string LocalText(const LocString& text)
{
    return Localizer::LocString2String(text);
}

// Gives the record's binary form as a plain byte list. The bytes are copied out before returning,
// because the buffer goes away with the local stream. The tests also compare two records by
// comparing these lists.
template <class Record>
Bytes WriteRecord(const Record& record)
{
    fs::RamStream stream;
    stream.Open(64);
    fs::ByteStreamAdapter adapter(stream);
    record.WriteBinary(adapter);
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// Answers what the record's reader answers. Bytes left over behind the record are not looked at
// here.
template <class Record>
bool ReadRecord(Record& record, const Bytes& bytes)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::ByteStreamAdapter adapter(stream);
    return record.ReadBinary(adapter);
}

// Every cut of `good` and every stream of `garbage` is refused and leaves the record as made by
// `make` unchanged.
template <class Record, class Make>
void ExpectRefusedUnchanged(const Bytes& good, const std::vector<Bytes>& garbage, Make make)
{
    std::vector<Bytes> bad = garbage;
    // The lengths run from 0 to one less than the full size: a record of 12 bytes gives 12 cuts,
    // from the empty stream to the one lacking its last byte. The whole record stays out, since it
    // would be accepted.
    for (size_t size = 0; size < good.size(); ++size)
    {
        bad.emplace_back(good.begin(), good.begin() + size);
    }
    for (size_t i = 0; i < bad.size(); ++i)
    {
        // The index counts the garbage streams first and then the cuts. With two garbage streams,
        // index 2 is the empty cut and index 5 the cut of three bytes.
        SCOPED_TRACE(i);
        // Each stream gets a record of its own, so a change made by one refused stream cannot
        // become the starting point of the next comparison.
        std::unique_ptr<Record> record = make();
        const Bytes before = WriteRecord(*record);
        EXPECT_FALSE(ReadRecord(*record, bad[i]));
        EXPECT_EQ(WriteRecord(*record), before);
    }
}

// The checksum's entries in order: keyed entries by name, comments as "#text".
template <class Record>
std::vector<std::string> ChecksumNames(const Record& record)
{
    CRCBlock block;
    record.AddToChecksum(block);
    std::vector<std::string> names;
    for (const CRCEntry* e = block.GetEntryList().GetFirst(); e != nullptr; e = e->GetNext())
    {
        // Entries of a kind other than these two are passed over, so a test of the names says
        // nothing about them.
        if (const auto* keyed = dynamic_cast<const keyedCRCEntry*>(e))
        {
            names.emplace_back(keyed->GetName());
        }
        else if (const auto* comment = dynamic_cast<const commentCRCEntry*>(e))
        {
            names.push_back("#" + comment->GetText());
        }
    }
    return names;
}

// Pins the labels and their order. Missions and goals begin with the same five quest entries and
// append their own behind them, so the expected lists are built from the quest's list.
TEST(CampaignChecksumTest, LabelsFollowEachRecord)
{
    using Names = std::vector<std::string>;
    // The first label is the base name of the path without folder and extension, the second the
    // path as it was given: "data:campaign/q1.lua" yields "#q1" and "#data:campaign/q1.lua".
    const Names quest = {"#q1", "#data:campaign/q1.lua", "m_RewardExperience", "m_DaysTillExpiry",
                         "m_CurrentDayCount"};
    EXPECT_EQ(ChecksumNames(CampaignQuest("data:campaign/q1.lua")), quest);

    Names mission = quest;
    mission.insert(mission.end(), {"m_FailCount", "m_DeployCount", "m_PopulatedByCheat"});
    // Only the two labels taken from the path differ from the quest's; the other three stay.
    mission[0] = "#m1";
    mission[1] = "#m1.lua";
    EXPECT_EQ(ChecksumNames(CampaignMission("m1.lua", Mission_Scripted)), mission);

    Names goal = quest;
    goal.insert(goal.end(), {"day_assigned", "matched_kill_count"});
    goal[0] = "#g1";
    goal[1] = "#g1.lua";
    EXPECT_EQ(ChecksumNames(CampaignGoal("g1.lua")), goal);

    CampaignEvent event("e1.lua");
    event.AddExecution("Ashmoor");
    event.AddExecution("Vyrm");
    // An event writes no path label. Its count comes first, then one entry for each planet in the
    // order of the executions.
    EXPECT_EQ(ChecksumNames(event), (Names{"#e1", "Count", "Ashmoor", "Vyrm"}));
}

// Gives each test a mounted data folder and a small string table. Text numbers 200 to 202 and 300
// to 302 exist; 999 is left out, so the tests can use it as a number without text.
class CampaignFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<uint8_t> bytes;
        std::string error;
        // Each line is a number, a tab and the text. The table is compiled and loaded from memory,
        // so no string file has to be in the folder.
        ASSERT_TRUE(loc::StringTableSource::Compile(
            "200\tKill scouts\n201\t%1 of 10\n202\tA new banner\n300\tRecruit\n301\tVeteran\n"
            "302\tHero\n",
            bytes, &error))
            << error;
        ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, kStrings, &error)) << error;
        ASSERT_TRUE(folder.IsMounted());
    }
    // The strings are held by the Localizer and not by the fixture, so they must be unloaded by
    // the same name before the next test loads them again.
    void TearDown() override { Localizer::ResUnload(kStrings); }

    // Runs the text as the data file `name` under "campaign/test/".
    void LoadText(Velloc& state, const std::string& name, const std::string& text)
    {
        // The file is written relative to the data root and read back through the "data:" prefix:
        // "goals/g1.lua" becomes "data:campaign/test/goals/g1.lua".
        folder.Write("campaign/test/" + name, text);
        ASSERT_TRUE(LoadCampaignDataFile(state, ("data:campaign/test/" + name).c_str()));
    }

    // Builds a goal from the given Lua fields. The table is called g1 like the file, because that
    // base name is the goal's id. The Lua state ends with this function, so whatever the tests ask
    // the goal later must come from the goal itself.
    std::unique_ptr<CampaignGoal> LoadGoal(const std::string& fields)
    {
        Velloc state("", false);
        LoadText(state, "goals/g1.lua", "g1 = { " + fields + " }\n");
        auto goal = std::make_unique<CampaignGoal>("data:campaign/test/goals/g1.lua");
        goal->LoadDefinition(state);
        return goal;
    }

    static constexpr const char* kStrings = "goal test strings";
    testsupport::CampaignDataFolder folder;
};

// ---------------------------------------------------------------------------------------------
// Goals

TEST_F(CampaignFilesTest, AGoalCountsAKillOnceWhenAFilterIsPartOfTheBlueprintName)
{
    // The filters are chosen so that one blueprint name can contain both. Text number 999 has no
    // string, which must give an empty reward text.
    const auto goal = LoadGoal(
        "name = 200, ebp_filters = { 'ordovar', 'scout' }, "
        "progress_text = 201, reward_text = 999");
    // A goal without filters matches no kill at all, rather than every kill.
    const auto unfiltered = LoadGoal("name = 200");
    EXPECT_EQ(LocalText(goal->GetName()), "Kill scouts");
    EXPECT_EQ(LocalText(goal->GetProgressText()), "%1 of 10");
    EXPECT_TRUE(goal->GetRewardText().IsEmpty());

    struct Case
    {
        const char* blueprint;
        int32_t counted;
    };
    const Case cases[] = {
        {"ebps\\ordovar\\ordovar_scout", 1},  // both filters match: one kill
        {"ebps\\ORDOVAR\\warden", 0},         // letter case matters
        {"ebps\\vendrake\\scout", 1},
        {"ebps\\vendrake\\warden", 0},
    };
    corvanetest::TestWorld world(1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.blueprint);
        // The world receives a pointer to this local group, so the entity is deleted at the end of
        // the round, before the group goes out of scope.
        const PropertyBagGroup blueprint(c.blueprint, c.blueprint, 0, 1);
        Entity* entity = world.CreateEntity(&blueprint, Player::Base_PlayerID, {0.0f, 0.0f, 0.0f});
        ASSERT_NE(entity, nullptr);
        // The goal keeps its total over all rows, so each row is judged by the difference.
        const int32_t before = goal->GetMatchedKillCount();
        // The event carries the entity's id and no blueprint. It has to be sent while the entity
        // is still in the world, where the id can be resolved.
        const EntityKilledGameEvent killed(nullptr, entity->GetID(), 0, Player::InvalidID, 1.0f);
        goal->OnGameEvent(killed);
        unfiltered->OnGameEvent(killed);
        EXPECT_EQ(goal->GetMatchedKillCount() - before, c.counted);
        // Other events about the entity count nothing.
        goal->OnGameEvent(
            EntityGameEvent(GameEventSys::GE_OwnerNotice, nullptr, entity->GetID(), 0));
        EXPECT_EQ(goal->GetMatchedKillCount() - before, c.counted);
        world.DeleteEntity(entity->GetID());
    }
    EXPECT_EQ(unfiltered->GetMatchedKillCount(), 0);
    // A kill of an entity the world does not know counts nothing.
    goal->OnGameEvent(EntityKilledGameEvent(nullptr, 4242, 0, Player::InvalidID, 1.0f));
    // The first and third row added one kill each; the unknown id 4242 left the total at 2.
    EXPECT_EQ(goal->GetMatchedKillCount(), 2);
}

TEST_F(CampaignFilesTest, AGoalsProfileKeysAndRecordRoundTrip)
{
    const auto goal = LoadGoal("ebp_filters = { 'scout' }");
    // Three different numbers, so two fields swapped on the way out or in would show.
    goal->SetCurrentDayCount(3);
    goal->SetDayAssigned(7);
    goal->SetMatchedKillCount(12);

    Velloc profile("", false);
    goal->SaveProfile(profile);
    // The path is shorter than the one the goal was loaded from, but the base name g1 is the same.
    CampaignGoal fromProfile("goals/g1.lua");
    fromProfile.LoadProfile(profile);
    EXPECT_EQ(fromProfile.GetDayAssigned(), 7);
    EXPECT_EQ(fromProfile.GetMatchedKillCount(), 12);
    EXPECT_EQ(fromProfile.GetCurrentDayCount(), 3);

    const Bytes bytes = WriteRecord(*goal);
    CampaignGoal copy("goals/g1.lua");
    ASSERT_TRUE(ReadRecord(copy, bytes));
    // Writing the copy again compares every written field at once, without naming them.
    EXPECT_EQ(WriteRecord(copy), bytes);

    Bytes goalVersion2 = bytes;
    // The quest part leads the record with its version at byte 0, and the goal's own version
    // starts at byte 8. Changing either to an unknown number must refuse the whole record.
    goalVersion2[8] = 2;
    Bytes questVersion0 = bytes;
    questVersion0[0] = 0;
    ExpectRefusedUnchanged<CampaignGoal>(bytes, {goalVersion2, questVersion0},
                                         []
                                         {
                                             auto g = std::make_unique<CampaignGoal>("g1.lua");
                                             // The good record holds 12 kills, so a refused stream
                                             // that was applied in part would not leave this 1 in
                                             // place.
                                             g->SetMatchedKillCount(1);
                                             return g;
                                         });
}

// ---------------------------------------------------------------------------------------------
// Events

TEST_F(CampaignFilesTest, EventExecutionsCountWithoutLetterCase)
{
    CampaignEvent event("data:campaign/test/events/e1.lua");
    EXPECT_STREQ(event.GetId(), "e1");
    event.AddExecution("Cinder Reach");
    // The second spelling counts as the same planet, which the first row below checks with a third
    // spelling.
    event.AddExecution("cinder reach");
    event.AddExecution("Ashmoor");
    struct Case
    {
        const char* planet;
        int32_t count;
    };
    // A planet without executions gives 0, while an empty or null name gives -1, so callers can
    // tell the two apart.
    const Case cases[] = {
        {"CINDER REACH", 2}, {"ashmoor", 1}, {"Vyrm", 0}, {"", -1}, {nullptr, -1}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(event.CountExecutions(c.planet), c.count) << (c.planet ? c.planet : "null");
    }
}

TEST_F(CampaignFilesTest, AnEventsProfileAndRecordKeepItsPlanets)
{
    Velloc state("", false);
    // The keys are written out of order on purpose: the list must follow the numbers, so "Cinder
    // Reach" with key 1 comes first.
    LoadText(state, "events/e1.lua",
             "entry = { planets_executed_on = { [2] = 'Ashmoor', [1] = 'Cinder Reach', "
             "[3] = 'Ashmoor' } }\n");
    // LoadProfile reads from the table that is currently pushed, so the push has to come before it
    // and the pop after it.
    ASSERT_TRUE(state.PushTable("entry"));
    CampaignEvent event("events/e1.lua");
    event.LoadProfile(state);
    state.PopTable();
    ASSERT_EQ(event.GetPlanetsExecutedOn().size(), 3u);
    EXPECT_STREQ(event.GetPlanetsExecutedOn()[0].data(), "Cinder Reach");
    EXPECT_EQ(event.CountExecutions("ASHMOOR"), 2);

    const Bytes bytes = WriteRecord(event);
    CampaignEvent copy("events/e1.lua");
    ASSERT_TRUE(ReadRecord(copy, bytes));
    EXPECT_EQ(WriteRecord(copy), bytes);

    Bytes version2 = bytes;
    version2[0] = 2;
    // An event record starts with its version and then the number of planets. These two streams
    // have the valid version 1 but a count that no data follows, or a negative one; both must be
    // refused before the event changes.
    Bytes hugeCount;
    PutInt(hugeCount, 1);
    PutInt(hugeCount, 1000000);
    Bytes negativeCount;
    PutInt(negativeCount, 1);
    PutInt(negativeCount, -1);
    ExpectRefusedUnchanged<CampaignEvent>(bytes, {version2, hugeCount, negativeCount},
                                          []
                                          {
                                              auto e = std::make_unique<CampaignEvent>("e1.lua");
                                              // This planet is not in the good record, so planets
                                              // taken from a refused stream would show.
                                              e->AddExecution("Vyrm");
                                              return e;
                                          });
}

// ---------------------------------------------------------------------------------------------
// Accolades

TEST_F(CampaignFilesTest, AccoladeLevelsFollowTheirPoints)
{
    // The capture must exist before the data is loaded, since it counts the messages that loading
    // reports.
    testsupport::ContentCapture content;
    Velloc state("", false);
    // The file mixes good entries with bad ones: a first level of 5 points, a level name without a
    // string and a race bag that does not exist.
    LoadText(state, "accolades.lua",
             "accolades = { savior_levels = { { points = 5, text = 300 }, { points = 100, "
             "text = 301 } }, warrior_levels = { { points = 0 }, { points = 100 }, "
             "{ points = 300, text = 302 } }, level_names = { 300, 999, 302 }, "
             "enemy_race_bags = { 'racebps\\\\nobody' } }\n");
    AccoladeData data;
    LoadAccoladeData(state, data);
    ASSERT_EQ(data.levels[AccoladeData::Accolade_Savior].size(), 2u);
    // The 5 points of the first level are replaced by 0 and reported, so every list starts at 0.
    EXPECT_EQ(data.levels[AccoladeData::Accolade_Savior][0].points, 0);
    EXPECT_EQ(content.Count("[Accolades] The first level in savior_levels must require 0 points"),
              1u);
    // The four backslashes in the C++ text are two in the Lua file and one in the name that Lua
    // reads.
    EXPECT_EQ(content.Count("[Accolades] Unknown enemy_race_bag specified racebps\\nobody"), 1u);
    // Just the two messages above: the missing text 999 is dropped from the level names without
    // one.
    EXPECT_EQ(content.Count(), 2u);
    EXPECT_EQ(LocalText(data.levels[AccoladeData::Accolade_Warrior][2].text), "Hero");
    EXPECT_TRUE(data.levels[AccoladeData::Accolade_Warrior][0].text.IsEmpty());
    EXPECT_EQ(data.levelNames.size(), 2u);
    EXPECT_TRUE(data.enemyRaceBags.empty());

    struct Case
    {
        int32_t category;
        int32_t points;
        int32_t level;
    };
    // The warrior levels begin at 0, 100 and 300 points. 99 is still level 0, 100 already level 1,
    // and 1000 stays at the highest, level 2. Points below zero give level 0, as does a category
    // without levels.
    const Case cases[] = {
        {AccoladeData::Accolade_Warrior, 99, 0},   {AccoladeData::Accolade_Warrior, 100, 1},
        {AccoladeData::Accolade_Warrior, 1000, 2}, {AccoladeData::Accolade_Warrior, -1, 0},
        {AccoladeData::Accolade_XP1, 1000, 0},     {7, 1000, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetAccoladeLevel(data, c.category, c.points), c.level)
            << c.category << " " << c.points;
    }
}
}  // namespace
