#pragma once

// The survival mode's game events of one match as this station saw them (waves announced,
// scores, the final wave completed), for the program's end-of-run lines. It only counts: it
// changes nothing of the match. Attached to the match's event system for the match's run;
// events arrive on the thread that steps the match and are read once the match has ended.

#include <cstdint>
#include <string>

#include "game/gamemod/simulation/events/gameeventsys.h"

class SurvivalEventTally : public GameEventSys::Listener
{
public:
    ~SurvivalEventTally() override;

    // Counts from nothing, listening to `events` until Detach; notes the local survival
    // progress the match starts with (when the manager holds an active one).
    void Attach(GameEventSys& events);
    void Detach();
    void OnGameEvent(const GameEventSys::Event& event) override;

    bool HasEvents() const { return m_waveEvents + m_scoreEvents + m_finalWaveEvents > 0; }
    // "waves 1-3 (events 120 x3, 121 x17, 122 x1), score 18250"; empty without events.
    std::string Describe() const;
    // "load source 1, best wave 3, best score 18250" of the progress at the match's start;
    // empty when there was none.
    const std::string& GetStartProgress() const { return m_startProgress; }

private:
    GameEventSys* m_events = nullptr;
    uint32_t m_waveEvents = 0;
    uint32_t m_scoreEvents = 0;
    uint32_t m_finalWaveEvents = 0;
    int32_t m_firstWave = 0;
    int32_t m_lastWave = 0;
    int64_t m_score = 0;
    std::string m_startProgress;
};
