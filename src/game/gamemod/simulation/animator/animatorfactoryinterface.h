#pragma once

// The one maker of entity animators. The simulation asks it for an EntityAnimator when an
// entity (or a prop, a cinematic actor) needs a look and gives the animator back when it goes;
// the factory keeps every live animator by its animator id and issues the records that begin
// and end the animator's visual on the presentation hand-off (AnimatorDispatch).
//
// The factory belongs to the simulation: one process-wide AnimatorFactoryImp
// (AnimatorFactory::Instance) exists always, headless or not, so every machine makes the same
// animators under the same handle ids. Nothing of the visual side comes back: a saved game
// keeps no reference to a visual (the presentation's own save joins its visuals to the
// handle ids).
//
// Thread-safe: worlds stepped on several threads (several stations in one process) share it.

#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"

class EntityAnimator;

namespace fs
{
class Chunky;
}

class AnimatorFactoryInterface
{
public:
    virtual ~AnimatorFactoryInterface() = default;

    // A new animator under the handle `entityID` (0: a presentation handle id, for an
    // animator without an entity). A non-empty name also begins its visual (VisualCreate with
    // the transform, the persist flag and the half extents); an empty one leaves the animator
    // without a visual until EntityAnimator::CreateVisual.
    virtual EntityAnimator* CreateAnimator(uint32_t entityID, std::string_view name,
                                           const Math::Matrix43f& transform, bool persist,
                                           const Math::Vector3f& halfExtents) = 0;
    // A new animator under a presentation handle whose visual is a copy of the source's.
    virtual EntityAnimator* CloneAnimator(const EntityAnimator& source) = 0;
    // The animator of a saved reference. A save holds no visual reference, so this reads
    // nothing: with a name and a transform it is CreateAnimator's, else null.
    virtual EntityAnimator* LoadAnimator(fs::Chunky& chunky, uint32_t entityID,
                                         std::string_view name,
                                         const Math::Matrix43f* transform) = 0;
    // Passes over a saved reference; there is none to read.
    virtual void SkipAnimator(fs::Chunky& chunky) = 0;
    // Writes nothing: the presentation joins its saved visuals to the handle ids.
    virtual void SaveAnimator(fs::Chunky& chunky, const EntityAnimator* animator) const = 0;
    // Tells the observers, ends the visual (VisualDestroy, or VisualOrphan so that it lives
    // on), forgets and deletes the animator. Null does nothing; an animator the factory does
    // not know stops the program.
    virtual void DestroyAnimator(EntityAnimator* animator) = 0;
    virtual void OrphanAnimator(EntityAnimator* animator) = 0;
    // The live animator of that id; null when none.
    virtual EntityAnimator* GetAnimator(int32_t animatorID) const = 0;
    virtual EntityAnimator* FindAnimator(int32_t animatorID) const = 0;
};

class AnimatorFactoryImp final : public AnimatorFactoryInterface
{
public:
    AnimatorFactoryImp() = default;
    // Forgets the animators; their owners delete them.
    ~AnimatorFactoryImp() override;
    AnimatorFactoryImp(const AnimatorFactoryImp&) = delete;
    AnimatorFactoryImp& operator=(const AnimatorFactoryImp&) = delete;

    EntityAnimator* CreateAnimator(uint32_t entityID, std::string_view name,
                                   const Math::Matrix43f& transform, bool persist,
                                   const Math::Vector3f& halfExtents) override;
    EntityAnimator* CloneAnimator(const EntityAnimator& source) override;
    EntityAnimator* LoadAnimator(fs::Chunky& chunky, uint32_t entityID, std::string_view name,
                                 const Math::Matrix43f* transform) override;
    void SkipAnimator(fs::Chunky& chunky) override;
    void SaveAnimator(fs::Chunky& chunky, const EntityAnimator* animator) const override;
    void DestroyAnimator(EntityAnimator* animator) override;
    void OrphanAnimator(EntityAnimator* animator) override;
    EntityAnimator* GetAnimator(int32_t animatorID) const override;
    EntityAnimator* FindAnimator(int32_t animatorID) const override;

    size_t GetAnimatorCount() const;

private:
    EntityAnimator* Enter(EntityAnimator* animator);
    void Release(EntityAnimator* animator, bool orphan);

    mutable std::mutex m_mutex;  // guards m_animators
    std::map<int32_t, EntityAnimator*> m_animators;
};

namespace AnimatorFactory
{
// The process-wide factory; it always exists.
AnimatorFactoryInterface& Instance();
}  // namespace AnimatorFactory
