#include "game/gamemod/simulation/meleeweapon.h"

#include "engine/util/crc/synccheck.h"

MeleeWeapon::MeleeWeapon(EntityController& controller, const CombatExtInfo::WeaponEntry& entry,
                         const CombatExtInfo::HardpointInfo& hardpoint)
    : Weapon(controller, entry, hardpoint)
{
}

void MeleeWeapon::GetSyncToken(CRCBlock& block) const
{
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_section = key("MeleeWeapon");
    static const Dictionary::Key s_windup = key("windupTicks");
    static const Dictionary::Key s_winddown = key("winddownTicks");
    static const Dictionary::Key s_cooldownStart = key("cooldownStartTime");
    static const Dictionary::Key s_cooldownEnd = key("cooldownEndTime");
    static const Dictionary::Key s_baseCooldown = key("currentBaseCoolDownTicks");
    static const Dictionary::Key s_special = key("specialAttackChanceAccumulator");
    // The label is misspelt on purpose: checksum dumps of other builds compare labels.
    static const Dictionary::Key s_pause = key("pasueWeaponAfterSwing");

    Weapon::GetSyncToken(block);
    PushCRCSection(block, s_section);
    AddCRCValue(block, s_windup, windupTicks);
    AddCRCValue(block, s_winddown, winddownTicks);
    AddCRCValue(block, s_cooldownStart, cooldownStartTime);
    AddCRCValue(block, s_cooldownEnd, cooldownEndTime);
    AddCRCValue(block, s_baseCooldown, currentBaseCoolDownTicks);
    AddCRCValue(block, s_special, specialAttackChanceAccumulator);
    meleeTarget.GetSyncToken(block);
    AddCRCValue(block, s_pause, pauseWeaponAfterSwing);
    PopCRCSection(block);
}
