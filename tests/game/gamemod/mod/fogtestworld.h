/*
 * Builds a fresh world for each fog test and gives the test short ways to place units and read the
 * fog. Unit turns a UnitSight into a blueprint, creates and spawns an entity from it and makes
 * sure it has its sight extension. The fog of all players lies in one grid, and the readers pick
 * out one player's bits with that player's field mask. The fixture owns the terrain and the
 * blueprints, which the world uses through plain pointers, so both must outlive it.
 */
#pragma once

// A small world for the fog of war: a 64 x 64 terrain (a 32 x 32 grid of 2 m cells), players
// 1000 (team 0), 1001 (team 0, so it shares vision with 1000) and 1002 (team 1), and unit
// blueprints made in code with their sight.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/playerfow.h"
#include "game/gamemod/mod/worldfow.h"
#include "game/gamemod/simulation/extensions/sightext.h"
#include "game/gamemod/simulation/propertybags/sightextinfo.h"

namespace fogtest
{
// Helpers take a player's index and not the ID: index i stands for ID kBase + i. Unit is the
// exception and takes the owner's ID.
constexpr uint32_t kBase = Player::Base_PlayerID;

// With hasSight off the blueprint gets no sight bag, and of the other fields only alwaysRevealed
// still counts.
struct UnitSight
{
    float sight = 10.0f;
    float keen = 0.0f;
    bool detector = false;
    bool alwaysRevealed = false;
    bool hasSight = true;
};

class FogWorld : public ::testing::Test
{
protected:
    // A derived fixture may ask for another size, but CellCentre fits only the default: its
    // columns 0 to 31 have their centres at -31 to 31.
    explicit FogWorld(uint32_t mapSize = 64) : m_terrain(Dirt::BuildFlatTerrain(mapSize, mapSize))
    {
    }

    void SetUp() override
    {
        m_world = std::make_unique<ModWorld>();
        m_world->SetTerrain(m_terrain.get());
        for (uint32_t i = 0; i < 3; ++i)
        {
            ASSERT_TRUE(m_world->AddPlayer(m_world->CreateModPlayer(kBase + i)));
        }
        // Teams are set through player pointers, so the players must be in the world first.
        ModAlliance& alliance = m_world->GetAlliance();
        alliance.SetPlayerTeam(P(0), 0);
        alliance.SetPlayerTeam(P(1), 0);
        alliance.SetPlayerTeam(P(2), 1);
    }
    // Members are destroyed in reverse order, which would free the blueprints before the world.
    // Resetting the world here ends it while they and the terrain still exist.
    void TearDown() override { m_world.reset(); }

    ModPlayer* P(size_t i) { return dynamic_cast<ModPlayer*>(m_world->GetPlayerAt(i)); }
    PlayerFOW& Fow(size_t i) { return P(i)->GetFOW(); }
    WorldFOW& Grid() { return *m_world->GetFogGrid(); }

    const PropertyBagGroup* Blueprint(const UnitSight& sight)
    {
        // Every blueprint shares one name and path but gets its own number from the list's size:
        // 1, then 2, and so on.
        auto group = std::make_unique<PropertyBagGroup>(
            "ebps\\fog_unit", "fog_unit", 0, static_cast<uint32_t>(m_blueprints.size() + 1));
        auto core = std::make_unique<EntityExtInfo>();
        core->simBoxX = 0.5f;
        core->simBoxZ = 0.5f;
        core->alwaysRevealedInFOW = sight.alwaysRevealed;
        group->AddBag(EntityExtInfo::kKey, std::move(core));
        if (sight.hasSight)
        {
            auto bag = std::make_unique<SightExtInfo>();
            bag->sightRadius = sight.sight;
            bag->keenSenseRadius = sight.keen;
            bag->isDetector = sight.detector;
            group->AddBag(SightExtInfo::kKey, std::move(bag));
        }
        group->SetLoadComplete();
        m_blueprints.push_back(std::move(group));
        // The pointer stays good as the list grows, since the vector moves only the unique_ptrs
        // and not the groups.
        return m_blueprints.back().get();
    }

    // A spawned unit of the owner at (x, z) with its sight extension.
    Entity* Unit(uint32_t owner, float x, float z, const UnitSight& sight = {})
    {
        const PropertyBagGroup* blueprint = Blueprint(sight);
        Entity* entity = m_world->CreateEntity(blueprint, owner, Math::Vector3f{x, 0.0f, z});
        EXPECT_NE(entity, nullptr);
        // A gtest ASSERT needs a function that returns void, so the failure is noted by EXPECT and
        // the null is returned by hand.
        if (entity == nullptr)
        {
            return nullptr;
        }
        entity->SetEntityFlag(Entity::EF_Alive);  // as the game's entity factory makes it
        m_world->SpawnEntity(*entity, Math::Vector3f{x, 0.0f, z});
        // Adds the extension only if spawning has not already given the unit one, so it never has
        // two.
        if (sight.hasSight && SightExt::Of(*entity) == nullptr &&
            entity->GetController() != nullptr)
        {
            entity->GetController()->AddExtension(
                std::make_unique<SightExt>(*entity->GetController()));
        }
        return entity;
    }

    // The world x (or z) of the centre of a cell column (row).
    static float CellCentre(int32_t index) { return 2.0f * static_cast<float>(index) - 31.0f; }

    // Whether the cell has the visible (explored) bit of the player's own field.
    bool Visible(size_t player, uint32_t column, uint32_t row)
    {
        // Both masks are needed: without the field mask, another player's sight in the same cell
        // would count too.
        return (Grid().GetCell(column, row) & Fow(player).GetFieldMask() &
                PlayerFOW::kVisibleBits) != 0;
    }
    bool Explored(size_t player, uint32_t column, uint32_t row)
    {
        return (Grid().GetCell(column, row) & Fow(player).GetFieldMask() &
                PlayerFOW::kExploredBits) != 0;
    }
    uint32_t CountExplored(size_t player)
    {
        uint32_t count = 0;
        for (uint32_t row = 0; row < Grid().GetHeight(); ++row)
        {
            for (uint32_t column = 0; column < Grid().GetWidth(); ++column)
            {
                count += Explored(player, column, row) ? 1u : 0u;
            }
        }
        return count;
    }

    std::unique_ptr<Dirt::Terrain> m_terrain;
    std::unique_ptr<ModWorld> m_world;
    std::vector<std::unique_ptr<PropertyBagGroup>> m_blueprints;
};
}  // namespace fogtest
