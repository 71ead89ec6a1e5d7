#pragma once

// An entity that squads enter and fight from ("hold_ext", group type 0, not required): a
// building to garrison, a transport, a tunnel network: its slots, loading and unloading
// times, the hold types it accepts, the modifiers applied to loaded units, the actions run when
// a squad is loaded and when the hold dies, how loaded units fire out of it, the cover it
// gives, effects, sharing between a player's holds, and the per-occupancy hardpoint and action
// tables.
//
//   hold_ext = {
//       num_slots = 12, num_squad_slots = 4,
//       load_seconds = 1, unload_seconds = 0, max_load_seconds = 5,
//       acceptable_types = { "hold_infantry" },      -- names of the family "hold_type"
//       angle_of_fire = 120,                         -- degrees; its half-angle cosine is kept
//       cover_type = "tp_heavy",                     -- a name of "type_cover"
//       on_loading_modifiers = { <modifiers\entity_modifiers\...> { ... } },
//       on_loaded_actions = { ... }, on_death_actions = { ... },
//       ui_setfacing = { arrow_texture = "ui/arrow" },   -- the facing arrow display
//       hardpoint_activation_list = { { hardpoint_index = 0, squad_count = 1 } },
//       garrison_actions = { { squad_count = 2, actions = { ... } } },
//   }

#include <cstdint>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/propertybags/facingarrowdisplay.h"

class Modifier;

class HoldExtInfo final : public PropertyBagTemplate<HoldExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    struct HardpointActivation
    {
        int32_t hardpointIndex = 0;
        int32_t squadCount = 1;
    };
    // The actions run when the hold has `squadCount` squads.
    struct GarrisonActions
    {
        int32_t squadCount = 1;
        ActionList actions;
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // Drops the actions that fail their checks, list by list.
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    // Slots and times (ticks)
    int32_t numSlots = 12;
    int32_t numSquadSlots = 4;
    PropertyBagVector<int32_t> acceptableTypes;  // indices in "hold_type", in file order
    int32_t loadTime = 10;
    int32_t unloadTime = 0;
    int32_t maxLoadTime = 50;
    int32_t minHoldTime = 0;
    int32_t activationTime = 5;
    float approachDistance = 3.0f;
    float thresholdSize = 0.0f;
    float squadDamageMultiplier = 1.0f;

    // What loading and death do
    std::vector<const Modifier*> onLoadingModifiers;  // records of the modifier manager
    ActionList onLoadedActions;
    ActionList onDeathActions;

    // Firing out and cover
    bool canDoFacing = false;
    FacingArrowDisplay uiSetFacing;
    float angleOfFire = 0.0f;        // degrees
    float angleOfFireCosine = 1.0f;  // cos of half the angle
    bool permitEnemyEntranceIfEmpty = false;
    bool revertOwnership = true;
    bool canAttackOccupant = true;
    bool attackThroughBuilding = true;
    int32_t coverType = 0;  // index in "type_cover"

    // Effects
    dca::Key fxLoadingEntity;
    dca::Key fxLoadingHold;
    dca::Key fxUnloadingEntity;
    dca::Key fxUnloadingHold;
    dca::Key disableSlotEffect;
    float throwEntitiesOnDeathChance = 0.0f;

    // Sharing and occupancy
    bool sharedHold = false;
    bool sharedHoldAutomaticallyTunnel = false;
    std::vector<HardpointActivation> hardpointActivationList;
    std::vector<GarrisonActions> garrisonActions;
};
