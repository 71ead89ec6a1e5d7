#pragma once

// Hit points and what happens at death ("health_ext", group type 0, not required): wreck,
// ragdoll, unconsciousness, regeneration, targeting, resurrection times.
//
//   health_ext = {
//       hitpoints = 120,
//       regeneration = 0.5,                   -- per second, kept per tick
//       death_seconds = 2,                    -- -1 for none
//       wreck_entity = "ebps\vendrake\wreck",
//       wargear_drop_type = "infantry_drop",  -- "unit_wargear_drop_type"
//       unconscious_on_death = { enabled = true, time_until_death = 30 },
//       world_object = { is_targetable = false },
//       death_actions = { <actions\...> {...} },
//       grant_resource_on_death = { requisition = 25 },
//       resurrection = { max_resurrect_cost = { requisition = 500 }, max_depreciation_time = 100 },
//   }

#include <cstdint>
#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/math/vector.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class HealthExtInfo final : public PropertyBagTemplate<HealthExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kMaxEntityNameLength = 255;
    static constexpr int32_t kNoDeathTime = -1;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    // Death
    bool deathRagdoll = false;
    ActionList deathActions;
    ActionList unconsciousActions;
    std::string wreckEntity;    // a blueprint name, empty for none
    std::string rebuiltEntity;  // a blueprint name, empty for none
    Math::Vector2f wreckOffset;
    int32_t deathTime = 10;  // ticks, kNoDeathTime for none
    float deathFadeTime = 0.0f;
    bool deleteWhenDead = true;
    bool removeFromPathfindingOnDeath = true;
    bool revealToAllOnDeath = false;
    bool regenerationDisabled = true;
    bool uiCanScuttle = false;
    bool salvageableWreck = false;
    bool keepWreckOwnership = false;
    bool invincible = false;
    bool invincibleTeamWeapon = false;
    bool remotelyDetonated = false;
    bool canRepair = false;
    bool receiveWeaponCoverModifiers = false;

    // Unconsciousness
    bool unconsciousEnabled = false;
    bool causeSquadToHunker = false;
    float healthRatioToRevive = 0.1f;
    int32_t timeUntilDeath = 0;  // tenths of a second

    // Targeting and wargear
    int32_t wargearDropType = 0;  // index in "unit_wargear_drop_type"
    bool targetable = false;
    bool meleeable = true;
    bool autoTargetable = true;

    // Resources granted at death
    ResourceAmount resourcesGrantedOnDeath;
    bool grantToOwner = true;
    bool grantToAttacker = true;

    // Resurrection; times in ticks
    ResourceAmount maxResurrectCost;
    ResourceAmount minResurrectCost;
    ResourceAmount perLevelResurrectCost;
    int32_t maxDepreciationTime = 1000;
    int32_t minDepreciationTime = 100;
    int32_t perLevelDepreciationTime = 50;
    dca::Key reviveTerrainAction;

    // Hit points
    float hitpoints = 50.0f;
    float regeneration = 0.0f;  // per tick
    float regenerationInCombatMultiplier = 1.0f;
    float regenerationWhileUnconsciousMultiplier = 1.0f;
    float rearDamageMultiplier = 1.0f;
};
