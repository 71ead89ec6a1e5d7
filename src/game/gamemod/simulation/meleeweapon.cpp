/*
 * Feeds the melee weapon's state into the sync checksum and judges whether a target can be
 * attacked. CheckTarget hands the entity's own position to CheckTargetFrom, which tests the
 * target's kind, then whether it lives, then its range, and answers with the first test that
 * fails.
 */
#include "game/gamemod/simulation/meleeweapon.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/queryhelpers.h"

MeleeWeapon::MeleeWeapon(EntityController& controller, const CombatExtInfo::WeaponEntry& entry,
                         const CombatExtInfo::HardpointInfo& hardpoint)
    : Weapon(controller, entry, hardpoint)
{
}

void MeleeWeapon::GetSyncToken(CRCBlock& block) const
{
    // The statics look each label up on the first call only; later calls reuse the keys.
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

    // The order of entries is part of the result, so machines that compare checksums must all feed
    // them alike. The base comes first, and the pause flag follows the melee target although the
    // other labelled fields precede it.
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

int32_t MeleeWeapon::CheckTarget(const Target& target) const
{
    return CheckTargetFrom(GetController().GetEntity().GetPosition(), target, false, false);
}

// The visibility flag has no effect on the answer here. With skipAttackable a dead or unspawned
// squad goes on to the range test instead of being answered as invalid.
int32_t MeleeWeapon::CheckTargetFrom(const Math::Vector3f& position, const Target& target,
                                     bool skipAttackable, bool /*skipVisibility*/) const
{
    const Target::Kind kind = target.GetKind();
    if (kind != Target::TK_Position && kind != Target::TK_Entity && kind != Target::TK_Squad)
    {
        return AT_InvalidTarget;
    }
    // A position has nothing that could be alive or spawned, so it is exempt and only its range
    // counts.
    if (!skipAttackable && !IsTargetAliveAndSpawned(target) && kind != Target::TK_Position)
    {
        return AT_InvalidTarget;
    }
    return IsTargetInRange(position, target) ? AT_CanAttack : AT_OutOfRange;
}
