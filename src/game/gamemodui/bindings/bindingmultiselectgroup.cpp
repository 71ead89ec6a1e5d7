/*
 * Fills the group with one mini portrait per index, decides when the row applies and turns the
 * hovered index into a squad. The portraits report pointer moves through SetHoveredIndex and take
 * their squad id from the selection in their own Update, so GetHoveredSquad answers from what they
 * last stored. Squads are kept by id rather than by pointer, which is why a lookup can end in
 * null.
 */
#include "game/gamemodui/bindings/bindingmultiselectgroup.h"

#include <memory>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemodui/bindings/bindingmultiselectportrait.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/uigroupconversions.h"

namespace
{
// Whether the entity holds a squad that the player owns.
bool HoldsSquadOf(const Entity* entity, const ModPlayer& player, const World* world)
{
    const HoldExt* hold = entity != nullptr ? GetEntityHoldExt(entity) : nullptr;
    if (hold == nullptr)
    {
        return false;
    }
    for (const uint32_t squadID : hold->GetHold().GetSquadsHeld())
    {
        const Squad* squad = GetSquadById(squadID, world);
        // An id the world cannot resolve is passed over. One squad of the player is enough,
        // whoever owns the others in the same hold.
        if (squad != nullptr && squad->GetOwnerID() == player.GetID())
        {
            return true;
        }
    }
    return false;
}
}  // namespace

BindingMultiSelectGroup::BindingMultiSelectGroup(BindingHost* host) : BindingGroup(host)
{
    SetPanelSlot(0);
    for (int32_t index = 0; index < BindingMultiSelectPortrait::kPortraitCount; ++index)
    {
        AddChild(std::make_unique<BindingMultiSelectPortrait>(host, index));
    }
}

bool BindingMultiSelectGroup::IsActive(const BindingUpdateContext& context)
{
    const ModPlayer* player = context.GetLocalPlayer();
    const World* world = context.GetWorld();
    if (player != nullptr)
    {
        // The hold tests run before CanCommand is asked, so a building the player may not command
        // still brings up the row when it shelters one of the player's squads.
        if (HoldsSquadOf(context.GetSelectedEntity(), *player, world))
        {
            return true;
        }
        for (const Squad* squad : context.GetSelectedSquads())
        {
            if (squad == nullptr)
            {
                continue;
            }
            for (const uint32_t memberID : squad->GetMemberIDs())
            {
                if (HoldsSquadOf(GetLiveEntityById(memberID, world), *player, world))
                {
                    return true;
                }
            }
        }
    }
    return context.CanCommand() &&
           (context.GetSelectedSquads().size() > 1 || context.GetSelectedEntity() != nullptr);
}

Squad* BindingMultiSelectGroup::GetHoveredSquad() const
{
    // The resting value -1 ends here, as does an index of 8 or more; 0 to 7 go on to the search.
    if (m_hoveredIndex < 0 || m_hoveredIndex >= BindingMultiSelectPortrait::kPortraitCount)
    {
        return nullptr;
    }
    for (const std::unique_ptr<Binding>& child : GetChildren())
    {
        const auto* portrait = dynamic_cast<const BindingMultiSelectPortrait*>(child.get());
        if (portrait == nullptr || portrait->GetIndex() != m_hoveredIndex)
        {
            continue;
        }
        if (portrait->GetSquadID() == Squad::InvalidID)
        {
            return nullptr;
        }
        return GetSquadById(portrait->GetSquadID(), g_World);
    }
    return nullptr;
}
