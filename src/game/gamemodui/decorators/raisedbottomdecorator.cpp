/*
 * Places a movie so that it stands on its target: the anchor is lifted, projected to the screen,
 * and the movie is scaled and then set with its bottom on that point. Derived classes choose the
 * lift through the constructor and the size through GetPlacementScale.
 */
#include "game/gamemodui/decorators/raisedbottomdecorator.h"

#include <cmath>

#include "game/gamemodui/uientity.h"

RaisedBottomDecorator::RaisedBottomDecorator(const char* moviePath, float heightShare)
    : Decorator(moviePath), m_heightShare(heightShare)
{
}

RaisedBottomDecorator::RaisedBottomDecorator(GFxMovieView* view, const char* moviePath,
                                             float heightShare)
    : Decorator(view, moviePath), m_heightShare(heightShare)
{
}

void RaisedBottomDecorator::AdjustViewport(int32_t cellWidth, int32_t cellHeight, float /*scale*/,
                                           int32_t& left, int32_t& top, int32_t& movieWidth,
                                           int32_t& movieHeight)
{
    Math::Vector3f anchor = GetAnchor();
    const ConstUITarget& target = GetTarget();
    if (target.GetKind() == ConstUITarget::kEntity)
    {
        if (const UIEntity* entity = target.GetUIEntity())
        {
            const UIEntityState& state = entity->GetState();
            // A box from y = 1 to y = 5 with a share of 0.5 lifts the anchor by 2. Other kinds of
            // target keep the plain anchor.
            anchor.y += m_heightShare * (state.boundsMax.y - state.boundsMin.y);
        }
    }
    float sx = 0.0f;
    float sy = 0.0f;
    if (!ProjectToScreen(anchor, sx, sy))
    {
        return;
    }
    const float size = GetPlacementScale();
    if (size >= 0.0f)
    {
        // The size must change before left and top are worked out from it. A width of 101 at 0.5
        // becomes 50.
        movieWidth = static_cast<int32_t>(std::trunc(static_cast<float>(movieWidth) * size));
        movieHeight = static_cast<int32_t>(std::trunc(static_cast<float>(movieHeight) * size));
    }
    left = CentredLeft(sx, cellWidth, movieWidth);
    top = BottomTop(sy, cellHeight, movieHeight);
}
