/*
 * Places the level-up movie on screen: the target's anchor is lifted in world space, projected,
 * and the screen point is turned into the movie's left and top.
 */
#include "game/gamemodui/decorators/levelupkickerdecorator.h"

#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uisquad.h"

LevelUpKickerDecorator::LevelUpKickerDecorator() : Decorator(kMoviePath) {}

LevelUpKickerDecorator::LevelUpKickerDecorator(GFxMovieView* view) : Decorator(view, kMoviePath) {}

// Only a squad target whose first member exists gives a raise; everything else yields 0. Bounds
// from y 1.0 to 2.8 give 1.8.
float LevelUpKickerDecorator::GetRaise() const
{
    const ConstUITarget& target = GetTarget();
    if (target.GetKind() != ConstUITarget::kSquad)
    {
        return 0.0f;
    }
    const UISquad* squad = target.GetUISquad();
    if (squad == nullptr || squad->GetMembers().empty() || squad->GetMembers()[0] == nullptr)
    {
        return 0.0f;
    }
    const UIEntityState& state = squad->GetMembers()[0]->GetState();
    return state.boundsMax.y - state.boundsMin.y;
}

void LevelUpKickerDecorator::AdjustViewport(int32_t cellWidth, int32_t cellHeight, float /*scale*/,
                                            int32_t& left, int32_t& top, int32_t& movieWidth,
                                            int32_t& movieHeight)
{
    Math::Vector3f anchor = GetAnchor();
    anchor.y += GetRaise();
    float sx = 0.0f;
    float sy = 0.0f;
    // When the projection fails, left and top keep the values the caller passed in.
    if (!ProjectToScreen(anchor, sx, sy))
    {
        return;
    }
    left = CentredLeft(sx, cellWidth, movieWidth);
    top = BottomTop(sy, cellHeight, movieHeight);
}
