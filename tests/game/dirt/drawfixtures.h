#pragma once

// What the drawing tests of the ground share: the sample data mounted, the null render device
// started on its shaders (or the GL one), the object lighting, and a small terrain with a
// record for every chunk.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "game/dirt/carriedchunk.h"
#include "game/dirt/grass.h"
#include "game/dirt/tchunkmanager.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terraindata.h"
#include "shared/renderanim/lightmanager.h"

namespace drawtest
{
inline bool MountSampleData()
{
    bool ok = fs::FilePath::AddAlias("DATA", "dirt-draw-sample", AFL2_SAMPLE_DATA, 100);
    return fs::FilePath::AddAlias("DATA", "dirt-draw-generated", AFL2_GENERATED_DATA, 101) && ok;
}

// The device for one test: the null device, or the GL one when asked (false with the reason
// when it cannot start). Stopped, with the renderer's globals, at the end.
class DeviceScope
{
public:
    explicit DeviceScope(bool gl = false, int32_t width = 320, int32_t height = 200)
    {
        MountSampleData();
        m_started = pm::StartOffscreenDevice(gl, width, height, m_reason);
    }
    ~DeviceScope()
    {
        pm::Device::Shutdown();
        pm::ShaderGlobals::Reset();
    }
    DeviceScope(const DeviceScope&) = delete;
    DeviceScope& operator=(const DeviceScope&) = delete;

    bool Started() const { return m_started; }
    const std::string& Reason() const { return m_reason; }
    pm::Device& Device() const { return *pm::Device::Instance(); }

private:
    bool m_started = false;
    std::string m_reason;
};

// The object lighting for one test (made when none runs).
class LightingScope
{
public:
    LightingScope() : m_owned(LightManager::Create()) {}
    ~LightingScope()
    {
        if (m_owned)
        {
            LightManager::Destroy();
        }
    }
    LightingScope(const LightingScope&) = delete;
    LightingScope& operator=(const LightingScope&) = delete;

    LightManager& Get() const { return *LightManager::Instance(); }

private:
    bool m_owned = false;
};

// 65 x 65 samples in 2 x 2 chunks, the ground rising 0.25 per row, water at 4 in chunk (0, 0);
// a record for every chunk but `missing` (column, row; none when outside).
inline std::unique_ptr<Dirt::Terrain> MakeDrawTerrain(int32_t missingColumn = -1,
                                                      int32_t missingRow = -1)
{
    Dirt::TerrainData data = *Dirt::TerrainData::MakeFlat(65, 65, 60.0f, 60.0f);
    for (uint32_t row = 0; row < 65; ++row)
    {
        for (uint32_t column = 0; column < 65; ++column)
        {
            data.base.heights[row * 65 + column] = 0.25f * static_cast<float>(row);
        }
    }
    data.hasWaterHeights = true;
    data.waterChunks[{0, 0}] = Dirt::HeightFieldData::Flat(33, 33, 1.0f, 4.0f);
    data.chunkRecords.clear();
    for (uint32_t row = 0; row < 2; ++row)
    {
        for (uint32_t column = 0; column < 2; ++column)
        {
            if (static_cast<int32_t>(column) == missingColumn &&
                static_cast<int32_t>(row) == missingRow)
            {
                continue;
            }
            Dirt::TerrainChunkRecord record;
            record.column = column;
            record.row = row;
            record.hasWater = column == 0 && row == 0;
            data.chunkRecords.push_back(record);
        }
    }
    return Dirt::BuildTerrain(data);
}

// The setting "TerrainDetail" as the grass reads it from now on.
inline void SetTerrainDetail(int32_t detail)
{
    if (!SystemConfig::IsInitialized())
    {
        SystemConfig::Initialize();
    }
    SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("TerrainDetail"), detail);
    Dirt::ResetGrassTerrainDetail();
}

// The grass manager's folder (GMGR) and the chunks' grass folders (GRAS) of a chunk tree, in
// the order written.
inline void CollectGrass(const Dirt::CarriedChunk& chunk, std::vector<Dirt::CarriedChunk>& out)
{
    if (chunk.id == fs::ChunkId("GMGR") || chunk.id == fs::ChunkId("GRAS"))
    {
        out.push_back(chunk);
        return;
    }
    for (const Dirt::CarriedChunk& child : chunk.children)
    {
        CollectGrass(child, out);
    }
}
}  // namespace drawtest
