/*
 * Drives message boxes that settle themselves: two count down on a button's text and press it when
 * the time is up, and one holds a wait box until online work ends. Each monitor reads the clock
 * when it is made, and its Poll compares the present time with that start. Poll's return value
 * tells the box to stay, close or act as if a button was pressed.
 */
#include "game/game/src/app/monitors/timedboxmonitor.h"

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/app/monitors/transitionmonitor.h"

namespace
{
// The whole seconds from now to `endMs`, rounded down.
int32_t SecondsLeft(int64_t endMs, int64_t nowMs)
{
    // Division drops the part second: 14999 ms left shows 14, and the last 999 ms show 0. Both
    // callers return before the difference can reach zero or less.
    return static_cast<int32_t>((endMs - nowMs) / 1000);
}
}  // namespace

TimedBoxMonitor::TimedBoxMonitor(uint32_t durationMs, uint32_t buttonTextId)
    : m_services(MonitorServices::Instance()),
      m_startMs(m_services.NowMilliseconds()),
      m_durationMs(durationMs),
      m_buttonTextId(buttonTextId)
{
}

int32_t TimedBoxMonitor::Poll(int32_t boxId)
{
    const int64_t endMs = m_startMs + m_durationMs;
    const int64_t now = m_services.NowMilliseconds();
    if (now >= endMs)
    {
        return kFirstButton;
    }
    LocString text;
    Localizer::FormatText(text, m_buttonTextId, SecondsLeft(endMs, now));
    m_services.SetMessageBoxButtonText(true, boxId, 1, text.GetText());
    return kKeepWaiting;
}

ResolutionPromptMonitor::ResolutionPromptMonitor()
    : m_services(MonitorServices::Instance()), m_startMs(m_services.NowMilliseconds())
{
}

int32_t ResolutionPromptMonitor::Poll(int32_t boxId)
{
    const int64_t endMs = m_startMs + kDurationMs;
    const int64_t now = m_services.NowMilliseconds();
    if (now >= endMs)
    {
        return kSecondButton;
    }
    char16_t seconds[32] = {};
    Localizer::ConvertNumber2Localized(SecondsLeft(endMs, now), seconds, std::size(seconds));
    LocString text;
    Localizer::FormatText(text, kButtonText, std::u16string_view(seconds));
    m_services.SetMessageBoxButtonText(false, boxId, 2, text.GetText());
    return kKeepWaiting;
}

BusyStateWatcher::BusyStateWatcher(std::function<void()> onIdle)
    : m_services(MonitorServices::Instance()),
      m_onIdle(std::move(onIdle)),
      m_startMs(m_services.NowMilliseconds())
{
}

int32_t BusyStateWatcher::Poll(int32_t)
{
    bool busy = m_services.IsQuickMatchHostPending();
    if (!busy)
    {
        // The flag limits this to one request, since the session may still count as connected on
        // later polls while the disconnect runs.
        if (m_services.IsMatchConnected() && !m_disconnectStarted)
        {
            m_disconnectStarted = true;
            m_services.StartMatchDisconnect();
        }
        busy = m_services.IsMatchDisconnectPending();
    }
    if (busy)
    {
        // A wait of exactly 60000 ms goes on; at 60001 ms the failure box is shown and control
        // falls through to the delegate.
        if (m_services.NowMilliseconds() - m_startMs <= kAnswerTimeoutMs)
        {
            return kKeepWaiting;
        }
        dbTracef("BusyStateWatcher -- Failure! The online services stayed busy.");
        m_services.ShowSimpleMessageBox(TransitionMonitor::kFailureTitle,
                                        TransitionMonitor::kFailureText);
    }
    // An empty delegate is allowed; calling one would throw std::bad_function_call.
    if (m_onIdle)
    {
        m_onIdle();
    }
    return kClose;
}
