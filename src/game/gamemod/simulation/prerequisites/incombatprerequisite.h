#pragma once

// Holds while the owner's squad fights: not while it moves; in melee for stance "melee" or
// "any", in ranged combat for "range" or "any" (an unknown stance is "any"); with
// "required_force_target" only against a forced target. No squad fails; records hold.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class InCombatPrerequisite final : public PrerequisiteTempl<PK_InCombat>
{
public:
    // Reads "stance" ("any") and "required_force_target" (false).
    explicit InCombatPrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    enum Stance : int32_t
    {
        kMelee = 0,
        kRange = 1,
        kAny = 2,
    };
    int32_t GetStance() const { return m_stance; }

private:
    int32_t m_stance = kAny;
    bool m_requireForcedTarget = false;
};
