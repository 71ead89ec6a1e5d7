#include "game/game/src/gameobj/gamedatachecksum.h"

#include <atomic>
#include <string>

#include "engine/filesystem/crcstream.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/mod/modmanagers.h"

namespace
{
std::atomic<GameDataChecksumSource> g_source{nullptr};
}  // namespace

uint32_t ComputeGameDataChecksum()
{
    CRCBlock block;
    ModManagers::AddBlueprintDatabaseSyncSection(block);
    CRC& state = block.GetCRC();
    const fs::FilePath::FileSet files =
        fs::FilePath::FindFiles("data:maps\\pvp\\_cameras\\*.*", false);
    for (const std::string& path : files.GetFullPaths())
    {
        fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
        if (stream.IsOpen())
        {
            fs::CRCAddStream(state, stream);
        }
    }
    return block.GetCRCValue();
}

uint32_t GetGameDataChecksum()
{
    const GameDataChecksumSource source = g_source.load();
    return source != nullptr ? source() : ComputeGameDataChecksum();
}

void SetGameDataChecksumSource(GameDataChecksumSource source)
{
    g_source.store(source);
}
