#include "engine/util/debugrender.h"

#include <map>
#include <mutex>

namespace
{
struct Channel
{
    bool displayed = false;
    bool autoClear = true;
    std::vector<DebugRender::Text2D> texts;
    std::vector<DebugRender::Text3D> worldTexts;
    std::vector<DebugRender::Line3D> lines;
    std::vector<DebugRender::Triangle3D> triangles;

    void ClearItems()
    {
        texts.clear();
        worldTexts.clear();
        lines.clear();
        triangles.clear();
    }
};

std::mutex g_mutex;  // guards g_channels
std::map<std::string, Channel, std::less<>> g_channels;

Channel& Find(std::string_view name)
{
    auto it = g_channels.find(name);
    if (it == g_channels.end())
    {
        it = g_channels.emplace(std::string(name), Channel()).first;
    }
    return it->second;
}

// A shape for one of a channel's lists, dropped once it holds kMaxShapes.
template <class Shape>
void AddShape(std::string_view channel, std::vector<Shape> Channel::*list, const Shape& shape)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<Shape>& shapes = Find(channel).*list;
    if (shapes.size() < DebugRender::kMaxShapes)
    {
        shapes.push_back(shape);
    }
}

// A copy of one of a channel's lists; empty for a channel never drawn into.
template <class Shape>
std::vector<Shape> CopyShapes(std::string_view channel, std::vector<Shape> Channel::*list)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_channels.find(channel);
    return it != g_channels.end() ? it->second.*list : std::vector<Shape>();
}
}  // namespace

namespace DebugRender
{
void SetDisplay(std::string_view channel, bool displayed)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Find(channel).displayed = displayed;
}

bool IsDisplayed(std::string_view channel)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_channels.find(channel);
    return it != g_channels.end() && it->second.displayed;
}

void SetAutoClear(std::string_view channel, bool autoClear)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Find(channel).autoClear = autoClear;
}

void Clear(std::string_view channel)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Find(channel).ClearItems();
}

void Draw(std::string_view channel, const Text2D& text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Find(channel).texts.push_back(text);
}

std::vector<Text2D> GetTexts(std::string_view channel)
{
    return CopyShapes(channel, &Channel::texts);
}

void Draw(std::string_view channel, const Text3D& text)
{
    AddShape(channel, &Channel::worldTexts, text);
}

std::vector<Text3D> GetWorldTexts(std::string_view channel)
{
    return CopyShapes(channel, &Channel::worldTexts);
}

void Draw(std::string_view channel, const Line3D& line)
{
    AddShape(channel, &Channel::lines, line);
}

void Draw(std::string_view channel, const Triangle3D& triangle)
{
    AddShape(channel, &Channel::triangles, triangle);
}

std::vector<Line3D> GetLines(std::string_view channel)
{
    return CopyShapes(channel, &Channel::lines);
}

std::vector<Triangle3D> GetTriangles(std::string_view channel)
{
    return CopyShapes(channel, &Channel::triangles);
}

void EndFrame()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto& [name, channel] : g_channels)
    {
        if (channel.autoClear)
        {
            channel.ClearItems();
        }
    }
}
}  // namespace DebugRender
