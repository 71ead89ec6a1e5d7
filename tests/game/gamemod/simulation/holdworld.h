#pragma once

// A small world with holds: a bunker whose slot markers are given in code, a squad blueprint
// that may enter it, soldiers (with a HoldableExt and a garrison state), and orders handed to
// members as the squad states hand them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/hold/combathold.h"
#include "game/gamemod/simulation/hold/combatslotmanager.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdslotmanager.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/markerextinfo.h"
#include "game/gamemod/simulation/propertybags/squadholdableextinfo.h"
#include "game/gamemod/simulation/propertybags/structureextinfo.h"
#include "simworld.h"

namespace holdtest
{
using simtest::kPlayerA;

inline PropertyBagGroup& Mutable(const PropertyBagGroup* blueprint)
{
    return const_cast<PropertyBagGroup&>(*blueprint);
}

// A new bag of the type on a test blueprint.
template <typename Bag>
Bag& AddBag(const PropertyBagGroup* blueprint)
{
    auto bag = std::make_unique<Bag>();
    Bag& added = *bag;
    Mutable(blueprint).AddBag(Bag::kKey, std::move(bag));
    return added;
}

// A slot marker at (x, 2, z) of the hold's frame, facing +z unless rotated.
inline SlotMarker Marker(uint32_t index, float x, float z, bool entrance = false,
                         int32_t fieldOfFire = 90, int32_t destructionLevel = -1)
{
    SlotMarker marker;
    marker.index = index;
    marker.position = {x, 2.0f, z};
    marker.entrance = entrance;
    marker.fieldOfFire = fieldOfFire;
    marker.destructionLevel = destructionLevel;
    return marker;
}

// A bunker with four combat slots along its front (z = 3) and an entrance at its back; a squad
// blueprint that may enter it, and soldiers (which get a HoldableExt).
struct HoldWorld
{
    HoldWorld()
    {
        sim.world.UnLockRandom();
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        soldier = sim.blueprints.Make("soldier", {"health_ext", "moving_ext", "posture_ext"});
        auto health = std::make_unique<HealthExtInfo>();
        health->hitpoints = 100.0f;
        // The health code reads its maximum through the blueprint access, the rest of the bag
        // in place: both carry it.
        sim.blueprints.SetValue(soldier, "health_ext", "hitpoints", health->hitpoints);
        Mutable(soldier).AddBag(HealthExtInfo::kKey, std::move(health));
        squadBlueprint = sim.blueprints.Make(
            "garrison",
            {"squad_holdable_ext", "squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, 1);
        auto holdable = std::make_unique<SquadHoldableExtInfo>();
        holdable->holdType = 0;
        Mutable(squadBlueprint).AddBag(SquadHoldableExtInfo::kKey, std::move(holdable));
    }

    Entity* Bunker(std::vector<SlotMarker> markers, const std::string& name = "bunker",
                   const std::function<void(HoldExtInfo&)>& configure = nullptr, float x = 0.0f,
                   float z = 0.0f, std::vector<std::string> extraBags = {})
    {
        extraBags.insert(extraBags.end(),
                         {"hold_ext", "marker_ext", "structure_ext", "health_ext"});
        const PropertyBagGroup* blueprint = sim.blueprints.Make(name, extraBags);
        auto info = std::make_unique<HoldExtInfo>();
        info->acceptableTypes.push_back(0);
        info->revertOwnership = false;
        info->numSlots = 6;
        info->angleOfFire = 120.0f;
        info->angleOfFireCosine = 0.5f;
        if (configure)
        {
            configure(*info);
        }
        Mutable(blueprint).AddBag(HoldExtInfo::kKey, std::move(info));
        auto markerBag = std::make_unique<MarkerExtInfo>();
        for (const SlotMarker& marker : markers)
        {
            markerBag->slotMarkers.push_back(marker);
        }
        Mutable(blueprint).AddBag(MarkerExtInfo::kKey, std::move(markerBag));
        Mutable(blueprint).AddBag(StructureExtInfo::kKey, std::make_unique<StructureExtInfo>());
        auto health = std::make_unique<HealthExtInfo>();
        health->hitpoints = 500.0f;
        sim.blueprints.SetValue(blueprint, "health_ext", "hitpoints", health->hitpoints);
        Mutable(blueprint).AddBag(HealthExtInfo::kKey, std::move(health));
        return sim.Spawn(blueprint, kPlayerA, x, z);
    }
    Entity* FourSlotBunker()
    {
        return Bunker({Marker(0, 0.0f, -3.0f, true), Marker(1, -1.5f, 3.0f), Marker(2, -0.5f, 3.0f),
                       Marker(3, 0.5f, 3.0f), Marker(4, 1.5f, 3.0f)});
    }
    Squad* MakeSquad(int members, float x = 10.0f)
    {
        return sim.SpawnSquad(squadBlueprint, soldier, kPlayerA, members, x, 10.0f);
    }
    static Hold& HoldOf(Entity* bunker) { return GetEntityHoldExt(bunker)->GetHold(); }
    static HoldSlotManager& Slots(Entity* bunker) { return HoldOf(bunker).GetSlots(); }
    static CombatHold::CombatSlotManager& Manager(Entity* bunker)
    {
        return HoldOf(bunker).GetCombatHold().GetSlotManager();
    }
    Entity* Member(Squad* squad, size_t i)
    {
        return sim.world.GetEntityFromID(squad->GetMemberIDs()[i]);
    }

    simtest::SimWorld sim;
    const PropertyBagGroup* soldier = nullptr;
    const PropertyBagGroup* squadBlueprint = nullptr;

    // The command with the record, from the member's owner, executed at once.
    template <typename Record>
    void Order(Entity* member, uint32_t commandID, const Record& data)
    {
        std::unique_ptr<WorldCommand> command = WorldDoCommandEntity(
            commandID, false, sim.world.GetPlayerFromID(member->GetOwnerID()), *member);
        if (command != nullptr && PackCustomData(*command, data))
        {
            sim.world.DoCommand(*command);
        }
    }
    void Step(int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
        {
            sim.world.Simulate();
        }
    }
};
}  // namespace holdtest
