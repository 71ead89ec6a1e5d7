/*
 * Finds the prerequisite lists that blueprints carry and hands them to the shared list checkers,
 * which judge them against a live owner or a stored squad record. For the live checks a missing
 * bag or ability counts as met, while the wargear check fails when its inputs or its bag are
 * missing. The squad check and the squad collection share one walk over the squad's lists, so both
 * see the same lists in the same order. Nothing is kept between calls.
 */
#include "game/gamemod/simulation/propertybags/requirementchecks.h"

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/prerequisiteextinfo.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

namespace
{
// Accepts null so that callers can pass a loadout unit without testing it. The result points into
// the blueprint's bag and must not outlive it; null means there is nothing to check.
const PrerequisiteList* EntityRequirements(const PropertyBagGroup* blueprint)
{
    const PrerequisiteExtInfo* bag =
        blueprint != nullptr ? Query<PrerequisiteExtInfo>(*blueprint) : nullptr;
    return bag != nullptr ? &bag->requirements : nullptr;
}

const PrerequisiteList* SquadRequirements(const PropertyBagGroup& squad)
{
    const SquadPrerequisiteExtInfo* bag = Query<SquadPrerequisiteExtInfo>(squad);
    return bag != nullptr ? &bag->requirements : nullptr;
}

// The squad's list, then each loadout unit's entity list, until `visit` answers false.
template <class Visit>
void VisitSquadLists(const PropertyBagGroup& squad, Visit visit)
{
    // The visitor gets each list together with the blueprint it came from, here the squad itself.
    // A squad without its own list still goes on to its units.
    if (const PrerequisiteList* list = SquadRequirements(squad);
        list != nullptr && !visit(*list, &squad))
    {
        return;
    }
    const SquadLoadoutExtInfo* loadout = Query<SquadLoadoutExtInfo>(squad);
    // The null test sits in the loop condition, so a squad without a loadout simply has no units
    // to visit.
    for (size_t i = 0; loadout != nullptr && i < loadout->GetUnitCount(); ++i)
    {
        const PropertyBagGroup* unit = loadout->GetUnitEBP(i);
        // A unit without a blueprint or without a requirement bag is skipped and does not end the
        // walk.
        if (const PrerequisiteList* list = EntityRequirements(unit);
            list != nullptr && !visit(*list, unit))
        {
            return;
        }
    }
}
}  // namespace

bool CheckEntityBlueprintRequirements(const PropertyBagGroup& blueprint,
                                      const ConstOwnerPointer& owner, int32_t reasonFilter)
{
    const PrerequisiteList* list = EntityRequirements(&blueprint);
    return list == nullptr || CheckPrerequisiteListForOwner(*list, &blueprint, owner, reasonFilter);
}

bool CheckSquadBlueprintRequirements(const PropertyBagGroup& squad, const ConstOwnerPointer& owner,
                                     int32_t reasonFilter)
{
    // Stays true when the visitor is never called, which makes a squad without any list pass.
    // Otherwise it holds the last result, and since the walk stops at the first false, one failed
    // list decides the answer.
    bool met = true;
    VisitSquadLists(squad,
                    [&](const PrerequisiteList& list, const PropertyBagGroup* blueprint)
                    {
                        met = CheckPrerequisiteListForOwner(list, blueprint, owner, reasonFilter);
                        return met;
                    });
    return met;
}

bool CheckUpgradeRequirements(const PropertyBagGroup& upgrade, const ConstOwnerPointer& owner,
                              int32_t reasonFilter)
{
    const UpgradeBag* bag = Query<UpgradeBag>(upgrade);
    return bag == nullptr ||
           CheckPrerequisiteListForOwner(bag->requirements, &upgrade, owner, reasonFilter);
}

bool CheckAbilityRequirements(const AbilityBag* ability, const ConstOwnerPointer& owner)
{
    // An ability bag is not a blueprint group, so the checker gets null in the blueprint's place.
    return ability == nullptr || CheckPrerequisiteListForOwner(ability->requirements, nullptr,
                                                               owner, Prerequisite::kReasonUsage);
}

bool CheckAbilitySustainRequirements(const ConstOwnerPointer& owner, const AbilityBag* ability,
                                     const Target& target)
{
    if (ability == nullptr)
    {
        return true;
    }
    // The owner's list comes first; when it fails, the target is not looked at.
    if (!CheckPrerequisiteListForOwner(ability->requirementsToSustain, nullptr, owner,
                                       Prerequisite::kReasonUsage))
    {
        return false;
    }
    // The target takes the owner's role for the second list, so its requirements are judged on the
    // targeted entity or squad and not on the one using the ability.
    ConstOwnerPointer targetOwner;
    if (target.GetKind() == Target::TK_Entity)
    {
        targetOwner = ConstOwnerPointer(target.GetEntity());
    }
    else if (target.GetKind() == Target::TK_Squad)
    {
        targetOwner = ConstOwnerPointer(target.GetSquad());
    }
    else
    {
        // Any other kind of target has no owner to judge, so the target's list is ignored and the
        // owner's result stands.
        return true;
    }
    return CheckPrerequisiteListForOwner(ability->requirementsOnTargetToSustain, nullptr,
                                         targetOwner, Prerequisite::kReasonUsage);
}

void CollectSquadBlueprintUnmetRequirements(const PropertyBagGroup& squad,
                                            const ConstOwnerPointer& owner, RequirementVector& out,
                                            int32_t limit)
{
    VisitSquadLists(squad,
                    [&](const PrerequisiteList& list, const PropertyBagGroup* blueprint)
                    {
                        // Always answers true, unlike the visitor of the check, so that the lists
                        // after an unmet one are collected too.
                        CollectUnmetRequirements(list, blueprint, owner, out, limit);
                        return true;
                    });
}

// Packs the loose arguments into a record and forwards to the overload below, which does all the
// validation; null pointers may therefore be stored here. The array reference accepts exactly
// three wargear lists, matching the three slots filled by the loop.
bool CheckWargearRequirementsForRecord(const PropertyBagGroup* wargear,
                                       const PropertyBagGroup* effectiveSquad,
                                       std::vector<LocString>* texts,
                                       const PropertyBagGroup* baseSquad, int32_t level,
                                       const AttributePoints* attributePoints,
                                       const std::vector<const PropertyBagGroup*> (&heldWargear)[3],
                                       uint32_t excludedKinds)
{
    PrerequisiteRecord record;
    record.effectiveSquad = effectiveSquad;
    record.baseSquad = baseSquad;
    for (size_t i = 0; i < 3; ++i)
    {
        record.wargear[i] = heldWargear[i];
    }
    record.level = level;
    record.attributePoints = attributePoints;
    return CheckWargearRequirementsForRecord(wargear, record, texts, excludedKinds);
}

bool CheckWargearRequirementsForRecord(const PropertyBagGroup* wargear,
                                       const PrerequisiteRecord& record,
                                       std::vector<LocString>* texts, uint32_t excludedKinds)
{
    // The null test must stay ahead of GetType, which is called through the same pointer.
    if (wargear == nullptr || record.effectiveSquad == nullptr || record.baseSquad == nullptr ||
        wargear->GetType() != Wargear::kGroupType)
    {
        return false;
    }
    const Wargear* bag = Query<Wargear>(*wargear);
    if (bag == nullptr)
    {
        return false;
    }
    const bool met = CheckPrerequisiteListForRecord(bag->requirements, record, excludedKinds,
                                                    Prerequisite::kReasonAll);
    // The texts are built only after a failure and only for a caller that wants them; on success
    // the list is left untouched.
    if (met || texts == nullptr)
    {
        return met;
    }
    // The text builder needs these two flags as arguments; their values are not used after the
    // call.
    bool squadTypeSeen = false;
    bool squadTypeMet = false;
    BuildRequirementFailureTexts(bag->requirements, record, excludedKinds, Prerequisite::kReasonAll,
                                 texts, squadTypeSeen, squadTypeMet);
    SortUniqueTexts(*texts);
    return false;
}
