/*
 * Reads a visual's transform and visibility for the interface, and finds the animator from the
 * visual's UI link.
 */
#include "game/gamemodui/uianimator.h"

#include "game/simvis/animatorvisual.h"

#include "game/gamemodui/uientity.h"

UIAnimator::~UIAnimator()
{
    // The visual goes (or takes another link): its entity no longer reaches it.
    if (m_entity != nullptr && m_entity->GetAnimator() == this)
    {
        m_entity->SetAnimator(nullptr);
    }
}

Math::Matrix43f UIAnimator::GetTransform(bool& shown) const
{
    if (m_visual == nullptr)
    {
        shown = false;
        return {};
    }
    const auto* animator = dynamic_cast<const AnimatorVisual*>(m_visual);
    // Other visuals count as shown; for an AnimatorVisual, bit 0x4 decides: flags 0x5 show, 0x3
    // hide.
    shown = animator == nullptr || (animator->GetFlags() & 0x4u) != 0;
    return m_visual->GetTransform();
}

UIAnimator* UIAnimator::Of(const Visual* visual)
{
    return visual != nullptr ? dynamic_cast<UIAnimator*>(visual->GetUI()) : nullptr;
}
