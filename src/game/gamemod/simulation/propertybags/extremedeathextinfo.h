#pragma once

// How a unit can die spectacularly ("extreme_death_ext", group type 0, not required): which
// kinds of extreme kill ("extremekill_ids") are enabled for it, the kills its killers choose
// from when it overrides the default choice, and its own out-of-control behaviour.
//
//   extreme_death_ext = {
//       table_of_death = { ek_fall = { enabled = true, actions_to_run = { ... } } },
//       out_of_control = { min_ooc_time = 1,
//                          custom_ooc_info = <types\out_of_control_info> { min_distance = 5 } },
//       custom_extreme_kills = <types\extreme_kills_info> {
//           extreme_kills = { { chance_to_use = 0.5, extremekill_id = "ek_fall" } },
//       },
//   }

#include <cstdint>
#include <span>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/localizer/locstring.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/propertybags/kickermessage.h"

class Entity;

class SimManager;

// An out-of-control behaviour: how far and how sharply a thrown unit flies, and what runs
// when it lands.
struct OutOfControlInfo
{
    ActionList endOfPathActions;
    KickerMessage kicker;  // "kicker", shown when the run starts
    float minDistance = 10.0f;
    float maxDistance = 25.0f;
    float maxTurnAngle = 1.5707964f;  // radians
    float lowestSpeedFromTurnAllowed = 0.5f;
};

// Reads an out-of-control behaviour from the current table; a maximum distance below the
// minimum is raised to it with a warning.
void ReadOutOfControlInfo(OutOfControlInfo& out, AttributesInterface& attributes);

class ExtremeDeathExtInfo final : public PropertyBagTemplate<ExtremeDeathExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    struct DeathRecord
    {
        ActionList actionsToRun;
        bool enabled = false;
    };
    struct KillChoice
    {
        float chanceToUse = 1.0f;
        int32_t extremeKillID = -1;  // index in "extremekill_ids"; -1 when not found
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    // The kill of the first choice (the custom ones when the bag has them, else `defaults`)
    // whose death record is enabled and whose draw ('XKIL') is not above its chance; -1 when
    // none is taken. A choice without a death record (id -1 or beyond the table) is skipped
    // without a draw.
    int32_t ChooseExtremeKill(std::span<const KillChoice> defaults, SimManager& random) const;
    // The entries of the current "extreme_kills" list in order: "chance_to_use" (0 to 1, default
    // 1) and "extremekill_id" (its index in "extremekill_ids"; -1 when not found).
    static std::vector<KillChoice> ReadKillChoices(AttributesInterface& attributes);

    PropertyBagVector<DeathRecord> tableOfDeath;  // by "extremekill_ids" index
    bool hasCustomOOCInfo = false;
    OutOfControlInfo customOOCInfo;
    bool hasCustomExtremeKills = false;
    PropertyBagVector<KillChoice> customExtremeKills;
    int32_t minOOCTime = 0;  // ticks
};

// The out-of-control behaviour of an entity: its blueprint's own when its "extreme_death_ext"
// has one, else the tuning's "out_of_control"; null when neither exists.
const OutOfControlInfo* GetOutOfControlInfo(const Entity* entity);
