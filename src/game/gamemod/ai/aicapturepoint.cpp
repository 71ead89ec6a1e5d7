#include "game/gamemod/ai/aicapturepoint.h"

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/scripting/veskhandletable.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

AICapturePoint::AICapturePoint(AIManagerBase* manager, const Entity& entity, AIPlayer* player,
                               CommandProxy* proxy)
    : AIResource(entity.GetID(), manager, player), m_entity(&entity), m_proxy(proxy)
{
}

AICapturePoint::~AICapturePoint()
{
    VeskHandleTable<AICapturePoint>::Instance().Release(this);
}

bool AICapturePoint::IsValid() const
{
    return IsEntityAliveAndSpawned(m_entity.Get());
}

Math::Vector3f AICapturePoint::GetPosition() const
{
    const Entity* entity = m_entity.Get();
    return entity != nullptr ? entity->GetPosition() : Math::Vector3f{};
}
