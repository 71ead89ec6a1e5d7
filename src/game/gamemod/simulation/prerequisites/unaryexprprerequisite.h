#pragma once

// "not" over one requirement list: met when the list does not hold. An unknown operation
// fails every check.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"

class UnaryExprPrerequisite final : public Prerequisite
{
public:
    static constexpr int32_t kNot = 0;
    static constexpr int32_t kUnknown = 1;

    // Reads "operation" and "requirements" of the current entry.
    static std::shared_ptr<UnaryExprPrerequisite> Load(AttributesInterface& attributes);

    bool IsMetByRecord(const RequirementRecord& record, int32_t reasonFilter,
                       std::vector<LocString>* texts) const override;
    bool IsMetByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* blueprint,
                      int32_t reasonFilter) const override;
    uint32_t GetKind() const override;
    void BuildText(LocString& out, const ConstOwnerPointer& owner) const override;

    const PrerequisiteList& GetChildren() const { return m_children; }

    int32_t m_operation = kUnknown;
    PrerequisiteList m_children;
};
