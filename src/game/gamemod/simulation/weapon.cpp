#include "game/gamemod/simulation/weapon.h"

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

Weapon::Weapon(EntityController& controller, const CombatExtInfo::WeaponEntry& entry,
               const CombatExtInfo::HardpointInfo& hardpoint)
    : m_controller(controller),
      m_entry(entry),
      m_hardpointIndex(hardpoint.index),
      m_weaponBag(entry.weapon != nullptr ? RequireWeaponBag(*entry.weapon) : nullptr),
      m_modifiers(MakeModifierEntries(kModifierCount))
{
    m_animState.owner = &controller.GetEntity();
    m_animState.weapon = m_weaponBag;
}

void Weapon::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("Weapon");
    static const Dictionary::Key s_paused = keyedCRCEntry::s_dictionary.GetKey("Paused");
    static const Dictionary::Key s_active = keyedCRCEntry::s_dictionary.GetKey("Active");
    static const Dictionary::Key s_state = keyedCRCEntry::s_dictionary.GetKey("State");
    static const Dictionary::Key s_anim = keyedCRCEntry::s_dictionary.GetKey("AnimState");
    PushCRCSection(block, s_section);
    AddCRCValue(block, s_paused, m_disabled);
    AddCRCValue(block, s_active, m_active);
    AddCRCValue(block, s_state, m_state);
    AddCRCValue(block, s_anim, m_animState.current);
    m_target.GetSyncToken(block);
    PopCRCSection(block);
}
