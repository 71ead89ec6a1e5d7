// Fuzz target: the application's saved-game chunks over arbitrary bytes. Peeking into a
// description of two slots, loading the data (a campaign state among it) into a header target,
// test-loading it as a mid-mission save and holding the scripting state must refuse bad input
// with a chunk or stream error (the test load with false) and never read or write out of
// bounds; a held copy must read back as a "VESK" folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "fuzzcheck.h"
#include "game/game/src/app/appdata.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/gamemod/campaign/campaignmanager.h"

namespace
{
using fuzzsupport::Check;

template <typename Body>
bool Run(const uint8_t* data, size_t size, Body body)
{
    fs::RamStream stream;
    Check(stream.Attach(data, size));
    fs::Chunky reader(stream);
    try
    {
        body(reader);
        return true;
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The campaign state in the data is read into the one campaign manager.
    if (!CampaignManager::Exists())
    {
        CampaignManager::Create();
    }
    GameInfo current;
    current.SetPlayerCount(2);
    current.ResetPlayer(0, GameInfo::LocalHuman);
    AppData appData(current);
    Run(data, size, [&](fs::Chunky& reader) { appData.PeekAppData(reader); });
    Check(current.GetPlayerCount() == 2);
    Run(data, size, [&](fs::Chunky& reader) { appData.LoadAppData(reader, false); });
    Run(data, size, [&](fs::Chunky& reader) { appData.ReadMidMissionSave(reader); });

    if (Run(data, size, [&](fs::Chunky& reader) { appData.LoadAppState(reader, false); }))
    {
        fs::Chunky* held = appData.GetHeldState();
        Check(held != nullptr);
        fs::Chunky::ChunkHeader next;
        Check(held->PeekNextChunk(next) && next.GetId() == fs::ChunkId("VESK"));
    }
    appData.ReleaseHeldState();
    Check(appData.GetHeldState() == nullptr);
    return 0;
}
