#pragma once

// Holds when the owner entity's WargearExt, or that of any member of a squad owner, holds a
// wargear tagged "wargear_tag" (a name of the wargear tag family; an unknown name is reported
// and the family's default is used). A record holds when any wargear of its lists has the tag
// and otherwise adds the tag's display name, which is also its text.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class WargearTagPrerequisite final : public PrerequisiteTempl<PK_WargearTag>
{
public:
    // Reads "wargear_tag".
    explicit WargearTagPrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    int32_t GetTag() const { return m_tag; }

private:
    bool HasTag(const PropertyBagGroup* wargear) const;

    int32_t m_tag = 0;
};
