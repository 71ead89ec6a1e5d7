#pragma once

// The abilities of a squad ("squad_ability_ext", group type 1) or of an entity
// ("ability_ext", group type 0): ability blueprints in file order. A name that is no ability
// blueprint is reported and left out.
//
//   squad_ability_ext = { abilities = { "ability\vendrake\smoke_veil" } }

#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class SquadAbilityExtInfo final : public PropertyBagTemplate<SquadAbilityExtInfo, BGT_Squad, false>
{
public:
    static const PropertyBagKey kKey;
    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;

    std::vector<const PropertyBagGroup*> abilities;
};

class AbilityExtInfo final : public PropertyBagTemplate<AbilityExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;
    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // Also reports (keeping them) abilities cast by a whole squad.
    void PostLoadValidate(const PropertyBagGroup& group) override;

    std::vector<const PropertyBagGroup*> abilities;
};

// Reads the ability list of the current bag from its table "abilities".
void LoadAbilityList(AttributesInterface& attributes, std::vector<const PropertyBagGroup*>& list);
// Removes, keeping the order, every entry that is null or has no ability bag, with a warning.
void ValidateAbilityList(const PropertyBagGroup& owner, std::vector<const PropertyBagGroup*>& list);
