// The giant shadow map: its texture, its scrolling offsets and its "VIZW" settings.

#include <strings.h>

#include <cmath>
#include <string>

#include "engine/debug/trace.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/prismel/device.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/prismel/texture.h"
#include "game/viz/worldviscontext.h"
#include "shared/renderanim/shadowmapmanager.h"

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;

// The chunks nest: a "VIZW" folder holds a "MAPA" folder, which holds the data chunk "SHDO" and,
// from folder version 1001 on, "WTRF" after it.
constexpr fs::ChunkId kVisualsFolder("VIZW");
constexpr fs::ChunkId kMapFolder("MAPA");
constexpr fs::ChunkId kShadowChunk("SHDO");
constexpr fs::ChunkId kWaterChunk("WTRF");
constexpr uint32_t kVisualsVersion = 1000;
constexpr uint32_t kMapVersion = 1001;
constexpr uint32_t kMapVersionWithoutWater = 1000;
constexpr uint32_t kChunkVersion = 1000;
constexpr size_t kMaxNameLength = GiantShadowMap::kMaxNameBytes - 1;

using shadowglobals::PublishBool;
using shadowglobals::PublishTexture;

void PublishOffset(const char* name, const Math::Vector2f& offset)
{
    const float values[2] = {offset.x, offset.y};
    shadowglobals::PublishFloats(name, pm::ShaderGlobals::kTypeVector2, values, 2);
}

// x - floor(x), kept below 1 where rounding would reach it.
float WrapUnit(float x)
{
    // Subtracting the floor also brings negative values into range: -0.25 gives -0.25 - (-1) =
    // 0.75.
    const float wrapped = x - std::floor(x);
    return wrapped < 1.0f ? wrapped : 0.0f;
}

void Advance(Math::Vector2f& offset, float speed, float dt, float heading)
{
    const float k = speed * dt;
    offset.x = WrapUnit(offset.x + k * std::sin(heading));
    offset.y = WrapUnit(offset.y + k * std::cos(heading));
}

// The settings of one "MAPA" folder, read whole before any is applied.
struct MapSettings
{
    std::string name;
    float shadowSpeed = 0.0f;
    int32_t shadowScroll = 0;
    // Stays false for a version 1000 folder, which tells the caller to leave the map's water
    // values alone.
    bool hasWater = false;
    float waterSpeed = 0.0f;
    int32_t waterScroll = 0;
};

// Enters the next chunk when it is of that kind and id and of a version from `oldest` to
// `newest`; false otherwise (nothing entered).
bool EnterChunk(fs::Chunky& chunky, bool folder, fs::ChunkId id, uint32_t oldest, uint32_t newest,
                uint32_t& version)
{
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next) || next.IsFolder() != folder || next.GetId() != id ||
        next.GetVersion() < oldest || next.GetVersion() > newest)
    {
        return false;
    }
    version = next.GetVersion();
    if (folder)
    {
        chunky.ReadFolderChunk(id, newest);
    }
    else
    {
        chunky.ReadDataChunk(id, newest);
    }
    return true;
}

// Returns false, or lets a stream exception through, with the chunks entered so far still open;
// ReadGiantShadowMapSettings closes them.
bool ReadMapSettings(fs::Chunky& chunky, MapSettings& out)
{
    uint32_t version = 0;
    if (!EnterChunk(chunky, true, kVisualsFolder, kVisualsVersion, kVisualsVersion, version))
    {
        return false;
    }
    uint32_t mapVersion = 0;
    if (!EnterChunk(chunky, true, kMapFolder, kMapVersionWithoutWater, kMapVersion, mapVersion))
    {
        return false;
    }
    if (!EnterChunk(chunky, false, kShadowChunk, kChunkVersion, kChunkVersion, version))
    {
        return false;
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t length = in.ReadUInt32();
    // Checked before the resize, so a damaged length cannot ask for up to 4 GB of memory.
    if (length > kMaxNameLength)
    {
        return false;
    }
    out.name.resize(length);
    if (length != 0)
    {
        in.ReadBytes(out.name.data(), length);
    }
    out.shadowSpeed = in.ReadFloat();
    out.shadowScroll = in.ReadInt32();
    chunky.PopChunk();
    // Version 1001 promises the water chunk, so its absence there refuses the whole folder;
    // version 1000 ends after "SHDO".
    if (mapVersion > kMapVersionWithoutWater)
    {
        if (!EnterChunk(chunky, false, kWaterChunk, kChunkVersion, kChunkVersion, version))
        {
            return false;
        }
        out.waterSpeed = chunky.GetAdapter().ReadFloat();
        out.waterScroll = chunky.GetAdapter().ReadInt32();
        out.hasWater = true;
        chunky.PopChunk();
    }
    chunky.PopChunk();  // "MAPA"
    chunky.PopChunk();  // "VIZW"
    return true;
}
}  // namespace

GiantShadowMap::~GiantShadowMap()
{
    // This runs before the members are destroyed, so the global lets go of the texture while it
    // still exists.
    PublishTexture("giantShadowMap", nullptr);
}

void GiantShadowMap::SetTexture(const std::string& name)
{
    if (name.empty())
    {
        m_name.clear();
        m_texture.reset();
    }
    else
    {
        // Names are compared without regard to case, so "Clouds" after "clouds" loads nothing and
        // only replaces the stored spelling.
        if (strcasecmp(name.c_str(), m_name.c_str()) != 0)
        {
            m_texture.reset();
            ++m_loads;
            if (pm::Device* device = pm::Device::Instance())
            {
                const std::string path = std::string("data:") + kFolder + "\\" + name;
                m_texture = device->LoadTexture(path.c_str(), 0, 0);
            }
        }
        // Stored even when the load failed, so setting the same name again does not try again.
        m_name = name;
    }
    PublishTexture("giantShadowMap", m_texture.get());
    PublishBool("giantShadowMapEnabled", m_texture != nullptr);
}

void GiantShadowMap::Scroll(float windHeadingDegrees, float dt)
{
    const float heading = windHeadingDegrees * kDegreesToRadians;
    // Only the value 1 moves an offset; with another value it stands still but is still published.
    if (shadowScroll == 1)
    {
        Advance(shadowOffset, shadowSpeed, dt, heading);
    }
    PublishOffset("giantShadowMapOffset", shadowOffset);
    if (waterScroll == 1)
    {
        Advance(waterOffset, waterSpeed, dt, heading);
    }
    PublishOffset("waterObjectOffset", waterOffset);
}

bool ReadGiantShadowMapSettings(fs::Chunky& chunky, GiantShadowMap& map)
{
    // The caller's depth marks how far to unwind after a refusal, whichever of the nested chunks
    // was open by then.
    const size_t depth = chunky.GetDepth();
    MapSettings settings;
    bool read = false;
    try
    {
        read = ReadMapSettings(chunky, settings);
    }
    catch (const fs::ByteStream::Exception& error)
    {
        dbTracef("RENDERING -- Giant shadow map settings refused: %s", error.what());
    }
    if (!read)
    {
        // Leave the chunks entered here; a chunk cut short may refuse that too.
        try
        {
            while (chunky.GetDepth() > depth)
            {
                chunky.PopChunk();
            }
        }
        catch (const fs::ByteStream::Exception&)
        {
        }
        return false;
    }
    // Applied only after the whole folder was read, so a refusal leaves the map as it was.
    map.shadowSpeed = settings.shadowSpeed;
    map.shadowScroll = settings.shadowScroll;
    map.SetTexture(settings.name);
    if (settings.hasWater)
    {
        map.waterSpeed = settings.waterSpeed;
        map.waterScroll = settings.waterScroll;
    }
    return true;
}

bool WriteGiantShadowMapSettings(fs::Chunky& chunky, const GiantShadowMap& map)
{
    // Refused before the first chunk is opened, so a false result leaves nothing half written.
    if (map.GetName().size() > kMaxNameLength)
    {
        return false;
    }
    // Opens only the "MAPA" folder; for the reader to find it, it has to lie inside a "VIZW"
    // folder.
    chunky.WriteFolderChunk(kMapFolder, kMapVersion);
    chunky.WriteDataChunk(kShadowChunk, kChunkVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteString(map.GetName());
    out.WriteFloat(map.shadowSpeed);
    out.WriteInt32(map.shadowScroll);
    chunky.PopChunk();
    // Written even for a map without moving water, because the reader insists on this chunk at
    // version 1001.
    chunky.WriteDataChunk(kWaterChunk, kChunkVersion);
    chunky.GetAdapter().WriteFloat(map.waterSpeed);
    chunky.GetAdapter().WriteInt32(map.waterScroll);
    chunky.PopChunk();
    chunky.PopChunk();
    return true;
}
