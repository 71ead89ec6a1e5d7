/*
 * Answers checksum requests from an installed source or, when that is null, by computing the value
 * afresh.
 */
#include "game/game/src/gameobj/gamedatachecksum.h"

#include <atomic>

#include "game/gamemod/mod/modsetup.h"

namespace
{
std::atomic<GameDataChecksumSource> g_source{nullptr};
}  // namespace

uint32_t ComputeGameDataChecksum()
{
    return ModSetup::ComputeCameraContentCRC();
}

uint32_t GetGameDataChecksum()
{
    // One load, so the test and the call see the same pointer even if another thread stores null
    // between them.
    const GameDataChecksumSource source = g_source.load();
    return source != nullptr ? source() : ComputeGameDataChecksum();
}

void SetGameDataChecksumSource(GameDataChecksumSource source)
{
    g_source.store(source);
}
