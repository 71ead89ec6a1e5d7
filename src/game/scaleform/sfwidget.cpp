/*
 * Forwards a clip's pointer events to delegates and sends the widget's state to the clip through
 * the SFCall functions, which get the clip path and the widget. The enabled flag gates the event
 * handlers, while the visible flag is passed on to the clip. Bind and Unbind drive both flags as
 * the widget changes owner, calling ApplyEnabled and ApplyVisible only when a flag really changes.
 * Subclasses hook in through the virtual operations.
 */
#include "game/scaleform/sfwidget.h"

#include <string_view>

#include "game/scaleform/sfcalls.h"

// Sends nothing: the clip keeps its own visibility until Refresh or a change, and
// SetVisible(false) on a new widget is no change.
SFWidget::SFWidget(SFMovie* movie, const char* clipPath) : m_movie(movie)
{
    const std::string_view path =
        clipPath != nullptr ? std::string_view(clipPath) : std::string_view();
    m_clipPath.assign(path.substr(0, kMaxClipPath));
}

SFWidget::~SFWidget() = default;

// Virtual operations

void SFWidget::Refresh()
{
    // Sends the flag even when it is unchanged, which SetVisible does not.
    ApplyVisible();
}

void SFWidget::Update(float) {}

void SFWidget::OnPress(const char* args)
{
    if (m_enabled)
    {
        m_press[Press_Press](this, args);
    }
}

void SFWidget::OnRelease(const char* args)
{
    if (m_enabled)
    {
        m_press[Press_Release](this, args);
    }
}

void SFWidget::OnReleaseOutside(const char* args)
{
    if (m_enabled)
    {
        m_press[Press_ReleaseOutside](this, args);
    }
}

void SFWidget::OnRollOver()
{
    if (m_enabled)
    {
        m_hover[Hover_RollOver](this);
    }
}

void SFWidget::OnRollOut()
{
    if (m_enabled)
    {
        m_hover[Hover_RollOut](this);
    }
}

void SFWidget::OnDragOver(const char* args)
{
    if (!m_enabled)
    {
        return;
    }
    if (m_press[Press_DragOver])
    {
        m_press[Press_DragOver](this, args);
    }
    else
    {
        // An owner that sets only hover delegates thus gets a drag over as a roll-over.
        m_hover[Hover_RollOver](this);
    }
}

void SFWidget::OnDragOut(const char* args)
{
    if (!m_enabled)
    {
        return;
    }
    if (m_press[Press_DragOut])
    {
        m_press[Press_DragOut](this, args);
    }
    else
    {
        m_hover[Hover_RollOut](this);
    }
}

void SFWidget::OnLoadMovieComplete()
{
    if (m_enabled)
    {
        m_hover[Hover_LoadComplete](this);
    }
}

void SFWidget::ResetState() {}

// Empty by default, so enabling or disabling sends nothing to the clip unless a subclass overrides
// this; the flag still gates the events above.
void SFWidget::ApplyEnabled() {}

void SFWidget::ApplyVisible()
{
    SFCallSetVisible(m_clipPath, this, m_visible);
}

// Binding

void SFWidget::Bind(void* owner)
{
    if (owner == m_owner)
    {
        return;
    }
    // After Unbind the owner is null and nothing is dropped here, so hover delegates set on an
    // unbound widget survive Bind. In a direct handover between two owners they must be set after
    // it.
    if (m_owner != nullptr)
    {
        ClearHoverDelegates();
        m_tooltip.Clear();
    }
    m_owner = owner;
    if (!m_enabled)
    {
        m_enabled = true;
        ApplyEnabled();
    }
    if (!m_visible)
    {
        // Set before the call, because ApplyVisible sends the stored flag.
        m_visible = true;
        ApplyVisible();
    }
    // Runs on every change of owner, also when both flags were already true.
    ResetState();
}

void SFWidget::Unbind(void* owner)
{
    // Once B has taken over from A, a late Unbind by A does nothing and leaves B's binding intact.
    if (owner != m_owner)
    {
        return;
    }
    m_owner = nullptr;
    // Press delegates stay set, but the default handlers do not call them while the widget is
    // disabled.
    ClearHoverDelegates();
    if (m_enabled)
    {
        m_enabled = false;
        ApplyEnabled();
    }
    if (m_visible)
    {
        m_visible = false;
        ApplyVisible();
    }
    m_tooltip.Clear();
}

void SFWidget::SetEnabled(bool enabled)
{
    if (enabled != m_enabled)
    {
        m_enabled = enabled;
        ApplyEnabled();
    }
}

void SFWidget::SetVisible(bool visible)
{
    if (visible != m_visible)
    {
        m_visible = visible;
        ApplyVisible();
    }
}

void SFWidget::SetHoverDelegate(int32_t index, HoverDelegate callback)
{
    if (index >= 0 && index < Hover_Count)
    {
        m_hover[index] = callback;
    }
}

void SFWidget::SetPressDelegate(int32_t index, PressDelegate callback)
{
    if (index >= 0 && index < Press_Count)
    {
        m_press[index] = callback;
    }
}

// The load-complete delegate is in the same array, so it is dropped too.
void SFWidget::ClearHoverDelegates()
{
    for (HoverDelegate& hover : m_hover)
    {
        hover.clear();
    }
}

// Calls on the widget's own clip

bool SFWidget::GetMouseOver()
{
    return SFCallGetMouseOver(m_clipPath, this);
}

float SFWidget::GetHeight()
{
    return SFCallGetMovieClipHeight(m_clipPath, this);
}

bool SFWidget::GetPosition(float& x, float& y)
{
    return SFCallGetMovieClipPosition(m_clipPath, this, x, y);
}

void SFWidget::SetFrame(int32_t frame, bool play)
{
    // Neither this nor the setters below store their value, so a repeated one makes another call.
    SFCallSetFrame(m_clipPath, this, frame, play);
}

void SFWidget::SetFrameLabel(const char* label, bool play)
{
    SFCallSetFrameLabel(m_clipPath, this, label, play);
}

void SFWidget::SetWidth(float width)
{
    SFCallSetMovieClipWidth(m_clipPath, this, width);
}

void SFWidget::SetHeight(float height)
{
    SFCallSetMovieClipHeight(m_clipPath, this, height);
}

void SFWidget::SetPosition(float x, float y)
{
    SFCallSetMovieClipPosition(m_clipPath, this, x, y);
}

void SFWidget::SetX(float x)
{
    SFCallSetMovieClipX(m_clipPath, this, x);
}

void SFWidget::SetY(float y)
{
    SFCallSetMovieClipY(m_clipPath, this, y);
}

void SFWidget::SetAlpha(float alpha)
{
    SFCallSetMovieClipAlpha(m_clipPath, this, alpha);
}

void SFWidget::SetScale(float x, float y)
{
    SFCallSetMovieClipScale(m_clipPath, this, x, y);
}

void SFWidget::SetColourTransform(uint32_t multiplier, uint32_t offset)
{
    SFCallTransformMovieClipColor(m_clipPath, this, multiplier, offset);
}

void SFWidget::SetTooltipNumber(int32_t number)
{
    // Goes straight to the clip; m_tooltip is neither read nor changed.
    SFCallSetTooltipInfo(m_clipPath, this, number, nullptr, nullptr, nullptr, nullptr);
}

void SFWidget::SetTooltipInfo(int32_t number, const char16_t* text1, const char16_t* text2,
                              const char16_t* text3, const char16_t* text4)
{
    SFCallSetTooltipInfo(m_clipPath, this, number, text1, text2, text3, text4);
}

void SFWidget::RegisterDefaultCallbacks()
{
    SFCallRegisterDefaultCallbacks(m_clipPath, this);
}
