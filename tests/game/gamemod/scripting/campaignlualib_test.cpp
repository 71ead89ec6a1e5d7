// The campaign scripts' library "campaign_lua", called from the campaign state's own Lua state
// of a new sample campaign held by the campaign manager.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <lua.hpp>

#include "../campaign/campaigntestsupport.h"
#include "engine/localizer/locstring.h"
#include "engine/util/random.h"
#include "game/gamemod/campaign/campaigncomment.h"
#include "game/gamemod/campaign/campaignluastate.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignnotification.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntrace.h"
#include "game/gamemod/campaign/campaignutil.h"
#include "game/gamemod/scripting/campaignlua.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"

namespace
{
constexpr const char* kSampleKey = "xp2_ordovar";
// The C++ literal leaves two backslashes at each step of the path, and a Lua string literal turns
// them into one. The constant therefore fits inside a chunk's quotes but does not equal a
// blueprint's GetFilename(), which holds single backslashes.
constexpr const char* kCaptain = "sbps\\\\ordovar\\\\deepcut_captain";

// The sample campaign's planets with a third one that has no locations.
std::string PlanetsWithAnEmptyPlanet()
{
    // The appended Lua statement runs after the sample's own text. Its leading newline keeps it
    // off the file's last line, and the index #planets + 1 leaves the existing planets where they
    // are.
    return testsupport::ReadFile(testsupport::SampleDataFolder() +
                                 "/campaign/xp2_ordovar/planets.lua") +
           "\nplanets[#planets + 1] = { id = \"wreckvault\", locations = {} }\n";
}

// Fixture that runs one-line Lua chunks against the campaign manager. Tests that use Run without a
// Lua state of their own must call Start first, because Run goes through the manager's current
// state.
class CampaignLuaLibTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against missing
        // sample data.
        ASSERT_TRUE(m_data.IsLoaded());
        // The libraries are registered before the manager exists and unregistered after it is
        // destroyed, so they cover the whole life of the Lua states that campaigns own.
        ScriptingLibraries::Register();
        CampaignManager::Create();
        m_manager = CampaignManager::Instance();
        // A fixed seed makes random choices repeat from run to run; it has to be set before Start
        // creates the campaign.
        m_manager->GetRandom()->SetSeed(kSeed);
        // The handler is installed before Start, so lines traced while a campaign is being created
        // are recorded as well. It captures this fixture and must be removed before the fixture
        // goes away.
        SetCampaignTraceHandler([this](const char* line) { m_trace.emplace_back(line); });
    }
    void TearDown() override
    {
        // Removed first, so that nothing traced while the manager is destroyed reaches m_trace.
        SetCampaignTraceHandler({});
        CampaignManager::Destroy();
        ScriptingLibraries::Unregister();
    }

    // A new sample campaign made current; its state.
    CampaignState& Start()
    {
        // The last argument, 2, is the difficulty that Campaign_GetCampaignDifficulty reads back
        // later. A negative slot means that no campaign was added.
        const int32_t slot =
            m_manager->AddNewCampaign(kSampleKey, LocString(std::u16string(u"Rook")), 2);
        // EXPECT is used here because the ASSERT macros return without a value and so do not
        // compile in a function that returns a reference.
        EXPECT_GE(slot, 0);
        m_manager->ActivateSaveSlot(slot, true, false);
        CampaignState* state = m_manager->GetCurrentState();
        EXPECT_NE(state, nullptr);
        return *state;
    }

    // Runs the chunk in the current state's Lua state: its result as text ("nil" for none),
    // or "error: " and the error's text.
    std::string Run(const std::string& chunk) const
    {
        // The state pointer is followed without a check, so a current campaign is required.
        // Without one, RunIn takes a Lua state directly.
        return RunIn(m_manager->GetCurrentState()->GetLuaState()->GetVelloc().GetState(), chunk);
    }
    // Runs the chunk in any Lua state and leaves that state's stack as it was. Globals and
    // campaign changes made by the chunk do remain, and later chunks see them.
    static std::string RunIn(lua_State* lua, const std::string& chunk)
    {
        const int top = lua_gettop(lua);
        std::string out;
        // A chunk that does not compile is not called; either failure leaves one message on top of
        // the stack. Asking for exactly one result pads a chunk without a return to nil, so the
        // branches below can look at index -1 in every case.
        if (luaL_loadstring(lua, chunk.c_str()) != 0 || lua_pcall(lua, 0, 1, 0) != 0)
        {
            // The error's text without the chunk's position.
            out = std::string("error: ") +
                  (lua_tostring(lua, -1) != nullptr ? lua_tostring(lua, -1) : "");
        }
        else if (lua_isnil(lua, -1))
        {
            out = "nil";
        }
        else if (lua_isboolean(lua, -1))
        {
            // Booleans need a branch of their own because lua_tostring gives null for them.
            out = lua_toboolean(lua, -1) != 0 ? "true" : "false";
        }
        else
        {
            // Numbers and strings both become text here, so the number 20 and the string '20'
            // compare alike. A table or function has no such text and gives "?".
            out = lua_tostring(lua, -1) != nullptr ? lua_tostring(lua, -1) : "?";
        }
        // The text was copied into out before this line; the pointers from lua_tostring are only
        // good while their value is on the stack.
        lua_settop(lua, top);
        const size_t position = out.find("]:1: ");
        return position != std::string::npos ? "error: " + out.substr(position + 5) : out;
    }

    // Compares whole lines, so a line that merely contains the text is not counted.
    size_t TraceCount(const std::string& line) const
    {
        size_t count = 0;
        for (const std::string& traced : m_trace)
        {
            count += traced == line ? 1 : 0;
        }
        return count;
    }

    // A chunk and the text that Run is expected to give for it.
    struct Case
    {
        std::string chunk;
        std::string expected;
    };
    // Runs the cases in order in one Lua state, so a case may build on what earlier ones changed,
    // and moving a case can alter its result. A null lua means the current campaign's state. The
    // chunk is printed on failure to tell the cases apart.
    void ExpectAll(const std::vector<Case>& cases, lua_State* lua = nullptr) const
    {
        for (const Case& c : cases)
        {
            EXPECT_EQ(lua != nullptr ? RunIn(lua, c.chunk) : Run(c.chunk), c.expected) << c.chunk;
        }
    }

    static constexpr uint32_t kSeed = 1234;
    testsupport::SampleCampaignData m_data;
    // Files written here stand in for the sample's own, so a test must write them before Start
    // loads the campaign.
    testsupport::CampaignDataFolder m_override;
    // Belongs to the CampaignManager class, not to the fixture; it must not be used once TearDown
    // has called Destroy.
    CampaignManager* m_manager = nullptr;
    std::vector<std::string> m_trace;
};
}  // namespace

TEST_F(CampaignLuaLibTest, StratagemsRefuseBadOwnersAndMoveTheDayOfChange)
{
    CampaignState& state = Start();
    // A stratagem not changed so far is expected to give the current day as its count, while one
    // set today gives 0. The count therefore runs as days since the change.
    const std::string day = std::to_string(state.GetDay());
    // The strategic point has owner 1 beforehand, so still reading 1 shows that 3 and -1 were
    // refused; reading it as EBPS shows that case is ignored. Four backslashes in this source are
    // two in the Lua text and one in the string, which is why the expected errors are written with
    // two. An unknown planet counts -1, which sets it apart from a planet with no owned
    // stratagems.
    ExpectAll({
        {"return Campaign_GetStratagemOwnership('ashen_ridge', 'ebps\\\\neutral\\\\mending_post')",
         "0"},
        // Owner 3 and -1 change nothing.
        {"Campaign_SetStratagemOwnership('ashen_ridge', 'ebps\\\\neutral\\\\strategic_point', 3) "
         "Campaign_SetStratagemOwnership('ashen_ridge', 'ebps\\\\neutral\\\\strategic_point', -1) "
         "return Campaign_GetStratagemOwnership('ashen_ridge', "
         "'EBPS\\\\neutral\\\\strategic_point')",
         "1"},
        {"return Campaign_GetStratagemLastOwnershipChangeDayCount('ashen_ridge', "
         "'ebps\\\\neutral\\\\mending_post')",
         day},
        // The same owner again still moves the day of the change to today.
        {"Campaign_SetStratagemOwnership('ashen_ridge', 'ebps\\\\neutral\\\\mending_post', "
         "OWNER_SELF) "
         "return Campaign_GetStratagemLastOwnershipChangeDayCount('ashen_ridge', "
         "'ebps\\\\neutral\\\\mending_post')",
         "0"},
        {"return Campaign_GetOwnedStratagemCount('orveth', 'ebps\\\\neutral\\\\mending_post')",
         "1"},
        {"return Campaign_GetOwnedStratagemCount('nowhere', 'ebps\\\\neutral\\\\mending_post')",
         "-1"},
        // Threatened: an unknown stratagem is quiet when set and raises when read.
        {"Campaign_SetStratagemThreatened('ashen_ridge', 'ebps\\\\neutral\\\\mending_post', true) "
         "return Campaign_IsStratagemThreatened('ashen_ridge', 'ebps\\\\neutral\\\\mending_post')",
         "true"},
        {"Campaign_SetStratagemThreatened('ashen_ridge', 'ebps\\\\none', true) return 1", "1"},
        {"return Campaign_IsStratagemThreatened('ashen_ridge', 'ebps\\\\none')",
         "error: Unable to find given stratagem: ebps\\none"},
        {"return Campaign_IsStratagemThreatened('no_place', 'ebps\\\\none')",
         "error: Unable to find given locationID: no_place"},
        {"return Campaign_GetMissionAtLocation('no_place')",
         "error: Unable to find given locationID: no_place"},
    });
}

TEST_F(CampaignLuaLibTest, PlanetsLimitTheRatingAndAnEmptyPlanetIsLocked)
{
    // Must come before Start. The check on 'wreckvault' also proves that the file was used,
    // because an unknown planet such as 'nowhere' answers false and not true.
    m_override.Write("campaign/xp2_ordovar/planets.lua", PlanetsWithAnEmptyPlanet());
    Start();
    // Ratings stay within 0 and 20: 25 is stored as 20, -3 as 0, and 18 + 5 = 23 as 20 again.
    // Planet and location ids ignore case. Unknown planets differ by function: the rating gives
    // -1, the lock gives false, and the star's visibility raises an error.
    ExpectAll({
        {"Campaign_SetVyrmidRating('orveth', 25) return Campaign_GetVyrmidRating('ORVETH')", "20"},
        {"Campaign_SetVyrmidRating('orveth', -3) return Campaign_GetVyrmidRating('orveth')", "0"},
        {"Campaign_SetVyrmidRating('orveth', 18) Campaign_ModifyVyrmidRating('orveth', 5) "
         "return Campaign_GetVyrmidRating('orveth')",
         "20"},
        {"return Campaign_GetVyrmidRating('nowhere')", "-1"},
        {"return Campaign_IsPlanetLocked('wreckvault')", "true"},
        {"return Campaign_IsPlanetLocked('orveth')", "false"},
        {"return Campaign_IsPlanetLocked('dolmara')", "true"},
        {"return Campaign_IsPlanetLocked('nowhere')", "false"},
        {"Campaign_SetLocationLocked('Cinder_Hollow', true) "
         "return Campaign_IsLocationLocked('cinder_hollow')",
         "true"},
        {"Campaign_ToggleStarVisibility('nowhere', false)",
         "error: Campaign_ToggleStarVisibility received invalid planet id: nowhere"},
        {"return Campaign_IsCommandLineOptionSet('dev')", "false"},
        {"return Campaign_IsCommandLineOptionSet('')", "false"},
        {"return Campaign_GetDaysUntilMissionExpiry('no_such_mission')", "-1"},
    });
}

TEST_F(CampaignLuaLibTest, CompletingTracesOnceAndClosesTheCampaign)
{
    CampaignState& state = Start();
    // The order carries the test. The reset makes the 3 added deployments the whole balance,
    // completing turns the difficulty from 2 to -1, and the 2 deployments added afterwards are
    // refused, so the balance stays at 3.
    ExpectAll({
        {"return Campaign_GetCampaignDifficulty()", "2"},
        {"Campaign_ResetDeployments() Campaign_AddDeployments(3) "
         "return Campaign_GetDeploymentsRemaining()",
         "3"},
        {"Campaign_SetComplete() Campaign_SetComplete() return Campaign_GetCampaignDifficulty()",
         "-1"},
        {"Campaign_AddDeployments(2) return Campaign_GetDeploymentsRemaining()", "3"},
    });
    EXPECT_TRUE(state.IsComplete());
    // Campaign_SetComplete ran twice, yet one line is expected: the second call finds the campaign
    // complete and traces nothing.
    EXPECT_EQ(TraceCount("CAMPAIGNSTATE: Is Now Complete!"), 1u);
    EXPECT_EQ(TraceCount("CAMPAIGNSTATE: Deployments have been reset"), 1u);
}

TEST_F(CampaignLuaLibTest, CommentsNeedTablesOfLinesReadInOrder)
{
    CampaignState& state = Start();
    // The sample may bring comments of its own, so the checks below work from this count instead
    // of assuming an empty list.
    const int32_t npc = state.GetCommentCount(CampaignComment::kNpcCommentList);
    EXPECT_EQ(Run("Campaign_AddNPCComment(5, { 'not a line' })"),
              "error: comments must be a table of {{speakername,textLocID}} tables");
    // The bad entry is refused before anything is added, so a failed call leaves no half-built
    // comment behind.
    EXPECT_EQ(state.GetCommentCount(CampaignComment::kNpcCommentList), npc);

    // A squad name that names no blueprint makes an NPC comment; the lines keep their order.
    EXPECT_EQ(Run("Campaign_AddSquadComment('sbps\\\\nobody', 7, { { 'Ada', 11 }, { 'Bo', 12 }, "
                  "{ 'Cy', 13 } }) return 1"),
              "1");
    // New comments go to the end of the list, so the one just added has the old count as its
    // index. The assertion stops the test before that index is read if nothing was added.
    ASSERT_EQ(state.GetCommentCount(CampaignComment::kNpcCommentList), npc + 1);
    const CampaignComment* comment = state.GetComment(CampaignComment::kNpcCommentList, npc);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->GetTooltip(), 7);
    ASSERT_EQ(comment->GetLineCount(), 3);
    // The lines were given text ids 11, 12 and 13, so line i must have 11 + i; a table read in
    // another order would fail here.
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(comment->GetLineTextId(i), 11 + i);
    }
    EXPECT_EQ(Run("Campaign_ClearAllNPCComments() return 1"), "1");
    EXPECT_EQ(state.GetCommentCount(CampaignComment::kNpcCommentList), 0);
}

TEST_F(CampaignLuaLibTest, WargearListsAreKeyedByDecimalTexts)
{
    CampaignState& state = Start();
    // Counts the items on the C++ side, over every inventory type and without the empty entries,
    // to get the number of keys that the Lua table should have.
    int32_t items = 0;
    for (int32_t type = 0; type < CampaignState::kInventoryTypeCount; ++type)
    {
        for (int32_t i = 0; i < state.GetInventoryCount(type); ++i)
        {
            items += state.GetInventoryItem(type, i) != nullptr ? 1 : 0;
        }
    }
    // The chunks below use t['1'], which exists only if there is at least one item.
    ASSERT_GT(items, 0);
    const std::string count = std::to_string(items);
    // With N items the keys are the strings '1' to 'N': '1' is there, the number 1 is not, and
    // neither is the text of N + 1. Scripts must therefore walk the table with pairs, since ipairs
    // and # find nothing. The wargear lookup ignores case, and adding a name without a blueprint
    // raises an error.
    ExpectAll({
        // String keys only: the length operator sees no sequence.
        {"local t = Campaign_GetAllInventoryWargear(false) return #t", "0"},
        {"local t = Campaign_GetAllInventoryWargear(false) local n = 0 "
         "for k, v in pairs(t) do if type(k) ~= 'string' or type(v) ~= 'string' then return 'bad' "
         "end "
         "n = n + 1 end return n",
         count},
        {"local t = Campaign_GetAllInventoryWargear(false) "
         "return t['1'] ~= nil and t[1] == nil and t[tostring(" +
             count + " + 1)] == nil",
         "true"},
        {"local t = Campaign_GetAllInventoryWargear(true) return t['" + count + "'] ~= nil",
         "true"},
        {"local t = Campaign_GetAllInventoryWargear(false) "
         "return Campaign_HasWargearInInventory(string.upper(t['1']), false)",
         "true"},
        {"return Campaign_HasWargearInInventory('wargear\\\\nothing', true)", "false"},
        {"Campaign_AddWargearToInventory('wargear\\\\nothing', true, '')",
         "error: Invalid PBG passed into Campaign_AddWargearToInventory: wargear\\nothing"},
    });
}

TEST_F(CampaignLuaLibTest, ProfileValuesReadIntegersAsAtoiDoes)
{
    Start();
    // Keys are kept to 63 characters: a value stored under 80 letters is found under the first 63.
    // Two long keys that differ only after that point would share one value.
    const std::string longKey(80, 'k');
    // Integers and strings share one store, so 'score' set as -12 reads back as the text -12.
    // Reading a number skips leading blanks and stops at the first character that does not fit: '
    // 42abc' gives 42, while '+-3' gives 0 because a second sign is no digit. Digits beyond int's
    // range give 2147483647, a case for which C's atoi promises nothing. A missing key is an error
    // and not 0.
    ExpectAll({
        {"Campaign_SetProfileInt('score', -12) return Campaign_GetProfileInt('score')", "-12"},
        {"return Campaign_GetProfileString('score')", "-12"},
        {"Campaign_SetProfileString('p', '  42abc') return Campaign_GetProfileInt('p')", "42"},
        {"Campaign_SetProfileString('p', 'abc') return Campaign_GetProfileInt('p')", "0"},
        {"Campaign_SetProfileString('p', '+-3') return Campaign_GetProfileInt('p')", "0"},
        {"Campaign_SetProfileString('p', '') return Campaign_GetProfileInt('p')", "0"},
        {"Campaign_SetProfileString('p', '99999999999') return Campaign_GetProfileInt('p')",
         "2147483647"},
        {"return Campaign_GetProfileInt('missing')",
         "error: Campaign_GetProfileInt: key 'missing' not found!"},
        {"return Campaign_GetProfileString('missing')",
         "error: Campaign_GetString: key 'missing' not found!"},
        {"Campaign_SetProfileString('" + longKey + "', 'v') return Campaign_GetProfileString('" +
             longKey.substr(0, 63) + "')",
         "v"},
    });
}

// Sums with a script's number stop at int's limits instead of overflowing.
TEST_F(CampaignLuaLibTest, ScriptSumsStopAtTheLimitsOfInt)
{
    Start();
    // The path with Lua's quotes around it, ready to be joined into the chunks.
    const std::string squad = std::string("'") + kCaptain + "'";
    // 18 + 2147483647 does not fit an int, so the sum has to stop at the limit before the rating
    // is cut to 20; a wrapped sum would be negative and give 0. The deployments go on from
    // 2147483647: the first subtraction gives -1, the second would pass the lower limit and stops
    // there, and the third stays. The squad's attribute settles at its own cap, and adding to it
    // again must not move it.
    ExpectAll({
        {"Campaign_SetVyrmidRating('orveth', 18) Campaign_ModifyVyrmidRating('orveth', 2147483647) "
         "return Campaign_GetVyrmidRating('orveth')",
         "20"},
        {"Campaign_ModifyVyrmidRating('orveth', -2147483648) return "
         "Campaign_GetVyrmidRating('orveth')",
         "0"},
        {"Campaign_AddDeployments(2147483647) Campaign_AddDeployments(2147483647) "
         "return Campaign_GetDeploymentsRemaining()",
         "2147483647"},
        {"Campaign_AddDeployments(-2147483648) Campaign_AddDeployments(-2147483648) "
         "Campaign_AddDeployments(-2147483648) return Campaign_GetDeploymentsRemaining()",
         "-2147483648"},
        {"Campaign_SetSquadAttribute(" + squad +
             ", 0, 2147483647) local cap = "
             "Campaign_GetSquadAttributeSpent(" +
             squad + ", 0) Campaign_ModifySquadAttribute(" + squad +
             ", 0, 2147483647) return Campaign_GetSquadAttributeSpent(" + squad + ", 0) == cap",
         "true"},
    });
}

TEST_F(CampaignLuaLibTest, SquadsAreFoundByBlueprintAsAPath)
{
    CampaignState& state = Start();
    // An unknown squad gives an empty table, not nil, so scripts can index the result without an
    // error; next shows that it is empty. Squad indexes run from 0 to the count less one, which
    // makes the count itself the first bad index. At level 0 the five leveling values add up to 0.
    ExpectAll({
        {std::string("return Campaign_GetSquad('") + kCaptain + "').sbp",
         "sbps\\ordovar\\deepcut_captain"},
        {std::string("return Campaign_GetSquad('") + kCaptain + "').inventory.armor",
         "wargear\\wargear\\slate_pauldron"},
        {"return next(Campaign_GetSquad('sbps\\\\nobody'))", "nil"},
        {std::string("Campaign_SetSquadLevel('") + kCaptain +
             "', 0) local t = Campaign_GetSquad('" + kCaptain +
             "').leveling return t.stamina + t.will + t.strength + t.ranged + t.offense",
         "0"},
        {"return Campaign_GetSquadPBGAt(-1)",
         "error: Invalid squad index passed into Campaign_GetSquadPBGAt: -1"},
        {"return Campaign_GetSquadPBGAt(Campaign_GetSquadCount())",
         ("error: Invalid squad index passed into Campaign_GetSquadPBGAt: " +
          std::to_string(state.GetSquadCount()))},
        // A squad in doubt that doubt locks counts as locked and gets no control group.
        {std::string("Campaign_SetSquadInDoubt('") + kCaptain +
             "', true) Campaign_SetSquadLockedIfDoubting('" + kCaptain +
             "', true) local t = Campaign_GetSquad('" + kCaptain +
             "') return tostring(t.locked) .. ' ' .. t.ui_data.default_control_group",
         "true -1"},
    });
}

TEST_F(CampaignLuaLibTest, TheSampleColumnSheltersOnTheSecondDay)
{
    CampaignState& state = Start();
    // The steps below count days from here, so the sample has to start on day 1.
    ASSERT_EQ(state.GetDay(), 1);
    const CampaignSquad* captain = nullptr;
    // Finds the captain by blueprint, so the test does not depend on the order of squads. The
    // filename holds single backslashes, which is why kCaptain is not used for the comparison.
    for (int32_t s = 0; s < state.GetSquadCount(); ++s)
    {
        const CampaignSquad* squad = state.GetSquad(s);
        if (squad != nullptr && squad->GetBlueprint() != nullptr &&
            squad->GetBlueprint()->GetFilename() == "sbps\\ordovar\\deepcut_captain")
        {
            captain = squad;
        }
    }
    ASSERT_NE(captain, nullptr);
    // Experience and notifications are noted before any day ends, so that the checks measure what
    // the event added and not what the sample came with.
    const float experience = captain->GetExperience();
    const int32_t notifications = state.GetNotificationCount();

    // The first day ends quietly.
    state.EndOfDay();
    ASSERT_EQ(state.GetDay(), 2);
    EXPECT_FALSE(state.IsLocationLocked("cinder_hollow"));
    EXPECT_EQ(state.GetNotificationCount(), notifications);

    // At the end of the second day the column comes to the player's planet.
    state.EndOfDay();
    // The first EndOfDay moved day 1 to day 2 and left the location open; it is this second call
    // that locks it.
    EXPECT_TRUE(state.IsLocationLocked("cinder_hollow"));
    ASSERT_EQ(state.GetNotificationCount(), notifications + 1);
    // The notification is added at the end, so its index is the old count.
    EXPECT_EQ(state.GetNotification(notifications)->GetIcon(),
              "campaign/notifications/refugees_sheltered");
    // The event gives the captain 150 experience, compared as floats with gtest's small tolerance.
    EXPECT_FLOAT_EQ(captain->GetExperience(), experience + 150.0f);
    // The sample profile has the column on Orveth once already.
    EXPECT_EQ(Run("return Campaign_GetEventExecutedCount('refugee_column', 'orveth')"), "2");
    // Executions are counted for each planet, so the run on Orveth must not show up here.
    EXPECT_EQ(Run("return Campaign_GetEventExecutedCount('refugee_column', 'dolmara')"), "0");
}

namespace
{
// Records what the campaign scripts ask of the War Room.
class RecordingWarRoom : public CampaignWarRoom
{
public:
    void SetUIVisibility(int32_t bits, bool visible) override
    {
        calls.push_back("visibility " + std::to_string(bits) + (visible ? " on" : " off"));
    }
    void PlayVideoInBridge(const char* video) override
    {
        calls.push_back(std::string("video ") + video);
    }
    void PostSpeech(const char* speech, int32_t textId) override
    {
        calls.push_back(std::string("speech ") + speech + " " + std::to_string(textId));
    }
    void RefreshSquadTabs() override { calls.emplace_back("squad tabs"); }
    void RefreshInventory() override { calls.emplace_back("inventory"); }
    // One text per call, in the order of the calls, so a test can compare order and arguments in a
    // single step.
    std::vector<std::string> calls;
};
}  // namespace

TEST_F(CampaignLuaLibTest, TheWarRoomHearsOnlyWhileOpenAndTheCampaignRuns)
{
    Start();
    // Four calls, of which the video with the empty name must not reach the War Room. The closing
    // return 1 shows that no call raised an error, whether or not anyone was listening.
    const std::string chunk =
        "Campaign_SetUIVisibility(UIV_SquadTabs, true) "
        "Campaign_PlayVideoInBridge('bridge_intro') "
        "Campaign_PlayVideoInBridge('') "
        "Campaign_PlaySpeech('captain_hail', 7200170) return 1";
    // No War Room: the calls are dropped.
    ASSERT_EQ(CampaignWarRoom::GetOpen(), nullptr);
    EXPECT_EQ(Run(chunk), "1");

    RecordingWarRoom warRoom;
    // SetOpen is given the address of a local object, so it must be set back to null before the
    // test ends.
    CampaignWarRoom::SetOpen(&warRoom);
    EXPECT_EQ(Run(chunk), "1");
    EXPECT_EQ(Run("Campaign_SetSquadLocked('sbps\\\\ordovar\\\\deepcut_captain', true) return 1"),
              "1");
    // The campaign is completed before the same calls are made, so none of them may add to the
    // record.
    EXPECT_EQ(Run("Campaign_SetComplete() " + chunk), "1");
    CampaignWarRoom::SetOpen(nullptr);
    // The first open run gives three entries, with 32768 as the value of UIV_SquadTabs and nothing
    // for the empty video. Locking the squad adds the refresh of its tabs, and the run after
    // completion adds none.
    EXPECT_EQ(warRoom.calls,
              (std::vector<std::string>{"visibility 32768 on", "video bridge_intro",
                                        "speech captain_hail 7200170", "squad tabs"}));
}

TEST_F(CampaignLuaLibTest, WithoutACampaignStateTheFunctionsAnswerTheirDefaults)
{
    // Start is deliberately not called, so Run cannot be used here; ExpectAll gets the Lua state
    // of a separate CampaignLuaState instead.
    ASSERT_EQ(m_manager->GetCurrentState(), nullptr);
    CampaignLuaState scripts;
    // Without a campaign, functions that change something return quietly, and lists come back as
    // empty tables. Counts and flags give fixed defaults, but reading a threatened flag or a
    // profile value still raises its usual error, so scripts need to guard those two.
    ExpectAll({{"return Campaign_GetDay()", "0"},
               {"return Campaign_GetDeploymentsRemaining()", "-1"},
               {"return Campaign_GetVyrmidRating('orveth')", "-1"},
               {"return Campaign_GetCurrentPlayerPlanet()", "nil"},
               {"return Campaign_IsMissionActive('m')", "false"},
               {"return Campaign_GetCompletedMissionCountSinceDate(0, 0)", "-1"},
               {"return Campaign_GetStratagemOwnership('a', 'b')", "0"},
               {"return Campaign_IsStratagemThreatened('a', 'b')",
                "error: Unable to find given stratagem: b"},
               {"Campaign_SetComplete() Campaign_AddNotification(1, 'x') "
                "Campaign_AddNPCComment(1, {}) return Campaign_GetSquadCount()",
                "0"},
               {"return next(Campaign_GetAllInventoryWargear(true))", "nil"},
               {"return Campaign_GetProfileInt('k')",
                "error: Campaign_GetProfileInt: key 'k' not found!"}},
              scripts.GetVelloc().GetState());
}

TEST_F(CampaignLuaLibTest, PingingWargearMarksTheFirstMatchAndReplacingTakesOnlySquads)
{
    CampaignState& state = Start();
    RecordingWarRoom warRoom;
    CampaignWarRoom::SetOpen(&warRoom);
    // C++ does not fix which of the two Run calls goes first. Either order works, because pinging
    // marks an item without changing which one has key '1'. The upper-case name must still match,
    // and the unknown one must be ignored.
    EXPECT_EQ(Run("local t = Campaign_GetAllInventoryWargear(false) "
                  "Campaign_PingWargear(string.upper(t['1']), true) "
                  "Campaign_PingWargear('wargear\\\\nothing', true) return t['1']"),
              Run("local t = Campaign_GetAllInventoryWargear(false) return t['1']"));
    CampaignWarRoom::SetOpen(nullptr);
    // One refresh for two calls: the ping that matched nothing does not refresh the inventory.
    EXPECT_EQ(warRoom.calls, (std::vector<std::string>{"inventory"}));
    int32_t pinged = 0;
    const WargearItemEntry* first = nullptr;
    // Walks types and then entries, skipping empty ones. The first item met this way is expected
    // to be the one that Lua lists under '1', and the total shows that no second item was marked.
    for (int32_t type = 0; type < CampaignState::kInventoryTypeCount; ++type)
    {
        for (int32_t i = 0; i < state.GetInventoryCount(type); ++i)
        {
            if (const WargearItemEntry* item = state.GetInventoryItem(type, i); item != nullptr)
            {
                first = first != nullptr ? first : item;
                pinged += item->m_Ping ? 1 : 0;
            }
        }
    }
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->m_Ping);
    EXPECT_EQ(pinged, 1);

    const std::string captain = std::string("'") + kCaptain + "'";
    // The two refused replacements come first because the third takes the captain out of the
    // campaign. The last case confirms it: looking up the old blueprint then gives an empty table.
    // The squad to replace is found whatever its case.
    ExpectAll({
        // Not a squad blueprint, or none at all: the squad stays.
        {"Campaign_ReplaceSquad(" + captain +
             ", 'wargear\\\\wargear\\\\slate_pauldron') "
             "return Campaign_GetSquad(" +
             captain + ").sbp",
         "sbps\\ordovar\\deepcut_captain"},
        {"Campaign_ReplaceSquad(" + captain +
             ", 'sbps\\\\ordovar\\\\nobody') "
             "return Campaign_GetSquad(" +
             captain + ").sbp",
         "sbps\\ordovar\\deepcut_captain"},
        {"Campaign_ReplaceSquad(string.upper(" + captain +
             "), 'sbps\\\\ordovar\\\\quarry_line') "
             "return Campaign_GetSquad('sbps\\\\ordovar\\\\quarry_line') ~= nil",
         "true"},
        {"return next(Campaign_GetSquad(" + captain + "))", "nil"},
    });
}
