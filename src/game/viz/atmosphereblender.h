#pragma once

// The atmosphere blender: turns the running world's atmosphere into the atmosphere of a file
// over a number of seconds. It loads the target file into an atmosphere of its own (without
// applying it), keeps three snapshots (source, target, current), interpolates the current one
// between source and target each frame and pushes it to the world's atmosphere. Weather and
// sky switch when a blend starts; sun direction and colour, the fog distances, the fog colour
// keys and the fog-layer base height move smoothly.
//
// While no blend runs the blender pushes nothing: the sun and fog that cinematics or the
// console set on the atmosphere stay as they are. A blend starts from what the atmosphere
// shows at that moment.
//
// At most one blender exists (BlenderExists, CreateBlender, GetBlender, DestroyBlender); the
// world's teardown destroys it. Main thread.

#include <functional>
#include <memory>
#include <string>

#include "shared/renderanim/atmospherestate.h"

// The values of an atmosphere a blend works on (exposure, environment map, light grid and
// the renderer objects are not part of it).
struct AtmosphereSnapshot
{
    ra::SunSettings sun;
    ra::SoldierLightSettings soldierLight;
    ra::AmbientSettings ambient;
    ra::FogSettings fog;
    ra::WindSettings wind;
    ra::EffectLightSettings effectLight;
    ra::WeatherSettings weather;
    ra::SkySettings sky;
    float fogLayerBaseHeight = 0.0f;
};

// Copies the snapshot's members from the atmosphere.
void TakeSnapshot(AtmosphereSnapshot& snapshot, const ra::Atmosphere& atmosphere);
// Pushes the snapshot into the atmosphere: the sun (the shared sun light), the ambient
// coefficients, the effect lighting, the fog values with its light scatter, and the fog-layer
// base height. The atmosphere's fog switch and premultiplied flag stay its own. Nothing
// without an atmosphere.
void ApplySnapshot(const AtmosphereSnapshot& snapshot, ra::Atmosphere* atmosphere);
// source + (target - source) x t for the blended values (colours per 8-bit channel, truncated
// towards zero; the fog keys below both counts) into `current`, whose fog key list is already
// sized; every other value of `current` stays.
void InterpolateSnapshot(const AtmosphereSnapshot& source, const AtmosphereSnapshot& target,
                         float t, AtmosphereSnapshot& current);

class AtmosphereBlender
{
public:
    // Reads the file at the path into a new atmosphere (blocks but the environment map and
    // the light grid, not applied); null when it cannot be read.
    using Loader = std::function<std::unique_ptr<ra::Atmosphere>(const std::string& path)>;

    // Bound to the world's atmosphere (not owned; may be null); its current snapshot is taken
    // from it. Without a loader the atmosphere file reader is used.
    explicit AtmosphereBlender(ra::Atmosphere* atmosphere, Loader loader = {});
    ~AtmosphereBlender();
    AtmosphereBlender(const AtmosphereBlender&) = delete;
    AtmosphereBlender& operator=(const AtmosphereBlender&) = delete;

    // Starts a blend to the file over `seconds`. Nothing for seconds below 0 or not a number;
    // a file that does not load ends a running blend where it stands.
    void StartBlend(const std::string& path, float seconds);
    // Advances a running blend by dt seconds and pushes its values; nothing while idle.
    void UpdateBlend(float dt);

    bool IsBlending() const { return m_loaded != nullptr; }
    ra::Atmosphere* GetAtmosphere() const { return m_atmosphere; }
    const AtmosphereSnapshot& GetCurrent() const { return *m_current; }
    const AtmosphereSnapshot& GetSource() const { return *m_source; }
    const AtmosphereSnapshot& GetTarget() const { return *m_target; }
    float GetDuration() const { return m_duration; }
    // The file of the last blend that started (empty before one).
    const std::string& GetTargetPath() const { return m_targetPath; }
    float GetElapsed() const { return m_elapsed; }

private:
    ra::Atmosphere* m_atmosphere;
    Loader m_loader;
    std::unique_ptr<AtmosphereSnapshot> m_target;
    std::unique_ptr<AtmosphereSnapshot> m_source;
    std::unique_ptr<AtmosphereSnapshot> m_current;
    std::unique_ptr<ra::Atmosphere> m_loaded;  // the target file's atmosphere; null when idle
    float m_duration = 0.0f;
    std::string m_targetPath;
    float m_elapsed = 0.0f;
};

// The one blender of the program.
bool BlenderExists();
// Replaces any blender by a new one bound to the atmosphere.
AtmosphereBlender& CreateBlender(ra::Atmosphere* atmosphere, AtmosphereBlender::Loader loader = {});
// Null when none exists.
AtmosphereBlender* GetBlender();
void DestroyBlender();
// Destroys the blender when it is bound to this atmosphere (the atmosphere is going away).
void ForgetBlenderAtmosphere(const ra::Atmosphere* atmosphere);

// The script requests, run on the main thread. Load: the file with every block, applied, into
// the current atmosphere (false, nothing changed, when there is none or it does not load).
// Change over time: creates the blender for the current atmosphere when none exists (or when
// it is bound to another one), then starts the blend; nothing without a current atmosphere.
bool LoadAtmosphereIntoCurrent(const std::string& path);
void ChangeCurrentAtmosphereOverTime(const std::string& path, float seconds);
