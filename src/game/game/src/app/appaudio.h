#pragma once

// The audio set-up of the "Sound" start-up step: the audio driver and the audio library
// started with the settings (or, on an automatic configuration, with values chosen from the
// machine's memory and then stored), and the volume callback. The step never fails: every
// problem leaves the game silent, traced. Main thread.

#include <string>

namespace AppAudio
{
// `scenarioFolder`: the folder of the scenario being played, may be empty. True always.
bool StartAudio(const std::string& scenarioFolder);
void StopAudio();
bool IsStarted();
}  // namespace AppAudio
