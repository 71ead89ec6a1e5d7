/*
 * Tallies the wave, score and final-wave events of one match through a listener registered on the
 * match's event system. Attach resets the counts, records the starting progress and registers.
 * OnGameEvent then updates the counts, and Describe turns them into one line. The tally keeps a
 * plain pointer to the event system, so Detach or the destructor must run while that system still
 * exists.
 */
#include "game/game/src/app/survivaltally.h"

#include <cinttypes>
#include <cstdio>

#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "game/gamemod/simulation/events/modgameevents.h"

SurvivalEventTally::~SurvivalEventTally()
{
    Detach();
}

void SurvivalEventTally::Attach(GameEventSys& events)
{
    // Leaves the earlier event system first, so a second Attach cannot register this listener
    // twice or lose the pointer needed to remove it.
    Detach();
    m_waveEvents = 0;
    m_scoreEvents = 0;
    m_finalWaveEvents = 0;
    m_firstWave = 0;
    m_lastWave = 0;
    m_score = 0;
    m_startProgress.clear();
    const BastionManager* bastion = BastionManager::Instance();
    // The progress is copied to text here, so what the match changes in the bastion state later
    // does not alter the starting line.
    const BastionState* state =
        bastion != nullptr && bastion->IsActive() ? bastion->GetState() : nullptr;
    if (state != nullptr)
    {
        char text[120];
        std::snprintf(text, sizeof(text), "load source %d, best wave %d, best score %" PRId64,
                      bastion->GetLoadSource(), state->GetBestWave(), state->GetBestScore());
        m_startProgress = text;
    }
    m_events = &events;
    events.AddListener(this);
}

void SurvivalEventTally::Detach()
{
    // m_events is non-null just while the listener is registered, which makes a repeated Detach
    // harmless.
    if (m_events != nullptr)
    {
        m_events->RemoveListener(this);
        m_events = nullptr;
    }
}

void SurvivalEventTally::OnGameEvent(const GameEventSys::Event& event)
{
    switch (event.code)
    {
        case GameEventSys::GE_SurvivalWave:
            if (const auto* wave = dynamic_cast<const SurvivalWaveGameEvent*>(&event))
            {
                // Relies on the count being raised after this: waves 1, 2, 3 leave first 1, last
                // 3, count 3.
                m_firstWave = m_waveEvents == 0 ? wave->wave : m_firstWave;
                m_lastWave = wave->wave;
            }
            ++m_waveEvents;
            break;
        case GameEventSys::GE_SurvivalScore:
            if (const auto* score = dynamic_cast<const SurvivalScoreGameEvent*>(&event))
            {
                // The event's score replaces the former one and is not added to it.
                m_score = score->score;
            }
            ++m_scoreEvents;
            break;
        case GameEventSys::GE_SurvivalFinalWave:
            ++m_finalWaveEvents;
            break;
        default:
            break;
    }
}

std::string SurvivalEventTally::Describe() const
{
    if (!HasEvents())
    {
        return {};
    }
    char text[160];
    std::snprintf(text, sizeof(text),
                  "waves %d-%d (events 120 x%u, 121 x%u, 122 x%u), score %" PRId64, m_firstWave,
                  m_lastWave, m_waveEvents, m_scoreEvents, m_finalWaveEvents, m_score);
    return text;
}
