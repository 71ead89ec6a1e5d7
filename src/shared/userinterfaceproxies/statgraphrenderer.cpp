/*
 * Draws the statistics graph and its legend as coloured vertices through the device's immediate
 * draw. The constructor prepares the geometry that stays the same; Render then sets the graph's
 * view, draws box, axes and a line strip for each enabled channel, puts the caller's view back and
 * adds the legend. Samples are read as a ring in which the write index marks the oldest entry. The
 * vertex lists are members, so their memory is reused from frame to frame.
 */
#include "shared/userinterfaceproxies/statgraphrenderer.h"

#include <cstdio>

#include "engine/localizer/localizer.h"
#include "engine/math/scalar.h"
#include "engine/prismel/device.h"
#include "shared/renderanim/renderanimkeys.h"
#include "shared/userinterfaceproxies/proxytextrenderer.h"

namespace
{
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBackground = 0xC0000000u;
constexpr size_t kLabelCharacters = 256;
constexpr float kLegendLeft = 0.75f;
constexpr float kLegendRight = 0.99f;
// Just under the graph, whose lower edge lies at 0.25 of the screen height.
constexpr float kLegendTop = 0.26f;

pm::ImmediateVertex MakeVertex(float x, float y, uint32_t colour)
{
    pm::ImmediateVertex v;
    v.x = x;
    v.y = y;
    v.colour = colour;
    return v;
}

// Uses the device without a null test; Render has made that test before any list is drawn. The
// count is passed separately because the sample list can be longer than the channel being drawn.
void DrawList(const std::vector<pm::ImmediateVertex>& vertices, int32_t primitiveCode, size_t count)
{
    pm::Device::Instance()->DrawImmediate(nullptr, ra::keys::kDefault, primitiveCode,
                                          vertices.data(), static_cast<int32_t>(count));
}

ProxyText LegendFormat()
{
    ProxyText format;
    format.horizontalAlignment = 1;
    format.paragraphFormat = 0;
    format.shadow = false;
    return format;
}
}  // namespace

StatGraphRenderer::StatGraphRenderer()
    : m_samples(StatGraph::kSampleCount), m_legendBackground(6), m_timer("StatGraphDisplay")
{
    m_axes = {MakeVertex(0.0f, 0.0f, kWhite), MakeVertex(0.0f, 1.0f, kWhite),
              MakeVertex(0.0f, 0.0f, kWhite), MakeVertex(1.0f, 0.0f, kWhite)};
    // Six ticks at heights 0, 0.2 up to 1, each reaching 0.025 to the left of the vertical axis.
    // They join the axes' line list as vertex pairs.
    for (int i = 0; i <= 5; ++i)
    {
        const float y = 0.2f * static_cast<float>(i);
        m_axes.push_back(MakeVertex(0.0f, y, kWhite));
        m_axes.push_back(MakeVertex(-0.025f, y, kWhite));
    }
    m_background = {MakeVertex(0.0f, 1.0f, kBackground), MakeVertex(1.0f, 1.0f, kBackground),
                    MakeVertex(1.0f, 0.0f, kBackground), MakeVertex(0.0f, 0.0f, kBackground),
                    MakeVertex(0.0f, 1.0f, kBackground), MakeVertex(1.0f, 0.0f, kBackground)};
}

StatGraphRenderer* CreateStatGraphRenderer()
{
    return new StatGraphRenderer();
}

pm::View StatGraphRenderer::MakeGraphView()
{
    pm::View view;
    // The last row holds the translation. With x and y scaled by 0.4 and moved by 0.5, x from 0 to
    // 1 becomes 0.5 to 0.9 in the -1 to 1 range, which is 75 to 95 % of the width.
    const float matrix[16] = {0.4f, 0.0f, 0.0f, 0.0f, 0.0f, 0.4f, 0.0f, 0.0f,
                              0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f, 0.0f, 1.0f};
    std::copy(matrix, matrix + 16, view.view);
    return view;
}

float StatGraphRenderer::CurrentValue(const StatGraph::Channel& channel)
{
    if (channel.displayAverage)
    {
        return channel.average;
    }
    if (channel.samples.empty())
    {
        return 0.0f;
    }
    // The newest sample sits just before the write index. With 4 samples, index 3 gives slot 2,
    // index 0 wraps to slot 3, and an index past the end, such as 9, also gives slot 3.
    const size_t newest = channel.writeIndex == 0 || channel.writeIndex > channel.samples.size()
                              ? channel.samples.size() - 1
                              : channel.writeIndex - 1;
    return channel.samples[newest];
}

void StatGraphRenderer::Render(const StatGraph::Channel* const* first,
                               const StatGraph::Channel* const* end, bool visible)
{
    pm::Device* device = pm::Device::Instance();
    if (!visible || device == nullptr)
    {
        return;
    }
    m_timer.Start();
    const pm::View saved = device->GetView();
    device->SetView(MakeGraphView());
    DrawList(m_background, pm::kPrimitiveTriangleList, m_background.size());
    DrawList(m_axes, pm::kPrimitiveLineList, m_axes.size());
    for (const StatGraph::Channel* const* it = first; it != end; ++it)
    {
        if ((*it)->enabled)
        {
            DrawChannel(**it);
        }
    }
    // The legend is laid out in screen fractions, not in the graph's unit square, so the saved
    // view must return first.
    device->SetView(saved);
    DrawLegend(first, end);
    m_timer.Stop();
}

size_t StatGraphRenderer::FillSampleVertices(const StatGraph::Channel& channel,
                                             std::vector<pm::ImmediateVertex>& out)
{
    const size_t n = channel.samples.size();
    if (out.size() < n)
    {
        out.resize(n);
    }
    // A maximum of 50 puts a sample of 25 at height 0.5. Nothing is clamped, so a sample above the
    // maximum rises out of the box.
    const float scale =
        channel.maximum < -0.000001f || channel.maximum > 0.000001f ? 1.0f / channel.maximum : 1.0f;
    // With 4 samples and write index 1 the slots are read in the order 1, 2, 3, 0. An index
    // outside the ring starts at slot 0.
    const size_t start = channel.writeIndex < n ? channel.writeIndex : 0;
    // The last vertex stays one step short of the right edge: 4 samples lie at 0, 0.25, 0.5 and
    // 0.75.
    const float step = n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;
    float x = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        out[i] = MakeVertex(x, channel.samples[(start + i) % n] * scale, channel.colour);
        x += step;
    }
    return n;
}

void StatGraphRenderer::DrawChannel(const StatGraph::Channel& channel)
{
    // A strip needs two vertices.
    const size_t n = FillSampleVertices(channel, m_samples);
    if (n >= 2)
    {
        DrawList(m_samples, pm::kPrimitiveLineStrip, n);
    }
}

void StatGraphRenderer::DrawLegend(const StatGraph::Channel* const* first,
                                   const StatGraph::Channel* const* end)
{
    ProxyTextRenderer* text = ProxyTextRenderer::Instance();
    if (text != nullptr)
    {
        text->BeginRender();
    }
    ProxyText format = LegendFormat();
    float enabled = 0.0f;
    for (const StatGraph::Channel* const* it = first; it != end; ++it)
    {
        enabled += (*it)->enabled ? 1.0f : 0.0f;
    }
    // The box is as tall as the number of enabled channels, counted beforehand because it must be
    // drawn beneath the text. Without a text service its height is 0.
    const float bottom =
        kLegendTop + (text != nullptr ? text->GetLinesHeight(format, enabled) : 0.0f);
    m_legendBackground = {MakeVertex(kLegendLeft, kLegendTop, kBackground),
                          MakeVertex(kLegendRight, kLegendTop, kBackground),
                          MakeVertex(kLegendRight, bottom, kBackground),
                          MakeVertex(kLegendLeft, kLegendTop, kBackground),
                          MakeVertex(kLegendRight, bottom, kBackground),
                          MakeVertex(kLegendLeft, bottom, kBackground)};
    DrawList(m_legendBackground, pm::kPrimitiveTriangleList, m_legendBackground.size());
    if (text == nullptr)
    {
        return;
    }
    // Counts drawn lines, not channels, so a disabled channel leaves no gap.
    float line = 0.0f;
    char16_t label[kLabelCharacters];
    for (const StatGraph::Channel* const* it = first; it != end; ++it)
    {
        const StatGraph::Channel& channel = **it;
        if (!channel.enabled)
        {
            continue;
        }
        char narrow[kLabelCharacters];
        // Adding 0.5 and flooring rounds halves upwards, 2.5 to 3 and -2.5 to -2, and leaves "%.f"
        // no fraction to round by its own rule. An overlong name is cut to fit the buffer.
        std::snprintf(narrow, sizeof(narrow), "%s (%.f/%.f)", channel.name.c_str(),
                      static_cast<double>(Math::FloorF(CurrentValue(channel) + 0.5f)),
                      static_cast<double>(Math::FloorF(channel.maximum + 0.5f)));
        if (!Localizer::String2LocString(label, kLabelCharacters, narrow))
        {
            label[0] = u'\0';
        }
        // The format only views the label buffer, which is overwritten for the next channel, so
        // each line is drawn before the loop goes on.
        format.text = label;
        format.left = 0.0f;
        format.right = kLegendRight;
        format.top = kLegendTop + text->GetLinesHeight(format, line);
        format.bottom = kLegendRight;
        format.colour = channel.colour;
        text->DrawText(format);
        line += 1.0f;
    }
    text->EndRender();
}
