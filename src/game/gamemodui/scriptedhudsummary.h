#pragma once

// What the scenario's scripts put on the HUD over a match, for the match's summary line: the
// most objectives visible at once in the match's objective table, the compass side of the
// screen toward the objective the scripts forced the HUD's arrow onto (the label the arrow
// turns to, as seen from the screen's centre through the in-game camera), the boss bar's
// filled share while its panel shows, the most scripted squad tabs and the most win warnings
// at once. Sampled once a HUD frame on the main thread.

#include <cstddef>
#include <optional>
#include <string>

class BindingHost;

// One frame's reading.
struct ScriptedHudFrame
{
    size_t visibleObjectives = 0;
    std::string arrow;               // the compass label; empty: no forced objective with a target
    std::optional<float> bossShare;  // 0..1 while the boss bar's panel shows
    size_t squadTabs = 0;
    size_t warnings = 0;
};

class ScriptedHudSummary
{
public:
    // The compass label ("nw", "w", "sw", "n", "s", "ne", "e", "se") of the screen edge that the
    // line from the screen's centre toward a point (0..1 across the view, y down) crosses, by
    // thirds as the HUD's arrow picks it: a crossing within a quarter of a corner names both
    // sides. The empty label for the centre itself.
    static const char* CompassToward(float sx, float sy);

    // This frame's reading from the running match and the HUD's bindings.
    static ScriptedHudFrame Read(const BindingHost& host);

    void Record(const ScriptedHudFrame& frame);
    void Sample(const BindingHost& host) { Record(Read(host)); }

    // "<n> objectives, HUD arrow "<label>", boss bar at <n> %, <n> squad tabs, <n> win
    // warnings" ("no HUD arrow", "no boss bar" for what never showed); empty when the scripts
    // showed none of them.
    std::string Describe() const;

private:
    size_t m_mostObjectives = 0;
    std::string m_arrow;
    std::optional<float> m_bossShare;
    size_t m_mostTabs = 0;
    size_t m_mostWarnings = 0;
};
