#include "game/gamemod/simulation/actions/healactionstate.h"

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/gameeventsys.h"
#include "game/gamemod/simulation/healthrecord.h"
#include "game/gamemod/simulation/modgameevents.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"

namespace
{
float ReviveThreshold(const Entity& entity)
{
    const HealthExtInfo* info =
        entity.GetBlueprint() != nullptr ? QueryHealthExtInfo(*entity.GetBlueprint()) : nullptr;
    return info != nullptr ? info->healthRatioToRevive : HealthExtInfo().healthRatioToRevive;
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
    if (entities.empty())
    {
        return false;
    }
    for (Entity* entity : entities)
    {
        auto* health = dynamic_cast<HealthExt*>(entity->GetController()->QI(EXTID_Health));
        const float maximum = health->GetMaxHealth();
        const float threshold = ReviveThreshold(*entity);
        const bool wasBelow =
            IsEntityUnconscious(entity) && health->GetHealth() / maximum <= threshold;
        const float amount = m_settings.type == HealSettings::HT_BoostPercentage
                                 ? m_settings.amount * maximum
                                 : m_settings.amount;
        health->SetHealth(health->GetHealth() + amount);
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
