/*
 * Carries out a heal on each update, for as long as its type asks for. Update collects the
 * healable entities afresh, raises their health and reports those that cross their revive
 * threshold. A boost is over after one pass, while a heal to full health continues until a pass
 * finds nobody to heal. Since the list is not kept between updates, entities drop out when full
 * and can come back if damaged while the heal is still running.
 */
#include "game/gamemod/simulation/actions/healactionstate.h"

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/queries/healthrecord.h"

namespace
{
constexpr uint32_t kVehicleRepairRateModifier = 44;

float ReviveThreshold(const Entity& entity)
{
    const HealthExtInfo* info =
        entity.GetBlueprint() != nullptr ? QueryHealthExtInfo(*entity.GetBlueprint()) : nullptr;
    // Entities without health info use the default ratio of a freshly built HealthExtInfo, so
    // there is a threshold for everyone.
    return info != nullptr ? info->healthRatioToRevive : HealthExtInfo().healthRatioToRevive;
}

// The per-tick amount for a member of a squad that is neither infantry (a posture bag) nor a
// structure: through the healer's vehicle_repair_rate_modifier; otherwise the amount as it is.
float RepairRate(const Entity& entity, const ConstOwnerPointer& owner, float amount)
{
    // A squad or player owner leaves the healer null, and the amount is then returned unmodified.
    const Entity* healer = owner.GetKind() == OwnerPointer::OP_Entity ? owner.GetEntity() : nullptr;
    const BlueprintAccess& blueprints = BlueprintAccess::Instance();
    if (healer == nullptr || entity.GetSquadID() == Squad::InvalidID ||
        blueprints.HasBag(entity.GetBlueprint(), "posture_ext") ||
        blueprints.HasBag(entity.GetBlueprint(), "structure_ext"))
    {
        return amount;
    }
    return BlueprintCostModifiers::Instance().ModifyEntityValue(amount, healer,
                                                                kVehicleRepairRateModifier);
}
}  // namespace

HealActionState::HealActionState(const Target& owner, const Target& target,
                                 const HealSettings& settings, const TargetValidation* validation)
    : ActionState(owner, target), m_settings(settings), m_validation(validation)
{
}

bool HealActionState::Update()
{
    const Target::Kind ownerKind = GetOwner().GetKind();
    if (ownerKind != Target::TK_Entity && ownerKind != Target::TK_Squad &&
        ownerKind != Target::TK_Player)
    {
        return false;
    }
    const ConstOwnerPointer owner = TargetAsOwner(GetOwner());
    const std::vector<Entity*> entities =
        CollectHealTargets(GetTarget(), owner, m_validation, m_settings);
    // This is the normal end of a heal to full health. It also ends a boost that finds no one
    // healable, without applying anything.
    if (entities.empty())
    {
        return false;
    }
    for (Entity* entity : entities)
    {
        auto* health = ExtensionCast<HealthExt*>(entity->GetController()->QI(EXTID_Health));
        const float maximum = health->GetMaxHealth();
        const float threshold = ReviveThreshold(*entity);
        // Taken before the health changes, so that the test after SetHealth can detect the
        // crossing.
        const bool wasBelow =
            IsEntityUnconscious(entity) && health->GetHealth() / maximum <= threshold;
        // Only the continuous type goes through RepairRate. For a percentage boost, a stored 0.5
        // on a maximum of 400 adds 200.
        const float amount = m_settings.type == HealSettings::HT_BoostPercentage
                                 ? m_settings.amount * maximum
                             : m_settings.type == HealSettings::HT_ToFullHealth
                                 ? RepairRate(*entity, owner, m_settings.amount)
                                 : m_settings.amount;
        health->SetHealth(health->GetHealth() + amount);
        // Health is read back instead of computed, so the test uses what SetHealth really left.
        // With a threshold of 0.3 and a maximum of 100, going from 25 to 35 sends the event. The
        // next pass starts at 0.35, above the threshold, and does not send it again.
        if (wasBelow && health->GetHealth() / maximum > threshold)
        {
            if (GameEventSys* events = GameEventSys::Instance())
            {
                const Player* player =
                    g_World != nullptr ? g_World->GetPlayerFromID(entity->GetOwnerID()) : nullptr;
                events->SendEvent(EntityGameEvent(GameEventSys::GE_EntityRevived, player,
                                                  entity->GetID(), GetOwner().GetObjectID()));
            }
        }
    }
    return m_settings.type == HealSettings::HT_ToFullHealth;
}
