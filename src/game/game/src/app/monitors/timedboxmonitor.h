#pragma once

// Message-box monitors that count down or wait for the online layer:
// - `TimedBoxMonitor` shows the whole seconds left on the first button of an in-game box and
//   presses it when the time is up;
// - `ResolutionPromptMonitor`: the 15-second prompt after a display-mode change, counting down
//   on the second button of the front end's box and pressing it (keeping the old mode) when
//   the time is up;
// - `BusyStateWatcher` keeps a wait box up until the quick-match and match services are idle
//   (disconnecting a connected match session), then runs its delegate. A service that stays
//   busy longer than kAnswerTimeoutMs gives the failure box; the delegate still runs, so
//   the player is not left on a screen that is being left.
// The time is MonitorServices' millisecond clock, read when the monitor is made. Main thread.

#include <cstdint>
#include <functional>

#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/gameobj/messageboxstatemonitor.h"

class TimedBoxMonitor : public MessageBoxStateMonitor
{
public:
    // `buttonTextId`: a localised format string taking the seconds left.
    TimedBoxMonitor(uint32_t durationMs, uint32_t buttonTextId);
    int32_t Poll(int32_t boxId) override;

private:
    MonitorServices& m_services;
    int64_t m_startMs;
    uint32_t m_durationMs;
    uint32_t m_buttonTextId;
};

class ResolutionPromptMonitor : public MessageBoxStateMonitor
{
public:
    static constexpr int64_t kDurationMs = 15000;
    static constexpr uint32_t kButtonText = 9058043;  // takes the localised seconds left

    ResolutionPromptMonitor();
    int32_t Poll(int32_t boxId) override;

private:
    MonitorServices& m_services;
    int64_t m_startMs;
};

class BusyStateWatcher : public MessageBoxStateMonitor
{
public:
    static constexpr int64_t kAnswerTimeoutMs = 60000;

    explicit BusyStateWatcher(std::function<void()> onIdle);
    int32_t Poll(int32_t boxId) override;

private:
    MonitorServices& m_services;
    std::function<void()> m_onIdle;
    int64_t m_startMs;
    bool m_disconnectStarted = false;
};
