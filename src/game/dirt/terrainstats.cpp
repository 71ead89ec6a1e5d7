/*
 * Gathers running totals of terrain drawing work and hands them to StatGraph for display. The
 * names, counters and channel handles sit in parallel arrays indexed by the value of TerrainStat,
 * so one index leads from a stat to its total and its channel. Adding touches only the counter; a
 * submit passes on what has built up since the last reset and starts again from zero. The channels
 * have to be created before a submit, because a counter without a valid handle is cleared without
 * being shown.
 */
#include "game/dirt/terrainstats.h"

#include <array>

#include "engine/util/statgraph.h"

namespace Dirt
{
namespace
{
// Entry i names the enum value i, so kDepthTime, value 21, finds "TerrainDepthTime". A new stat
// needs its name at the same position here; one name too few would still compile and leave a null
// pointer at the end.
constexpr std::array<const char*, kTerrainStatCount> kNames = {"TerrainGeometryRenderCalls",
                                                               "TerrainGeometryTriangles",
                                                               "TerrainDecalRenderCalls",
                                                               "TerrainTextureRenderCalls",
                                                               "TerrainTextureRenderCallsLast",
                                                               "TerrainTileRenderCalls",
                                                               "TerrainSplatRenderCalls",
                                                               "TerrainSplatTriangles",
                                                               "TerrainStripRenderCalls",
                                                               "TerrainStripTriangles",
                                                               "TerrainSplatsRendered_Diffuse",
                                                               "TerrainSplatsRendered_Specular",
                                                               "TerrainSplatBatches_Diffuse",
                                                               "TerrainSplatBatches_Specular",
                                                               "TerrainStripsRendered_Diffuse",
                                                               "TerrainStripsRendered_Specular",
                                                               "TerrainStripBatches_Diffuse",
                                                               "TerrainStripBatches_Specular",
                                                               "TerrainGrassTriangles",
                                                               "TerrainWorldViewTime",
                                                               "TerrainWaterViewTime",
                                                               "TerrainDepthTime",
                                                               "TerrainGrassTime",
                                                               "TerrainChunksVisible",
                                                               "TerrainChunksOcclusionCulled",
                                                               "WaterVisible",
                                                               "WaterOcclusionCulled"};

std::array<float, kTerrainStatCount> g_counters{};
std::array<StatGraph::Handle, kTerrainStatCount> g_channels{};
bool g_channelsMade = false;

// Does no range check: the result indexes the arrays directly, so only values 0 to 26 may be
// passed.
size_t IndexOf(TerrainStat stat)
{
    return static_cast<size_t>(stat);
}
}  // namespace

const char* TerrainStatName(TerrainStat stat)
{
    return kNames[IndexOf(stat)];
}

void AddTerrainStat(TerrainStat stat, float amount)
{
    // A float holds whole numbers exactly up to 16,777,216; past that, adding 1 may leave the
    // total unchanged.
    g_counters[IndexOf(stat)] += amount;
}

float GetTerrainStat(TerrainStat stat)
{
    return g_counters[IndexOf(stat)];
}

void CreateTerrainStatChannels()
{
    // The flag keeps a second call from asking StatGraph for the same names again and replacing
    // the handles.
    if (!g_channelsMade)
    {
        for (size_t i = 0; i < kNames.size(); ++i)
        {
            g_channels[i] = StatGraph::ChannelCreate(kNames[i]);
        }
        g_channelsMade = true;
    }
    // Runs on later calls too, so totals not yet submitted are dropped.
    ResetTerrainStats();
}

void SubmitTerrainStats()
{
    for (size_t i = 0; i < g_counters.size(); ++i)
    {
        if (g_channels[i].IsValid())
        {
            StatGraph::ChannelSubmit(g_channels[i], g_counters[i]);
        }
    }
    // Comes after the loop so that each total is read before it is cleared.
    ResetTerrainStats();
}

void ResetTerrainStats()
{
    g_counters.fill(0.0f);
}
}  // namespace Dirt
