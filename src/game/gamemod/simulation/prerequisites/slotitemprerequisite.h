#pragma once

// Holds when the holder of the slot item "slot_item" (the owner squad for a squad item, the
// owner player for a player item) has a record of it whose count lies in the bounds: with
// "max_owned" above 0 a count of 0 or above it fails; a count other than 0 below "min_owned"
// fails. No item, no holder or no record fails; records always hold. Its text is the item's
// UI name when "display_requirement" is set.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class SlotItemPrerequisite final : public PrerequisiteTempl<PK_SlotItem>
{
public:
    // Reads "slot_item", "min_owned" (0), "max_owned" (0) and "display_requirement" (false).
    explicit SlotItemPrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    const PropertyBagGroup* GetSlotItem() const { return m_slotItem; }

private:
    const PropertyBagGroup* m_slotItem = nullptr;
    int32_t m_minOwned = 0;
    int32_t m_maxOwned = 0;
    bool m_displayRequirement = false;
};
