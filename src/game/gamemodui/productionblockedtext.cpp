#include "game/gamemodui/productionblockedtext.h"

#include "engine/localizer/localizer.h"
#include "game/gamemod/simulation/prerequisites/requirementtexts.h"
#include "game/gamemod/simulation/production/productionitem.h"

namespace
{
// The texts of the refusal reasons that have one of their own.
uint32_t ReasonTextID(int32_t reason)
{
    switch (reason)
    {
        case PR_PopulationCap:
            return 38074;
        case PR_MaxCount:
            return 38075;
        case PR_OutOfReinforceRange:
            return 38083;
        case PR_NotAvailable:
            return 38076;
        default:
            return 0;
    }
}
}  // namespace

void GetProductionBlockedText(LocString& out, const ProductionItem& item,
                              std::span<const int32_t> reasons, const ConstOwnerPointer& owner)
{
    // The owner's player, none for a player owner.
    const ProductionOwner producer = ProductionOwner::Of(owner);
    RequirementVector unmet;
    item.CollectUnmetRequirements(producer, unmet, -1);
    BuildRequirementsText(unmet, out, owner);  // clears `out` first
    if (!out.IsEmpty() || reasons.empty())
    {
        return;
    }
    const uint32_t id = ReasonTextID(reasons.front());
    if (id != 0)
    {
        Localizer::GetString(out, id);
    }
}
