#include "game/gamemod/mod/appliedmodifier.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"

namespace
{
// An entity alive and spawned, a squad with such a member, a player still in the game.
bool IsTargetAlive(const ConstTarget& target)
{
    switch (target.GetKind())
    {
        case Target::TK_Entity:
            return target.GetEntity()->IsAliveAndSpawned();
        case Target::TK_Squad:
            for (uint32_t id : target.GetSquad()->GetMemberIDs())
            {
                const Entity* member = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
                if (member != nullptr && member->IsAliveAndSpawned())
                {
                    return true;
                }
            }
            return false;
        case Target::TK_Player:
            return !target.GetPlayer()->IsOutOfGame();
        default:
            return false;
    }
}
}  // namespace

ModifierApplier::Validate::Validate(const ConstTarget& target, float value,
                                    const Modifier* modifier, int32_t duration)
    : m_modifier(modifier),
      m_target(target),
      m_entity(target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr),
      m_duration(duration),
      m_value(value)
{
}

bool ModifierApplier::Validate::IsValid()
{
    if (m_duration != 0 && m_duration != -1)
    {
        if (m_duration-- == 1)
        {
            return false;
        }
    }
    return !m_checkTarget || IsTargetAlive(m_secondTarget);
}

AppliedModifier::AppliedModifier(const Target& target, const Modifier* modifier, uint32_t handle,
                                 int32_t duration)
    : m_modifier(modifier),
      m_handle(handle),
      m_validator(std::make_unique<ModifierApplier::Validate>(target, 0.0f, modifier, duration)),
      m_target(target),
      m_entity(target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr)
{
}
