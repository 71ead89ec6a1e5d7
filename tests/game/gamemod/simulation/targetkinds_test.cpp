// Target kinds: names (ignoring case) and the conversions of targets and owners; the squad
// tuning's names of the squad types.

#include "game/gamemod/simulation/prerequisites/targetkinds.h"

#include <gtest/gtest.h>

#include "engine/corvane/squad/squad.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/propertybags/squadinfo.h"
#include "game/gamemod/simulation/scopedfamilies.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
TEST(TargetKinds, NamesIgnoreCaseAndAnythingElseIsTheTargetItself)
{
    // Names match whole and without regard to case: "SQUAD" gives 1, while "players" is no prefix
    // match for "player" and falls to 3, as the empty name does.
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

    // Conversion goes upward, from entity to squad to player, or stays on the same kind. A request
    // that cannot be met gives an unset target, so callers have to test IsSet() before they use
    // the result.
    EXPECT_EQ(ConvertTarget(TKD_Entity, entity), entity);
    EXPECT_EQ(ConvertTarget(TKD_Squad, entity), squadTarget);
    EXPECT_EQ(ConvertTarget(TKD_Squad, squadTarget), squadTarget);
    EXPECT_EQ(ConvertTarget(TKD_Player, squadTarget).GetPlayer(),
              sim.world.GetPlayerFromID(simtest::kPlayerA));
    EXPECT_FALSE(ConvertTarget(TKD_Entity, squadTarget).IsSet());  // a squad names no entity
    EXPECT_FALSE(ConvertTarget(TKD_Squad, position).IsSet());
    EXPECT_EQ(ConvertTarget(TKD_Self, position), position);
    // 7 is no target kind. Such a value yields nothing; it does not fall back to the target itself
    // as an unknown name does.
    EXPECT_FALSE(ConvertTarget(7, entity).IsSet());

    // The owner overload follows the same rules, with an empty ConstOwnerPointer in place of the
    // unset target.
    const ConstOwnerPointer owner(member);
    EXPECT_EQ(ConvertTarget(TKD_Squad, owner), ConstOwnerPointer(squad));
    EXPECT_EQ(ConvertTarget(TKD_Player, owner),
              ConstOwnerPointer(sim.world.GetPlayerFromID(simtest::kPlayerA)));
    EXPECT_EQ(ConvertTarget(TKD_Entity, ConstOwnerPointer(squad)), ConstOwnerPointer());
    EXPECT_EQ(ConvertTarget(TKD_Self, owner), owner);
    EXPECT_EQ(ConvertTarget(-1, owner), ConstOwnerPointer());
}
// The names land at their family index while it is below the table's count; other entries, and
// labels that are no squad type, are left out, and their places stay empty.
TEST(SquadTuning, EachNameLandsAtItsSquadTypeBelowTheCount)
{
    const simtest::ScopedFamilies families("SquadNamesTest",
                                           "attrib 1\nsquad_type = { \"line\", \"hero\", \"tank\", "
                                           "\"walker\", \"air\", \"elite\" }\n");
    ASSERT_TRUE(families.IsLoaded());
    // In the first case the table has two entries, so there are places 0 and 1. "line" has index 0
    // and takes the first; "elite" has index 5, which is not below 2, so it is dropped and place 1
    // keeps ID 0. In the third case "nothing" has no index but still counts towards the size,
    // which leaves room for "hero" at 1.
    const struct
    {
        const char* table;
        std::vector<uint32_t> ids;  // per place, 0 for an empty one
    } cases[] = {
        {"line = loc(100), elite = loc(105)", {100, 0}},
        {"hero = loc(201), line = loc(200), tank = loc(202)", {200, 201, 202}},
        {"nothing = loc(300), hero = loc(301)", {0, 301}},
        {"", {}},
    };
    for (const auto& c : cases)
    {
        AttributeTree tree;
        AttrReadError error;
        ASSERT_TRUE(AttrText::Parse(
            std::string("attrib 1\nsquad = { squad_type_names = { ") + c.table + " } }\n", tree,
            error))
            << error.message;
        AttributesInterface attributes(tree, "tuning");
        // Load reads from the table that is current, so "squad" has to be entered first.
        attributes.EnterTable("squad");
        ModTuning::SquadInfo info;
        PropertyBagGroup group("tuning", "tuning", 7, 1);
        info.Load(attributes, group);
        // The sizes must agree before the loop indexes both sides with i, hence an assertion that
        // ends the test.
        ASSERT_EQ(info.GetSquadTypeCount(), c.ids.size()) << c.table;
        for (size_t i = 0; i < c.ids.size(); ++i)
        {
            EXPECT_EQ(info.GetSquadTypeName(i).GetID(), c.ids[i]) << c.table << " " << i;
        }
    }
}
}  // namespace
