/*
 * Counts the frames of a match, condenses them into window averages and turns those into a history
 * per match size in the current player profile. Update feeds two separate measurements: the long
 * windows that end up in the history, and one-second rates gathered only in performance test mode.
 * EndRecording stores the new history entry before it asks for the prediction, so the prediction
 * includes the match just played. The free functions need no recorder object and can rate a match
 * size outside a match.
 */
#include "game/game/src/app/console/performancerecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"

namespace
{
constexpr const char* kTable = "Performance";

// Kept outside the recorder, so the reset in StartRecording does not switch the display off.
bool g_debugDisplay = false;

// 5 players give 6 and 4 stay 4, so an odd match shares its history with the next larger even one.
int32_t RoundUpToEven(int32_t players)
{
    return players + (players & 1);
}

// Key("Max", 6, 0) gives "Max_6_0". The size must already be rounded to even, or the key addresses
// a separate history.
std::string Key(const char* kind, int32_t size, int32_t index)
{
    return db::Format("%s_%d_%d", kind, size, index);
}

void WriteHistory(PlayerProfile& profile, int32_t size,
                  const float (&max)[PerformanceRecorder::kHistoryLength],
                  const float (&avg)[PerformanceRecorder::kHistoryLength])
{
    for (int32_t i = 0; i < PerformanceRecorder::kHistoryLength; ++i)
    {
        profile.SetFloat(kTable, Key("Max", size, i).c_str(), max[i]);
        profile.SetFloat(kTable, Key("Avg", size, i).c_str(), avg[i]);
    }
}

std::string FormatValues(const float* values, int32_t count)
{
    std::string text;
    for (int32_t i = 0; i < count; ++i)
    {
        text += db::Format(" %3.2f", static_cast<double>(values[i]));
    }
    return text;
}

// Zero stays 0 instead of being divided by, which lets Report run before any window has counted.
float Inverse(float value)
{
    return value != 0.0f ? 1.0f / value : 0.0f;
}
}  // namespace

PerformanceRecorder::PerformanceRecorder() = default;

bool PerformanceRecorder::IsDebugDisplayOn()
{
    return g_debugDisplay;
}

void PerformanceRecorder::SetDebugDisplay(bool on)
{
    g_debugDisplay = on;
}

void PerformanceRecorder::StartRecording(int32_t matchSize)
{
    // Assigning a fresh recorder clears every field, the last report and the deviation included.
    // The test mode is set before the recording starts, so it is carried across.
    const bool perfTestMode = m_perfTestMode;
    *this = PerformanceRecorder();
    m_perfTestMode = perfTestMode;
    m_matchSize = RoundUpToEven(matchSize);
    m_windowTimer.Reset();
    m_secondTimer.Reset();
    m_recording = true;
    dbTracef("PerformanceRecorder::StartRecording for game size %d", m_matchSize);
}

void PerformanceRecorder::Update()
{
    if (!m_recording)
    {
        return;
    }
    ++m_frames;
    if (m_perfTestMode)
    {
        ++m_secondFrames;
        const float elapsed = m_secondTimer.GetElapsed();
        if (elapsed >= 1.0f)
        {
            // The first frame at or past one second closes the measurement, so the rate uses the
            // real elapsed time: 63 frames in 1.05 s give 60 fps.
            const float fps = static_cast<float>(m_secondFrames) / elapsed;
            m_maxFps = std::max(m_maxFps, fps);
            // A second at 1 fps or slower, such as one long stall, does not set the lowest rate,
            // but its frames and time still count in the overall average.
            if (fps > 1.0f && fps < m_minFps)
            {
                m_minFps = fps;
            }
            m_summedFrames += m_secondFrames;
            m_summedTime += elapsed;
            m_secondFrames = 0;
            m_secondTimer.Reset();
        }
    }
    const float window = m_windowTimer.GetElapsed();
    if (window >= kWindowSeconds)
    {
        if (m_frames > 0)
        {
            // The count starts at -1, so the first window only raises it to 0 and the second to 1.
            // It then equals the number of averages in the sum, which the divisions in
            // EndRecording and Report rely on.
            const bool first = m_windowCount == -1;
            ++m_windowCount;
            if (!first)
            {
                // Seconds per frame, not a rate: 20 s with 500 frames give 0.04, and the largest
                // average belongs to the slowest window.
                const float average = window / static_cast<float>(m_frames);
                m_maxWindowAverage = std::max(m_maxWindowAverage, average);
                m_sumWindowAverages += average;
            }
            m_currentFps = static_cast<float>(m_frames) / window;
        }
        m_windowTimer.Reset();
        m_frames = 0;
    }
}

PlayerProfile* PerformanceRecorder::EndRecording()
{
    if (!m_recording)
    {
        return nullptr;
    }
    // Cleared before the profile check, so the recording ends even without a profile and the
    // report built below says "No".
    m_recording = false;
    PlayerProfile* profile = PlayerProfileMan::Current();
    if (profile == nullptr)
    {
        return nullptr;
    }
    float max[kHistoryLength];
    float avg[kHistoryLength];
    // Takes two complete windows, as the first is dropped; one still running at the end is not
    // counted. After a shorter match the stored history stays as it was.
    if (m_windowCount >= 1 && m_maxWindowAverage > 0.0f)
    {
        dbTracef("PerformanceRecorder: Updating profile history");
        GetDataFromProfile(m_matchSize, max, avg);
        // Shifts from the oldest end, so each entry is copied before it is overwritten; the other
        // direction would spread entry 0 over the whole array.
        for (int32_t i = kHistoryLength - 1; i > 0; --i)
        {
            max[i] = max[i - 1];
            avg[i] = avg[i - 1];
        }
        max[0] = m_maxWindowAverage;
        avg[0] = m_sumWindowAverages / static_cast<float>(m_windowCount);
        WriteHistory(*profile, m_matchSize, max, avg);
    }
    else
    {
        dbTracef("PerformanceRecorder: Not enough game time to update profile history");
    }
    m_averageFps = m_summedTime > 0.0f ? static_cast<float>(m_summedFrames) / m_summedTime : 0.0f;
    const float worst = GetMaxFrameTimeFromProfile(m_matchSize);
    dbTracef("PerformanceRecorder::EndRecording - game size=%d, max average=%f, worst frame=%f",
             m_matchSize, static_cast<double>(m_maxWindowAverage), static_cast<double>(worst));
    std::string report;
    Report(report);
    m_lastReport = report;
    size_t start = 0;
    // The report's last line has no newline: find then returns npos and the loop stops after
    // tracing it.
    while (start < report.size())
    {
        const size_t end = report.find('\n', start);
        const std::string line =
            report.substr(start, end == std::string::npos ? std::string::npos : end - start);
        dbTracef(" %s\n", line.c_str());
        start = end == std::string::npos ? report.size() : end + 1;
    }
    GetDataFromProfile(m_matchSize, max, avg);
    dbTracef("Profile Max Performance[%d players] = %s", m_matchSize,
             FormatValues(max, kHistoryLength).c_str());
    dbTracef("Profile Avg Performance[%d players] = %s", m_matchSize,
             FormatValues(avg, kHistoryLength).c_str());
    // Also returned when the match was too short to change the history.
    return profile;
}

float PerformanceRecorder::GetAverageFps() const
{
    return m_summedTime > 0.0f ? static_cast<float>(m_summedFrames) / m_summedTime : 0.0f;
}

// Also 0 when every second ran at 1 fps or slower, since Update then leaves the lowest at its
// start value.
float PerformanceRecorder::GetMinFps() const
{
    // The lowest starts above any rate: no second measured reads 0.
    return m_summedTime > 0.0f && m_minFps <= m_maxFps ? m_minFps : 0.0f;
}

// Read from the current profile at each call, so it follows the stored history and not this
// recording's windows.
float PerformanceRecorder::GetWorstFrameTime() const
{
    return GetMaxFrameTimeFromProfile(m_matchSize);
}

void PerformanceRecorder::Report(std::string& out) const
{
    const float average =
        m_windowCount > 0 ? m_sumWindowAverages / static_cast<float>(m_windowCount) : 0.0f;
    out = db::Format("Recording: %s [%d players]\n", m_recording ? "Yes" : "No", m_matchSize);
    if (m_perfTestMode)
    {
        out += "Performance Test Mode\n";
    }
    // Update resets this timer and the frame count when a window ends, so both figures cover only
    // the time since then.
    out +=
        db::Format("Total frame time: %.2f sec\n", static_cast<double>(m_windowTimer.GetElapsed()));
    out += db::Format("Total frame count: %d\n", m_frames);
    out += db::Format("Max/Avg: %.2f, %.2f sec (fps=%.2f, %.2f) (%d samples)\n",
                      static_cast<double>(m_maxWindowAverage), static_cast<double>(average),
                      static_cast<double>(Inverse(m_maxWindowAverage)),
                      static_cast<double>(Inverse(average)), m_windowCount);
    out += db::Format("Bars: %d", CountPerformanceBars(m_maxWindowAverage));
}

void GetDataFromProfile(int32_t players, float (&max)[PerformanceRecorder::kHistoryLength],
                        float (&avg)[PerformanceRecorder::kHistoryLength])
{
    // Zeroed first so that the early return without a profile leaves defined values; zero also
    // marks an unused slot.
    for (int32_t i = 0; i < PerformanceRecorder::kHistoryLength; ++i)
    {
        max[i] = 0.0f;
        avg[i] = 0.0f;
    }
    PlayerProfile* profile = PlayerProfileMan::Current();
    if (profile == nullptr)
    {
        dbTracef("GetDataFromProfile: No profile to retrieve data from, defaulting to nothing");
        return;
    }
    const int32_t size = RoundUpToEven(players);
    for (int32_t i = 0; i < PerformanceRecorder::kHistoryLength; ++i)
    {
        max[i] = profile->GetFloat(kTable, Key("Max", size, i).c_str(), 0.0f);
        avg[i] = profile->GetFloat(kTable, Key("Avg", size, i).c_str(), 0.0f);
    }
}

float GetMaxFrameTimeFromProfile(int32_t players)
{
    float max[PerformanceRecorder::kHistoryLength];
    float avg[PerformanceRecorder::kHistoryLength];
    GetDataFromProfile(players, max, avg);
    int32_t samples = 0;
    // The history fills from index 0 and EndRecording stores only maxima above zero, so the first
    // zero ends the used part.
    while (samples < PerformanceRecorder::kHistoryLength && max[samples] != 0.0f)
    {
        ++samples;
    }
    float mean = 0.0f;
    float deviation = 0.0f;
    float result = 0.01f;
    if (samples > 0)
    {
        float sum = 0.0f;
        for (int32_t i = 0; i < samples; ++i)
        {
            sum += max[i];
        }
        mean = sum / static_cast<float>(samples);
        float squares = 0.0f;
        for (int32_t i = 0; i < samples; ++i)
        {
            squares += (max[i] - mean) * (max[i] - mean);
        }
        // Divides by the full count, so a single sample has deviation 0. Maxima of 0.03 and 0.05
        // give mean 0.04, deviation 0.01 and a result of 0.05 s, or 20 fps.
        deviation = std::sqrt(squares / static_cast<float>(samples));
        result = mean + deviation;
    }
    const int32_t bars = CountPerformanceBars(result);
    if (result < 0.001f)
    {
        result = 99999.0f;
    }
    dbTracef(
        "GetMaxFrameTimeFromProfile: players=%d expected FPS=%f, bars=%d, max avg=%3.3f, "
        "sd=%3.3f, %d samples = %s",
        players, static_cast<double>(1.0f / result), bars, static_cast<double>(mean),
        static_cast<double>(deviation), samples, FormatValues(max, samples).c_str());
    return result;
}

int32_t CountPerformanceBars(float secondsPerFrame)
{
    // Zero stands for nothing measured and rates lowest, not as infinitely fast.
    if (secondsPerFrame <= 0.0f)
    {
        return 0;
    }
    // One bar for each threshold the time stays below: 80 ms is under 100000, 100 and 84 and gets
    // 3 bars. Equality earns none, so exactly 62 ms gets 4.
    constexpr int64_t kThresholds[] = {100000, 100, 84, 72, 62};
    // Whole milliseconds; anything slower than the largest threshold rates alike.
    const int64_t milliseconds = static_cast<int64_t>(std::min(secondsPerFrame, 1.0e6f) * 1000.0f);
    int32_t bars = 0;
    for (const int64_t threshold : kThresholds)
    {
        if (milliseconds < threshold)
        {
            ++bars;
        }
    }
    return bars;
}
