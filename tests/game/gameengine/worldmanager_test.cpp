// Scenario records, the world manager's scenario lists and its scenario files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/debug/fatalhandler.h"
#include "engine/debug/tracehandlers.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "game/gameengine/ambientactionmanager.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/savedgames.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "support/tempfolder.h"

namespace
{
// The default file type 1 is the saved-game type, which has no file path of its own until an
// override is set. Tests that read or write a file on disk therefore pass 2 or 3, or set the
// override afterwards.
ScenarioInfo Scenario(const std::string& path, int32_t fileType = 1)
{
    ScenarioInfo scenario;
    scenario.SetPath(path);
    scenario.SetFileType(fileType);
    return scenario;
}

// Reduces a list to its file names in list order, so one comparison checks the content, the
// filtering and the sorting together.
std::vector<std::string> FileNames(const std::vector<ScenarioInfo>& list)
{
    std::vector<std::string> names;
    names.reserve(list.size());
    for (const ScenarioInfo& scenario : list)
    {
        names.push_back(scenario.GetFileName());
    }
    return names;
}

// The "Data" alias over a temporary folder, and every trace line.
class DataFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The alias maps "Data:" paths onto the temporary folder, so "Data:Maps/PvP/m" finds what
        // was written as "Maps/PvP/m". If this assertion fails, the test body is skipped but
        // TearDown still runs.
        ASSERT_TRUE(fs::FilePath::AddAlias("Data", "test", m_folder.Path(), 0));
        // The handler captures this fixture and appends to its vector, so it has to be removed
        // before the fixture is destroyed. The returned id is what TearDown needs for that.
        m_handler = dbTrace::AddHandler([this](const char* line) { m_trace.emplace_back(line); });
    }
    void TearDown() override
    {
        dbTrace::RemoveHandler(m_handler);
        // Aliases are shared by the whole process. One left behind would still point at this
        // test's folder when the next fixture registers "Data" again.
        fs::FilePath::RemoveAllAliases();
    }

    // A scenario file (its bytes do not matter to the scan) and its header values file.
    void AddMap(const std::string& path, const std::string& info)
    {
        m_folder.Write(path + ".scenario", "");
        m_folder.Write(path + ".info", info);
    }
    // Header("apple", 2) gives "HeaderInfo = { scenarioname = 'apple', maxplayers = 2 }". The name
    // goes between single quotes unescaped, so it must not contain one.
    static std::string Header(const std::string& name, int players)
    {
        return "HeaderInfo = { scenarioname = '" + name +
               "', maxplayers = " + std::to_string(players) + " }";
    }
    // Matches a part of any line collected since the last clear. Tests that loop over cases clear
    // m_trace first, or a line from an earlier case would satisfy a later one.
    bool Traced(const std::string& text) const
    {
        for (const std::string& line : m_trace)
        {
            if (line.find(text) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    testsupport::TempFolder m_folder;
    std::vector<std::string> m_trace;
    int m_handler = 0;
};

TEST(ScenarioInfo, PathsFileNamesAndSameness)
{
    // The extension is dropped when the path is set: the folder keeps its closing backslash, and
    // folder plus file name gives back the path without ".scn".
    const ScenarioInfo pvp = Scenario("data:maps\\pvp\\ashen_ridge.scn");
    EXPECT_EQ(pvp.GetFileName(), "ashen_ridge");
    EXPECT_EQ(pvp.GetFolder(), "data:maps\\pvp\\");
    EXPECT_EQ(pvp.GetPath(), "data:maps\\pvp\\ashen_ridge");
    EXPECT_EQ(Scenario("ashen_ridge").GetFileName(), "ashen_ridge");
    // Sameness ignores the case of the path but takes the file type into account, so the same path
    // as type 1 and type 2 makes two different scenarios.
    EXPECT_TRUE(Scenario("Data:Maps/PvP/Ashen").IsSameScenario(Scenario("data:maps/pvp/ashen")));
    EXPECT_TRUE(Scenario("a", 1).IsDifferentScenario(Scenario("a", 2)));
    EXPECT_TRUE(ScenarioInfo().IsSameScenario(ScenarioInfo::Empty()));
    EXPECT_FALSE(Scenario("a").IsSameScenario(ScenarioInfo()));
    // A path that is too long is cut to the limit, not refused.
    EXPECT_EQ(Scenario(std::string(400, 'p')).GetPath().size(), ScenarioInfo::kMaxPathLength);
    // Only the maps on the content's ignore list leave their water heights unread.
    EXPECT_TRUE(pvp.HasWaterData());

    ScenarioInfo self = pvp;
    // Assigning a record to itself must not wipe its text. The script path was never set here, so
    // reading it gives the path instead.
    self.Assign(self);
    EXPECT_EQ(self.GetPath(), pvp.GetPath());
    EXPECT_EQ(self.GetScriptPath(), pvp.GetPath());
    // An empty short name falls back to the full name when it is read.
    self.SetShortName(u"");
    self.SetName(u"Ashen Ridge");
    EXPECT_EQ(self.GetShortName(), u"Ashen Ridge");
}

TEST(ScenarioInfo, DatesAreTheLocalisedDateAndTimeInTheLocalisedFormat)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // The format puts %2% in front of %1% on purpose: %1% is the date and %2% the time, so the
    // expected text starts with the time. Code that joined the two in a fixed order would fail
    // here.
    ASSERT_TRUE(loc::StringTableSource::Compile("61121\t%2% on %1%\n", bytes, &error)) << error;
    ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "dates", &error)) << error;
    const loc::DateTime when{2026, 3, 4, 17, 5, 9};
    char16_t date[64];
    char16_t time[64];
    ASSERT_TRUE(Localizer::GetLocalizedDate(when, date, 64));
    ASSERT_TRUE(Localizer::GetLocalizedTime(when, time, 64));
    ScenarioInfo scenario;
    scenario.SetDateOf(when);
    EXPECT_EQ(scenario.GetDate(), std::u16string(time) + u" on " + date);
    // The current time can't be compared with a fixed text, so only the separator that comes from
    // the format is looked for.
    scenario.SetDateNow();
    EXPECT_NE(scenario.GetDate().find(u" on "), std::u16string::npos);

    // A format that makes more than 260 characters is cut there.
    bytes.clear();
    // The 300 filler characters push the date past the limit, so the result is 260 of them and
    // nothing of the date. The table is loaded under the same name as before and its text is the
    // one now used.
    ASSERT_TRUE(
        loc::StringTableSource::Compile("61121\t" + std::string(300, 'x') + "%1%\n", bytes, &error))
        << error;
    ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "dates", &error)) << error;
    scenario.SetDateOf(when);
    EXPECT_EQ(scenario.GetDate(), std::u16string(260, u'x'));
    // The localizer is static, so the table would otherwise stay loaded for the tests that follow.
    Localizer::ResUnload("dates");
}

TEST(ScenarioInfo, FilePathsByFileTypeAndFolderKinds)
{
    EXPECT_EQ(Scenario("data:maps\\pvp\\x", 2).GetFilePath(), u"data:maps\\pvp\\x.scenario");
    EXPECT_EQ(Scenario("data:maps\\pvp\\x", 3).GetFilePath(), u"data:maps\\pvp\\x.wb-scenario");
    EXPECT_EQ(Scenario("data:maps\\pvp\\x", 2).GetInfoFilePath(), u"data:maps\\pvp\\x.info");
    // A saved game's file can't be derived from its map path; the override names it and is
    // returned unchanged.
    ScenarioInfo saved = Scenario("data:maps\\pvp\\x", 1);
    saved.SetPathOverride(u"savegame:one.sav");
    EXPECT_EQ(saved.GetFilePath(), u"savegame:one.sav");
    {
        // Turns a fatal error into an exception while it is in scope, so that asking a saved game
        // without an override for its file can be checked instead of ending the test run.
        dbFatal::ScopedThrowingHandler throwing;
        EXPECT_THROW(Scenario("data:maps\\pvp\\x", 1).GetFilePath(), dbFatal::FatalException);
    }

    // Forward and backward slashes both match, but letter case must fit. "Data:Maps/PvP/m" is
    // therefore of the kind Other, although a sameness check would treat it like its lower-case
    // form.
    const struct
    {
        const char* path;
        ScenarioInfo::FolderKind kind;
    } cases[] = {
        {"data:maps/campaign/m01", ScenarioInfo::kFolderCampaign},
        {"data:maps\\pvp\\m", ScenarioInfo::kFolderPvP},
        {"data:maps/test/m", ScenarioInfo::kFolderTest},
        {"data:simulation/vesk/performancetest/maps/m", ScenarioInfo::kFolderPerformanceTest},
        {"data:maps/bastion/m", ScenarioInfo::kFolderBastion},
        {"data:maps/freeforall/m", ScenarioInfo::kFolderFreeForAll},
        {"data:maps/other/m", ScenarioInfo::kFolderOther},
        {"Data:Maps/PvP/m", ScenarioInfo::kFolderOther},  // case-sensitive
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Scenario(c.path).GetFolderKind(), c.kind) << c.path;
    }
}

TEST_F(DataFolder, HeaderValuesAreReadKeyByKey)
{
    // A value of the wrong type or range leaves its field at zero without failing the read: a map
    // size that is not a table is ignored, a table with one number sets the width alone, and -3
    // players becomes 0. A live id keeps its low 16 bits, so 70000 becomes 70000 - 65536 = 4464.
    // The read fails when there is no HeaderInfo table, and also for text that tries to exit the
    // process or loops for ever; either would end or hang this test if it were simply run.
    const struct
    {
        const char* info;
        bool read;
        int32_t players;
        uint32_t width, height;
        uint16_t liveId;
    } cases[] = {
        {"HeaderInfo = { maxplayers = 4, mapsize = { 256, 128 }, liveid = 7 }", true, 4, 256, 128,
         7},
        {"HeaderInfo = { mapsize = { 96 } }", true, 0, 96, 0, 0},
        {"HeaderInfo = { mapsize = 64, maxplayers = -3 }", true, 0, 0, 0, 0},
        {"HeaderInfo = { liveid = 70000, version = 3 }", true, 0, 0, 0, 4464},
        {"HeaderInfo = { mapsize = { 'wide' } }", true, 0, 0, 0, 0},
        {"HeaderInfo = 5", false, 0, 0, 0, 0},
        {"Other = {}", false, 0, 0, 0, 0},
        {"HeaderInfo = {", false, 0, 0, 0, 0},
        {"os.exit(3)", false, 0, 0, 0, 0},
        {"while true do end", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        // Each case overwrites the same file, and a new record is used so that no value carries
        // over from the case before.
        m_folder.Write("Maps/PvP/m.info", c.info);
        ScenarioInfo scenario = Scenario("Data:Maps/PvP/m", 2);
        EXPECT_EQ(scenario.ReadHeaderInfo(), c.read) << c.info;
        EXPECT_EQ(scenario.GetMaxPlayers(), c.players) << c.info;
        EXPECT_EQ(scenario.GetMapWidth(), c.width) << c.info;
        EXPECT_EQ(scenario.GetMapHeight(), c.height) << c.info;
        EXPECT_EQ(scenario.GetLiveID(), c.liveId) << c.info;
    }

    // The mod name of 40 characters and the description of 300 both exceed their limits and are
    // cut. The checksum 4000000000 is above 2147483647, so it would not survive a signed 32-bit
    // value on the way.
    m_folder.Write("Maps/PvP/m.info",
                   "HeaderInfo = { modname = '" + std::string(40, 'm') +
                       "', scenarioname = 'Ember', scenarioabbrname = 'EC', scenariodescription "
                       "= '" +
                       std::string(300, 'd') +
                       "', music = 'data:sound/m', date = '2026', crc = 4000000000 }");
    ScenarioInfo scenario = Scenario("Data:Maps/PvP/m", 2);
    ASSERT_TRUE(scenario.ReadHeaderInfo());
    EXPECT_EQ(scenario.GetModName(), std::string(ScenarioInfo::kMaxModNameLength, 'm'));
    EXPECT_EQ(scenario.GetName(), u"Ember");
    // The scenario name doubles as its localisation id when the header gives plain text.
    EXPECT_EQ(scenario.GetNameLocID(), u"Ember");
    EXPECT_EQ(scenario.GetShortName(), u"EC");
    EXPECT_EQ(scenario.GetDescription().size(), ScenarioInfo::kMaxWideTextLength);
    EXPECT_EQ(scenario.GetMusic(), "data:sound/m");
    EXPECT_EQ(scenario.GetDate(), u"2026");
    EXPECT_EQ(scenario.GetDataCRC(), 4000000000u);
    // A missing info file is an ordinary failure, reported by the return value.
    EXPECT_FALSE(Scenario("Data:Maps/PvP/missing", 2).ReadHeaderInfo());
}

TEST_F(DataFolder, ScanBuildsFilteredSortedLists)
{
    // The set is built to tell the rules apart: "lonely" has too few players for multiplayer,
    // "broken" and "noinfo" have no usable header, and "duel" exists in two folders. Header names
    // sort differently from file names, which shows the key each list uses.
    AddMap("Maps/PvP/duel", Header("apple", 2));
    AddMap("Maps/PvP/brawl", Header("Banana", 4));
    AddMap("Maps/PvP/lonely", Header("Lonely", 1));
    AddMap("Maps/PvP/broken", "HeaderInfo = ");
    m_folder.Write("Maps/PvP/noinfo.scenario", "");
    AddMap("Maps/Test/probe", Header("Probe", 2));
    AddMap("Maps/Campaign/m01", Header("Mission", 1));
    AddMap("Maps/Bastion/Zeta", Header("a", 1));
    AddMap("Maps/Bastion/alpha", Header("b", 1));
    AddMap("Maps/FreeForAll/duel", Header("Free duel", 4));
    AddMap("Simulation/Vesk/PerformanceTest/Maps/perf", Header("Perf", 1));

    // The maps are already on disk when the manager is made, and no scan is requested explicitly
    // before the lists are asked for.
    WorldManager world;
    using List = WorldManager::ScenarioList;
    // Ordinal name order: capital B before small a.
    EXPECT_EQ(FileNames(world.GetScenarios(List::Multiplayer)),
              (std::vector<std::string>{"brawl", "duel"}));
    // This list tells the sort keys apart. By scenario name, the order is Banana, Probe, apple,
    // that is brawl, probe, duel; by file name, duel would come before probe.
    EXPECT_EQ(FileNames(world.GetScenarios(List::TestAndMultiplayer)),
              (std::vector<std::string>{"brawl", "probe", "duel"}));
    EXPECT_EQ(FileNames(world.GetScenarios(List::Campaign)), std::vector<std::string>{"m01"});
    // The bastion list is ordered by file name instead: alpha carries the name "b" and Zeta the
    // name "a", yet alpha comes first. The scan also turns file names into lower case, hence
    // "zeta".
    EXPECT_EQ(FileNames(world.GetScenarios(List::Bastion)),
              (std::vector<std::string>{"alpha", "zeta"}));
    EXPECT_EQ(FileNames(world.GetScenarios(List::PerformanceTest)),
              std::vector<std::string>{"perf"});
    EXPECT_TRUE(
        Traced("Invalid MP Scenario: 'data:maps\\pvp\\lonely' - you must have at least 2 "
               "start positions assigned to different players!"));

    // The list starts with a stale record to show that the call replaces its content. Appending
    // would give three entries.
    std::vector<ScenarioInfo> out{Scenario("stale")};
    world.GetPvPScenarios(out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].GetPath(), "data:maps\\pvp\\brawl");
    EXPECT_EQ(out[0].GetFileType(), ScenarioInfo::kFileTypeScenario);
    // This static scan puts campaign maps before PvP maps and orders by file name within them. It
    // does not apply the two-player rule, so "lonely" is present here, while the maps without a
    // readable header are still left out.
    WorldManager::ScanCampaignAndPvPScenarios(out);
    EXPECT_EQ(FileNames(out), (std::vector<std::string>{"m01", "brawl", "duel", "lonely"}));

    // Multiplayer lookups take free-for-all maps first, the survival list while it is active.
    EXPECT_EQ(world.FindScenarioByFileName("DUEL", true).GetPath(), "data:maps\\freeforall\\duel");
    EXPECT_EQ(world.FindScenarioByFileName("brawl", true).GetPath(), "data:maps\\pvp\\brawl");
    // With false the multiplayer maps are not searched, and a lookup that finds nothing returns an
    // empty record, not an error.
    EXPECT_TRUE(world.FindScenarioByFileName("brawl", false).IsSameScenario(ScenarioInfo()));
    EXPECT_EQ(world.FindScenarioByFileName("m01", false).GetName(), u"Mission");
    BastionManager::Create();
    // While the bastion manager is active, a multiplayer lookup uses the bastion list alone:
    // "alpha" is found, and "duel" no longer is, although two other lists hold it.
    BastionManager::Instance()->SetActive(true);
    EXPECT_EQ(world.FindScenarioByFileName("alpha", true).GetName(), u"b");
    EXPECT_TRUE(world.FindScenarioByFileName("duel", true).IsSameScenario(ScenarioInfo()));
    // The instance is global, and leaving it active would change multiplayer lookups in later
    // tests.
    BastionManager::Destroy();
}

TEST(WorldManager, InstanceAndAddedScenarios)
{
    WorldManager::Create();
    WorldManager& world = *WorldManager::Instance();
    // A record added by hand keeps its path as given, without the lower case that a scan produces.
    // Lookup by list looks in the named list alone, so the free-for-all search comes back empty.
    world.AddScenario(WorldManager::ScenarioList::Multiplayer, Scenario("Data:Maps/PvP/ashen"));
    EXPECT_EQ(world.FindScenarioByFileName("ASHEN", true).GetPath(), "Data:Maps/PvP/ashen");
    EXPECT_TRUE(world.FindScenarioInList(WorldManager::ScenarioList::FreeForAll, "ashen")
                    .IsSameScenario(ScenarioInfo()));
    WorldManager::Destroy();
    EXPECT_EQ(WorldManager::Instance(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Scenario files

ScenarioInfo FullRecord()
{
    // Each field gets its own value, so that two fields swapped in writing or reading show up. The
    // script path and mission index are left unset, to check what the file then holds for them.
    ScenarioInfo scenario = Scenario("data:maps\\pvp\\ember", 2);
    scenario.SetDate(u"today");
    scenario.SetModName("afl2");
    scenario.SetName(u"Ember");
    scenario.SetShortName(u"EM");
    scenario.SetDescription(u"Two banks");
    scenario.SetMaxPlayers(2);
    scenario.SetMapSize(128, 96);
    scenario.SetMusic("data:sound/music/ember");
    scenario.SetLiveID(77);
    return scenario;
}

// Copies the written bytes into a string, so they can outlive the stream and be cut or compared
// freely.
std::string Bytes(const fs::RamStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetBufferLength());
}

// A description chunk of an older version, field by field.
std::string OldDescription(uint32_t version)
{
    fs::RamStream stream;
    stream.Open(256);
    fs::Chunky chunky(stream);
    chunky.WriteDataChunk("SDSC", version);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(2);
    out.WriteString(std::u16string_view(u"date"));
    if (version <= 2003)
    {
        out.WriteString(std::u16string_view(u"obsolete"));
        out.WriteUInt32(1);
        out.WriteUInt32(2);
    }
    out.WriteString(std::string_view("mod"));
    out.WriteString(std::string_view("data:maps\\pvp\\old"));
    if (version <= 2005)
    {
        // These 16 bytes are written with a fixed count. A reader that failed to skip them would
        // take them for the start of the scenario name.
        out.WriteBytes("0123456789abcdef", 16);
    }
    if (version < 2003)
    {
        out.WriteUInt32(9);
    }
    out.WriteString(std::u16string_view(u"Old"));
    out.WriteString(std::u16string_view(u"O"));
    out.WriteString(std::u16string_view(u"An old map"));
    out.WriteUInt32(3);
    out.WriteUInt32(10);
    out.WriteUInt32(20);
    out.WriteString(std::string_view("music"));
    if (version >= 2005)
    {
        // The live id takes 32 bits in the file but 16 in the record, so 70000 is read back as
        // 4464.
        out.WriteUInt32(70000);
    }
    if (version >= 2007)
    {
        out.WriteInt32(4);
    }
    chunky.PopChunk();
    return Bytes(stream);
}

ScenarioInfo ReadDescription(const std::string& bytes)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    // The record starts with other values than the file's, a path of "unchanged" and type 1, so a
    // field that the read fails to set is noticed.
    ScenarioInfo read = Scenario("unchanged", 1);
    WorldManager::ReadScenarioHeader(chunky, read);
    return read;
}

TEST(ScenarioHeader, WritesAndReadsEveryVersion)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        WorldManager::WriteScenarioHeader(chunky, FullRecord());
    }
    const ScenarioInfo read = ReadDescription(Bytes(stream));
    // Sameness covers path and file type, so this also proves that type 2 from the file replaced
    // the type 1 the record started with.
    EXPECT_TRUE(read.IsSameScenario(FullRecord()));
    EXPECT_EQ(read.GetDate(), u"today");
    EXPECT_EQ(read.GetModName(), "afl2");
    EXPECT_EQ(read.GetNameLocID(), u"Ember");
    EXPECT_EQ(read.GetShortName(), u"EM");
    EXPECT_EQ(read.GetDescription(), u"Two banks");
    EXPECT_EQ(read.GetMaxPlayers(), 2);
    EXPECT_EQ(read.GetMapWidth(), 128u);
    EXPECT_EQ(read.GetMapHeight(), 96u);
    EXPECT_EQ(read.GetMusic(), "data:sound/music/ember");
    EXPECT_EQ(read.GetLiveID(), 77);
    // A mission index that was never set comes back as -1, the same value that files too old to
    // hold one give.
    EXPECT_EQ(read.GetMissionIndex(), -1);
    EXPECT_EQ(read.GetHeaderVersion(), 2008u);
    // An empty script path is written as the path.
    EXPECT_EQ(read.GetScriptPath(), "data:maps\\pvp\\ember");

    // A missing field must read as its default: live id 0 before version 2005, mission index -1
    // before 2007. The fields behind the version-dependent ones, such as map height and music,
    // show that the reader is still in step after skipping.
    const struct
    {
        uint32_t version;
        uint16_t liveId;
        int32_t missionIndex;
    } cases[] = {{2002, 0, -1}, {2003, 0, -1}, {2005, 4464, -1}, {2007, 4464, 4}};
    for (const auto& c : cases)
    {
        const ScenarioInfo old = ReadDescription(OldDescription(c.version));
        EXPECT_EQ(old.GetPath(), "data:maps\\pvp\\old") << c.version;
        EXPECT_EQ(old.GetName(), u"Old") << c.version;
        EXPECT_EQ(old.GetMaxPlayers(), 3) << c.version;
        EXPECT_EQ(old.GetMapHeight(), 20u) << c.version;
        EXPECT_EQ(old.GetMusic(), "music") << c.version;
        EXPECT_EQ(old.GetLiveID(), c.liveId) << c.version;
        EXPECT_EQ(old.GetMissionIndex(), c.missionIndex) << c.version;
        EXPECT_EQ(old.GetScriptPath(), old.GetPath()) << c.version;
        EXPECT_EQ(old.GetHeaderVersion(), c.version);
    }
}

TEST(ScenarioHeader, RefusesMalformedChunksAndLeavesTheRecord)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        WorldManager::WriteScenarioHeader(chunky, FullRecord());
    }
    const std::string good = Bytes(stream);
    // One above the 2008 that the writer produces. Its content is well formed, so the version
    // number alone must cause the refusal.
    std::string newer = OldDescription(2009);
    // In order: the last 5 bytes missing, a cut after 20 bytes, a version that is too new, bytes
    // that are no container, and no bytes.
    std::vector<std::string> bad{good.substr(0, good.size() - 5), good.substr(0, 20), newer,
                                 std::string(good.size(), 'x'), ""};
    for (const std::string& bytes : bad)
    {
        fs::RamStream in;
        in.Attach(bytes.data(), bytes.size());
        fs::Chunky chunky(in);
        ScenarioInfo read = Scenario("unchanged", 1);
        EXPECT_ANY_THROW(WorldManager::ReadScenarioHeader(chunky, read)) << bytes.size();
        // A failed read must leave the caller's record alone, even when almost the whole chunk
        // stands ahead of the damage. The values therefore have to be complete before they reach
        // the record.
        EXPECT_EQ(read.GetPath(), "unchanged");
    }
}

// A scenario file: the description, optionally the precache section, the world folder.
std::string ScenarioFile(bool precache, bool world)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        WorldManager::WriteScenarioHeader(chunky, FullRecord());
        if (precache)
        {
            chunky.WriteFolderChunk("PRCH", 1);
            chunky.PopChunk();
        }
        if (world)
        {
            chunky.WriteFolderChunk("SCEN", 2007);
            chunky.PopChunk();
        }
    }
    return Bytes(stream);
}

TEST_F(DataFolder, PreloadAndWorldReadCheckTheScenarioFile)
{
    // Preloading needs a valid description but not a world folder, so the file without one passes
    // the preload and fails in LoadWorld. The precache section may be absent. Text that is no
    // container, and a file cut after 30 bytes, already fail the preload.
    const struct
    {
        std::string bytes;
        bool preload;
        bool world;
    } cases[] = {
        {ScenarioFile(true, true), true, true},
        {ScenarioFile(false, true), true, true},
        {ScenarioFile(false, false), true, false},
        {"HeaderInfo = {}", false, false},
        {ScenarioFile(true, true).substr(0, 30), false, false},
    };
    WorldManager world;
    const ScenarioInfo scenario = Scenario("Data:Maps/PvP/ember", 2);
    for (const auto& c : cases)
    {
        m_folder.Write("Maps/PvP/ember.scenario", c.bytes);
        m_trace.clear();
        EXPECT_EQ(world.PreloadScenario(scenario), c.preload) << c.bytes.size();
        // A successful preload leaves the file open for the load that follows; a failed one closes
        // it again.
        EXPECT_EQ(world.IsScenarioFileOpen(), c.preload);
        if (c.preload)
        {
            // A world folder that fails after the game world was made leaves no world behind.
            const std::unique_ptr<EngineWorld> loaded = world.LoadWorld(scenario);
            // The world lives until the end of this block, so each case starts without a current
            // world. On success both globals are set, and on failure neither is.
            EXPECT_EQ(loaded != nullptr, c.world) << c.bytes.size();
            EXPECT_EQ(g_World != nullptr, c.world);
            EXPECT_EQ(ModWorld::Instance() != nullptr, c.world);
            // No marker file: the load goes on, traced.
            EXPECT_EQ(Traced("GAME -- Unable to load scenario markers "
                             "'Data:Maps/PvP/ember.scenariomarker'"),
                      c.world);
        }
        // The load closes the file whether it succeeded or not.
        EXPECT_FALSE(world.IsScenarioFileOpen());
        // The same trace reports a failure of either step, so it is absent only when both the
        // preload and the world load worked.
        EXPECT_EQ(Traced("GAME -- Unable to load scenario 'Data:Maps/PvP/ember': "),
                  !(c.preload && c.world));
    }
    m_trace.clear();
    EXPECT_FALSE(world.PreloadScenario(Scenario("Data:Maps/PvP/missing", 2)));
    EXPECT_TRUE(Traced("WorldManager::OpenScenarioFile -- Unable to open file!"));
    EXPECT_TRUE(world.PreloadScenario(Scenario("Data:Maps/PvP/missing", 1)));  // a saved game
}
// The ids 4 and 2 are added out of order. The second marker reuses the first one's object and so
// keeps its type. Tests recognise this set by its count of two and by the id 4.
MarkerManager TwoMarkers()
{
    MarkerManager markers;
    MarkerObj marker;
    marker.id = 4;
    marker.name = "start_1";
    marker.type = "basic_marker";
    markers.AddMarker(marker);
    marker.id = 2;
    marker.name = "gate";
    markers.AddMarker(marker);
    return markers;
}

// Ambient actions: "smoke" at (1, 0, 2).
std::unique_ptr<AmbientActionManager> OneAction()
{
    auto actions = std::make_unique<AmbientActionManager>(nullptr);
    dca::Action smoke;
    smoke.name = dca::GetKey("smoke");
    actions->AddAction(smoke, {1.0f, 0.0f, 2.0f}, {});
    return actions;
}

// The chunks of a file, each an empty folder (or SDSC, the saved-game and marker folders of
// their current versions with contents, and SVCK the checksum), in the order given.
std::string ChunkFile(const std::vector<std::pair<std::string, uint32_t>>& chunks)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        for (const auto& [id, version] : chunks)
        {
            // The version given for a description is ignored, because the writer sets its own;
            // callers pass 0.
            if (id == "SDSC")
            {
                WorldManager::WriteScenarioHeader(chunky, FullRecord());
                continue;
            }
            // The folders of the current versions with their contents, and a saved game's
            // checksum of what stands before it
            if (id == "SVCK")
            {
                SavedGames::WriteChecksum(chunky,
                                          {stream.GetBuffer(), static_cast<size_t>(stream.Tell())});
                continue;
            }
            // Only the current version gets real content. Any other number falls through to an
            // empty folder at the bottom, which is how tests build files that are too new or too
            // old.
            if (id == "SVGM" && version == SavedGames::kSaveVersion)
            {
                // With the statistics of a running match.
                StatLogging::Instance().StartMatch();
                WorldManager::WriteSavedGameData(chunky);
                StatLogging::Instance().Reset();
                continue;
            }
            if (id == "MKRD" && version == WorldManager::kMarkerVersion)
            {
                WorldManager::WriteScenarioMarkers(chunky, TwoMarkers(), OneAction().get());
                continue;
            }
            chunky.WriteFolderChunk(fs::ChunkId::FromText(id), version);
            chunky.PopChunk();
        }
    }
    return Bytes(stream);
}

TEST(WorldManagerWorlds, WorldDataModeByFileType)
{
    const std::pair<int32_t, int32_t> cases[] = {{1, 2}, {3, 1}, {2, 0}, {0, 0}};
    for (const auto& [type, mode] : cases)
    {
        EXPECT_EQ(WorldManager::GetWorldDataMode(type), mode) << type;
    }

    // The world folder written is the one the test load reads, both calling back.
    fs::RamStream stream;
    stream.Open(64);
    const std::unique_ptr<EngineWorld> engine = WorldManager::CreateGameWorld();
    int calls = 0;
    {
        fs::Chunky chunky(stream);
        // The first callback adds 1, and the second adds 10 only if it is handed the same world
        // that was passed in. The total of 11 shows that each ran once and with the right world.
        WorldManager::WriteScenarioWorld(
            2, chunky, [&](fs::Chunky&, int32_t) { ++calls; },
            [&](fs::Chunky&, EngineWorld& world, int32_t)
            { calls += &world == engine.get() ? 10 : 0; },
            *engine);
    }
    EXPECT_EQ(calls, 11);
    // Reading starts at the current position, so the stream has to go back to its start after
    // writing.
    stream.Seek(0);
    fs::Chunky chunky(stream);
    // The callback adds 100 times the stage, so 11 becomes 111 only when it is called once with
    // stage 1; stage 0 would leave the total at 11.
    EXPECT_TRUE(WorldManager::TestLoadScenario(
        chunky, [&](fs::Chunky&, int32_t stage) { calls += 100 * stage; }));
    EXPECT_EQ(calls, 111);
}

TEST_F(DataFolder, LoadGameWorldBuildsTheWorldAndCallsBackForSavedGamesOnly)
{
    m_folder.Write("Maps/PvP/ember.scenario", ChunkFile({{"SDSC", 0}, {"SCEN", 2007}}));
    m_folder.Write("Maps/PvP/ember.wb-scenario", ChunkFile({{"SDSC", 0}, {"SCEN", 2007}}));
    // A saved game is not preloaded: its description and precache section stand in front.
    m_folder.Write("Saves/game.sav", ChunkFile({{"SDSC", 0},
                                                {"PRCH", 1},
                                                {"SVGM", SavedGames::kSaveVersion},
                                                {"SCEN", 2007},
                                                {"SVCK", 1}}));
    // One marker file serves the three cases. Its name comes from the scenario's map path, not
    // from the path override, so a saved game finds its map's markers too.
    m_folder.Write("Maps/PvP/ember.scenariomarker", ChunkFile({{"MKRD", 2000}}));
    struct Case
    {
        int32_t fileType;
        int32_t mode;
        bool callbacks;
    };
    // The file type decides both the mode in which world data is read and whether the callbacks
    // run; only the saved game, type 1, gets them.
    const Case cases[] = {{2, 0, false}, {3, 1, false}, {1, 2, true}};
    WorldManager manager;
    for (const Case& c : cases)
    {
        ScenarioInfo scenario = Scenario("Data:Maps/PvP/ember", c.fileType);
        // The world takes its size from the record passed in. The description inside the file says
        // 128 by 96, yet the checks below expect 64 and 32.
        scenario.SetMapSize(64, 32);
        if (c.fileType == ScenarioInfo::kFileTypeSavedGame)
        {
            scenario.SetPathOverride(u"Data:Saves/game.sav");
        }
        std::vector<std::string> calls;
        // Both callbacks log into one list, so their order relative to each other is checked too.
        // "post 1" is the call made after the marker file, "post 0" the one after the world
        // folder.
        const WorldManager::PreReadCallback pre = [&](fs::Chunky&, int32_t stage)
        { calls.push_back("pre " + std::to_string(stage)); };
        const WorldManager::PostReadCallback post = [&](fs::Chunky&, EngineWorld&, int32_t stage)
        { calls.push_back("post " + std::to_string(stage)); };
        m_trace.clear();
        ASSERT_TRUE(manager.PreloadScenario(scenario)) << c.fileType;
        const std::unique_ptr<EngineWorld> loaded = manager.LoadGameWorld(scenario, pre, post);
        ASSERT_NE(loaded, nullptr) << c.fileType;
        EXPECT_FALSE(manager.IsScenarioFileOpen());
        EXPECT_EQ(loaded->GetModWorld(), ModWorld::Instance());
        EXPECT_EQ(loaded->GetWorld(), g_World);
        EXPECT_EQ(loaded->GetWorld()->GetPlayableWidth(), 64.0f);
        EXPECT_EQ(loaded->GetModWorld()->GetImpassHeight(), 32);
        EXPECT_TRUE(Traced("GAME -- Reading world data (mode " + std::to_string(c.mode)));
        EXPECT_FALSE(Traced("markers"));
        EXPECT_EQ(loaded->GetModWorld()->GetMarkerManager().GetMarkers().size(), 2u);
        // The marker file's ambient actions, started.
        const AmbientActionManager* actions = loaded->GetAmbientActions();
        ASSERT_NE(actions, nullptr);
        ASSERT_EQ(actions->GetActions().GetCount(), 1u);
        // Started: its record holds the id it ran under (an action without commands leaves no
        // instance running).
        ASSERT_NE(actions->FindRecord("1"), nullptr);
        EXPECT_NE(actions->FindRecord("1")->actionId, 0u);
        const std::vector<std::string> expected = {"pre 0", "post 0", "post 1"};
        EXPECT_EQ(calls, c.callbacks ? expected : std::vector<std::string>{}) << c.fileType;
    }
    // The loaded worlds went out of scope with the loop, and destroying them must clear the global
    // pointer.
    EXPECT_EQ(g_World, nullptr);

    // A damaged world folder: the load fails whole and says so.
    m_folder.Write("Maps/PvP/ember.scenario", ChunkFile({{"SDSC", 0}, {"SCEN", 2008}}));
    m_trace.clear();
    const ScenarioInfo scenario = Scenario("Data:Maps/PvP/ember", 2);
    EXPECT_EQ(manager.LoadGameWorld(scenario), nullptr);
    EXPECT_TRUE(Traced("GEWorld loading failed!"));
    EXPECT_EQ(g_World, nullptr);
    EXPECT_EQ(ModWorld::Instance(), nullptr);
    EXPECT_FALSE(manager.IsScenarioFileOpen());
    // The next match loads as if nothing had happened.
    m_folder.Write("Maps/PvP/ember.scenario", ChunkFile({{"SDSC", 0}, {"SCEN", 2007}}));
    ASSERT_TRUE(manager.PreloadScenario(scenario));
    const std::unique_ptr<EngineWorld> next = manager.LoadGameWorld(scenario);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetWorld(), g_World);
    EXPECT_EQ(next->GetModWorld()->GetMarkerManager().GetMarkers().size(), 2u);
}

TEST_F(DataFolder, SavedGameFolderIsFoundPastWhatStandsInFrontAndChecked)
{
    // A saved-game folder without statistics, value by value.
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        WorldManager::WriteScenarioHeader(chunky, FullRecord());
        // Without a running match the saved-game folder is written without statistics, which is
        // the case the third entry below needs.
        StatLogging::Instance().Reset();
        WorldManager::WriteSavedGameData(chunky);
        chunky.WriteFolderChunk("SCEN", 2007);
        chunky.PopChunk();
        // Written last, since it has to cover the world folder as well as the saved-game data.
        SavedGames::WriteChecksum(chunky, {stream.GetBuffer(), static_cast<size_t>(stream.Tell())});
    }
    const std::string withoutStatistics = Bytes(stream);
    constexpr uint32_t kSave = SavedGames::kSaveVersion;
    const char* const kFresh =
        "StatLogging failed because no information has been saved! "
        "Resetting stat logger to a fresh new instance.";
    // Missing statistics do not stop a load; they only cause the trace. A version that is too new
    // is refused before statistics are looked at, so there is no trace. The empty folder of
    // version 2000 does get as far as the statistics and then fails for want of modifiers. A
    // saved-game folder, a world folder and, for the current version, a checksum are required,
    // while the description in front is optional.
    const struct
    {
        std::string bytes;
        bool loaded;
        bool fresh;  // the statistics trace
    } cases[] = {
        {ChunkFile({{"SDSC", 0}, {"PRCH", 1}, {"SVGM", kSave}, {"SCEN", 2007}, {"SVCK", 1}}), true,
         false},
        {ChunkFile({{"SVGM", kSave}, {"SCEN", 2007}, {"SVCK", 1}}), true, false},
        {withoutStatistics, true, true},
        {ChunkFile({{"SDSC", 0}, {"SVGM", kSave + 1}, {"SCEN", 2007}, {"SVCK", 1}}), false, false},
        {ChunkFile({{"SDSC", 0}, {"SVGM", 2000}, {"SCEN", 2007}}), false, true},  // no modifiers
        {ChunkFile({{"SDSC", 0}, {"SCEN", 2007}}), false, false},
        {ChunkFile({{"SDSC", 0}, {"SVGM", kSave}, {"SVCK", 1}}), false, false},
        {ChunkFile({{"SDSC", 0}, {"SVGM", kSave}, {"SCEN", 2007}}), false, false},  // no checksum
    };
    ScenarioInfo scenario = Scenario("Data:Maps/PvP/ember", ScenarioInfo::kFileTypeSavedGame);
    scenario.SetPathOverride(u"Data:Saves/game.sav");
    WorldManager manager;
    for (const auto& c : cases)
    {
        m_folder.Write("Saves/game.sav", c.bytes);
        m_trace.clear();
        const std::unique_ptr<EngineWorld> loaded = manager.LoadGameWorld(scenario);
        EXPECT_EQ(loaded != nullptr, c.loaded) << c.bytes.size();
        EXPECT_EQ(g_World != nullptr, c.loaded);
        EXPECT_EQ(Traced(kFresh), c.fresh) << c.bytes.size();
        EXPECT_FALSE(manager.IsScenarioFileOpen());
        if (c.loaded)
        {
            // A fresh statistics instance, whether or not statistics were saved.
            EXPECT_NE(StatLogging::Instance().GetInternal(), nullptr);
        }
    }

    // With the mod's modifier manager, its records are saved and come back into it.
    ASSERT_TRUE(ModifierManager::Create());
    Modifier::Definition definition;
    definition.value = 1.5f;
    definition.kindIndex = 0;
    definition.applicationType = Modifier::AT_Player;
    definition.targetFamily = Modifier::TF_Player;
    definition.usageType = Modifier::UT_Multiplication;
    ASSERT_NE(ModifierManager::Instance()->GetOrCreateModifier(definition, "income"), nullptr);
    // The modifier has to exist before this line, because the file takes the manager's content at
    // the moment of writing.
    m_folder.Write("Saves/game.sav",
                   ChunkFile({{"SDSC", 0}, {"SVGM", kSave}, {"SCEN", 2007}, {"SVCK", 1}}));
    // A new, empty manager makes sure that the one modifier found afterwards came from the file
    // and was not simply still there.
    ModifierManager::Destroy();
    ASSERT_TRUE(ModifierManager::Create());
    EXPECT_NE(manager.LoadGameWorld(scenario), nullptr);
    ASSERT_EQ(ModifierManager::Instance()->GetModifierCount(), 1u);
    EXPECT_EQ(ModifierManager::Instance()->GetModifierAt(0).GetName(), "income");
    EXPECT_EQ(ModifierManager::Instance()->GetModifierAt(0).GetDefinition().value, 1.5f);
    ModifierManager::Destroy();
}

// A marker folder holding the markers only.
std::string MarkersWithoutActions()
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        // Carries the current version number but ends after the markers. The loader expects
        // ambient actions next, so it fails only after the markers have been read.
        chunky.WriteFolderChunk("MKRD", WorldManager::kMarkerVersion);
        TwoMarkers().SaveMarkers(chunky);
        chunky.PopChunk();
    }
    return Bytes(stream);
}

TEST_F(DataFolder, MarkerFileProblemsAreTracedAndTheWorldStays)
{
    // The world holds one marker before each load, so a count of 1 means it was kept and 2 means
    // the file's markers took its place; merging would give 3. The fourth case is the one that
    // fails and still replaces the markers, because its marker list was complete.
    const struct
    {
        std::string bytes;
        bool loaded;
        size_t markers;  // held afterwards
    } cases[] = {
        {ChunkFile({{"MKRD", 2000}}), true, 2},
        {ChunkFile({{"MKRD", 2001}}), false, 1},
        {ChunkFile({{"MKRD", 1999}}), false, 1},  // a folder without its marker list
        {MarkersWithoutActions(), false, 2},      // the markers read, then no actions
        {ChunkFile({{"SCEN", 2000}}), false, 1},
        {ChunkFile({{"MKRD", 2000}}).substr(0, 60), false, 1},
        {"not a container", false, 1},
    };
    const ScenarioInfo scenario = Scenario("Data:Maps/PvP/ember", 2);
    // One world is used for all the cases, so it has to stay usable after each failed marker file.
    const std::unique_ptr<EngineWorld> engine = WorldManager::CreateGameWorld();
    MarkerManager& markers = engine->GetModWorld()->GetMarkerManager();
    for (const auto& c : cases)
    {
        markers.Clear();
        // Cleared each time, so actions found afterwards can only come from the file of this case.
        engine->SetAmbientActions(nullptr);
        MarkerObj held;
        held.id = 99;
        markers.AddMarker(held);
        m_folder.Write("Maps/PvP/ember.scenariomarker", c.bytes);
        m_trace.clear();
        int stages = 0;
        EXPECT_EQ(WorldManager::LoadScenarioMarkers(
                      scenario, [&](fs::Chunky&, EngineWorld&, int32_t stage) { stages += stage; },
                      *engine),
                  c.loaded)
            << c.bytes.size();
        // The callback adds its stage, so 1 means it was called with stage 1 after a complete
        // load; after a failure it is not called.
        EXPECT_EQ(stages, c.loaded ? 1 : 0);
        EXPECT_EQ(Traced("GAME -- Unable to load scenario markers "), !c.loaded);
        EXPECT_NE(engine->GetWorld(), nullptr);
        // The file's markers replace the world's; a bad marker list leaves them.
        EXPECT_EQ(markers.GetMarkers().size(), c.markers);
        // The id 4 is in the file's set and not in the held one, which confirms whose markers the
        // count refers to.
        EXPECT_EQ(markers.FindMarker(4) != nullptr, c.markers == 2);
        EXPECT_EQ(engine->GetAmbientActions() != nullptr, c.loaded);
    }
}

TEST_F(DataFolder, LightReadsOfTheWorldFolder)
{
    const struct
    {
        std::string bytes;
        bool read;
    } cases[] = {
        {ChunkFile({{"SDSC", 0}, {"PRCH", 1}, {"SCEN", 2007}}), true},
        {ChunkFile({{"SDSC", 0}, {"SCEN", 2007}}), true},
        {ChunkFile({{"SDSC", 0}}), false},
        {ChunkFile({{"SDSC", 0}, {"SCEN", 2008}}), false},
        {ChunkFile({{"SDSC", 0}, {"SCEN", 2007}}).substr(0, 40), false},
    };
    ScenarioInfo scenario = Scenario("Data:Maps/PvP/ember", 2);
    // The override names the file directly. It is also what the record handed to the last callback
    // is expected to carry.
    scenario.SetPathOverride(u"Data:Maps/PvP/ember.scenario");
    for (const auto& c : cases)
    {
        m_folder.Write("Maps/PvP/ember.scenario", c.bytes);
        m_trace.clear();
        ScenarioInfo read;
        // Stage 0 would add nothing by itself, so each call counts 1 plus its stage. A total of 1
        // then means one call with stage 0.
        int pre = 0;
        EXPECT_EQ(WorldManager::LoadScenario(
                      scenario, [&](fs::Chunky&, int32_t stage) { pre += 1 + stage; },
                      [&](const ScenarioInfo& info) { read = info; }),
                  c.read)
            << c.bytes.size();
        EXPECT_EQ(pre, c.read ? 1 : 0);
        // The record callback runs only after a successful read. Otherwise the record keeps its
        // default values, an empty override and an empty mod name; on success the mod name comes
        // from the file's description.
        EXPECT_EQ(read.GetPathOverride(), c.read ? scenario.GetPathOverride() : u"");
        EXPECT_EQ(read.GetModName(), c.read ? FullRecord().GetModName() : "");
        EXPECT_EQ(Traced("GAME -- (worldmanager) Unable to load scenario "
                         "'Data:Maps/PvP/ember.scenario'"),
                  !c.read);

        // The same bytes are read again from memory by the test load, which must come to the same
        // verdict as the read from disk.
        fs::RamStream stream;
        stream.Open(c.bytes.size() + 1);
        stream.Write(c.bytes.data(), c.bytes.size());
        stream.Seek(0);
        m_trace.clear();
        pre = 0;
        // Stays false if opening the container throws before the test load is reached, so a
        // damaged header counts as a failed test.
        bool tested = false;
        try
        {
            fs::Chunky chunky(stream);
            tested = WorldManager::TestLoadScenario(
                chunky, [&](fs::Chunky&, int32_t stage) { pre += stage; });
        }
        catch (const std::exception&)
        {
            // a container whose header is cut short
        }
        EXPECT_EQ(tested, c.read) << c.bytes.size();
        // Here the callback adds the stage alone, so 1 means it was called with stage 1, unlike
        // the stage 0 of the file read above.
        EXPECT_EQ(pre, c.read ? 1 : 0);
    }
}
}  // namespace
