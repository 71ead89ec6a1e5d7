// The campaign's day cycle: missions placed on the current planet's free locations, goals
// offered, completed and expired, missions expired at the end of a day, events triggered on
// the planets and the savior points of held territory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaigntestsupport.h"
#include "engine/util/random.h"
#include "game/gamemod/campaign/campaignevent.h"
#include "game/gamemod/campaign/campaigngoal.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignstate.h"

namespace
{
constexpr const char* kCampaign = "tc";

// A campaign "tc" with one planet "Cinder" of three locations: "Ridge" and "Quarry" open,
// "Vault" locked.
class CampaignDaysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sample.IsLoaded());
        ASSERT_TRUE(m_data.IsMounted());
        Write("planets.lua", R"(planets = { { id = "Cinder", locations = {
  { id = "Ridge" }, { id = "Quarry" }, { id = "Vault", initially_locked = true } } } })");
    }

    void Write(const std::string& file, const std::string& text) const
    {
        m_data.Write(std::string("campaign/") + kCampaign + "/" + file, text);
    }
    // A mission script that is always valid.
    void WriteMission(const std::string& name, const std::string& fields,
                      const std::string& functions = {}) const
    {
        Write("missions/" + name + ".lua", name + " = { quest_type = 'scripted', " + fields +
                                               " }\nfunction " + name +
                                               ".IsValid() return true end\n" + functions);
    }
    void WriteGoal(const std::string& name, const std::string& fields,
                   const std::string& functions) const
    {
        Write("goals/" + name + ".lua", name + " = { " + fields + " }\nfunction " + name +
                                            ".IsValid() return true end\n" + functions);
    }

    // A new state of the campaign on its first planet (day 1 begun).
    std::unique_ptr<CampaignState> Start(Random& random) const
    {
        auto state = std::make_unique<CampaignState>(nullptr, &random, true);
        state->SetCampaignId(kCampaign);
        state->LoadCampaignPlanets(kCampaign);
        state->ChangePlanet(0);
        return state;
    }
    // Ends the day and begins the next one.
    static void EndDay(CampaignState& state)
    {
        EXPECT_EQ(state.EndOfDay(), CampaignState::kDayStateMiddle);
    }
    static std::vector<std::string> Placed(const CampaignState& state)
    {
        std::vector<std::string> out;
        for (const auto& location : state.GetPlanet(0)->locations)
        {
            const CampaignMission* mission = location->GetMission();
            out.push_back(mission != nullptr ? mission->GetId() : "");
        }
        return out;
    }

    testsupport::SampleCampaignData m_sample;
    testsupport::CampaignDataFolder m_data;
};
}  // namespace

TEST_F(CampaignDaysTest, FirstDayFillsOnlyFreeUnlockedLocations)
{
    WriteMission("m1", "");
    Random random(7);
    auto state = Start(random);
    EXPECT_EQ(state->GetDay(), 1);
    EXPECT_EQ(state->GetDayState(), CampaignState::kDayStateMiddle);
    EXPECT_EQ(state->GetDeployCountRemaining(), 1);
    EXPECT_EQ(state->GetPlanet(0)->visitCount, 1);
    // One candidate, two free locations: only the first gets it; the locked one never.
    EXPECT_EQ(Placed(*state), (std::vector<std::string>{"m1", "", ""}));
    EXPECT_TRUE(state->GetPlanet(0)->locations[0]->discovered);

    // While a deployment remains the day goes on and nothing is placed again.
    state->Update();
    EXPECT_EQ(state->GetDay(), 1);
    EXPECT_EQ(Placed(*state), (std::vector<std::string>{"m1", "", ""}));
}

TEST_F(CampaignDaysTest, ImmediateActivationTakesLockedOrHeldLocations)
{
    WriteMission("m1", "");
    WriteMission("m2", "", "function m2.GetImmediateActivationLocation() return 'vault' end\n");
    WriteMission("m3", "", "function m3.IsValid() return false end\n");
    Random random(3);
    auto state = Start(random);
    // m2 goes to its own (locked) location; m3 is not valid; m1 fills the first free one.
    EXPECT_EQ(Placed(*state), (std::vector<std::string>{"m1", "", "m2"}));
}

TEST_F(CampaignDaysTest, SameSeedPlacesTheSameMissions)
{
    for (const char* name : {"m1", "m2", "m3", "m4", "m5", "m6"})
    {
        WriteMission(name, "");
    }
    for (const uint32_t seed : {0u, 11u, 12345u})
    {
        Random a(seed);
        Random b(seed);
        auto first = Start(a);
        auto second = Start(b);
        EXPECT_EQ(Placed(*first), Placed(*second)) << seed;
        EXPECT_EQ(a.GetIndex(), b.GetIndex());
        EXPECT_NE(Placed(*first)[0], "");
        EXPECT_NE(Placed(*first)[1], "");
        EXPECT_NE(Placed(*first)[0], Placed(*first)[1]);
    }
}

TEST_F(CampaignDaysTest, MissionExpiry)
{
    struct Case
    {
        int daysTillExpiry;
        int daysEnded;
        bool expired;
    };
    for (const Case& c : {Case{0, 1, false}, Case{0, 5, false}, Case{1, 1, true}, Case{2, 1, false},
                          Case{2, 2, true}})
    {
        WriteMission("m1", "days_till_expiry = " + std::to_string(c.daysTillExpiry));
        Random random(5);
        auto state = Start(random);
        ASSERT_EQ(Placed(*state)[0], "m1");
        for (int day = 0; day < c.daysEnded; ++day)
        {
            EndDay(*state);
        }
        const std::string label =
            std::to_string(c.daysTillExpiry) + " after " + std::to_string(c.daysEnded);
        EXPECT_EQ(state->GetDay(), 1 + c.daysEnded) << label;
        EXPECT_EQ(state->IsMissionExpired("m1"), c.expired) << label;
        // An expired mission is never placed again.
        EXPECT_EQ(Placed(*state)[0], c.expired ? "" : "m1") << label;
    }
}

TEST_F(CampaignDaysTest, GoalsCompleteAndExpire)
{
    struct Case
    {
        const char* fields;
        const char* functions;
        int daysEnded;
        bool completed;
        bool expired;
    };
    const Case cases[] = {
        // No progress functions: 0 is at least 0, so it completes on the next update.
        {"", "", 0, true, false},
        {"",
         "function g1.Goal_GetObjectiveProgress() return 1 end\n"
         "function g1.Goal_GetObjectiveTotal() return 3 end\n",
         0, false, false},
        {"days_till_expiry = 0", "function g1.Goal_GetObjectiveTotal() return 3 end\n", 4, false,
         false},
        {"days_till_expiry = 1", "function g1.Goal_GetObjectiveTotal() return 3 end\n", 1, false,
         true},
    };
    for (const Case& c : cases)
    {
        WriteGoal("g1", c.fields, c.functions);
        Random random(9);
        auto state = Start(random);
        ASSERT_EQ(state->GetGoalCount(), 1) << c.functions;
        EXPECT_EQ(state->GetGoal(0)->GetDayAssigned(), 0);
        for (int day = 0; day < c.daysEnded; ++day)
        {
            EndDay(*state);
        }
        state->Update();
        EXPECT_EQ(state->IsGoalCompleted("g1"), c.completed) << c.fields << c.functions;
        EXPECT_EQ(state->IsGoalExpired("g1"), c.expired) << c.fields << c.functions;
        // A finished goal is not offered again.
        EXPECT_EQ(state->GetGoalCount(), c.completed || c.expired ? 0 : 1);
    }
}

TEST_F(CampaignDaysTest, EventsRunOncePerPlanetUntilUsedUp)
{
    Write("events/e1.lua",
          "e1 = { max_repeat_count = 0 }\n"
          "function e1.MustExecuteNow() return true end\n"
          "function e1.Execute() e1.runs = (e1.runs or 0) + 1 end\n");
    Random random(1);
    auto state = Start(random);
    EndDay(*state);
    ASSERT_EQ(state->GetEventCount(), 1);
    EXPECT_EQ(state->GetEvent(0)->CountExecutions("Cinder"), 1);
    // Executed once with a limit of 0: used up, never run again.
    EndDay(*state);
    EXPECT_EQ(state->GetEvent(0)->CountExecutions("Cinder"), 1);
}

TEST_F(CampaignDaysTest, EndOfDayPaysForTerritoryAndExpiredMissions)
{
    Write("campaign_description.lua", R"(campaign_description = {
  savior_bonus = { secured_stratagem = 2, secured_territory = 2.5, vyrmid_rating = 0.5,
                   mission_expiry = 3, defense_mission_expiry = 4 },
  warrior_bonus = { assassinate_mission_expiry = 7 } })");
    // Ridge is held whole (a secured territory), Quarry in part, Vault has no stratagems.
    Write("planets.lua", R"(planets = { { id = "Cinder", locations = {
  { id = "Ridge", stratagems = { { ebp = "ebps\\neutral\\strategic_point", owner = "self" },
                                 { ebp = "ebps\\neutral\\strategic_point", owner = "self" } } },
  { id = "Quarry", stratagems = { { ebp = "ebps\\neutral\\strategic_point", owner = "self" },
                                  { ebp = "ebps\\neutral\\strategic_point", owner = "enemy" } } },
  { id = "Vault" } } } })");
    Write("missions/m1.lua",
          "m1 = { quest_type = 'defend', days_till_expiry = 1 }\n"
          "function m1.IsValid() return true end\n");
    Write("missions/m2.lua",
          "m2 = { quest_type = 'assassinate', days_till_expiry = 1 }\n"
          "function m2.IsValid() return true end\n");
    Random random(2);
    CampaignState state(nullptr, &random, true);
    state.SetCampaignId(kCampaign);
    state.LoadCampaignDescription(kCampaign);
    state.LoadCampaignPlanets(kCampaign);
    ASSERT_NE(state.GetCampaignRecord(), nullptr);
    state.ChangePlanet(0);
    state.GetPlanet(0)->vyrmidRating = 3;
    ASSERT_EQ(state.GetActiveMissionCount(), 2);

    EndDay(state);
    // Territory: 3 stratagems x 2 + trunc(1 x 2.5) + trunc(3 x 0.5) = 6 + 2 + 1.
    // Expiry: defend 4 + 3, assassinate 3 (savior) and 7 (warrior).
    EXPECT_EQ(state.GetSaviorPoints(), 9 + 7 + 3);
    EXPECT_EQ(state.GetWarriorPoints(), 7);
    EXPECT_EQ(state.GetExpiredMissions().size(), 2u);
}

TEST_F(CampaignDaysTest, ForcePopulateReplacesTheLocationsMission)
{
    WriteMission("m1", "");
    // Never offered by the day cycle, only placed by hand.
    WriteMission("cheat_run", "", "function cheat_run.IsValid() return false end\n");
    Random random(4);
    auto state = Start(random);
    ASSERT_EQ(Placed(*state)[0], "m1");
    struct Case
    {
        const char* mission;
        const char* location;
    };
    // Nothing happens for missing texts, an unknown location or an unknown mission.
    for (const Case& c : {Case{nullptr, "Ridge"}, Case{"cheat_run", ""},
                          Case{"cheat_run", "Nowhere"}, Case{"no_such", "Ridge"}})
    {
        state->ForcePopulateMission(c.mission, c.location, true);
        EXPECT_EQ(Placed(*state), (std::vector<std::string>{"m1", "", ""}));
    }
    state->ForcePopulateMission("CHEAT_RUN", "ridge", true);
    ASSERT_NE(state->FindMission("cheat_run"), nullptr);
    EXPECT_EQ(state->GetPlanet(0)->locations[0]->GetMission(), state->FindMission("cheat_run"));
    EXPECT_TRUE(state->FindMission("cheat_run")->IsPopulatedByCheat());
    state->ForcePopulateMission("m1", "Vault", false);
    EXPECT_FALSE(state->FindMission("m1")->IsPopulatedByCheat());
    EXPECT_EQ(state->GetActiveMissionCount(), 2);
}

TEST_F(CampaignDaysTest, RandomEventsGiveEachPlanetOneValidEventAlike)
{
    Write("planets.lua", R"(planets = { { id = "Cinder", locations = { { id = "Ridge" } } },
  { id = "Slate", locations = { { id = "Quarry" } } },
  { id = "Ember", locations = { { id = "Vault" } } } })");
    for (const char* name : {"e1", "e2", "e3"})
    {
        Write(std::string("events/") + name + ".lua",
              std::string(name) + " = { max_repeat_count = -1 }\nfunction " + name +
                  ".IsValid() return true end\n");
    }
    Write("events/e4.lua", "e4 = {}\nfunction e4.IsValid() return false end\n");
    // The executions of each event on each planet after three days.
    auto run = [this](uint32_t seed)
    {
        Random random(seed);
        auto state = Start(random);
        for (int day = 0; day < 3; ++day)
        {
            EndDay(*state);
        }
        std::vector<int32_t> counts;
        int32_t total = 0;
        for (const char* name : {"e1", "e2", "e3", "e4"})
        {
            const CampaignEvent* event = state->FindEvent(name);
            for (const char* planet : {"Cinder", "Slate", "Ember"})
            {
                counts.push_back(event != nullptr ? event->CountExecutions(planet) : 0);
                total += counts.back();
            }
        }
        EXPECT_EQ(state->FindEvent("e4"), nullptr);  // never valid, never loaded
        EXPECT_EQ(total, 9);                         // one event per planet per day
        return counts;
    };
    for (const uint32_t seed : {1u, 77u})
    {
        EXPECT_EQ(run(seed), run(seed)) << seed;
    }
}
