/*
 * Drives the button that cancels the construction of the local player's selected structure.
 * IsActive picks the structure and stores its blueprint and icon, which Bind and the hot key
 * lookup then read, so it has to run before them. Update shows the progress and the refund in the
 * tooltip, and Execute orders the entity destroyed through the command proxy.
 */
#include "game/gamemodui/bindings/bindingcancelbuildbutton.h"

#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemodui/bindings/bindingbuildbutton.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// The local player's selected entity under construction, with its construction data.
const ConstructionExt* SelectedConstruction(const BindingUpdateContext& context,
                                            const Entity*& entity)
{
    // `entity` is written even when the result is null, so callers must test the returned
    // construction first. A non-null result guarantees an entity with a blueprint, which lets them
    // dereference both without further checks.
    const ModPlayer* player = context.GetLocalPlayer();
    entity = context.GetSelectedEntity();
    if (player == nullptr || entity == nullptr || entity->GetOwnerID() != player->GetID() ||
        entity->GetBlueprint() == nullptr ||
        QueryConstructionExtInfo(*entity->GetBlueprint()) == nullptr)
    {
        return nullptr;
    }
    return GetEntityConstructionExt(*entity);
}
}  // namespace

BindingCancelBuildButton::BindingCancelBuildButton(int32_t slot, BindingHost* host,
                                                   const char* format)
    : BindingCommandButton(slot, host, format)
{
}

const char* BindingCancelBuildButton::GetHotkeyName() const
{
    return GetStructureHotkeyName(m_structure);
}

// Besides answering, this refreshes the state that the other methods use, even when the
// construction turns out not to be in progress.
bool BindingCancelBuildButton::IsActive(const BindingUpdateContext& context)
{
    const Entity* entity = nullptr;
    const ConstructionExt* construction = SelectedConstruction(context, entity);
    if (construction == nullptr)
    {
        return false;
    }
    m_iconPath = MakeStructureIconPath(entity->GetBlueprint());
    if (entity->GetBlueprint() != m_structure)
    {
        // Stored before RefreshHotkeys because GetHotkeyName derives the name from m_structure;
        // the other order would look up the previous structure's key. The blueprint comparison
        // limits the refresh to a change of structure.
        m_structure = entity->GetBlueprint();
        RefreshHotkeys();
    }
    return construction->IsConstructionInProgress();
}

bool BindingCancelBuildButton::Bind()
{
    // An empty path is passed until IsActive has found a structure with an icon.
    const bool withIcon = m_structure != nullptr && !m_iconPath.empty();
    if (!SetupButton(withIcon ? m_iconPath.c_str() : ""))
    {
        return false;
    }
    SendTooltip(2, 0, 0, kTooltipExtra);
    return true;
}

void BindingCancelBuildButton::Update(const BindingUpdateContext& context)
{
    const Entity* entity = nullptr;
    const ConstructionExt* construction = SelectedConstruction(context, entity);
    SFButton* button = GetButton();
    if (construction == nullptr || button == nullptr)
    {
        return;
    }
    const float remaining = construction->GetConstructionLeft();
    const float total = static_cast<float>(construction->GetBuildTime());
    // With 30 left of 120 the progress is 1 - 30 / 120 = 0.75. Nothing left, or a build time of
    // zero, counts as complete, which also avoids dividing by zero.
    const float progress = remaining > 0.0f && total > 0.0f ? 1.0f - remaining / total : 1.0f;
    button->SetEnabled(remaining != 0.0f);
    button->SetDisabledProgress(progress);

    const PropertyBagGroup& blueprint = *entity->GetBlueprint();
    const CostExtInfo* cost = QueryCostExtInfo(blueprint);
    ResourceAmount refund;
    float energy = 0.0f;
    if (cost != nullptr)
    {
        const World* world = context.GetWorld();
        // The cost is asked for the entity's owner, which may be null here when there is no world;
        // the energy comes straight from the cost data.
        const Player* owner =
            world != nullptr ? world->GetPlayerFromID(entity->GetOwnerID()) : nullptr;
        refund = cost->GetCostForPlayer(blueprint, owner);
        energy = cost->energy;
    }
    const ConstructionExtInfo* data = QueryConstructionExtInfo(blueprint);
    // Without this flag the tooltip shows the full cost. The amounts computed here only feed the
    // tooltip; Execute passes none on.
    if (data != nullptr && data->useRefundPercentage)
    {
        // The refund shrinks as the building grows: at progress 0.75 and a percentage of 0.8 the
        // factor is 0.25 * 0.8 = 0.2, so a cost of 200 shows as 40. Before any progress the factor
        // stays 1 and the percentage is not applied. A percentage of zero or less is tested first
        // and gives 0 at any progress.
        float factor = 1.0f;
        if (data->cancelRefundPercentage <= 0.0f)
        {
            factor = 0.0f;
        }
        else if (progress > 0.0f)
        {
            factor = (1.0f - progress) * data->cancelRefundPercentage;
        }
        refund.requisition *= factor;
        refund.power *= factor;
        refund.popcap *= factor;
        refund.grakka *= factor;
        energy *= factor;
    }
    SFTooltipInfo& tooltip = button->GetTooltip();
    tooltip.SetCosts(refund.requisition, refund.power, refund.popcap, refund.grakka);
    // The cast drops the fraction, so 12.9 shows as 12.
    tooltip.SetNumber(static_cast<int32_t>(energy));

    m_iconPath = MakeStructureIconPath(&blueprint);
    button->SetStateImage(SFButton::State_Up, m_iconPath.c_str());
    ShowPart(GetCastingClip(), false);
    ShowPart(GetProgressClip(), false);
    ShowPart(GetRechargeClip(), false);
}

void BindingCancelBuildButton::Execute(const BindingUpdateContext& context)
{
    // Looks the selection up afresh instead of relying on what Update saw. Nothing is sent if the
    // selection is gone or the construction has ended, which keeps the destroy order from reaching
    // a finished structure.
    const Entity* entity = context.GetSelectedEntity();
    const ConstructionExt* construction =
        entity != nullptr ? GetEntityConstructionExt(*entity) : nullptr;
    if (construction != nullptr && construction->IsConstructionInProgress() &&
        context.GetProxy() != nullptr)
    {
        context.GetProxy()->IssueDestroyEntities({entity});
    }
}
