#pragma once

// What the game's controllers and extensions read of a blueprint: whether it carries a bag of
// a given key, and the few numeric values of a bag they use. The blueprint database answers
// through its implementation; until one is installed every answer is "no bag" and the given
// fallback, so objects get only the extensions every blueprint gets.
//
// Bag keys are the keys of the blueprint bag queries ("moving_ext", "combat_ext"...); a field is
// the bag's attribute name ("speed_max"). Tuning values come from the tuning blueprint's bags.

#include <cstdint>
#include <string_view>
#include <vector>

#include "game/gamemod/simulation/propertybags/posturelocomotiontable.h"
#include "game/gamemod/simulation/propertybags/squadloadout.h"
#include "game/gamemod/simulation/propertybags/turnplan.h"

class PropertyBagGroup;

class BlueprintAccess
{
public:
    virtual ~BlueprintAccess() = default;

    // False for a null blueprint.
    virtual bool HasBag(const PropertyBagGroup* blueprint, std::string_view bagKey) const;
    // The bag's value of `field`, else `fallback` (no blueprint, no bag or no such field).
    virtual float GetValue(const PropertyBagGroup* blueprint, std::string_view bagKey,
                           std::string_view field, float fallback) const;
    // The tuning bag's value of `field`, else `fallback`.
    virtual float GetTuningValue(std::string_view bagKey, std::string_view field,
                                 float fallback) const;

    // The bag's list of indices named `field` (unit types...), in order; empty by default.
    virtual std::vector<int32_t> GetIndexList(const PropertyBagGroup* blueprint,
                                              std::string_view bagKey,
                                              std::string_view field) const;
    // The turn plan of the blueprint's moving bag; nothing named by default.
    virtual TurnPlan GetTurnPlan(const PropertyBagGroup* blueprint) const;

    // The locomotion table of the posture bag of the group that the blueprint's "posture_ext"
    // names, kept by the implementation while the blueprint lives; null by default.
    virtual const PostureLocomotionTable* GetPostureLocomotion(
        const PropertyBagGroup* blueprint) const;

    // The blueprint that the bag's text field names ("wreck_entity" of "health_ext"...); null
    // by default, for an empty name and for a name that names no blueprint.
    virtual const PropertyBagGroup* GetNamedBlueprint(const PropertyBagGroup* blueprint,
                                                      std::string_view bagKey,
                                                      std::string_view field) const;

    // The unit entries of the squad blueprint's "squad_loadout_ext"; none by default.
    virtual SquadLoadout GetSquadLoadout(const PropertyBagGroup* blueprint) const;

    // The installed implementation, or the empty default.
    static const BlueprintAccess& Instance();
    // Null restores the default. The caller keeps ownership.
    static void SetInstance(const BlueprintAccess* access);
};
