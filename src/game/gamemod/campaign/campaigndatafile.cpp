/*
 * Prepares the given Lua state for campaign data, then loads the file into it in data mode,
 * refusing empty paths first.
 */
#include "game/gamemod/campaign/campaigndatafile.h"

#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/gamemod/campaign/campaignluastate.h"

bool LoadCampaignDataFile(Velloc& state, const char* path)
{
    if (path == nullptr || path[0] == '\0')
    {
        return false;
    }
    ConfigureCampaignDataState(state);
    return VellocSave::LoadLua(state, path, VellocSave::Mode::Data);
}
