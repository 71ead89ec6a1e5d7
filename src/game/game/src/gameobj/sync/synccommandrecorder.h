#pragma once

// Where the simulation controller records every executed frame when the match is recorded (the
// application's replay recorder implements it).

struct SyncCommand;

class SyncCommandRecorder
{
public:
    virtual ~SyncCommandRecorder() = default;

    // Called once per executed frame, frames without commands included, under the
    // controller's mutex.
    virtual void RecordSyncCommand(const SyncCommand& command) = 0;
};
