#pragma once

// The performance recorder: measures the frame times of a match in 20-second windows and, at
// the end of the match, writes a rolling history per match size into the current player
// profile (table "Performance", keys "Max_<size>_<i>" and "Avg_<size>_<i>", index 0 the
// newest of five). The front end reads the history to predict how well a match of a given
// size will run. Main thread.

#include <cstdint>
#include <string>

#include "engine/platform/timer.h"

class PlayerProfile;

class PerformanceRecorder
{
public:
    static constexpr int32_t kHistoryLength = 5;
    static constexpr float kWindowSeconds = 20.0f;

    PerformanceRecorder();

    void StartRecording(int32_t matchSize);
    // Once per frame while recording.
    void Update();
    // Writes the history; the profile written to, or null (not recording, no profile).
    PlayerProfile* EndRecording();
    void Report(std::string& out) const;
    // The report the last EndRecording traced; empty before one.
    const std::string& GetLastReport() const { return m_lastReport; }

    bool IsRecording() const { return m_recording; }
    int32_t GetMatchSize() const { return m_matchSize; }
    // Frames per second over the last measuring window; 0 before one ended.
    float GetWindowFrameRate() const { return m_currentFps; }
    void SetPerformanceTestMode(bool on) { m_perfTestMode = on; }
    // The performance test's per-second frame rates of the last recording: their overall
    // average, lowest and highest (0 before a second was measured), and the expected worst
    // frame time of its match size (GetMaxFrameTimeFromProfile).
    float GetAverageFps() const;
    float GetMinFps() const;
    float GetMaxFps() const { return m_maxFps; }
    float GetWorstFrameTime() const;
    // The spread of the profile's maxima the options screen last computed for this record.
    float GetDeviation() const { return m_deviation; }
    void SetDeviation(float deviation) { m_deviation = deviation; }

    // The on-screen display of the report (app_togglePerfRecorderDebug).
    static bool IsDebugDisplayOn();
    static void SetDebugDisplay(bool on);

private:
    Plat::Timer m_windowTimer;
    Plat::Timer m_secondTimer;
    int32_t m_frames = 0;
    float m_maxWindowAverage = 0.0f;
    float m_sumWindowAverages = 0.0f;
    int32_t m_windowCount = -1;  // the first window is dropped
    int32_t m_matchSize = 0;
    bool m_recording = false;
    bool m_perfTestMode = false;
    float m_deviation = 0.0f;
    int32_t m_secondFrames = 0;
    int32_t m_summedFrames = 0;
    float m_summedTime = 0.0f;
    float m_minFps = 9999.9f;
    float m_maxFps = 0.0f;
    float m_averageFps = 0.0f;
    float m_currentFps = 0.0f;
    std::string m_lastReport;
};

// The stored history of a match size (rounded up to even); zeros without a current profile.
void GetDataFromProfile(int32_t players, float (&max)[PerformanceRecorder::kHistoryLength],
                        float (&avg)[PerformanceRecorder::kHistoryLength]);
// The expected worst average frame time of a match size: mean plus standard deviation of the
// stored maxima; 0.01 without any.
float GetMaxFrameTimeFromProfile(int32_t players);
// A rating 0 to 5 of a frame time (5: faster than 62 ms per frame).
int32_t CountPerformanceBars(float secondsPerFrame);
