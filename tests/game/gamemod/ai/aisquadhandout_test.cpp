// The hand-out of the host's rifle lines in a small world of the sample content: lines that
// fight count as combatants (and so set the target cap), and a line whose combat task holds a
// listed target worth at least the new one less 10 stays with it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aisampleworld.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aicombattask.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"

namespace
{
using aitest::SampleWorld;
constexpr uint32_t kAttack = AISquadRegistry::MTARGET_Attack;

// The host's keep stands at x -100 and two enemy keeps at x 100, 80 apart in z. Each test adds its
// squads first and calls StartHost afterwards, so the host finds them in place when it starts.
class SquadHandOutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(w.ready);
        w.Spawn("ebps\\vendrake\\ashkeep", SampleWorld::kHost, {-100.0f, 0.0f, 0.0f});
        // IDs are kept and not entities, because PointOf looks up the host's statistics of a keep
        // by ID once the host has started.
        m_guarded =
            w.Spawn("ebps\\vendrake\\ashkeep", SampleWorld::kEnemy, {100.0f, 0.0f, 0.0f})->GetID();
        m_other =
            w.Spawn("ebps\\vendrake\\ashkeep", SampleWorld::kEnemy, {100.0f, 0.0f, 80.0f})->GetID();
    }
    AISquadRegistry& Registry() const { return w.Registry(); }

    SampleWorld w{"aisquadhandout"};
    uint32_t m_guarded = 0;
    uint32_t m_other = 0;
};

// The cap at difficulty 1 is the plain sum, 3 + 1 = 4. Difficulty 0 raises it to 6, while 2 and 3
// lower it to 2 and 1, so a higher number means fewer targets.
TEST_F(SquadHandOutTest, FightingLinesAreCombatantsThatSetTheCap)
{
    for (float z : {-10.0f, 0.0f, 10.0f})
    {
        w.MakeLine(SampleWorld::kHost, {-60.0f, 0.0f, z});
    }
    ASSERT_TRUE(w.StartHost());
    ASSERT_EQ(Registry().GetCombatantCount(), 3u);
    EXPECT_EQ(Registry().GetCandidates().size(), 3u);
    struct Case
    {
        int32_t difficulty;
        size_t cap;
    };
    // Base 3; a third of 3 combatants is 1.
    for (const Case& c : {Case{3, 1}, Case{2, 2}, Case{1, 4}, Case{0, 6}})
    {
        w.host->SetDifficulty(c.difficulty);
        EXPECT_EQ(Registry().GetTargetCap(kAttack), c.cap) << c.difficulty;
    }
}

// The line is made first but has the lowest priority, so it comes last. The mortar and the assault
// squad tie at 2.5 and keep the order they were made in; a sort that does not preserve ties would
// break this.
TEST_F(SquadHandOutTest, TheFreeSquadsComeByTheirPrioritiesEqualOnesInOrder)
{
    // Attack plus defend priority in the tuning: 2, 2.5 and 2.5.
    Squad* line = w.MakeLine(SampleWorld::kHost, {-60.0f, 0.0f, 0.0f});
    Squad* mortar =
        w.MakeSquad("sbps\\vendrake\\ember_mortar_team", "ebps\\vendrake\\ember_mortar_crew",
                    SampleWorld::kHost, {-60.0f, 0.0f, 10.0f}, 2);
    Squad* assault = w.MakeSquad("sbps\\vendrake\\cinder_assault", "ebps\\vendrake\\cinder_raider",
                                 SampleWorld::kHost, {-60.0f, 0.0f, -10.0f}, 2);
    ASSERT_TRUE(w.StartHost());
    std::vector<uint32_t> order;
    for (const AISquad* squad : Registry().GetCandidates())
    {
        order.push_back(squad->GetID());
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{mortar->GetID(), assault->GetID(), line->GetID()}));
}

TEST_F(SquadHandOutTest, ALineKeepsAListedTargetWorthTheNewOneLessTen)
{
    Squad* line = w.MakeLine(SampleWorld::kHost, {-60.0f, 0.0f, 0.0f});
    w.MakeLine(SampleWorld::kEnemy, {96.0f, 0.0f, 4.0f});  // the guard of the first keep
    ASSERT_TRUE(w.StartHost());
    AIStatsMilitaryPoint* guarded = w.PointOf(SampleWorld::kEnemy, m_guarded);
    AIStatsMilitaryPoint* other = w.PointOf(SampleWorld::kEnemy, m_other);
    ASSERT_NE(guarded, nullptr);
    ASSERT_NE(other, nullptr);
    AISquad* record = Registry().FindBySquadID(line->GetID());
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(Registry().GetCandidates(), std::vector<AISquad*>{record});
    AIClassRating forces;
    AIClassRating deaths;
    Registry().GetRatingsAtMilitaryPoint(*guarded, forces, deaths);
    ASSERT_GT(forces.GetTotalRangedDamage(), 0.0f) << "the guard stands at the keep";

    // The line's combat task holds the other keep.
    record->SetMilitaryTarget(other);
    // The task is given no target of its own, so the record's target has to be set before this
    // line; the check below confirms that the task took it over.
    AICombatTask task(w.host.get(), AICombatStyle{AICombatTask::COMBAT_Attack, 0, 0, 0}, record);
    ASSERT_EQ(task.GetTarget(), other);
    // Difficulty 0 has the highest cap, and both keeps must remain on the list after it is
    // applied.
    w.host->SetDifficulty(0);
    w.host->GetMilitary().advanceRatingPercentage = 0.0f;  // one line is enough anywhere
    struct Case
    {
        float otherImportance;
        AIStatsMilitaryPoint* given;
    };
    // Worth 40: it stays, and the other keep's first pass takes it there.
    for (const Case& c : {Case{40.0f, other}, Case{39.0f, guarded}})
    {
        SCOPED_TRACE(c.otherImportance);
        Registry().ClearTargets(kAttack);
        Registry().AddTarget(kAttack, guarded, 50.0f);
        Registry().AddTarget(kAttack, other, c.otherImportance);
        Registry().SortAndCapTargets(kAttack);
        // The pass before took the record off the free squads, so it is put back; with an empty
        // list there would be nothing to hand out.
        Registry().GetCandidates() = {record};
        Registry().SuggestSquadTargets();
        EXPECT_EQ(record->GetMilitaryTarget(), c.given);
        EXPECT_TRUE(Registry().GetCandidates().empty()) << "taken off the free squads";
    }
}

TEST_F(SquadHandOutTest, AnAttackOnASquadIsRecentForAsManyTicksAsAsked)
{
    Squad* line = w.MakeSquad("sbps\\vendrake\\cinder_assault", "ebps\\vendrake\\cinder_raider",
                              SampleWorld::kHost, {-60.0f, 0.0f, 0.0f}, 2);
    ASSERT_TRUE(w.StartHost());
    AISquad* record = Registry().FindBySquadID(line->GetID());
    ASSERT_NE(record, nullptr);
    SquadCombatBehaviourExt* behaviour = QuerySquadExt6(line);
    ASSERT_NE(behaviour, nullptr);
    Velloc& state = *w.host->GetState();
    LuaBinding::ParmTraits<AISquad*>::Push(record, state.GetState());
    // Makes the record a script global, which the calls below refer to by this name.
    lua_setglobal(state.GetState(), "line");
    // Runs the script function, stores its answer in a global and reads that back. Should the read
    // fail, the EXPECT reports it and the answer is false.
    const auto attacked = [&](unsigned ticks)
    {
        const std::string call =
            "result = AISquad_HasBeenAttacked(line, " + std::to_string(ticks) + ")";
        EXPECT_TRUE(state.RunString(call.c_str(), false)) << state.GetLastError();
        bool result = false;
        EXPECT_TRUE(state.GetBoolean("result", result));
        return result;
    };
    // Even a very wide window gives false, so a squad without an attack is not mistaken for one
    // attacked at an early tick.
    EXPECT_FALSE(attacked(100000)) << "never attacked";
    behaviour->StampBeAttacked();
    EXPECT_TRUE(attacked(0)) << "in the tick of the attack";
    // Only the tick is moved on; the world is not stepped. The attack is now 1 tick old, which is
    // outside a window of 0 and just inside a window of 1.
    w.world->SetTick(w.world->GetTick() + 1);
    EXPECT_FALSE(attacked(0));
    EXPECT_TRUE(attacked(1));
}
}  // namespace
