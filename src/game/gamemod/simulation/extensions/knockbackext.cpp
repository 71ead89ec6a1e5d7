/*
 * Turns a blueprint chance into a yes or no by weighing it, after entity modifiers, against a
 * random draw from the world. The combined test tries the cheap refusals first, so an unknown or
 * immune kind takes nothing from the random stream.
 */
#include "game/gamemod/simulation/extensions/knockbackext.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/knockbackextinfo.h"

namespace
{
const FourLetterID kRollDraw("SKBK");

// The entity modifier of each kind; the weapon kind takes 51 and the domino kind 50.
constexpr uint32_t kChanceModifiers[KnockbackExtInfo::kKindCount] = {49, 51, 50, 52, 53};
}  // namespace

KnockbackExt::KnockbackExt(EntityController& controller) : EntityExtension(controller, EXTF_None) {}

std::unique_ptr<Extension> KnockbackExt::Make(EntityController& controller,
                                              const EntityExtensionEntry&)
{
    return std::make_unique<KnockbackExt>(controller);
}

int32_t KnockbackExt::GetExtensionID() const
{
    return EXTID_Knockback;
}

float KnockbackExt::GetChance(int32_t kind) const
{
    const char* key = KnockbackExtInfo::GetChanceKey(kind);
    if (key == nullptr)
    {
        // Leaving here also keeps a kind without a key from indexing kChanceModifiers below.
        return 0.0f;
    }
    const Entity& entity = GetEntity();
    const float chance = BlueprintAccess::Instance().GetValue(
        entity.GetBlueprint(), KnockbackExtInfo::kKey.text, key, 1.0f);
    return BlueprintCostModifiers::Instance().ModifyEntityValue(
        chance, &entity, kChanceModifiers[static_cast<size_t>(kind)]);
}

bool KnockbackExt::IsImmune(int32_t kind) const
{
    return GetChance(kind) <= 0.0f;
}

bool KnockbackExt::RollKnockback(int32_t kind) const
{
    // Without a world the draw is 1, so just a chance of 1 or more succeeds. With one, a chance of
    // 0.3 passes on a draw of 0.25 and fails on 0.4.
    const float draw = g_World != nullptr ? g_World->GetRand(kRollDraw) : 1.0f;
    return GetChance(kind) >= draw;
}

bool KnockbackExt::CanBeKnockedBackBy(int32_t kind) const
{
    // The immunity test must stay beside the roll: a chance of 0 would still pass the roll's >= on
    // a draw of exactly 0.
    return KnockbackExtInfo::GetChanceKey(kind) != nullptr && !IsImmune(kind) &&
           RollKnockback(kind);
}
