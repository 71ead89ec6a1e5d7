/*
 * Reduces a list of zones and a listening point to one smoothed number and hands it to a global
 * audio control. Update first recomputes the raw sum, unless a script has locked it, then moves
 * the filtered value towards that sum and sends it on. The loaders and the setters write the same
 * tuning, so the last one called wins and the next Update uses it.
 */
#include "game/gamemodui/musicintensity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/math/camera.h"
#include "engine/murmel/controlsource.h"
#include "engine/murmel/murmel.h"
#include "engine/util/debugrender.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/gameengine/ui/camerainterface.h"

namespace
{
// A number of the tuning; 0 when it is missing or not a finite number.
float ReadTuningNumber(const Velloc& state, const char* name)
{
    double value = 0.0;
    // A NaN let through here could reach the filtered value and stay there, since each step builds
    // on the one before.
    if (!state.GetNumber(name, value) || !std::isfinite(value))
    {
        return 0.0f;
    }
    return static_cast<float>(value);
}

void ReadTuning(const Velloc& state, MusicIntensityTuning& tuning)
{
    // A loaded file replaces all four values: without filter_factor the control stops moving, and
    // without combat_factor each zone in range adds exactly 1.
    tuning.combatFactor = ReadTuningNumber(state, "combat_factor");
    tuning.filterFactor = ReadTuningNumber(state, "filter_factor");
    tuning.minDistance = ReadTuningNumber(state, "min_distance");
    tuning.maxDistance = ReadTuningNumber(state, "max_distance");
}

void OnTuningAlert(const char* text)
{
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Audio, nullptr,
                          "Error loading the music tuning '%s'", text != nullptr ? text : "");
}
}  // namespace

bool MusicIntensity::LoadTuning(const char* path)
{
    Velloc state("");
    state.SetOnAlert(&OnTuningAlert, false);
    if (path == nullptr || !VellocSave::LoadLua(state, path, VellocSave::Mode::Data))
    {
        dbTracef("Sound -- the music tuning %s did not load; the combat music keeps its defaults",
                 path != nullptr ? path : "(none)");
        return false;
    }
    // Reached only after a successful load, so a failed one cannot leave the tuning half replaced.
    ReadTuning(state, m_tuning);
    return true;
}

bool MusicIntensity::LoadTuningText(std::string_view text, const char* chunkName)
{
    Velloc state("");
    state.SetOnAlert(&OnTuningAlert, false);
    if (!VellocSave::LoadLuaText(state, text, chunkName, VellocSave::Mode::Data))
    {
        return false;
    }
    ReadTuning(state, m_tuning);
    return true;
}

void MusicIntensity::Update(float seconds, const std::vector<SpeechCombatZones::ZoneCopy>& zones)
{
    Math::Vector3f camera;
    if (m_camera != nullptr)
    {
        if (const Math::Camera* current = m_camera->GetCamera())
        {
            camera = current->GetPosition();
        }
    }
    Update(seconds, camera, zones);
}

void MusicIntensity::Update(float seconds, const Math::Vector3f& camera,
                            const std::vector<SpeechCombatZones::ZoneCopy>& zones)
{
    if (!murmel::initialized())
    {
        return;
    }
    if (m_unlocked)
    {
        m_immediate = 0.0f;
        for (const SpeechCombatZones::ZoneCopy& zone : zones)
        {
            const float radius = std::max(zone.radius, 1.0f);
            const float dx = zone.x - camera.x;
            const float dz = zone.z - camera.z;
            // Measured on the ground plane to the zone's edge, so it is negative inside the zone,
            // where e is held at 1 and the zone adds 1. With the default tuning, a zone of radius
            // 20 whose centre is 180 away gives distance 160, e = 100 and adds 1 / sqrt(100) =
            // 0.1.
            const float distance = std::sqrt(dx * dx + dz * dz) - radius;
            if (distance <= m_tuning.maxDistance)
            {
                const float e = std::max(distance - m_tuning.minDistance, 1.0f);
                m_immediate += 1.0f / std::pow(e, m_tuning.combatFactor);
            }
        }
    }
    // Runs while locked too, so the control glides to a locked value. With filter 0.1, a step of
    // 0.5 s covers 0.05 of the gap.
    m_current += (m_immediate - m_current) * m_tuning.filterFactor * seconds;
    // The filter only creeps towards zero; the floor ends that tail.
    if (m_current < kFloor)
    {
        m_current = 0.0f;  // a negative value too
    }
    if (murmel::ControlSource::setGlobal(kControlName, m_current))
    {
        ++m_controlSets;
    }
    if (m_debug)
    {
        DrawDebug();
    }
}

void MusicIntensity::SetLocked(float value)
{
    m_immediate = value;
    m_unlocked = false;
}

void MusicIntensity::SetDebug(bool on)
{
    // Acts on a change only. Auto clear is turned off because DrawDebug empties the frame itself
    // before each redraw.
    if (on && !m_debug)
    {
        DebugRender::SetAutoClear(kDebugFrame, false);
        DebugRender::SetDisplay(kDebugFrame, true);
    }
    else if (!on && m_debug)
    {
        DebugRender::Clear(kDebugFrame);
        DebugRender::SetDisplay(kDebugFrame, false);
    }
    m_debug = on;
}

void MusicIntensity::DrawDebug() const
{
    constexpr uint32_t kWhite = 0xFFFFFFFFu;
    DebugRender::Clear(kDebugFrame);
    char line[160];
    std::snprintf(
        line, sizeof line, "Combat:%.3f | Filter:%.3f | Min:%.1f | Max:%.1f",
        static_cast<double>(m_tuning.combatFactor), static_cast<double>(m_tuning.filterFactor),
        static_cast<double>(m_tuning.minDistance), static_cast<double>(m_tuning.maxDistance));
    DebugRender::Draw(DebugRender::Text2D{0.1f, 0.1f, line, kWhite}, kDebugFrame);
    std::snprintf(line, sizeof line, "Combat:%.3f | Immediate:%.3f", static_cast<double>(m_current),
                  static_cast<double>(m_immediate));
    DebugRender::Draw(DebugRender::Text2D{0.1f, 0.12f, line, kWhite}, kDebugFrame);
}

std::string MusicIntensity::Describe() const
{
    return "\"" + std::string(kControlName) + "\" set " + std::to_string(m_controlSets) + " times";
}
