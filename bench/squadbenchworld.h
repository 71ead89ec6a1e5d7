#pragma once

// The world the movement benchmarks step: the game's factories and state creators on a 256 x 256
// area with the benchmark's blueprint answers; for the squad benchmarks, squads of members with
// a moving bag (speed 5 a second) and a formation, starting in rows of 20 squads from the
// south-west corner.

#include <string_view>

#include "../tests/engine/corvane/testworld.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/states/statecreators.h"

namespace squadbench
{
constexpr float kSpeed = 5.0f;  // per second

inline float StartX(int squad, int member)
{
    return -110.0f + static_cast<float>(squad % 20) * 11.0f + static_cast<float>(member);
}

inline float StartZ(int squad)
{
    const int row = squad / 20;  // rows of 20 squads
    return -110.0f + static_cast<float>(row) * 6.0f;
}

// The members' blueprint has a moving bag of that speed; the squads' a formation.
class SquadBlueprints : public BlueprintAccess
{
public:
    SquadBlueprints() { SetInstance(this); }
    ~SquadBlueprints() override { SetInstance(nullptr); }
    bool HasBag(const PropertyBagGroup* blueprint, std::string_view bag) const override
    {
        if (blueprint == nullptr)
        {
            return false;
        }
        if (blueprint->GetFilename() == "member")
        {
            return bag == "moving_ext";
        }
        return bag == "squad_formation_ext" || bag == "squad_loadout_ext" || bag == "squad_ui_ext";
    }
    float GetValue(const PropertyBagGroup* blueprint, std::string_view bag, std::string_view field,
                   float fallback) const override
    {
        if (!HasBag(blueprint, bag) || bag != "moving_ext")
        {
            return fallback;
        }
        return field == "speed_max" ? kSpeed : field == "rotation_rate" ? 6.0f : fallback;
    }
};

// The game's factories, extensions and states over a test world of one player, with the
// benchmark's blueprint answers installed.
template <class Blueprints>
struct BenchWorld
{
    BenchWorld()
    {
        RegisterExtensionCreators();
        RegisterStateCreators();
        GameEventSys::SetInstance(&events);
        world.SetEntityFactory(&entities);
        world.SetSquadFactory(&squads);
        world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
    }
    ~BenchWorld()
    {
        world.DestroyWorld();
        GameEventSys::SetInstance(nullptr);
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }
    GameEventSys::SimulationScope simulation;
    Blueprints blueprints;
    GameEventSys events;
    EntityFactoryImp entities;
    SquadFactoryImp squads;
    corvanetest::TestWorld world{1};
};

using SquadWorld = BenchWorld<SquadBlueprints>;
}  // namespace squadbench
