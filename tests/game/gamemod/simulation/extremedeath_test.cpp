/*
 * Checks how a list of actions is run by flags, with or without an owner, and what an extreme
 * death does to its victim before and besides running the actions of its kill record.
 * RecordingAction stands in for real actions and notes who it ran for and on what, so the tests
 * read its run list instead of looking for effects in the world. The list tests call the two
 * execute functions directly, while the fixture puts the same kind of action into a death table
 * and reaches it through RunExtremeDeath. Runs pile up within a test, so the expected sizes are
 * running totals.
 */
#include "game/gamemod/simulation/combat/extremedeath.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/propertybags/extremedeathextinfo.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;

// Records each run: the owner (none for a run on the target alone) and the target's object.
class RecordingAction final : public ActionInfo
{
public:
    struct Run
    {
        OwnerPointer::Kind ownerKind;
        uint32_t ownerID;
        uint32_t targetID;
    };

    // The mask is compared bitwise with the flags of the call, so 1 and 2 are separate groups and
    // a call with flags 3 reaches both.
    explicit RecordingAction(uint32_t mask = 1) : m_mask(mask) {}
    bool Load(AttributesInterface&) override { return true; }
    uint32_t GetExecutionMask() const override { return m_mask; }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext&) const override
    {
        // The owner is stored as kind and id instead of as a pointer, so a run can be checked
        // without touching the owner again. Null is returned because there is no lasting action to
        // hand back.
        runs.push_back({owner.GetKind(), owner.GetID(), target.GetObjectID()});
        return nullptr;
    }
    std::unique_ptr<Action> ExecuteOnTarget(const Target& target) const override
    {
        // This overload receives no owner, so the run is marked OP_None with id 0, which lets a
        // test tell the two entry points apart.
        runs.push_back({OwnerPointer::OP_None, 0, target.GetObjectID()});
        return nullptr;
    }

    // Mutable because both execute methods are const in the interface and still have to append
    // here.
    mutable std::vector<Run> runs;

private:
    uint32_t m_mask;
};

Target EntityTarget(const Entity& entity)
{
    Target target;
    target.SetEntity(entity);
    return target;
}

TEST(ExecuteActionList, RunsForTheOwnerOrOnTheTargetUnderTheMatchingFlags)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* soldier = sim.blueprints.Make("soldier", {});
    Entity* owner = sim.Spawn(soldier, kPlayerA, 0.0f, 0.0f);
    Entity* victim = sim.Spawn(soldier, kEnemy, 1.0f, 0.0f);
    RecordingAction first(1);
    RecordingAction second(2);
    const ActionList list = {&first, &second};

    // The call reports true although only one of the two actions ran: 1 & 1 is 1, while 2 & 1 is
    // 0. One match in the list is enough.
    EXPECT_TRUE(ExecuteActionList(ActionExecuteContext(), list, ConstOwnerPointer(owner),
                                  EntityTarget(*victim), 1));
    ASSERT_EQ(first.runs.size(), 1u);
    EXPECT_EQ(first.runs[0].ownerKind, OwnerPointer::OP_Entity);
    EXPECT_EQ(first.runs[0].ownerID, owner->GetID());
    EXPECT_EQ(first.runs[0].targetID, victim->GetID());
    EXPECT_TRUE(second.runs.empty());  // mask 2 shares no bit with 1

    // Flags 3 reach both; without an owner each runs on the target alone.
    EXPECT_TRUE(ExecuteActionListOnTarget(list, EntityTarget(*victim)));
    ASSERT_EQ(second.runs.size(), 1u);
    EXPECT_EQ(second.runs[0].ownerKind, OwnerPointer::OP_None);
    EXPECT_EQ(first.runs.size(), 2u);

    // No target, or no flag in common: nothing runs.
    EXPECT_FALSE(ExecuteActionListOnTarget(list, Target()));
    // Flags 4 share no bit with mask 1 or mask 2, so the result is false even though owner and
    // target are both valid.
    EXPECT_FALSE(ExecuteActionList(ActionExecuteContext(), list, ConstOwnerPointer(owner),
                                   EntityTarget(*victim), 4));
    EXPECT_FALSE(ExecuteActionListOnTarget({}, EntityTarget(*victim)));
    // Two runs of the first action and one of the second, which shows that none of the three
    // refused calls added a run.
    EXPECT_EQ(first.runs.size() + second.runs.size(), 3u);
}

class RunExtremeDeathTest : public ::testing::Test
{
protected:
    // The kill id is an index into the table. With two slots, id 0 finds a record without actions,
    // id 1 an enabled record with the recording action, and id 2 lies just past the end. The table
    // keeps a plain pointer to the action, which lives in the same fixture.
    RunExtremeDeathTest()
    {
        info.tableOfDeath.resize(2);
        info.tableOfDeath[1].enabled = true;
        info.tableOfDeath[1].actionsToRun = {&action};
        victim = sim.Spawn(sim.blueprints.Make("soldier", {"combat_ext"}), kEnemy, 0.0f, 0.0f);
        killer = sim.Spawn(sim.blueprints.Make("slayer", {}), kPlayerA, 1.0f, 0.0f);
        // Turned on explicitly so that a later false from CombatExecutes can be put down to
        // RunExtremeDeath and not to the starting state.
        victim->GetController()->EnableExtensionExecute(EXTID_Combat);
    }

    bool CombatExecutes() const
    {
        return victim->GetController()->IsExtensionExecuteEnabled(EXTID_Combat);
    }

    simtest::SimWorld sim;
    RecordingAction action;
    ExtremeDeathExtInfo info;
    Entity* victim = nullptr;
    Entity* killer = nullptr;
};

TEST_F(RunExtremeDeathTest, StopsTheVictimFightingAndRunsTheKillsActionsForTheKiller)
{
    // Asserted first because the extension is dereferenced below without another check.
    ASSERT_NE(CombatExt::Of(*victim), nullptr);
    RunExtremeDeath(*victim, 1, info, killer);
    EXPECT_FALSE(CombatExecutes());
    EXPECT_TRUE(CombatExt::Of(*victim)->AreWeaponsDisabled());
    ASSERT_EQ(action.runs.size(), 1u);
    EXPECT_EQ(action.runs[0].ownerKind, OwnerPointer::OP_Entity);
    EXPECT_EQ(action.runs[0].ownerID, killer->GetID());
    EXPECT_EQ(action.runs[0].targetID, victim->GetID());

    // The victim has already been stopped by the first call, yet its actions run again: the run
    // list grows from 1 to 2, this time without an owner.
    RunExtremeDeath(*victim, 1, info, nullptr);  // no killer: no owner
    ASSERT_EQ(action.runs.size(), 2u);
    EXPECT_EQ(action.runs[1].ownerKind, OwnerPointer::OP_None);
    EXPECT_EQ(action.runs[1].targetID, victim->GetID());
}

TEST_F(RunExtremeDeathTest, AKillWithoutDeathRecordRunsNothingButStillStopsTheFight)
{
    // One id below the table, one past its end, and one inside it whose record is empty. None of
    // them may cut the call short before the weapons and the combat execution are switched off.
    for (const int32_t killID : {-1, 2, 0})
    {
        RunExtremeDeath(*victim, killID, info, killer);
    }
    EXPECT_TRUE(action.runs.empty());  // 0 has a record with no actions
    EXPECT_TRUE(CombatExt::Of(*victim)->AreWeaponsDisabled());
    EXPECT_FALSE(CombatExecutes());
}

TEST_F(RunExtremeDeathTest, ADeadVictimKeepsItsCombatExecutionButLosesItsWeapons)
{
    // The alive flag decides only about the combat execution. The weapons are still disabled and
    // the kill's action still runs, which accounts for the one recorded run.
    victim->ClearEntityFlag(Entity::EF_Alive);
    RunExtremeDeath(*victim, 1, info, killer);
    EXPECT_TRUE(CombatExecutes());
    EXPECT_TRUE(CombatExt::Of(*victim)->AreWeaponsDisabled());
    EXPECT_EQ(action.runs.size(), 1u);

    // An entity without combat extension only runs the actions.
    Entity* prop = sim.Spawn(sim.blueprints.Make("prop", {}), kEnemy, 2.0f, 0.0f);
    // The prop's blueprint has no combat_ext, so there is nothing to disable and the call has to
    // get by without the extension. The total goes from 1 to 2.
    RunExtremeDeath(*prop, 1, info, killer);
    EXPECT_EQ(action.runs.size(), 2u);
}
}  // namespace
