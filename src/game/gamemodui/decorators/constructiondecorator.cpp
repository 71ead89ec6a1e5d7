/*
 * Shows construction progress in two steps that share m_progress and m_hasData: Refresh turns the
 * remaining work into a fraction, and OnUpdate pushes that fraction to the bar widget. The
 * simulation entity is read in Refresh alone, so drawing a frame needs no access to it.
 */
#include "game/gamemodui/decorators/constructiondecorator.h"

#include <mutex>

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/scaleform/sfprogressbar.h"

ConstructionDecorator::ConstructionDecorator() : RaisedBottomDecorator(kMoviePath, 1.0f)
{
    CreateWidgets();
}

ConstructionDecorator::ConstructionDecorator(GFxMovieView* view)
    : RaisedBottomDecorator(view, kMoviePath, 1.0f)
{
    CreateWidgets();
}

void ConstructionDecorator::CreateWidgets()
{
    m_bar = new SFProgressBar(this, kBarPath);
    AddWidget(m_bar);
    m_bar->Bind(this);
}

void ConstructionDecorator::Refresh(const Entity* entity, const Player* /*localPlayer*/,
                                    CommandProxy* /*proxy*/)
{
    // A null entity leaves m_hasData as it was, so a decorator that never had data stays hidden.
    if (entity == nullptr)
    {
        return;
    }
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    if (const ConstructionExt* construction = GetEntityConstructionExt(*entity))
    {
        const float remaining = construction->GetConstructionLeft();
        const int32_t buildTime = construction->GetBuildTime();
        // With a build time of 80 and 20 left the bar stands at 1 - 20 / 80 = 0.75. The test for a
        // build time under 1 also keeps the division away from zero.
        m_progress = remaining == 0.0f || buildTime < 1
                         ? 1.0f
                         : 1.0f - remaining / static_cast<float>(buildTime);
    }
    // Set even without a construction extension; the bar then shows the last progress, which
    // starts at 1.
    m_hasData = true;
}

void ConstructionDecorator::OnUpdate(float /*dt*/)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    if (m_hasData)
    {
        if (!IsVisible())
        {
            SetVisible(true);
        }
        if (m_bar != nullptr)
        {
            m_bar->SetVisible(true);
            m_bar->SetProgress(m_progress);
            m_bar->SetColour(kBarColour);
        }
    }
    else
    {
        SetVisible(false);
    }
    UpdateViewport();
}

float ConstructionDecorator::GetProgress() const
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_progress;
}

bool ConstructionDecorator::HasData() const
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_hasData;
}
