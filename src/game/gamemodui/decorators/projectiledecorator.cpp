/*
 * Shows how long a projectile has left before it goes off. Refresh copies the countdown out of the
 * entity's projectile state, and OnUpdate turns that copy into text, visibility and a red and
 * white blink driven by m_timer. The two meet only in m_countdown, which is read and written under
 * m_mutex.
 */
#include "game/gamemodui/decorators/projectiledecorator.h"

#include <mutex>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/simulation/extensions/projectileext.h"
#include "game/gamemod/simulation/states/stateprojectile.h"
#include "game/scaleform/sftext.h"

namespace
{
constexpr size_t kSecondsBuffer = 8;
}  // namespace

ProjectileDecorator::ProjectileDecorator() : RaisedBottomDecorator(kMoviePath, 1.0f)
{
    CreateWidgets();
}

ProjectileDecorator::ProjectileDecorator(GFxMovieView* view)
    : RaisedBottomDecorator(view, kMoviePath, 1.0f)
{
    CreateWidgets();
}

void ProjectileDecorator::CreateWidgets()
{
    m_time = new SFText(this, kTimePath);
    AddWidget(m_time);
    m_time->Bind(this);
    m_timer.Reset();
}

void ProjectileDecorator::Refresh(const Entity* entity, const Player* /*localPlayer*/,
                                  CommandProxy* /*proxy*/)
{
    if (entity == nullptr || ProjectileExt::Of(*entity) == nullptr ||
        entity->GetController() == nullptr)
    {
        return;
    }
    const BaseState* state = entity->GetController()->GetStateProcessor().GetCurrentState();
    // The state ID is compared first, so the cast is tried only on a state that claims to be a
    // projectile state.
    const auto* projectile = state != nullptr && state->GetStateID() == StateProjectile::kStateID
                                 ? dynamic_cast<const StateProjectile*>(state)
                                 : nullptr;
    if (projectile == nullptr)
    {
        return;
    }
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    m_countdown = projectile->GetCountdown();
}

void ProjectileDecorator::OnUpdate(float /*dt*/)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    // 37 ticks at 0.1 s each show as 3.7 seconds.
    const float seconds = static_cast<float>(m_countdown) * kTickSeconds;
    if (seconds > 0.0f)
    {
        char16_t text[kSecondsBuffer] = {};
        Localizer::ConvertNumber2Localized(seconds, 1, text, kSecondsBuffer);
        if (m_time != nullptr)
        {
            m_time->SetVisible(true);
            m_time->SetText(text);
        }
        // Up to 0.25 s the text is red, after that white. The first frame past 0.5 s is still
        // white but resets the timer, so the next one starts red again.
        const float elapsed = m_timer.PeekDeltaTime();
        if (elapsed > kBlinkSeconds)
        {
            SetTextColour(kWhite);
            if (elapsed > 2.0f * kBlinkSeconds)
            {
                m_timer.Reset();
            }
        }
        else
        {
            SetTextColour(kRed);
        }
    }
    else
    {
        if (m_time != nullptr)
        {
            m_time->SetVisible(false);
        }
        // Holding the timer at its start while hidden makes the next countdown begin with red.
        m_timer.Reset();
    }
    UpdateViewport();
}

int32_t ProjectileDecorator::GetCountdown() const
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_countdown;
}

void ProjectileDecorator::SetTextColour(uint32_t colour)
{
    // m_colourSent lets the first colour through whatever value m_colour starts with.
    if (m_time == nullptr || (m_colourSent && m_colour == colour))
    {
        return;
    }
    m_time->SetTextColor(colour);
    m_colour = colour;
    m_colourSent = true;
}
