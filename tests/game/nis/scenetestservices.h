/*
 * Stands in for three NIS service interfaces and keeps what it is told in public members, which a
 * test reads or sets directly. The sound and movie classes hand out handles that count up from 1
 * and serve as keys of their maps; a returned sound keeps its entry, while a destroyed movie loses
 * it. Public flags decide which services seem present and which starts fail. The atmosphere class
 * keeps the latest value of each named setting, but the whole sequence of fog gradients and
 * reflection switches.
 */
#pragma once

// Recording stand-ins of the audio library, the movie registry with the overlay's movie list,
// and the scene atmosphere, for the sound, movie and atmosphere tests.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/nis/atmosphereservices.h"
#include "game/nis/movieservices.h"
#include "game/nis/nisevents.h"
#include "game/nis/soundservices.h"

namespace nistest
{
class RecordingSounds final : public NIS::SoundServices
{
public:
    struct Sound
    {
        std::string name;
        std::string group;
        bool active = true;
        int32_t stopMethod = 0;  // 0 while it plays
        // Nothing in this class moves the cursor; a test writes it to place the playback.
        float cursor = 0.0f;
    };
    struct Volume
    {
        std::string group;  // empty for every group
        float level;
        float fade;
    };
    struct Music
    {
        std::string name;  // empty for a stop
        float fadeIn;
        float fadeOut;
    };

    bool HasSoundPool() const override { return pool; }
    uint32_t StartSound(const std::string& name, const std::string& group) override
    {
        // A refused start uses up no handle and leaves no entry, so 0 stays free to mean failure.
        if (failing.count(name) != 0)
        {
            return 0;
        }
        sounds[next] = Sound{name, group};
        return next++;
    }
    void ReturnSound(uint32_t handle, int32_t stopMethod) override
    {
        // The entry stays in the map, so Started() still lists the sound while ActiveCount() no
        // longer counts it.
        sounds[handle].active = false;
        sounds[handle].stopMethod = stopMethod;
    }
    bool GetSoundCursor(uint32_t handle, float& seconds) const override
    {
        const auto it = sounds.find(handle);
        // For an unknown or returned handle `seconds` is left as the caller had it.
        if (it == sounds.end() || !it->second.active)
        {
            return false;
        }
        seconds = it->second.cursor;
        return true;
    }
    bool HasMusic() const override { return music; }
    bool PlayMusic(const std::string& name, float fadeIn, float fadeOut) override
    {
        musicCalls.push_back({name, fadeIn, fadeOut});
        return true;
    }
    void StopMusic(float fadeIn, float fadeOut) override
    {
        // Stops go into the same list as plays, so a test can check the order of the two.
        musicCalls.push_back({"", fadeIn, fadeOut});
    }
    bool HasVolumes() const override { return volumes; }
    void SetLayerVolume(const std::string& group, float level, float fade) override
    {
        volumeCalls.push_back({group, level, fade});
    }
    void SetAllLayerVolumes(float level, float fade) override
    {
        volumeCalls.push_back({"", level, fade});
    }

    // Names of the sounds started, in order.
    std::vector<std::string> Started() const
    {
        std::vector<std::string> names;
        // The map runs in ascending handle order and handles are given out ascending, which makes
        // this the order of starting.
        for (const auto& [handle, sound] : sounds)
        {
            names.push_back(sound.name);
        }
        return names;
    }
    size_t ActiveCount() const
    {
        size_t count = 0;
        for (const auto& [handle, sound] : sounds)
        {
            count += sound.active ? 1 : 0;
        }
        return count;
    }

    bool pool = true;
    bool music = true;
    bool volumes = true;
    std::set<std::string> failing;
    std::map<uint32_t, Sound> sounds;
    uint32_t next = 1;
    std::vector<Volume> volumeCalls;
    std::vector<Music> musicCalls;
};

class RecordingMovies final : public NIS::MovieServices
{
public:
    struct Movie
    {
        std::string path;
        bool playing = false;
        float position = 0.0f;
        float duration = 4.0f;
        float opacity = 1.0f;
        bool decodeOnDraw = false;
        int32_t plays = 0;
        int32_t stops = 0;
    };

    bool HasMovieRegistry() const override { return registry; }
    int32_t CreateMovie(const std::string& path) override
    {
        // Counted before the failure check, so `creates` includes the attempts that gave -1.
        ++creates;
        if (failing)
        {
            return -1;
        }
        movies[next] = Movie{path};
        // Copied at creation: changing `duration` later affects only movies created after the
        // change.
        movies[next].duration = duration;
        return next++;
    }
    bool IsMovieKnown(int32_t handle) const override { return movies.count(handle) != 0; }
    void DestroyMovie(int32_t handle) override
    {
        // Destroying an unknown handle, or the same one twice, leaves the count alone. `shown` is
        // not touched, so the overlay list can still hold a destroyed movie until it is removed
        // there.
        if (movies.erase(handle) != 0)
        {
            ++destroys;
        }
    }
    void PlayMovie(int32_t handle) override
    {
        if (Movie* m = Find(handle))
        {
            m->playing = true;
            m->position = 0.0f;
            ++m->plays;
        }
    }
    void StopMovie(int32_t handle) override
    {
        if (Movie* m = Find(handle))
        {
            // The position is kept; only PlayMovie rewinds it to 0.
            m->playing = false;
            ++m->stops;
        }
    }
    bool AdvanceMovie(int32_t handle, float seconds) override
    {
        Movie* m = Find(handle);
        if (m == nullptr || !m->playing)
        {
            return false;
        }
        m->position += seconds;
        // Reaching the duration exactly ends the movie: from 3.5 s of 4, a step of 0.5 gives 4.0
        // and returns false. Such an end does not count in `stops`, and the position is not
        // clamped.
        m->playing = m->position < m->duration;
        return m->playing;
    }
    void SeekMovie(int32_t handle, float seconds) override
    {
        if (Movie* m = Find(handle))
        {
            // A seek also sets a stopped movie playing, without counting in `plays`.
            m->playing = true;
            m->position = seconds;
        }
    }
    float GetMovieDuration(int32_t handle) const override
    {
        const auto it = movies.find(handle);
        return it != movies.end() ? it->second.duration : 0.0f;
    }
    void SetMovieDecodeOnDraw(int32_t handle, bool onDraw) override
    {
        if (Movie* m = Find(handle))
        {
            m->decodeOnDraw = onDraw;
        }
    }
    void SetMovieOpacity(int32_t handle, float opacity) override
    {
        if (Movie* m = Find(handle))
        {
            m->opacity = opacity;
        }
    }
    void AddMovieToOverlay(int32_t handle) override { shown.insert(handle); }
    void RemoveMovieFromOverlay(int32_t handle) override { shown.erase(handle); }
    bool IsMovieMissingFromOverlay(int32_t handle) const override
    {
        // Looks at the overlay list alone, so a handle that was never created is missing too.
        return shown.count(handle) == 0;
    }

    // The pointer goes into a std::map, so it survives the creation and destruction of other
    // movies but not of its own.
    Movie* Find(int32_t handle)
    {
        const auto it = movies.find(handle);
        return it != movies.end() ? &it->second : nullptr;
    }

    bool registry = true;
    bool failing = false;
    float duration = 4.0f;
    std::map<int32_t, Movie> movies;
    std::set<int32_t> shown;
    int32_t next = 1;
    int32_t creates = 0;
    int32_t destroys = 0;
};

class RecordingAtmosphere final : public NIS::SceneAtmosphere
{
public:
    void SetSunColour(uint32_t colour) override
    {
        // The map holds floats, which are exact for whole numbers only up to 2^24; compare a
        // larger colour through the same cast.
        values["sun colour"] = static_cast<float>(colour);
    }
    void SetSunIntensity(float v) override { values["sun intensity"] = v; }
    void SetShadowIntensity(float v) override { values["shadow intensity"] = v; }
    void SetSunDirection(float inclination, float declination) override
    {
        values["inclination"] = inclination;
        values["declination"] = declination;
    }
    void SetSkyRotation(float degrees) override { values["sky rotation"] = degrees; }
    void SetSkyScale(float v) override { values["sky scale"] = v; }
    void SetDesaturation(float v) override { values["desaturation"] = v; }
    void SetExposureLow(float v) override { values["exposure low"] = v; }
    void SetExposureHigh(float v) override { values["exposure high"] = v; }
    void SetFogTowardsStart(float v) override { values["fog start"] = v; }
    void SetFogTowardsEnd(float v) override { values["fog end"] = v; }
    void SetFogGradient(const NIS::EventFog& fog) override { fogs.push_back(fog.gradientA); }
    void SetWaterReflection(bool enabled) override { reflections.push_back(enabled); }

    // Each setter overwrites its entry, so a key that is absent means the setting was never made.
    std::map<std::string, float> values;
    std::vector<std::vector<NIS::EventFog::GradientKey>> fogs;
    std::vector<bool> reflections;
};
}  // namespace nistest
