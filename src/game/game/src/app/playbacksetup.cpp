/*
 * Opens a replay through the recorder and turns its recorded match description into one that plays
 * it back; a result of zero frames ends the work before the mod setup or the output is touched.
 */
#include "game/game/src/app/playbacksetup.h"

#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/gameinfo/gameinfomodsetup.h"
#include "game/game/src/gameobj/replay/gamerecorder.h"
#include "game/gamemod/mod/modsetup.h"

bool BuildPlaybackGameInfo(GameRecorder* recorder, const std::string& path, GameInfo& out)
{
    GameInfo replay;
    const uint32_t frames = recorder != nullptr ? recorder->OpenForRead(path, replay) : 0;
    if (frames == 0)
    {
        return false;
    }
    ApplyGameInfoToModSetup(replay);
    if (ModSetup* setup = ModSetup::Instance())
    {
        setup->SetPlayback(true);
    }
    // The mod setup was given the description before these changes, so it sees the match as
    // recorded.
    replay.SetRecordGame(false);
    replay.SetReplayName(path);
    replay.SetGameType(GT_PLAYBACK);
    replay.SetSessionName(u"");
    replay.SetReplayHeaderValue(frames);
    out = replay;
    return true;
}
