/*
 * Turns a Lua description into an atmosphere, the atmosphere into file bytes, and file bytes back
 * into readable text. The script runs first under memory and instruction limits. The global table
 * `Atmosphere` is then walked table by table, each reader checking names and ranges and writing
 * straight into the caller's atmosphere. The readers share one Lua state whose current table moves
 * with PushTable and PopTable, so pushes and pops must balance or the next lookup happens in the
 * wrong table. Writing wraps the blocks in one "APRE" folder chunk; dumping lists the chunks first
 * and then prints the decoded blocks.
 */
#include "atmospheredescription.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <memory>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/prismel/pngfile.h"
#include "engine/util/wholefile.h"
#include "engine/velloc/velloc.h"
#include "luafieldreader.h"
#include "shared/renderanim/atmospherefile.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/lightgridimpl.h"

namespace atmosmake
{
namespace
{
// Set before the script runs, so that a description with an endless loop ends in an error instead
// of hanging the tool.
constexpr uint64_t kInstructionLimit = 10'000'000;
// 16 << 20 is 16,777,216 bytes, the ceiling set on the Lua state before the description runs.
constexpr size_t kMemoryLimit = 16u << 20;
// The longest text accepted for a name, model, texture or cube map, handed to the reader as its
// limit.
constexpr size_t kMaxName = 255;
// The default range of a number is -1,000,000 to 1,000,000. Fields with a tighter meaning pass
// their own bounds, and lengths or rates often use 0 to kBig to rule out negatives.
constexpr float kBig = 1.0e6f;
// A list of 64 probes is accepted and one of 65 is refused before any of its entries is read.
constexpr int32_t kMaxProbes = 64;

// The optional fields of one sub-table, read when present.
class Fields
{
public:
    Fields(Velloc& state, std::string context, std::string& error)
        : m_reader(state, std::move(context), error)
    {
    }
    // Gives the plain reader, for name checks, for custom failures, and for fields that must go
    // through the reader without the skip-when-absent test, such as the position of a fog key.
    LuaFieldReader& operator*() { return m_reader; }
    LuaFieldReader* operator->() { return &m_reader; }

    // An absent field counts as success and leaves `out` alone, so the value already in the
    // settings stands. A sun table with just a heading keeps its existing pitch, colour and
    // intensity. The other typed reads of this class follow the same rule.
    bool Float(const char* name, float& out, float low = -kBig, float high = kBig)
    {
        return !m_reader.Has(name) || m_reader.Float(name, low, high, out);
    }
    bool Colour(const char* name, uint32_t& out)
    {
        return !m_reader.Has(name) || m_reader.Colour(name, out);
    }
    bool Boolean(const char* name, bool& out)
    {
        return !m_reader.Has(name) || m_reader.Boolean(name, out);
    }
    bool Text(const char* name, std::string& out)
    {
        // The length limit is fixed here, so callers cannot pass a looser one by mistake.
        return !m_reader.Has(name) || m_reader.Text(name, kMaxName, out);
    }

private:
    LuaFieldReader m_reader;
};

// Runs `read` inside the named sub-table when it is there.
bool InTable(Velloc& state, const char* name, std::string& error,
             const std::function<bool(Fields&)>& read)
{
    // This reader looks at the parent table, which must be current on entry; it serves the
    // presence test and the failure message.
    LuaFieldReader outer(state, "Atmosphere", error);
    if (!outer.Has(name))
    {
        // A missing table is no error: the settings it would have filled stay as they were.
        return true;
    }
    if (!state.PushTable(name))
    {
        // Nothing was pushed when PushTable fails, so this path must return without a pop.
        return outer.Fail(std::string("'") + name + "' must be a table");
    }
    Fields fields(state, name, error);
    // The result is held rather than returned at once, because the table has to be popped on
    // failure as well as on success.
    const bool good = read(fields);
    state.PopTable();
    return good;
}

// A list of tables under `name` in the current table, each read by `read` (index from 1).
bool EachEntry(Velloc& state, LuaFieldReader& owner, const char* name, int32_t maxCount,
               const std::function<bool(int32_t)>& read)
{
    // A missing list reads as success with no entries, and `read` is never called.
    if (!owner.Has(name))
    {
        return true;
    }
    if (!state.PushTable(name))
    {
        return owner.Fail(std::string("'") + name + "' must be a list of tables");
    }
    // The count is checked before any entry is visited. When it is over the limit `good` is
    // already false, the loop below does not start, and control still reaches the final pop.
    const int count = state.CountEntry();
    bool good = count <= maxCount || owner.Fail(std::string("'") + name + "' holds more than " +
                                                std::to_string(maxCount) + " entries");
    // Lua lists start at 1, so the index passed to `read` matches what the author of a description
    // counts, and messages such as "fog colour 2" point at the second entry.
    for (int i = 1; good && i <= count; ++i)
    {
        if (!state.PushTable(i))
        {
            good = owner.Fail(std::string("'") + name + "' entry " + std::to_string(i) +
                              " must be a table");
            // Leaves the loop instead of returning: the entry was not pushed, but the list itself
            // still has to be popped below.
            break;
        }
        // `read` runs with the entry as the current table and must leave it current, since the pop
        // that follows removes whatever is on top.
        good = read(i);
        state.PopTable();
    }
    state.PopTable();
    return good;
}

// The name check comes first, so a misspelt field is refused rather than silently leaving a
// default in place. The && chain stops at the first bad field; fields before it have already been
// stored. A pitch of 100 falls outside -90 to 90 and is refused, while a heading of -270 is
// accepted.
bool ReadSun(Fields& f, ra::SunSettings& sun)
{
    return f->OnlyKnownFields(
               {"enabled", "heading", "pitch", "colour", "intensity", "shadowIntensity"}) &&
           f.Boolean("enabled", sun.enabled) && f.Float("heading", sun.heading, -360, 360) &&
           f.Float("pitch", sun.pitch, -90, 90) && f.Colour("colour", sun.colour) &&
           f.Float("intensity", sun.intensity, 0, 100) &&
           f.Float("shadowIntensity", sun.shadowIntensity, 0, 1);
}

// Same scheme as the sun, with an ambient factor up to 100 in place of the shadow intensity and no
// `enabled` switch, so that name is refused here.
bool ReadSoldierLight(Fields& f, ra::SoldierLightSettings& soldier)
{
    return f->OnlyKnownFields({"heading", "pitch", "colour", "intensity", "ambientFactor"}) &&
           f.Float("heading", soldier.heading, -360, 360) &&
           f.Float("pitch", soldier.pitch, -90, 90) && f.Colour("colour", soldier.colour) &&
           f.Float("intensity", soldier.intensity, 0, 100) &&
           f.Float("ambientFactor", soldier.ambientFactor, 0, 100);
}

// The scalar fields and the coefficients replace what the settings hold, but the lights are
// appended to any already there. Start from an atmosphere without lights when the description
// should be the sole source of them.
bool ReadAmbient(Velloc& state, Fields& f, ra::AmbientSettings& ambient, std::string& error)
{
    if (!f->OnlyKnownFields({"enabled", "coefficients", "scale", "lights"}) ||
        !f.Boolean("enabled", ambient.enabled) || !f.Float("scale", ambient.scale, 0, 100))
    {
        return false;
    }
    if (f->Has("coefficients"))
    {
        std::vector<double> values;
        // The count must be exactly 27: nine coefficients of three channels. A partial list is
        // refused, which is what lets the loop below index without further checks.
        if (!f->Numbers("coefficients", {27}, -100.0, 100.0, values))
        {
            return false;
        }
        ambient.coefficients.assign(9, Math::Vector3f{0, 0, 0});
        for (size_t k = 0; k < 9; ++k)
        {
            // Numbers are grouped by coefficient, three channels side by side. Coefficient 0 takes
            // values 0, 1 and 2; coefficient 8 takes 24, 25 and 26, the last of the 27.
            ambient.coefficients[k] = {static_cast<float>(values[k * 3]),
                                       static_cast<float>(values[k * 3 + 1]),
                                       static_cast<float>(values[k * 3 + 2])};
        }
    }
    return EachEntry(state, *f, "lights", static_cast<int32_t>(ra::kMaxAmbientLights),
                     [&](int32_t i)
                     {
                         Fields light(state, "ambient light " + std::to_string(i), error);
                         ::AmbientLight read;
                         // Set on each light by the reader itself; the description has no field
                         // for it.
                         read.flag = true;
                         // The heading and pitch go unconverted into `first` and `second`, with a
                         // range of -7 to 7 instead of the sun's 360 and 90. A heading of 90
                         // copied from the sun table is therefore refused.
                         if (!light->OnlyKnownFields({"name", "colour", "heading", "pitch"}) ||
                             !light.Text("name", read.name) ||
                             !light.Colour("colour", read.colour) ||
                             !light.Float("heading", read.first, -7, 7) ||
                             !light.Float("pitch", read.second, -7, 7))
                         {
                             return false;
                         }
                         // Reached after all fields have passed, so a refused light never enters
                         // the list.
                         ambient.lights.push_back(read);
                         return true;
                     });
}

// `baseHeight` is passed apart from `fog` because it is stored in the atmosphere data itself, not
// in the fog settings, although a description writes it in the fog table. The description's `stop`
// lands in `fog.end`.
bool ReadFog(Velloc& state, Fields& f, ra::FogSettings& fog, float& baseHeight, std::string& error)
{
    if (!f->OnlyKnownFields({"enabled", "start", "stop", "layerDepth", "contrast", "skyBlendHeight",
                             "colours", "baseHeight"}) ||
        !f.Boolean("enabled", fog.enabled) || !f.Float("start", fog.start, 0, kBig) ||
        !f.Float("stop", fog.end, 0, kBig) || !f.Float("layerDepth", fog.layerDepth, 0, kBig) ||
        !f.Float("contrast", fog.contrast, 0, 100) ||
        !f.Float("skyBlendHeight", fog.skyBlendHeight, 0, kBig) ||
        !f.Float("baseHeight", baseHeight))
    {
        return false;
    }
    if (!f->Has("colours"))
    {
        // Without `colours` the existing ramp is kept. A list that is present but empty goes on
        // and replaces the ramp with an empty one.
        return true;
    }
    // Keys are gathered in a local ramp so the order test compares them with each other and not
    // with keys the settings held before.
    ra::ColourRamp keys;
    const bool good = EachEntry(state, *f, "colours", static_cast<int32_t>(ra::kMaxGradientKeys),
                                [&](int32_t i)
                                {
                                    Fields key(state, "fog colour " + std::to_string(i), error);
                                    ra::ColourRampKey read;
                                    // Position and colour are read through the plain reader,
                                    // without the skip-when-absent test, so a key is not quietly
                                    // filled with default values.
                                    if (!key->OnlyKnownFields({"position", "colour"}) ||
                                        !key->Float("position", 0, 1, read.position) ||
                                        !key->Colour("colour", read.colour))
                                    {
                                        return false;
                                    }
                                    // Equal positions pass, which allows a hard step between two
                                    // colours: 0, 0.5, 0.5, 1 is accepted, while 0, 0.5, 0.4 is
                                    // refused at the third key.
                                    if (!keys.empty() && read.position < keys.back().position)
                                    {
                                        return key->Fail("positions must not fall");
                                    }
                                    keys.push_back(read);
                                    return true;
                                });
    // Moved over even when an entry failed; the false result tells the caller that the atmosphere
    // is not to be used.
    fog.colours = std::move(keys);
    return good;
}

// The rotation takes -7 to 7, unlike the headings of sun and wind. `heightFactor` has the default
// range and may be negative; `scale` may not.
bool ReadSky(Fields& f, ra::SkySettings& sky)
{
    return f->OnlyKnownFields(
               {"enabled", "option", "model", "rotation", "scale", "heightFactor"}) &&
           f.Boolean("enabled", sky.enabled) && f.Boolean("option", sky.option) &&
           f.Text("model", sky.model) && f.Float("rotation", sky.rotation, -7, 7) &&
           f.Float("scale", sky.scale, 0, kBig) && f.Float("heightFactor", sky.heightFactor);
}

// Both strengths start at 0, so a description cannot turn the wind round with a negative strength;
// it has to change a heading.
bool ReadWind(Fields& f, ra::WindSettings& wind)
{
    return f->OnlyKnownFields(
               {"heading", "secondHeading", "pitch", "strength", "secondStrength"}) &&
           f.Float("heading", wind.heading, -360, 360) &&
           f.Float("secondHeading", wind.secondHeading, -360, 360) &&
           f.Float("pitch", wind.pitch, -90, 90) && f.Float("strength", wind.strength, 0, kBig) &&
           f.Float("secondStrength", wind.secondStrength, 0, kBig);
}

// Fields without explicit bounds take the default range and may be negative, as biases and
// variations can be. Rates, lifetimes and the draw distance factor start at 0. `extra1` and
// `extra2` fill `extra[0]` and `extra[1]`. A new field must be added both to the name list and to
// the chain, or it is refused or ignored.
bool ReadWeather(Fields& f, ra::WeatherSettings& w)
{
    return f->OnlyKnownFields({"type", "rainTexture", "fallSpeedBias", "speedVariation",
                               "windInfluence", "streakWidth", "streakLength", "rainRate",
                               "rainRateVariation", "textureU", "textureV", "turbulence",
                               "splashRate", "spawnCountVariation", "splashLifetime",
                               "lifetimeVariation", "drawDistanceFactor", "extra1", "extra2"}) &&
           f.Text("type", w.weatherType) && f.Text("rainTexture", w.rainTexture) &&
           f.Float("fallSpeedBias", w.fallSpeedBias) &&
           f.Float("speedVariation", w.speedVariation) &&
           f.Float("windInfluence", w.windInfluence) && f.Float("streakWidth", w.streakWidth) &&
           f.Float("streakLength", w.streakLength) && f.Float("rainRate", w.rainRate, 0, kBig) &&
           f.Float("rainRateVariation", w.rainRateVariation) && f.Float("textureU", w.textureU) &&
           f.Float("textureV", w.textureV) && f.Float("turbulence", w.turbulence, 0, 100) &&
           f.Float("splashRate", w.splashRate, 0, kBig) &&
           f.Float("spawnCountVariation", w.spawnCountVariation) &&
           f.Float("splashLifetime", w.splashLifetime, 0, kBig) &&
           f.Float("lifetimeVariation", w.lifetimeVariation) &&
           f.Float("drawDistanceFactor", w.drawDistanceFactor, 0, kBig) &&
           f.Float("extra1", w.extra[0]) && f.Float("extra2", w.extra[1]);
}

// A picture of the grid's first coefficient, sampled at each pixel's centre (row 0 at minZ),
// each channel clamped to [0, 1].
std::vector<uint8_t> PaintLightMap(const LightGridImpl& grid, int32_t width, int32_t height)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            // The half pixel moves the sample from the pixel's edge to its centre. With a width of
            // 4 over x from 0 to 8, pixel 0 samples 0.5 / 4 * 8 = 1 and pixel 3 samples 7, so
            // neither touches the border.
            const float wx = grid.GetMinX() + (static_cast<float>(x) + 0.5f) /
                                                  static_cast<float>(width) *
                                                  (grid.GetMaxX() - grid.GetMinX());
            const float wz = grid.GetMinZ() + (static_cast<float>(y) + 0.5f) /
                                                  static_cast<float>(height) *
                                                  (grid.GetMaxZ() - grid.GetMinZ());
            LightGrid::Coefficients c;
            grid.Sample({wx, 0.0f, wz}, c);
            // Clamping before scaling keeps a channel within its 8 bits; a value of 1.5 would
            // otherwise spill into the neighbouring channel. Rounding is to nearest: 0.5 gives
            // 127.5 and so 128.
            const auto byte = [](float v)
            { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
            // Rows are stored one after another, and each pixel is packed as alpha, x, y, z from
            // the highest byte down, with alpha fully opaque.
            pixels[static_cast<size_t>(x + y * width)] =
                0xFF000000u | (byte(c[0].x) << 16) | (byte(c[0].y) << 8) | byte(c[0].z);
        }
    }
    return pm::EncodePNG(pixels.data(), width, height);
}

// A flat normals picture (straight up) of the size.
std::vector<uint8_t> PaintFlatNormals(int32_t width, int32_t height)
{
    // In the packing used for the light map this is opaque with x and z at 0x80, the middle of the
    // byte range, and y at 0xFF, its top.
    const std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xFF80FF80u);
    return pm::EncodePNG(pixels.data(), width, height);
}

// An absent table leaves both sizes untouched. The caller starts them at 0, and since the lowest
// accepted side is 1, a width of 0 afterwards means that no picture was asked for.
bool ReadImageSize(Velloc& state, LuaFieldReader& owner, const char* name, int32_t& width,
                   int32_t& height, std::string& error)
{
    if (!owner.Has(name))
    {
        return true;
    }
    if (!state.PushTable(name))
    {
        return owner.Fail(std::string("'") + name + "' must be a table");
    }
    LuaFieldReader size(state, name, error);
    const bool good = size.OnlyKnownFields({"width", "height"}) &&
                      size.Int("width", 1, kMaxImageSide, width) &&
                      size.Int("height", 1, kMaxImageSide, height);
    state.PopTable();
    return good;
}

// The order matters: the cell count comes from columns and rows, the grid must hold its cells
// before the light map can be sampled from it, and probes are added before the grid is handed to
// the atmosphere.
bool ReadLightGrid(Velloc& state, Fields& f, ra::Atmosphere& atmosphere, std::string& error)
{
    LuaFieldReader& r = *f;
    std::vector<double> bounds;
    int32_t columns = 0;
    int32_t rows = 0;
    float gridFloat = 0.0f;
    // Bounds, columns and rows skip the optional reads, since no grid can be built without them;
    // `gridFloat` falls back to 0.
    if (!r.OnlyKnownFields(
            {"bounds", "columns", "rows", "cells", "gridFloat", "lightMap", "normals", "probes"}) ||
        !r.Numbers("bounds", {4}, -kBig, kBig, bounds) ||
        !r.Int("columns", 1, LightGridImpl::kMaxSide, columns) ||
        !r.Int("rows", 1, LightGridImpl::kMaxSide, rows) || !f.Float("gridFloat", gridFloat))
    {
        return false;
    }
    // One operand is widened first, so the product is computed as size_t. Both sides are at least
    // 1, which also keeps the division for `perCell` below from dividing by zero.
    const size_t count = static_cast<size_t>(columns) * rows;
    std::vector<double> values;
    // Two lengths are accepted: three numbers a cell for the first coefficient alone, or 27 for
    // all nine. A 2 by 2 grid thus takes 12 or 108 numbers.
    if (!r.Numbers("cells", {count * 3, count * 27}, -100.0, 100.0, values))
    {
        return false;
    }
    // Comes out as 3 or 27 and never anything between, because the list length was checked against
    // exactly those two multiples.
    const size_t perCell = values.size() / count;
    std::vector<LightGridCell> cells(count);
    for (size_t i = 0; i < count; ++i)
    {
        for (size_t k = 0; k < perCell / 3; ++k)
        {
            // With 27 numbers a cell, coefficient 1 of cell 2 starts at 2 * 27 + 1 * 3 = 57. With
            // 3 a cell the inner loop runs once, and the other coefficients keep what a new
            // LightGridCell holds.
            const double* v = &values[i * perCell + k * 3];
            cells[i].coefficients[k] = {static_cast<float>(v[0]), static_cast<float>(v[1]),
                                        static_cast<float>(v[2])};
        }
    }
    auto grid = std::make_unique<LightGridImpl>();
    if (!grid->SetCells(static_cast<float>(bounds[0]), static_cast<float>(bounds[1]),
                        static_cast<float>(bounds[2]), static_cast<float>(bounds[3]), columns, rows,
                        std::move(cells), gridFloat))
    {
        return r.Fail("'bounds' must give a minimum below each maximum");
    }
    int32_t mapWidth = 0, mapHeight = 0, normalsWidth = 0, normalsHeight = 0;
    if (!ReadImageSize(state, r, "lightMap", mapWidth, mapHeight, error) ||
        !ReadImageSize(state, r, "normals", normalsWidth, normalsHeight, error))
    {
        return false;
    }
    // Painted from the cells just set, so the picture always agrees with the grid in the same
    // description.
    if (mapWidth > 0 && !grid->SetLightMapImage(PaintLightMap(*grid, mapWidth, mapHeight)))
    {
        return r.Fail("the light map could not be painted");
    }
    if (normalsWidth > 0 &&
        !grid->SetTerrainNormalsImage(PaintFlatNormals(normalsWidth, normalsHeight)))
    {
        return r.Fail("the normals could not be painted");
    }
    const bool good =
        EachEntry(state, r, "probes", kMaxProbes,
                  [&](int32_t i)
                  {
                      Fields probe(state, "probe " + std::to_string(i), error);
                      std::vector<double> position;
                      std::string cubeMap;
                      if (!probe->OnlyKnownFields({"position", "cubeMap"}) ||
                          !probe->Numbers("position", {3}, -kBig, kBig, position) ||
                          !probe.Text("cubeMap", cubeMap))
                      {
                          return false;
                      }
                      // The pointer refers to the probe now in the grid, so the name set through
                      // it is stored there.
                      EnvironmentProbe* added = grid->AddEnvironmentProbe(
                          {static_cast<float>(position[0]), static_cast<float>(position[1]),
                           static_cast<float>(position[2])});
                      if (added != nullptr)
                      {
                          // Kept as written, whether or not it loads here.
                          added->name = cubeMap;
                      }
                      return added != nullptr;
                  });
    // Moved after the probe list, because the callback above works through `grid`, which is null
    // once it has been moved from.
    atmosphere.SetLightGrid(std::move(grid));
    return good;
}

// Each sub-table is optional and they are read in the order written here, whatever their order in
// the description. The first failure stops the chain, leaving the atmosphere partly filled, so a
// false result means it must be discarded.
bool ReadAtmosphereTable(Velloc& state, ra::Atmosphere& atmosphere, std::string& error)
{
    ra::AtmosphereData& data = atmosphere.GetData();
    LuaFieldReader top(state, "Atmosphere", error);
    if (!top.OnlyKnownFields({"sun", "soldierLight", "ambient", "fog", "exposure", "sky", "wind",
                              "environmentMap", "effectLight", "weather", "lightGrid"}))
    {
        return false;
    }
    return InTable(state, "sun", error, [&](Fields& f) { return ReadSun(f, data.sun); }) &&
           InTable(state, "soldierLight", error,
                   [&](Fields& f) { return ReadSoldierLight(f, data.soldierLight); }) &&
           InTable(state, "ambient", error,
                   [&](Fields& f) { return ReadAmbient(state, f, data.ambient, error); }) &&
           InTable(state, "fog", error,
                   [&](Fields& f)
                   { return ReadFog(state, f, data.fog, data.fogLayerBaseHeight, error); }) &&
           InTable(state, "exposure", error,
                   [&](Fields& f)
                   {
                       return f->OnlyKnownFields({"enabled", "low", "high"}) &&
                              f.Boolean("enabled", data.exposure.enabled) &&
                              f.Float("low", data.exposure.low) &&
                              f.Float("high", data.exposure.high);
                   }) &&
           InTable(state, "sky", error, [&](Fields& f) { return ReadSky(f, data.sky); }) &&
           InTable(state, "wind", error, [&](Fields& f) { return ReadWind(f, data.wind); }) &&
           InTable(state, "environmentMap", error,
                   [&](Fields& f)
                   {
                       ra::EnvironmentMapSettings& e = data.environmentMap;
                       return f->OnlyKnownFields(
                                  {"enabled", "desaturate", "texture", "desaturation"}) &&
                              f.Boolean("enabled", e.enabled) &&
                              f.Boolean("desaturate", e.desaturate) &&
                              f.Text("texture", e.texture) &&
                              f.Float("desaturation", e.desaturation, 0, 1);
                   }) &&
           InTable(state, "effectLight", error,
                   [&](Fields& f)
                   {
                       ra::EffectLightSettings& e = data.effectLight;
                       return f->OnlyKnownFields({"multiplier", "addition", "desaturation"}) &&
                              f.Float("multiplier", e.multiplier) &&
                              f.Float("addition", e.addition) &&
                              f.Float("desaturation", e.desaturation, 0, 1);
                   }) &&
           InTable(state, "weather", error,
                   [&](Fields& f) { return ReadWeather(f, data.weather); }) &&
           InTable(state, "lightGrid", error,
                   [&](Fields& f) { return ReadLightGrid(state, f, atmosphere, error); });
}

// The attribute makes the compiler check arguments against the format. A line is cut at 511
// characters, one byte being kept for the terminator; the newline is added afterwards, so even a
// cut line ends properly.
[[gnu::format(printf, 2, 3)]] void Line(std::string& out, const char* format, ...)
{
    char buffer[512];
    va_list values;
    va_start(values, format);
    std::vsnprintf(buffer, sizeof(buffer), format, values);
    va_end(values);
    out += buffer;
    out += '\n';
}

// Pads to eight digits so colours line up: 0xFF80 prints as 0x0000FF80. Ten characters and the
// terminator fit in the 16 bytes.
std::string Hex(uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "0x%08" PRIX32, value);
    return buffer;
}

// Spells out the widening that a float undergoes in a variadic call anyway; the value does not
// change.
double D(float value)
{
    return static_cast<double>(value);
}

// The chunks of the folder now entered, one line each, folders with their children indented.
void ListChunks(fs::Chunky& chunky, std::string& out, int depth)
{
    fs::Chunky::ChunkHeader header;
    while (chunky.PeekNextChunk(header))
    {
        // The width given to the empty string makes the indent: depth 0 prints none and depth 2
        // prints four spaces.
        Line(out, "%*s%s %s \"%s\" version %u, %u bytes", depth * 2, "",
             header.IsFolder() ? "folder" : "data", header.GetId().ToString().c_str(),
             header.GetName().c_str(), header.GetVersion(), header.GetSize());
        if (header.IsFolder())
        {
            // The folder is entered with the id and version just peeked, so any id or version is
            // listed instead of being checked against an expected one.
            chunky.ReadFolderChunk(header.GetId(), header.GetVersion());
            ListChunks(chunky, out, depth + 1);
            // Leaves the folder so the next peek sees its sibling; without it the caller's loop
            // would go on inside the child.
            chunky.PopChunk();
        }
        else
        {
            // Peeking does not consume the chunk, so it has to be skipped or the loop would list
            // the same one forever.
            chunky.SkipNextChunk();
        }
    }
}

// Works on the decoded atmosphere, not on the raw chunks, so it shows the values as the reader
// understood them. The `enabled` switches are not printed.
void DumpBlocks(const ra::Atmosphere& atmosphere, std::string& out)
{
    const ra::AtmosphereData& d = atmosphere.GetData();
    Line(out, "SUN  heading %g pitch %g colour %s intensity %g shadowIntensity %g",
         D(d.sun.heading), D(d.sun.pitch), Hex(d.sun.colour).c_str(), D(d.sun.intensity),
         D(d.sun.shadowIntensity));
    Line(out, "SOLD heading %g pitch %g colour %s intensity %g ambientFactor %g",
         D(d.soldierLight.heading), D(d.soldierLight.pitch), Hex(d.soldierLight.colour).c_str(),
         D(d.soldierLight.intensity), D(d.soldierLight.ambientFactor));
    Line(out, "AMBL scale %g, %zu lights, %zu coefficients", D(d.ambient.scale),
         d.ambient.lights.size(), d.ambient.coefficients.size());
    for (const ::AmbientLight& light : d.ambient.lights)
    {
        Line(out, "  light \"%s\" colour %s heading %g pitch %g", light.name.c_str(),
             Hex(light.colour).c_str(), D(light.first), D(light.second));
    }
    for (size_t k = 0; k < d.ambient.coefficients.size(); ++k)
    {
        const Math::Vector3f& c = d.ambient.coefficients[k];
        Line(out, "  coefficient %zu (%g, %g, %g)", k, D(c.x), D(c.y), D(c.z));
    }
    Line(out, "FOG  start %g end %g layerDepth %g contrast %g skyBlendHeight %g, %zu keys",
         D(d.fog.start), D(d.fog.end), D(d.fog.layerDepth), D(d.fog.contrast),
         D(d.fog.skyBlendHeight), d.fog.colours.size());
    for (const ra::ColourRampKey& key : d.fog.colours)
    {
        Line(out, "  key %g %s", D(key.position), Hex(key.colour).c_str());
    }
    Line(out, "EXPO low %g high %g", D(d.exposure.low), D(d.exposure.high));
    Line(out, "SKY  model \"%s\" option %d rotation %g scale %g heightFactor %g",
         d.sky.model.c_str(), d.sky.option ? 1 : 0, D(d.sky.rotation), D(d.sky.scale),
         D(d.sky.heightFactor));
    Line(out, "WIND heading %g secondHeading %g pitch %g strength %g secondStrength %g",
         D(d.wind.heading), D(d.wind.secondHeading), D(d.wind.pitch), D(d.wind.strength),
         D(d.wind.secondStrength));
    Line(out, "MENV texture \"%s\" desaturate %d desaturation %g", d.environmentMap.texture.c_str(),
         d.environmentMap.desaturate ? 1 : 0, D(d.environmentMap.desaturation));
    Line(out, "FX   multiplier %g addition %g desaturation %g", D(d.effectLight.multiplier),
         D(d.effectLight.addition), D(d.effectLight.desaturation));
    if (const LightGridImpl* grid = atmosphere.GetLightGrid())
    {
        Line(out, "LGRD %d x %d over x %g to %g, z %g to %g, gridFloat %g", grid->GetColumns(),
             grid->GetRows(), D(grid->GetMinX()), D(grid->GetMaxX()), D(grid->GetMinZ()),
             D(grid->GetMaxZ()), D(grid->GetGridFloat()));
        for (int32_t r = 0; r < grid->GetRows(); ++r)
        {
            for (int32_t c = 0; c < grid->GetColumns(); ++c)
            {
                // Cells are stored row by row: in a grid of 3 columns, column 1 of row 2 is cell 1
                // + 2 * 3 = 7. Just the first coefficient of each cell is printed, which is also
                // the one the light map is painted from.
                const Math::Vector3f& v =
                    grid->GetCells()[static_cast<size_t>(c + r * grid->GetColumns())]
                        .coefficients[0];
                Line(out, "  cell %d,%d coefficient 0 (%g, %g, %g)", c, r, D(v.x), D(v.y), D(v.z));
            }
        }
        Line(out, "  light map %zu bytes, normals %zu bytes, %zu probes",
             grid->GetLightMapImage().size(), grid->GetTerrainNormalsImage().size(),
             grid->GetProbeCount());
        for (size_t i = 0; i < grid->GetProbeCount(); ++i)
        {
            const EnvironmentProbe& p = grid->GetProbe(i);
            Line(out, "  probe %d at (%g, %g, %g) \"%s\"", p.id, D(p.position.x), D(p.position.y),
                 D(p.position.z), p.name.c_str());
        }
    }
    else
    {
        Line(out, "LGRD none");
    }
    const ra::WeatherSettings& w = d.weather;
    Line(out,
         "WETH type \"%s\" rainTexture \"%s\" rainRate %g variation %g splashRate %g "
         "spawnCountVariation %g splashLifetime %g lifetimeVariation %g",
         w.weatherType.c_str(), w.rainTexture.c_str(), D(w.rainRate), D(w.rainRateVariation),
         D(w.splashRate), D(w.spawnCountVariation), D(w.splashLifetime), D(w.lifetimeVariation));
    Line(out,
         "     fallSpeedBias %g speedVariation %g windInfluence %g streak %g x %g texture %g x "
         "%g turbulence %g drawDistanceFactor %g extra %g %g",
         D(w.fallSpeedBias), D(w.speedVariation), D(w.windInfluence), D(w.streakWidth),
         D(w.streakLength), D(w.textureU), D(w.textureV), D(w.turbulence), D(w.drawDistanceFactor),
         D(w.extra[0]), D(w.extra[1]));
    // Printed apart from the FOG line because the value lives outside the fog settings, though a
    // description sets it as `baseHeight` in the fog table.
    Line(out, "FDAT fogLayerBaseHeight %g", D(d.fogLayerBaseHeight));
}
}  // namespace

bool ReadDescription(std::string_view text, const char* chunkName, ra::Atmosphere& atmosphere,
                     std::string& error)
{
    // Tested before a Lua state is made; a text of exactly the limit is still accepted.
    if (text.size() > kMaxDescriptionBytes)
    {
        error = "the description is larger than " + std::to_string(kMaxDescriptionBytes) + " bytes";
        return false;
    }
    Velloc state("atmosmake");
    // Both limits must be in place before RunBuffer, since that is where the description's own
    // code runs.
    state.SetMemoryLimit(kMemoryLimit);
    state.SetInstructionLimit(kInstructionLimit);
    if (!state.RunBuffer(text, chunkName, false))
    {
        error = state.GetLastError();
        return false;
    }
    // The script has finished by now; the field reads that follow are bounded by the list and
    // length limits instead.
    state.SetInstructionLimit(0);
    if (!state.PushTable("Atmosphere"))
    {
        error = "no table 'Atmosphere'";
        return false;
    }
    // The state is local, so whatever is kept must be stored in the atmosphere before this method
    // returns.
    const bool good = ReadAtmosphereTable(state, atmosphere, error);
    state.PopTable();
    return good;
}

bool ReadDescriptionFile(const std::string& path, ra::Atmosphere& atmosphere, std::string& error)
{
    std::string text;
    std::string readError;
    if (util::ReadWholeFile(path, kMaxDescriptionBytes, text, readError) != util::ReadResult::kOk)
    {
        // A failed read may come without a message, so a plain one is supplied; either way the
        // path goes in front.
        error = path + ": " + (readError.empty() ? "cannot be read" : readError);
        return false;
    }
    // The path also serves as the chunk name of the Lua run. Failures inside the description,
    // which do not all mention the file, get the path put in front here.
    if (!ReadDescription(text, path.c_str(), atmosphere, error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}

std::vector<uint8_t> WriteAtmosphereFile(const ra::Atmosphere& atmosphere)
{
    fs::RamStream stream;
    stream.Open(4096);
    {
        // The inner scope ends the chunk writer before the buffer is copied, so nothing it still
        // does to the stream can come too late.
        fs::Chunky chunky(stream, fs::Chunky::kPlatformNative);
        chunky.WriteFolderChunk("APRE", ra::kAtmosphereFileVersion);
        ra::WriteAtmosphere(chunky, atmosphere, nullptr);
        // Closes the "APRE" folder opened above; the blocks written in between become its
        // children.
        chunky.PopChunk();
    }
    // Copies the bytes out, as the stream and its buffer end with this method.
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

bool DumpAtmosphereFile(const std::vector<uint8_t>& bytes, std::string& out, std::string& error)
{
    // Reading malformed bytes reports failure by exception; it is turned into the false and
    // `error` result used by the other entry points.
    try
    {
        // The dump is built in a local text and moved to `out` at the end, so a failure halfway
        // leaves `out` as it was.
        std::string text;
        {
            fs::RamStream stream;
            stream.Attach(bytes.data(), bytes.size());
            fs::Chunky chunky(stream, fs::Chunky::kPlatformNative);
            ListChunks(chunky, text, 0);
        }
        ra::Atmosphere atmosphere;
        // A second pass over the same bytes, from the start: the listing above shows how the
        // chunks nest, this one decodes their contents. If it throws, the finished listing is
        // dropped too.
        ra::ReadAtmosphereFileBytes(bytes.data(), bytes.size(), nullptr, atmosphere,
                                    ra::atmosphereblock::kAll, false);
        DumpBlocks(atmosphere, text);
        out = std::move(text);
        return true;
    }
    catch (const std::exception& e)
    {
        error = e.what();
        return false;
    }
}
}  // namespace atmosmake
