/*
 * Checks how many of one slot item an owner holds against a lower and an upper bound read from the
 * blueprint. Only the owner check can fail; the record check always passes, so this kind adds
 * nothing to failure texts built from a record.
 */
#include "game/gamemod/simulation/prerequisites/slotitemprerequisite.h"

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"
#include "game/gamemod/simulation/propertybags/slotitembag.h"

SlotItemPrerequisite::SlotItemPrerequisite(const AttributesInterface& attributes)
{
    m_slotItem = prop::GetPropertyBagGroup(attributes, "slot_item", BGT_SlotItem);
    prop::GetIntWithDefault(attributes, "min_owned", 0, m_minOwned);
    prop::GetIntWithDefault(attributes, "max_owned", 0, m_maxOwned);
    prop::GetBoolWithDefault(attributes, "display_requirement", false, m_displayRequirement);
}

bool SlotItemPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                               std::vector<LocString>*) const
{
    return true;
}

bool SlotItemPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                              const PropertyBagGroup*, int32_t,
                                              PrerequisiteCaller) const
{
    if (m_slotItem == nullptr)
    {
        return false;
    }
    // No value and a count of 0 are different answers: the first fails here, the second goes on to
    // the bounds.
    const auto count =
        PrerequisiteOwnerQueries::Instance().GetHeldSlotItemCount(owner, *m_slotItem);
    if (!count.has_value())
    {
        return false;
    }
    // With bounds 2 and 3, counts of 2 and 3 hold while 0, 1 and 4 fail. With "max_owned" 0 this
    // test is skipped, so 0 holds, 1 fails and 2 or more hold.
    if (m_maxOwned > 0 && (*count == 0 || *count > m_maxOwned))
    {
        return false;
    }
    return *count == 0 || *count >= m_minOwned;
}

void SlotItemPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    // Without the display flag, the item or its bag, the text is empty and the list builders skip
    // it.
    const SlotItemBag* bag =
        m_displayRequirement && m_slotItem != nullptr ? Query<SlotItemBag>(*m_slotItem) : nullptr;
    out = bag != nullptr ? bag->ui.screenName : LocString();
}
