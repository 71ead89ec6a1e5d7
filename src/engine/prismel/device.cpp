#include "engine/prismel/device.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/base/asciicase.h"
#include "engine/debug/trace.h"

namespace pm
{
namespace
{
constexpr int32_t kMaxShaderOption = 2;
constexpr int32_t kSurfaceKindCount = 32;

std::vector<DeviceInfo> g_deviceList;
std::unique_ptr<Device> g_device;
std::atomic<Device*> g_instance{nullptr};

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

bool IsListed(const std::string& name)
{
    for (const DeviceInfo& info : g_deviceList)
    {
        if (base::EqualsNoCase(info.name, name))
        {
            return true;
        }
    }
    return false;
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

bool Device::InspectDevices(DeviceOptionList& options)
{
    const NullHardware& hardware = GetNullHardware();
    g_deviceList.clear();
    options.clear();
    if (hardware.inspectionFails)
    {
        dbTracef("PRISMEL -- unable to inspect the graphics hardware");
        return false;
    }
    for (const NullAdapter& adapter : hardware.adapters)
    {
        g_deviceList.push_back(adapter.info);
    }
    options.emplace_back("Renderer", "null");
    options.emplace_back("Adapters", std::to_string(g_deviceList.size()));
    return true;
}

const std::vector<DeviceInfo>& Device::GetDeviceList()
{
    return g_deviceList;
}

bool Device::Setup(const DeviceInfo& device, const char* shaderFolder,
                   const DeviceOptionList& options, int32_t shaderOption)
{
    if (g_device)
    {
        dbTracef("PRISMEL -- the device runs already");
        return false;
    }
    const NullHardware& hardware = GetNullHardware();
    const NullAdapter* adapter = FindAdapter(hardware, device.name);
    if (!IsListed(device.name) || adapter == nullptr)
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
    if (adapter->setupFails)
    {
        dbTracef("PRISMEL -- device '%s' failed to start", device.name.c_str());
        return false;
    }
    g_device.reset(new Device(*adapter, hardware.desktopWidth, hardware.desktopHeight));
    g_device->m_shaderFolder = shaderFolder;
    g_device->m_shaderOption = shaderOption;
    g_device->m_setupOptions = options;
    g_instance.store(g_device.get());
    dbTracef("PRISMEL -- device '%s' started", adapter->info.name.c_str());
    return true;
}

void Device::Shutdown()
{
    if (!g_device)
    {
        return;
    }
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

Device::~Device() = default;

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

bool Device::SetMode(const ModeSettings& mode)
{
    if (mode.width < 1 || mode.height < 1)
    {
        dbTracef("PRISMEL -- mode %d x %d refused: no size", mode.width, mode.height);
        return false;
    }
    if (!mode.IsWindowed() && !OffersMode(m_adapter.info, mode))
    {
        dbTracef("PRISMEL -- full-screen mode %d x %d x %d not offered", mode.width, mode.height,
                 mode.bitsPerPixel);
        return false;
    }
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
    m_mode = mode;
    m_hasMode = true;
    m_lost = false;
    m_intervalOrigin = std::chrono::steady_clock::now();
    m_modeChanges.fetch_add(1);
    return true;
}

void Device::PrepareModeTargets()
{
    m_preparations.fetch_add(1);
}

bool Device::SetGamma(float gamma)
{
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

bool Device::BeginScene()
{
    if (!IsUsable() || m_inScene)
    {
        return false;
    }
    m_inScene = true;
    m_scenes.fetch_add(1);
    return true;
}

void Device::Clear(uint32_t what, uint32_t colour, float depth, uint32_t stencil)
{
    if (m_inScene && what != 0)
    {
        m_lastClear = ClearValues{what, colour, depth, stencil};
        m_clears.fetch_add(1);
    }
}

void Device::EndScene()
{
    m_inScene = false;
}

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

std::chrono::steady_clock::duration DisplayIntervalOf(const ModeSettings& mode)
{
    const int32_t rate = mode.refreshRate > 0 ? mode.refreshRate : kDefaultRefreshRate;
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / rate));
}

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
    return counts;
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

bool Device::ReadBackFrame(FrameGrab& out)
{
    ReadBackHook hook;
    {
        std::lock_guard<std::mutex> lock(g_readBackMutex);
        hook = g_readBackHook;
    }
    out = FrameGrab{};
    if (!hook || !hook(out) || out.width < 1 || out.height < 1 ||
        out.pixels.size() != static_cast<size_t>(out.width) * static_cast<size_t>(out.height))
    {
        out = FrameGrab{};
        return false;
    }
    return true;
}
}  // namespace pm
