#pragma once

// Off-screen drawing on the render device: render targets (colour surfaces), depth-stencil
// surfaces, render textures (a texture with its colour or depth surface, for shadow maps,
// the world scene's copy and the minimap), the stencil state of the stencil passes, the
// device events and the per-shader pixel statistics. Both back ends make them: GL as
// framebuffer attachments (formats in docs/design/rendering.md), null as CPU records whose
// operations are counted. Made, bound and released on the main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/util/dictionary.h"

namespace pm
{
class Texture;

// Surface and render-texture format codes.
inline constexpr int32_t kSurfaceRGBA8 = 0;
inline constexpr int32_t kSurfaceRGBA8Texture = 1;
inline constexpr int32_t kSurfaceRGBA16F = 3;
inline constexpr int32_t kSurfaceDepth = 4;
inline constexpr int32_t kSurfaceR32F = 5;
inline constexpr int32_t kSurfaceRGBA16FTexture = 6;
inline constexpr int32_t kSurfaceD24S8 = 10;
inline constexpr int32_t kSurfaceD16 = 11;
inline constexpr int32_t kSurfaceNone = 13;

// What a format is asked about in IsSurfaceFormatSupported.
enum class SurfaceUse : int32_t
{
    kRenderTarget = 0,   // a colour surface
    kRenderTexture = 1,  // a colour texture drawn into
    kDepthTexture = 2,   // a depth texture sampled with compare mode
    kDepthStencil = 3,   // a depth-stencil surface
};

// Device events a callback can be registered for.
inline constexpr int32_t kDeviceEventShutdown = 1;
inline constexpr int32_t kDeviceEventModeBefore = 3;
inline constexpr int32_t kDeviceEventModeAfter = 4;

// A surface the device draws into: a colour target, a depth-stencil surface, or the colour
// or depth surface of a render texture. The device's own frame has two (GetFrameSurface,
// GetFrameDepthStencil) that it owns.
class RenderSurface
{
public:
    RenderSurface(const RenderSurface&) = delete;
    RenderSurface& operator=(const RenderSurface&) = delete;
    ~RenderSurface();

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetFormat() const { return m_format; }
    bool IsMultisampled() const { return m_multisample; }
    bool IsDepth() const { return m_depth; }
    Dictionary::Key GetName() const { return m_name; }
    // The device that made it (its serial); a surface of a stopped device binds nothing.
    uint64_t GetDeviceSerial() const { return m_deviceSerial; }

private:
    friend class Device;
    friend class GLBackend;
    RenderSurface() = default;

    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_format = kSurfaceRGBA8;
    bool m_multisample = false;
    bool m_depth = false;
    Dictionary::Key m_name;
    uint64_t m_deviceSerial = 0;
    uint32_t m_glName = 0;        // renderbuffer, or the render texture's texture (GL); 0 on null
    uint32_t m_glGeneration = 0;  // the context generation that made m_glName
    void* m_owner = nullptr;      // the render texture whose surface it is, or null
    bool m_frame = false;         // one of the device's own frame surfaces
};

// A texture that is drawn into: its colour surface (colour formats) or depth surface (depth
// formats, sampled with compare mode "less or equal" as a shadow map), and the texture the
// shaders sample (a texture global set to GetTexture()).
class RenderTexture
{
public:
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;
    ~RenderTexture();

    const Texture* GetTexture() const { return m_texture.get(); }
    RenderSurface* GetSurface() { return m_surface.get(); }
    const RenderSurface* GetSurface() const { return m_surface.get(); }
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    int32_t GetFormat() const;
    bool IsDepth() const;

private:
    friend class Device;
    friend class GLBackend;
    RenderTexture() = default;

    std::unique_ptr<Texture> m_texture;
    std::unique_ptr<RenderSurface> m_surface;
};

struct RenderTargetDesc
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = kSurfaceRGBA8;
    bool multisample = false;
    Dictionary::Key name;
};

struct RenderTextureDesc
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = kSurfaceRGBA8Texture;
    int32_t levels = 1;
    // A depth format (4, 10, 11) makes a depth texture with compare mode.
    std::string name;
};

// The stencil state of a draw; the default is stencil off. The stencil colour passes set
// theirs from their technique (the manifest's "stencil" entries).
struct StencilState
{
    bool enabled = false;
    int32_t compare = 7;  // 0 never, 1 less, 2 equal, 3 less-equal, 4 greater, 5 not-equal,
                          // 6 greater-equal, 7 always
    uint32_t reference = 0;
    uint32_t readMask = 0xFFu;
    uint32_t writeMask = 0xFFu;
    int32_t failOp = 0;  // 0 keep, 1 zero, 2 replace, 3 increment, 4 decrement, 5 invert
    int32_t depthFailOp = 0;
    int32_t passOp = 0;
};

// The pixels one shader drew between the begin and end of a statistics block.
struct ShaderPixelCount
{
    std::string shader;
    uint32_t pixels = 0;
};

// Counts of the off-screen operations (both back ends; the null device only counts).
struct SurfaceCallCounts
{
    int32_t renderTargetsCreated = 0;
    int32_t renderTexturesCreated = 0;
    int32_t depthStencilsCreated = 0;
    int32_t targetBinds = 0;
    int32_t resolves = 0;
    int32_t stencilStates = 0;
    int32_t wireframeChanges = 0;
    int32_t statisticsBlocks = 0;
    int32_t eventsSent = 0;
};
}  // namespace pm
