#pragma once

// The records that the render device and its callers exchange: device list entries, display
// modes, the mode to set, the capability report, the frame statistics, vertex formats, the
// immediate vertex, the view and the draw item.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pm
{
// One display mode a device offers.
struct DisplayMode
{
    int32_t width = 0;
    int32_t height = 0;
    uint8_t bitsPerPixel = 0;
};

// (name, value) pairs that the device inspection fills and the set-up takes.
using DeviceOptionList = std::vector<std::pair<std::string, std::string>>;

// An entry of the device list.
struct DeviceInfo
{
    std::string name;
    std::string description;
    std::vector<DisplayMode> modes;
    int32_t maxAntiAliasing = 0;  // highest anti-aliasing level
    bool isGL = false;            // the GL adapter (else a null adapter of the hardware table)
};

// What the device can carry. The capability levels and the feature flags are the renderer's
// own scale; callers only compare them.
struct DeviceCaps
{
    std::string deviceName;
    int32_t videoMemoryMB = 0;
    int32_t capabilityLevelA = 0;
    int32_t capabilityLevelB = 0;
    uint32_t featureFlags = 0;
};

// Surface flags of a mode: bits 0 to 3, all of which the program sets.
inline constexpr uint8_t kSurfaceFlagsAll = 0x0F;
// Display flags of a mode.
inline constexpr uint8_t kDisplayWindowed = 0x01;
inline constexpr uint8_t kDisplayVSync = 0x02;

// The mode to set: in full screen one of the device's modes with its bits per pixel; in a
// window any size of at least 1 x 1 (bits per pixel 0: the desktop's).
struct ModeSettings
{
    int32_t width = 0;
    int32_t height = 0;
    uint8_t bitsPerPixel = 0;
    uint8_t antiAliasing = 0;
    uint8_t surfaceFlags = 0;
    uint8_t displayFlags = 0;
    // Display intervals a second under vertical sync; 0 or less for the usual 60.
    int32_t refreshRate = 0;

    bool IsWindowed() const { return (displayFlags & kDisplayWindowed) != 0; }
    bool IsVSync() const { return (displayFlags & kDisplayVSync) != 0; }
};

inline constexpr int32_t kDefaultRefreshRate = 60;

// What to clear at the start of a frame.
inline constexpr uint32_t kClearColour = 0x1;
inline constexpr uint32_t kClearDepth = 0x2;
inline constexpr uint32_t kClearStencil = 0x4;

// A clear of the frame, as given: what (kClear... bits), colour (0xAARRGGBB), depth, stencil.
struct ClearValues
{
    uint32_t what = 0;
    uint32_t colour = 0;
    float depth = 0.0f;
    uint32_t stencil = 0;
};

// Per-frame drawing figures.
struct RenderStats
{
    int32_t triangles = 0;
    int32_t textureChanges = 0;
    int32_t vertices = 0;
    int32_t dynamicVertices = 0;
    int32_t skinnedVertices = 0;
};

// How often the device was asked to do the work that draws nothing on the null device.
struct DeviceCallCounts
{
    int32_t scenes = 0;
    int32_t clears = 0;
    int32_t presents = 0;
    int32_t failedPresents = 0;
    int32_t recoveries = 0;
    int32_t refreshes = 0;
    int32_t preparations = 0;
    int32_t modeChanges = 0;
    // Presents that waited for the next display interval (vertical sync).
    int32_t vsyncWaits = 0;
    // Resources made (all back ends keep a CPU copy of each).
    int32_t texturesCreated = 0;
    int32_t vertexBuffersCreated = 0;
    int32_t indexBuffersCreated = 0;
    // Draws accepted, and the vertices (immediate) or indices/vertices (draw items) they drew.
    int32_t immediateDraws = 0;
    int32_t immediateVertices = 0;
    int32_t drawItems = 0;
    int32_t drawItemElements = 0;
    // Draws refused (bad arguments, a missing shader or technique, no usable device).
    int32_t refusedDraws = 0;
    int32_t viewChanges = 0;
    int32_t screenGrabs = 0;
};

// Vertex element kinds: 0 to 23. Kinds 8 to 23 are texture coordinate sets 0 to 15.
inline constexpr int32_t kElementPosition = 0;
inline constexpr int32_t kElementBlendIndices = 1;
inline constexpr int32_t kElementBlendWeights = 2;
inline constexpr int32_t kElementNormal = 3;
inline constexpr int32_t kElementDiffuse = 6;
inline constexpr int32_t kElementTexCoord0 = 8;
inline constexpr int32_t kElementKindCount = 24;

// Vertex data types and their size in a vertex: 0 a 32-bit value, 1 a float, 2 four bytes
// (a colour 0xAARRGGBB, or packed bytes), 3/4/5 two/three/four floats, 13 to 15 a 32-bit
// value, 16 two 32-bit values. Other codes hold nothing (size 0) and are refused.
inline constexpr int32_t kDataUInt32 = 0;
inline constexpr int32_t kDataFloat1 = 1;
inline constexpr int32_t kDataBytes4 = 2;
inline constexpr int32_t kDataFloat2 = 3;
inline constexpr int32_t kDataFloat3 = 4;
inline constexpr int32_t kDataFloat4 = 5;
inline constexpr int32_t kDataUInt32Pair = 16;
int32_t GetDataTypeSize(int32_t dataType);

// One element of a vertex format. `index` tells apart two elements of the same kind (0 for
// the first); a format holds each (kind, index) pair at most once.
struct VertexElement
{
    int32_t kind = 0;
    int32_t dataType = 0;
    int32_t index = 0;
};

// The GL vertex attribute location of an element of index 0: position 0, diffuse colour 1,
// texture coordinates 0 at 2, normal 3 (the locations every shader program declares), blend
// indices 4, blend weights 5, texture coordinates 1 to 7 at 6 to 12; -1 (not bound) otherwise.
int32_t GetAttributeLocation(const VertexElement& element);

// The vertex of the immediate draws: position, colour 0xAARRGGBB, texture coordinates.
// Bound as elements 0 (three floats), 6 (four bytes) and 8 (two floats).
struct ImmediateVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t colour = 0;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(ImmediateVertex) == 24, "the immediate vertex is 24 bytes");
static_assert(offsetof(ImmediateVertex, colour) == 12 && offsetof(ImmediateVertex, u) == 16);

// Primitive codes of the draws.
inline constexpr int32_t kPrimitivePointList = 0;
inline constexpr int32_t kPrimitiveLineList = 1;
inline constexpr int32_t kPrimitiveLineStrip = 2;
inline constexpr int32_t kPrimitiveTriangleList = 3;
// Whether a primitive code is known and the count of vertices (or indices) draws whole
// primitives of it: points any, line lists even, strips none or two and more, triangles
// a multiple of three.
bool IsValidPrimitiveCount(int32_t primitiveCode, int32_t count);

// The view: view and projection matrices, row-major for row vectors (a point p is drawn at
// p * world * view * projection), and the viewport in pixels of the frame: x, y of its top
// left corner from the top left of the frame, width, height. The projection maps depth to
// 0 (near) .. 1 (far) and y up, as the GL back end sets the clip control.
struct View
{
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t viewport[4] = {0, 0, 0, 0};  // a width or height of 0: the whole frame
};

// Kinds passed to the mode callbacks.
inline constexpr int32_t kModeChangeBefore = 3;
inline constexpr int32_t kModeChangeAfter = 4;
}  // namespace pm
