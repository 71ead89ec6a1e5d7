#pragma once

// The on-screen statistics graph: a sink of the statistics channels that draws, while the
// graph is visible, a translucent box in the upper right corner with axes, ticks and one line
// per enabled channel (oldest sample on the left, scaled by the channel's maximum), and below it
// a legend of "name (current/maximum)" in the channels' colours through the text service.
// Main thread.

#include <vector>

#include "engine/prismel/devicetypes.h"
#include "engine/util/perfblock.h"
#include "engine/util/statgraph.h"

class StatGraphRenderer : public StatGraph::Sink
{
public:
    StatGraphRenderer();

    void Render(const StatGraph::Channel* const* first, const StatGraph::Channel* const* end,
                bool visible) override;

    // The graph's view: its unit square (y up) at 75..95 % of the screen width and 5..25 %
    // of the height from the top.
    static pm::View MakeGraphView();
    // The value the legend shows: the average or the newest sample.
    static float CurrentValue(const StatGraph::Channel& channel);
    // Fills one vertex per sample, oldest first, x from 0 by 1 / count, y the sample scaled by
    // 1 / maximum (unscaled for a maximum near 0); `out` grows to the channel's sample count.
    // Returns the count.
    static size_t FillSampleVertices(const StatGraph::Channel& channel,
                                     std::vector<pm::ImmediateVertex>& out);
    // The "StatGraphDisplay" timer around each visible draw.
    const PerfBlock& GetTimer() const { return m_timer; }

private:
    void DrawChannel(const StatGraph::Channel& channel);
    void DrawLegend(const StatGraph::Channel* const* first, const StatGraph::Channel* const* end);

    std::vector<pm::ImmediateVertex> m_samples;  // grown to the longest channel, reused
    std::vector<pm::ImmediateVertex> m_axes;
    std::vector<pm::ImmediateVertex> m_background;
    std::vector<pm::ImmediateVertex> m_legendBackground;
    PerfBlock m_timer;
};

// A new renderer, owned by the caller.
StatGraphRenderer* CreateStatGraphRenderer();
