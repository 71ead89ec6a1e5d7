#pragma once

// A small match whose movers have ground dynamics over a pathfinder of their own: the game's
// test world with a play area, an impass map on which cells can be blocked, the pathfinder's
// maps generated from it and installed for ground movement, and blueprints of footprint sizes
// 1, 3 and 5 (and a long vehicle).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../simulation/simworld.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/mod/impassmap.h"
#include "game/gamemod/mod/pathfinder.h"
#include "game/gamemod/simulation/controllers/entitydynamicsfactory.h"
#include "game/gamemod/simulation/dynamics/grounddynamics.h"
#include "game/gamemod/simulation/dynamics/groundmovementmaps.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"

namespace groundtest
{
class GroundWorld
{
public:
    GroundWorld(int32_t width, int32_t height)
    {
        EntityDynamicsFactory::SetGroundDynamicsEnabled(true);
        sim.world.GetCollisionSystem().SetPlayArea(static_cast<float>(width),
                                                   static_cast<float>(height));
        impass.Regenerate(static_cast<float>(width), static_cast<float>(height));
    }
    ~GroundWorld()
    {
        sim.world.DestroyWorld();
        GroundMovementMaps::SetInstance(nullptr);
        EntityDynamicsFactory::SetGroundDynamicsEnabled(false);
    }
    GroundWorld(const GroundWorld&) = delete;
    GroundWorld& operator=(const GroundWorld&) = delete;

    // Cells x0..x1, y0..y1 barred to every mover (before Generate).
    void Block(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        for (int32_t y = y0; y <= y1; ++y)
        {
            for (int32_t x = x0; x <= x1; ++x)
            {
                impass.SetCell({x, y}, ImpassMap::kBlocked);
            }
        }
    }
    // The maps from the impass map, installed for ground movement.
    void Generate()
    {
        pathfinder = std::make_unique<Pathfinder>(impass);
        pathfinder->Generate();
        maps.search = pathfinder->GetPathPrecise();
        maps.cells = maps.search->GetPathCells();
        maps.occupancy = pathfinder->GetSparseGrid();
        maps.prediction = pathfinder->GetPredictionGrid();
        maps.reservation = &pathfinder->GetReservationMap();
        maps.high = pathfinder->GetPathHigh();
        maps.sectors = maps.high != nullptr ? &pathfinder->GetSectorMap() : nullptr;
        GroundMovementMaps::SetInstance(&maps);
    }

    // A mover blueprint of the footprint size (1, 3, 5 or 7), speed and rates; an extra
    // `length` (1 or more) makes a long vehicle.
    const PropertyBagGroup* Mover(int32_t size, float speed, float acceleration = 0.0f,
                                  float deceleration = 0.0f, float length = 0.0f)
    {
        return MoverWith({"moving_ext"}, size, speed, acceleration, deceleration, length);
    }
    // A size-1 walker (a mover with posture data).
    const PropertyBagGroup* Walker(float speed)
    {
        return MoverWith({"moving_ext", "posture_ext"}, 1, speed, 0.0f, 0.0f, 0.0f);
    }
    const PropertyBagGroup* MoverWith(const std::vector<std::string>& bags, int32_t size,
                                      float speed, float acceleration, float deceleration,
                                      float length)
    {
        const std::string name = "mover" + std::to_string(size) + "_" + std::to_string(m_next++);
        sim.blueprints.Make(name, bags);
        auto group = std::make_unique<PropertyBagGroup>(name, name, 0, 5000 + m_next);
        auto bag = std::make_unique<EntityExtInfo>();
        bag->simBoxX = static_cast<float>(size) * 0.5f - 0.1f;
        bag->simBoxZ = bag->simBoxX + length * 0.5f;
        group->AddBag(EntityExtInfo::kKey, std::move(bag));
        group->SetLoadComplete();
        m_groups.push_back(std::move(group));
        const PropertyBagGroup* blueprint = m_groups.back().get();
        sim.blueprints.SetValue(blueprint, "moving_ext", "speed_max", speed);
        sim.blueprints.SetValue(blueprint, "moving_ext", "rotation_rate", 6.0f);
        sim.blueprints.SetValue(blueprint, "moving_ext", "acceleration", acceleration);
        sim.blueprints.SetValue(blueprint, "moving_ext", "deceleration", deceleration);
        return blueprint;
    }
    // One more bag on a blueprint this world made.
    void AddBag(const PropertyBagGroup* blueprint, const PropertyBagKey& key,
                std::unique_ptr<PropertyBag> bag)
    {
        for (const std::unique_ptr<PropertyBagGroup>& group : m_groups)
        {
            if (group.get() == blueprint)
            {
                group->AddBag(key, std::move(bag));
            }
        }
    }
    // A vehicle (no posture) at 5 m/s turning 1 rad/s, quick to speed up, of 100 hit points, that
    // may be sent out of control; its "extreme_death_ext" bag is the caller's to add.
    const PropertyBagGroup* Runaway(const std::string& name)
    {
        const PropertyBagGroup* blueprint =
            sim.blueprints.Make(name, {"moving_ext", "health_ext", "extreme_death_ext"});
        sim.blueprints.SetValue(blueprint, "moving_ext", "speed_max", 5.0f);
        sim.blueprints.SetValue(blueprint, "moving_ext", "rotation_rate", 1.0f);
        sim.blueprints.SetValue(blueprint, "moving_ext", "acceleration", 50.0f);
        sim.blueprints.SetValue(blueprint, "health_ext", "hitpoints", 100.0f);
        auto health = std::make_unique<HealthExtInfo>();
        health->hitpoints = 100.0f;
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(HealthExtInfo::kKey, std::move(health));
        return blueprint;
    }
    // A unit of the blueprint at (x, z), entered into the pathfinding maps.
    Entity* Unit(const PropertyBagGroup* blueprint, float x, float z)
    {
        Entity* entity = sim.Spawn(blueprint, simtest::kPlayerA, x, z);
        entity->GetController()->OnAddToPathfinding();
        return entity;
    }
    static GroundDynamics& Ground(const Entity& entity)
    {
        return *GroundDynamics::Of(*entity.GetController());
    }
    static Target At(float x, float z)
    {
        Target target;
        target.SetPosition({x, 0.0f, z});
        return target;
    }
    void Step(int32_t ticks = 1)
    {
        for (int32_t i = 0; i < ticks; ++i)
        {
            sim.world.Simulate();
        }
    }
    PathCell CellOf(const Entity& entity) const
    {
        return maps.CellOf({entity.GetPosition().x, entity.GetPosition().z});
    }

    simtest::SimWorld sim;
    ImpassMap impass;
    std::unique_ptr<Pathfinder> pathfinder;
    GroundMovementMaps maps;

private:
    int32_t m_next = 0;
    std::vector<std::unique_ptr<PropertyBagGroup>> m_groups;
};
}  // namespace groundtest
