// The game's entities: engine flags from the blueprint, the collision attribute mask from the
// blueprint's bags, the extensions, the owner and the squad, and the actor that keeps what the
// simulation told it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/animator/animatorfactoryinterface.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/controllers/modgathercollisionattributes.h"
#include "game/gamemod/simulation/controllers/simentity.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "savebytes.h"
#include "simworld.h"

namespace
{
using simtest::SimWorld;
using Attr = ModGatherCollisionAttributes;

const Math::Vector3f kOrigin{0.0f, 0.0f, 0.0f};

// Builds one blueprint per case and compares the whole flag word, so a flag too many fails just as
// a missing one does.
TEST(EntityFactoryImpTest, EngineFlagsFollowTheSelectionTypeAndThePathfindingBags)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> bags;
        float selectionType;  // < 0: none given
        uint32_t flags;
    };
    // The part that all cases share. The bags only add to it: ui_ext can bring the selectable
    // flag, and moving_ext, impass_ext or crushee_ext alone is enough for the obstacle flag.
    constexpr uint32_t kBase = Entity::EF_Visible | Entity::EF_Alive;
    const Case cases[] = {
        {"bare", {}, -1.0f, kBase},
        {"ui without a type: squad select", {"ui_ext"}, -1.0f, kBase | Entity::EF_Selectable},
        {"none", {"ui_ext"}, 0.0f, kBase},
        {"single", {"ui_ext"}, 1.0f, kBase | Entity::EF_Selectable},
        {"squad select", {"ui_ext"}, 4.0f, kBase | Entity::EF_Selectable},
        {"targettable", {"ui_ext"}, 5.0f, kBase},
        {"moving", {"moving_ext"}, -1.0f, kBase | Entity::EF_PathfindingObstacle},
        {"impass", {"impass_ext"}, -1.0f, kBase | Entity::EF_PathfindingObstacle},
        {"crushee", {"crushee_ext"}, -1.0f, kBase | Entity::EF_PathfindingObstacle},
    };
    SimWorld sim;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const PropertyBagGroup* blueprint = sim.blueprints.Make(c.name, c.bags);
        // Zero has to pass this check, because a selection type of 0 differs from none at all:
        // with ui_ext, a missing type leaves the entity selectable while 0 does not. Cases without
        // ui_ext keep -1, so no value is written to a bag they lack.
        if (c.selectionType >= 0.0f)
        {
            sim.blueprints.SetValue(blueprint, "ui_ext", "selection_type", c.selectionType);
        }
        Entity* entity = sim.world.CreateEntity(blueprint, simtest::kPlayerA, kOrigin);
        ASSERT_NE(entity, nullptr);
        EXPECT_NE(dynamic_cast<SimEntity*>(entity), nullptr);
        EXPECT_EQ(entity->GetEntityFlags(), c.flags);
        EXPECT_NE(entity->GetController(), nullptr);
        EXPECT_NE(dynamic_cast<ModActor*>(entity->GetActor()), nullptr);
    }
}

// Each row names the bags, the fields set to 1, the owner and whether the entity joins a squad.
// The mask is compared as a whole, so a row also proves which bits stay clear.
TEST(EntityFactoryImpTest, TheCollisionMaskFollowsBagsExtensionsOwnerAndSquad)
{
    SimWorld sim;
    struct Case
    {
        const char* name;
        std::vector<std::string> bags;
        std::vector<std::pair<std::string, std::string>> setFields;  // (bag, field) = 1
        uint32_t owner;
        bool inSquad;
        uint32_t mask;
    };
    const uint32_t kNoOwner = Player::InvalidID;
    const uint32_t kBitA = GetPlayerBit(simtest::kPlayerA);  // player 1000: bit 24
    // The first row reads as a sum: 0x8, which all rows have, 0x2000 for health, 0x80000 for being
    // in a squad and 0x02000000, bit 25, for player 1001, together 0x02082008. Rows without an
    // owner carry 0x800000 in place of a player bit.
    const Case cases[] = {
        {"health in a squad of 1001", {"health_ext"}, {}, 1001, true, 0x02082008},
        {"unowned structure", {"structure_ext"}, {}, kNoOwner, false, 0x8 | 0x10 | 0x800000},
        {"impass with health, all crushes",
         {"health_ext", "impass_ext"},
         {{"impass_ext", "light_crush"},
          {"impass_ext", "medium_crush"},
          {"impass_ext", "heavy_crush"}},
         simtest::kPlayerA,
         false,
         0x8 | Attr::CA_Health | kBitA},
        {"impass with health, light only",
         {"health_ext", "impass_ext"},
         {{"impass_ext", "light_crush"}},
         simtest::kPlayerA,
         false,
         0x8 | Attr::CA_Health | 0x800 | 0x1000 | kBitA},
        {"crushee",
         {"health_ext", "crushee_ext"},
         {},
         simtest::kPlayerA,
         false,
         0x8 | Attr::CA_Health | 0x1C00 | kBitA},
        {"crushee with posture",
         {"health_ext", "crushee_ext", "posture_ext"},
         {},
         simtest::kPlayerA,
         false,
         0x8 | Attr::CA_Health | kBitA},
        {"crush bags without health", {"impass_ext"}, {}, simtest::kPlayerA, false, 0x8 | kBitA},
        {"obj cover directional",
         {"obj_cover_ext"},
         {{"obj_cover_ext", "is_obj_cover"}, {"obj_cover_ext", "is_cover_directional"}},
         simtest::kPlayerA,
         false,
         0x8 | 0x20 | 0x40 | kBitA},
        {"obj cover bag not set", {"obj_cover_ext"}, {}, simtest::kPlayerA, false, 0x8 | kBitA},
        {"delayed projectile",
         {"projectile_ext"},
         {{"projectile_ext", "delay_detonate_time"}},
         simtest::kPlayerA,
         false,
         0x8 | 0x80 | kBitA},
        {"hazard", {"hazard_ext"}, {}, simtest::kPlayerA, false, 0x8 | 0x80 | kBitA},
        {"shot blocking",
         {"line_of_sight_ext"},
         {{"line_of_sight_ext", "is_shot_blocking"}},
         simtest::kPlayerA,
         false,
         0x8 | 0x100 | kBitA},
        {"owned hit object", {"hit_object_ext"}, {}, simtest::kPlayerA, false, 0x8 | kBitA},
        {"owned pass-through hit object",
         {"hit_object_ext"},
         {{"hit_object_ext", "pass_through"}},
         simtest::kPlayerA,
         false,
         0x8 | 0x4000 | kBitA},
        {"unowned hit object", {"hit_object_ext"}, {}, kNoOwner, false, 0x8 | 0x4000 | 0x800000},
        {"attention without squad",
         {"attention_gen_ext"},
         {},
         simtest::kPlayerA,
         false,
         0x8 | 0x8000 | kBitA},
        {"attention in a squad",
         {"attention_gen_ext"},
         {},
         simtest::kPlayerA,
         true,
         0x8 | 0x80000 | kBitA},
        {"camouflage, mine, ooc",
         {"camouflage_ext", "mine_ext", "ooc_target_ext"},
         {},
         simtest::kPlayerA,
         false,
         0x8 | 0x10000 | 0x20000 | 0x40000 | kBitA},
    };
    const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const PropertyBagGroup* blueprint = sim.blueprints.Make(c.name, c.bags);
        for (const auto& [bag, field] : c.setFields)
        {
            // For impass_ext a crush field set to 1 takes a pass bit away. A crushee with health
            // has the three bits 0x1C00; light_crush alone leaves 0x800 | 0x1000, so 0x400 is the
            // light one, and all three fields leave none.
            sim.blueprints.SetValue(blueprint, bag, field, 1.0f);
        }
        Entity* entity = sim.world.CreateEntity(blueprint, c.owner, kOrigin);
        ASSERT_NE(entity, nullptr);
        if (c.inSquad)
        {
            Squad* squad = sim.world.CreateSquad(squadBlueprint, c.owner);
            ASSERT_NE(squad, nullptr);
            // The entity joins after it was created, and the mask is read only afterwards. For
            // attention_gen_ext this matters twice: the squad brings 0x80000 and also removes the
            // 0x8000 that the same bag gives outside a squad.
            squad->AddEntity(*entity);
        }
        EXPECT_EQ(entity->GetCollisionAttributes(), c.mask)
            << std::hex << entity->GetCollisionAttributes();
    }
}

// Here the mask is checked through collision queries and not by asking the entity, so a change of
// squad or owner that did not reach the collision system would show.
TEST(EntityFactoryImpTest, TheMaskIsAskedAnewAndTheCollisionProxyFollowsSquadAndOwner)
{
    SimWorld sim;
    const PropertyBagGroup* blueprint = sim.blueprints.Make("soldier", {"health_ext"});
    Entity* entity = sim.Spawn(blueprint, simtest::kPlayerA, 0.0f, 0.0f);
    // Counts the hits that carry the given attributes within 2 of the origin. The soldier stands
    // there and is the one entity spawned, so the answer is 0 or 1.
    const auto findWith = [&](uint32_t attributes)
    {
        std::vector<CollisionSystem::Hit> hits;
        sim.world.GetCollisionSystem().QueryEntities(Math::Circlef{{0.0f, 0.0f}, 2.0f}, attributes,
                                                     hits, nullptr);
        return hits.size();
    };
    EXPECT_EQ(findWith(Attr::CA_InSquad), 0u);
    Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("squad"), simtest::kPlayerA);
    squad->AddEntity(*entity);
    EXPECT_EQ(findWith(Attr::CA_InSquad), 1u);
    sim.world.ChangeEntityOwner(*entity, simtest::kEnemy);
    // Both directions are needed: the old owner's bit has to go as well as the new one arrive, or
    // the soldier would be found for two players.
    EXPECT_EQ(findWith(GetPlayerBit(simtest::kPlayerA)), 0u);
    EXPECT_EQ(findWith(GetPlayerBit(simtest::kEnemy)), 1u);
}

// All three crush fields are set, so the finished bunker passes no crusher. While its impass type
// is not finalized, medium and heavy crushers may pass and light ones still may not.
TEST(EntityFactoryImpTest, AnUnfinishedConstructionStopsOnlyLightCrushers)
{
    SimWorld sim;
    const PropertyBagGroup* blueprint =
        sim.blueprints.Make("bunker", {"health_ext", "impass_ext", "construction_ext"});
    for (const char* field : {"light_crush", "medium_crush", "heavy_crush"})
    {
        sim.blueprints.SetValue(blueprint, "impass_ext", field, 1.0f);
    }
    Entity* entity = sim.Spawn(blueprint, simtest::kPlayerA, 0.0f, 0.0f);
    auto* construction =
        static_cast<ConstructionExt*>(entity->GetController()->QI(EXTID_Construction));
    ASSERT_NE(construction, nullptr);
    // Narrows the comparison to the crush bits, as the entity's mask also holds its health and
    // owner bits.
    const uint32_t crushBits =
        Attr::CA_PassLightCrush | Attr::CA_PassMediumCrush | Attr::CA_PassHeavyCrush;
    // Asking for the heavy bit is enough, since it is clear when finalized and set when open. The
    // answer comes from the collision system, so it tests the proxy and not just the entity's
    // mask.
    const auto passable = [&]
    {
        std::vector<CollisionSystem::Hit> hits;
        sim.world.GetCollisionSystem().QueryEntities(Math::Circlef{{0.0f, 0.0f}, 2.0f},
                                                     Attr::CA_PassHeavyCrush, hits, nullptr);
        return !hits.empty();
    };
    EXPECT_EQ(entity->GetCollisionAttributes() & crushBits, 0u);

    construction->SetImpassTypeFinalized(false);
    EXPECT_EQ(entity->GetCollisionAttributes() & crushBits,
              Attr::CA_PassMediumCrush | Attr::CA_PassHeavyCrush);
    EXPECT_TRUE(passable());  // the collision proxy follows

    // The open state survives a save and load.
    const std::vector<uint8_t> saved = simtest::SaveBytes(*entity->GetController());
    // Finalized again before the load, so the open state seen afterwards can only come from the
    // saved bytes.
    construction->SetImpassTypeFinalized(true);
    EXPECT_EQ(entity->GetCollisionAttributes() & crushBits, 0u);
    EXPECT_FALSE(passable());
    ASSERT_TRUE(simtest::LoadBytes(*entity->GetController(), saved));
    EXPECT_FALSE(construction->IsImpassTypeFinalized());
    // The load has to refresh the collision proxy too; restoring the flag alone would leave the
    // query empty.
    EXPECT_TRUE(passable());
}

// The three values fit (id + 16) modulo 32: 1000 gives 1016, which is 31 x 32 + 24, 1007 gives bit
// 31, and 1008 starts over at bit 0.
TEST(EntityFactoryImpTest, PlayerBitsWrapAtThirtyTwo)
{
    EXPECT_EQ(GetPlayerBit(1000), 1u << 24);
    EXPECT_EQ(GetPlayerBit(1007), 1u << 31);
    EXPECT_EQ(GetPlayerBit(1008), 1u << 0);
}

TEST(EntityFactoryImpTest, TheActorKeepsItsVariablesAndTheEntitysPlacement)
{
    SimWorld sim;
    Entity* entity = sim.world.CreateEntity(sim.blueprints.Make("prop", {}), simtest::kPlayerA,
                                            {3.0f, 0.0f, 5.0f});
    auto* actor = dynamic_cast<ModActor*>(entity->GetActor());
    ASSERT_NE(actor, nullptr);
    // Headless too: the simulation's own factory makes every animator.
    EXPECT_EQ(actor->GetAnimatorFactory(), &AnimatorFactory::Instance());
    EXPECT_EQ(actor->GetEntityID(), entity->GetID());
    EXPECT_EQ(actor->GetPosition().x, 3.0f);
    EXPECT_EQ(actor->GetPosition().z, 5.0f);
    // A variable that was not set is a null pointer and not a zero, so the two can be told apart.
    // That is why the later lookups are asserted before they are dereferenced.
    EXPECT_EQ(actor->FindVariable("health"), nullptr);
    actor->SetVariable("health", 0.5f);
    // The second write under the same name replaces the first. The key variable set next is looked
    // up through its own function.
    actor->SetVariable("health", 0.25f);
    actor->SetKeyVariable("stance", "kneel");
    ASSERT_NE(actor->FindVariable("health"), nullptr);
    EXPECT_EQ(*actor->FindVariable("health"), 0.25f);
    ASSERT_NE(actor->FindKeyVariable("stance"), nullptr);
    EXPECT_EQ(*actor->FindKeyVariable("stance"), "kneel");
}
}  // namespace
