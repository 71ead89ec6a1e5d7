#pragma once

// The world both squad benchmarks step: squads of members with a moving bag (speed 5 a second)
// and a formation, on a 256 x 256 area with the game's factories and state creators; members
// start in rows of 20 squads from the south-west corner.

#include <string_view>

#include "../tests/engine/corvane/testworld.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/simulation/blueprintaccess.h"
#include "game/gamemod/simulation/extensionregistry.h"
#include "game/gamemod/simulation/gameeventsys.h"
#include "game/gamemod/simulation/modentityfactory.h"
#include "game/gamemod/simulation/modsquadfactory.h"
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

struct SquadWorld
{
    SquadWorld()
    {
        RegisterExtensionCreators();
        RegisterStateCreators();
        GameEventSys::SetInstance(&events);
        world.SetEntityFactory(&entities);
        world.SetSquadFactory(&squads);
        world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
    }
    ~SquadWorld()
    {
        world.DestroyWorld();
        GameEventSys::SetInstance(nullptr);
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }
    GameEventSys::SimulationScope simulation;
    SquadBlueprints blueprints;
    GameEventSys events;
    ModEntityFactory entities;
    ModSquadFactory squads;
    corvanetest::TestWorld world{1};
};
}  // namespace squadbench
