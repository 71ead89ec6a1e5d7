#include "game/gamemod/simulation/prerequisites/requirementstextpredicate.h"

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"
#include "game/gamemod/simulation/prerequisites/requirementtexts.h"

namespace
{
class FrontendRequirementsTextPredicate final : public RequirementsTextPredicate
{
public:
    bool Accepts(const Prerequisite& requirement) const override
    {
        return IsFrontendRequirementKind(requirement.GetKindBit());
    }
    bool HasOwnText() const override { return false; }
    LocString GetText(const Prerequisite& requirement,
                      const ConstOwnerPointer& owner) const override
    {
        LocString text;
        GetRequirementText(text, requirement, owner);
        return text;
    }
};
}  // namespace

bool IsFrontendRequirementKind(uint32_t kindBit)
{
    switch (kindBit)
    {
        case PK_BinaryExpr:
        case PK_UnaryExpr:
        case PK_SquadType:
        case PK_Upgrade:
        case PK_SquadTypeAndUpgrade:
        case PK_WargearTag:
            return true;
        default:
            return false;
    }
}

const RequirementsTextPredicate& GetFrontendRequirementsTextPredicate()
{
    static const FrontendRequirementsTextPredicate predicate;
    return predicate;
}
