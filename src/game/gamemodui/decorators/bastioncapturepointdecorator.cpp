/*
 * Drives the plate from two sides: Refresh copies ownership and scale out of the simulation, and
 * OnUpdate turns the copied ownership into visibility and the start of the animation. The timeline
 * callback then reports the end of the animation back. Two flags, one for a running animation and
 * one for an ended one, carry that cycle from capture to loss.
 */
#include "game/gamemodui/decorators/bastioncapturepointdecorator.h"

#include <mutex>

#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfwidget.h"

BastionCapturePointDecorator::BastionCapturePointDecorator()
    : RaisedBottomDecorator(kMoviePath, 0.5f)
{
    CreateWidgets();
}

BastionCapturePointDecorator::BastionCapturePointDecorator(GFxMovieView* view)
    : RaisedBottomDecorator(view, kMoviePath, 0.5f)
{
    CreateWidgets();
}

void BastionCapturePointDecorator::CreateWidgets()
{
    m_captured = new SFWidget(this, kCapturedPath);
    AddWidget(m_captured);
    m_captured->Bind(this);
}

void BastionCapturePointDecorator::Refresh(const Entity* entity, const Player* localPlayer,
                                           CommandProxy* /*proxy*/)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    // Any negative scale means not read yet, so the blueprint data is looked up on the first call
    // and then kept.
    if (m_scale < 0.0f)
    {
        const StrategicPointExtInfo* point = GetStrategicPointExtInfo(entity);
        m_scale = point != nullptr ? point->decoratorScale : 1.0f;
    }
    m_shown = IsEntityOwnedOrAllied(localPlayer, entity);
    // A hidden movie gets no frame updates, so the frame could never show it again: a point
    // taken back shows its plate from here, and the next frame plays the animation.
    if (m_shown && !IsVisible())
    {
        SetVisible(true);
    }
}

void BastionCapturePointDecorator::OnUpdate(float /*dt*/)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    if (m_shown)
    {
        if (!IsVisible())
        {
            SetVisible(true);
        }
        PlayCapturedAnimation();
    }
    else
    {
        // Clearing both flags while the plate is hidden arms the animation for the next capture.
        m_capturedPlayed = false;
        m_animationEnded = false;
        SetVisible(false);
    }
    UpdateViewport();
}

void BastionCapturePointDecorator::PlayCapturedAnimation()
{
    // One flag blocks a restart while the animation runs, the other after it has ended; testing
    // just one would replay it on a later frame.
    if (m_capturedPlayed || m_animationEnded)
    {
        return;
    }
    m_capturedPlayed = true;
    if (m_captured != nullptr)
    {
        m_captured->SetVisible(true);
        SFCallSetFrameLabel(m_captured->GetClipPath(), m_captured, "start", true);
    }
}

void BastionCapturePointDecorator::OnTimelineComplete()
{
    // This override does not set the base's finished flag, because the plate outlives its
    // animation.
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    m_capturedPlayed = false;
    m_animationEnded = true;
}

bool BastionCapturePointDecorator::IsShown() const
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_shown;
}

float BastionCapturePointDecorator::GetDecoratorScale() const
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_scale;
}
