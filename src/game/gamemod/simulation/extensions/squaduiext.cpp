/*
 * Holds a squad's display settings and answers the HUD's questions about them. The name and UI
 * info are copied from the blueprint once, at construction, while decorator visibility is worked
 * out on request from the override or the blueprint. The event handler only ties newly joined
 * members to an existing hotkey group.
 */
#include "game/gamemod/simulation/extensions/squaduiext.h"

#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/player/hotkeygroups.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"

namespace
{

// The blueprint's "squad_ui_ext", or null (no blueprint, not a squad blueprint, no bag).
const SquadUIExtInfo* InfoOf(const Squad& squad)
{
    const PropertyBagGroup* blueprint = squad.GetBlueprint();
    return blueprint != nullptr && blueprint->GetType() == BGT_Squad
               ? Query<SquadUIExtInfo>(*blueprint)
               : nullptr;
}
}  // namespace

SquadUIExt::SquadUIExt(SquadController& controller) : SquadExtension(controller, EXTF_None)
{
    // Without blueprint info both members keep their default-constructed values.
    if (const SquadUIExtInfo* info = InfoOf(GetSquad()))
    {
        m_uiInfo = info->ui;
        m_squadName = info->squadName;
    }
}

std::unique_ptr<Extension> SquadUIExt::Make(SquadController& controller, const SquadExtensionEntry&)
{
    return std::make_unique<SquadUIExt>(controller);
}

int32_t SquadUIExt::GetExtensionID() const
{
    return SEXTID_UI;
}

void SquadUIExt::OnEvent(const SimEvent& event)
{
    if (event.code != SimEvent::SE_MemberJoined)
    {
        return;
    }
    const std::vector<uint32_t>& members = GetSquad().GetMemberIDs();
    if (members.empty())
    {
        return;
    }
    const HotkeyGroups& groups = HotkeyGroups::Instance();
    size_t index = 0;
    // The first member stands for the whole squad. The index is used only when a group was found,
    // so its initial 0 is not mistaken for group 0.
    if (groups.FindGroup({members.front()}, false, index))
    {
        groups.AddHotkeyTask(GetSquad().GetID(), index);
    }
}

void SquadUIExt::GetSyncToken(CRCBlock& block) const
{
    static const CRCRun s_run{"ExtensionID", "Type: SquadUIExt", ""};
    s_run.Add(block, GetTokenID(), CRCOpen{}, CRCClose{});
}

bool SquadUIExt::IsDecoratorShown() const
{
    // A set override wins without a look at the blueprint.
    if (m_decoratorOverride != kDecoratorByBlueprint)
    {
        return m_decoratorOverride != kDecoratorHidden;
    }
    // Reads the blueprint itself, so changes made through GetUIInfo have no effect on this answer.
    const SquadUIExtInfo* info = InfoOf(GetSquad());
    return info == nullptr || info->showDecorator;
}

bool SquadUIExt::SetDecoratorOverride(int32_t value)
{
    // A refused value leaves the earlier override in force.
    if (value != kDecoratorByBlueprint && value != kDecoratorHidden && value != kDecoratorShown)
    {
        return false;
    }
    m_decoratorOverride = value;
    return true;
}

SquadUIExt* SquadUIExt::OfSquad(const Squad* squad)
{
    SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<SquadUIExt*>(controller->QI(SEXTID_UI)) : nullptr;
}
