#pragma once

// The requirement checks of entity, squad, upgrade and ability blueprints against a live owner,
// the check of a wargear blueprint against a stored squad record, and the collection of a squad
// blueprint's unmet requirements. Blueprints without a requirement bag have nothing to meet.

#include <cstdint>
#include <vector>

#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/prerequisites/requirementtexts.h"

class AbilityBag;
class AttributePoints;
class PropertyBagGroup;
struct PrerequisiteRecord;

// The blueprint's "requirement_ext" list; true without one.
bool CheckEntityBlueprintRequirements(const PropertyBagGroup& blueprint,
                                      const ConstOwnerPointer& owner, int32_t reasonFilter);
// The squad's "squad_requirement_ext" list, then each loadout unit's entity list in order.
bool CheckSquadBlueprintRequirements(const PropertyBagGroup& squad, const ConstOwnerPointer& owner,
                                     int32_t reasonFilter);
// The upgrade's "requirements" list.
bool CheckUpgradeRequirements(const PropertyBagGroup& upgrade, const ConstOwnerPointer& owner,
                              int32_t reasonFilter);
// The ability's "requirements" for usage; true for no ability.
bool CheckAbilityRequirements(const AbilityBag* ability, const ConstOwnerPointer& owner);
// "requirements_to_sustain" for the owner, then, for an entity or squad target,
// "requirements_on_target_to_sustain" for the target as owner; true for no ability.
bool CheckAbilitySustainRequirements(const ConstOwnerPointer& owner, const AbilityBag* ability,
                                     const Target& target);
// The unmet requirements of the squad's list and of each loadout unit's entity list, in the
// order of CheckSquadBlueprintRequirements, at most `limit` (-1 unlimited).
void CollectSquadBlueprintUnmetRequirements(const PropertyBagGroup& squad,
                                            const ConstOwnerPointer& owner, RequirementVector& out,
                                            int32_t limit);

// The wargear's "requirements" against a record made of the other arguments, every reason.
// False without the wargear, either squad blueprint, or when the group is no wargear. On a
// failure with a text list, the list gets the failure texts, sorted and without repeats.
bool CheckWargearRequirementsForRecord(const PropertyBagGroup* wargear,
                                       const PropertyBagGroup* effectiveSquad,
                                       std::vector<LocString>* texts,
                                       const PropertyBagGroup* baseSquad, int32_t level,
                                       const AttributePoints* attributePoints,
                                       const std::vector<const PropertyBagGroup*> (&heldWargear)[3],
                                       uint32_t excludedKinds);
// The same check against a record the caller built (a campaign squad's progress, with its
// completed upgrades and weapons).
bool CheckWargearRequirementsForRecord(const PropertyBagGroup* wargear,
                                       const PrerequisiteRecord& record,
                                       std::vector<LocString>* texts, uint32_t excludedKinds);
