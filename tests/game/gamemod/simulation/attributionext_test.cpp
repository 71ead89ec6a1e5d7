/*
 * Checks that kill credit and armour and unit types are set up from the blueprint, can be changed
 * on a live entity and survive a save. Each test builds its own SimWorld and reaches the
 * extensions by id through the entity's controller. The save tests write one controller to bytes,
 * load them into a second entity of the same blueprint and save that one again, so equal bytes
 * show that nothing was lost on the way. Both entities share one world, because the credited hero
 * must resolve to the same entity after the load.
 */
#include "game/gamemod/simulation/extensions/attributionext.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/typeext.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;

// Null if the entity has no such extension. The cast is unchecked, so the id and the class must
// belong together.
AttributionExt* Attribution(const Entity& entity)
{
    return static_cast<AttributionExt*>(entity.GetController()->QI(EXTID_Attribution));
}

TEST(AttributionExtTest, SetAndClearTheAttributee)
{
    simtest::SimWorld sim;
    // No bag asks for attribution by name; the combat bag is what brings the extension.
    const PropertyBagGroup* soldier = sim.blueprints.Make("soldier", {"combat_ext"});
    Entity* entity = sim.Spawn(soldier, kPlayerA, 0.0f, 0.0f);
    Entity* hero = sim.Spawn(soldier, kEnemy, 1.0f, 0.0f);
    ASSERT_NE(Attribution(*entity), nullptr);
    EXPECT_EQ(Attribution(*entity)->GetAttributedPlayerID(), Player::InvalidID);

    Entity_SetAttributee(*entity, hero);
    Entity_SetAttributeKills(*entity, true);
    EXPECT_EQ(Attribution(*entity)->GetAttributee(), hero);
    // The player is the hero's owner, not the owner of the entity that carries the credit, and it
    // goes back to InvalidID together with the attributee.
    EXPECT_EQ(Attribution(*entity)->GetAttributedPlayerID(), kEnemy);
    EXPECT_TRUE(Attribution(*entity)->GetAttributeKills());
    Entity_SetAttributee(*entity, nullptr);
    EXPECT_EQ(Attribution(*entity)->GetAttributee(), nullptr);
    EXPECT_EQ(Attribution(*entity)->GetAttributedPlayerID(), Player::InvalidID);

    // Without "combat_ext" there is nothing to set.
    Entity* prop = sim.Spawn(sim.blueprints.Make("prop", {}), kPlayerA, 2.0f, 0.0f);
    Entity_SetAttributee(*prop, hero);
    EXPECT_EQ(prop->GetController()->QI(EXTID_Attribution), nullptr);
}

TEST(AttributionExtTest, ScriptCreditSurvivesASavedGame)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* soldier = sim.blueprints.Make("soldier", {"combat_ext"});
    Entity* entity = sim.Spawn(soldier, kPlayerA, 0.0f, 0.0f);
    Entity* hero = sim.Spawn(soldier, kEnemy, 1.0f, 0.0f);
    Entity_SetAttributee(*entity, hero);
    Entity_SetAttributeKills(*entity, true);
    const std::vector<uint8_t> saved = simtest::SaveBytes(*entity->GetController());
    ASSERT_FALSE(saved.empty());

    Entity* loaded = sim.Spawn(soldier, kPlayerA, 3.0f, 0.0f);
    ASSERT_TRUE(simtest::LoadBytes(*loaded->GetController(), saved));
    EXPECT_EQ(Attribution(*loaded)->GetAttributee(), hero);
    EXPECT_EQ(Attribution(*loaded)->GetAttributedPlayerID(), kEnemy);
    EXPECT_TRUE(Attribution(*loaded)->GetAttributeKills());
    EXPECT_EQ(simtest::SaveBytes(*loaded->GetController()), saved);

    // Data that ends two bytes early must make the load return false instead of passing as a
    // shorter save.
    std::vector<uint8_t> truncated(saved.begin(), saved.end() - 2);
    EXPECT_FALSE(simtest::LoadBytes(*loaded->GetController(), truncated));
}

TEST(TypeExtTest, CopiesTheBlueprintTypes)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* tank = sim.blueprints.Make("tank", {"type_ext"});
    sim.blueprints.SetValue(tank, "type_ext", "armor_type", 3.0f);
    sim.blueprints.SetIndexList(tank, "type_ext", "unit_type_list", {4, 9});
    const auto* type = static_cast<const TypeExt*>(
        sim.Spawn(tank, kPlayerA, 0.0f, 0.0f)->GetController()->QI(EXTID_Type));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetArmorType(), 3u);
    struct Case
    {
        int32_t index;
        bool has;
    };
    // Two listed indices, one that lies between them and a negative one, which must simply count
    // as not listed.
    for (const Case& c : {Case{4, true}, Case{9, true}, Case{5, false}, Case{-1, false}})
    {
        EXPECT_EQ(type->HasUnitTypeIndex(c.index), c.has) << c.index;
    }
}

// An armour type an action changed for good survives a saved game.
TEST(TypeExtTest, AChangedArmourTypeSurvivesASavedGame)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* tank = sim.blueprints.Make("tank", {"type_ext"});
    sim.blueprints.SetValue(tank, "type_ext", "armor_type", 3.0f);
    auto type = [](const Entity& entity)
    { return static_cast<TypeExt*>(entity.GetController()->QI(EXTID_Type)); };
    Entity* entity = sim.Spawn(tank, kPlayerA, 0.0f, 0.0f);
    // Differs from the blueprint's 3, so a 1 on the loaded entity can only come from the saved
    // bytes.
    type(*entity)->SetArmorType(1);
    const std::vector<uint8_t> saved = simtest::SaveBytes(*entity->GetController());
    Entity* loaded = sim.Spawn(tank, kPlayerA, 3.0f, 0.0f);
    ASSERT_TRUE(simtest::LoadBytes(*loaded->GetController(), saved));
    EXPECT_EQ(type(*loaded)->GetArmorType(), 1u);
    EXPECT_EQ(simtest::SaveBytes(*loaded->GetController()), saved);
}
}  // namespace
