#pragma once

// The atmosphere's stored form (docs/formats/atmosphere.md): the "ATMO" folder with one data
// chunk per block, read into an ra::Atmosphere under a load mask and written from one. It lies
// inside a stand-alone file's "APRE" folder or first in the world save's "GEWD" folder.
//
// Readers throw fs::Chunky::Exception (a fs::ByteStream::Exception) for a chunk id or version
// that does not match, a short chunk, or a count or size past the bytes left or the caps below;
// ReadAtmosphere reads every block into scratch first, so a throw leaves the atmosphere as it
// was. Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "shared/renderanim/atmospherestate.h"

namespace fs
{
class Chunky;
}
class LightGridImpl;

namespace ra
{
// Which blocks a read takes over; the others are read and dropped.
using AtmosphereLoadMask = uint32_t;
namespace atmosphereblock
{
inline constexpr AtmosphereLoadMask kSun = 0x1;
inline constexpr AtmosphereLoadMask kSoldierLight = 0x2;
inline constexpr AtmosphereLoadMask kSky = 0x4;
inline constexpr AtmosphereLoadMask kAmbient = 0x8;
inline constexpr AtmosphereLoadMask kEnvironmentMap = 0x10;
inline constexpr AtmosphereLoadMask kFog = 0x20;
inline constexpr AtmosphereLoadMask kExposure = 0x40;
inline constexpr AtmosphereLoadMask kWind = 0x80;
inline constexpr AtmosphereLoadMask kEffectLight = 0x100;
inline constexpr AtmosphereLoadMask kLightGrid = 0x200;
inline constexpr AtmosphereLoadMask kWeather = 0x400;
inline constexpr AtmosphereLoadMask kWorldVisuals = 0x800;  // "VIZW" and the fog-layer base
inline constexpr AtmosphereLoadMask kAll = 0xFFFFFFFFu;
// What a blend takes: all but the environment map and the light grid.
inline constexpr AtmosphereLoadMask kBlend = 0xDEF;
}  // namespace atmosphereblock

// Versions and limits.
inline constexpr uint32_t kAtmosphereFileVersion = 1001;    // "APRE"
inline constexpr uint32_t kAtmosphereVersion = 2004;        // "ATMO", written
inline constexpr uint32_t kOldestAtmosphereVersion = 2002;  // older folders are refused
inline constexpr uint32_t kMaxGradientKeys = 256;
inline constexpr uint32_t kMaxAmbientCoefficients = 64;
inline constexpr uint32_t kMaxAmbientLights = 256;
inline constexpr uint32_t kMaxLightGridCells = 256 * 256;
inline constexpr uint32_t kMaxAtmosphereImageBytes = 16u << 20;  // each light-grid image

// The map-wide visual settings kept in "VIZW" (the world's visual context gives one).
class AtmosphereWorldVisuals
{
public:
    virtual ~AtmosphereWorldVisuals() = default;
    // The "VIZW" folder at the current position, entered and left by the reader; false when
    // nothing was taken over (a refused folder is then passed over by the caller).
    virtual bool ReadVisualSettings(fs::Chunky& chunky) = 0;
    // What lies inside "VIZW" (the caller opens and closes the folder).
    virtual bool WriteVisualSettings(fs::Chunky& chunky) const = 0;
};

// One "ATMO" folder at the current position into the atmosphere: each block whose bit is set
// replaces the atmosphere's; "VIZW" goes to `worldVisuals` when given (bit 0x800). With
// `apply` the apply steps run afterwards (ApplyAll). An "ATMO" below 2002 is refused with
// Chunky::Exception("ATMOSPHERE -- Could not load").
void ReadAtmosphere(fs::Chunky& chunky, AtmosphereWorldVisuals* worldVisuals,
                    Atmosphere& atmosphere, AtmosphereLoadMask mask, bool apply);
// The same into a new atmosphere at its defaults.
std::unique_ptr<Atmosphere> ReadAtmosphere(fs::Chunky& chunky, AtmosphereWorldVisuals* worldVisuals,
                                           AtmosphereLoadMask mask, bool apply);
// "ATMO" 2004 named "Atmosphere" with every chunk; "VIZW" only when `worldVisuals` is given.
void WriteAtmosphere(fs::Chunky& chunky, const Atmosphere& atmosphere,
                     const AtmosphereWorldVisuals* worldVisuals);

// A new atmosphere with the same blocks and light grid (through the stored form); not applied.
std::unique_ptr<Atmosphere> CloneAtmosphere(const Atmosphere& atmosphere);

// The path of a named sample atmosphere: "DATA:art/scenarios/atmospheres/<name>.atmosphere";
// a name holding a folder or an extension is taken as a path as it is.
std::string AtmosphereFilePath(std::string_view name);

// A stand-alone file ("APRE" 1001 around "ATMO") into the atmosphere. False, the atmosphere
// unchanged, when it cannot be opened or read; the reason is traced as
// "ATMOSPHERE -- Could not load '<path>': '<reason>'." and kept in `error` when given.
bool LoadAtmosphereFile(const std::string& path, AtmosphereWorldVisuals* worldVisuals,
                        Atmosphere& atmosphere, AtmosphereLoadMask mask, bool apply,
                        std::string* error = nullptr);
// Into a new atmosphere; null when it cannot be read.
std::unique_ptr<Atmosphere> LoadAtmosphereFile(const std::string& path, AtmosphereLoadMask mask,
                                               bool apply, std::string* error = nullptr);
// The same from bytes in memory (the blender, tests, fuzzing); throws as ReadAtmosphere.
void ReadAtmosphereFileBytes(const uint8_t* bytes, size_t size,
                             AtmosphereWorldVisuals* worldVisuals, Atmosphere& atmosphere,
                             AtmosphereLoadMask mask, bool apply);

// One reader and writer per data chunk; each reader opens and closes its chunk and fills the
// block as it is stored (the leading flags are consumed and left at true).
void ReadSunChunk(fs::Chunky& chunky, SunSettings& sun);
void WriteSunChunk(fs::Chunky& chunky, const SunSettings& sun);
void ReadSoldierLightChunk(fs::Chunky& chunky, SoldierLightSettings& soldier);
void WriteSoldierLightChunk(fs::Chunky& chunky, const SoldierLightSettings& soldier);
void ReadAmbientChunk(fs::Chunky& chunky, AmbientSettings& ambient);
void WriteAmbientChunk(fs::Chunky& chunky, const AmbientSettings& ambient);
void ReadFogChunk(fs::Chunky& chunky, FogSettings& fog);
void WriteFogChunk(fs::Chunky& chunky, const FogSettings& fog);
void ReadExposureChunk(fs::Chunky& chunky, ExposureSettings& exposure);
void WriteExposureChunk(fs::Chunky& chunky, const ExposureSettings& exposure);
void ReadSkyChunk(fs::Chunky& chunky, SkySettings& sky);
void WriteSkyChunk(fs::Chunky& chunky, const SkySettings& sky);
void ReadWindChunk(fs::Chunky& chunky, WindSettings& wind);
void WriteWindChunk(fs::Chunky& chunky, const WindSettings& wind);
void ReadEnvironmentMapChunk(fs::Chunky& chunky, EnvironmentMapSettings& environment);
void WriteEnvironmentMapChunk(fs::Chunky& chunky, const EnvironmentMapSettings& environment);
void ReadEffectLightChunk(fs::Chunky& chunky, EffectLightSettings& effectLight);
void WriteEffectLightChunk(fs::Chunky& chunky, const EffectLightSettings& effectLight);
void ReadWeatherChunk(fs::Chunky& chunky, WeatherSettings& weather);
void WriteWeatherChunk(fs::Chunky& chunky, const WeatherSettings& weather);
// Null for an empty "LGRD" (no grid); a refused grid (see LightGridImpl::SetCells) throws.
std::unique_ptr<LightGridImpl> ReadLightGridChunk(fs::Chunky& chunky);
// Null writes an empty chunk.
void WriteLightGridChunk(fs::Chunky& chunky, const LightGridImpl* grid);
// "FOGC" with "FDAT".
void ReadFogBaseHeightChunk(fs::Chunky& chunky, float& height);
void WriteFogBaseHeightChunk(fs::Chunky& chunky, float height);
}  // namespace ra
