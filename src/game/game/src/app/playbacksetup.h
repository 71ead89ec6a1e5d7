#pragma once

// Setting up a match that plays a replay, for the front ends that start one.

#include <string>

class GameInfo;
class GameRecorder;

// Reads the replay at `path` once through `recorder` and builds in `out` the match description
// that plays it: the recorded match, not recorded again, named after the replay, of the
// playback game type, without a session name and carrying the replay's frame count. The mod
// setup takes the recorded match and is marked for playback. False, with `out` and the mod
// setup unchanged, when there is no recorder or the file is not a valid replay.
bool BuildPlaybackGameInfo(GameRecorder* recorder, const std::string& path, GameInfo& out);
