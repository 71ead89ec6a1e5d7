// The campaign's script hooks: the sample campaign's tuning and mission hooks, and small
// tuning files for the hooks that are missing, unanswered, long or failing, and mission names
// that would leave the missions folder.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "campaigntestsupport.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaignluastate.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntext.h"
#include "support/contentcapture.h"

namespace
{
constexpr const char* kSampleProfile = "data:campaign/xp2_ordovar/default_profile/";

// A number field of a global table of the state's Lua state; -1 when there is none.
double LuaField(CampaignState& state, const char* table, const char* field)
{
    Velloc& lua = state.GetLuaState()->GetVelloc();
    double value = -1.0;
    // The table is popped only when the push worked, so the state's table stack is balanced on
    // both paths.
    if (lua.PushTable(table))
    {
        lua.GetNumber(field, value);
        lua.PopTable();
    }
    return value;
}

// Keeps the order in which the state lists its scripts, because the tests compare that order too.
std::vector<std::string> LoadedScripts(const CampaignState& state)
{
    std::vector<std::string> paths;
    for (const CampaignText& path : state.GetLuaState()->GetLoadedScripts())
    {
        paths.emplace_back(CampaignTextView(path));
    }
    return paths;
}

// Asks for a mission's location in a buffer that already holds `prefill`, so an answer of "kept"
// means that the hook wrote nothing. `size` is the length the state is told and must not exceed
// the 256 characters of the real buffer.
std::string Location(CampaignState& state, const char* mission, const char* prefill = "kept",
                     size_t size = 256)
{
    std::array<char, 256> buffer{};
    std::strcpy(buffer.data(), prefill);
    state.GetMissionLocation(mission, buffer.data(), size);
    return buffer.data();
}

TEST(CampaignHooksSampleTest, TheSampleCampaignsHooksRun)
{
    testsupport::SampleCampaignData data;
    ASSERT_TRUE(data.IsLoaded());
    CampaignState state(nullptr, nullptr, true);
    ASSERT_TRUE(state.LoadProfileTables(kSampleProfile));

    state.RunOnCampaignInitialize();
    // The hook is called twice and adds one each time, so a count of 2 also shows that the tuning
    // table keeps its values between calls.
    state.RunOnTraitUnlock();
    state.RunOnTraitUnlock();
    EXPECT_EQ(LuaField(state, "tuning", "initialize_count"), 1.0);
    EXPECT_EQ(LuaField(state, "tuning", "trait_check_count"), 2.0);
    EXPECT_EQ(Location(state, "cinder_hollow_raid"), "cinder_hollow");
    // A mission the hook has no answer for leaves the buffer as it was.
    EXPECT_EQ(Location(state, "no_such_mission"), "kept");

    state.RunOnPostMissionSpeech("ash_fields_vigil");
    bool heard = false;
    Velloc& lua = state.GetLuaState()->GetVelloc();
    // The mission's script keeps its state in a global table named like the mission, and the hook
    // leaves its mark there.
    ASSERT_TRUE(lua.PushTable("ash_fields_vigil"));
    EXPECT_TRUE(lua.GetBoolean("post_mission_speech_heard", heard));
    lua.PopTable();
    EXPECT_TRUE(heard);
    // The tuning script ran once for all its hooks.
    EXPECT_EQ(
        LoadedScripts(state),
        (std::vector<std::string>{"data:campaign/tuning.lua",
                                  "data:campaign/xp2_ordovar/missions/ash_fields_vigil.lua"}));
}

// Tuning files written for one test, over a campaign "t1".
class CampaignHooksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.IsMounted());
        // The id chooses the folder of the mission scripts, here "campaign/t1/missions".
        m_state.SetCampaignId("t1");
    }
    void WriteTuning(const std::string& functions)
    {
        // The table has to exist before the functions are defined, because "function tuning.X()"
        // fails in Lua when `tuning` is nil.
        m_folder.Write("campaign/tuning.lua", "tuning = {}\n" + functions);
    }

    // Declared before the state, so the folder is still mounted when the state is destroyed.
    testsupport::CampaignDataFolder m_folder;
    CampaignState m_state{nullptr, nullptr, true};
};

TEST_F(CampaignHooksTest, MissingHooksDoNothing)
{
    // No tuning file at all, then one without the trait hook.
    m_state.RunOnCampaignInitialize();
    m_state.RunOnTraitUnlock();
    EXPECT_EQ(Location(m_state, "ridge_raid"), "kept");
    EXPECT_TRUE(LoadedScripts(m_state).empty());

    // A state of its own, so that the calls made while there was no tuning file have no part in
    // what follows.
    CampaignState other(nullptr, nullptr, true);
    WriteTuning("function tuning.OnCampaignInitialize() tuning.started = 1 end\n");
    // The missing trait hook comes first, to show that it does not keep the next hook from
    // running.
    other.RunOnTraitUnlock();
    other.RunOnCampaignInitialize();
    EXPECT_EQ(LuaField(other, "tuning", "started"), 1.0);
    EXPECT_EQ(Location(other, "ridge_raid"), "kept");
    // A mission without a script, or whose script lacks the hook.
    other.SetCampaignId("t1");
    other.RunOnPostMissionSpeech("ridge_raid");
    m_folder.Write("campaign/t1/missions/quiet_raid.lua", "quiet_raid = {}\n");
    other.RunOnPostMissionSpeech("quiet_raid");
    // The tuning script and quiet_raid.lua. A script without the hook still counts as loaded,
    // while ridge_raid has no file and is not listed.
    EXPECT_EQ(LoadedScripts(other).size(), 2u);
}

TEST_F(CampaignHooksTest, TheLocationAnswerFillsTheBuffer)
{
    // One function covers the kinds of answer: a text too long, an error, a number, a table, and
    // the empty mission name.
    WriteTuning(R"(
function tuning.GetMissionLocation(mission)
    if mission == "long" then return string.rep("x", 300) end
    if mission == "fails" then error("no map") end
    if mission == "number" then return 42 end
    if mission == "table" then return {} end
    if mission == "" then return "unnamed" end
    return mission .. "_site"
end
)");
    std::vector<std::string> alerts;
    m_state.GetLuaState()->GetVelloc().SetOnAlert(
        [&alerts](const char* text) { alerts.emplace_back(text); }, false);

    EXPECT_EQ(Location(m_state, "ridge_raid"), "ridge_raid_site");
    // Of the 300 characters 255 fit, since the last place of the 256 is for the closing zero.
    EXPECT_EQ(Location(m_state, "long"), std::string(255, 'x'));
    // By the same rule a size of 5 leaves room for "ridg".
    EXPECT_EQ(Location(m_state, "ridge_raid", "kept", 5), "ridg");
    EXPECT_EQ(Location(m_state, "number"), "42");
    // A null mission reaches the script as an empty text, which this tuning file answers with
    // "unnamed".
    EXPECT_EQ(Location(m_state, nullptr), "unnamed");
    // Errors and answers that are no text leave the buffer as it was.
    EXPECT_EQ(Location(m_state, "table"), "kept");
    EXPECT_EQ(Location(m_state, "fails"), "kept");
    // The alert comes from the raised error; an answer of the wrong type is turned down without
    // one.
    EXPECT_EQ(alerts.size(), 1u);
    m_state.GetMissionLocation("ridge_raid", nullptr, 0);  // nothing to fill
}

TEST_F(CampaignHooksTest, MissionNamesStayInTheMissionsFolder)
{
    // The counter is a global and not a field of the script's table, so a run of any of the
    // scripts in the same state adds to it.
    const std::string hook =
        "function %s.OnPostMissionSpeech() speeches = (speeches or 0) + 1 end\n";
    auto script = [&](const char* table)
    {
        std::string text = std::string(table) + " = {}\n" + hook;
        // Puts the table's name in place of the two characters "%s": "ridge_raid" gives "function
        // ridge_raid.OnPostMissionSpeech()".
        text.replace(text.find("%s"), 2, table);
        return text;
    };
    m_folder.Write("campaign/t1/missions/ridge_raid.lua", script("ridge_raid"));
    // This file really exists and has the hook, so "../outside" would find something to run if it
    // were followed out of the missions folder.
    m_folder.Write("campaign/t1/outside.lua", script("outside"));
    m_folder.Write("campaign/tuning.lua", script("tuning"));

    testsupport::ContentCapture content;
    for (const char* name :
         {"../outside", "..\\outside", "x/../../tuning", "data:campaign/tuning", "/etc/passwd"})
    {
        SCOPED_TRACE(name);
        m_state.RunOnPostMissionSpeech(name);
    }
    // Each of the five names is reported once. The empty and the null name below are ignored
    // without a report.
    EXPECT_EQ(content.Count(), 5u);
    EXPECT_TRUE(LoadedScripts(m_state).empty());
    m_state.RunOnPostMissionSpeech("");
    m_state.RunOnPostMissionSpeech(nullptr);
    EXPECT_EQ(content.Count(), 5u);

    // A campaign id that is no plain name runs nothing either.
    CampaignState bad(nullptr, nullptr, true);
    // The id contains a separator, so the mission is not looked for, although "ridge_raid" itself
    // is a plain name.
    bad.SetCampaignId("t1/missions");
    bad.RunOnPostMissionSpeech("ridge_raid");
    EXPECT_TRUE(LoadedScripts(bad).empty());

    m_state.RunOnPostMissionSpeech("ridge_raid");
    EXPECT_EQ(LoadedScripts(m_state),
              (std::vector<std::string>{"data:campaign/t1/missions/ridge_raid.lua"}));
    double speeches = 0.0;
    EXPECT_TRUE(m_state.GetLuaState()->GetVelloc().GetNumber("speeches", speeches));
    // One run in all: the refused names ran nothing, and they did not keep the state from running
    // a plain name afterwards.
    EXPECT_EQ(speeches, 1.0);
}
}  // namespace
