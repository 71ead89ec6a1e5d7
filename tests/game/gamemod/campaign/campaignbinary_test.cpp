// The campaign state's binary saved game: the sample campaign saved, loaded and saved again,
// the header read of the save list, payloads of older versions written by the test's own small
// writer, the names the reader drops or reports, and short and garbled payloads.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "campaigntestsupport.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"
#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "engine/util/random.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntext.h"
#include "game/gamemod/campaign/missionhistoryentry.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "support/contentcapture.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// The value fits in 32 bits, so the casts to uint32_t in the checks below lose nothing.
constexpr int64_t kSaveTime = 1767225600;  // the test clock's calendar seconds
constexpr const char* kSampleProfile = "data:campaign/xp2_ordovar/default_profile/";
constexpr const char* kSmallProfile = "data:campaign/t1/default_profile/";
// The tests compare this text with the filename the blueprint reports, so its case and its single
// backslashes must match that name exactly.
constexpr const char* kWeapon = "wargear\\wargear\\ember_blade";

// Gives the state's payload as an owned vector. The stream check is EXPECT_TRUE because gtest's
// ASSERT macros return without a value and cannot stand in a function that returns one.
Bytes Save(const CampaignState& state)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(4096));
    fs::ByteStreamAdapter out(stream);
    state.WriteBinary(out);
    // The used length bounds the copy, and the copy is needed because the stream is gone once this
    // returns.
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// Reads the payload; `consumed` receives how many of its bytes were read.
bool Load(CampaignState& state, const Bytes& payload, int32_t mode = CampaignState::kReadFull,
          size_t* consumed = nullptr)
{
    fs::RamStream stream;
    // The payload has to live until the read is over. A temporary passed straight in, as in
    // Load(state, saved.Write()), does so, since it lasts to the end of the caller's full
    // expression.
    stream.Attach(payload.data(), payload.size());
    fs::ByteStreamAdapter in(stream);
    const bool accepted = CampaignState::ReadBinary(state, in, mode);
    // The position is stored for a refused payload as well as an accepted one. After an accepted
    // full read the tests compare it with the payload's size, which catches a reader that stops
    // early.
    if (consumed != nullptr)
    {
        *consumed = static_cast<size_t>(stream.Tell());
    }
    return accepted;
}

// A payload of any version, written field by field as that version had them. Lists not given
// are empty.
struct TestPayload
{
    // A slot that is not present is written as its flag alone, so its name is ignored. A present
    // slot carries a number, the name and a second flag after it.
    struct Slot
    {
        bool present = true;
        std::string name;
    };
    struct NamedCount
    {
        std::string name;
        int32_t count = 0;
    };
    struct SavedPlanet
    {
        std::string id;
        int32_t vyrmidRating = 0;
    };

    // A test that sets no version therefore exercises the newest layout.
    int32_t version = CampaignState::kBinaryVersion;
    std::string campaignId = "t1";
    std::u16string name = u"Commander Vale";
    int32_t commanderLevel = 4;
    std::string race = "racebps\\ordovar";
    int32_t difficulty = 2;
    bool complete = true;
    uint32_t modifiedTime = 1234;
    std::vector<Slot> weapons;
    std::vector<std::string> destroyed;
    // Written only below version 23, after the squads. From 23 on the header's race takes its
    // place.
    std::string oldRace = "ordovar";
    int32_t completedMissions = 0;  // default history entries
    // The second planet in the planets.lua of SetUp, so a resolved name reads back as index 1.
    std::string currentPlanet = "beta";
    int32_t day = 6;
    int32_t dayState = 1;
    int32_t deployRemaining = 2;
    std::vector<NamedCount> deployCounts;
    int32_t deploymentsToday = 3;
    std::vector<SavedPlanet> planets;
    int32_t saviorPoints = 11;
    int32_t warriorPoints = 12;
    std::vector<int32_t> saviorDays = {2, 4};
    std::string guid = "01234567-89AB-CDEF-0123-456789ABCDEF";
    std::vector<NamedCount> stratagems = {{"ebps\\neutral\\mending_post", 3}};
    std::vector<std::pair<std::string, std::string>> strings = {{"mood", "grim"}};
    std::vector<std::string> unconscious = {"sbps\\ordovar\\quarry_line"};
    int32_t titleId = 71;
    int32_t secondTitleId = 73;
    bool offline = true;
    uint32_t seed = 77;
    uint32_t index = 5;

    // Emits the fields in stream order, and the version guards decide which exist and where.
    // Fields that moved have two guards that exclude each other: the name stands near the front
    // from version 21 and after the guid before that. Version 9 thus starts with the version and
    // goes straight to the inventory, while version 21 puts the campaign id and the name between
    // them. The order must not be changed, since nothing in the payload marks where a field
    // begins.
    Bytes Write() const
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Open(4096));
        fs::ByteStreamAdapter out(stream);
        const int32_t v = version;
        out.WriteInt32(v);
        if (v >= 10)
        {
            out.WriteString(campaignId);
        }
        if (v >= 21)
        {
            out.WriteString(std::u16string_view(name));
        }
        // Before version 23 the level and the complete flag stand after the guid and the race
        // after the squads. The difficulty has no older place, so it is not written at all for
        // those versions.
        if (v >= 23)
        {
            out.WriteInt32(commanderLevel);
            out.WriteString(race);
            out.WriteInt32(difficulty);
            out.WriteBool(complete);
        }
        if (v >= 24)
        {
            out.WriteUInt32(modifiedTime);
        }
        // Five inventory lists are written up to version 13 and six from version 14. One list too
        // many or too few would shift every field behind them.
        for (int32_t type = 0; type < (v >= 14 ? 6 : 5); ++type)
        {
            const std::vector<Slot> none;
            // Both arms are const vectors that already exist, so the reference binds to one of
            // them without a copy.
            const std::vector<Slot>& slots = type == kWargearWeapon ? weapons : none;
            out.WriteUInt32(static_cast<uint32_t>(slots.size()));
            for (const Slot& slot : slots)
            {
                out.WriteBool(slot.present);
                if (slot.present)
                {
                    out.WriteInt32(1);
                    out.WriteString(slot.name);
                    out.WriteBool(true);
                }
            }
        }
        if (v >= 8)
        {
            WriteNames(out, destroyed, true);
        }
        out.WriteUInt32(0);  // squads
        if (v < 23)
        {
            out.WriteString(oldRace);
        }
        out.WriteUInt32(static_cast<uint32_t>(completedMissions));
        for (int32_t i = 0; i < completedMissions; ++i)
        {
            MissionHistoryEntry().WriteBinary(out);
        }
        out.WriteString(currentPlanet);
        out.WriteInt32(day);
        out.WriteInt32(dayState);
        out.WriteInt32(deployRemaining);
        WriteCounts(out, deployCounts);
        out.WriteInt32(deploymentsToday);
        out.WriteUInt32(0);  // entity kills
        out.WriteUInt32(0);  // race kills
        out.WriteUInt32(0);  // events
        out.WriteUInt32(0);  // expired missions
        out.WriteUInt32(static_cast<uint32_t>(planets.size()));
        for (const SavedPlanet& saved : planets)
        {
            out.WriteString(saved.id);
            // The planet's record follows its id whether or not the campaign knows the id. A
            // reader that ignores the planet still has to read past the record to reach the next
            // one.
            CampaignPlanet planet;
            planet.vyrmidRating = saved.vyrmidRating;
            CampaignPlanet::WriteBinary(out, planet);
        }
        out.WriteInt32(saviorPoints);
        out.WriteInt32(warriorPoints);
        WriteInts(out, saviorDays);
        WriteInts(out, {});  // warrior days
        out.WriteUInt32(0);  // completed goals
        out.WriteUInt32(0);  // goals
        out.WriteUInt32(0);  // expired goals
        // Eight different values, 100 to 107.
        for (int32_t total = 0; total < 8; ++total)
        {
            out.WriteInt32(100 + total);  // six totals, recorded time, UI visibility
        }
        out.WriteString(guid);
        out.WriteUInt32(0);  // notifications
        // The counterpart of the guard near the front: for any version exactly one of the two
        // writes the name.
        if (v < 21)
        {
            out.WriteString(std::u16string_view(name));
        }
        if (v < 23)
        {
            out.WriteInt32(commanderLevel);
            out.WriteBool(complete);
        }
        WriteCounts(out, stratagems);
        out.WriteUInt32(static_cast<uint32_t>(strings.size()));
        for (const auto& [key, text] : strings)
        {
            out.WriteString(key);
            out.WriteString(text);
        }
        if (v >= 9)
        {
            WriteNames(out, unconscious, false);
        }
        if (v >= 11)
        {
            out.WriteUInt32(0);  // squad comments
        }
        // This number exists in versions 12 to 21 only. Of the versions the tests load, 21 has it
        // while 9 and the current one do not, so the reader must step over it in one case and not
        // look for it in the others.
        if (v >= 12 && v <= 21)
        {
            out.WriteInt32(-55);
        }
        if (v >= 13)
        {
            out.WriteUInt32(0);  // NPC comments
        }
        if (v >= 15)
        {
            // Two consecutive ids, 71 and 72 by default, so that a reader taking the second for
            // the first would be noticed.
            out.WriteInt32(titleId);
            out.WriteInt32(titleId + 1);
        }
        if (v >= 16)
        {
            out.WriteInt32(secondTitleId);
            // The list that GetDayLevelsAttained(2) is expected to return for version 21.
            WriteInts(out, {9});
        }
        if (v >= 17)
        {
            out.WriteInt32(-1);
        }
        if (v >= 18)
        {
            WriteNames(out, {kWeapon}, true);
            WriteNames(out, {}, true);
        }
        if (v >= 19)
        {
            WriteNames(out, {}, true);
        }
        if (v >= 20)
        {
            out.WriteBool(offline);
        }
        if (v >= 24)
        {
            // These are the last eight bytes of the newest layout, so a payload cut at any point
            // lacks at least part of the index.
            out.WriteUInt32(seed);
            out.WriteUInt32(index);
        }
        return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    }

    // The flag picks the signed or the unsigned write for the count, as lists of both sorts occur
    // in the format. The names follow without anything between them.
    static void WriteNames(fs::ByteStreamAdapter& out, const std::vector<std::string>& names,
                           bool signedCount)
    {
        signedCount ? out.WriteInt32(static_cast<int32_t>(names.size()))
                    : out.WriteUInt32(static_cast<uint32_t>(names.size()));
        for (const std::string& text : names)
        {
            out.WriteString(text);
        }
    }
    static void WriteCounts(fs::ByteStreamAdapter& out, const std::vector<NamedCount>& counts)
    {
        out.WriteUInt32(static_cast<uint32_t>(counts.size()));
        for (const NamedCount& entry : counts)
        {
            out.WriteString(entry.name);
            out.WriteInt32(entry.count);
        }
    }
    // Taking a vector lets callers pass a braced list, such as {} for an empty one or {9} for a
    // single value.
    static void WriteInts(fs::ByteStreamAdapter& out, const std::vector<int32_t>& values)
    {
        out.WriteUInt32(static_cast<uint32_t>(values.size()));
        for (const int32_t value : values)
        {
            out.WriteInt32(value);
        }
    }
};

std::string Text(const CampaignState::Text& text)
{
    return std::string(CampaignTextView(text));
}

// The sample blueprints and data, a small campaign "t1" above them, and a test clock.
class CampaignBinaryTest : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can rely on the data and
    // the folder. The clock has to be set before a state is saved, because its time goes into the
    // payload. The order in planets.lua fixes the indices: alpha is 0 and beta is 1.
    void SetUp() override
    {
        ASSERT_TRUE(m_data.IsLoaded());
        ASSERT_TRUE(m_folder.IsMounted());
        m_clock.SetCalendarSeconds(kSaveTime);
        Plat::Time::SetClock(&m_clock);
        m_folder.Write("campaign/t1/planets.lua",
                       "planets = { { id = \"alpha\" }, { id = \"beta\" } }\n");
    }
    // The global clock pointer refers to a member of the fixture, so it must be cleared before the
    // fixture is destroyed.
    void TearDown() override { Plat::Time::SetClock(nullptr); }

    // A small profile of "t1" with the given fields and, when given, the squads.lua text.
    void WriteSmallProfile(const std::string& fields, const std::string& squads = "")
    {
        // The fields are pasted into the Lua table as they are, so they must be valid Lua on their
        // own, separated by commas.
        m_folder.Write("campaign/t1/default_profile/campaign.lua",
                       "campaign = { version = 24, id = \"t1\", " + fields + " }\n");
        // Written even when the text is empty. A second call within one test thus replaces the
        // squads of the first instead of leaving them in place.
        m_folder.Write("campaign/t1/default_profile/squads.lua", squads);
    }

    // Members are built in this order and destroyed in reverse, so the folder exists only while
    // the sample data does.
    testsupport::SampleCampaignData m_data;
    testsupport::CampaignDataFolder m_folder;
    Plat::VirtualClock m_clock;
};

TEST_F(CampaignBinaryTest, TheSampleCampaignSavesLoadsAndSavesTheSameBytes)
{
    // Nine draws take the index from 0 to 9, so that both seed and index differ from what a fresh
    // generator would have.
    Random random(31);
    for (int i = 0; i < 9; ++i)
    {
        random.GetMax(100);
    }
    CampaignState state(nullptr, &random, true);
    ASSERT_TRUE(state.LoadProfileTables(kSampleProfile));
    const Bytes first = Save(state);

    // Begun only after the profile is loaded, so it counts just the messages of reading the
    // payload back.
    testsupport::ContentCapture content;
    // A seed other than 31, or the check of the restored seed would pass without any restoring.
    Random restored(5);
    CampaignState loaded(nullptr, &restored, true);
    size_t consumed = 0;
    ASSERT_TRUE(Load(loaded, first, CampaignState::kReadFull, &consumed));
    EXPECT_EQ(consumed, first.size());
    // The streamed text is evaluated only when the check fails, and then there is at least one
    // line, so front() is not called on an empty list.
    EXPECT_EQ(content.Count(), 0u) << content.Lines().front();
    // Equal bytes need the test clock, since the time is part of the payload, and the restored
    // generator, since its seed and index are too.
    EXPECT_EQ(Save(loaded), first);

    // The generator takes the saved seed and index; the state its contents.
    EXPECT_EQ(restored.GetSeed(), 31u);
    EXPECT_EQ(restored.GetIndex(), 9u);
    EXPECT_STREQ(loaded.GetCampaignId(), "xp2_ordovar");
    EXPECT_EQ(loaded.GetCommanderName().GetText(), u"The Slate March");
    EXPECT_EQ(loaded.GetLastModifiedTime(), static_cast<uint32_t>(kSaveTime));
    EXPECT_EQ(loaded.GetSquadCount(), 3);
    EXPECT_EQ(loaded.GetPlanetCount(), 2);
    EXPECT_EQ(loaded.GetCurrentPlanetIndex(), state.GetCurrentPlanetIndex());
    EXPECT_EQ(loaded.GetActiveMissionCount(), 2);
    EXPECT_EQ(loaded.GetGoalCount(), 1);
    EXPECT_NE(loaded.FindEvent("Refugee_Column"), nullptr);
    EXPECT_EQ(loaded.GetNotificationCount(), 1);
    EXPECT_EQ(loaded.GetCommentCount(1), 1);
    EXPECT_EQ(loaded.GetInventoryCount(kWargearWeapon), 2);
    EXPECT_EQ(loaded.GetInventoryCount(kWargearExpendable), 1);
    EXPECT_EQ(loaded.GetMaxOwnedStratagemsByName("ebps\\neutral\\mending_post"), 1);
    EXPECT_EQ(loaded.GetGuid(), std::string(state.GetGuid()));
}

TEST_F(CampaignBinaryTest, TheHeaderReadGivesTheSaveListFieldsOnly)
{
    Random random(3);
    CampaignState state(nullptr, &random, true);
    ASSERT_TRUE(state.LoadProfileTables(kSampleProfile));
    const Bytes payload = Save(state);

    // Seed 8 and index 1 both differ from the saved 3 and 0, so a header read that restored either
    // of them would show.
    Random untouched(8);
    untouched.GetMax(10);
    CampaignState header(nullptr, &untouched, true);
    ASSERT_TRUE(Load(header, payload, CampaignState::kReadHeader));
    EXPECT_STREQ(header.GetCampaignId(), "xp2_ordovar");
    EXPECT_NE(header.GetCampaignRecord(), nullptr);
    EXPECT_EQ(header.GetCommanderName().GetText(), u"The Slate March");
    // The profile's first squad supplies the level written to the header, so the save list can
    // show it without reading any squads.
    EXPECT_EQ(header.GetCommanderLevel(), state.GetSquad(0)->GetLevel());
    EXPECT_EQ(header.GetRaceBlueprint(), state.GetRaceBlueprint());
    EXPECT_EQ(header.GetDifficulty(), state.GetDifficulty());
    EXPECT_EQ(header.IsComplete(), state.IsComplete());
    EXPECT_EQ(header.GetLastModifiedTime(), static_cast<uint32_t>(kSaveTime));
    // Nothing after the header: no planets, squads or inventory, the generator as it was.
    EXPECT_EQ(header.GetPlanetCount(), 0);
    EXPECT_EQ(header.GetSquadCount(), 0);
    EXPECT_EQ(header.GetInventoryCount(kWargearWeapon), 0);
    EXPECT_EQ(untouched.GetSeed(), 8u);
    EXPECT_EQ(untouched.GetIndex(), 1u);
}

TEST_F(CampaignBinaryTest, TheCommanderLevelIsTheFirstSquadsWhenThereAreSquads)
{
    // Four backslashes here are two in the Lua text and one in the string Lua makes of them.
    const std::string squad =
        "squads = { { blueprint = \"sbps\\\\ordovar\\\\quarry_line\", "
        "experience = 150 } }\n";
    for (const bool withSquads : {false, true})
    {
        WriteSmallProfile("commander_level = 7", withSquads ? squad : "");
        CampaignState state(nullptr, nullptr, true);
        ASSERT_TRUE(state.LoadProfileTables(kSmallProfile));
        ASSERT_EQ(state.GetSquadCount(), withSquads ? 1 : 0);
        // The squad is looked up only in the case that has one. Without squads the level of
        // campaign.lua, 7, is what the save must carry.
        const int32_t expected = withSquads ? state.GetSquad(0)->GetLevel() : 7;
        if (withSquads)
        {
            EXPECT_NE(expected, 7);  // else the case would show nothing
        }
        CampaignState header(nullptr, nullptr, true);
        ASSERT_TRUE(Load(header, Save(state), CampaignState::kReadHeader));
        EXPECT_EQ(header.GetCommanderLevel(), expected) << withSquads;
    }
}

TEST_F(CampaignBinaryTest, OlderVersionsReadTheirFieldsWhereTheyStood)
{
    // The two versions lie on different sides of most layout changes: 9 has neither campaign id
    // nor early name and only five inventory lists, while 21 has all of these but not yet the
    // longer header of 23.
    for (const int32_t version : {9, 21})
    {
        TestPayload saved;
        saved.version = version;
        saved.weapons = {{true, kWeapon}};
        // No blueprint exists for the second name. The list comes back with one entry, and the
        // message count of 0 shows that the name is dropped without a report.
        saved.destroyed = {"wargear\\wargear\\ash_charm", "wargear\\wargear\\gone"};
        saved.deployCounts = {{"mission_bonus", 4}};
        const Bytes payload = saved.Write();

        testsupport::ContentCapture content;
        Random random(1);
        CampaignState state(nullptr, &random, true);
        size_t consumed = 0;
        ASSERT_TRUE(Load(state, payload, CampaignState::kReadFull, &consumed)) << version;
        EXPECT_EQ(consumed, payload.size()) << version;
        EXPECT_EQ(content.Count(), 0u) << version;

        // Before version 10 the campaign was not named; before 23 the header ends there.
        EXPECT_STREQ(state.GetCampaignId(), version == 9 ? "ordovars" : "t1");
        // The campaign that version 9 falls back to has no planets here, so the saved planet
        // "beta" finds no match and the current index becomes -1.
        EXPECT_EQ(state.GetPlanetCount(), version == 9 ? 0 : 2);
        EXPECT_EQ(state.GetCommanderName().GetText(), u"Commander Vale");
        // The payload does hold level 4, a race and a set complete flag at their older places. The
        // reader consumes them, as the byte count proves, but the state keeps its defaults.
        EXPECT_EQ(state.GetCommanderLevel(), -1);
        EXPECT_EQ(state.GetRaceBlueprint(), nullptr);
        EXPECT_EQ(state.GetDifficulty(), 1);
        EXPECT_FALSE(state.IsComplete());
        EXPECT_EQ(state.GetLastModifiedTime(), 0xFFFFFFFFu);

        ASSERT_EQ(state.GetInventoryCount(kWargearWeapon), 1);
        EXPECT_EQ(state.GetInventoryItem(kWargearWeapon, 0)->m_PBG->GetFilename(), kWeapon);
        ASSERT_EQ(state.GetDestroyedWargear().size(), 1u);
        EXPECT_EQ(state.GetDestroyedWargear()[0]->GetFilename(), "wargear\\wargear\\ash_charm");
        EXPECT_EQ(state.GetCurrentPlanetIndex(), version == 9 ? -1 : 1);
        EXPECT_EQ(state.GetDay(), 6);
        EXPECT_EQ(state.GetDeployCountTotal(3), 4);
        EXPECT_EQ(state.GetSaviorPoints(), 11);
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(state.GetDayLevelsAttained(0), (std::vector<int32_t>{2, 4}));
        EXPECT_STREQ(state.GetGuid(), "01234567-89AB-CDEF-0123-456789ABCDEF");
        EXPECT_EQ(state.GetMaxOwnedStratagemsByName("ebps\\neutral\\mending_post"), 3);
        std::string mood;
        EXPECT_TRUE(state.GetProfileString("mood", mood));
        EXPECT_EQ(mood, "grim");
        ASSERT_EQ(state.GetUnconsciousSquads().size(), 1u);
        EXPECT_EQ(Text(state.GetUnconsciousSquads()[0]), "sbps\\ordovar\\quarry_line");
        // The fields of version 15 and later.
        EXPECT_EQ(state.GetCompleteTitleLocId(), version == 9 ? 0 : 71);
        EXPECT_EQ(state.GetDayLevelsAttained(2),
                  version == 9 ? std::vector<int32_t>{} : std::vector<int32_t>{9});
        EXPECT_EQ(state.GetDroppedWargear().size(), 0u);
        EXPECT_EQ(state.IsOffline(), version == 21);
        EXPECT_EQ(random.GetSeed(), 1u);  // no generator before version 24
    }
}

TEST_F(CampaignBinaryTest, APlanetNotDefinedIsReportedAndReadingGoesOn)
{
    TestPayload saved;
    // The unknown planet comes first, so the rating of the second is right only if the whole
    // record of the first was read past. The capitals show that ids match regardless of case.
    saved.planets = {{"gamma", 9}, {"ALPHA", 3}};
    testsupport::ContentCapture content;
    CampaignState state(nullptr, nullptr, true);
    size_t consumed = 0;
    const Bytes payload = saved.Write();
    ASSERT_TRUE(Load(state, payload, CampaignState::kReadFull, &consumed));
    EXPECT_EQ(consumed, payload.size());
    ASSERT_EQ(content.Count(), 1u);
    EXPECT_NE(content.Lines()[0].find("Binary Save Game File"), std::string::npos);
    EXPECT_NE(content.Lines()[0].find("information for planet gamma which is not statically "
                                      "defined. Its information will be ignored."),
              std::string::npos)
        << content.Lines()[0];
    ASSERT_EQ(state.GetPlanetCount(), 2);
    EXPECT_EQ(state.GetPlanet(0)->vyrmidRating, 3);
    // The save says nothing of beta, so it stays in the list with the default rating.
    EXPECT_EQ(state.GetPlanet(1)->vyrmidRating, 0);
    // Savior points follow the planets directly and the offline flag stands near the end, so both
    // would be wrong if the reader had lost its place.
    EXPECT_EQ(state.GetSaviorPoints(), 11);
    EXPECT_TRUE(state.IsOffline());
}

TEST_F(CampaignBinaryTest, CompletedMissionsWithoutACampaignAreReadAndDropped)
{
    for (const char* id : {"t1", ""})
    {
        TestPayload saved;
        saved.campaignId = id;
        saved.completedMissions = 2;
        CampaignState state(nullptr, nullptr, true);
        ASSERT_TRUE(Load(state, saved.Write())) << id;
        // The day and the offline flag stand behind the history entries, so the checks after this
        // one hold only if both entries were read in full, also where they are not kept.
        EXPECT_EQ(state.GetCompletedMissionCount(), id[0] != '\0' ? 2 : 0) << id;
        EXPECT_EQ(state.GetDay(), 6) << id;
        EXPECT_TRUE(state.IsOffline()) << id;
    }
}

TEST_F(CampaignBinaryTest, DeployCountsOfEmptyOrUnknownNamesAreDropped)
{
    TestPayload saved;
    // Only the last entry counts: it matches mission_defend in spite of its capitals and lands at
    // index 2. The values 9 and 8 must turn up in none of the four totals.
    saved.deployCounts = {{"", 9}, {"mission_patrol", 8}, {"MISSION_DEFEND", 7}};
    CampaignState state(nullptr, nullptr, true);
    ASSERT_TRUE(Load(state, saved.Write()));
    EXPECT_EQ(state.GetDeployCountTotal(0), 0);
    EXPECT_EQ(state.GetDeployCountTotal(1), 0);
    EXPECT_EQ(state.GetDeployCountTotal(2), 7);
    EXPECT_EQ(state.GetDeployCountTotal(3), 0);
    EXPECT_EQ(state.GetDeploymentsToday(), 3);
}

TEST_F(CampaignBinaryTest, InventorySlotsKeepTheirPlacesAndEmptyNamesReadEmpty)
{
    TestPayload saved;
    saved.weapons = {{true, ""}, {false, ""}, {true, kWeapon}, {true, "wargear\\wargear\\gone"}};
    CampaignState state(nullptr, nullptr, true);
    ASSERT_TRUE(Load(state, saved.Write()));
    // Four slots are saved but three come back. The list reaches as far as the last item that
    // resolves, the weapon at 2, and the unresolved name behind it adds no slot.
    ASSERT_EQ(state.GetInventoryCount(kWargearWeapon), 3);
    EXPECT_EQ(state.GetInventoryItem(kWargearWeapon, 0), nullptr);
    EXPECT_EQ(state.GetInventoryItem(kWargearWeapon, 1), nullptr);
    // Fatal on purpose, because the next lines dereference the item.
    ASSERT_NE(state.GetInventoryItem(kWargearWeapon, 2), nullptr);
    EXPECT_EQ(state.GetInventoryItem(kWargearWeapon, 2)->m_PBG->GetFilename(), kWeapon);
    EXPECT_TRUE(state.GetInventoryItem(kWargearWeapon, 2)->m_New);
}

TEST_F(CampaignBinaryTest, VersionsMinusOneAndFromTheFutureAreRefused)
{
    struct Case
    {
        int32_t version;
        // Messages expected for one load. Each case loads twice, once in full and once for the
        // header, so version 25 gives two in all and version -1 is refused silently.
        size_t messages;
    };
    for (const Case c : {Case{-1, 0}, Case{25, 1}})
    {
        TestPayload saved;
        saved.version = c.version;
        testsupport::ContentCapture content;
        CampaignState state(nullptr, nullptr, true);
        EXPECT_FALSE(Load(state, saved.Write())) << c.version;
        EXPECT_FALSE(Load(state, saved.Write(), CampaignState::kReadHeader)) << c.version;
        ASSERT_EQ(content.Count(), 2 * c.messages) << c.version;
        if (c.messages > 0)
        {
            EXPECT_NE(content.Lines()[0].find("Invalid version specified: 25, must be a profile "
                                              "from the future or a new profile with an "
                                              "out-of-date game build."),
                      std::string::npos);
        }
    }
}

TEST_F(CampaignBinaryTest, ShortAndGarbledPayloadsAreRefused)
{
    TestPayload saved;
    saved.weapons = {{true, kWeapon}};
    saved.planets = {{"alpha", 2}};
    saved.deployCounts = {{"mission_bonus", 1}};
    const Bytes payload = saved.Write();
    size_t headerSize = 0;
    {
        CampaignState header(nullptr, nullptr, true);
        // Loading the intact header yields its size. The checks below use it both as the limit for
        // cut headers and as the offset of the first inventory count.
        ASSERT_TRUE(Load(header, payload, CampaignState::kReadHeader, &headerSize));
    }

    // Cut anywhere, the full read fails, and so does the header read within the header.
    for (size_t length = 0; length < payload.size(); ++length)
    {
        const Bytes cut(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(length));
        Random random(2);
        CampaignState state(nullptr, &random, true);
        EXPECT_FALSE(Load(state, cut)) << length;
        // A cut within the last four bytes leaves the whole seed, 77, but not the whole index. The
        // generator must still hold 2, so it may be changed only once both values have been read.
        EXPECT_EQ(random.GetSeed(), 2u) << length;
        CampaignState header(nullptr, nullptr, true);
        EXPECT_EQ(Load(header, cut, CampaignState::kReadHeader), length >= headerSize) << length;
    }

    // Counts far beyond the payload are refused before anything is made for them: the
    // weapons' and the armour's slot counts.
    const size_t weaponRecord = 1 + 4 + 4 + std::strlen(kWeapon) + 1;
    // The weapons' count starts right after the header. The armour's follows that count and one
    // record, 4 + 37 = 41 bytes further on.
    for (const size_t at : {headerSize, headerSize + 4 + weaponRecord})
    {
        Bytes huge = payload;
        for (size_t i = 0; i < 4; ++i)
        {
            // Four such bytes make the unsigned count 4294967295.
            huge[at + i] = 0xFF;
        }
        CampaignState state(nullptr, nullptr, true);
        EXPECT_FALSE(Load(state, huge)) << at;
    }

    // Garbage after a valid version, and the payload with bytes overwritten: no crash.
    Random noise(17);
    for (int round = 0; round < 200; ++round)
    {
        Bytes garbled = payload;
        if (round % 2 == 0)
        {
            // Keeps the four version bytes and gives a size from 4 to 203. The loop overwrites
            // everything behind the version, so it does not matter whether the resize shrank or
            // grew the payload.
            garbled.resize(4 + noise.GetMax(200));
            for (size_t i = 4; i < garbled.size(); ++i)
            {
                garbled[i] = static_cast<uint8_t>(noise.GetMax(256));
            }
        }
        else
        {
            // Up to four bytes change, as a position may be drawn twice, and the version itself
            // can be hit.
            for (int i = 0; i < 4; ++i)
            {
                garbled[noise.GetMax(static_cast<uint32_t>(garbled.size()))] =
                    static_cast<uint8_t>(noise.GetMax(256));
            }
        }
        CampaignState state(nullptr, nullptr, true);
        // The result is ignored because either answer can be right: a changed byte within a
        // number, for example, may still give a payload that loads.
        Load(state, garbled);
    }
}
}  // namespace
