// The walkable surface extension: made only for a blueprint whose walkable model read; its
// proxy in the collision system from placement to removal (or a death that deletes the body);
// its damage level following the health's destruction state, entering pathfinding again at
// every change; the entities that stood on parts now gone dropped, those on standing parts
// left; the level saved and taken back without touching the loaded maps.

#include "game/gamemod/simulation/extensions/walkablesurfaceext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/controllers/entitydynamicsfactory.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/jumpextinfo.h"
#include "game/gamemod/simulation/propertybags/squadjumpextinfo.h"
#include "game/gamemod/simulation/propertybags/walkablesurfaceextinfo.h"
#include "game/gamemod/simulation/states/statedead.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "savebytes.h"
#include "simworld.h"
#include "support/contentcapture.h"

namespace
{
using Part = WalkableSurfaceSystem::ModelPart;
constexpr const char* kNoMesh = "does not have an associated walkable mesh";

template <typename Bag>
Bag& AddBag(const PropertyBagGroup* blueprint)
{
    auto bag = std::make_unique<Bag>();
    Bag& added = *bag;
    const_cast<PropertyBagGroup&>(*blueprint).AddBag(Bag::kKey, std::move(bag));
    return added;
}

struct WalkableSurfaceTest : ::testing::Test
{
    WalkableSurfaceTest()
    {
        sim.world.followsPathfinding = true;
        sim.world.GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
    }

    // A bridge along +z at the origin: a north deck (z 0 .. 8) lost from level 2 and a south
    // deck (z -8 .. 0) that stands until destroyed, both 2 high.
    const PropertyBagGroup* Bridge(const char* name, std::vector<Part> model, bool loaded = true,
                                   float hitpoints = 100.0f)
    {
        const PropertyBagGroup* blueprint =
            sim.blueprints.Make(name, {"walkable_surface_ext", "health_ext", "impass_ext"});
        sim.blueprints.SetValue(blueprint, "walkable_surface_ext", "model_resource_valid",
                                loaded ? 1.0f : 0.0f);
        WalkableSurfaceExtInfo& surface = AddBag<WalkableSurfaceExtInfo>(blueprint);
        surface.model = std::move(model);
        surface.modelLoaded = loaded;
        AddBag<HealthExtInfo>(blueprint).hitpoints = hitpoints;
        sim.blueprints.SetValue(blueprint, "health_ext", "hitpoints", hitpoints);
        return blueprint;
    }
    static std::vector<Part> TwoDecks()
    {
        return {{{0.0f, 4.0f}, {2.0f, 4.0f}, 2.0f, 2}, {{0.0f, -4.0f}, {2.0f, 4.0f}, 2.0f, 3}};
    }
    Entity* SpawnBridge(const PropertyBagGroup* blueprint)
    {
        return sim.Spawn(blueprint, simtest::kPlayerA, 0.0f, 0.0f);
    }
    float Height(float x, float z) const
    {
        return sim.world.GetCollisionSystem().QueryTerrainHeight(x, z, CollisionSystem::QT_All);
    }
    size_t TimesTakenOut(uint32_t id) const
    {
        const std::vector<uint32_t>& out = sim.world.unpathed;
        return static_cast<size_t>(std::count(out.begin(), out.end(), id));
    }

    simtest::SimWorld sim;
};
}  // namespace

TEST_F(WalkableSurfaceTest, OnlyALoadedModelMakesTheExtensionAndOnlyAPlaceableOneAProxy)
{
    struct Case
    {
        const char* name;
        std::vector<Part> model;
        bool loaded;
        bool extension;
        bool proxy;
    };
    const Case cases[] = {
        {"bridge", TwoDecks(), true, true, true},
        {"unloaded", TwoDecks(), false, false, false},
        {"empty", {}, true, true, false},
        {"flat", {{{0.0f, 0.0f}, {0.0f, 4.0f}, 2.0f, 3}}, true, true, false},
    };
    for (const Case& c : cases)
    {
        testsupport::ContentCapture content;
        Entity* entity = SpawnBridge(Bridge(c.name, c.model, c.loaded));
        const WalkableSurfaceExt* surface = WalkableSurfaceExt::Of(*entity);
        EXPECT_EQ(surface != nullptr, c.extension) << c.name;
        EXPECT_EQ(surface != nullptr && surface->GetSurface() != nullptr, c.proxy) << c.name;
        EXPECT_EQ(content.Count(kNoMesh), c.extension && !c.proxy ? 1u : 0u) << c.name;
        sim.world.DeleteEntity(entity->GetID());
    }
    EXPECT_EQ(sim.world.GetCollisionSystem().GetWalkableSurfaces().GetProxyCount(), 0u);
}

// Placed, the surface re-enters pathfinding so that the maps stamp it; the health's destruction
// state sets its level (the same level again re-enters it again), and the parts the level takes
// away leave the height queries.
TEST_F(WalkableSurfaceTest, TheDestructionStateSetsTheLevelAndEachChangeReEntersPathfinding)
{
    Entity* bridge = SpawnBridge(Bridge("bridge", TwoDecks()));
    WalkableSurfaceExt& surface = *WalkableSurfaceExt::Of(*bridge);
    const uint32_t id = bridge->GetID();
    EXPECT_EQ(TimesTakenOut(id), 1u);
    EXPECT_TRUE(sim.world.IsInPathfinding(*bridge));
    EXPECT_EQ(Height(0.0f, 6.0f), 2.0f);
    HealthExt& health = *ExtensionCast<HealthExt*>(bridge->GetController()->QI(EXTID_Health));
    const struct
    {
        float health;
        int32_t level;
        float north;
        float south;
    } cases[] = {
        {100.0f, 0, 2.0f, 2.0f}, {66.0f, 1, 2.0f, 2.0f}, {33.0f, 2, 0.0f, 2.0f},
        {50.0f, 1, 2.0f, 2.0f},  {10.0f, 2, 0.0f, 2.0f},
    };
    for (const auto& c : cases)
    {
        health.SetHealth(c.health);
        EXPECT_EQ(surface.GetDamageLevel(), c.level) << c.health;
        EXPECT_EQ(Height(0.0f, 6.0f), c.north) << c.health;
        EXPECT_EQ(Height(0.0f, -6.0f), c.south) << c.health;
        EXPECT_TRUE(sim.world.IsInPathfinding(*bridge));
    }
    const size_t before = TimesTakenOut(id);
    surface.SetDamageLevel(2);
    surface.SetDamageLevel(2);
    EXPECT_EQ(TimesTakenOut(id), before + 2);
    EXPECT_TRUE(sim.world.IsInPathfinding(*bridge));
    // Despawned, the surface goes.
    sim.world.DespawnEntity(*bridge);
    EXPECT_EQ(surface.GetSurface(), nullptr);
    EXPECT_EQ(Height(0.0f, -6.0f), 0.0f);
    // Without a proxy the level is kept, and the surface of the next placement takes it.
    surface.SetDamageLevel(3);
    EXPECT_EQ(surface.GetDamageLevel(), 3);
    sim.world.SpawnEntity(*bridge, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(surface.GetSurface(), nullptr);
    EXPECT_EQ(surface.GetSurface()->GetDamageLevel(), 3);
    EXPECT_EQ(Height(0.0f, -6.0f), 0.0f);
}

// Soldiers that fall unconscious instead of dying are moved off the part that is gone; one on a
// standing part is left; nothing happens while the surface is intact.
TEST_F(WalkableSurfaceTest, OnlyEntitiesOnPartsThatAreGoneAreDropped)
{
    // The soldiers move on the ground, so that they have a place to be put on.
    struct GroundDynamicsOn
    {
        GroundDynamicsOn() { EntityDynamicsFactory::SetGroundDynamicsEnabled(true); }
        ~GroundDynamicsOn() { EntityDynamicsFactory::SetGroundDynamicsEnabled(false); }
    } ground;
    Entity* bridge = SpawnBridge(Bridge("bridge", TwoDecks()));
    const PropertyBagGroup* soldier = sim.blueprints.Make("soldier", {"health_ext", "moving_ext"});
    AddBag<HealthExtInfo>(soldier).unconsciousEnabled = true;
    sim.blueprints.SetValue(soldier, "moving_ext", "speed_max", 3.0f);
    Entity* north = sim.Spawn(soldier, simtest::kPlayerA, 0.5f, 6.0f);
    Entity* south = sim.Spawn(soldier, simtest::kPlayerA, 0.5f, -6.0f);
    Entity* beside = sim.Spawn(soldier, simtest::kPlayerA, 30.0f, 6.0f);
    for (Entity* entity : {north, south, beside})
    {
        entity->SetPosition({entity->GetPosition().x, 2.0f, entity->GetPosition().z});
    }
    WalkableSurfaceExt& surface = *WalkableSurfaceExt::Of(*bridge);
    surface.SetDamageLevel(1);  // nothing lost
    EXPECT_EQ(north->GetPosition().y, 2.0f);
    surface.SetDamageLevel(2);  // the north deck goes: its soldier is put on the ground
    EXPECT_EQ(north->GetPosition().y, 0.0f);
    EXPECT_EQ(south->GetPosition().y, 2.0f);
    EXPECT_EQ(beside->GetPosition().y, 2.0f);
}

// Saved and loaded, the level comes back; the destruction state the health restates while the
// game is loaded takes the level without entering pathfinding again (the loaded maps hold the
// surface's stamps); after the game-loaded event a change re-enters as usual.
TEST_F(WalkableSurfaceTest, TheLevelIsSavedAndALoadLeavesTheMapsAlone)
{
    const PropertyBagGroup* blueprint = Bridge("bridge", TwoDecks());
    Entity* saved = SpawnBridge(blueprint);
    WalkableSurfaceExt::Of(*saved)->SetDamageLevel(2);
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*saved->GetController());
    ASSERT_FALSE(bytes.empty());
    sim.world.DeleteEntity(saved->GetID());

    Entity* loaded = sim.world.CreateEntity(blueprint, simtest::kPlayerA, {0.0f, 0.0f, 0.0f});
    loaded->SetEntityFlag(Entity::EF_Alive);
    sim.world.SetLoading(true);
    ASSERT_TRUE(simtest::LoadBytes(*loaded->GetController(), bytes));
    sim.world.SpawnEntity(*loaded, {0.0f, 0.0f, 0.0f});
    sim.world.SetLoading(false);
    WalkableSurfaceExt& surface = *WalkableSurfaceExt::Of(*loaded);
    EXPECT_EQ(surface.GetDamageLevel(), 2);
    EXPECT_EQ(Height(0.0f, 6.0f), 0.0f);
    EXPECT_EQ(Height(0.0f, -6.0f), 2.0f);
    surface.SetDamageLevel(2);
    EXPECT_EQ(TimesTakenOut(loaded->GetID()), 0u);
    EXPECT_EQ(simtest::SaveBytes(*loaded->GetController()), bytes);
    loaded->GetController()->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    surface.SetDamageLevel(1);
    EXPECT_EQ(TimesTakenOut(loaded->GetID()), 1u);
    EXPECT_EQ(Height(0.0f, 6.0f), 2.0f);
}

// Who is dropped off a part that is gone, by kind: a soldier that can jump has his squad jump
// to the nearest passable point; a body falls; a living soldier that can neither jump nor be
// put down is left where he stands.
TEST_F(WalkableSurfaceTest, AJumperJumpsABodyFallsAndOtherLivingEntitiesStay)
{
    struct GroundDynamicsOn
    {
        GroundDynamicsOn() { EntityDynamicsFactory::SetGroundDynamicsEnabled(true); }
        ~GroundDynamicsOn() { EntityDynamicsFactory::SetGroundDynamicsEnabled(false); }
    } ground;
    const PropertyBagGroup* squadBlueprint = sim.blueprints.Make(
        "jumpers", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext", "squad_jump_ext"},
        1);
    AddBag<SquadJumpExtInfo>(squadBlueprint).jumpInfo.jumpDistanceMax = 20.0f;
    struct Case
    {
        const char* name;
        bool jumper;
        bool body;
        bool jumps;
        bool falls;
    };
    const Case cases[] = {
        {"jumper", true, false, true, false},
        {"body", false, true, false, true},
        {"living", false, false, false, false},
    };
    for (const Case& c : cases)
    {
        Entity* bridge = SpawnBridge(Bridge((std::string("bridge_") + c.name).c_str(), TwoDecks()));
        std::vector<std::string> bags{"health_ext", "moving_ext"};
        if (c.jumper)
        {
            bags.push_back("jump_ext");
        }
        const PropertyBagGroup* soldier =
            sim.blueprints.Make(std::string("soldier_") + c.name, bags);
        AddBag<HealthExtInfo>(soldier).hitpoints = 50.0f;
        sim.blueprints.SetValue(soldier, "health_ext", "hitpoints", 50.0f);
        sim.blueprints.SetValue(soldier, "moving_ext", "speed_max", 3.0f);
        if (c.jumper)
        {
            AddBag<JumpExtInfo>(soldier);
        }
        Squad* squad = sim.SpawnSquad(squadBlueprint, soldier, simtest::kPlayerA, 1, 0.5f, 6.0f);
        Entity& member = *sim.world.GetEntityFromID(squad->GetMemberIDs().front());
        member.SetPosition({0.5f, 2.0f, 6.0f});
        EntityController& controller = *member.GetController();
        if (c.body)
        {
            WorldCommand death(CMD_Death, WorldCommand::PT_Immediate, simtest::kPlayerA);
            death.AddReceiver(WorldCommandReceiver::RT_Entity, member.GetID());
            sim.world.DoCommand(death);
            ASSERT_NE(controller.IsStateActive(ESID_Dead), nullptr) << c.name;
        }
        WalkableSurfaceExt::Of(*bridge)->SetDamageLevel(2);
        const WorldCommand* order = squad->GetController()->GetCommandQueue().GetCurrentCommand();
        EXPECT_EQ(order != nullptr && order->GetCommandID() == SCMD_Jump, c.jumps) << c.name;
        const auto* dead = dynamic_cast<const StateDead*>(controller.IsStateActive(ESID_Dead));
        EXPECT_EQ(dead != nullptr && dead->IsFalling(), c.falls) << c.name;
        EXPECT_EQ(dead != nullptr, c.body) << c.name;
        // Neither branch moves the entity at once.
        EXPECT_EQ(member.GetPosition().y, 2.0f) << c.name;
        const uint32_t memberID = member.GetID();
        sim.world.DeleteSquad(squad->GetID());
        if (sim.world.GetEntityFromID(memberID) != nullptr)
        {
            sim.world.DeleteEntity(memberID);
        }
        sim.world.DeleteEntity(bridge->GetID());
    }
}
