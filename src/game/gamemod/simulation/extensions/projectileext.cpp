#include "game/gamemod/simulation/extensions/projectileext.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/debug/format.h"
#include "game/gamemod/simulation/extensionids.h"

ProjectileExt::ProjectileExt(EntityController& controller) : EntityExtension(controller, EXTF_None)
{
}

std::unique_ptr<Extension> ProjectileExt::Make(EntityController& controller,
                                               const EntityExtensionEntry&)
{
    return std::make_unique<ProjectileExt>(controller);
}

ProjectileExt* ProjectileExt::Of(const Entity& entity)
{
    EntityController* controller = entity.GetController();
    return controller != nullptr ? dynamic_cast<ProjectileExt*>(controller->QI(EXTID_Projectile))
                                 : nullptr;
}

int32_t ProjectileExt::GetExtensionID() const
{
    return EXTID_Projectile;
}

std::string ProjectileExt::GetDebugString() const
{
    return db::Format("player(%u) shooter(%u) target(%u) range(%.1f) window(%d)", m_playerID,
                      m_shooterID, m_targetID, static_cast<double>(m_maxRange),
                      m_windowAim ? 1 : 0);
}

void ProjectileExt::SetShooter(const Player* player, const Entity* shooter)
{
    m_playerID = player != nullptr ? player->GetID() : Player::InvalidID;
    m_shooterID = shooter != nullptr ? shooter->GetID() : 0;
}

void ProjectileExt::SetTargetEntity(const Entity* target)
{
    m_targetID = target != nullptr ? target->GetID() : 0;
}

Entity* ProjectileExt::GetShooter() const
{
    return m_shooterID != 0 && g_World != nullptr ? g_World->GetEntityFromID(m_shooterID) : nullptr;
}

Entity* ProjectileExt::GetTargetEntity() const
{
    return m_targetID != 0 && g_World != nullptr ? g_World->GetEntityFromID(m_targetID) : nullptr;
}
