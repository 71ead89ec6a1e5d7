#pragma once

// The render device. It reports the adapters, modes and capabilities of the hardware table
// (nullhardware.h), keeps the mode, gamma and threading settings it is given, and makes
// textures, vertex and index sets and draws them. Two back ends stand behind it:
// - null (the default): nothing is drawn; every resource is a CPU copy and every operation is
//   counted (GetCallCounts), so tests and servers run without a GPU;
// - GL, chosen by the option ("render", "gl") given to InspectDevices and Setup: an OpenGL 4.5
//   core context through EGL, off screen, drawing into a colour (RGBA8) and depth/stencil
//   (24/8) frame of the mode's size that GrabScreen reads back. Its adapter is listed by the
//   GL renderer's name; when EGL cannot start, InspectDevices leaves it out with one trace.
// Under vertical sync (a mode with kDisplayVSync) a present waits for the next display
// interval, as a real display's would, so a frame loop that presents runs at the display's rate
// and idles in between; without it a present returns at once. A device that a driver reports
// lost (MarkLost) fails its presents and scenes until it recovers or a mode is set.
//
// Life: InspectDevices fills the device list; Setup starts the device on one of its entries
// (Instance is null before and after); Shutdown stops it. The list, the start, the settings and
// every draw belong to the main thread, the GL context's thread. Instance, Refresh, the call
// counts and the making and locking of resources may be used from any thread: resources keep
// a CPU copy under a lock (vertex and index sets: GetResourceMutex; textures: their own) that
// the context thread turns into GL objects at first use. Scenes and draws of a device that is not
// usable answer false; no GL error is left behind.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/prismel/devicetypes.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/nullhardware.h"
#include "engine/prismel/rendersurface.h"
#include "engine/prismel/texture.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/dictionary.h"

namespace RunTimeStruct
{
class Buffer;
}

namespace pm
{
class OcclusionQuery;
class Shader;
class SimpleShader;
class GLBackend;

// One draw handed over by a sorted draw list: drawn at once, in the order submitted. The
// vertices are drawn with the shader's technique and its parameter blocks (any may be null):
// the material's and the instance's values of the shader's variables, and two blocks laid out
// by their own layouts, bound whole: the skinning palette and the object lighting. On GL the
// lighting is the uniform block "Lighting" (std140); the palette is the uniform block "Palette"
// (std140) or, for the model programs, the storage block "Palette" holding the buffer's bytes as
// they are in memory (a Math::Matrix43f, twelve floats, a bone). A palette that is null, not
// set up or empty (a mesh without bones) reads one identity bone there. With indices, `first`
// and `count` select indices, else vertices. docs/formats/shaders.md gives the programs.
struct DrawItem
{
    uint32_t sortKey[4] = {0, 0, 0, 0};
    const Shader* shader = nullptr;
    Dictionary::Key technique;
    const VertexBuffer* vertices = nullptr;
    const IndexBuffer* indices = nullptr;
    int32_t primitiveCode = kPrimitiveTriangleList;
    int32_t first = 0;
    int32_t count = 0;
    const RunTimeStruct::Buffer* materialBlock = nullptr;
    const RunTimeStruct::Buffer* instanceBlock = nullptr;
    const RunTimeStruct::Buffer* paletteBlock = nullptr;
    const RunTimeStruct::Buffer* lightingBlock = nullptr;
};

class Device
{
public:
    // Device list
    // Fills the device list from the hardware table and the option pairs that Setup takes;
    // false (and an empty list) when the hardware cannot be inspected. With the pair
    // ("render", "gl") among the options given, the GL adapter comes first in the list when EGL
    // starts (its name the GL renderer's); the pairs are kept and handed back with the
    // inspection's own.
    static bool InspectDevices(DeviceOptionList& options);
    static const std::vector<DeviceInfo>& GetDeviceList();
    // Why the last inspection that asked for GL left the GL adapter out (EGL's error); empty
    // when it was listed or not asked for.
    static const std::string& GetGLUnavailableReason();

    // Start and stop
    // Starts the device on an entry of the device list (found by name, ignoring case) with
    // the shader folder and the shader option (0, 1 or 2). False, with a trace, when it is
    // not in the list, the folder is empty, the option is out of range, a device runs
    // already or the adapter fails to start. The GL adapter makes its context current on the
    // calling thread, which becomes the context thread.
    static bool Setup(const DeviceInfo& device, const char* shaderFolder,
                      const DeviceOptionList& options, int32_t shaderOption);
    // Stops the device (GL: on the context thread); GL objects of its context are gone with it
    // and resources still alive make theirs afresh under the next context. The EGL display is
    // kept for the next start.
    static void Shutdown();
    // The running device; null when none runs.
    static Device* Instance();
    // Guards the CPU copies of device resources (see the resource classes).
    static std::recursive_mutex& GetResourceMutex();

    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    ~Device();

    // Display modes
    bool GetDesktopMode(int32_t& width, int32_t& height) const;
    // Whether a surface of the kind can be multisampled at the level (level 0: always).
    bool TestMultisampling(int32_t surfaceKind, int32_t level, bool windowed) const;
    // Sets the mode (see ModeSettings); false and no change for a size below 1 x 1 or above
    // kMaxFrameSide, a full-screen size or depth the device does not offer, a refused size,
    // or an anti-aliasing level above the device's or failing its multisampling test. A mode
    // set also recovers a lost device. The mode callbacks hear kind 3 before the change and
    // kind 4 after it (only for a mode that is set); on GL the frame is made at the new size.
    bool SetMode(const ModeSettings& mode);
    static constexpr int32_t kMaxFrameSide = 8192;
    bool HasMode() const { return m_hasMode; }
    const ModeSettings& GetMode() const { return m_mode; }
    // Prepares the device's mode-dependent surfaces (counted).
    void PrepareModeTargets();
    // Callbacks for mode changes, called with kModeChangeBefore / kModeChangeAfter on the
    // thread that sets the mode; the id (from 1) removes it. A callback may not add or remove
    // callbacks.
    int32_t AddModeCallback(std::function<void(int32_t kind)> callback);
    void RemoveModeCallback(int32_t id);

    // Settings
    // False and no change for a gamma that is not a positive finite number.
    bool SetGamma(float gamma);
    float GetGamma() const { return m_gamma; }
    void SetMultithreaded(bool multithreaded) { m_multithreaded = multithreaded; }
    bool IsMultithreaded() const { return m_multithreaded; }
    const DeviceInfo& GetDeviceInfo() const { return m_adapter.info; }
    const DeviceCaps& GetCaps() const { return m_adapter.caps; }
    int32_t GetShaderOption() const { return m_shaderOption; }
    const std::string& GetShaderFolder() const { return m_shaderFolder; }
    const DeviceOptionList& GetSetupOptions() const { return m_setupOptions; }
    // The GL back end runs this device.
    bool IsGL() const;
    // The GL renderer's name on GL ("llvmpipe ..."); the adapter's name on null.
    const std::string& GetRendererName() const { return m_rendererName; }

    // Frame
    // A mode is set and the device is not lost.
    bool IsUsable() const;
    // False while not usable or inside a scene.
    bool BeginScene();
    // Inside a scene only; counted, and the values kept. On GL it clears the whole frame.
    void Clear(uint32_t what, uint32_t colour, float depth, uint32_t stencil);
    const ClearValues& GetLastClear() const { return m_lastClear; }
    void EndScene();
    // False while not usable; a failed present is counted. Under vertical sync it first waits
    // for the next display interval (intervals counted from the mode set).
    bool Present();
    // Brings a lost device back; true when it is usable afterwards.
    bool Recover();
    // The renderer's refresh between loads.
    void Refresh();
    const RenderStats& GetRenderStats() const { return m_renderStats; }
    DeviceCallCounts GetCallCounts() const;

    // Textures (devicetextures.cpp)
    // Whether the device makes such a texture for the usage (0, 1 or 3) and can keep it in its
    // memory: a valid format (IsValidTextureFormat) within the back end's limits.
    bool IsFormatSupported(const Texture::Format& format, int32_t usage) const;
    // Null for a format beyond the limits (IsValidTextureFormat) or a usage not 0, 1 or 3.
    std::unique_ptr<Texture> CreateTexture(const Texture::Format& format, std::string_view name,
                                           int32_t usage);
    // Reads a ".dds", ".tga" or ".png" file (by extension) with its top mipDrop levels dropped
    // (never the last); flags are kept for callers. Null for a missing file (callers try several
    // names); null and one "Content Missing!" content message for a bad one. `exists`, when
    // given, tells whether the file was there.
    std::unique_ptr<Texture> LoadTexture(const char* path, int32_t mipDrop, int32_t flags,
                                         bool* exists = nullptr);
    // Writes the texture as DDS (through a temporary file); false when it cannot.
    bool SaveTexture(const Texture& texture, const char* path);

    // Shaders (deviceshaders.cpp)
    // The shader of that name from the manifest of the shader folder (loaded at the first
    // request); null when the manifest has none of that name or cannot be read.
    const Shader* GetShader(std::string_view name);
    const Shader* GetShader(Dictionary::Key name);
    // The handle of a vertex format as a shader script reads it: the same (elements, script)
    // pair always gets the same handle while the device runs, other pairs other ones (from 1,
    // in the order first asked for); 0 for no elements. Any thread.
    uint32_t GetVertexDeclaration(const std::vector<VertexElement>& elements,
                                  Dictionary::Key scriptKey);

    // Vertex and index sets (any thread; see vertexbuffer.h). Null for the formats and counts
    // the sets refuse.
    std::unique_ptr<VertexBuffer> CreateVertexBuffer(const std::vector<VertexElement>& elements,
                                                     int32_t count);
    std::unique_ptr<IndexBuffer> CreateIndexBuffer(int32_t count);

    // View and world transform (main thread). The world transform is a stack of row-major
    // matrices; its top (identity when empty) places what is drawn.
    void SetView(const View& view);
    const View& GetView() const { return m_view; }
    const float* GetViewMatrix() const { return m_view.view; }
    const float* GetProjectionMatrix() const { return m_view.projection; }
    // x, y, width, height in pixels; a zero size of the view stands for the whole frame.
    void GetViewport(int32_t viewport[4]) const;
    void PushWorldTransform(const float matrix[16]);
    // Does nothing on an empty stack.
    void PopWorldTransform();
    const float* GetWorldTransform() const;

    // Draws (main thread, inside a scene). The immediate draw draws `count` vertices from
    // `first` through the "ui" shader's technique, the texture modulated by the vertex colour
    // (white without one). False, counted as refused, outside a scene, for an unknown
    // primitive code, a count that does not make whole primitives, no vertices, or (GL) a
    // missing shader or technique; a count of 0 draws nothing and is true.
    bool DrawImmediate(const Texture* texture, Dictionary::Key technique, int32_t primitiveCode,
                       const ImmediateVertex* first, int32_t count);
    // Draws one item (see DrawItem); refused like an immediate draw, and for a range outside
    // the vertices or indices, an index past the vertices (traced once) or a missing shader.
    bool SubmitDrawItem(const DrawItem& item);

    // Occlusion queries (devicequeries.cpp; main thread, inside a scene for begin and end).
    // One query may be active at a time. Begin is false (nothing started) outside a scene,
    // while another query is active or for a query already active; End of a query that is not
    // active does nothing. The result is false while the answer is not in yet (GL: not
    // available, never waited for); then `anySamplesPassed` holds it and the query is no
    // longer pending. The null device answers true and "visible" at once.
    std::unique_ptr<OcclusionQuery> CreateOcclusionQuery();
    bool BeginOcclusionQuery(OcclusionQuery& query);
    void EndOcclusionQuery(OcclusionQuery& query);
    bool GetOcclusionQueryResult(OcclusionQuery& query, bool& anySamplesPassed);
    // The largest texture side the device makes: the GL limit within Texture::kMaxSide on GL,
    // Texture::kMaxSide on null.
    int32_t GetMaxTextureSide() const;

    // Reading back the rendered frame. Pixels are 0xAARRGGBB, row after row, the first row at
    // the bottom of the frame. On GL the frame is read; the null device has no frame: a hook
    // installed by its owner (a test, a capture tool) stands in for it. Without a hook nothing
    // can be read back and ReadBackFrame answers false.
    struct FrameGrab
    {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint32_t> pixels;
    };
    using ReadBackHook = std::function<bool(FrameGrab& out)>;
    static void SetReadBackHook(ReadBackHook hook);
    static bool HasReadBackHook();
    // False (the grab cleared) when no hook is installed, the hook fails or its grab is not
    // width x height pixels of at least 1 x 1.
    static bool ReadBackFrame(FrameGrab& out);
    // The frame of the running device (GL: its frame; null: the hook's grab); null when none
    // can be read. Counted.
    std::unique_ptr<FrameGrab> GrabScreen();

    // Off-screen drawing (devicetargets.cpp; rendersurface.h). Null for a size below 1 x 1 or
    // above GetMaxTextureSide, a format the device does not make for that use, or no usable
    // device.
    bool IsSurfaceFormatSupported(int32_t format, SurfaceUse use) const;
    std::unique_ptr<RenderSurface> CreateRenderTarget(const RenderTargetDesc& desc);
    std::unique_ptr<RenderTexture> CreateRenderTexture(const RenderTextureDesc& desc);
    std::unique_ptr<RenderSurface> CreateDepthStencilSurface(int32_t width, int32_t height,
                                                             int32_t format, bool multisample);
    // The device's own frame (the mode's size) and its depth-stencil surface; null without a
    // mode. They stay valid until the next mode set or shutdown.
    RenderSurface* GetFrameSurface();
    RenderSurface* GetFrameDepthStencil();
    // Whether the colour target can be drawn with the depth surface (sizes and sampling agree).
    bool CanUseTogether(const RenderSurface& target, const RenderSurface* depth) const;
    // Binds up to four colour targets (null entries end the list; none binds no colour) and a
    // depth surface (null: none). Binding null as the only target and depth returns to the
    // frame. False, nothing bound, for a surface of another device or sizes that differ.
    bool SetRenderTargets(RenderSurface* const* colour, int32_t count, RenderSurface* depth);
    // The first bound colour target (the frame when none is bound).
    RenderSurface* GetBoundRenderTarget();
    // Clears the bound targets (inside a scene): flags 1 colour, 2 depth, 4 stencil.
    void ClearTargets(uint32_t what, uint32_t colour, float depth, uint32_t stencil);
    // Copies a colour surface into a render texture of the same size (the world scene's copy).
    bool ResolveInto(const RenderSurface& from, RenderTexture& to);
    // Copies the whole of one colour render texture into the whole of another, scaled with
    // linear filtering (the post-process scene's half-size copy). Counted with the resolves.
    bool CopyScaled(const RenderTexture& from, RenderTexture& to);
    // Reads a colour render texture back, as ReadBackFrame lays pixels out; false on null for a
    // texture never drawn by a hook (the null device has no pixels).
    bool ReadRenderTexture(const RenderTexture& texture, FrameGrab& out);
    void SetStencilState(const StencilState& state);
    void SetWireframe(bool on);
    bool IsWireframe() const;
    // Mirrored drawing (a reflection through a plane): triangles that face the camera wind the
    // other way, so the front face is flipped while it is on.
    void SetMirrored(bool on);
    bool IsMirrored() const;
    // 0 normal drawing, 1 a depth pre-pass drawn into the frame (colour writes off).
    void SetPrePassMode(int32_t mode);
    // Per-shader pixel statistics: a block counts the samples each shader drew between begin and
    // end (GL: a GL_SAMPLES_PASSED query around each shader's draws; null: the vertices drawn).
    // Shaders are reported in the order first drawn in the block.
    int32_t CreateStatisticsBlock();
    bool BeginStatisticsBlock(int32_t block);
    bool EndStatisticsBlock(int32_t block, std::vector<ShaderPixelCount>& out);
    // Device events 1 (shutdown, before the device goes), 3 and 4 (mode change before and
    // after); the id (from 1) removes the callback.
    int32_t AddEventCallback(int32_t event, std::function<void(int32_t event)> callback);
    void RemoveEventCallback(int32_t id);
    SurfaceCallCounts GetSurfaceCallCounts() const;

    // Device loss, as a driver reports it.
    void MarkLost() { m_lost = true; }
    bool IsLost() const { return m_lost; }

private:
    friend class OcclusionQuery;  // ends itself and frees its GL name when it goes
    Device(const NullAdapter& adapter, int32_t desktopWidth, int32_t desktopHeight);

    // Whether a draw may go ahead (counted as refused when not).
    bool CheckDraw(int32_t primitiveCode, int32_t count, bool hasVertices);
    void RunModeCallbacks(int32_t kind);
    // GL: the viewport and the transform block of the next draw.
    void UploadTransform();
    void CountDrawn(int32_t primitiveCode, int32_t count);

    // What the device was started on
    NullAdapter m_adapter;
    int32_t m_desktopWidth = 0;
    int32_t m_desktopHeight = 0;
    std::string m_shaderFolder;
    int32_t m_shaderOption = 0;
    DeviceOptionList m_setupOptions;
    std::string m_rendererName;
    std::unique_ptr<GLBackend> m_gl;           // null on the null back end
    std::unique_ptr<SimpleShader> m_uiShader;  // the immediate draws' shader (GL)
    bool m_uiShaderMissTraced = false;
    bool m_indexRangeTraced = false;  // traced once per device
    struct VertexDeclaration
    {
        std::vector<VertexElement> elements;
        Dictionary::Key scriptKey;
    };
    std::mutex m_declarationMutex;                  // guards m_declarations
    std::vector<VertexDeclaration> m_declarations;  // handle - 1 is the index

    // Settings
    ModeSettings m_mode;
    bool m_hasMode = false;
    float m_gamma = 1.0f;
    bool m_multithreaded = false;

    // Frame state
    std::chrono::steady_clock::time_point m_intervalOrigin{};  // when the mode was set
    bool m_lost = false;
    bool m_inScene = false;
    ClearValues m_lastClear;
    RenderStats m_renderStats;
    View m_view;
    std::vector<std::array<float, 16>> m_worldStack;
    struct ModeCallback
    {
        int32_t id;
        std::function<void(int32_t)> callback;
    };
    std::vector<ModeCallback> m_modeCallbacks;
    int32_t m_nextModeCallbackId = 1;

    // Call counts (any thread reads them; Refresh may come from a loader thread)
    std::atomic<int32_t> m_scenes{0};
    std::atomic<int32_t> m_clears{0};
    std::atomic<int32_t> m_presents{0};
    std::atomic<int32_t> m_failedPresents{0};
    std::atomic<int32_t> m_recoveries{0};
    std::atomic<int32_t> m_refreshes{0};
    std::atomic<int32_t> m_preparations{0};
    std::atomic<int32_t> m_modeChanges{0};
    std::atomic<int32_t> m_vsyncWaits{0};
    std::atomic<int32_t> m_texturesCreated{0};  // CreateTexture and LoadTexture
    std::atomic<int32_t> m_vertexBuffersCreated{0};
    std::atomic<int32_t> m_indexBuffersCreated{0};
    std::atomic<int32_t> m_immediateDraws{0};
    std::atomic<int32_t> m_immediateVertices{0};
    std::atomic<int32_t> m_drawItems{0};
    std::atomic<int32_t> m_drawItemElements{0};
    std::atomic<int32_t> m_refusedDraws{0};
    std::atomic<int32_t> m_viewChanges{0};
    std::atomic<int32_t> m_screenGrabs{0};

    // Occlusion queries: the device a query was made under (queries of another are made
    // afresh) and the one between its begin and end.
    static uint64_t NextSerial();
    const uint64_t m_serial = NextSerial();
    OcclusionQuery* m_activeQuery = nullptr;

    // Off-screen drawing (devicetargets.cpp, devicestats.cpp)
    friend class RenderSurface;  // a surface that goes is unbound and forgotten
    // A surface record of this device (no GL name yet).
    std::unique_ptr<RenderSurface> MakeSurfaceRecord(int32_t width, int32_t height, int32_t format,
                                                     bool multisample, bool depth);
    // The frame's two records follow the mode's size.
    void UpdateFrameSurfaces();
    void SendEvent(int32_t event);
    // A surface that goes: unbound when bound (back to the frame), its framebuffers dropped.
    void ForgetSurface(const RenderSurface& surface);
    // The size of what is drawn into: the bound targets, else the frame.
    bool GetTargetSize(int32_t& width, int32_t& height) const;
    // While a statistics block is open: the draw of `vertices` vertices with the shader.
    void BeginShaderStatistics(const char* shader);
    void EndShaderStatistics(const char* shader, int32_t vertices);

    std::unique_ptr<RenderSurface> m_frameSurface;
    std::unique_ptr<RenderSurface> m_frameDepthStencil;
    std::array<RenderSurface*, 4> m_boundColour{};  // null entries after the last
    RenderSurface* m_boundDepth = nullptr;
    bool m_targetsBound = false;  // false: the frame
    StencilState m_stencil;
    bool m_wireframe = false;
    bool m_mirrored = false;
    int32_t m_prePassMode = 0;
    struct EventCallback
    {
        int32_t id;
        int32_t event;
        std::function<void(int32_t)> callback;
    };
    std::vector<EventCallback> m_eventCallbacks;
    int32_t m_nextEventCallbackId = 1;
    struct StatisticsBlock
    {
        std::vector<ShaderPixelCount> counts;  // in first-drawn order
        // GL: the samples query of each draw and the count it adds to
        std::vector<std::pair<size_t, uint32_t>> pendingQueries;
    };
    uint32_t m_drawQuery = 0;  // GL: the samples query around the draw under way
    std::vector<StatisticsBlock> m_statisticsBlocks;  // id - 1 is the index
    int32_t m_openStatisticsBlock = 0;                // 0: none
    SurfaceCallCounts m_surfaceCounts;
};

// The start of the first display interval after `now` for intervals of `interval` counted from
// `origin` (a time at the start of one); `origin` itself for a `now` before it.
std::chrono::steady_clock::time_point NextDisplayInterval(
    std::chrono::steady_clock::time_point origin, std::chrono::steady_clock::time_point now,
    std::chrono::steady_clock::duration interval);
// The display interval of a mode: a second over its refresh rate (60 when it sets none).
std::chrono::steady_clock::duration DisplayIntervalOf(const ModeSettings& mode);
}  // namespace pm
