#pragma once

// Debug-render channels: named layers of debug drawing (texts on the screen, lines and
// triangles in the world) that a
// developer display fills and the renderer shows while the channel is displayed. A channel
// with auto-clear on (the default) is emptied by EndFrame; one without keeps its items until
// it is cleared. Headless, the items are only kept, so that callers can be checked; a channel
// keeps at most kMaxShapes lines, as many triangles and as many texts in the world, further
// ones are dropped.
// Thread-safe.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"

namespace DebugRender
{
constexpr size_t kMaxShapes = 65536;

// A text at (x, y) as fractions of the screen, in 0xAARRGGBB.
struct Text2D
{
    float x = 0.0f;
    float y = 0.0f;
    std::string text;
    uint32_t colour = 0xFFFFFFFFu;
};

// A text at a point of the world, in 0xAARRGGBB.
struct Text3D
{
    Math::Vector3f position;
    std::string text;
    uint32_t colour = 0xFFFFFFFFu;
};

// A line and a filled triangle in the world, in 0xAARRGGBB.
struct Line3D
{
    Math::Vector3f from;
    Math::Vector3f to;
    uint32_t colour = 0xFFFFFFFFu;
};
struct Triangle3D
{
    Math::Vector3f corners[3];
    uint32_t colour = 0xFFFFFFFFu;
};

void SetDisplay(std::string_view channel, bool displayed);
bool IsDisplayed(std::string_view channel);
void SetAutoClear(std::string_view channel, bool autoClear);
void Clear(std::string_view channel);
void Draw(std::string_view channel, const Text2D& text);
std::vector<Text2D> GetTexts(std::string_view channel);
void Draw(std::string_view channel, const Text3D& text);
std::vector<Text3D> GetWorldTexts(std::string_view channel);
void Draw(std::string_view channel, const Line3D& line);
void Draw(std::string_view channel, const Triangle3D& triangle);
std::vector<Line3D> GetLines(std::string_view channel);
std::vector<Triangle3D> GetTriangles(std::string_view channel);
// The end of a rendered frame: channels with auto-clear are emptied.
void EndFrame();
}  // namespace DebugRender
