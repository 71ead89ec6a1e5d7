/*
 * Chooses which requirements the frontend describes and produces their texts. Both predicates
 * accept the same kinds through IsFrontendRequirementKind and share GetRequirementText; the
 * campaign one differs in describing squad type requirements against the list of squad types it
 * was built with.
 */
#include "game/gamemod/simulation/prerequisites/requirementstextpredicate.h"

#include <utility>

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"
#include "game/gamemod/simulation/prerequisites/requirementtexts.h"
#include "game/gamemod/simulation/prerequisites/squadtypeandupgradeprerequisite.h"
#include "game/gamemod/simulation/prerequisites/squadtypeprerequisite.h"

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
    // The value is compared whole and not masked, so one with several kind bits set would fall to
    // the default and be refused.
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
    // Built on first use and shared by later calls; the predicate has no state of its own, so one
    // const object is enough.
    static const FrontendRequirementsTextPredicate predicate;
    return predicate;
}

CampaignFrontendRequirementsTextPredicate::CampaignFrontendRequirementsTextPredicate(
    std::vector<int32_t> squadTypes)
    : m_squadTypes(std::move(squadTypes))
{
}

bool CampaignFrontendRequirementsTextPredicate::Accepts(const Prerequisite& requirement) const
{
    return IsFrontendRequirementKind(requirement.GetKindBit());
}

LocString CampaignFrontendRequirementsTextPredicate::GetText(const Prerequisite& requirement,
                                                             const ConstOwnerPointer& owner) const
{
    const Prerequisite* described = &requirement;
    if (requirement.GetKindBit() == PK_SquadTypeAndUpgrade)
    {
        // The kind bit tested above is what makes this downcast valid. Only the squad type half
        // goes on to be described, and without one the text is empty.
        const auto& combined = static_cast<const SquadTypeAndUpgradePrerequisite&>(requirement);
        if (combined.squadType == nullptr)
        {
            return {};
        }
        described = combined.squadType.get();
    }
    LocString text;
    // Reached by a plain squad type requirement and by the squad type half of a combined one; the
    // owner plays no part in this text.
    if (described->GetKindBit() == PK_SquadType)
    {
        static_cast<const SquadTypePrerequisite&>(*described)
            .GetRestrictedTypeText(text, m_squadTypes);
        return text;
    }
    // Passes the whole requirement, not described, so the remaining kinds read the same as from
    // the other predicate.
    GetRequirementText(text, requirement, owner);
    return text;
}
