#include "shared/renderanim/motionreference.h"

#include "shared/havok/animation/havokanimator.h"
#include "shared/renderanim/discontinuousanim.h"
#include "shared/renderanim/matrixanim.h"
#include "shared/renderanim/objectbag.h"

namespace ra
{
void MotionReference::SetMotionName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
    {
        motionName = Dictionary::Key::INVALID;
        animationKeys = keys::kInvalidDcaKeyPair;
        return;
    }
    animationKeys = Havok::AnimationKeysFromPath(name);
    motionName = Dictionary::Instance().GetKey(name);
}

const char* MotionReference::GetMotionNameText() const
{
    const char* text = motionName.IsValid() ? Dictionary::Instance().GetString(motionName) : "";
    return text != nullptr ? text : "";
}

bool ObjectBag::ResolveMotion(MotionReference& motion, const Inv::RefBase& animator) const
{
    const auto* data = dynamic_cast<const Havok::HavokAnimator*>(animator.GetResourceData());
    const bool wasValid = motion.animationKeys.first.IsValid();
    Havok::ValidateAnimationKeys(data, motion.animationKeys);
    if (motion.animationKeys.first.IsValid() || !wasValid)
    {
        motion.length = Havok::GetAnimationLength(data, motion.animationKeys);
        return true;
    }

    const Anim* anim = m_anims.FindByName(motion.GetMotionNameText());
    if (anim == nullptr)
    {
        return false;
    }
    motion.resolvedAnim = anim;
    if (dynamic_cast<const MatrixAnim*>(anim) != nullptr)
    {
        motion.motionType = kMotionTypeMatrix;
    }
    else if (dynamic_cast<const DiscontinuousAnim*>(anim) != nullptr)
    {
        motion.motionType = kMotionTypeDiscontinuous;
    }
    motion.length = anim->Length();
    return true;
}
}  // namespace ra
