/*
 * Resizes the target's entities on construction and undoes that in Stop. A size of 3, 2, 4 scaled
 * by 2, 1, 2 becomes 6, 2, 8, and the stored 3, 2, 4 is set again later.
 */
#include "game/gamemod/simulation/actions/scalesimboxaction.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/actions/targetentities.h"

ScaleSimboxAction::ScaleSimboxAction(const Target& owner, const Target& target,
                                     const Math::Vector3f& scale)
    : ActionCommand(owner, target)
{
    for (Entity* entity : GetTargetEntities(target))
    {
        const Math::Vector3f size = entity->GetSize();
        m_unscaled.emplace_back(entity->GetID(), size);
        entity->SetSize({size.x * scale.x, size.y * scale.y, size.z * scale.z});
    }
}

void ScaleSimboxAction::Stop()
{
    for (const auto& [id, size] : m_unscaled)
    {
        if (Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr)
        {
            entity->SetSize(size);
        }
    }
    // With the list emptied, a second Stop changes nothing.
    m_unscaled.clear();
}
