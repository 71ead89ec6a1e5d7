/*
 * Runs the stat graph renderer on a 64 by 64 test device and judges it by what it submits: the
 * device's immediate draw and vertex counters, and the labels collected by the text recorder. The
 * fixture opens a scene before it creates the renderer and takes both down in reverse order. The
 * tests hand channels to the fixture's Render, which returns the draws of that one call. The last
 * test also calls the static vertex filler directly and then finds its vertex count again in a
 * full render.
 */
#include "shared/userinterfaceproxies/statgraphrenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/prismel/device.h"
#include "proxytextrecorder.h"
#include "support/renderdevice.h"

namespace
{
// The samples act as a ring in which writeIndex marks the oldest entry and the one before it the
// newest. The index is stored unchecked; LegendValues passes one equal to the sample count.
StatGraph::Channel MakeChannel(const char* name, std::vector<float> samples, size_t writeIndex,
                               float maximum)
{
    StatGraph::Channel channel;
    channel.name = name;
    channel.enabled = true;
    channel.colour = 0xFF00FF00u;
    channel.samples = std::move(samples);
    channel.writeIndex = writeIndex;
    channel.maximum = maximum;
    return channel;
}

class StatGraphRendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        // A failed assertion here skips the test body, but TearDown still runs, possibly without a
        // device or renderer.
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
        ASSERT_TRUE(pm::Device::Instance()->BeginScene());
        m_renderer.reset(CreateStatGraphRenderer());
    }
    void TearDown() override
    {
        // The renderer goes first, while the device and scene it was created under still exist.
        m_renderer.reset();
        if (pm::Device::Instance() != nullptr)
        {
            pm::Device::Instance()->EndScene();
        }
        testsupport::StopTestDevice();
    }

    // Renders the channels; the draws it made.
    int32_t Render(const std::vector<const StatGraph::Channel*>& channels, bool visible)
    {
        // The device's counter keeps running across calls, so the difference is taken.
        // DrawsPerEnabledChannel relies on this when it renders twice.
        const int32_t before = pm::Device::Instance()->GetCallCounts().immediateDraws;
        m_renderer->Render(channels.data(), channels.data() + channels.size(), visible);
        return pm::Device::Instance()->GetCallCounts().immediateDraws - before;
    }

    std::unique_ptr<StatGraphRenderer> m_renderer;
    testsupport::ProxyTextRecorder m_text;
};

TEST_F(StatGraphRendererTest, HiddenDrawsNothingAndTimesNothing)
{
    // The channel is enabled and has samples, so only the visible flag can be what suppresses the
    // draws.
    const StatGraph::Channel channel = MakeChannel("fps", {1, 2}, 0, 2);
    EXPECT_EQ(Render({&channel}, false), 0);
    EXPECT_EQ(m_renderer->GetTimer().GetCount(), 0u);
    EXPECT_TRUE(m_text.drawn.empty());
}

// Background, axes and a legend box of zero height without enabled channels; one more draw and
// one label per enabled channel. The graph view is restored afterwards.
TEST_F(StatGraphRendererTest, DrawsPerEnabledChannel)
{
    EXPECT_EQ(Render({}, true), 3);
    EXPECT_EQ(m_renderer->GetTimer().GetCount(), 1u);
    EXPECT_EQ(m_text.brackets, 0);

    StatGraph::Channel off = MakeChannel("off", {1}, 0, 1);
    off.enabled = false;
    const StatGraph::Channel a = MakeChannel("a", {1, 2, 3}, 1, 3);
    const StatGraph::Channel b = MakeChannel("b", {4, 4}, 0, 4);
    // Three fixed draws plus one each for a and b make 5. The disabled channel sits between them
    // to show that it takes up no legend row: b's label is exactly one line height below a's.
    EXPECT_EQ(Render({&a, &off, &b}, true), 5);
    ASSERT_EQ(m_text.drawn.size(), 2u);
    EXPECT_EQ(m_text.drawn[0].format.horizontalAlignment, 1);
    EXPECT_FLOAT_EQ(m_text.drawn[0].format.right, 0.99f);
    EXPECT_FLOAT_EQ(m_text.drawn[0].format.top, 0.26f);
    EXPECT_FLOAT_EQ(m_text.drawn[1].format.top, 0.26f + m_text.kLineHeight);
    EXPECT_EQ(m_text.drawn[1].format.colour, 0xFF00FF00u);
    // Entries 0 and 12 are 1 and 0 in an identity matrix, so a scale or shift left over from the
    // graph would show here.
    const float* view = pm::Device::Instance()->GetViewMatrix();
    EXPECT_EQ(view[0], 1.0f);
    EXPECT_EQ(view[12], 0.0f);
}

// The legend shows the newest sample (the buffer's last when the write index is 0) or the
// average, rounded half up, with the rounded maximum.
TEST_F(StatGraphRendererTest, LegendValues)
{
    // In the first case index 0 wraps to the last sample, 2.5, which rounds to 3 like the maximum.
    // In the second, index 1 points back to sample 0, and 2.4 rounds to 2. In the third the
    // average 3.5 rounds to 4 and the samples play no part.
    const struct
    {
        std::vector<float> samples;
        size_t writeIndex;
        float maximum;
        bool average;
        const char16_t* label;
    } cases[] = {
        {{1, 2, 2.5f}, 0, 2.5f, false, u"c (3/3)"},
        {{2.4f, 9, 7}, 1, 2.4f, false, u"c (2/2)"},
        {{5, 6}, 2, 0, true, u"c (4/0)"},
    };
    for (const auto& c : cases)
    {
        // The recorder keeps collecting across renders, and the size check below expects the label
        // of this case alone.
        m_text.drawn.clear();
        StatGraph::Channel channel = MakeChannel("c", c.samples, c.writeIndex, c.maximum);
        channel.displayAverage = c.average;
        // Set in each case, so the first two also show that the average is ignored unless
        // displayAverage is on.
        channel.average = 3.5f;
        Render({&channel}, true);
        ASSERT_EQ(m_text.drawn.size(), 1u);
        EXPECT_EQ(m_text.drawn[0].text, c.label);
    }
}

// Samples run oldest first from the write index, scaled by the maximum or unscaled for a
// maximum of 0; a channel of more than 50 samples is drawn whole.
TEST_F(StatGraphRendererTest, SampleVertices)
{
    std::vector<pm::ImmediateVertex> out;
    const StatGraph::Channel scaled = MakeChannel("s", {1, 2, 3, 4}, 1, 4);
    ASSERT_EQ(StatGraphRenderer::FillSampleVertices(scaled, out), 4u);
    // From index 1 the order is 2, 3, 4, 1, and dividing by the maximum 4 gives these heights.
    const float ys[] = {0.5f, 0.75f, 1.0f, 0.25f};
    for (size_t i = 0; i < 4; ++i)
    {
        // The step is one over the sample count, so four samples end at 0.75 and not at 1.
        EXPECT_FLOAT_EQ(out[i].x, 0.25f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(out[i].y, ys[i]);
        EXPECT_EQ(out[i].colour, 0xFF00FF00u);
    }
    const StatGraph::Channel unscaled = MakeChannel("u", {3, 5}, 0, 0);
    StatGraphRenderer::FillSampleVertices(unscaled, out);
    // The vector still held the four scaled vertices, so finding 5 at position 1 shows that
    // filling starts over and does not append.
    EXPECT_FLOAT_EQ(out[1].y, 5.0f);

    const StatGraph::Channel wide = MakeChannel("w", std::vector<float>(80, 1.0f), 79, 1);
    EXPECT_EQ(StatGraphRenderer::FillSampleVertices(wide, out), 80u);
    const int32_t vertices = pm::Device::Instance()->GetCallCounts().immediateVertices;
    // One enabled channel: its 80 samples add 80 vertices, and the other 28 belong to the
    // background, the axes and the legend box.
    Render({&wide}, true);
    EXPECT_EQ(pm::Device::Instance()->GetCallCounts().immediateVertices - vertices,
              6 + 16 + 80 + 6);
}
}  // namespace
