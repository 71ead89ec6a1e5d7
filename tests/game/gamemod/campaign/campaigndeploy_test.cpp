// Squad owners and deployment over the sample campaign's default profile: owners and tabs, the
// selection check, the deployment screens' order, a deployment and its redeploy, the end of the
// mission, and the deployed mission's weather and atmosphere preset.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "campaigntestsupport.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntext.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "support/contentcapture.h"
#include "support/tracecapture.h"

namespace
{
// One form for both ends of a test: Load writes such rows into the profile, and Owners reads the
// squads back as rows to compare. A squad that nobody has taken shows as owner 0 with tab -1.
struct SquadSpec
{
    int32_t owner;
    int32_t tab;
    bool locked = false;
};
using Slots = CampaignState::DeploymentList;

// Each test works on a manager of its own. SetUp creates it only after both data members have
// proved usable, and TearDown destroys it before those members go, because gtest runs TearDown
// ahead of the fixture's destructor.
class CampaignDeployTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.IsLoaded());
        ASSERT_TRUE(m_folder.IsMounted());
        CampaignManager::Create();
    }
    void TearDown() override { CampaignManager::Destroy(); }

    // The sample profile, with its squads replaced by the given ones (all of one blueprint)
    // unless none are given; the state becomes the manager's current one.
    CampaignState& Load(const std::vector<SquadSpec>& squads = {})
    {
        if (!squads.empty())
        {
            std::string text = "squads = {\n";
            for (const SquadSpec& squad : squads)
            {
                // Four backslashes here are two in the written file, which Lua reads as the single
                // one in the blueprint's name. With fewer, Lua would take the backslash and the
                // next letter as an escape.
                text += "{ blueprint = \"sbps\\\\ordovar\\\\quarry_line\", owner = " +
                        std::to_string(squad.owner) +
                        ", squad_tab_index = " + std::to_string(squad.tab) +
                        ", locked = " + (squad.locked ? "true" : "false") + " },\n";
            }
            // Has to be in place before LoadProfileTables below reads the profile folder.
            m_folder.Write("campaign/xp2_ordovar/default_profile/squads.lua", text + "}\n");
        }
        auto state = std::make_unique<CampaignState>(nullptr, nullptr, true);
        // Taken before the move, since ownership passes to the manager. The returned reference is
        // good only while this state stays the manager's current one, so a test that calls Load
        // again must not keep the earlier reference.
        CampaignState* raw = state.get();
        // EXPECT rather than ASSERT, because gtest's fatal checks return without a value and can't
        // be used in a function that returns a reference.
        EXPECT_TRUE(raw->LoadProfileTables("data:campaign/xp2_ordovar/default_profile/"));
        CampaignManager::Instance()->SetCurrentState(std::move(state));
        return *raw;
    }
    // Row i of the result is squad i, locked squads included, so a test can pick out one squad by
    // its index.
    static std::vector<SquadSpec> Owners(const CampaignState& state)
    {
        std::vector<SquadSpec> out;
        for (int32_t i = 0; i < state.GetSquadCount(); ++i)
        {
            const CampaignSquad* squad = state.GetSquad(i);
            out.push_back({squad->GetOwner(), squad->GetSquadTabIndex(), squad->IsLocked()});
        }
        return out;
    }

    testsupport::SampleCampaignData m_data;
    testsupport::CampaignDataFolder m_folder;
};

// Lets EXPECT_EQ compare single specs and whole vectors of them. It sits in the same namespace as
// SquadSpec so that the lookup from inside the library's templates finds it.
bool operator==(const SquadSpec& a, const SquadSpec& b)
{
    return a.owner == b.owner && a.tab == b.tab && a.locked == b.locked;
}
// gtest calls this when a comparison fails; without it the message would show the raw bytes of the
// struct.
void PrintTo(const SquadSpec& s, std::ostream* out)
{
    *out << "{" << s.owner << ", " << s.tab << (s.locked ? ", locked}" : "}");
}

// ---- Owners and tabs ---------------------------------------------------------------------------

TEST_F(CampaignDeployTest, ReassigningGivesFourTabsAndLeavesTheFifthSquadUnowned)
{
    CampaignState& state = Load({{2, 9}, {1, 1}, {1, 5, true}, {0, -1}, {1, 0}, {1, 3}});
    testsupport::ContentCapture content;
    state.ReassignSquadOwners();
    // Tabs are dealt anew in list order, whatever the squads had before. Squad 0 goes from owner 2
    // to owner 1 with tab 0, squad 1 gets tab 1, the locked squad 2 loses owner and tab, squads 3
    // and 4 get tabs 2 and 3, and squad 5 finds no room.
    EXPECT_EQ(Owners(state),
              (std::vector<SquadSpec>{{1, 0}, {1, 1}, {0, -1, true}, {1, 2}, {1, 3}, {0, -1}}));
    // Running out of room is silent here, unlike in SetSquadOwner, which reports a fifth squad.
    EXPECT_EQ(content.Count(), 0u);
    EXPECT_EQ(state.CountSquadsOfOwner(1), 4);
    EXPECT_TRUE(state.IsSquadSelectionComplete());
}

// One state, step by step: a squad set to the owner it has is not counted against the limit
// again, and its own tab may be chosen anew.
TEST_F(CampaignDeployTest, SettingAnOwnerKeepsTheLimitAndFindsAFreeTab)
{
    CampaignState& state = Load({{1, 0}, {1, 1}, {1, 2}, {1, 3}, {0, -1}});
    struct Step
    {
        int32_t squad, owner, tab;
        SquadSpec after;
        size_t errors;
    };
    // Each row starts from what the rows before it left, so they can't be reordered. After row
    // three squad 0 is on tab 9, which frees tab 0 for squad 1 in row four. In the last row squad
    // 2 asks for tab 3; tab 0 is held by squad 1 and tab 3 by squad 4, so it gets tab 1, the
    // lowest free one.
    const Step steps[] = {
        {4, 1, -1, {0, -1}, 1},  // a fifth squad for owner 1
        {0, 1, 2, {1, 0}, 0},    // tab 2 is held: its own tab 0 is free again
        {0, 1, 9, {1, 9}, 0},
        {1, 2, -1, {1, 0}, 0},  // owner 2 is owner 1 outside a networked campaign
        {3, 0, 5, {0, -1}, 0},
        {4, 1, 3, {1, 3}, 0},  // room again; tab 3 was freed
        {2, 1, 3, {1, 1}, 0},  // tab 3 held by squad 4
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(testing::Message()
                     << "squad " << s.squad << " to owner " << s.owner << " tab " << s.tab);
        // Made afresh in each step, so the count below covers this one call and not the error of
        // the first row.
        testsupport::ContentCapture content;
        state.SetSquadOwner(s.squad, s.owner, s.tab);
        EXPECT_EQ(Owners(state)[static_cast<size_t>(s.squad)], s.after);
        EXPECT_EQ(content.Count("to owner 1 when there was already the maximum number of squads "
                                "unlocked."),
                  s.errors);
    }
    // Squads 0, 1, 2 and 4 belong to owner 1 by now. Squad 3 gave up its place and squad 4 took
    // it, so the number is back at the limit.
    EXPECT_EQ(state.CountSquadsOfOwner(1), 4);
    state.SetSquadOwner(7, 1, 0);  // no such squad: nothing happens
    state.SetSquadOwner(-1, 1, 0);
    EXPECT_EQ(state.CountSquadsOfOwner(1), 4);
}

TEST_F(CampaignDeployTest, SelectionIsCompleteWithFourSquadsOrEveryAvailableOne)
{
    struct Case
    {
        const char* name;
        std::vector<SquadSpec> squads;
        bool complete;
    };
    // Four owned squads on different tabs are enough even if others are free. With fewer, each
    // unlocked squad must be taken: three of six fails while the rest are unlocked and passes once
    // they are locked. Shared or out-of-range tabs spoil the selection, and so does a fifth squad,
    // even on a tab of its own.
    const Case cases[] = {
        {"four of six", {{1, 0}, {0, -1}, {1, 1}, {1, 2}, {0, -1}, {1, 3}}, true},
        {"three of six", {{1, 0}, {0, -1}, {1, 1}, {1, 2}, {0, -1}, {0, -1}}, false},
        {"all three available",
         {{1, 0}, {0, -1, true}, {1, 1}, {1, 2}, {0, -1, true}, {0, -1, true}},
         true},
        {"two on tab 2", {{1, 2}, {1, 2}}, false},
        {"a negative tab", {{1, -1}}, false},
        {"a tab past the mask", {{1, 32}}, false},
        {"owner 2 outside a networked campaign", {{1, 0}, {2, 0}}, false},
        {"a locked squad's tab is not counted", {{1, 0}, {1, 0, true}}, true},
        {"five of owner 1", {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}, false},
    };
    for (const Case& c : cases)
    {
        // Each case writes a new squad list and makes a new current state, so nothing carries over
        // from the case before.
        EXPECT_EQ(Load(c.squads).IsSquadSelectionComplete(), c.complete) << c.name;
    }
}

TEST_F(CampaignDeployTest, DeploymentOrderSortsEachOwnerByTab)
{
    // Owner 1 is the local owner and owner 2 the partner outside a networked campaign.
    CampaignState& state =
        Load({{1, 3}, {0, -1}, {1, -1}, {1, 0}, {1, 1, true}, {2, 1}, {2, 0}, {1, -4}});
    // Entries are pairs of tab and squad index, in that order.
    Slots local;
    Slots partner;
    Slots other;
    state.GetDeploymentOrder(&local, &partner, &other);
    // Squads without a valid tab come first, and -1 stands before -4, so negative tabs are not
    // sorted by value. Then follow tab 0 (squad 3) and tab 3 (squad 0). Squad 4 is locked and is
    // in none of the three lists.
    EXPECT_EQ(local, (Slots{{-1, 2}, {-4, 7}, {0, 3}, {3, 0}}));
    EXPECT_EQ(partner, (Slots{{0, 6}, {1, 5}}));
    EXPECT_EQ(other, (Slots{{-1, 1}}));
    Slots partnerOnly;
    // A caller may pass null for the lists it doesn't need; the one it asks for comes out the
    // same.
    state.GetDeploymentOrder(nullptr, &partnerOnly, nullptr);
    EXPECT_EQ(partnerOnly, partner);

    // Positions count from 1 through the local list and go on through the partner's. Squads 2, 7,
    // 3 and 0 get 1 to 4, then squads 6 and 5 get 5 and 6. The unowned squad 1 and the locked
    // squad 4 have none, which is -1.
    const std::vector<int32_t> positions = {4, -1, 1, 3, -1, 6, 5, 2};
    for (size_t i = 0; i < positions.size(); ++i)
    {
        EXPECT_EQ(state.GetSquadDeploymentPosition(static_cast<int32_t>(i)), positions[i])
            << "squad " << i;
    }
    // An index past the last squad gives the same -1 as a squad that isn't deployed.
    EXPECT_EQ(state.GetSquadDeploymentPosition(8), -1);
}

// ---- Deployment and the end of the mission -----------------------------------------------------

TEST_F(CampaignDeployTest, ARedeployCountsTheDeploymentButNotTheMission)
{
    CampaignState& state = Load();
    const PropertyBagGroup* pauldron =
        PropertyBagGroupManager::Instance()->GetGroup("wargear\\wargear\\slate_pauldron");
    ASSERT_NE(pauldron, nullptr);
    state.SetCurrentMission(1);
    CampaignMission* mission = state.GetCurrentMission();
    ASSERT_NE(mission, nullptr);
    CampaignLocation* location = mission->GetLocation();
    ASSERT_NE(location, nullptr);
    const int32_t kind = mission->GetKind();
    // The kind is passed to GetDeployCountTotal below, so a negative one ends the test here.
    ASSERT_GE(kind, 0);
    mission->SetKillCount(7);
    state.GetSquad(0)->SpendAttributePoint(0);
    // Puts an event system in place for the length of the test. The member is built before the
    // constructor body hands out its address, and the destructor body clears the instance before
    // the member is destroyed. That holds when an ASSERT leaves the test early too.
    struct EventsInPlay
    {
        EventsInPlay() { GameEventSys::SetInstance(&events); }
        ~EventsInPlay() { GameEventSys::SetInstance(nullptr); }
        GameEventSys events;
    } inPlay;

    // The counters are differences from the values before the first step, so they add up over the
    // rows; dropped is the plain size of the list after the step.
    struct Step
    {
        bool redeploy;
        int32_t today, missionDeploys, locationDeploys, total, remaining, dropped;
    };
    // The sample profile may bring counts of its own, so the starting values are kept and only the
    // changes are checked.
    const int32_t today = state.GetDeploymentsToday();
    const int32_t missionDeploys = mission->GetDeployCount();
    const int32_t locationDeploys = location->deployCount;
    const int32_t total = state.GetDeployCountTotal(kind);
    const int32_t remaining = state.GetDeployCountRemaining();
    // A redeploy adds to today's deployments alone: after two calls today stands at 2 while
    // mission, location and total stay at 1 and only one deployment is used up. The third call, a
    // plain one, moves them all.
    const Step steps[] = {
        {false, 1, 1, 1, 1, -1, 0},
        {true, 2, 1, 1, 1, -1, 1},
        {false, 3, 2, 2, 2, -2, 0},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.redeploy ? "redeploy" : "deploy");
        // The wargear and the kills are put back before each call to show what it clears. A plain
        // deployment empties the list and sets the kills to 0; a redeploy keeps both. The third
        // step clears two pieces, the one left by the redeploy and the one added here.
        state.AddDroppedWargear(pauldron);
        mission->SetKillCount(7);
        state.OnDeploy(s.redeploy);
        EXPECT_EQ(state.GetDeploymentsToday() - today, s.today);
        EXPECT_EQ(mission->GetDeployCount() - missionDeploys, s.missionDeploys);
        EXPECT_EQ(location->deployCount - locationDeploys, s.locationDeploys);
        EXPECT_EQ(state.GetDeployCountTotal(kind) - total, s.total);
        EXPECT_EQ(state.GetDeployCountRemaining() - remaining, s.remaining);
        EXPECT_EQ(mission->GetKillCount(), s.redeploy ? 7 : 0);
        EXPECT_EQ(static_cast<int32_t>(state.GetDroppedWargear().size()), s.dropped);
        EXPECT_TRUE(inPlay.events.HasListener(&state));
    }
    // Deploying leaves each squad with a record of its stats and spent attribute points. Nothing
    // has changed the squads since the last deployment, so the record must equal what is computed
    // now.
    for (int32_t i = 0; i < state.GetSquadCount(); ++i)
    {
        const CampaignSquad& squad = *state.GetSquad(i);
        CampaignSquadStats stats;
        squad.ComputeStats(stats);
        for (size_t stat = 0; stat < stats.stats.size(); ++stat)
        {
            EXPECT_EQ(squad.GetDeployedStats().stats[stat].add, stats.stats[stat].add)
                << "squad " << i << " stat " << stat;
        }
        for (uint32_t category = 0; category < AttributePoints::kCategoryCount; ++category)
        {
            EXPECT_EQ(squad.GetDeployedAttributePoints().Get(category),
                      squad.GetSpentAttributePoints(category));
        }
    }

    // Skipping the scripts leaves the dropped wargear; the manager's end of the mission
    // collects it.
    state.AddDroppedWargear(pauldron);
    state.OnMissionOver(true);
    EXPECT_EQ(state.GetDroppedWargear().size(), 1u);
    // The listener goes even when the scripts are skipped.
    EXPECT_FALSE(inPlay.events.HasListener(&state));
    const int32_t pickups = state.GetTotalWargearPickupsCount();
    // Switched off before the manager ends the mission, so that the test doesn't depend on saving.
    CampaignManager::Instance()->SetSaveEnabled(false);
    CampaignManager::Instance()->OnMissionOver();
    EXPECT_TRUE(state.GetDroppedWargear().empty());
    // The last step left the list empty, so the one piece added after it is the only pickup.
    EXPECT_EQ(state.GetTotalWargearPickupsCount(), pickups + 1);

    // The manager hands a deployment to its current state.
    const int32_t deployedToday = state.GetDeploymentsToday();
    CampaignManager::Instance()->OnDeploy(true);
    EXPECT_EQ(state.GetDeploymentsToday(), deployedToday + 1);
    EXPECT_TRUE(inPlay.events.HasListener(&state));
    // Stops the state listening while the event system still exists. inPlay ends with the test
    // body, and the manager with its state only afterwards in TearDown.
    state.OnMissionOver(true);
}

// A state that goes while its mission runs (a save opened over it) leaves no listener behind.
TEST(CampaignDeployListenerTest, AStateDestroyedInPlayStopsListening)
{
    // No fixture and no manager here: the state is owned by the test, which can therefore destroy
    // it at a chosen moment.
    GameEventSys events;
    GameEventSys::SetInstance(&events);
    auto state = std::make_unique<CampaignState>(nullptr, nullptr, true);
    state->OnDeploy(false);
    ASSERT_TRUE(events.HasListener(state.get()));
    // Kept only as a key for the lookup after the reset; it must not be dereferenced then.
    const CampaignState* gone = state.get();
    // The event system must still be the current instance at this point, since the check is that
    // the state's destruction takes it off the list.
    state.reset();
    EXPECT_FALSE(events.HasListener(gone));
    GameEventSys::SetInstance(nullptr);
}

// ---- Weather and atmosphere -------------------------------------------------------------------

TEST_F(CampaignDeployTest, WeatherAndAtmosphereFollowTheVyrmidRating)
{
    CampaignState& state = Load();
    // Works as EventsInPlay above does: the setup is the current one exactly as long as this
    // object lives.
    struct SetupInPlay
    {
        SetupInPlay() { ModSetup::SetInstance(&setup); }
        ~SetupInPlay() { ModSetup::SetInstance(nullptr); }
        ModSetup setup;
    } inPlay;
    inPlay.setup.SetScenarioNames("ridge", u"Ridge");
    // Empty files will do, as only their presence matters. There is none for "_A" or "_VYR_02",
    // which gives the cases below their load failures.
    for (const char* postfix : {"_VYR_01", "_B", "_C"})
    {
        m_folder.Write(std::string("MAPS/Atmospheres/ridge") + postfix + ".atmospherepreset", "");
    }
    char buffer[128] = {};
    EXPECT_EQ(state.GetCurrentWeatherLevel(), 0);  // nothing deployed
    EXPECT_FALSE(state.GetMissionAtmosphere(buffer, sizeof(buffer)));

    state.SetCurrentMission(1);
    CampaignLocation* location = state.GetCurrentMission()->GetLocation();
    CampaignPlanet* planet = location->GetParent();
    // The level is the number of thresholds the rating exceeds, and reaching one isn't enough: 5
    // gives 0, 6 and 20 give 1, 21 gives 2.
    location->weatherThresholds = {5, 20};
    location->weatherPostfixes = {};
    for (const char* postfix : {"_A", "_B", "_C"})
    {
        CampaignText text{};
        std::snprintf(text.data(), text.size(), "%s", postfix);
        location->weatherPostfixes.push_back(text);
    }
    // Picks the postfix when no valid index is chosen: 4 mod 3 is 1, which is "_B".
    location->deployCount = 4;
    struct Case
    {
        int32_t rating;
        int32_t chosen;
        bool withPostfixes;
        int32_t level;
        const char* path;  // "" when there is none
        const char* trace;
    };
    // At level 0 the postfix list decides. A chosen index within it wins, so 2 gives "_C"; 3 is
    // past the end and falls back to the deployment count. From level 1 on, the file is named
    // after the level and the list isn't needed, as the row with rating 20 shows.
    const Case cases[] = {
        {5, -1, true, 0, "DATA:MAPS/Atmospheres/ridge_B.atmospherepreset", ""},  // 4 mod 3
        {0, 2, true, 0, "DATA:MAPS/Atmospheres/ridge_C.atmospherepreset", ""},
        {0, 3, true, 0, "DATA:MAPS/Atmospheres/ridge_B.atmospherepreset", ""},  // outside
        {0, 0, true, 0, "", "Failed to load atmosphere: DATA:MAPS/Atmospheres/ridge_A"},
        {0, -1, false, 0, "", "No valid atmosphere postfix found"},
        {6, -1, true, 1, "DATA:MAPS/Atmospheres/ridge_VYR_01.atmospherepreset", ""},
        {20, -1, false, 1, "DATA:MAPS/Atmospheres/ridge_VYR_01.atmospherepreset", ""},
        {21, -1, true, 2, "", "Failed to load atmosphere: DATA:MAPS/Atmospheres/ridge_VYR_02"},
    };
    // A copy, because the loop empties the location's own list in some cases and has to restore it
    // in others.
    const std::vector<CampaignText> postfixes = location->weatherPostfixes;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "rating " << c.rating << " chosen " << c.chosen);
        planet->vyrmidRating = c.rating;
        location->chosenPostfixIndex = c.chosen;
        location->weatherPostfixes = c.withPostfixes ? postfixes : std::vector<CampaignText>{};
        EXPECT_EQ(state.GetCurrentWeatherLevel(), c.level);
        testsupport::TraceCapture trace("CAMPAIGNSTATE: ");
        // Cleared so that a path left by an earlier case can't pass for this one's result.
        buffer[0] = '\0';
        const bool found = state.GetMissionAtmosphere(buffer, sizeof(buffer));
        EXPECT_EQ(found, c.path[0] != '\0');
        if (found)
        {
            EXPECT_STREQ(buffer, c.path);
        }
        EXPECT_EQ(trace.Count(c.trace), c.trace[0] != '\0' ? 1u : 0u);
    }
    // The path is cut to the buffer, and a cut path names no file.
    planet->vyrmidRating = 6;
    // Room for 11 characters and the terminator. Rating 6 leads to "_VYR_01", a file that exists,
    // so the failure comes from the cut alone. The cut path still stands in the buffer afterwards,
    // so callers must go by the return value.
    char small[12] = {};
    EXPECT_FALSE(state.GetMissionAtmosphere(small, sizeof(small)));
    EXPECT_STREQ(small, "DATA:MAPS/A");
}
}  // namespace
