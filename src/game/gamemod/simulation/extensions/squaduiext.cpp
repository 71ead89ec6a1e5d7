#include "game/gamemod/simulation/extensions/squaduiext.h"

#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/hotkeygroups.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"

namespace
{
// The squad blueprint's UI bag; null for a group that is no loaded squad blueprint.
const SquadUIExtInfo* UIBagOf(const Squad& squad)
{
    const PropertyBagGroup* blueprint = squad.GetBlueprint();
    return blueprint != nullptr && blueprint->GetType() == SquadUIExtInfo::kGroupType &&
                   blueprint->IsLoadComplete()
               ? Query<SquadUIExtInfo>(*blueprint)
               : nullptr;
}
}  // namespace

SquadUIExt::SquadUIExt(SquadController& controller) : SquadExtension(controller, EXTF_None)
{
    if (const SquadUIExtInfo* info = UIBagOf(GetSquad()))
    {
        m_uiInfo = info->ui;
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
    if (groups.FindGroup({members.front()}, false, index))
    {
        groups.AddHotkeyTask(GetSquad().GetID(), index);
    }
}

void SquadUIExt::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("Type: SquadUIExt");
    SquadExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    PopCRCSection(block);
}

bool SquadUIExt::IsDecoratorShown() const
{
    if (m_decoratorOverride != -1)
    {
        return m_decoratorOverride != 0;
    }
    const SquadUIExtInfo* info = UIBagOf(GetSquad());
    return info == nullptr || info->showDecorator;
}

SquadUIExt* SquadUIExt::OfSquad(const Squad* squad)
{
    SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr ? dynamic_cast<SquadUIExt*>(controller->QI(SEXTID_UI)) : nullptr;
}
