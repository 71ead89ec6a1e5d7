/*
 * Reads and writes an atmosphere as a tree of chunks, with a read and a write function for each
 * kind of data chunk. ReadAtmosphere parses the folder in its fixed order into a ReadBlocks, and
 * TakeOver then moves the blocks picked by the mask into the Atmosphere, so data refused while
 * parsing leaves the Atmosphere as it was. WriteAtmosphere puts out the same order, and the two
 * must change together. The file loaders add an outer folder, and CloneAtmosphere writes to memory
 * and reads that back. Bad data raises an exception, which LoadAtmosphereFile turns into a trace
 * and a false result.
 */
#include "shared/renderanim/atmospherefile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cinttypes>
#include <cstring>
#include <exception>

#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/prismel/shaderglobals.h"
#include "shared/renderanim/lightgridimpl.h"

namespace ra
{
namespace
{
// The nesting is APRE around ATMO in a stand-alone file, with the other chunks inside ATMO, except
// that FDAT sits inside FOGC.
constexpr fs::ChunkId kApre("APRE");
constexpr fs::ChunkId kAtmo("ATMO");
// Ids are four characters long, so shorter names are padded with spaces, and the spaces are part
// of the id.
constexpr fs::ChunkId kSun("SUN ");
constexpr fs::ChunkId kSold("SOLD");
constexpr fs::ChunkId kAmbl("AMBL");
constexpr fs::ChunkId kFog("FOG ");
constexpr fs::ChunkId kExpo("EXPO");
constexpr fs::ChunkId kSky("SKY ");
constexpr fs::ChunkId kWind("WIND");
constexpr fs::ChunkId kMenv("MENV");
constexpr fs::ChunkId kFx("FX  ");
constexpr fs::ChunkId kLgrd("LGRD");
constexpr fs::ChunkId kWeth("WETH");
constexpr fs::ChunkId kVizw("VIZW");
constexpr fs::ChunkId kFogc("FOGC");
constexpr fs::ChunkId kFdat("FDAT");

constexpr uint32_t kMaxNameLength = 1024;  // names of textures, models, lights, probes
constexpr float kMinSunPitch = 40.0f;
constexpr uint64_t kGradientKeyBytes = 8;
constexpr uint64_t kTripleBytes = 12;
// This is the least a light can take, with an empty name: a 4-byte length and three 4-byte values.
// The characters of a name come on top, so the count check built on it is a lower bound and does
// not replace the checks of the reads themselves.
constexpr uint64_t kAmbientLightBytes = 16;  // name length, colour, heading, pitch
// A cell is 30 floats of 4 bytes: 3 leading values and the coefficient triples, 120 bytes in all.
constexpr uint64_t kCellBytes = 30 * 4;
constexpr uint64_t kProbeBytes = 16;  // position, name length

[[noreturn]] void Refuse(const char* what)
{
    throw fs::Chunky::Exception(std::string("ATMOSPHERE -- ") + what);
}

// A count read against the chunk's bytes left and a cap of our own.
uint32_t ReadBoundedCount(fs::Chunky& chunky, uint64_t itemBytes, uint32_t cap, const char* what)
{
    // Both limits matter. The bytes left keep a damaged count from asking for items the chunk
    // cannot hold, and the cap keeps a large but well-filled chunk from making the caller allocate
    // without limit. Callers size their vectors from the result, so this check has to come before
    // the allocation.
    const uint32_t count = chunky.ReadCount(itemBytes, what);
    if (count > cap)
    {
        Refuse((std::string(what) + ": more than " + std::to_string(cap)).c_str());
    }
    return count;
}

void ReadGradient(fs::Chunky& chunky, ColourRamp& ramp)
{
    const uint32_t count =
        ReadBoundedCount(chunky, kGradientKeyBytes, kMaxGradientKeys, "fog colour keys");
    // The keys go into a local ramp that is moved out at the end, so a read that throws half-way
    // leaves the caller's ramp alone. A count of zero gives an empty ramp.
    ColourRamp keys(count);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    for (ColourRampKey& key : keys)
    {
        key.position = values.ReadFloat();
        key.colour = values.ReadUInt32();
    }
    ramp = std::move(keys);
}

std::vector<uint8_t> ReadImage(fs::Chunky& chunky, const char* what)
{
    // An item size of 1 makes the count a byte length, held against both the chunk's remaining
    // bytes and the image cap.
    const uint32_t size = ReadBoundedCount(chunky, 1, kMaxAtmosphereImageBytes, what);
    std::vector<uint8_t> bytes(size);
    // An empty vector may have a null data pointer, so a zero length skips the read and returns no
    // bytes.
    if (size > 0)
    {
        chunky.GetAdapter().ReadBytes(bytes.data(), bytes.size());
    }
    return bytes;
}

void WriteImage(fs::Chunky& chunky, const std::vector<uint8_t>& bytes)
{
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    // The length goes out even for an empty image, because ReadImage expects it in every case.
    values.WriteUInt32(static_cast<uint32_t>(bytes.size()));
    if (!bytes.empty())
    {
        values.WriteBytes(bytes.data(), bytes.size());
    }
}

void SetFogBaseHeightGlobal(float height)
{
    // The variable is declared before it is set, with the same component count of 1 in both calls.
    // A refused Set is traced and nothing is thrown, so it does not stop the load that called
    // this.
    pm::ShaderGlobals::Declare("fogLayerBaseHeight", 1);
    if (!pm::ShaderGlobals::Set("fogLayerBaseHeight", 1, &height))
    {
        dbTracef("RENDERING -- could not set the shader variable \"fogLayerBaseHeight\"");
    }
}

// Every block as read, before any is taken over.
struct ReadBlocks
{
    SunSettings sun;
    SoldierLightSettings soldierLight;
    AmbientSettings ambient;
    FogSettings fog;
    ExposureSettings exposure;
    SkySettings sky;
    WindSettings wind;
    EnvironmentMapSettings environmentMap;
    EffectLightSettings effectLight;
    WeatherSettings weather;  // the defaults for a folder without "WETH"
    // Null when the chunk was empty, which TakeOver passes on as the absence of a grid.
    std::unique_ptr<LightGridImpl> lightGrid;
    // Tells a stored height of 0 from a folder that had none, where the atmosphere must keep its
    // present height.
    bool hasFogBaseHeight = false;
    float fogBaseHeight = 0.0f;
};

// Moves the chosen blocks out of `blocks`, which is spent afterwards. A block whose mask bit is
// clear is dropped with it and the atmosphere keeps its old value. Nothing is parsed here, so the
// step from old to new settings starts only when the whole folder has been read.
void TakeOver(ReadBlocks& blocks, Atmosphere& atmosphere, AtmosphereLoadMask mask)
{
    namespace bit = atmosphereblock;
    AtmosphereData& data = atmosphere.GetData();
    if ((mask & bit::kSun) != 0)
    {
        data.sun = blocks.sun;
    }
    if ((mask & bit::kSoldierLight) != 0)
    {
        data.soldierLight = blocks.soldierLight;
    }
    if ((mask & bit::kAmbient) != 0)
    {
        data.ambient = std::move(blocks.ambient);
    }
    if ((mask & bit::kFog) != 0)
    {
        data.fog = std::move(blocks.fog);
        // The colours are copied from data.fog and not from blocks.fog, which was emptied by the
        // move just above. The scatter settings hold their own copy of the ramp and flag, so all
        // of them have to change together with the fog block.
        data.scatter.fogGradient = data.fog.colours;
        data.scatter.fogPremultipliedAlpha = data.fog.premultiplied;
        data.scatterFlagApplied = data.fog.premultiplied;
    }
    if ((mask & bit::kExposure) != 0)
    {
        data.exposure = blocks.exposure;
    }
    if ((mask & bit::kSky) != 0)
    {
        // The new settings must be in place before RefreshSkyModel, which is given no arguments
        // and so has to work from the atmosphere itself.
        data.sky = std::move(blocks.sky);
        // A hosted atmosphere shows the block's model, made anew when its name changed.
        atmosphere.RefreshSkyModel();
    }
    if ((mask & bit::kWind) != 0)
    {
        data.wind = blocks.wind;
        PublishWind(data.wind);
    }
    if ((mask & bit::kEnvironmentMap) != 0)
    {
        data.environmentMap = std::move(blocks.environmentMap);
        data.environmentTexture.reset();  // the apply step loads it again
    }
    if ((mask & bit::kEffectLight) != 0)
    {
        data.effectLight = blocks.effectLight;
    }
    if ((mask & bit::kLightGrid) != 0)
    {
        // A null grid is passed on as well, so with this bit set a folder whose grid chunk is
        // empty replaces an existing grid by none.
        atmosphere.SetLightGrid(std::move(blocks.lightGrid));
    }
    if ((mask & bit::kWeather) != 0)
    {
        // A folder older than version 2003 has no weather chunk, so with this bit set the weather
        // goes back to its defaults instead of keeping the old values.
        data.weather = std::move(blocks.weather);
    }
    // Needs both the mask bit and a height that was really read. The data member and the shader
    // variable are set as a pair so that they agree.
    if ((mask & bit::kWorldVisuals) != 0 && blocks.hasFogBaseHeight)
    {
        data.fogLayerBaseHeight = blocks.fogBaseHeight;
        SetFogBaseHeightGlobal(data.fogLayerBaseHeight);
    }
}
}  // namespace

// ---- data chunks

void ReadSunChunk(fs::Chunky& chunky, SunSettings& sun)
{
    chunky.ReadDataChunk(kSun, 1000);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    // The stored enabled flag is read to move past its bytes and then dropped, so read.enabled
    // keeps the default of SunSettings. The ambient, fog, exposure, sky and environment-map
    // readers treat their first flag in the same way.
    values.ReadBool();
    // Values are gathered in a local and assigned after PopChunk, so an exception on the way
    // leaves the caller's settings whole. The other settings readers follow the same pattern.
    SunSettings read;
    read.heading = values.ReadFloat();
    // Low suns are raised to the minimum: a stored pitch of 25 becomes 40, while 60 stays 60. The
    // writer stores the pitch as it is, so the floor applies on reading.
    read.pitch = std::max(values.ReadFloat(), kMinSunPitch);
    read.colour = values.ReadUInt32();
    read.intensity = values.ReadFloat();
    read.shadowIntensity = values.ReadFloat();
    chunky.PopChunk();
    sun = read;
}

void WriteSunChunk(fs::Chunky& chunky, const SunSettings& sun)
{
    // The writes below must keep the order and types of ReadSunChunk, since the values carry no
    // tags and a swapped pair would be read into the wrong fields. This holds for each reader and
    // writer pair here.
    chunky.WriteDataChunk(kSun, 1000, 1000);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    values.WriteBool(sun.enabled);
    values.WriteFloat(sun.heading);
    values.WriteFloat(sun.pitch);
    values.WriteUInt32(sun.colour);
    values.WriteFloat(sun.intensity);
    values.WriteFloat(sun.shadowIntensity);
    chunky.PopChunk();
}

// Has no enabled flag in front, unlike the sun chunk, so the heading is the first value.
void ReadSoldierLightChunk(fs::Chunky& chunky, SoldierLightSettings& soldier)
{
    chunky.ReadDataChunk(kSold, 1000);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    SoldierLightSettings read;
    read.heading = values.ReadFloat();
    read.pitch = values.ReadFloat();
    read.colour = values.ReadUInt32();
    read.intensity = values.ReadFloat();
    read.ambientFactor = values.ReadFloat();
    chunky.PopChunk();
    soldier = read;
}

void WriteSoldierLightChunk(fs::Chunky& chunky, const SoldierLightSettings& soldier)
{
    chunky.WriteDataChunk(kSold, 1000, 1000);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    values.WriteFloat(soldier.heading);
    values.WriteFloat(soldier.pitch);
    values.WriteUInt32(soldier.colour);
    values.WriteFloat(soldier.intensity);
    values.WriteFloat(soldier.ambientFactor);
    chunky.PopChunk();
}

void ReadAmbientChunk(fs::Chunky& chunky, AmbientSettings& ambient)
{
    chunky.ReadDataChunk(kAmbl, 1000);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    values.ReadBool();
    AmbientSettings read;
    const uint32_t lights =
        ReadBoundedCount(chunky, kAmbientLightBytes, kMaxAmbientLights, "ambient lights");
    // The count was checked above, so the resize is bounded. Each light's name has a length of its
    // own, which is why the lights are read one at a time and not as one array.
    read.lights.resize(lights);
    for (::AmbientLight& light : read.lights)
    {
        values.ReadString(light.name, kMaxNameLength);
        light.colour = values.ReadUInt32();
        light.first = values.ReadFloat();
        light.second = values.ReadFloat();
        // The flag is not part of the stored light, so every light read from a chunk comes back
        // with it set.
        light.flag = true;
    }
    const uint32_t coefficients =
        ReadBoundedCount(chunky, kTripleBytes, kMaxAmbientCoefficients, "ambient coefficients");
    read.coefficients.assign(coefficients, Math::Vector3f{0.0f, 0.0f, 0.0f});
    for (Math::Vector3f& c : read.coefficients)
    {
        c.x = values.ReadFloat();
        c.y = values.ReadFloat();
        c.z = values.ReadFloat();
    }
    read.scale = values.ReadFloat();
    // The closing flag is dropped too; WriteAmbientChunk puts a constant true in its place to keep
    // the layout.
    values.ReadBool();
    chunky.PopChunk();
    ambient = std::move(read);
}

void WriteAmbientChunk(fs::Chunky& chunky, const AmbientSettings& ambient)
{
    chunky.WriteDataChunk(kAmbl, 1000, 1000);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    values.WriteBool(ambient.enabled);
    // Both counts go ahead of their items as 32-bit values, and nothing is capped here. Lists
    // longer than kMaxAmbientLights or kMaxAmbientCoefficients are written but refused when read
    // back.
    values.WriteUInt32(static_cast<uint32_t>(ambient.lights.size()));
    for (const ::AmbientLight& light : ambient.lights)
    {
        values.WriteString(light.name);
        values.WriteUInt32(light.colour);
        values.WriteFloat(light.first);
        values.WriteFloat(light.second);
    }
    values.WriteUInt32(static_cast<uint32_t>(ambient.coefficients.size()));
    for (const Math::Vector3f& c : ambient.coefficients)
    {
        values.WriteFloat(c.x);
        values.WriteFloat(c.y);
        values.WriteFloat(c.z);
    }
    values.WriteFloat(ambient.scale);
    values.WriteBool(true);
    chunky.PopChunk();
}

void ReadFogChunk(fs::Chunky& chunky, FogSettings& fog)
{
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kFog, 1001);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    values.ReadBool();
    FogSettings read;
    read.start = values.ReadFloat();
    read.end = values.ReadFloat();
    // The older layout has three floats after the range and then two gradients; the newer one has
    // three floats with a meaning of their own and a single gradient. The floats must be consumed
    // in both cases, because the key count that follows is found by position.
    if (header.GetVersion() <= 1000)
    {
        values.ReadFloat();
        values.ReadFloat();
        values.ReadFloat();
        ReadGradient(chunky, read.colours);
        // The second gradient of the older layout has no field in FogSettings. It is still parsed,
        // so a bad key count in it is refused like one in the first.
        ColourRamp dropped;
        ReadGradient(chunky, dropped);
        read.layerDepth = 10.0f;
        read.contrast = 1.0f;
        // Taken from the caller's argument before that is overwritten at the end, so `fog` is an
        // input here as well as the result. ReadAtmosphere fills in this one field before the call
        // for that reason.
        read.skyBlendHeight = fog.skyBlendHeight;
    }
    else
    {
        read.layerDepth = values.ReadFloat();
        read.contrast = values.ReadFloat();
        read.skyBlendHeight = values.ReadFloat();
        ReadGradient(chunky, read.colours);
    }
    // The premultiplied flag is not stored in the chunk. Anything that must keep it has to carry
    // it over itself, as CloneAtmosphere does.
    read.premultiplied = false;
    chunky.PopChunk();
    fog = std::move(read);
}

void WriteFogChunk(fs::Chunky& chunky, const FogSettings& fog)
{
    // Writes the newer layout in every case, so fog read from a version-1000 chunk is stored again
    // with its filled-in layer depth of 10 and contrast of 1.
    chunky.WriteDataChunk(kFog, 1001, 1000);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    values.WriteBool(fog.enabled);
    values.WriteFloat(fog.start);
    values.WriteFloat(fog.end);
    values.WriteFloat(fog.layerDepth);
    values.WriteFloat(fog.contrast);
    values.WriteFloat(fog.skyBlendHeight);
    WriteColourRamp(chunky, fog.colours);
    chunky.PopChunk();
}

void ReadExposureChunk(fs::Chunky& chunky, ExposureSettings& exposure)
{
    chunky.ReadDataChunk(kExpo, 1000);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    values.ReadBool();
    ExposureSettings read;
    read.low = values.ReadFloat();
    read.high = values.ReadFloat();
    chunky.PopChunk();
    exposure = read;
}

void WriteExposureChunk(fs::Chunky& chunky, const ExposureSettings& exposure)
{
    chunky.WriteDataChunk(kExpo, 1000, 1000);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    values.WriteBool(exposure.enabled);
    values.WriteFloat(exposure.low);
    values.WriteFloat(exposure.high);
    chunky.PopChunk();
}

void ReadSkyChunk(fs::Chunky& chunky, SkySettings& sky)
{
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kSky, 1001);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    values.ReadBool();
    SkySettings read;
    read.option = values.ReadBool();
    values.ReadString(read.model, kMaxNameLength);
    read.rotation = values.ReadFloat();
    read.scale = values.ReadFloat();
    // An older chunk ends after the scale, and heightFactor then keeps the default of SkySettings,
    // not the value in the caller's `sky`.
    if (header.GetVersion() >= 1001)
    {
        read.heightFactor = values.ReadFloat();
    }
    chunky.PopChunk();
    sky = std::move(read);
}

void WriteSkyChunk(fs::Chunky& chunky, const SkySettings& sky)
{
    chunky.WriteDataChunk(kSky, 1001, 1000);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    values.WriteBool(sky.enabled);
    values.WriteBool(sky.option);
    values.WriteString(sky.model);
    values.WriteFloat(sky.rotation);
    values.WriteFloat(sky.scale);
    values.WriteFloat(sky.heightFactor);
    chunky.PopChunk();
}

// Two headings come first, then the pitch and the two strengths. The headings and strengths are
// not stored as pairs, so mind the order when adding a value.
void ReadWindChunk(fs::Chunky& chunky, WindSettings& wind)
{
    chunky.ReadDataChunk(kWind, 1000);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    WindSettings read;
    read.heading = values.ReadFloat();
    read.secondHeading = values.ReadFloat();
    read.pitch = values.ReadFloat();
    read.strength = values.ReadFloat();
    read.secondStrength = values.ReadFloat();
    chunky.PopChunk();
    wind = read;
}

void WriteWindChunk(fs::Chunky& chunky, const WindSettings& wind)
{
    chunky.WriteDataChunk(kWind, 1000, 1000);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    values.WriteFloat(wind.heading);
    values.WriteFloat(wind.secondHeading);
    values.WriteFloat(wind.pitch);
    values.WriteFloat(wind.strength);
    values.WriteFloat(wind.secondStrength);
    chunky.PopChunk();
}

void ReadEnvironmentMapChunk(fs::Chunky& chunky, EnvironmentMapSettings& environment)
{
    chunky.ReadDataChunk(kMenv, 1000);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    values.ReadBool();
    EnvironmentMapSettings read;
    read.desaturate = values.ReadBool();
    // The name's length is limited to 1,024, which keeps a damaged length from causing a huge
    // allocation.
    values.ReadString(read.texture, kMaxNameLength);
    read.desaturation = values.ReadFloat();
    chunky.PopChunk();
    environment = std::move(read);
}

void WriteEnvironmentMapChunk(fs::Chunky& chunky, const EnvironmentMapSettings& environment)
{
    chunky.WriteDataChunk(kMenv, 1000, 1000);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    values.WriteBool(environment.enabled);
    values.WriteBool(environment.desaturate);
    values.WriteString(environment.texture);
    values.WriteFloat(environment.desaturation);
    chunky.PopChunk();
}

void ReadEffectLightChunk(fs::Chunky& chunky, EffectLightSettings& effectLight)
{
    chunky.ReadDataChunk(kFx, 1000);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    EffectLightSettings read;
    read.multiplier = values.ReadFloat();
    read.addition = values.ReadFloat();
    read.desaturation = values.ReadFloat();
    chunky.PopChunk();
    effectLight = read;
}

void WriteEffectLightChunk(fs::Chunky& chunky, const EffectLightSettings& effectLight)
{
    chunky.WriteDataChunk(kFx, 1000, 1000);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    values.WriteFloat(effectLight.multiplier);
    values.WriteFloat(effectLight.addition);
    values.WriteFloat(effectLight.desaturation);
    chunky.PopChunk();
}

void ReadWeatherChunk(fs::Chunky& chunky, WeatherSettings& weather)
{
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kWeth, 1001);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    WeatherSettings read;  // the rain switch value is not stored
    read.fallSpeedBias = values.ReadFloat();
    read.speedVariation = values.ReadFloat();
    read.windInfluence = values.ReadFloat();
    read.streakWidth = values.ReadFloat();
    read.streakLength = values.ReadFloat();
    read.rainRate = values.ReadFloat();
    read.rainRateVariation = values.ReadFloat();
    read.textureU = values.ReadFloat();
    read.textureV = values.ReadFloat();
    // The turbulence was added in the middle of the record, between the texture scale values and
    // the rain texture's name. The check must stay at this point: reading the float from an older
    // chunk would eat the start of the name and shift everything after it.
    if (header.GetVersion() >= 1001)
    {
        read.turbulence = values.ReadFloat();
    }
    values.ReadString(read.rainTexture, kMaxNameLength);
    read.splashRate = values.ReadFloat();
    read.spawnCountVariation = values.ReadFloat();
    read.splashLifetime = values.ReadFloat();
    read.lifetimeVariation = values.ReadFloat();
    read.drawDistanceFactor = values.ReadFloat();
    values.ReadString(read.weatherType, kMaxNameLength);
    // The two extra floats follow the weather type's name without a count, so the array's stored
    // length is fixed at two.
    read.extra[0] = values.ReadFloat();
    read.extra[1] = values.ReadFloat();
    chunky.PopChunk();
    weather = std::move(read);
}

void WriteWeatherChunk(fs::Chunky& chunky, const WeatherSettings& weather)
{
    chunky.WriteDataChunk(kWeth, 1001, 1001);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    values.WriteFloat(weather.fallSpeedBias);
    values.WriteFloat(weather.speedVariation);
    values.WriteFloat(weather.windInfluence);
    values.WriteFloat(weather.streakWidth);
    values.WriteFloat(weather.streakLength);
    values.WriteFloat(weather.rainRate);
    values.WriteFloat(weather.rainRateVariation);
    values.WriteFloat(weather.textureU);
    values.WriteFloat(weather.textureV);
    values.WriteFloat(weather.turbulence);
    values.WriteString(weather.rainTexture);
    values.WriteFloat(weather.splashRate);
    values.WriteFloat(weather.spawnCountVariation);
    values.WriteFloat(weather.splashLifetime);
    values.WriteFloat(weather.lifetimeVariation);
    values.WriteFloat(weather.drawDistanceFactor);
    values.WriteString(weather.weatherType);
    values.WriteFloat(weather.extra[0]);
    values.WriteFloat(weather.extra[1]);
    chunky.PopChunk();
}

std::unique_ptr<LightGridImpl> ReadLightGridChunk(fs::Chunky& chunky)
{
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kLgrd, 3);
    // A chunk without any bytes stands for an atmosphere without a grid. It is popped before
    // returning, so the next read starts at the chunk after it.
    if (header.GetSize() == 0)
    {
        chunky.PopChunk();
        return nullptr;
    }
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    const float minX = values.ReadFloat();
    const float maxX = values.ReadFloat();
    const float minZ = values.ReadFloat();
    const float maxZ = values.ReadFloat();
    const uint32_t count =
        ReadBoundedCount(chunky, kCellBytes, kMaxLightGridCells, "light grid cells");
    // The cells' floats in one run (the count is bounded by the bytes left), then shared out.
    std::vector<float> stored(static_cast<size_t>(count) * 30);
    if (!stored.empty())
    {
        values.ReadArray(stored.data(), stored.size());
    }
    std::vector<LightGridCell> cells(count);
    const float* next = stored.data();
    for (LightGridCell& cell : cells)
    {
        std::copy_n(next, 3, cell.leading.begin());
        for (size_t k = 0; k < cell.coefficients.size(); ++k)
        {
            // Triple k takes floats 3 + 3k to 5 + 3k of the cell: k = 0 reads floats 3, 4 and 5,
            // and k = 2 reads 9, 10 and 11.
            cell.coefficients[k] = {next[3 + k * 3], next[4 + k * 3], next[5 + k * 3]};
        }
        next += 30;
    }
    const float gridFloat = values.ReadFloat();
    // The dimensions are stored after the cells, so whether they fit the number of cells can be
    // judged only now, by SetCells.
    const int32_t columns = values.ReadInt32();
    const int32_t rows = values.ReadInt32();
    auto grid = std::make_unique<LightGridImpl>();
    if (!grid->SetCells(minX, maxX, minZ, maxZ, columns, rows, std::move(cells), gridFloat))
    {
        // The message uses `count`, because `cells` has been moved from by this point.
        Refuse(("light grid of " + std::to_string(columns) + " x " + std::to_string(rows) +
                " with " + std::to_string(count) + " cells")
                   .c_str());
    }
    if (!grid->SetLightMapImage(ReadImage(chunky, "light map bytes")))
    {
        Refuse("light map is no PNG");
    }
    // Grids of version 1 end after the light map, version 2 adds the probes and version 3 the
    // terrain normals. Each part is appended at the end, so the checks can simply follow one
    // another.
    if (header.GetVersion() >= 2)
    {
        const uint32_t probes =
            ReadBoundedCount(chunky, kProbeBytes, LightGridImpl::kMaxProbes, "probes");
        for (uint32_t i = 0; i < probes; ++i)
        {
            Math::Vector3f position;
            position.x = values.ReadFloat();
            position.y = values.ReadFloat();
            position.z = values.ReadFloat();
            std::string name;
            // The name is read before the probe is added. If AddEnvironmentProbe returns null the
            // probe is left out, but its bytes have been consumed and the next one is read from
            // the right place.
            values.ReadString(name, kMaxNameLength);
            EnvironmentProbe* probe = grid->AddEnvironmentProbe(position);
            if (probe != nullptr)
            {
                grid->SetProbeCubeMap(*probe, name);
            }
        }
    }
    if (header.GetVersion() >= 3)
    {
        if (!grid->SetTerrainNormalsImage(ReadImage(chunky, "terrain normals bytes")))
        {
            Refuse("terrain normals are no PNG");
        }
    }
    // The grid is returned only after every part was accepted; a refusal before this destroys the
    // half-filled grid through its unique_ptr.
    chunky.PopChunk();
    return grid;
}

void WriteLightGridChunk(fs::Chunky& chunky, const LightGridImpl* grid)
{
    chunky.WriteDataChunk(kLgrd, 3, fs::Chunky::kAnyReader);
    // A missing grid still gets a chunk, left empty, because ReadAtmosphere expects one at this
    // place. ReadLightGridChunk turns it back into null.
    if (grid == nullptr)
    {
        chunky.PopChunk();
        return;
    }
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    values.WriteFloat(grid->GetMinX());
    values.WriteFloat(grid->GetMaxX());
    values.WriteFloat(grid->GetMinZ());
    values.WriteFloat(grid->GetMaxZ());
    values.WriteUInt32(static_cast<uint32_t>(grid->GetCells().size()));
    // The cells' floats in one run, each stored as the adapter stores a float.
    std::vector<float> stored;
    stored.reserve(grid->GetCells().size() * 30);
    for (const LightGridCell& cell : grid->GetCells())
    {
        stored.insert(stored.end(), cell.leading.begin(), cell.leading.end());
        for (const Math::Vector3f& c : cell.coefficients)
        {
            stored.insert(stored.end(), {c.x, c.y, c.z});
        }
    }
    // With no converter on a little-endian machine the floats in memory already have the stored
    // byte order, so the whole run goes out in one call.
    if (chunky.GetConverter() == nullptr && std::endian::native == std::endian::little)
    {
        if (!stored.empty())
        {
            values.WriteBytes(reinterpret_cast<const uint8_t*>(stored.data()), stored.size() * 4);
        }
    }
    else if (chunky.GetConverter() == nullptr)
    {
        // A big-endian machine without a converter has to put the bytes in order itself, lowest
        // first. The float 1 has the bits 0x3F800000 and is written as 00 00 80 3F. memcpy gets at
        // the bits without breaking the aliasing rules.
        std::vector<uint8_t> bytes(stored.size() * 4);
        for (size_t i = 0; i < stored.size(); ++i)
        {
            uint32_t bits = 0;
            std::memcpy(&bits, &stored[i], sizeof(bits));
            for (size_t b = 0; b < 4; ++b)
            {
                bytes[i * 4 + b] = static_cast<uint8_t>(bits >> (8 * b));
            }
        }
        if (!bytes.empty())
        {
            values.WriteBytes(bytes.data(), bytes.size());
        }
    }
    else
    {
        // With a converter set, the array goes through the adapter, so that the conversion is not
        // bypassed.
        values.WriteArray(stored.data(), stored.size());
    }
    values.WriteFloat(grid->GetGridFloat());
    values.WriteInt32(grid->GetColumns());
    values.WriteInt32(grid->GetRows());
    WriteImage(chunky, grid->GetLightMapImage());
    values.WriteUInt32(static_cast<uint32_t>(grid->GetProbeCount()));
    for (size_t i = 0; i < grid->GetProbeCount(); ++i)
    {
        const EnvironmentProbe& probe = grid->GetProbe(i);
        values.WriteFloat(probe.position.x);
        values.WriteFloat(probe.position.y);
        values.WriteFloat(probe.position.z);
        values.WriteString(probe.name);
    }
    // The terrain normals close the chunk, as version 3 requires, and are written even when empty,
    // as a length of 0.
    WriteImage(chunky, grid->GetTerrainNormalsImage());
    chunky.PopChunk();
}

void ReadFogBaseHeightChunk(fs::Chunky& chunky, float& height)
{
    chunky.ReadFolderChunk(kFogc, 1000);
    chunky.ReadDataChunk(kFdat, 1000);
    const float read = chunky.GetAdapter().ReadFloat();
    // The first pop closes the data chunk and the second the folder around it. The caller's height
    // changes only after both.
    chunky.PopChunk();
    chunky.PopChunk();
    height = read;
}

void WriteFogBaseHeightChunk(fs::Chunky& chunky, float height)
{
    chunky.WriteFolderChunk(kFogc, 1000);
    chunky.WriteDataChunk(kFdat, 1000, 1000);
    chunky.GetAdapter().WriteFloat(height);
    chunky.PopChunk();
    chunky.PopChunk();
}

// ---- the folder

void ReadAtmosphere(fs::Chunky& chunky, AtmosphereWorldVisuals* worldVisuals,
                    Atmosphere& atmosphere, AtmosphereLoadMask mask, bool apply)
{
    // Every chunk up to the light grid is read whatever the mask says, since they follow each
    // other in a fixed order; the mask decides later what is kept. The world visuals and the fog
    // height at the end are the exception, being read only when asked for.
    const fs::Chunky::ChunkHeader folder = chunky.ReadFolderChunk(kAtmo, kAtmosphereVersion);
    const uint32_t version = folder.GetVersion();
    // Too old a folder is refused before any chunk in it is read, so the readers below need not
    // cope with earlier layouts.
    if (version < kOldestAtmosphereVersion)
    {
        throw fs::Chunky::Exception("ATMOSPHERE -- Could not load");
    }
    ReadBlocks blocks;
    ReadSunChunk(chunky, blocks.sun);
    ReadSoldierLightChunk(chunky, blocks.soldierLight);
    ReadAmbientChunk(chunky, blocks.ambient);
    // A version-1000 fog chunk has no sky blend height: the atmosphere's own stays.
    blocks.fog.skyBlendHeight = atmosphere.GetData().fog.skyBlendHeight;
    ReadFogChunk(chunky, blocks.fog);
    ReadExposureChunk(chunky, blocks.exposure);
    ReadSkyChunk(chunky, blocks.sky);
    ReadWindChunk(chunky, blocks.wind);
    ReadEnvironmentMapChunk(chunky, blocks.environmentMap);
    ReadEffectLightChunk(chunky, blocks.effectLight);
    blocks.lightGrid = ReadLightGridChunk(chunky);
    // A version-2002 folder, if accepted, would go straight from the light grid to its end; asking
    // for a weather chunk there would fail.
    if (version >= 2003)
    {
        ReadWeatherChunk(chunky, blocks.weather);
    }
    if ((mask & atmosphereblock::kWorldVisuals) != 0 && version >= 2004)
    {
        fs::Chunky::ChunkHeader next;
        // The visual-settings folder is optional, because WriteAtmosphere leaves it out when it
        // has no world to ask. Peeking finds that out without consuming the chunk, and the fog
        // height is then read next in either case.
        if (chunky.PeekNextChunk(next) && next.GetId() == kVizw)
        {
            // Without a target (a file read outside a world) the world's settings are passed.
            if (worldVisuals != nullptr)
            {
                // The target reads the folder whole; one it refuses is passed over here.
                const size_t depth = chunky.GetDepth();
                worldVisuals->ReadVisualSettings(chunky);
                while (chunky.GetDepth() > depth)
                {
                    chunky.PopChunk();
                }
                // If the same id is still next, the target did not consume the folder, and it is
                // skipped here so that the fog height comes up.
                if (chunky.PeekNextChunk(next) && next.GetId() == kVizw)
                {
                    chunky.SkipNextChunk();
                }
            }
            else
            {
                chunky.SkipNextChunk();
            }
        }
        ReadFogBaseHeightChunk(chunky, blocks.fogBaseHeight);
        blocks.hasFogBaseHeight = true;
    }
    // With the world-visuals bit clear, the chunks at the end are still unread when the folder is
    // closed.
    chunky.PopChunk();

    // Up to here the atmosphere was only looked at, so any exception above leaves it unchanged.
    TakeOver(blocks, atmosphere, mask);
    // The switch governs ApplyAll alone. TakeOver has by now published the wind, refreshed the sky
    // model and set the fog height's shader variable, for those blocks the mask picked, even when
    // `apply` is false.
    if (apply)
    {
        atmosphere.ApplyAll();
    }
}

std::unique_ptr<Atmosphere> ReadAtmosphere(fs::Chunky& chunky, AtmosphereWorldVisuals* worldVisuals,
                                           AtmosphereLoadMask mask, bool apply)
{
    // The new object is owned by the unique_ptr while it is filled, so an exception from the read
    // destroys it and reaches the caller.
    auto atmosphere = std::make_unique<Atmosphere>();
    ReadAtmosphere(chunky, worldVisuals, *atmosphere, mask, apply);
    return atmosphere;
}

void WriteAtmosphere(fs::Chunky& chunky, const Atmosphere& atmosphere,
                     const AtmosphereWorldVisuals* worldVisuals)
{
    const AtmosphereData& data = atmosphere.GetData();
    // The folder always gets the current version, so every chunk that ReadAtmosphere expects for
    // that version has to be written below.
    chunky.WriteFolderChunkName(kAtmo, kAtmosphereVersion, "Atmosphere");
    WriteSunChunk(chunky, data.sun);
    WriteSoldierLightChunk(chunky, data.soldierLight);
    WriteAmbientChunk(chunky, data.ambient);
    WriteFogChunk(chunky, data.fog);
    WriteExposureChunk(chunky, data.exposure);
    WriteSkyChunk(chunky, data.sky);
    WriteWindChunk(chunky, data.wind);
    WriteEnvironmentMapChunk(chunky, data.environmentMap);
    WriteEffectLightChunk(chunky, data.effectLight);
    WriteLightGridChunk(chunky, data.lightGrid.get());
    WriteWeatherChunk(chunky, data.weather);
    // The folder is opened and closed here, and the target writes just its contents. Reading is
    // not symmetrical: ReadVisualSettings is called with the folder still unopened.
    if (worldVisuals != nullptr)
    {
        chunky.WriteFolderChunk(kVizw, 1000);
        worldVisuals->WriteVisualSettings(chunky);
        chunky.PopChunk();
    }
    WriteFogBaseHeightChunk(chunky, data.fogLayerBaseHeight);
    chunky.PopChunk();
}

// ---- stand-alone files

void ReadAtmosphereFileBytes(const uint8_t* bytes, size_t size,
                             AtmosphereWorldVisuals* worldVisuals, Atmosphere& atmosphere,
                             AtmosphereLoadMask mask, bool apply)
{
    // Unlike LoadAtmosphereFile, this lets exceptions through to the caller. The bytes are used in
    // place of an opened file and go through the same outer folder check.
    fs::RamStream stream;
    stream.Attach(bytes, size);
    fs::Chunky chunky(stream, fs::Chunky::kPlatformNative);
    chunky.ReadFolderChunk(kApre, kAtmosphereFileVersion);
    ReadAtmosphere(chunky, worldVisuals, atmosphere, mask, apply);
    chunky.PopChunk();
}

// Copies by writing the atmosphere to memory and reading it into a new one, so a setting added to
// the chunks is cloned without more work, while one kept out of them must be copied by hand below.
std::unique_ptr<Atmosphere> CloneAtmosphere(const Atmosphere& atmosphere)
{
    fs::RamStream stream;
    stream.Open(4096);
    {
        fs::Chunky chunky(stream, fs::Chunky::kPlatformNative);
        WriteAtmosphere(chunky, atmosphere, nullptr);
    }
    fs::RamStream input;
    input.Attach(stream.GetBuffer(), stream.GetBufferLength());
    fs::Chunky chunky(input, fs::Chunky::kPlatformNative);
    // The clone has no outer APRE folder, so the ATMO folder is read directly. ApplyAll is not
    // run; that is left to the caller.
    auto copy = ReadAtmosphere(chunky, nullptr, atmosphereblock::kAll, false);
    // The stored form leaves out what the blocks hold only in memory.
    AtmosphereData& data = copy->GetData();
    const AtmosphereData& from = atmosphere.GetData();
    // The readers drop the stored enabled flags, so without these lines a block switched off in
    // the source would come back with its default.
    data.sun.enabled = from.sun.enabled;
    data.ambient.enabled = from.ambient.enabled;
    data.fog.enabled = from.fog.enabled;
    data.fog.premultiplied = from.fog.premultiplied;
    data.exposure.enabled = from.exposure.enabled;
    data.sky.enabled = from.sky.enabled;
    data.environmentMap.enabled = from.environmentMap.enabled;
    data.weather.rainSwitch = from.weather.rainSwitch;
    // The fog reader always yields false for this flag, and TakeOver copied that into the scatter
    // settings too. All three places are put right together, so that the clone's fog and scatter
    // data agree.
    data.scatter.fogPremultipliedAlpha = from.fog.premultiplied;
    data.scatterFlagApplied = from.fog.premultiplied;
    return copy;
}

std::string AtmosphereFilePath(std::string_view name)
{
    // A name with a slash, backslash, colon or dot counts as a path and is returned as it is. So
    // "dawn" becomes "DATA:art/scenarios/atmospheres/dawn.atmosphere", while "dawn.atmosphere" and
    // "test/dawn" stay unchanged.
    if (name.find_first_of("/\\:.") != std::string_view::npos)
    {
        return std::string(name);
    }
    return "DATA:art/scenarios/atmospheres/" + std::string(name) + ".atmosphere";
}

bool LoadAtmosphereFile(const std::string& path, AtmosphereWorldVisuals* worldVisuals,
                        Atmosphere& atmosphere, AtmosphereLoadMask mask, bool apply,
                        std::string* error)
{
    std::string reason;
    try
    {
        fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
        // A file that cannot be opened takes the same way out as a parse error, through `reason`,
        // so both are traced and reported alike.
        if (!stream.IsOpen())
        {
            reason = "the file cannot be opened";
        }
        else
        {
            fs::Chunky chunky(stream, fs::Chunky::kPlatformNative);
            chunky.ReadFolderChunk(kApre, kAtmosphereFileVersion);
            // A false result does not by itself mean that the atmosphere is unchanged: an
            // exception from ApplyAll or from the last PopChunk comes after the blocks were taken
            // over.
            ReadAtmosphere(chunky, worldVisuals, atmosphere, mask, apply);
            chunky.PopChunk();
            return true;
        }
    }
    catch (const std::exception& e)
    {
        reason = e.what();
    }
    dbInternal::TimeStampedTracef("ATMOSPHERE -- Could not load '%s': '%s'.", path.c_str(),
                                  reason.c_str());
    // The error text is written on failure only, so on success the caller's string keeps what it
    // held.
    if (error != nullptr)
    {
        *error = reason;
    }
    return false;
}

std::unique_ptr<Atmosphere> LoadAtmosphereFile(const std::string& path, AtmosphereLoadMask mask,
                                               bool apply, std::string* error)
{
    auto atmosphere = std::make_unique<Atmosphere>();
    // There is no world to take visual settings, so null is passed and their folder is skipped. On
    // failure the partly built atmosphere is destroyed and the caller gets null, with the reason
    // in `error` if one was given.
    if (!LoadAtmosphereFile(path, nullptr, *atmosphere, mask, apply, error))
    {
        return nullptr;
    }
    return atmosphere;
}
}  // namespace ra
