// Target kinds: names (ignoring case) and the conversions of targets and owners.

#include "game/gamemod/simulation/targetkinds.h"

#include <gtest/gtest.h>

#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
TEST(TargetKinds, NamesIgnoreCaseAndAnythingElseIsTheTargetItself)
{
    const struct
    {
        const char* name;
        int32_t kind;
    } cases[] = {{"player", 2}, {"SQUAD", 1}, {"Entity", 0}, {"", 3}, {"players", 3}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(TargetKindFromName(c.name), c.kind) << c.name;
    }
}

TEST(TargetKinds, ConversionsFindTheEntitySquadOrPlayerOrNothing)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* unit = sim.blueprints.Make("unit", {});
    Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("squad"), unit, simtest::kPlayerA, 2, 0, 0);
    Entity* member = sim.world.GetEntityFromID(squad->GetMemberIDs()[0]);
    Target entity;
    entity.SetEntity(*member);
    Target squadTarget;
    squadTarget.SetSquad(*squad);
    Target position;
    position.SetPosition({1.0f, 0.0f, 2.0f});

    EXPECT_EQ(ConvertTarget(TKD_Entity, entity), entity);
    EXPECT_EQ(ConvertTarget(TKD_Squad, entity), squadTarget);
    EXPECT_EQ(ConvertTarget(TKD_Squad, squadTarget), squadTarget);
    EXPECT_EQ(ConvertTarget(TKD_Player, squadTarget).GetPlayer(),
              sim.world.GetPlayerFromID(simtest::kPlayerA));
    EXPECT_FALSE(ConvertTarget(TKD_Entity, squadTarget).IsSet());  // a squad names no entity
    EXPECT_FALSE(ConvertTarget(TKD_Squad, position).IsSet());
    EXPECT_EQ(ConvertTarget(TKD_Self, position), position);
    EXPECT_FALSE(ConvertTarget(7, entity).IsSet());

    const ConstOwnerPointer owner(member);
    EXPECT_EQ(ConvertTarget(TKD_Squad, owner), ConstOwnerPointer(squad));
    EXPECT_EQ(ConvertTarget(TKD_Player, owner),
              ConstOwnerPointer(sim.world.GetPlayerFromID(simtest::kPlayerA)));
    EXPECT_EQ(ConvertTarget(TKD_Entity, ConstOwnerPointer(squad)), ConstOwnerPointer());
    EXPECT_EQ(ConvertTarget(TKD_Self, owner), owner);
    EXPECT_EQ(ConvertTarget(-1, owner), ConstOwnerPointer());
}
}  // namespace
