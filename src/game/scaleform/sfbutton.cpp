/*
 * Drives a button's look by showing and hiding the state clips below its own clip. Pointer events
 * switch single clips and then go on to SFWidget, but only while the button is enabled. Changes of
 * the enabled, visible or cool-down state go through RefreshStateClips, which works out the over,
 * down and disabled clips afresh. The toggled-on clip is handled apart from these, and the up clip
 * gets no visibility calls here.
 */
#include "game/scaleform/sfbutton.h"

#include <string_view>

#include "engine/base/asciicase.h"
#include "engine/platform/input.h"
#include "game/scaleform/sfcalls.h"

namespace
{
constexpr const char* kStateSuffixes[SFButton::State_Count] = {"/up", "/toggled_on", "/over",
                                                               "/down", "/disabled"};
std::string CutPath(std::string path)
{
    if (path.size() > SFButton::kMaxPath)
    {
        path.resize(SFButton::kMaxPath);
    }
    return path;
}

// The progress frame offset of a fraction already in 0..1: 0..100.
int32_t ProgressStep(float fraction)
{
    // Truncates, so 0.255 gives step 25, and the last step, 100, is reached only by a full 1.0.
    return static_cast<int32_t>(fraction * 100.0f);
}
}  // namespace

SFButton::SFButton(SFMovie* movie, const char* clipPath) : SFWidget(movie, clipPath)
{
    for (int32_t state = 0; state < State_Count; ++state)
    {
        m_statePaths[state] = CutPath(GetClipPath() + kStateSuffixes[state]);
        // With an empty start value, a first call with an empty name would count as unchanged and
        // its unload would not be sent.
        m_stateImages[state] = "!";
    }
    m_disabledProgressPath = CutPath(GetClipPath() + "/disabled/progress");
}

void SFButton::OnPress(const char* args)
{
    if (IsEnabled())
    {
        // The over clip is shown as well, so the button looks right even if no roll-over came
        // before the press.
        ShowState(State_Over, true);
        ShowState(State_Down, true);
        SFWidget::OnPress(args);
    }
}

void SFButton::OnRelease(const char* args)
{
    if (IsEnabled())
    {
        ShowState(State_Down, false);
        ShowState(State_Over, true);
        SFWidget::OnRelease(args);
    }
}

void SFButton::OnRollOver()
{
    if (IsEnabled())
    {
        ShowState(State_Over, true);
        SFWidget::OnRollOver();
    }
}

void SFButton::OnRollOut()
{
    if (IsEnabled())
    {
        ShowState(State_Over, false);
        SFWidget::OnRollOut();
    }
}

void SFButton::OnDragOver(const char* args)
{
    if (IsEnabled())
    {
        ShowState(State_Over, true);
        ShowState(State_Down, true);
        SFWidget::OnDragOver(args);
    }
}

void SFButton::OnDragOut(const char* args)
{
    if (IsEnabled())
    {
        ShowState(State_Over, false);
        ShowState(State_Down, false);
        SFWidget::OnDragOut(args);
    }
}

void SFButton::ResetState()
{
    m_toggledOn = false;
    ShowState(State_ToggledOn, false);
}

void SFButton::ApplyEnabled()
{
    // Cleared before the refresh below, which would otherwise show an enabled button as disabled
    // because of an old cool-down. The toggle is dropped in both directions, so a button that has
    // just been disabled is not left toggled on.
    m_disabledProgress = 0.0f;
    m_toggledOn = false;
    ShowState(State_ToggledOn, false);
    RefreshStateClips();
}

void SFButton::ApplyVisible()
{
    SFCallSetVisible(GetClipPath(), this, IsVisible());
    RefreshStateClips();
}

void SFButton::SetStateImage(int32_t state, const char* name)
{
    if (state < 0 || state >= State_Count)
    {
        return;
    }
    const std::string_view text(name != nullptr ? name : "");
    if (base::EqualsNoCase(text, m_stateImages[state]))
    {
        return;
    }
    m_stateImages[state].assign(text);
    SFCallLoadMovie(m_stateImages[state].c_str(), m_statePaths[state], this);
}

void SFButton::SetDisabledProgress(float fraction)
{
    // The comparisons also turn NaN into 0.
    fraction = fraction > 1.0f ? 1.0f : (fraction >= 0.0f ? fraction : 0.0f);
    // Taken before the member is overwritten. Going from 0.5 to 0.505 stays at step 50 and sends
    // no frame, while 0.5 to 0.51 moves on to a new frame.
    const int32_t oldStep = ProgressStep(m_disabledProgress);
    m_disabledProgress = fraction;
    const int32_t step = ProgressStep(fraction);
    if (step != oldStep)
    {
        SFCallSetFrame(m_disabledProgressPath, this, 1 + step, false);
    }
    // Needed even when the step is the same: from 0.005 to 0 the step stays 0, yet the disabled
    // clip has to be hidden.
    RefreshStateClips();
}

void SFButton::SetToggledOn(bool on)
{
    // Turning off is allowed on a disabled button. A repeated value sends nothing to the movie.
    if ((on && !IsEnabled()) || on == m_toggledOn)
    {
        return;
    }
    m_toggledOn = on;
    ShowState(State_ToggledOn, on);
}

void SFButton::RefreshStateClips()
{
    // A running cool-down gives the disabled look although IsEnabled() may still be true; the
    // pointer handlers above test only IsEnabled().
    if (!IsEnabled() || m_disabledProgress > 0.0f)
    {
        ShowState(State_Over, false);
        ShowState(State_Down, false);
        ShowState(State_Disabled, true);
        return;
    }
    if (GetMouseOver())
    {
        // The events that led to the current pointer state may have come while the button was
        // disabled, so the mouse button is read directly: held shows down, otherwise over.
        const bool held = Plat::Input::IsKeyPressed(Plat::Key_MouseLeft);
        ShowState(State_Over, !held);
        ShowState(State_Down, held);
    }
    else
    {
        ShowState(State_Over, false);
        ShowState(State_Down, false);
    }
    ShowState(State_Disabled, false);
}

void SFButton::ShowState(int32_t state, bool visible)
{
    SFCallSetVisible(m_statePaths[state], this, visible);
}
