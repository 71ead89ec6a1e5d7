/*
 * Keeps the visuals in the order they were added and passes clock steps on to those that the
 * services currently count as animator visuals.
 */
#include "game/nis/cinematicvisuallist.h"

#include <algorithm>

namespace NIS
{
void CinematicVisualList::Add(VisualHandle visual)
{
    if (visual == kNoVisual)
    {
        return;
    }
    // Duplicates are kept: a visual added twice is advanced twice per step, and one Remove leaves
    // the other entry in place.
    visuals.push_back(visual);
    if (visuals_ != nullptr && visuals_->IsAnimatorVisual(visual))
    {
        visuals_->AdvanceVisual(visual, 0.0f);
    }
}

bool CinematicVisualList::Remove(VisualHandle visual)
{
    const auto it = std::find(visuals.begin(), visuals.end(), visual);
    if (it == visuals.end())
    {
        return false;
    }
    visuals.erase(it);
    return true;
}

void CinematicVisualList::Advance(float seconds)
{
    if (visuals_ == nullptr)
    {
        return;
    }
    for (const VisualHandle visual : visuals)
    {
        if (visuals_->IsAnimatorVisual(visual))
        {
            visuals_->AdvanceVisual(visual, seconds);
        }
    }
}

bool CinematicVisualList::Contains(VisualHandle visual) const
{
    return std::find(visuals.begin(), visuals.end(), visual) != visuals.end();
}
}  // namespace NIS
