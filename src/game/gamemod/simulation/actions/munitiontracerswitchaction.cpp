/*
 * Overrides the effects of a target's weapons for a time and can clear the override at the end.
 * The info object holds the loaded settings and finds the weapons; the action it creates counts
 * updates and calls CollectWeapons once to switch and once more to switch back. No weapon pointers
 * are kept between those two calls, so weapons that vanish in the meantime are not touched.
 */
#include "game/gamemod/simulation/actions/munitiontracerswitchaction.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/targetentities.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

bool MunitionTracerSwitchActionInfo::Load(AttributesInterface& attributes)
{
    // LoadFx reads from the current table, so the table has to be left again before the outer keys
    // below are read.
    attributes.EnterTable("new_fx");
    newFx = WeaponBag::LoadFx(attributes);
    attributes.LeaveTable();
    prop::GetBoolWithDefault(attributes, "switch_back", false, switchBack);
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, "time", 0.0f, 10000.0f, 0.0f, seconds);
    timeTicks = SecondsToTicks()(seconds);
    // Emptied first so that a repeated load does not add to the earlier list.
    weapons.clear();
    prop::LoadPropertyBagGroupList(attributes, "weapons", WeaponBag::kGroupType, weapons);
    return true;
}

std::unique_ptr<Action> MunitionTracerSwitchActionInfo::Execute(const ConstOwnerPointer& owner,
                                                                const Target& target,
                                                                const ActionExecuteContext&) const
{
    // The action keeps a reference to this info, not a copy, so the info must outlive it.
    return std::make_unique<MunitionTracerSwitchAction>(*this, OwnerAsTarget(owner), target);
}

std::vector<Weapon*> MunitionTracerSwitchActionInfo::CollectWeapons(const Target& target) const
{
    std::vector<Weapon*> found;
    for (const Entity* entity : GetTargetEntities(target))
    {
        const CombatExt* combat =
            entity != nullptr && entity->IsAliveAndSpawned() ? CombatExt::Of(*entity) : nullptr;
        // Without a combat extension the condition fails at once and the entity adds nothing.
        for (size_t i = 0; combat != nullptr && i < combat->GetHardpointCount(); ++i)
        {
            const WeaponHardPoint* hardpoint = combat->GetHardpointAt(i);
            for (const auto& weapon : hardpoint->GetWeapons())
            {
                if (weapons.empty() || std::find(weapons.begin(), weapons.end(),
                                                 weapon->GetWeaponGroup()) != weapons.end())
                {
                    found.push_back(weapon.get());
                }
            }
        }
    }
    return found;
}

MunitionTracerSwitchAction::MunitionTracerSwitchAction(const MunitionTracerSwitchActionInfo& info,
                                                       const Target& owner, const Target& target)
    : Action(owner, target), m_info(info)
{
}

bool MunitionTracerSwitchAction::Update()
{
    // The switch happens once: weapons the target gains later keep their own effects.
    if (!m_switched)
    {
        m_switched = true;
        for (Weapon* weapon : m_info.CollectWeapons(GetTarget()))
        {
            weapon->SetFxOverride(m_info.newFx);
        }
    }
    // The limit is tested before counting, so a time of 2 ticks gives two updates that return true
    // and ends on the third.
    if (m_info.timeTicks != 0 && m_updates >= m_info.timeTicks)
    {
        return false;
    }
    ++m_updates;
    return true;
}

void MunitionTracerSwitchAction::Stop()
{
    // An action stopped before its first update has set no override, so there is none to clear.
    if (!m_info.switchBack || !m_switched)
    {
        return;
    }
    for (Weapon* weapon : m_info.CollectWeapons(GetTarget()))
    {
        weapon->ClearFxOverride();
    }
}
