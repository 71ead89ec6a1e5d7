#pragma once

// Debug drawing: any code, on any thread, draws diagnostic shapes and texts into named debug
// frames; the registered DebugRenderProxy keeps them and draws the displayed frames. Frame
// names are cut to 31 characters. Until a proxy is registered (and after it is unregistered)
// the calls go to a recording proxy of this library (DebugRenderFrames), which keeps
// everything and draws nothing, so that callers can be checked headless.
// Colours are 0xAARRGGBB. 2D positions are fractions of the screen (0..1, y down).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"

class DebugRenderProxy;

namespace DebugRender
{
// The frame most debug drawing of the program goes into.
inline constexpr const char* GlobalFrame = "global";

struct Position2D
{
    float x = 0.0f;
    float y = 0.0f;
};

// Records, field order as the proxy keeps them.
struct Point2D
{
    float x = 0.0f;
    float y = 0.0f;
    uint32_t colour = 0xFFFFFFFFu;
};
struct Line2D
{
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    uint32_t colour = 0xFFFFFFFFu;
};
struct Tri2D
{
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    uint32_t colour = 0xFFFFFFFFu;
};
// Stored as four 2D lines.
struct Rect2D
{
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    uint32_t colour = 0xFFFFFFFFu;
};
// Stored as sixteen 2D lines.
struct Ellipse2D
{
    float x = 0.0f;
    float y = 0.0f;
    float radiusX = 0.0f;
    float radiusY = 0.0f;
    uint32_t colour = 0xFFFFFFFFu;
};
// Stored as two 2D triangles (filled) or four 2D lines.
struct Quad2D
{
    Position2D corners[4];
    uint32_t colour = 0xFFFFFFFFu;
    bool filled = false;
};
// The text is copied when drawn.
struct Text2D
{
    float x = 0.0f;
    float y = 0.0f;
    const char* text = "";
    uint32_t colour = 0xFFFFFFFFu;
};
struct Point
{
    Math::Vector3f position;
    uint32_t colour = 0xFFFFFFFFu;
};
struct Line
{
    Math::Vector3f from;
    Math::Vector3f to;
    uint32_t colour = 0xFFFFFFFFu;
};
struct Tri
{
    Math::Vector3f corners[3];
    uint32_t colour = 0xFFFFFFFFu;
};
// Stored as sixteen lines in the horizontal (x, z) plane of the centre.
struct Circle
{
    Math::Vector3f centre;
    float radius = 0.0f;
    uint32_t colour = 0xFFFFFFFFu;
};
// Stored as sixteen lines around the axis (of unit length).
struct AxisCircle
{
    Math::Vector3f centre;
    Math::Vector3f axis;
    float radius = 0.0f;
    uint32_t colour = 0xFFFFFFFFu;
};
// corners 0..3 one face in order, 4..7 the opposite one, i joined to i + 4. Stored as twelve
// triangles (filled) or twelve lines.
struct Cube
{
    Math::Vector3f corners[8];
    uint32_t colour = 0xFFFFFFFFu;
    bool filled = false;
};
// A square of 2 halfSize across, normal to `normal` at `distance` along it, placed by the
// transform; stored as four triangles, two facing front, two back.
struct Plane
{
    float halfSize = 0.0f;
    Math::Vector3f normal;
    float distance = 0.0f;
    uint32_t frontColour = 0xFFFFFFFFu;
    uint32_t backColour = 0xFFFFFFFFu;
    Math::Matrix43f transform = Math::Matrix43f::Identity();
};
// Drawn as a disc facing the camera.
struct Sphere
{
    Math::Vector3f centre;
    float radius = 0.0f;
    uint32_t colour = 0xFFFFFFFFu;
};
// Triangles over positions (three floats each) by 16-bit indices, three per triangle.
struct MeshData
{
    const float* positions = nullptr;
    int32_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    int32_t indexCount = 0;
};
// The mesh is kept by pointer: it must live until the frame is cleared.
struct Mesh
{
    const MeshData* mesh = nullptr;
    uint32_t colour = 0xFFFFFFFFu;
    Math::Matrix43f transform = Math::Matrix43f::Identity();
};
// The text is copied when drawn.
struct Text3D
{
    Math::Vector3f position;
    const char* text = "";
    uint32_t colour = 0xFFFFFFFFu;
};

// The proxy (not owned); Unregister of a proxy that is not the registered one does nothing.
void Register(DebugRenderProxy* proxy);
void Unregister(DebugRenderProxy* proxy);
// The registered proxy, or the recording one.
DebugRenderProxy& GetProxy();

void Draw(const Point2D& record, std::string_view frame);
void Draw(const Line2D& record, std::string_view frame);
void Draw(const Tri2D& record, std::string_view frame);
void Draw(const Rect2D& record, std::string_view frame);
void Draw(const Ellipse2D& record, std::string_view frame);
void Draw(const Quad2D& record, std::string_view frame);
void Draw(const Text2D& record, std::string_view frame);
void Draw(const Point& record, std::string_view frame);
void Draw(const Line& record, std::string_view frame);
void Draw(const Tri& record, std::string_view frame);
void Draw(const Circle& record, std::string_view frame);
void Draw(const AxisCircle& record, std::string_view frame);
void Draw(const Cube& record, std::string_view frame);
void Draw(const Plane& record, std::string_view frame);
void Draw(const Sphere& record, std::string_view frame);
void Draw(const Mesh& record, std::string_view frame);
void Draw(const Text3D& record, std::string_view frame);

void SetDisplay(std::string_view frame, bool display);
bool GetDisplay(std::string_view frame);
void SetAutoClear(std::string_view frame, bool autoClear);
void SetAlwaysInFront(std::string_view frame, bool alwaysInFront);
void Clear(std::string_view frame);

// The render pass of the displayed frames with that pass flag: the program draws pass false
// inside its scene; OnFrame then empties the auto-cleared frames of clear group false.
void Render(bool pass);
void OnFrame();

// What the recording proxy keeps (empty when another proxy is registered): for tests.
struct StoredText2D
{
    float x = 0.0f;
    float y = 0.0f;
    std::string text;
    uint32_t colour = 0;
};
struct StoredText3D
{
    Math::Vector3f position;
    std::string text;
    uint32_t colour = 0;
};
std::vector<Line> GetLines(std::string_view frame);
std::vector<Tri> GetTris(std::string_view frame);
std::vector<StoredText2D> GetTexts(std::string_view frame);
std::vector<StoredText3D> GetWorldTexts(std::string_view frame);
}  // namespace DebugRender
