#pragma once

// The render device, a null device: it reports the adapters, modes and capabilities of the
// hardware table (nullhardware.h), keeps the mode, gamma and threading settings it is given,
// and draws nothing: scenes, clears, presents and refreshes only count their calls so that
// callers can be checked. Under vertical sync (a mode with kDisplayVSync) a present waits for
// the next display interval, as a real display's would, so a frame loop that presents runs at
// the display's rate and idles in between; without it a present returns at once. A device that a
// driver reports lost (MarkLost) fails its presents and scenes until it recovers or a mode is set.
//
// Life: InspectDevices fills the device list; Setup starts the device on one of its entries
// (Instance is null before and after); Shutdown stops it. The list, the start and the
// settings belong to the main thread; Instance, Refresh and the call counts may be used from
// any thread (a loader thread refreshes the device).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/prismel/devicetypes.h"
#include "engine/prismel/nullhardware.h"
#include "engine/prismel/texture.h"

namespace pm
{
class Device
{
public:
    // Device list
    // Fills the device list from the hardware table and the option pairs that Setup takes;
    // false (and an empty list) when the hardware cannot be inspected.
    static bool InspectDevices(DeviceOptionList& options);
    static const std::vector<DeviceInfo>& GetDeviceList();

    // Start and stop
    // Starts the device on an entry of the device list (found by name, ignoring case) with
    // the shader folder and the shader option (0, 1 or 2). False, with a trace, when it is
    // not in the list, the folder is empty, the option is out of range, a device runs
    // already or the adapter fails to start.
    static bool Setup(const DeviceInfo& device, const char* shaderFolder,
                      const DeviceOptionList& options, int32_t shaderOption);
    static void Shutdown();
    // The running device; null when none runs.
    static Device* Instance();

    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    ~Device();

    // Display modes
    bool GetDesktopMode(int32_t& width, int32_t& height) const;
    // Whether a surface of the kind can be multisampled at the level (level 0: always).
    bool TestMultisampling(int32_t surfaceKind, int32_t level, bool windowed) const;
    // Sets the mode (see ModeSettings); false and no change for a size below 1 x 1, a
    // full-screen size or depth the device does not offer, a refused size, or an
    // anti-aliasing level above the device's or failing its multisampling test. A mode set
    // also recovers a lost device.
    bool SetMode(const ModeSettings& mode);
    bool HasMode() const { return m_hasMode; }
    const ModeSettings& GetMode() const { return m_mode; }
    // Prepares the device's mode-dependent surfaces (counted).
    void PrepareModeTargets();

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

    // Frame
    // A mode is set and the device is not lost.
    bool IsUsable() const;
    // False while not usable or inside a scene.
    bool BeginScene();
    // Inside a scene only; counted, and the values kept.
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
    // (never the last); flags are kept for callers. Null, and one "Content Missing!" content
    // message, for a missing or bad file.
    std::unique_ptr<Texture> LoadTexture(const char* path, int32_t mipDrop, int32_t flags);
    // Writes the texture as DDS (through a temporary file); false when it cannot.
    bool SaveTexture(const Texture& texture, const char* path);

    // Reading back the rendered frame. The null device has no back buffer: a hook installed
    // by its owner (a test, a capture tool) stands in for it. Without a hook nothing can be
    // read back and ReadBackFrame answers false. Pixels are 0xAARRGGBB, row after row.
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

    // Device loss, as a driver reports it.
    void MarkLost() { m_lost = true; }
    bool IsLost() const { return m_lost; }

private:
    Device(const NullAdapter& adapter, int32_t desktopWidth, int32_t desktopHeight);

    // What the device was started on
    NullAdapter m_adapter;
    int32_t m_desktopWidth = 0;
    int32_t m_desktopHeight = 0;
    std::string m_shaderFolder;
    int32_t m_shaderOption = 0;
    DeviceOptionList m_setupOptions;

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
    RenderStats m_renderStats;  // nothing is drawn: all zero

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
};

// The start of the first display interval after `now` for intervals of `interval` counted from
// `origin` (a time at the start of one); `origin` itself for a `now` before it.
std::chrono::steady_clock::time_point NextDisplayInterval(
    std::chrono::steady_clock::time_point origin, std::chrono::steady_clock::time_point now,
    std::chrono::steady_clock::duration interval);
// The display interval of a mode: a second over its refresh rate (60 when it sets none).
std::chrono::steady_clock::duration DisplayIntervalOf(const ModeSettings& mode);
}  // namespace pm
