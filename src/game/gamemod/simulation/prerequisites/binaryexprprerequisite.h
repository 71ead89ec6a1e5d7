#pragma once

// Two requirement lists joined by "and" (both must hold) or "or" (either must hold). An
// unknown operation fails every check. The failure text is built on the first request and kept.

#include "game/gamemod/simulation/prerequisites/cachedfailuretext.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class RequirementsTextPredicate;

class BinaryExprPrerequisite final : public PrerequisiteTempl<PK_BinaryExpr>
{
public:
    static constexpr int32_t kAnd = 0;
    static constexpr int32_t kOr = 1;
    static constexpr int32_t kUnknown = 2;

    // Reads "operation", "requirements_lhs" and "requirements_rhs" of the current entry.
    static std::shared_ptr<BinaryExprPrerequisite> Load(AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* blueprint,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    // The kept text of GetFailureTextFiltered without a predicate.
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;
    // The texts of both lists, each first restricted to what the predicate accepts (the whole
    // list without one): one side alone when the other is empty, else "or" string 38080 and
    // "and" string 38081 with both; empty for an unknown operation. Built anew on every call.
    void GetFailureTextFiltered(LocString& out, const ConstOwnerPointer& owner,
                                const RequirementsTextPredicate* predicate) const;

    int32_t GetOperation() const { return m_operation; }
    const PrerequisiteList& GetLeft() const { return m_left; }
    const PrerequisiteList& GetRight() const { return m_right; }

    int32_t m_operation = kUnknown;
    PrerequisiteList m_left;
    PrerequisiteList m_right;

private:
    CachedFailureText m_failureText;
};
