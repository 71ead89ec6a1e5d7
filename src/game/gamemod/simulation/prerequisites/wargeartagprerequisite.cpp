/*
 * Turns a tag name into a family index once, when the requirement is built, and afterwards only
 * compares that index with the tag of the wargear an owner or a record holds. The record check and
 * the owner check both go through HasTag, so the same rule decides for each. A failed record check
 * takes its text from GetFailureText, which looks the index up in the tuning bag's list of tag
 * names.
 */
#include "game/gamemod/simulation/prerequisites/wargeartagprerequisite.h"

#include <algorithm>
#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/wargearinfo.h"

namespace
{
constexpr size_t kMaxNameLength = FamilyManager::kMaxNameLength;
}  // namespace

WargearTagPrerequisite::WargearTagPrerequisite(const AttributesInterface& attributes)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "wargear_tag", "", kMaxNameLength, name);
    const int32_t tag = FindFamilyTypeIndex(FamilyManager::kWargearTag, name);
    if (tag >= 0)
    {
        m_tag = tag;
        return;
    }
    prop::Warning(attributes, "Invalid wargear_tag, default to 0.");
    const FamilyManager* families = FamilyManager::Instance();
    // The number of families is tested before the family is fetched, so a missing manager or a
    // list too short for the wargear tag gives 0.
    const int32_t fallback =
        families != nullptr && families->GetFamilyCount() > FamilyManager::kWargearTag
            ? families->GetFamily(FamilyManager::kWargearTag).defaultIndex
            : 0;
    // A negative default, such as -1, becomes 0. Since the branch above takes only indices from 0
    // up, m_tag is never negative and GetFailureText may cast it to an unsigned index.
    m_tag = std::max(fallback, 0);
}

// Null, a blueprint of another type and one without a wargear bag count as not tagged. The type is
// tested first, so the bag is queried on wargear blueprints only.
bool WargearTagPrerequisite::HasTag(const PropertyBagGroup* wargear) const
{
    const Wargear* bag = wargear != nullptr && wargear->GetType() == BGT_Wargear
                             ? Query<Wargear>(*wargear)
                             : nullptr;
    return bag != nullptr && bag->wargearTag == m_tag;
}

bool WargearTagPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t,
                                                 std::vector<LocString>* texts) const
{
    for (const std::vector<const PropertyBagGroup*>& list : record.wargear)
    {
        if (std::any_of(list.begin(), list.end(),
                        [this](const PropertyBagGroup* wargear) { return HasTag(wargear); }))
        {
            return true;
        }
    }
    if (texts != nullptr)
    {
        LocString text;
        // GetFailureText ignores its owner, so an empty pointer will do. An entry is appended even
        // when the text stays empty.
        GetFailureText(text, ConstOwnerPointer());
        texts->push_back(std::move(text));
    }
    return false;
}

bool WargearTagPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                                const PropertyBagGroup*, int32_t,
                                                PrerequisiteCaller) const
{
    // An owner that is neither an entity nor a squad leaves this list empty, and the answer is
    // then false.
    std::vector<const Entity*> carriers;
    if (owner.GetKind() == OwnerPointer::OP_Entity && owner.GetEntity() != nullptr)
    {
        carriers.push_back(owner.GetEntity());
    }
    else if (owner.GetKind() == OwnerPointer::OP_Squad && owner.GetSquad() != nullptr)
    {
        carriers = GetPrerequisiteSquadMembers(*owner.GetSquad());
    }
    std::vector<const PropertyBagGroup*> wargear;
    for (const Entity* carrier : carriers)
    {
        wargear.clear();
        PrerequisiteOwnerQueries::Instance().GetEntityWargear(*carrier, wargear);
        if (std::any_of(wargear.begin(), wargear.end(),
                        [this](const PropertyBagGroup* item) { return HasTag(item); }))
        {
            return true;
        }
    }
    return false;
}

void WargearTagPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    // Cleared first, so that both early returns leave an empty text and not what the caller had in
    // it.
    out.Clear();
    const ModTuning::WargearInfo* tuning = GetWargearTuningBag();
    if (tuning == nullptr)
    {
        return;
    }
    const auto index = static_cast<size_t>(m_tag);
    // With 5 names the indices 0 to 4 pass and 5 is reported.
    if (index >= tuning->wargearTagNames.size())
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, "armour_type_names",
                              "Armor type with id %i not found. max id is %i ", m_tag,
                              static_cast<int32_t>(tuning->wargearTagNames.size()));
        return;
    }
    out = tuning->wargearTagNames[index];
}
