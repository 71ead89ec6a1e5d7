/*
 * Runs the program's one rendering device, over either simulated null hardware or an off-screen GL
 * backend. InspectDevices fills the device list, Setup starts a listed device and SetMode makes it
 * usable; scenes, draws and Present depend on that mode until Shutdown. Draw calls share their
 * checks and counters between both kinds and reach GL through m_gl, which is null for the
 * simulated kind. With GL, mode sets, scenes and draws are refused off the context's thread. The
 * device list, the device and the read-back hook are file-level state.
 */
#include "engine/prismel/device.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <utility>

#include "engine/base/asciicase.h"
#include "engine/debug/trace.h"
#include "engine/prismel/gl/glbackend.h"
#include "engine/prismel/gl/glcontext.h"
#include "engine/prismel/shader.h"
#include "engine/prismel/shaderglobals.h"

namespace pm
{
namespace
{
constexpr int32_t kMaxShaderOption = 2;
constexpr int32_t kSurfaceKindCount = 32;

constexpr const char* kRenderOption = "render";
constexpr const char* kRendererOption = "Renderer";
constexpr const char* kAdaptersOption = "Adapters";

// FindListed and GetDeviceList hand out pointers and references into this list, so entries reached
// that way do not outlive the next InspectDevices.
std::vector<DeviceInfo> g_deviceList;
std::string g_glUnavailableReason;
std::unique_ptr<Device> g_device;
std::atomic<Device*> g_instance{nullptr};

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

bool AsksForGL(const DeviceOptionList& options)
{
    for (const auto& [name, value] : options)
    {
        if (base::EqualsNoCase(name, kRenderOption) && base::EqualsNoCase(value, "gl"))
        {
            return true;
        }
    }
    return false;
}

// The GL adapter: any windowed size, the full-screen sizes of the standard table, no
// multisampling; capabilities as the standard adapter's.
NullAdapter MakeGLAdapter(const std::string& renderer)
{
    NullAdapter adapter = NullHardware::Standard().adapters.front();
    adapter.info.name = renderer;
    adapter.info.description = "OpenGL 4.5 core through EGL, off screen";
    // With a maximum of 0, TestMultisampling refuses every level but 0, whatever surface-kind bits
    // the copied adapter has.
    adapter.info.maxAntiAliasing = 0;
    adapter.info.isGL = true;
    adapter.caps.deviceName = renderer;
    return adapter;
}

// out = a * b for row-major 4 x 4 matrices.
void Multiply(const float* a, const float* b, float* out)
{
    // The result is written while a and b are still being read, so out must not overlap either of
    // them.
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                sum += a[row * 4 + k] * b[k * 4 + column];
            }
            out[row * 4 + column] = sum;
        }
    }
}

const NullAdapter* FindAdapter(const NullHardware& hardware, const std::string& name)
{
    for (const NullAdapter& adapter : hardware.adapters)
    {
        if (base::EqualsNoCase(adapter.info.name, name))
        {
            return &adapter;
        }
    }
    return nullptr;
}

const DeviceInfo* FindListed(const std::string& name)
{
    for (const DeviceInfo& info : g_deviceList)
    {
        if (base::EqualsNoCase(info.name, name))
        {
            return &info;
        }
    }
    return nullptr;
}

bool OffersMode(const DeviceInfo& info, const ModeSettings& mode)
{
    for (const DisplayMode& offered : info.modes)
    {
        if (offered.width == mode.width && offered.height == mode.height &&
            offered.bitsPerPixel == mode.bitsPerPixel)
        {
            return true;
        }
    }
    return false;
}

bool IsRefused(const NullAdapter& adapter, const ModeSettings& mode)
{
    for (const DisplayMode& refused : adapter.refusedSizes)
    {
        if (refused.width == mode.width && refused.height == mode.height)
        {
            return true;
        }
    }
    return false;
}
}  // namespace

// Rebuilds the device list and reports through the options. A GL device goes in ahead of the null
// adapters, so FindListed picks it if two names are equal. A failed GL probe does not fail the
// inspection: its reason is kept and the null adapters are still listed.
bool Device::InspectDevices(DeviceOptionList& options)
{
    const NullHardware& hardware = GetNullHardware();
    const bool wantGL = AsksForGL(options);
    g_deviceList.clear();
    g_glUnavailableReason.clear();
    // The caller's pairs stay; the inspection's own are made afresh.
    std::erase_if(options,
                  [](const auto& option)
                  {
                      return base::EqualsNoCase(option.first, kRendererOption) ||
                             base::EqualsNoCase(option.first, kAdaptersOption);
                  });
    if (hardware.inspectionFails)
    {
        // Failure empties the options altogether, the caller's pairs included. The device list is
        // already cleared, so a Setup after this finds no device.
        options.clear();
        dbTracef("PRISMEL -- unable to inspect the graphics hardware");
        return false;
    }
    bool glListed = false;
    if (wantGL)
    {
        std::string renderer;
        std::string error;
        if (gl::ProbeRenderer(renderer, error))
        {
            g_deviceList.push_back(MakeGLAdapter(renderer).info);
            glListed = true;
        }
        else
        {
            g_glUnavailableReason = error;
            dbTracef("PRISMEL -- no GL device: %s", error.c_str());
        }
    }
    for (const NullAdapter& adapter : hardware.adapters)
    {
        g_deviceList.push_back(adapter.info);
    }
    options.emplace_back(kRendererOption, glListed ? "gl" : "null");
    options.emplace_back(kAdaptersOption, std::to_string(g_deviceList.size()));
    return true;
}

const std::string& Device::GetGLUnavailableReason()
{
    return g_glUnavailableReason;
}

const std::vector<DeviceInfo>& Device::GetDeviceList()
{
    return g_deviceList;
}

// Starts a device that InspectDevices has listed, and refuses while another runs. The argument
// checks come before GLBackend::Start, so a missing folder or a shader option outside 0 to 2
// starts no backend.
bool Device::Setup(const DeviceInfo& device, const char* shaderFolder,
                   const DeviceOptionList& options, int32_t shaderOption)
{
    if (g_device)
    {
        dbTracef("PRISMEL -- the device runs already");
        return false;
    }
    const NullHardware& hardware = GetNullHardware();
    const DeviceInfo* listed = FindListed(device.name);
    const NullAdapter* adapter = FindAdapter(hardware, device.name);
    // A GL entry need not have a counterpart among the null adapters, so adapter may be null for
    // it; the later uses of adapter are on the non-GL branches.
    if (listed == nullptr || (!listed->isGL && adapter == nullptr))
    {
        dbTracef("PRISMEL -- no device '%s' in the device list", device.name.c_str());
        return false;
    }
    if (shaderFolder == nullptr || shaderFolder[0] == '\0')
    {
        dbTracef("PRISMEL -- no shader folder given");
        return false;
    }
    if (shaderOption < 0 || shaderOption > kMaxShaderOption)
    {
        dbTracef("PRISMEL -- shader option %d out of range", shaderOption);
        return false;
    }
    std::unique_ptr<GLBackend> backend;
    std::string renderer;
    if (listed->isGL)
    {
        std::string error;
        backend = GLBackend::Start(renderer, error);
        if (!backend)
        {
            dbTracef("PRISMEL -- device '%s' failed to start: %s", device.name.c_str(),
                     error.c_str());
            return false;
        }
    }
    else if (adapter->setupFails)
    {
        dbTracef("PRISMEL -- device '%s' failed to start", device.name.c_str());
        return false;
    }
    const NullAdapter started = listed->isGL ? MakeGLAdapter(renderer) : *adapter;
    g_device.reset(new Device(started, hardware.desktopWidth, hardware.desktopHeight));
    g_device->m_shaderFolder = shaderFolder;
    g_device->m_shaderOption = shaderOption;
    g_device->m_setupOptions = options;
    g_device->m_rendererName = started.info.name;
    g_device->m_gl = std::move(backend);
    // The shared shader include's variables exist whenever a device runs.
    ShaderGlobals::DeclareSharedIncludeVariables();
    // Published after the folder, options and backend are in place, so a thread that gets the
    // device from Instance finds them set.
    g_instance.store(g_device.get());
    dbTracef("PRISMEL -- device '%s' started", started.info.name.c_str());
    return true;
}

// Does nothing without a device, so a second call is harmless. The shutdown event goes out while
// Instance still returns the device; then the pointer is cleared, and after that the object is
// destroyed.
void Device::Shutdown()
{
    if (!g_device)
    {
        return;
    }
    // Owners of device objects let them go while the device (and its context) still runs.
    g_device->SendEvent(kDeviceEventShutdown);
    g_instance.store(nullptr);
    g_device.reset();
    dbTracef("PRISMEL -- device shut down");
}

Device* Device::Instance()
{
    return g_instance.load();
}

Device::Device(const NullAdapter& adapter, int32_t desktopWidth, int32_t desktopHeight)
    : m_adapter(adapter), m_desktopWidth(desktopWidth), m_desktopHeight(desktopHeight)
{
}

Device::~Device()
{
    // Objects with GL names go while their context still runs.
    m_uiShader.reset();
    m_gl.reset();
}

// Recursive, so that code called from SubmitDrawItem, which holds it through the draw, can take it
// again on the same thread.
std::recursive_mutex& Device::GetResourceMutex()
{
    // Never destroyed: sets held by static objects may go after it at exit.
    static std::recursive_mutex* const mutex = new std::recursive_mutex;
    return *mutex;
}

bool Device::IsGL() const
{
    return m_gl != nullptr;
}

bool Device::GetDesktopMode(int32_t& width, int32_t& height) const
{
    if (m_desktopWidth <= 0 || m_desktopHeight <= 0)
    {
        return false;
    }
    width = m_desktopWidth;
    height = m_desktopHeight;
    return true;
}

// Level 0 passes for any surface kind, even one out of range. Otherwise the kind is a bit number
// in multisampleSurfaceKinds: kind 5 tests 0x20. The limit of 32 kinds matters because shifting a
// 32-bit value by 32 or more is undefined.
bool Device::TestMultisampling(int32_t surfaceKind, int32_t level, bool /*windowed*/) const
{
    if (level == 0)
    {
        return true;
    }
    if (level < 0 || level > m_adapter.info.maxAntiAliasing || surfaceKind < 0 ||
        surfaceKind >= kSurfaceKindCount)
    {
        return false;
    }
    return (m_adapter.multisampleSurfaceKinds & (1u << surfaceKind)) != 0;
}

// The checks come before the first callback, so a mode they refuse leaves the current one
// untouched and no listener is told. Once the "before" callbacks have run, the "after" ones follow
// even if GL could not make the frame, so listeners can rely on the pair.
bool Device::SetMode(const ModeSettings& mode)
{
    if (mode.width < 1 || mode.height < 1 || mode.width > kMaxFrameSide ||
        mode.height > kMaxFrameSide)
    {
        dbTracef("PRISMEL -- mode %d x %d refused: no size or beyond the limits", mode.width,
                 mode.height);
        return false;
    }
    if (!mode.IsWindowed() && !OffersMode(m_adapter.info, mode))
    {
        dbTracef("PRISMEL -- full-screen mode %d x %d x %d not offered", mode.width, mode.height,
                 mode.bitsPerPixel);
        return false;
    }
    // Applies to windowed modes as well, which skip the check against the offered list above.
    if (IsRefused(m_adapter, mode))
    {
        dbTracef("PRISMEL -- mode %d x %d refused by the device", mode.width, mode.height);
        return false;
    }
    if (!TestMultisampling(0, mode.antiAliasing, mode.IsWindowed()))
    {
        dbTracef("PRISMEL -- anti-aliasing level %d not supported", mode.antiAliasing);
        return false;
    }
    if (m_gl && !gl::IsContextThread())
    {
        dbTracef("PRISMEL -- mode set off the GL context's thread");
        return false;
    }
    RunModeCallbacks(kModeChangeBefore);
    SendEvent(kDeviceEventModeBefore);
    bool set = true;
    if (m_gl && !m_gl->SetFrameSize(mode.width, mode.height))
    {
        set = false;
        if (m_hasMode)
        {
            // Goes back to the size of the last mode, which m_mode still holds because it is
            // replaced on success alone.
            m_gl->SetFrameSize(m_mode.width, m_mode.height);
        }
    }
    if (set)
    {
        m_mode = mode;
        m_hasMode = true;
        m_lost = false;
        // Present counts its display intervals from this moment, so each successful mode set
        // restarts the grid.
        m_intervalOrigin = std::chrono::steady_clock::now();
        m_modeChanges.fetch_add(1);
    }
    UpdateFrameSurfaces();  // GL: a refused size made the old frame afresh
    RunModeCallbacks(kModeChangeAfter);
    SendEvent(kDeviceEventModeAfter);
    return set;
}

int32_t Device::AddModeCallback(std::function<void(int32_t kind)> callback)
{
    if (!callback)
    {
        return 0;
    }
    const int32_t id = m_nextModeCallbackId++;
    m_modeCallbacks.push_back({id, std::move(callback)});
    return id;
}

void Device::RemoveModeCallback(int32_t id)
{
    std::erase_if(m_modeCallbacks, [id](const ModeCallback& entry) { return entry.id == id; });
}

// Each run takes its own copy of the list. A callback removed by an earlier one is still called in
// the current run, so what it captures must live until that run ends. One added during the
// "before" run is already called in the "after" run of the same change.
void Device::RunModeCallbacks(int32_t kind)
{
    // A copy: a callback that adds or removes callbacks changes the next change's list.
    const std::vector<ModeCallback> callbacks = m_modeCallbacks;
    for (const ModeCallback& entry : callbacks)
    {
        entry.callback(kind);
    }
}

void Device::PrepareModeTargets()
{
    m_preparations.fetch_add(1);
}

bool Device::SetGamma(float gamma)
{
    // NaN needs the finite test, because the comparison with 0 is false for it.
    if (!std::isfinite(gamma) || gamma <= 0.0f)
    {
        return false;
    }
    m_gamma = gamma;
    return true;
}

bool Device::IsUsable() const
{
    return m_hasMode && !m_lost;
}

// Refuses a second scene inside an open one; Clear, CheckDraw and EndScene all go by m_inScene.
// The render statistics start from zero here and so cover one scene, while the atomic counters run
// on.
bool Device::BeginScene()
{
    if (!IsUsable() || m_inScene || (m_gl && !gl::IsContextThread()))
    {
        return false;
    }
    m_inScene = true;
    m_renderStats = RenderStats{};
    if (m_gl)
    {
        m_gl->BeginFrame();
    }
    m_scenes.fetch_add(1);
    return true;
}

void Device::Clear(uint32_t what, uint32_t colour, float depth, uint32_t stencil)
{
    // Outside a scene, or with nothing to clear, the call is dropped without being counted.
    if (m_inScene && what != 0)
    {
        m_lastClear = ClearValues{what, colour, depth, stencil};
        if (m_gl)
        {
            m_gl->Clear(what, colour, depth, stencil);
        }
        m_clears.fetch_add(1);
    }
}

void Device::EndScene()
{
    if (m_inScene && m_gl)
    {
        m_gl->EndFrame();
    }
    m_inScene = false;
}

// Sends nothing to GL: a usable device counts the present and, with vertical sync, first sleeps
// until the next interval boundary. An unusable one returns at once, without the wait.
bool Device::Present()
{
    if (!IsUsable())
    {
        m_failedPresents.fetch_add(1);
        return false;
    }
    if (m_mode.IsVSync())
    {
        const auto now = std::chrono::steady_clock::now();
        std::this_thread::sleep_until(
            NextDisplayInterval(m_intervalOrigin, now, DisplayIntervalOf(m_mode)));
        m_vsyncWaits.fetch_add(1);
    }
    m_presents.fetch_add(1);
    return true;
}

// Finds the first boundary after now on a grid that starts at origin, so repeated waits do not
// drift. With 16 ms intervals, 40 ms after the origin has 2 whole intervals behind it and gives
// 48; exactly 48 gives 64, not a wait of zero. An interval of zero or less returns early, before
// the division, with the later of the two times.
std::chrono::steady_clock::time_point NextDisplayInterval(
    std::chrono::steady_clock::time_point origin, std::chrono::steady_clock::time_point now,
    std::chrono::steady_clock::duration interval)
{
    if (now < origin || interval.count() <= 0)
    {
        return std::max(origin, now);
    }
    const auto passed = (now - origin) / interval;  // whole intervals since the origin
    return origin + (passed + 1) * interval;
}

// A refresh rate of 0 or less falls back to kDefaultRefreshRate. A rate of 50 gives 1.0 / 50 =
// 0.02 s, or 20 ms; what is finer than the clock's tick is cut off.
std::chrono::steady_clock::duration DisplayIntervalOf(const ModeSettings& mode)
{
    const int32_t rate = mode.refreshRate > 0 ? mode.refreshRate : kDefaultRefreshRate;
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / rate));
}

// Clears the lost state and drops an open scene, so the caller has to begin a new one. The result
// is false while no mode is set, since IsUsable needs one.
bool Device::Recover()
{
    m_recoveries.fetch_add(1);
    m_lost = false;
    m_inScene = false;
    return IsUsable();
}

void Device::Refresh()
{
    m_refreshes.fetch_add(1);
}

// Loads each counter on its own, so counts taken while another thread draws need not belong to the
// same moment.
DeviceCallCounts Device::GetCallCounts() const
{
    DeviceCallCounts counts;
    counts.scenes = m_scenes.load();
    counts.clears = m_clears.load();
    counts.presents = m_presents.load();
    counts.failedPresents = m_failedPresents.load();
    counts.recoveries = m_recoveries.load();
    counts.refreshes = m_refreshes.load();
    counts.preparations = m_preparations.load();
    counts.modeChanges = m_modeChanges.load();
    counts.vsyncWaits = m_vsyncWaits.load();
    counts.texturesCreated = m_texturesCreated.load();
    counts.vertexBuffersCreated = m_vertexBuffersCreated.load();
    counts.indexBuffersCreated = m_indexBuffersCreated.load();
    counts.immediateDraws = m_immediateDraws.load();
    counts.immediateVertices = m_immediateVertices.load();
    counts.drawItems = m_drawItems.load();
    counts.drawItemElements = m_drawItemElements.load();
    counts.refusedDraws = m_refusedDraws.load();
    counts.viewChanges = m_viewChanges.load();
    counts.screenGrabs = m_screenGrabs.load();
    return counts;
}
std::unique_ptr<VertexBuffer> Device::CreateVertexBuffer(const std::vector<VertexElement>& elements,
                                                         int32_t count)
{
    std::unique_ptr<VertexBuffer> buffer = VertexBuffer::Create(elements, count);
    if (buffer)
    {
        m_vertexBuffersCreated.fetch_add(1);
    }
    return buffer;
}

std::unique_ptr<IndexBuffer> Device::CreateIndexBuffer(int32_t count)
{
    std::unique_ptr<IndexBuffer> buffer = IndexBuffer::Create(count);
    if (buffer)
    {
        m_indexBuffersCreated.fetch_add(1);
    }
    return buffer;
}

void Device::SetView(const View& view)
{
    m_view = view;
    m_viewChanges.fetch_add(1);
}

// A view's own viewport applies when its width and height are both above 0. One of {10, 20, 0, 0}
// is ignored, offsets included, and the whole target is used from 0, 0.
void Device::GetViewport(int32_t viewport[4]) const
{
    const int32_t* own = m_view.viewport;
    if (own[2] > 0 && own[3] > 0)
    {
        std::copy(own, own + 4, viewport);
        return;
    }
    // The whole of what is drawn into: the bound targets, else the frame.
    viewport[0] = 0;
    viewport[1] = 0;
    GetTargetSize(viewport[2], viewport[3]);
}

// The top matrix replaces those below it and is not multiplied with them, so a caller that wants
// nested transforms multiplies before the push. The values are copied.
void Device::PushWorldTransform(const float matrix[16])
{
    std::array<float, 16> copy;
    std::copy(matrix, matrix + 16, copy.begin());
    m_worldStack.push_back(copy);
}

void Device::PopWorldTransform()
{
    if (!m_worldStack.empty())
    {
        m_worldStack.pop_back();
    }
}

// The pointer can lead into the stack, so use it before the next push or pop.
const float* Device::GetWorldTransform() const
{
    return m_worldStack.empty() ? kIdentity : m_worldStack.back().data();
}

// The gate of both draw calls, with a side effect: a refusal is counted here, so callers return
// without counting it again. A count of 0 needs no vertices.
bool Device::CheckDraw(int32_t primitiveCode, int32_t count, bool hasVertices)
{
    const bool accepted = m_inScene && IsUsable() && IsValidPrimitiveCount(primitiveCode, count) &&
                          (count == 0 || hasVertices) && (!m_gl || gl::IsContextThread());
    if (!accepted)
    {
        m_refusedDraws.fetch_add(1);
    }
    return accepted;
}

// Treats vertices as row vectors: world comes first, then view, then projection, hence world *
// (view * projection). It dereferences m_gl, so it may be called on the GL branches alone.
void Device::UploadTransform()
{
    float viewProjection[16];
    float worldViewProjection[16];
    Multiply(m_view.view, m_view.projection, viewProjection);
    Multiply(GetWorldTransform(), viewProjection, worldViewProjection);
    int32_t viewport[4];
    GetViewport(viewport);
    m_gl->SetTransform(viewport, worldViewProjection, GetWorldTransform());
}

void Device::CountDrawn(int32_t primitiveCode, int32_t count)
{
    m_renderStats.vertices += count;
    if (primitiveCode == kPrimitiveTriangleList)
    {
        // Triangles are counted for lists alone: 12 vertices add 4.
        m_renderStats.triangles += count / 3;
    }
}

// A null device runs the same checks and counters but does not look for the "ui" shader, so it
// accepts a draw that GL refuses while that shader is missing.
bool Device::DrawImmediate(const Texture* texture, Dictionary::Key technique, int32_t primitiveCode,
                           const ImmediateVertex* first, int32_t count)
{
    if (!CheckDraw(primitiveCode, count, first != nullptr))
    {
        return false;
    }
    if (count > 0 && m_gl)
    {
        if (!m_uiShader)
        {
            m_uiShader = std::make_unique<SimpleShader>();
        }
        if (m_uiShader->GetShader() == nullptr)
        {
            m_uiShader->SetShaderName("ui");  // again after a miss: the shaders may have come
        }
        const Shader* shader = m_uiShader->GetShader();
        if (shader == nullptr)
        {
            // The flag lets one trace through, while each refused draw is still counted.
            if (!m_uiShaderMissTraced)
            {
                dbTracef("PRISMEL -- immediate draws refused: no \"ui\" shader");
                m_uiShaderMissTraced = true;
            }
            m_refusedDraws.fetch_add(1);
            return false;
        }
        static const Dictionary::Key kTexture = Dictionary::Instance().GetKey("tex0");
        // No texture: the program binds white in its place.
        SimpleShader::SetVariable(kTexture, *m_uiShader, texture);
        UploadTransform();
        BeginShaderStatistics(shader->GetNameString());
        const bool drawn = m_gl->DrawImmediate(
            *shader, technique, nullptr, &m_uiShader->GetDataBuffer(), primitiveCode, first, count);
        // Runs before the result is looked at, so BeginShaderStatistics gets its matching end even
        // when the draw fails.
        EndShaderStatistics(shader->GetNameString(), count);
        if (!drawn)
        {
            m_refusedDraws.fetch_add(1);
            return false;
        }
    }
    else if (count > 0)
    {
        EndShaderStatistics("ui", count);
    }
    m_immediateDraws.fetch_add(1);
    m_immediateVertices.fetch_add(count);
    m_renderStats.dynamicVertices += count;
    CountDrawn(primitiveCode, count);
    return true;
}

bool Device::SubmitDrawItem(const DrawItem& item)
{
    // The range is counted in indices for an indexed item and in vertices otherwise. The sum is
    // taken in 64 bits, because a first of 2147483647 with a count of 1 would overflow an int32_t.
    // A null vertex set or a bad range reaches CheckDraw as missing vertices.
    const bool hasRange =
        item.vertices != nullptr && item.first >= 0 && item.count >= 0 &&
        static_cast<int64_t>(item.first) + item.count <=
            (item.indices != nullptr ? item.indices->GetCount() : item.vertices->GetCount());
    // With a count of 0 an item can pass without vertices or a shader, so the code below has to
    // look at the count before it touches either.
    if (!CheckDraw(item.primitiveCode, item.count, hasRange && item.shader != nullptr))
    {
        return false;
    }
    // The sets' copies stay as checked until drawn (uploaded).
    std::lock_guard<std::recursive_mutex> lock(GetResourceMutex());
    if (item.count > 0 && item.indices != nullptr)
    {
        // Indices past the vertices would have GL read outside the vertex set.
        const std::span<const uint16_t> indices = item.indices->GetIndices();
        const auto range = indices.begin() + item.first;
        // The count above 0 makes the range non-empty, which the dereference needs. With 4
        // vertices, the indices 0, 1, 2, 2, 3, 4 have a highest of 4, and the item is refused
        // because 3 is the last vertex.
        const uint16_t highest = *std::max_element(range, range + item.count);
        if (highest >= item.vertices->GetCount())
        {
            if (!m_indexRangeTraced)
            {
                dbTracef("PRISMEL -- draw refused: index %u past the %d vertices of '%s'", highest,
                         item.vertices->GetCount(), item.vertices->GetName().c_str());
                m_indexRangeTraced = true;
            }
            m_refusedDraws.fetch_add(1);
            return false;
        }
    }
    if (item.count > 0 && m_gl)
    {
        UploadTransform();
        BeginShaderStatistics(item.shader->GetNameString());
        const bool drawn = m_gl->DrawSet(item);
        EndShaderStatistics(item.shader->GetNameString(), item.count);
        if (!drawn)
        {
            m_refusedDraws.fetch_add(1);
            return false;
        }
    }
    else if (item.count > 0)
    {
        EndShaderStatistics(item.shader->GetNameString(), item.count);
    }
    m_drawItems.fetch_add(1);
    m_drawItemElements.fetch_add(item.count);
    CountDrawn(item.primitiveCode, item.count);
    return true;
}

}  // namespace pm

namespace pm
{
namespace
{
std::mutex g_readBackMutex;
Device::ReadBackHook g_readBackHook;
}  // namespace

void Device::SetReadBackHook(ReadBackHook hook)
{
    std::lock_guard<std::mutex> lock(g_readBackMutex);
    g_readBackHook = std::move(hook);
}

bool Device::HasReadBackHook()
{
    std::lock_guard<std::mutex> lock(g_readBackMutex);
    return static_cast<bool>(g_readBackHook);
}

// Reads the frame from GL when called on the context's thread, and asks the hook otherwise. A
// failed GL read is final and does not fall back to the hook. On false, out is an empty grab, so a
// half-filled one never reaches the caller.
bool Device::ReadBackFrame(FrameGrab& out)
{
    out = FrameGrab{};
    Device* device = Instance();
    if (device != nullptr && device->m_gl && gl::IsContextThread())
    {
        if (!device->m_gl->ReadFrame(out.width, out.height, out.pixels))
        {
            out = FrameGrab{};
            return false;
        }
        return true;
    }
    ReadBackHook hook;
    {
        std::lock_guard<std::mutex> lock(g_readBackMutex);
        // Copied so that the hook runs after the lock is released: the mutex is not recursive, and
        // a hook that called SetReadBackHook under it would deadlock.
        hook = g_readBackHook;
    }
    // The hook's grab has to hold exactly one pixel for each position: 640 x 480 needs 307200. The
    // sides are tested first, so a negative one is never converted to size_t.
    if (!hook || !hook(out) || out.width < 1 || out.height < 1 ||
        out.pixels.size() != static_cast<size_t>(out.width) * static_cast<size_t>(out.height))
    {
        out = FrameGrab{};
        return false;
    }
    return true;
}

// Counts the request and not the success: m_screenGrabs goes up even when the result is null.
std::unique_ptr<Device::FrameGrab> Device::GrabScreen()
{
    m_screenGrabs.fetch_add(1);
    auto grab = std::make_unique<FrameGrab>();
    if (!ReadBackFrame(*grab))
    {
        return nullptr;
    }
    return grab;
}
}  // namespace pm
