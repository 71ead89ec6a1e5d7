/*
 * Floats one line of text above an entity, a squad or a point. The text calls go to a single bound
 * widget and do nothing while it is null. On placement, GetRaise works out from the current target
 * how far to lift the anchor, and AdjustViewport projects the lifted point and centres the movie
 * on it.
 */
#include "game/gamemodui/decorators/objectivetextkickerdecorator.h"

#include <algorithm>

#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uisquad.h"
#include "game/scaleform/sftext.h"

namespace
{
// How far the entity's visual reaches above its origin; 0 without a visual or with empty
// bounds.
float VisualHeight(const UIEntity* entity)
{
    const UIAnimator* animator = entity != nullptr ? entity->GetAnimator() : nullptr;
    const Visual* visual = animator != nullptr ? animator->GetVisual() : nullptr;
    if (visual == nullptr)
    {
        return 0.0f;
    }
    const Math::AABBf& bounds = visual->GetBounds();
    // Bounds whose maximum lies below their minimum hold nothing, so they add no height.
    if (bounds.maximum.y < bounds.minimum.y)
    {
        return 0.0f;
    }
    // With the bounds' top at y = 12 and the origin at y = 10 the height is 2. A visual wholly
    // below its origin gives a negative value.
    return bounds.maximum.y - entity->GetPosition().y;
}
}  // namespace

ObjectiveTextKickerDecorator::ObjectiveTextKickerDecorator() : Decorator(kMoviePath)
{
    CreateWidgets();
}

ObjectiveTextKickerDecorator::ObjectiveTextKickerDecorator(GFxMovieView* view)
    : Decorator(view, kMoviePath)
{
    CreateWidgets();
}

void ObjectiveTextKickerDecorator::CreateWidgets()
{
    m_text = static_cast<SFText*>(AddBoundWidget(new SFText(this, kTextPath)));
}

void ObjectiveTextKickerDecorator::SetText(const char16_t* text)
{
    if (m_text != nullptr)
    {
        m_text->SetText(text);
    }
}

void ObjectiveTextKickerDecorator::SetTextColour(uint32_t colour)
{
    if (m_text != nullptr)
    {
        m_text->SetTextColor(colour);
    }
}

void ObjectiveTextKickerDecorator::PlayClosing()
{
    if (m_text != nullptr)
    {
        m_text->SetFrameLabel("closing", true);
    }
}

float ObjectiveTextKickerDecorator::GetRaise() const
{
    const ConstUITarget& target = GetTarget();
    float raise = 0.0f;
    if (target.GetKind() == ConstUITarget::kEntity)
    {
        raise = VisualHeight(target.GetUIEntity());
    }
    else if (target.GetKind() == ConstUITarget::kSquad)
    {
        if (const UISquad* squad = target.GetUISquad())
        {
            for (const UIEntity* member : squad->GetMembers())
            {
                // Starting from 0, members of height 2 and 4.5 give 4.5, and kRaise then makes it
                // 7.5. An empty squad gets kRaise alone.
                raise = std::max(raise, VisualHeight(member));
            }
        }
    }
    return raise + kRaise;
}

void ObjectiveTextKickerDecorator::AdjustViewport(int32_t cellWidth, int32_t cellHeight,
                                                  float /*scale*/, int32_t& left, int32_t& top,
                                                  int32_t& movieWidth, int32_t& movieHeight)
{
    Math::Vector3f anchor = GetAnchor();
    anchor.y += GetRaise();
    float sx = 0.0f;
    float sy = 0.0f;
    // When the point cannot be projected, the caller's left and top stay as they were.
    if (!ProjectToScreen(anchor, sx, sy))
    {
        return;
    }
    left = CentredLeft(sx, cellWidth, movieWidth);
    top = CentredTop(sy, cellHeight, movieHeight);
}
