// A squad's leash distances (its combat behaviour's, else the blueprint's), the melee leash
// against a target, the leash anchor and radius, the retreat permission, and the member that
// leads it.
#include <gtest/gtest.h>

#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/states/squadleashqueries.h"
#include "simworld.h"

namespace
{
using simtest::kPlayerA;

// Only for squads whose blueprint carries squad_combat_behaviour_ext. It returns a reference,
// which rules out ASSERT_NE here, since that needs a void function.
SquadCombatBehaviourExt& Behaviour(Squad* squad)
{
    auto* behaviour =
        static_cast<SquadCombatBehaviourExt*>(squad->GetController()->QI(SEXTID_CombatBehaviour));
    EXPECT_NE(behaviour, nullptr);
    return *behaviour;
}

TEST(SquadLeashQueriesTest, LeashDistancesComeFromTheBehaviourOrItsBlueprint)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* soldier = sim.blueprints.Make("soldier", {});
    const PropertyBagGroup* leader = sim.blueprints.Make("sergeant", {"leader_ext"});
    const PropertyBagGroup* fighting =
        sim.SquadBlueprint("fighting", {"squad_combat_behaviour_ext"});
    // The two distances differ so that a query reading the wrong property would show.
    sim.blueprints.SetValue(fighting, "squad_combat_behaviour_ext", "melee_leash_distance", 12.0f);
    sim.blueprints.SetValue(fighting, "squad_combat_behaviour_ext", "idle_leash_distance", 30.0f);
    const PropertyBagGroup* plain = sim.SquadBlueprint("plain");

    Squad* squad = sim.SpawnSquad(fighting, soldier, kPlayerA, 2, 0.0f, 0.0f, 2.0f);
    // The leader joins after the two soldiers, so finding it below proves the search goes by
    // extension and does not just take the first member.
    squad->AddEntity(*sim.Spawn(leader, kPlayerA, 1.0f, 0.0f));
    Squad* without = sim.SpawnSquad(plain, soldier, kPlayerA, 1, 0.0f, 0.0f);

    EXPECT_EQ(GetSquadMeleeLeashDistance(squad), 12.0f);
    EXPECT_EQ(GetSquadIdleLeashDistance(squad), 30.0f);
    // A squad without the behaviour gets 0, the same answer as a null squad.
    EXPECT_EQ(GetSquadMeleeLeashDistance(without), 0.0f);
    EXPECT_EQ(GetSquadIdleLeashDistance(without), 0.0f);
    EXPECT_EQ(GetSquadMeleeLeashDistance(nullptr), 0.0f);

    // The behaviour's own distance rules once it has one; -1 hands back to the blueprint.
    auto* behaviour =
        static_cast<SquadCombatBehaviourExt*>(squad->GetController()->QI(SEXTID_CombatBehaviour));
    ASSERT_NE(behaviour, nullptr);
    behaviour->SetMeleeLeashDistance(5.0f);
    EXPECT_EQ(GetSquadMeleeLeashDistance(squad), 5.0f);
    // Also sets up the cases below, which count on the blueprint's 12 being back in force and not
    // the 5.
    behaviour->SetMeleeLeashDistance(-1.0f);
    EXPECT_EQ(GetSquadMeleeLeashDistance(squad), 12.0f);

    // The squad stands around x = 1; the ground plane alone counts, the boundary is beyond.
    struct Case
    {
        float x, y, z;
        bool beyond;
    };
    const Case cases[] = {{13.0f, 0.0f, 0.0f, true},
                          {12.9f, 50.0f, 0.0f, false},
                          {1.0f, 0.0f, -13.0f, true},
                          {1.0f, 0.0f, 0.0f, false}};
    // From x = 1, a target at 13 is exactly 12 away and already beyond. At 12.9 it is 11.9 away
    // and within, the 50 of height being ignored, and z = -13 is 13 away.
    for (const Case& c : cases)
    {
        Target target;
        target.SetPosition(Math::Vector3f{c.x, c.y, c.z});
        EXPECT_EQ(IsTargetBeyondMeleeLeash(squad, target), c.beyond) << c.x << " " << c.z;
    }

    EXPECT_EQ(FindLeaderExtMember(squad)->GetBlueprint(), leader);
    EXPECT_EQ(FindLeaderExtMember(without), nullptr);
    EXPECT_EQ(FindLeaderExtMember(nullptr), nullptr);
}

// Anchor and radius play separate parts: the anchor alone makes a squad count as leashed, but a
// point can be outside only once the radius is above 0.
TEST(SquadLeashQueriesTest, TheLeashHoldsOnlyWhenSetWithARadius)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* soldier = sim.blueprints.Make("soldier", {});
    Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("fighting", {"squad_combat_behaviour_ext"}),
                                  soldier, kPlayerA, 1, 0.0f, 0.0f);
    Squad* without = sim.SpawnSquad(sim.SquadBlueprint("plain"), soldier, kPlayerA, 1, 0.0f, 0.0f);
    SquadCombatBehaviourExt& behaviour = Behaviour(squad);
    EXPECT_FALSE(IsSquadLeashed(squad));
    EXPECT_FALSE(IsOutsideSquadLeash(squad, 1000.0f, 0.0f));  // no anchor: never outside

    behaviour.SetLeashAnchor(Math::Vector3f{10.0f, 5.0f, 20.0f});
    EXPECT_TRUE(IsSquadLeashed(squad));
    EXPECT_EQ(GetSquadLeashAnchor(squad).z, 20.0f);
    EXPECT_FALSE(IsOutsideSquadLeash(squad, 1000.0f, 0.0f));  // radius 0: no limit

    behaviour.SetLeashRadius(5.0f);
    struct Case
    {
        float x, z;
        bool outside;
    };
    // Measured in the ground plane from (10, 20); exactly at the radius is inside.
    const Case cases[] = {{10.0f, 20.0f, false}, {15.0f, 20.0f, false}, {15.1f, 20.0f, true},
                          {13.0f, 24.0f, false}, {13.0f, 24.1f, true},  {10.0f, 14.0f, true}};
    // (13, 24) is 3 and 4 off the anchor, so exactly 5 and inside; 24.1 makes it about 5.08 and
    // outside. The melee leash treats its boundary the other way round, as beyond.
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsOutsideSquadLeash(squad, c.x, c.z), c.outside) << c.x << " " << c.z;
    }
    // The radius of 5 is not reset, so this shows that removing the anchor is enough to lift the
    // limit.
    behaviour.ClearLeashAnchor();
    EXPECT_FALSE(IsSquadLeashed(squad));
    EXPECT_FALSE(IsOutsideSquadLeash(squad, 100.0f, 100.0f));

    // A null squad and one without the behaviour must answer alike: not leashed, never outside,
    // anchor at x = 0. The casts give both list elements one type, which the braced list needs.
    for (const Squad* none :
         {static_cast<const Squad*>(nullptr), static_cast<const Squad*>(without)})
    {
        EXPECT_FALSE(IsSquadLeashed(none));
        EXPECT_FALSE(IsOutsideSquadLeash(none, 100.0f, 100.0f));
        EXPECT_EQ(GetSquadLeashAnchor(none).x, 0.0f);
    }
}

// Answers the retreat modifier, the owner's retreat switch and the shared-hold pools by table.
class RetreatRules : public simtest::TestRules
{
public:
    // Arguments are ignored, so one flag answers for whichever player and squad is asked about.
    bool IsRetreatAllowed(uint32_t, uint32_t) const override { return ownerAllows; }
    bool IsSquadInSharedHold(uint32_t, const Squad&) const override { return inSharedHold; }
    bool ownerAllows = true;
    bool inSharedHold = false;
};

class RetreatModifiers : public BlueprintCostModifiers
{
public:
    bool IsSquadModifierEnabled(const Squad*, uint32_t index, bool allowZero) const override
    {
        // Only index 8 can be refused, and only while negative is set. Otherwise the caller's own
        // allowZero comes back, so a query passing false is told false even with negative unset.
        return index == 8 && negative ? false : allowZero;
    }
    bool negative = false;
};

TEST(SquadLeashQueriesTest, ASquadRetreatsOnlyWhenEveryRuleAllowsIt)
{
    simtest::SimWorld sim;
    RetreatRules rules;
    // The rules and the modifiers are installed as pointers to locals of this test, so both must
    // be replaced before it returns, as its last two lines do.
    ModMatchRules::SetInstance(&rules);
    RetreatModifiers modifiers;
    BlueprintCostModifiers::Install(&modifiers);
    const PropertyBagGroup* soldier = sim.blueprints.Make("soldier", {});
    const PropertyBagGroup* bunker = sim.blueprints.Make("bunker", {"hold_ext"});
    const uint32_t bunkerID = sim.Spawn(bunker, kPlayerA, 5.0f, 0.0f)->GetID();
    Squad* squad = sim.SpawnSquad(
        sim.SquadBlueprint("fighting", {"squad_combat_behaviour_ext", "squad_holdable_ext"}),
        soldier, kPlayerA, 1, 0.0f, 0.0f);
    Squad* ownerless = sim.SpawnSquad(sim.SquadBlueprint("wild", {"squad_combat_behaviour_ext"}),
                                      soldier, kPlayerA, 1, 0.0f, 0.0f);
    // Owner 0 stands for no owner; the squad is spawned for player A and stripped of it
    // afterwards.
    ownerless->SetOwnerID(0);
    Squad* without = sim.SpawnSquad(sim.SquadBlueprint("plain"), soldier, kPlayerA, 1, 0.0f, 0.0f);

    struct Case
    {
        const char* what;
        bool negativeModifier, permission, held, sharedHold, ownerAllows, expected;
    };
    // Each case after the first changes exactly one input from the one that allows everything, so
    // a refusal can be put down to that rule alone.
    const Case cases[] = {
        {"everything allows", false, true, false, false, true, true},
        {"modifier below 0", true, true, false, false, true, false},
        {"no permission", false, false, false, false, true, false},
        {"in a hold", false, true, true, false, true, false},
        {"in a shared-hold pool", false, true, false, true, true, false},
        {"owner forbids", false, true, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        modifiers.negative = c.negativeModifier;
        Behaviour(squad).SetCanRetreat(c.permission);
        // One squad serves all cases, so the hold is written either way. Left over from "in a
        // hold", it would also refuse the shared-hold case and hide whether the pool rule works.
        if (c.held)
        {
            GetSquadHoldableExtMutable(squad)->SetHold(bunkerID, SquadHoldableExt::HS_Held);
        }
        else
        {
            GetSquadHoldableExtMutable(squad)->ClearHold();
        }
        rules.inSharedHold = c.sharedHold;
        rules.ownerAllows = c.ownerAllows;
        EXPECT_EQ(CanSquadRetreat(squad), c.expected);
    }
    GetSquadHoldableExtMutable(squad)->ClearHold();
    rules.inSharedHold = false;
    modifiers.negative = false;
    // This same setting refused the owned squad in the last case, so a true for the ownerless one
    // shows the switch is not applied to it. Its blueprint lacks squad_holdable_ext too, which
    // therefore doesn't prevent a retreat.
    rules.ownerAllows = false;  // a squad without owner asks no one
    EXPECT_TRUE(CanSquadRetreat(ownerless));
    // Without a combat behaviour there is nothing to grant permission, so the answer is false, as
    // for null.
    EXPECT_FALSE(CanSquadRetreat(without));
    EXPECT_FALSE(CanSquadRetreat(nullptr));
    BlueprintCostModifiers::Install(nullptr);
    ModMatchRules::SetInstance(&sim.rules);
}
}  // namespace
