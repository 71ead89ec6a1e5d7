#pragma once

// The survival mode's victory animation (BastionVictoryPanel, panel slot 12): active once the
// local player has won a survival game; binding shows the panel, plays the animation and, when
// its timeline ends, tells the survival debriefing that it may appear and holds the
// animation's timeline. Main thread.

#include <cstdint>

#include "game/gamemodui/bindings/binding.h"

class SFWidget;
class TimelinePanel;

// The binding told when the victory animation has run: the survival debriefing, kept in the
// host's BastionDebrief field, implements it.
class VictoryTimelineListener
{
public:
    virtual ~VictoryTimelineListener() = default;
    virtual void OnVictoryTimelineEnded() = 0;
};

class BindingBastionVictory : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 12;
    static constexpr int32_t kLayer = 6;
    static constexpr uint32_t kSurvivalGameTypes = 0x60;
    static constexpr const char* kTimelineEvent = "OnVictoryTimelineComplete";

    explicit BindingBastionVictory(BindingHost* host);

    // Binding
    // A survival game whose survival manager runs and whose local player has won.
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;

    // The movie's end of the victory timeline.
    void OnVictoryTimelineComplete(const char* argument);

    SFWidget* GetVictoryClip() const { return m_victory; }

private:
    TimelinePanel* FindPanel();

    SFWidget* m_victory = nullptr;
};
