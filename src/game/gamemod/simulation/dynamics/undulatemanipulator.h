#pragma once

// Serpentine movement for units with an "undulate_ext" blueprint: every long enough segment of
// a new path becomes a sine wave to a side drawn from the synchronised stream ("UNDU", one draw
// per point after the first, whether or not its segment waves), faded in and out over the fade
// distance at both ends. A segment between two direct points (both with bit 0x2), a short one,
// or one whose wave would cross a blocked cell stays straight.

#include <memory>
#include <vector>

#include "game/gamemod/simulation/dynamics/simpathmanipulator.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

class PropertyBagGroup;

class UndulateManipulator final : public SimPathManipulator
{
public:
    static constexpr uint32_t kDirectPoint = 0x2;
    static constexpr float kMinLength = 0.1f;
    static constexpr float kMinSpacing = 0.34f;

    // Fade distance and wave length at least kMinLength.
    UndulateManipulator(float fadeDistance, float waveLength, float amplitude,
                        float minPathDistance);
    // From the blueprint's "undulate_ext" ("fade_distance", "wave_length", "wave_amplitude",
    // "min_path_distance").
    static std::shared_ptr<UndulateManipulator> FromBlueprint(const PropertyBagGroup* blueprint);

    void Manipulate(SimPath& path, const SPMData& context) override;

private:
    // Appends the wave points of segment from..to (length `length`, unit direction `u`) to
    // m_points; false, with nothing appended, when a wave point's line is blocked.
    bool AppendWave(const SimPathPoint& from, const SimPathPoint& to, float length,
                    const Math::Vector2f& u, float side, float spacing, const SPMData& context);

    float m_fadeDistance;
    float m_inverseFadeDistance;
    float m_waveLength;
    float m_inverseWaveLength;
    float m_amplitude;
    float m_minPathDistance;
    std::vector<SimPathPoint> m_points;
};
