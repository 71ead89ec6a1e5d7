#include "game/game/src/gameobj/constvisualpointerobs.h"

ConstVisualPointerObs::~ConstVisualPointerObs()
{
    Set(nullptr);
}

const Visual* ConstVisualPointerObs::Set(const Visual* visual)
{
    Visual* previous = m_visual;
    if (previous != nullptr)
    {
        previous->RemoveObserver(this);
    }
    // The observer list is not part of the visual's value: observing a const visual is allowed.
    m_visual = const_cast<Visual*>(visual);
    if (m_visual != nullptr)
    {
        m_visual->AddObserver(this);
    }
    return previous;
}

void ConstVisualPointerObs::OnVisualDestroyed(Visual* visual)
{
    if (m_visual != nullptr && m_visual == visual)
    {
        m_visual->RemoveObserver(this);
        m_visual = nullptr;
    }
}

VisualPointerObs::VisualPointerObs(Visual* visual)
{
    Set(visual);
}
