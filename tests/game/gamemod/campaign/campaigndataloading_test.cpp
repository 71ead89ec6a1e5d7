/*
 * Checks how a campaign's missions, goals, events, accolades and history entries are found and
 * loaded from Lua files, then restored from profile tables or binary streams. The path tests need
 * no files; the fixture tests write a small campaign into a data folder and load from it by
 * campaign id plus file or object name. The restore tests combine two sources: fixed data from the
 * file and progress from the saved record. Binary tests put a marker after the records, so a
 * reader that takes too few or too many bytes is caught. The last test loads the sample campaign
 * and expects no content errors.
 */
#include "game/gamemod/campaign/campaigndataloading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "campaigntestsupport.h"
#include "engine/base/asciicase.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/gamemod/campaign/accoladedata.h"
#include "game/gamemod/campaign/campaigndatafile.h"
#include "game/gamemod/campaign/campaignevent.h"
#include "game/gamemod/campaign/campaigngoal.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaigntrace.h"
#include "game/gamemod/campaign/missionhistoryentry.h"
#include "support/contentcapture.h"

namespace
{
constexpr const char* kCampaign = "tc";

// The campaign trace lines written while it lives.
class CampaignTraceCapture
{
public:
    // The handler keeps a pointer to this object, so a capture has to stay where it was built
    // until its destructor clears the handler.
    CampaignTraceCapture()
    {
        SetCampaignTraceHandler([this](const char* line) { m_lines.emplace_back(line); });
    }
    // Installs an empty handler instead of bringing back an earlier one, so two captures must not
    // overlap: the end of one would also silence the other.
    ~CampaignTraceCapture() { SetCampaignTraceHandler({}); }
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

// Bytes written by `write`, read back through an adapter.
class Bytes
{
public:
    // Runs the writer at once and then attaches the finished buffer for reading, so the whole
    // content must be written inside the callback.
    template <typename Write>
    explicit Bytes(Write write)
    {
        EXPECT_TRUE(m_written.Open(256));
        fs::ByteStreamAdapter out(m_written);
        write(out);
        EXPECT_TRUE(m_reading.Attach(m_written.GetBuffer(), m_written.GetBufferLength()));
    }
    fs::ByteStreamAdapter& In() { return m_in; }
    // Lets a test show that a refused read took nothing from the stream.
    uint64_t Position() const { return m_reading.Tell(); }
    uint64_t Size() const { return m_reading.Length(); }

private:
    fs::RamStream m_written;
    fs::RamStream m_reading;
    // Has to be declared after m_reading, which it is built on. It is set up before the
    // constructor body attaches the bytes, so reading may start only once construction is done.
    fs::ByteStreamAdapter m_in{m_reading};
};

// Written behind the last record and read back after it. A reader that stops four bytes early
// would make the next ReadInt32 return leftover record data instead of this value.
constexpr int32_t kSentinel = 0x5EED;

class CampaignDataLoadingTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running. googletest makes a new fixture object
    // for each test, so these five files are written again every time.
    void SetUp() override
    {
        ASSERT_TRUE(m_sample.IsLoaded());
        ASSERT_TRUE(m_data.IsMounted());
        Write("missions/m01.lua",
              "m01 = { quest_type = 'BONUS', map_override_path = 'data:maps/campaign/m01' }");
        // Unlike m01 it has no map override, which the location test needs to see the fallback to
        // the location's own map.
        Write("missions/m02.lua", "m02 = { quest_type = 'assassinate' }");
        Write("goals/g1.lua", "g1 = { ebp_filters = { 'scout' } }");
        // The profile test looks for this 3 again: it is not in the saved table there, so it can
        // only come from this file.
        Write("events/ev1.lua", "ev1 = { max_repeat_count = 3 }");
        Write("accolades.lua", "accolades = { savior_levels = { { points = 0 } } }");
    }

    // A file of the test campaign, "missions/m01.lua" and the like.
    void Write(const std::string& file, const std::string& text, const char* campaign = kCampaign)
    {
        m_data.Write(std::string("campaign/") + campaign + "/" + file, text);
    }
    // Deletes from the disk under kCampaign only. std::filesystem::remove returns false for a file
    // that does not exist, so a mistyped name would not fail here.
    void Remove(const std::string& file)
    {
        std::filesystem::remove(m_data.Path() + "/campaign/" + kCampaign + "/" + file);
    }

    testsupport::SampleCampaignData m_sample;
    testsupport::CampaignDataFolder m_data;
};

// Ids and names must be plain: no slash of either kind, no colon, no "..", and not too long. An
// empty id or name is refused too, but without a content error.
TEST(CampaignDataPathTest, PathsAreBuiltWholeFromPlainNames)
{
    // Passes as an id, and the whole path then has 14 + 250 + 10 + 7 = 281 characters. A path cut
    // at 255 would lose its file name, so the builder has to return it whole.
    const std::string id250(250, 'c');
    const std::string id300(300, 'c');
    const struct
    {
        std::string id;
        std::string name;
        std::string path;  // empty: refused
        // Content errors expected from one call: 1 for a name that is not plain, 0 for success and
        // also 0 for an empty id or name.
        size_t errors;
    } cases[] = {
        {"xp2_ordovar", "m01", "data:Campaign/xp2_ordovar/missions/m01.lua", 0},
        {id250, "m01", "data:Campaign/" + id250 + "/missions/m01.lua", 0},
        {id300, "m01", "", 1},
        {"", "m01", "", 0},
        {"xp2", "", "", 0},
        {"../xp2", "m01", "", 1},
        {"xp2", "sub/m01", "", 1},
        {"xp2", "sub\\m01", "", 1},
        {"xp2", "data:m01", "", 1},
        {"xp2", "..", "", 1},
        {"xp2", std::string(256, 'm'), "", 1},
    };
    for (const auto& c : cases)
    {
        testsupport::ContentCapture content;
        // Filled beforehand so that a refusal must clear the output: the expected path is empty
        // then, and a caller cannot go on with an old one.
        std::string path = "stale";
        EXPECT_EQ(BuildMissionPath(c.id.c_str(), c.name.c_str(), path), !c.path.empty())
            << c.id.size() << " " << c.name;
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(content.Count(), c.errors) << c.id.size() << " " << c.name;
    }

    std::string path;
    ASSERT_TRUE(BuildGoalPath("xp2", "g1", path));
    EXPECT_EQ(path, "data:Campaign/xp2/goals/g1.lua");
    ASSERT_TRUE(BuildEventPath("xp2", "e1", path));
    EXPECT_EQ(path, "data:Campaign/xp2/events/e1.lua");
    // The folder builders and BuildAccoladesPath take the output first and the campaign id second;
    // the builders for single files take the output last.
    ASSERT_TRUE(BuildEventsFolder(path, "xp2"));
    EXPECT_EQ(path, "data:Campaign/xp2/events/");
    ASSERT_TRUE(BuildAccoladesPath(path, "xp2"));
    EXPECT_EQ(path, "data:Campaign/xp2/accolades.lua");
    // An empty id and a null id are both refused, so callers may pass either.
    EXPECT_FALSE(BuildGoalsFolder(path, ""));
    EXPECT_FALSE(BuildMissionsFolder(path, nullptr));
}

// Both slash kinds end a folder, and only the last extension goes: "Ash.Fields.lua" gives
// "Ash.Fields" with its capitals kept. A path that ends in a slash has no name and gives false.
TEST(CampaignDataPathTest, FileBaseName)
{
    const struct
    {
        const char* path;
        const char* name;  // null: false
    } cases[] = {
        {"data:Campaign/xp2/missions/m01.lua", "m01"},
        {"missions\\Ash.Fields.lua", "Ash.Fields"},
        {"m01", "m01"},
        {"data:Campaign/xp2/missions/", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        CampaignText name{};
        ASSERT_EQ(GetFileBaseName(c.path, name), c.name != nullptr) << c.path;
        // On failure the name must read as empty, with no part of the path left in it.
        EXPECT_EQ(CampaignTextView(name), c.name != nullptr ? c.name : "") << c.path;
    }
    // A 300-character name is refused instead of cut, since a cut name could point to another
    // file.
    const std::string overlong = "data:x/" + std::string(300, 'n') + ".lua";
    CampaignText name{};
    EXPECT_FALSE(GetFileBaseName(overlong.c_str(), name));
}

// Only .lua files directly in the folder count, so notes.txt and deeper/m09.lua stay out. Zeta and
// Beta come back in lower case and sort around the m01 and m02 from SetUp.
TEST_F(CampaignDataLoadingTest, ListingsAreLowerCaseAndSorted)
{
    Write("missions/Zeta.lua", "");
    Write("missions/Beta.lua", "");
    Write("missions/notes.txt", "");
    Write("missions/deeper/m09.lua", "");
    // The old entry must be gone afterwards: a listing replaces the vector's content and does not
    // append to it.
    std::vector<std::string> files = {"stale"};
    ListMissionFiles(kCampaign, files);
    std::vector<std::string> names;
    for (const std::string& file : files)
    {
        // Compares the whole path with its lower-case form, so folders are covered as well as file
        // names.
        EXPECT_EQ(file, base::ToLowerAscii(file));
        CampaignText name{};
        ASSERT_TRUE(GetFileBaseName(file.c_str(), name));
        names.emplace_back(CampaignTextView(name));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"beta", "m01", "m02", "zeta"}));

    ListGoalFiles(kCampaign, files);
    ASSERT_EQ(files.size(), 1u);
    // Listed paths use backslashes and lower case, unlike those from BuildGoalPath, so the two
    // forms must not be compared as plain text.
    EXPECT_EQ(files[0], "data:campaign\\tc\\goals\\g1.lua");
    // The vector still holds the goal from the call before, so this also shows that an empty
    // campaign id clears the list.
    ListEventFiles("", files);
    EXPECT_TRUE(files.empty());
}

TEST_F(CampaignDataLoadingTest, MissionKindAndTableName)
{
    Write("missions/m03.lua", "M03 = { quest_type = 'scripted' }");
    Write("missions/m04.lua", "m04 = { quest_type = 'skirmish' }");
    Write("missions/m05.lua", "m05 = { }");
    Write("missions/m07.lua", "m07 = {");
    const struct
    {
        const char* name;
        // The check below takes any kind of 0 or more as a loaded mission, so -1 must stay outside
        // the range of real kinds.
        int32_t kind;  // -1: no mission
        // A trace line is expected only where the file runs but has no table of the mission's
        // name. An unknown or absent quest_type, a missing file and a script that does not run
        // give null without one.
        size_t traceLines;
    } cases[] = {
        {"m01", Mission_Bonus, 0},
        {"m02", Mission_Assassinate, 0},
        {"m03", -1, 1},  // the table is "M03"
        {"m04", -1, 0},
        {"m05", -1, 0},
        {"m06", -1, 0},  // no file
        {"m07", -1, 0},  // does not run
    };
    for (const auto& c : cases)
    {
        // Lives for one pass, so its handler is cleared before the next pass, or the check after
        // the loop, installs another.
        CampaignTraceCapture trace;
        const std::unique_ptr<CampaignMission> mission = LoadMission(kCampaign, c.name);
        ASSERT_EQ(mission != nullptr, c.kind >= 0) << c.name;
        if (mission != nullptr)
        {
            EXPECT_EQ(mission->GetKind(), c.kind);
            EXPECT_STREQ(mission->GetId(), c.name);
        }
        ASSERT_EQ(trace.Lines().size(), c.traceLines) << c.name;
    }
    CampaignTraceCapture trace;
    EXPECT_EQ(LoadMission(kCampaign, "m03"), nullptr);
    ASSERT_EQ(trace.Lines().size(), 1u);
    // The whole text is compared, including the path as the builder spells it, so changing the
    // message or the path's case means changing this line.
    EXPECT_EQ(trace.Lines()[0],
              "Table with name: m03 was not found in data:Campaign/tc/missions/m03.lua! Did you "
              "make sure to use all lower-case in your missionID?");
}

TEST_F(CampaignDataLoadingTest, LongCampaignIdsWorkUpToThePlainNameLimit)
{
    const std::string id250(250, 'c');
    // Written under the long id and not under "tc", so the load succeeds only if the full 250
    // characters reach the file lookup.
    Write("missions/m01.lua", "m01 = { quest_type = 'defend' }", id250.c_str());
    const std::unique_ptr<CampaignMission> mission = LoadMission(id250.c_str(), "m01");
    ASSERT_NE(mission, nullptr);
    EXPECT_EQ(mission->GetKind(), Mission_Defend);

    testsupport::ContentCapture content;
    const std::string id300(300, 'c');
    EXPECT_EQ(LoadMission(id300.c_str(), "m01"), nullptr);
    EXPECT_EQ(content.Count("is not a plain name"), 1u);
}

TEST_F(CampaignDataLoadingTest, MissionForLocationIsPlacedThere)
{
    CampaignPlanet planet;
    planet.locations.push_back(std::make_unique<CampaignLocation>(&planet));
    planet.locations.push_back(std::make_unique<CampaignLocation>(&planet));
    // The second location is used on purpose: planet.GetMission(0) must still find its mission,
    // because that index counts missions and not locations.
    CampaignLocation& location = *planet.locations[1];
    SetCampaignText(location.maps.emplace_back(), "data:maps/campaign/first");

    EXPECT_STREQ(location.GetMapPath(), "data:maps/campaign/first");
    // There is no m99 file. A failed load must leave the location undiscovered, not just return
    // null.
    EXPECT_EQ(LoadMissionForLocation(&location, "data:Campaign/tc/missions/m99.lua", kCampaign),
              nullptr);
    EXPECT_FALSE(location.discovered);

    CampaignMission* mission =
        LoadMissionForLocation(&location, "data:Campaign/tc/missions/m01.lua", kCampaign);
    ASSERT_NE(mission, nullptr);
    EXPECT_EQ(location.GetMission(), mission);
    EXPECT_EQ(mission->GetLocation(), &location);
    EXPECT_TRUE(location.discovered);
    EXPECT_STREQ(location.GetMapPath(), "data:maps/campaign/m01");  // the mission's override
    EXPECT_EQ(planet.GetMissionCount(), 1);
    EXPECT_EQ(planet.GetMission(0), mission);
    EXPECT_EQ(planet.GetMission(1), nullptr);
    EXPECT_EQ(planet.GetMission(-1), nullptr);

    // A mission without an override uses the first map.
    ASSERT_NE(LoadMissionForLocation(&location, "x/m02.lua", kCampaign), nullptr);
    EXPECT_STREQ(location.GetMapPath(), "data:maps/campaign/first");
}

TEST_F(CampaignDataLoadingTest, GoalEventAndAccoladesLoadFromTheirFiles)
{
    const std::unique_ptr<CampaignEvent> event = LoadEvent("data:Campaign/tc/events/ev1.lua");
    ASSERT_NE(event, nullptr);
    EXPECT_STREQ(event->GetId(), "ev1");
    EXPECT_EQ(event->GetMaxRepeatCount(), 3);
    // The table's name does not match the file's. For an event this still gives an object with a
    // repeat count of 0, where a mission in the same case gives null; only a missing file makes
    // the event null.
    Write("events/ev2.lua", "other = { max_repeat_count = 3 }");
    const std::unique_ptr<CampaignEvent> unnamed = LoadEvent("data:Campaign/tc/events/ev2.lua");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->GetMaxRepeatCount(), 0);
    EXPECT_EQ(LoadEvent("data:Campaign/tc/events/none.lua"), nullptr);

    const std::unique_ptr<CampaignGoal> goal = LoadGoal("data:Campaign/tc/goals/g1.lua");
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->GetEbpFilters().size(), 1u);
    EXPECT_EQ(LoadGoal("data:Campaign/tc/goals/none.lua"), nullptr);

    const std::unique_ptr<AccoladeData> accolades = LoadAccolades(kCampaign);
    ASSERT_NE(accolades, nullptr);
    EXPECT_EQ(accolades->levels[AccoladeData::Accolade_Savior].size(), 1u);
    // No campaign id and a campaign without files both end in null, so callers have to check the
    // result.
    EXPECT_EQ(LoadAccolades(""), nullptr);
    EXPECT_EQ(LoadAccolades("nosuchcampaign"), nullptr);
}

// Runs the Lua text and enters the table `entry`.
class ProfileEntry
{
public:
    // Leaves the state inside the table, which is where the restorers start to read. googletest's
    // fatal checks cannot be used in a constructor, so a failure here is recorded and the test
    // goes on.
    ProfileEntry(const char* text, const char* entry)
    {
        EXPECT_TRUE(VellocSave::LoadLuaText(m_state, text, "campaign.lua"));
        EXPECT_TRUE(m_state.PushTable(entry));
    }
    Velloc& State() { return m_state; }

private:
    Velloc m_state{"", false};
};

TEST_F(CampaignDataLoadingTest, ProfileRestorersReloadTheFilesAndReadTheSavedState)
{
    // A saved mission is either a plain id, with its deploy_count beside it (4 in the first case),
    // or a table with its own count. In the second case the inner 2 wins over the outer 9.
    const struct
    {
        const char* text;
        const char* campaign;
        const char* mission;  // null: none
        int32_t deployCount;
    } cases[] = {
        {"e = { mission = 'm01', deploy_count = 4 }", kCampaign, "m01", 4},
        {"e = { mission = { id = 'm02', deploy_count = 2 }, deploy_count = 9 }", kCampaign, "m02",
         2},
        {"e = { mission = 7 }", kCampaign, nullptr, 0},
        {"e = { mission = { deploy_count = 2 } }", kCampaign, nullptr, 0},
        {"e = { mission = 'm01' }", "", nullptr, 0},
        {"e = { mission = 'm99' }", kCampaign, nullptr, 0},
        {"e = { mission = '../m01' }", kCampaign, nullptr, 0},
    };
    for (const auto& c : cases)
    {
        ProfileEntry entry(c.text, "e");
        CampaignLocation location(nullptr);
        CampaignMission* mission =
            LoadLocationMissionFromProfile(entry.State(), &location, c.campaign);
        ASSERT_EQ(mission != nullptr, c.mission != nullptr) << c.text;
        EXPECT_EQ(location.GetMission(), mission);
        // The constructor entered one table, so a depth of 1 means the restorer left each table it
        // entered, also where it refused the entry.
        EXPECT_EQ(entry.State().GetTableDepth(), 1u) << c.text;
        if (mission != nullptr)
        {
            EXPECT_STREQ(mission->GetId(), c.mission);
            EXPECT_EQ(mission->GetDeployCount(), c.deployCount);
        }
    }

    {
        ProfileEntry entry("g = { id = 'g1', day_assigned = 3, matched_kill_count = 2 }", "g");
        const std::unique_ptr<CampaignGoal> goal = LoadGoalFromProfile(entry.State(), kCampaign);
        ASSERT_NE(goal, nullptr);
        EXPECT_EQ(goal->GetDayAssigned(), 3);
        EXPECT_EQ(goal->GetMatchedKillCount(), 2);
    }
    {
        // The same planet is saved twice in different case and asked for in a third: names match
        // without regard to case and repeats are counted, giving 2.
        ProfileEntry entry("v = { id = 'ev1', planets_executed_on = { 'Cinder', 'cinder' } }", "v");
        const std::unique_ptr<CampaignEvent> event = LoadEventFromProfile(entry.State(), kCampaign);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->CountExecutions("CINDER"), 2);
        EXPECT_EQ(event->GetMaxRepeatCount(), 3);
    }
    testsupport::ContentCapture content;
    // A 300-character id is refused, never cut to a name of 255.
    const std::string overlong = "x = { id = '" + std::string(300, 'g') + "' }";
    for (const std::string& text : {std::string("x = { id = 'none' }"), std::string("x = { }"),
                                    std::string("x = { id = 'a/../../g1' }"), overlong})
    {
        ProfileEntry entry(text.c_str(), "x");
        EXPECT_EQ(LoadGoalFromProfile(entry.State(), kCampaign), nullptr) << text;
        EXPECT_EQ(LoadEventFromProfile(entry.State(), kCampaign), nullptr) << text;
    }
    // Two of the four ids, the one with slashes and the 300-character one, are not plain, and each
    // is tried as a goal and as an event: 2 x 2 = 4. An unknown or absent id is refused without
    // this report.
    EXPECT_EQ(content.Count("is not a plain name"), 4u);

    ProfileEntry history("h = { id = 'm01', day_completed_on = 5 }", "h");
    // With no campaign id the result is null, and the state must stay usable: the next call reads
    // the same table.
    EXPECT_EQ(LoadMissionHistoryFromProfile(history.State(), ""), nullptr);
    const std::unique_ptr<MissionHistoryEntry> entry =
        LoadMissionHistoryFromProfile(history.State(), kCampaign);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->GetId(), "m01");
    EXPECT_EQ(entry->GetDayCompletedOn(), 5);
}

// What happens to a saved object whose file is there, was removed, or whose campaign id is
// empty: each reads its whole record and the stream stays in step.
enum class SavedFile
{
    Present,
    Removed,
    NoCampaignId,
};

TEST_F(CampaignDataLoadingTest, SavedMissionsGoalsAndEventsStayInStep)
{
    std::unique_ptr<CampaignMission> mission = LoadMission(kCampaign, "m01");
    std::unique_ptr<CampaignGoal> goal = LoadGoal("data:Campaign/tc/goals/g1.lua");
    std::unique_ptr<CampaignEvent> event = LoadEvent("data:Campaign/tc/events/ev1.lua");
    ASSERT_TRUE(mission != nullptr && goal != nullptr && event != nullptr);
    mission->SetCurrentDayCount(6);
    goal->SetMatchedKillCount(4);
    event->AddExecution("Cinder");
    // Each record follows its id, which the reader needs first to find the file. The three stand
    // back to back, so a wrong length in one also upsets the next.
    const auto write = [&](fs::ByteStreamAdapter& out)
    {
        out.WriteString(std::string_view("m01"));
        mission->WriteBinary(out);
        out.WriteString(std::string_view("g1"));
        goal->WriteBinary(out);
        out.WriteString(std::string_view("ev1"));
        event->WriteBinary(out);
        out.WriteInt32(kSentinel);
    };

    // The order matters: Present has to come first, because removed files are not written back and
    // are still gone in the NoCampaignId pass.
    for (const SavedFile file : {SavedFile::Present, SavedFile::Removed, SavedFile::NoCampaignId})
    {
        if (file == SavedFile::Removed)
        {
            Remove("missions/m01.lua");
            Remove("goals/g1.lua");
            Remove("events/ev1.lua");
        }
        const char* campaign = file == SavedFile::NoCampaignId ? "" : kCampaign;
        const bool present = file == SavedFile::Present;
        Bytes bytes(write);
        CampaignLocation location(nullptr);
        // True means that the record was read in full, not that there is a mission: it is also
        // expected with the file gone or the campaign id empty. GetMission tells the two apart.
        ASSERT_TRUE(ReadLocationMissionBinary(campaign, &location, bytes.In()));
        ASSERT_EQ(location.GetMission() != nullptr, present);
        std::unique_ptr<CampaignGoal> savedGoal = ReadGoalBinary(campaign, bytes.In());
        ASSERT_EQ(savedGoal != nullptr, present);
        std::unique_ptr<CampaignEvent> savedEvent = ReadEventBinary(campaign, bytes.In());
        ASSERT_EQ(savedEvent != nullptr, present);
        EXPECT_EQ(bytes.In().ReadInt32(), kSentinel);
        if (present)
        {
            EXPECT_EQ(location.GetMission()->GetCurrentDayCount(), 6);
            EXPECT_EQ(location.GetMission()->GetLocation(), &location);
            EXPECT_EQ(savedGoal->GetMatchedKillCount(), 4);
            EXPECT_EQ(savedEvent->CountExecutions("cinder"), 1);
        }
    }
}

TEST_F(CampaignDataLoadingTest, SavedNamesTooLongToBePlainAreSkippedInStep)
{
    std::unique_ptr<CampaignGoal> goal = LoadGoal("data:Campaign/tc/goals/g1.lua");
    ASSERT_NE(goal, nullptr);
    Bytes bytes(
        [&](fs::ByteStreamAdapter& out)
        {
            // 2 + 298 gives 300 characters. Cut and trimmed, this would name the existing goal g1,
            // so the null result shows that the id was judged at full length. The record behind it
            // must still be read past.
            out.WriteString("g1" + std::string(298, ' '));
            goal->WriteBinary(out);
            out.WriteInt32(kSentinel);
        });
    testsupport::ContentCapture content;
    EXPECT_EQ(ReadGoalBinary(kCampaign, bytes.In()), nullptr);
    EXPECT_EQ(bytes.In().ReadInt32(), kSentinel);
    EXPECT_EQ(content.Count("is not a plain name"), 1u);
}

TEST_F(CampaignDataLoadingTest, RefusedSavedRecordsAreReported)
{
    // An unknown record version leaves the stream out of step: refused, never a half object.
    const auto garbage = [](fs::ByteStreamAdapter& out)
    {
        out.WriteString(std::string_view("m01"));
        out.WriteInt32(99);
        out.WriteInt32(0);
    };
    {
        // The mission reader reports a bad record by returning false and leaves the location
        // empty, while the goal and event readers below throw.
        Bytes bytes(garbage);
        CampaignLocation location(nullptr);
        EXPECT_FALSE(ReadLocationMissionBinary(kCampaign, &location, bytes.In()));
        EXPECT_EQ(location.GetMission(), nullptr);
    }
    {
        // There is no goal file named m01, yet the call must throw: the record's version counts
        // even when no object could be made from it.
        Bytes bytes(garbage);
        EXPECT_THROW(ReadGoalBinary(kCampaign, bytes.In()), fs::ByteStream::Exception);
    }
    {
        Bytes bytes(garbage);
        EXPECT_THROW(ReadEventBinary(kCampaign, bytes.In()), fs::ByteStream::Exception);
    }
    {
        // The stream ends right after the id, so the missing record has to raise the exception and
        // must not pass as an unknown goal.
        Bytes bytes([](fs::ByteStreamAdapter& out) { out.WriteString(std::string_view("g")); });
        EXPECT_THROW(ReadGoalBinary(kCampaign, bytes.In()), fs::ByteStream::Exception);
    }
}

TEST_F(CampaignDataLoadingTest, SavedHistoryEntriesAreCompletedFromTheirMissionFile)
{
    MissionHistoryEntry saved;
    {
        ProfileEntry entry("h = { id = 'm01', day_completed_on = 5 }", "h");
        saved.LoadProfile(entry.State());
    }
    const auto write = [&](fs::ByteStreamAdapter& out)
    {
        // No id is written in front, unlike for missions, goals and events: the entry's own record
        // holds it.
        saved.WriteBinary(out);
        out.WriteInt32(kSentinel);
    };
    {
        Bytes bytes(write);
        // This reader gives up before it touches the stream when the campaign id is empty, whereas
        // the mission, goal and event readers consume their record. A caller that wants to read on
        // must skip the entry itself.
        EXPECT_EQ(ReadMissionHistoryBinary(bytes.In(), ""), nullptr);
        EXPECT_EQ(bytes.Position(), 0u);  // nothing read
    }
    // With the mission file removed the entry still comes back with its saved id and day, so
    // history outlives the file. The pass with the file has to run first.
    for (const bool present : {true, false})
    {
        if (!present)
        {
            Remove("missions/m01.lua");
        }
        Bytes bytes(write);
        const std::unique_ptr<MissionHistoryEntry> entry =
            ReadMissionHistoryBinary(bytes.In(), kCampaign);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->GetId(), "m01");
        EXPECT_EQ(entry->GetDayCompletedOn(), 5);
        EXPECT_EQ(bytes.In().ReadInt32(), kSentinel);
    }
}

TEST(CampaignSampleDataTest, TheSampleCampaignsFilesLoadWithoutContentErrors)
{
    testsupport::SampleCampaignData sample;
    ASSERT_TRUE(sample.IsLoaded());
    // Starts after the sample is loaded, so it sees only reports from the loads in this test.
    testsupport::ContentCapture content;
    constexpr const char* kSample = "xp2_ordovar";

    std::vector<std::string> files;
    ListMissionFiles(kSample, files);
    // This and the counts below (one goal, one event, two planets with two locations each) mirror
    // the sample's content and have to change along with it.
    ASSERT_EQ(files.size(), 3u);
    for (const std::string& file : files)
    {
        // A new location for each file, so a mission left from the pass before cannot hide a
        // failed load.
        CampaignLocation location(nullptr);
        const CampaignMission* mission = LoadMissionForLocation(&location, file.c_str(), kSample);
        ASSERT_NE(mission, nullptr) << file;
        EXPECT_TRUE(mission->HasVeskData()) << file;
    }
    ListGoalFiles(kSample, files);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(LoadGoal(files[0].c_str()), nullptr);
    ListEventFiles(kSample, files);
    ASSERT_EQ(files.size(), 1u);
    const std::unique_ptr<CampaignEvent> event = LoadEvent(files[0].c_str());
    ASSERT_NE(event, nullptr);
    EXPECT_GT(event->GetMaxRepeatCount(), 0);
    const std::unique_ptr<AccoladeData> accolades = LoadAccolades(kSample);
    ASSERT_NE(accolades, nullptr);
    EXPECT_FALSE(accolades->levels[AccoladeData::Accolade_Savior].empty());

    Velloc state("", false);
    ASSERT_TRUE(LoadCampaignDataFile(state, "data:campaign/xp2_ordovar/planets.lua"));
    ASSERT_TRUE(state.PushTable("planets"));
    ASSERT_EQ(state.CountEntry(), 2);
    // Lua arrays start at 1, so the two planets are entries 1 and 2.
    for (int i = 1; i <= 2; ++i)
    {
        ASSERT_TRUE(state.PushTable(i));
        CampaignPlanet planet;
        CampaignPlanet::LoadDefinition(state, planet);
        // Has to come before the next pass: otherwise PushTable(2) would look inside the first
        // planet instead of the planets table.
        state.PopTable();
        ASSERT_EQ(planet.locations.size(), 2u) << i;
        for (const std::unique_ptr<CampaignLocation>& location : planet.locations)
        {
            EXPECT_NE(location->GetMapPath(), nullptr);
            for (const CampaignStratagem& stratagem : location->stratagems)
            {
                EXPECT_NE(stratagem.m_PBG, nullptr);
            }
        }
    }
    // Comparing the lines with an empty list, and not just their number, makes a failure print the
    // reports themselves.
    EXPECT_EQ(content.Lines(), std::vector<std::string>{});
}
}  // namespace
