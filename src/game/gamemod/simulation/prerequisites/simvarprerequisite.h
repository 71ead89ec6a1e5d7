#pragma once

// Compares a simulation variable ("sim_variable", by name in the "sim_variable" family) of the
// owner's table with "value", or tests whether the target stored for it is valid. The table is
// chosen by the template's scope: the owner's own (0), its entity's (1), squad's (2), player's
// (3), or its entity's with the player's id as the value (4). A missing owner, table or
// variable name, and an unknown comparison, fail. A record uses its own table; a usage-only
// requirement holds in a display check.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class SimVarCont;

class SimVarPrerequisite final : public PrerequisiteTempl<PK_SimVar>
{
public:
    enum Scope : int32_t
    {
        kOwn = 0,
        kEntity = 1,
        kSquad = 2,
        kPlayer = 3,
        kEntityIsPlayerID = 4,
    };
    enum Comparison : int32_t
    {
        kEqual = 0,
        kLess = 1,
        kLessOrEqual = 2,
        kGreater = 3,
        kGreaterOrEqual = 4,
        kNotEqual = 5,
        kTargetValid = 6,
        kTargetInvalid = 7,
        kUnknown = 8,  // never holds
    };

    SimVarPrerequisite(Scope scope, const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    // The comparison on the table with the blueprint's value `value`.
    bool Compare(const SimVarCont& table, float value) const;

    Scope GetScope() const { return m_scope; }
    Comparison GetComparison() const { return m_comparison; }
    int32_t GetVariable() const { return m_variable; }

private:
    Scope m_scope;
    float m_value = 0.0f;
    Comparison m_comparison = kEqual;
    int32_t m_variable = -1;
};
