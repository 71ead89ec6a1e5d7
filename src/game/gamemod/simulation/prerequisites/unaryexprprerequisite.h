#pragma once

// "not" over one requirement list: met when the list does not hold. An unknown operation
// fails every check.

#include "game/gamemod/simulation/prerequisites/cachedfailuretext.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class UnaryExprPrerequisite final : public PrerequisiteTempl<PK_UnaryExpr>
{
public:
    static constexpr int32_t kNot = 0;
    static constexpr int32_t kUnknown = 1;

    // Reads "operation" and "requirements" of the current entry.
    static std::shared_ptr<UnaryExprPrerequisite> Load(AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* blueprint,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    // String 38087 with the list's text, built on the first request and kept.
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    const PrerequisiteList& GetChildren() const { return m_children; }

    int32_t m_operation = kUnknown;
    PrerequisiteList m_children;

private:
    CachedFailureText m_failureText;
};
