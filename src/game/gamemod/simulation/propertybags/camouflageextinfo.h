#pragma once

// How an entity camouflages ("camouflage_ext", group type 0, not required): when camouflage
// reverts after being broken or detected, how long a reveal lasts, whether only detectors
// reveal it, its first-strike actions, the actions run on each change of its camouflage state,
// the camouflage visual effect and an animator override.
//
//   camouflage_ext = {
//       revert_time_on_detection = 2,   -- seconds, -1..10000; kept in ticks like every time
//       revert_time = 5, revert_multiplier = 2, revert_max = 20, reveal_duration = 3,
//       revealed_only_by_detectors = true,
//       first_strike_actions = { ... }, first_strike_actions_on_target = { ... },
//       first_strike_actions_cooldown = 5,           -- seconds, 0..100
//       on_concealed_actions = { ... }, on_partially_revealed_actions = { ... },
//       on_revealed_actions = { ... }, on_off_actions = { ... },
//       camouflage_fx = "camouflage_fx\shimmer",     -- required; missing is reported
//   }

#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class CamouflageExtInfo final : public PropertyBagTemplate<CamouflageExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // Drops the actions that fail their checks, list by list.
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    bool mustBeFullyConstructed = false;
    int32_t revertTimeOnDetection = 0;  // ticks; may be negative
    int32_t revertTime = 0;
    float revertMultiplier = 2.0f;
    int32_t revertMax = 0;
    int32_t revealDuration = 0;
    bool revealedOnlyByDetectors = false;
    bool cannotBeRevealed = false;
    float attackPriority = 0.0f;
    bool permanentlyActivated = false;

    // Actions
    ActionList firstStrikeActions;
    ActionList firstStrikeActionsOnTarget;
    int32_t firstStrikeActionsCooldown = 0;  // ticks
    ActionList onConcealedActions;
    ActionList onPartiallyRevealedActions;
    ActionList onRevealedActions;
    ActionList onOffActions;

    const PropertyBagGroup* camouflageEffect = nullptr;
    dca::Key animatorOverride;
};
