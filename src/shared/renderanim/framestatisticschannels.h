#pragma once

// The registry of frame statistics channels: the single instance that the render-animation
// module makes at start-up when none exists and deletes at shutdown. Main thread.

class FrameStatisticsChannels
{
public:
    // Makes the registry unless one exists; true when one exists afterwards.
    static bool Create();
    // Deletes the registry; nothing when there is none.
    static void Destroy();
    // Null when none exists.
    static FrameStatisticsChannels* Instance();

    FrameStatisticsChannels(const FrameStatisticsChannels&) = delete;
    FrameStatisticsChannels& operator=(const FrameStatisticsChannels&) = delete;
    ~FrameStatisticsChannels() = default;

private:
    FrameStatisticsChannels() = default;
};
