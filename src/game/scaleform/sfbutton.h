#pragma once

// A button: its clip has state children "/up", "/toggled_on", "/over", "/down" and
// "/disabled" (with a 101-frame "/disabled/progress"), shown and hidden as the pointer and the
// button's state change, each able to show a picture of its own.

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/scaleform/sfwidget.h"

class SFButton : public SFWidget
{
public:
    enum State : int32_t
    {
        State_Up = 0,
        State_ToggledOn = 1,
        State_Over = 2,
        State_Down = 3,
        State_Disabled = 4,
        State_Count = 5,
    };

    static constexpr size_t kMaxPath = 255;  // bytes of a state clip path kept

    SFButton(SFMovie* movie, const char* clipPath);

    // SFWidget (release outside keeps the base behaviour: no clip changes)
    void OnPress(const char* args) override;
    void OnRelease(const char* args) override;
    void OnRollOver() override;
    void OnRollOut() override;
    void OnDragOver(const char* args) override;
    void OnDragOut(const char* args) override;
    void ResetState() override;
    void ApplyEnabled() override;
    void ApplyVisible() override;

    // Loads the picture of a state (0..4) unless it is the one stored (ASCII case ignored); a
    // null or empty name unloads. Every state starts with a marker, so its first call is sent.
    void SetStateImage(int32_t state, const char* name);
    // The part of a cool-down still to go, 0..1 (NaN and values outside are clamped). Shows
    // frame 1 + trunc(100 x fraction) of "/disabled/progress" when that changes; the state
    // clips are refreshed every time.
    void SetDisabledProgress(float fraction);
    float GetDisabledProgress() const { return m_disabledProgress; }
    // Turning on is refused while the button is disabled.
    void SetToggledOn(bool on);
    bool IsToggledOn() const { return m_toggledOn; }

    const std::string& GetStatePath(int32_t state) const { return m_statePaths[state]; }

private:
    // Shows the state clips the button's state and the pointer ask for.
    void RefreshStateClips();
    void ShowState(int32_t state, bool visible);

    std::string m_statePaths[State_Count];
    std::string m_stateImages[State_Count];
    float m_disabledProgress = 0.0f;
    std::string m_disabledProgressPath;
    bool m_toggledOn = false;
};
