/*
 * Makes entity animators, keeps them in a map by animator id and deletes them when they are given
 * back. Creating and cloning both pick a handle id, start the visual and then pass through Enter;
 * destroying and orphaning both go through Release and differ in how the visual ends. The mutex
 * covers the map alone, not the animators it points to.
 */
#include "game/gamemod/simulation/animator/animatorfactoryinterface.h"

#include "engine/debug/fatal.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/entityanimator.h"

AnimatorFactoryImp::~AnimatorFactoryImp() = default;

EntityAnimator* AnimatorFactoryImp::Enter(EntityAnimator* animator)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // An entry already under that id would stay as it is, so ids must be unique among live
    // animators.
    m_animators.emplace(animator->GetAnimatorID(), animator);
    return animator;
}

EntityAnimator* AnimatorFactoryImp::CreateAnimator(uint32_t entityID, std::string_view name,
                                                   const Math::Matrix43f& transform, bool persist,
                                                   const Math::Vector3f& halfExtents)
{
    // The handle id is what the records carry, while the map is keyed by the animator id. Entity
    // 42 gets handle 42; entity 0 gets a presentation id such as 0x80000001.
    const uint32_t handleID =
        entityID != 0 ? entityID : AnimatorDispatch::Instance().TakePresentationID();
    auto* animator = new EntityAnimator(handleID);
    if (!name.empty())
    {
        animator->CreateVisual(name, transform, persist, halfExtents);
    }
    return Enter(animator);
}

EntityAnimator* AnimatorFactoryImp::CloneAnimator(const EntityAnimator& source)
{
    auto* animator = new EntityAnimator(AnimatorDispatch::Instance().TakePresentationID());
    animator->CloneVisual(source.GetHandleID());
    return Enter(animator);
}

EntityAnimator* AnimatorFactoryImp::LoadAnimator(fs::Chunky& /*chunky*/, uint32_t entityID,
                                                 std::string_view name,
                                                 const Math::Matrix43f* transform)
{
    if (name.empty() || transform == nullptr)
    {
        return nullptr;
    }
    // A loaded animator is made like a new one, with persist set and default half extents.
    return CreateAnimator(entityID, name, *transform, true, Math::Vector3f());
}

void AnimatorFactoryImp::SkipAnimator(fs::Chunky& /*chunky*/) {}

void AnimatorFactoryImp::SaveAnimator(fs::Chunky& /*chunky*/,
                                      const EntityAnimator* /*animator*/) const
{
}

void AnimatorFactoryImp::DestroyAnimator(EntityAnimator* animator)
{
    Release(animator, false);
}

void AnimatorFactoryImp::OrphanAnimator(EntityAnimator* animator)
{
    Release(animator, true);
}

void AnimatorFactoryImp::Release(EntityAnimator* animator, bool orphan)
{
    if (animator == nullptr)
    {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Both the id and the pointer must match, so a different animator under the same id is
        // refused too.
        const auto at = m_animators.find(animator->GetAnimatorID());
        if (at == m_animators.end() || at->second != animator)
        {
            dbFatalf("GAME -- AnimatorFactoryImp asked to destroy an inexisting entity (ID: %d)",
                     animator->GetAnimatorID());
        }
        m_animators.erase(at);
    }
    // The visual ends first, so that the destructor (which tells the observers) issues nothing.
    animator->EndVisual(orphan);
    delete animator;
}

EntityAnimator* AnimatorFactoryImp::GetAnimator(int32_t animatorID) const
{
    return FindAnimator(animatorID);
}

EntityAnimator* AnimatorFactoryImp::FindAnimator(int32_t animatorID) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto at = m_animators.find(animatorID);
    // The lock ends with the lookup, so the pointer is good only until the animator is given back.
    return at != m_animators.end() ? at->second : nullptr;
}

size_t AnimatorFactoryImp::GetAnimatorCount() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_animators.size();
}

AnimatorFactoryInterface& AnimatorFactory::Instance()
{
    // Never destroyed: actors of worlds that outlive the static objects still release their
    // animators to it.
    static AnimatorFactoryImp* const s_factory = new AnimatorFactoryImp();
    return *s_factory;
}
