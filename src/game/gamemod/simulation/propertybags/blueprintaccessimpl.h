#pragma once

// BlueprintAccess over the blueprint database: a blueprint carries a bag when its group holds a
// bag of that key. Values come from the bags with readers of their own (the combat bag's
// "max_range", its weapons' longest reach; the health bag's "hitpoints"; the moving bag's
// speeds, turning, pass types and "jumping_enable"; the line-of-sight bag's
// "is_shot_blocking"), from the bags that keep their numbers by name (bagvaluetable.h), from
// the type bag ("type_ext": "armor_type", "armour_class" and the list "unit_type_list") and
// from the single tuning blueprint; squad loadouts from "squad_loadout_ext"; the turn plan from
// the moving bag. Installed by the mod start-up for as long as the mod runs.

#include "game/gamemod/simulation/propertybags/blueprintaccess.h"

class PropertyBag;

class BlueprintAccessImpl final : public BlueprintAccess
{
public:
    bool HasBag(const PropertyBagGroup* blueprint, std::string_view bagKey) const override;
    float GetValue(const PropertyBagGroup* blueprint, std::string_view bagKey,
                   std::string_view field, float fallback) const override;
    float GetTuningValue(std::string_view bagKey, std::string_view field,
                         float fallback) const override;
    std::vector<int32_t> GetIndexList(const PropertyBagGroup* blueprint, std::string_view bagKey,
                                      std::string_view field) const override;
    // Named when the moving bag names a turn plan; the bag found when that blueprint is a turn
    // plan. Its settings and entries stay empty until the turning-behaviour bag keeps them.
    TurnPlan GetTurnPlan(const PropertyBagGroup* blueprint) const override;
    const PostureLocomotionTable* GetPostureLocomotion(
        const PropertyBagGroup* blueprint) const override;
    SquadLoadout GetSquadLoadout(const PropertyBagGroup* blueprint) const override;
    // "wreck_entity" and "rebuilt_entity" of "health_ext", through the blueprint manager.
    const PropertyBagGroup* GetNamedBlueprint(const PropertyBagGroup* blueprint,
                                              std::string_view bagKey,
                                              std::string_view field) const override;

    // The bag of that key in a loaded blueprint; null for a null blueprint or none.
    static const PropertyBag* FindBag(const PropertyBagGroup* blueprint, std::string_view bagKey);
};
