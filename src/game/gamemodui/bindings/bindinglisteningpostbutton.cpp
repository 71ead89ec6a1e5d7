/*
 * Offers a build order for a listening post on the selected strategic point and issues it when the
 * button is pressed. IsActive does the lookup and keeps the structure and its icon path in the
 * binding; Bind, Update and GetHotkeyName work from those two, so IsActive has to run before them.
 * Update refreshes the enabled state and the costs, while Execute looks the structure up again
 * from the current selection. Both go through the same construction check, which counts orders
 * that are still in flight.
 */
#include "game/gamemodui/bindings/bindinglisteningpostbutton.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/scopedcontrollogdisabler.h"
#include "game/gamemod/mod/constructionchecks.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemodui/bindings/bindingbuildbutton.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfwidget.h"

const PropertyBagGroup* FindListeningPostStructure(const Entity* point, const ModPlayer* player)
{
    const StrategicPointExtInfo* info = GetStrategicPointExtInfo(point);
    if (info == nullptr || player == nullptr)
    {
        return nullptr;
    }
    // The answer depends on the player's race: the same point can offer one race a structure and
    // another race none.
    const RaceBag* raceBag = QueryOfGroupType<RaceBag>(player->GetRaceGroup());
    return raceBag != nullptr ? info->GetListeningPoint(raceBag) : nullptr;
}

namespace
{
// Whether the local player may build the structure on the point now, judged with the
// resources and population its orders in flight leave.
bool MayConstructOn(const BindingUpdateContext& context, const Entity* point,
                    const PropertyBagGroup* structure)
{
    const CommandIssueProxy* proxy = context.GetProxy();
    if (structure == nullptr || point == nullptr || proxy == nullptr)
    {
        return false;
    }
    // The snapshot replaces the player's current resources and population in the check. With 100
    // to spend and an order for 60 in flight, for instance, a second structure costing 60 has to
    // fail here.
    ConstructionSnapshot predicted;
    predicted.resources = proxy->GetPredictedResources();
    predicted.population = proxy->GetPredictedPopulation();
    ConstructionReasons reasons;
    // Lives until the function returns, so it covers the validation call below.
    const ScopedControlLogDisabler unlogged;
    return ValidateEntityConstruction(context.GetLocalPlayer(), point, structure, 1, &predicted,
                                      reasons);
}
}  // namespace

BindingListeningPostButton::BindingListeningPostButton(int32_t slot, BindingHost* host,
                                                       const char* format)
    : BindingCommandButton(slot, host, format)
{
    SetHotkey("listening_post");
}

const char* BindingListeningPostButton::GetHotkeyName() const
{
    return GetStructureHotkeyName(m_structure);
}

bool BindingListeningPostButton::IsActive(const BindingUpdateContext& context)
{
    const ModPlayer* player = context.GetLocalPlayer();
    const Entity* entity = context.GetSelectedEntity();
    if (player == nullptr || entity == nullptr)
    {
        return false;
    }
    // A point held by a teammate passes too, since the team is compared and not the owning player.
    const StrategicPointExt* point = GetEntityStrategicPointExt(entity);
    if (point == nullptr || point->GetCaptureState() != kCapturedState ||
        point->GetOwnerTeam() != GetPlayerTeamID(player) || player->GetRaceBlueprint() == nullptr)
    {
        return false;
    }
    // Stored before the final test, so the structure and icon are also replaced when the result is
    // false because something stands on the point.
    m_structure = FindListeningPostStructure(entity, player);
    const UIExtInfo* ui = GetUIExtInfoOrNull(m_structure);
    m_iconPath.clear();
    if (ui != nullptr)
    {
        // The icon name of the nested record wins over the outer one. A folder "a/" and the name
        // "post" give "a/icon_abilities/build/post"; no separator is added after the folder.
        const std::string& name = !ui->ui.iconName.empty() ? ui->ui.iconName : ui->iconName;
        m_iconPath = ui->textureFolder + "icon_abilities/build/" + name;
    }
    // A point with a finished structure or one under construction takes no second one.
    return m_structure != nullptr && point->GetSecureEntityIDs().empty() &&
           point->GetConstructionIDs().empty();
}

bool BindingListeningPostButton::Bind()
{
    if (!SetupButton(m_iconPath.c_str()))
    {
        return false;
    }
    if (GetUIExtInfoOrNull(m_structure) != nullptr)
    {
        SendTooltip(2, kTooltipTitle, kTooltipText, kTooltipExtra);
    }
    return true;
}

void BindingListeningPostButton::Update(const BindingUpdateContext& context)
{
    SFButton* button = GetButton();
    if (button == nullptr)
    {
        return;
    }
    // Without cost info the amounts stay zero, and the tooltip then shows zero costs.
    const CostExtInfo* cost = m_structure != nullptr ? QueryCostExtInfo(*m_structure) : nullptr;
    const ResourceAmount amount =
        cost != nullptr ? cost->GetCostForPlayer(*m_structure, context.GetLocalPlayer())
                        : ResourceAmount{};
    button->SetEnabled(MayConstructOn(context, context.GetSelectedEntity(), m_structure));
    button->GetTooltip().SetCosts(amount.requisition, amount.power, amount.popcap, amount.grakka);
    // The button gives a single build order, so the casting, progress and recharge parts inherited
    // from the command button stay hidden.
    ShowPart(GetCastingClip(), false);
    ShowPart(GetProgressClip(), false);
    ShowPart(GetRechargeClip(), false);
}

void BindingListeningPostButton::Execute(const BindingUpdateContext& context)
{
    const Entity* entity = context.GetSelectedEntity();
    const PropertyBagGroup* structure =
        FindListeningPostStructure(entity, context.GetLocalPlayer());
    // Repeats the check of Update, because resources or the selection may have changed since the
    // button was enabled. Passing it also proves that the entity and the proxy are not null, which
    // the lines below rely on.
    if (!MayConstructOn(context, entity, structure))
    {
        return;
    }
    const Math::Vector3f position = entity->GetPosition();
    // The facing is a second point, one unit along x from the position: (10, 0, 20) gives (11, 0,
    // 20).
    const Math::Vector3f facing = position + Math::Vector3f{1.0f, 0.0f, 0.0f};
    context.GetProxy()->IssueConstructStructure(structure, position, facing, nullptr,
                                                entity->GetID(), false);
}
