// A squad's leash distances (its combat behaviour's, else the blueprint's), the melee leash
// against a target, and the member that leads it.
#include <gtest/gtest.h>

#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/squadleashqueries.h"
#include "simworld.h"

namespace
{
using simtest::kPlayerA;

TEST(SquadLeashQueriesTest, LeashDistancesComeFromTheBehaviourOrItsBlueprint)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* soldier = sim.blueprints.Make("soldier", {});
    const PropertyBagGroup* leader = sim.blueprints.Make("sergeant", {"leader_ext"});
    const PropertyBagGroup* fighting =
        sim.SquadBlueprint("fighting", {"squad_combat_behaviour_ext"});
    sim.blueprints.SetValue(fighting, "squad_combat_behaviour_ext", "melee_leash_distance", 12.0f);
    sim.blueprints.SetValue(fighting, "squad_combat_behaviour_ext", "idle_leash_distance", 30.0f);
    const PropertyBagGroup* plain = sim.SquadBlueprint("plain");

    Squad* squad = sim.SpawnSquad(fighting, soldier, kPlayerA, 2, 0.0f, 0.0f, 2.0f);
    squad->AddEntity(*sim.Spawn(leader, kPlayerA, 1.0f, 0.0f));
    Squad* without = sim.SpawnSquad(plain, soldier, kPlayerA, 1, 0.0f, 0.0f);

    EXPECT_EQ(GetSquadMeleeLeashDistance(squad), 12.0f);
    EXPECT_EQ(GetSquadIdleLeashDistance(squad), 30.0f);
    EXPECT_EQ(GetSquadMeleeLeashDistance(without), 0.0f);
    EXPECT_EQ(GetSquadIdleLeashDistance(without), 0.0f);
    EXPECT_EQ(GetSquadMeleeLeashDistance(nullptr), 0.0f);

    // The behaviour's own distance rules once it has one; -1 hands back to the blueprint.
    auto* behaviour =
        static_cast<SquadCombatBehaviourExt*>(squad->GetController()->QI(SEXTID_CombatBehaviour));
    ASSERT_NE(behaviour, nullptr);
    behaviour->SetMeleeLeashDistance(5.0f);
    EXPECT_EQ(GetSquadMeleeLeashDistance(squad), 5.0f);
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
}  // namespace
