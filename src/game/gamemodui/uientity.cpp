/*
 * Holds several copies of an entity's state and picks one by a shared read index and one by a
 * shared write index, so one side can fill a slot while the other reads. The position is not
 * stored: it comes from the visual through the animator link. The decorator movie is read and set
 * under a lock of the entity's own.
 */
#include "game/gamemodui/uientity.h"

#include <mutex>

#include "game/gamemodui/uianimator.h"
#include "game/scaleform/sfmoviemanager.h"

namespace UISnapshotSlots
{
Indices& Get()
{
    static Indices indices;
    return indices;
}
}  // namespace UISnapshotSlots

UIEntity::UIEntity(uint32_t id, const PropertyBagGroup* blueprint, bool creationFlag,
                   const UIEntityState& state, UIPlayer* owner, uint32_t decoratorKind,
                   int32_t decoratorValue)
    : m_id(id),
      m_blueprint(blueprint),
      m_creationFlag(creationFlag),
      m_states{state, state, state},
      m_owner(owner),
      m_decoratorValue(decoratorValue),
      m_decoratorKind(decoratorKind)
{
}

UIEntity::~UIEntity()
{
    // Observers hear first, while the members they may ask for are still intact.
    Notify([this](IUIEntityObserver& observer) { observer.OnUIEntityDestroyed(this); });
    if (m_decoratorMovie != nullptr)
    {
        // The manager owns the movie from here and deletes it at its next update.
        if (SFMovieManager* movies = SFMovieManager::Instance())
        {
            movies->RemoveMovie(m_decoratorMovie);
        }
        m_decoratorMovie = nullptr;
    }
}

const UIEntityState& UIEntity::GetState() const
{
    // The modulo keeps any index inside the array: with three slots, 4 reads slot 1.
    return m_states[UISnapshotSlots::Get().entityRead.load(std::memory_order_acquire) % kSlots];
}

UIEntityState& UIEntity::GetWriteState()
{
    return m_states[UISnapshotSlots::Get().entityWrite.load(std::memory_order_acquire) % kSlots];
}

void UIEntity::SetFlagsInAllSlots(uint32_t flags)
{
    for (UIEntityState& state : m_states)
    {
        state.flags = flags;
    }
}

Math::Vector3f UIEntity::GetPosition() const
{
    if (m_animator == nullptr || m_animator->GetVisual() == nullptr)
    {
        return {};
    }
    // Row 3 of the transform is the translation.
    return m_animator->GetVisual()->GetTransform().Row(3);
}

SFMovie* UIEntity::GetDecoratorHandle()
{
    std::lock_guard lock(m_decoratorMutex);
    return m_decoratorMovie;
}

void UIEntity::SetDecoratorHandle(SFMovie* movie)
{
    std::lock_guard lock(m_decoratorMutex);
    m_decoratorMovie = movie;
}
