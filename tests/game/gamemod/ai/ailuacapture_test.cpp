// The scripts' economy and capture-point questions ("AIUtil"'s resource functions and the
// library "AICapture") in a host's own state, over a small world of the sample content: the
// host's keep, its rifle line and two neutral strategic points. Each function's answer for a
// missing or gone object and its message for a bad argument, one table per library; the
// capture requests' options.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "aisampleworld.h"
#include "aitestsupport.h"
#include "engine/corvane/entity/entity.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aicapturepoint.h"
#include "game/gamemod/ai/aicapturepointregistry.h"
#include "game/gamemod/ai/aicapturetask.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/veskhandletable.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"

namespace
{
using aitest::SampleWorld;

// A call and what it gives: the result as tostring shows it, or the start of the error text.
struct Case
{
    const char* call;
    const char* result;
    // Null means the call must succeed and give the result. When it is set, the result is not
    // looked at, which is why those rows leave it empty.
    const char* error = nullptr;
};

// SetUp leaves a fixed cast of Lua globals for the tables: "ai", a live point "cp", a dead one
// "stale", a record outside the registry "loose", and "squad" with its outdated twin "oldsquad".
// Each table row is a Lua expression that Check runs in the host's state against these globals, so
// rows act on one shared state and their order counts.
class CaptureScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The entities and the squad are placed before the host starts, and its registries are
        // then expected to know them. From the host's keep the first point is 30 away and the
        // second, by 30 and 40, is 50 away.
        w.Spawn("ebps\\vendrake\\ashkeep", SampleWorld::kHost, {-100.0f, 0.0f, 0.0f});
        keep = w.Spawn("ebps\\vendrake\\ashkeep", SampleWorld::kEnemy, {100.0f, 0.0f, 0.0f});
        near = w.Spawn("ebps\\neutral\\strategic_point", Player::InvalidID, {-70.0f, 0.0f, 0.0f});
        gone = w.Spawn("ebps\\neutral\\strategic_point", Player::InvalidID, {-70.0f, 0.0f, 40.0f});
        Squad* line = w.MakeLine(SampleWorld::kHost, {-80.0f, 0.0f, 0.0f});
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the host
        // and the globals without checking them again.
        ASSERT_TRUE(w.ready && w.StartHost());
        ASSERT_TRUE(Run("ai = AIPlayer_GetLocal(" + std::to_string(SampleWorld::kHost) + ")"));
        AICapturePointRegistry& registry = *w.host->GetCapturePointRegistry();
        ASSERT_EQ(registry.GetPoints().GetCount(), 2u);
        // "cp" is taken by index 0 below and must be the nearer point, so its place in the
        // registry is checked first.
        ASSERT_EQ(registry.GetPoints().GetObjects()[0]->GetEntity(), near);
        // Both handles are fetched while both points are still registered. After the purge index 1
        // answers nil, and there would be no way to get the stale one.
        ASSERT_TRUE(
            Run("cp = AIResource_GetCapturePointAt(ai, 0) "
                "stale = AIResource_GetCapturePointAt(ai, 1)"));
        // The second point dies and its record goes: the script's handle names nothing.
        gone->ClearEntityFlag(Entity::EF_Alive);
        // Clearing the alive flag alone leaves the record in place; the purge drops it. From here
        // on the registry holds one point, the total the tables expect.
        registry.Purge();
        // A record of an entity that is no strategic point (no strategic point extension).
        loose = std::make_unique<AICapturePoint>(nullptr, *keep, w.host.get(), nullptr);
        // The record is built on the keep and owned by the fixture, not by the registry, so it is
        // a live handle that the registry's counts leave out.
        Set("loose", loose.get());
        // "oldsquad": a squad handle whose record has gone; "squad" the record's new one.
        AISquad* squad = w.Registry().FindBySquadID(line->GetID());
        ASSERT_NE(squad, nullptr);
        Set("squad", squad);
        ASSERT_TRUE(Run("oldsquad = squad"));
        // Releasing ends the handle but not the AISquad, which is pushed again right below.
        // "oldsquad" still holds the old handle, so the tables can tell a gone handle from a nil
        // one and from a good one.
        VeskHandleTable<AISquad>::Instance().Release(squad);
        Set("squad", squad);
    }

    template <class T>
    void Set(const char* name, T* value)
    {
        // The push leaves the handle on the Lua stack and lua_setglobal pops it, so the stack is
        // as high after the call as before.
        lua_State* state = w.host->GetState()->GetState();
        LuaBinding::ParmTraits<T*>::Push(value, state);
        lua_setglobal(state, name);
    }
    bool Run(const std::string& text)
    {
        // A failure is reported here with the script and Lua's own message; the returned flag lets
        // SetUp and the tests stop on it through ASSERT_TRUE.
        const bool ran = w.host->GetState()->RunString(text.c_str(), false);
        EXPECT_TRUE(ran) << text << ": " << w.host->GetState()->GetLastError();
        return ran;
    }
    void Check(const Case& c)
    {
        Velloc& state = *w.host->GetState();
        // The extra parentheses make a call without results nil.
        const std::string expression = std::string("(") + c.call + ")";
        if (c.error == nullptr)
        {
            // Results are compared as text, so numbers, booleans and nil all fit the one string
            // field of a row.
            EXPECT_EQ(aitest::Evaluate(state, expression), c.result) << c.call;
            return;
        }
        // A bracketed expression is not a statement in Lua, so it is assigned to a global to make
        // it run. The expected message may stand anywhere in the error, so whatever Lua puts
        // before or after it does not matter.
        const std::string error = aitest::RunError(state, "result = " + expression);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
    }

    // Declared first and so destroyed last: the loose record, which was built with the host and
    // the keep, goes before the world they live in.
    SampleWorld w{"ailuacapture"};
    Entity* keep = nullptr;
    Entity* near = nullptr;
    Entity* gone = nullptr;
    std::unique_ptr<AICapturePoint> loose;
};

TEST_F(CaptureScriptTest, ResourceFunctions)
{
    // The priority rows depend on their order. After the clear the maximum is 0, setting -2 leaves
    // it at 0, and 4.5 then raises it to 4.5. Type 3 equals CPT_INVALID, so the number and the
    // name are refused with the same message. 0/0 is a number to Lua but not a valid float
    // argument. A population kind of 2 is merely unknown and answers 0, while -1 cannot be an
    // unsigned int and is an error.
    const Case cases[] = {
        // The registry and its types.
        {"AIResource_GetCapturePointsTotal(ai)", "1"},
        {"AIResource_GetCapturePointsTotalOfType(ai, CPT_RequisitionPoint)", "1"},
        {"AIResource_GetCapturePointsTotalOfType(ai, CPT_VictoryPoint)", "0"},
        {"AIResource_GetCapturePointsTotalOfType(ai, 3)", "", "Capture Type out of range."},
        {"AIResource_GetNumOwnedCapturePointsOfType(ai, CPT_INVALID)", "",
         "Capture Type out of range."},
        {"AIResource_GetNumOwnedCapturePointsOfType(ai, CPT_RequisitionPoint)", "0"},
        {"AIResource_GetNumOwnedCapturePoints(ai)", "0"},
        {"AIResource_GetNumSecuredCapturePoints(ai)", "0"},
        {"AIResource_GetVictoryPointTotal(ai)", "0"},
        {"AIResource_GetVictoryPointsOwnedBy(ai, TEAM_NEUTRAL)", "0"},
        {"AIResource_GetCapturePointAt(ai, 1)", "nil"},  // the index of the total
        {"AIResource_GetCapturePointID(ai, stale)", "",
         "Invalid AICapturePoint in AIResource_GetCapturePointID."},
        {"AIResource_GetCapturePointID(ai, nil)", "",
         "Invalid AICapturePoint in AIResource_GetCapturePointID."},
        {"AIResource_GetCapturePointAddOnCount(ai, nil)", "",
         "Invalid AICapturePoint in AIResource_GetCapturePointAddOnCount."},
        {"AIResource_GetCapturePointAddOnCount(ai, cp)", "0"},
        {"AIResource_GetCapturePointAddOnCount(ai, loose)", "0"},
        {"AIResource_GetCapturePointName(cp)", "ebps\\neutral\\strategic_point"},
        {"AIResource_GetCapturePointName(stale)", "unknown"},
        {"AIResource_GetCapturePointName(nil)", "unknown"},
        {"AIResource_SetCapturePointPriority(ai, stale, 3)", "nil"},
        {"AIResource_SetCapturePointPriority(ai, cp, 0/0)", "",
         "Invalid parameter 3 (type expected=float, received=number)"},
        // Priorities: the largest, never below 0.
        {"AIResource_ClearCapturePointPriorities(ai)", "nil"},
        {"AIResource_GetMaxCapturePointPriority(ai)", "0"},
        {"AIResource_SetCapturePointPriority(ai, cp, -2)", "nil"},
        {"AIResource_GetMaxCapturePointPriority(ai)", "0"},
        {"AIResource_SetCapturePointPriority(ai, cp, 4.5)", "nil"},
        {"AIResource_GetMaxCapturePointPriority(ai)", "4.5"},
        // Squads.
        {"AIResource_GetNumCapturers(ai)", "1"},
        {"AIResource_GetNumCapturers(nil)", "", "AIPlayer* cannot be nil!"},
        {"AIResource_GetNumUnconsciousSquads(ai)", "0"},
        {"AIResource_GetUnconsciousSquad(ai)", "nil"},
        {"AIResource_GetResurrectSquadCost(oldsquad)", "",
         "AISquad is NULL in AIResource_GetResurrectSquadCost."},
        {"AIResource_GetResurrectSquadCost(squad).requisition", "0"},
        {"AIResource_GetResurrectSquadCost(nil)", "",
         "AISquad is NULL in AIResource_GetResurrectSquadCost."},
        {"AIResource_GetResurrectDepreciationProgress(oldsquad)", "",
         "AISquad is NULL or invalid in AIResource_GetResurrectDepreciationProgress."},
        {"AIResource_GetResurrectDepreciationProgress(squad)", "0"},
        {"AIResource_GetResurrectDepreciationProgress(nil)", "",
         "AISquad is NULL or invalid in AIResource_GetResurrectDepreciationProgress."},
        // Resources and population; kinds out of range answer 0.
        {"AIResource_GetResourceRate(ai, 9)", "0"},
        {"AIResource_GetCurrentPopulation(ai, 2)", "0"},
        {"AIResource_GetMaxPopulation(ai, 7)", "0"},
        {"AIResource_GetCurrentPopulation(ai, CT_Personnel) > 0", "true"},
        {"AIResource_GetCurrentResources(ai).requisition >= 0", "true"},
        {"AIResource_GetCurrentPopulation(ai, -1)", "",
         "Invalid parameter 2 (type expected=unsigned int"},
    };
    for (const Case& c : cases)
    {
        Check(c);
    }
    // The entity's ID is known only at run time, so this row stands outside the table. A Case
    // keeps just the pointer, so the string has to live until Check returns.
    const std::string id = std::to_string(near->GetID());
    Check({"AIResource_GetCapturePointID(ai, cp)", id.c_str()});
}

TEST_F(CaptureScriptTest, CaptureLibrary)
{
    // The first row joins the four constants as text, so "0123" means 0, 1, 2 and 3 in that order;
    // the type rows further down rest on it, 1 for the requisition point and 3 for the loose
    // record. Likewise 10000 is the neutral team, the answer when nobody is capturing. The last
    // rows run in order: one point gets priority 2 and is counted, then the clear takes the count
    // back to 0.
    const Case cases[] = {
        {"CPT_PowerPoint .. CPT_RequisitionPoint .. CPT_VictoryPoint .. CPT_INVALID", "0123"},
        {"TEAM_NEUTRAL", "10000"},
        {"Capture_IsCapturePointValid(cp)", "true"},
        {"Capture_IsCapturePointValid(stale)", "false"},
        {"Capture_IsCapturePointValid(nil)", "", "AICapturePoint NULL"},
        {"Capture_GetCapturePointType(cp)", "1"},
        {"Capture_GetCapturePointType(loose)", "3"},
        {"Capture_GetCapturePointType(stale)", "", "AICapturePoint not valid"},
        {"Capture_GetResourceMax(cp).requisition", "5000"},
        {"Capture_GetResourceMax(loose).requisition", "0"},
        {"Capture_GetCurrentResourcePerTick(cp).requisition > 0", "true"},
        {"Capture_GetCurrentResourcePerTick(stale)", "", "AICapturePoint not valid"},
        {"Capture_GetCapturePointDistanceToBase(ai, cp) > 0", "true"},
        {"Capture_GetCapturePointDistanceToBase(nil, cp)", "", "AIPlayer not valid"},
        // Nobody owns or captures the point; a record without the extension answers so too.
        {"Capture_AlreadyCapturedByUs(ai, cp)", "false"},
        {"Capture_BeingCapturedByTeammate(ai, cp)", "false"},
        {"Capture_CapturingTeam(ai, cp)", "10000"},
        {"Capture_AlreadyCapturedByUs(ai, loose)", "false"},
        {"Capture_BeingCapturedByTeammate(ai, loose)", "false"},
        {"Capture_CapturingTeam(ai, loose)", "10000"},
        {"Capture_CapturingTeam(ai, stale)", "", "AICapturePoint not valid"},
        {"Capture_CapturingTeam(nil, cp)", "", "AIPlayer not valid"},
        // Without victory points on the map the share is 0.
        {"Capture_GetVictoryPointPercentage(ai)", "0"},
        {"AIResource_SetCapturePointPriority(ai, cp, 2)", "nil"},
        {"Capture_GetNumPriorityCapturePoints(ai)", "1"},
        {"AIResource_ClearCapturePointPriorities(ai)", "nil"},
        {"Capture_GetNumPriorityCapturePoints(ai)", "0"},
    };
    for (const Case& c : cases)
    {
        Check(c);
    }
    // Taken by the host's player: captured by us.
    GetEntityStrategicPointExt(near)->InstantCapture(w.host->GetPlayer());
    // These checks come after the table because its rows need the point to be unowned. The capture
    // goes straight to the strategic point extension, and the script functions give the new owner
    // at once, without a simulation step in between.
    Check({"Capture_AlreadyCapturedByUs(ai, cp)", "true"});
    Check({"AIResource_GetNumOwnedCapturePointsOfType(ai, CPT_RequisitionPoint)", "1"});
    Check({"AIResource_GetNumOwnedCapturePoints(ai)", "1"});
}

TEST_F(CaptureScriptTest, CaptureRequestsAndTheirOptions)
{
    // The third argument is the task's base priority, 12 for the first request. The first passes
    // an empty option table and the second sets two weights, so the two tasks show the defaults
    // next to the overrides.
    ASSERT_TRUE(
        Run("Request_Capture(ai, 4, 12, {}) "
            "Request_Capture(ai, 4, 13, { mult_dist_to_capturer = 5, score_inertia = 3 })"
            " Request_ImmobileCombat(ai, 5, 1)"));
    // Each request adds one task, and the list keeps the order of the requests, which the indices
    // below rely on.
    const auto& tasks = w.host->GetTasks();
    ASSERT_EQ(tasks.size(), 3u);
    // The list holds tasks by their base type. The cast gives null for another kind of task, so
    // both pointers are checked before their weights are read.
    const auto* plain = dynamic_cast<const AICaptureTask*>(tasks[0].task.get());
    const auto* weighted = dynamic_cast<const AICaptureTask*>(tasks[1].task.get());
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(weighted, nullptr);
    // Options missing from the table keep their defaults, 0 for the distance to the capturer and 2
    // for the inertia.
    EXPECT_EQ(plain->GetWeights().distanceToCapturer, 0.0f);
    EXPECT_EQ(plain->GetWeights().inertia, 2.0f);
    EXPECT_EQ(plain->GetBasePriority(), 12.0f);
    EXPECT_EQ(weighted->GetWeights().distanceToCapturer, 5.0f);
    EXPECT_EQ(weighted->GetWeights().inertia, 3.0f);
    EXPECT_EQ(tasks[2].task->GetTaskType(), AITask::TASK_ImmobileCombat);
    // The two counts are joined as text: 2 capture tasks and 1 immobile combat task give "21".
    Check({"Task_Count(ai, TASK_Capture) .. Task_Count(ai, TASK_ImmobileCombat)", "21"});
    // No capture task has been given a point yet, so both count as empty.
    Check({"Task_CountEmpty(ai, TASK_Capture, AI_CapturePoint)", "2"});
    // 1/0 is infinity, which Lua itself treats as a number; the option check refuses it as well,
    // so an infinite weight does not reach a task's score.
    Check({"Request_Capture(ai, 4, 1, { score_inertia = 1/0 })", "",
           "Request_Capture: score_inertia is not a number"});
    // The option table may be empty but not left out: three arguments are refused, where the first
    // request above passes {}.
    Check({"Request_Capture(ai, 4, 1)", "", "Invalid number of parameters"});
}
}  // namespace
